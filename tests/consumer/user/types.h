// The user's own types.h, named like a header of qd's platform layer: the user's program must
// find this one when it includes "types.h".
#pragma once

// The name of the page the user's program writes.
inline constexpr const char* UserPageName = "user";
