// The toolkit's own diagnostics (a runtime folder it finds missing or open to others, a decoder's
// complaint about an embedded picture) are not a tool's messages: a user who did nothing wrong
// sees none of them, and each outcome is reported once, by the tool itself.
#pragma once

// From now on only the toolkit's fatal messages are shown, on the standard error behind
// "Program: ".
void QuietToolkitMessages(const char* Program);
