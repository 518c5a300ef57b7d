// The resource limits: bounds on what one input may make the engine and its tools allocate or
// do, each with a name, a unit and a default that real files stay well within. A limit is read
// once from the environment variable QD_LIMIT_<NAME> when set (a whole number; anything else
// is an error), else it keeps its default; a tool's option can set it for the rest of a run.
// A refusal names the limit and how to raise it (LimitMessage).
#pragma once

#include <cstdint>
#include <string>

#include <qd/sysutils.h>

enum TResourceLimit {
  rlPagePixels,     // pixels of one output page
  rlPageWork,       // pixels painted while drawing one page
  rlImagePixels,    // pixels of one image read from outside (a JPEG, a BMP, a metafile's bitmap)
  rlFileBytes,      // bytes of one file or stream read whole (a picture, a metafile)
  rlRtfParagraphs,  // paragraphs of one rich text read from RTF or plain text
};
constexpr int ResourceLimitCount = rlRtfParagraphs + 1;

struct TResourceLimitInfo {
  const char* Name;  // the variable is QD_LIMIT_ followed by this
  const char* Unit;  // what is counted, in the plural: "pixels"
  const char* What;  // what the count is of: "of a page"
  int64_t Default;
  int64_t Maximum;   // the largest value that may be set
};
const TResourceLimitInfo& ResourceLimitInfo(TResourceLimit Limit);

// The limit in force: what was set last, else the environment's value, else the default.
// Raises ELimitError when the environment variable holds no valid value.
int64_t GetResourceLimit(TResourceLimit Limit);
// Sets the limit for the rest of the run (a tool's option); raises ELimitError outside
// 1 .. Maximum.
void SetResourceLimit(TResourceLimit Limit, int64_t Value);
// Reads every limit's variable now, so that a bad value is reported before any work starts
// (ELimitError naming the variable).
void CheckResourceLimits();
// Text as a limit's value: a whole number from 1 to the limit's maximum. False otherwise.
bool ParseResourceLimit(TResourceLimit Limit, const std::string& Text, int64_t& Value);

// The refusal of something that asks for Asked units of Limit: what was asked, the limit in
// force, and how to raise it (the variable, and Option when the program has one for it).
// "the page would have 10200 x 13200 = 134640000 pixels, more than the limit of 100000000
// pixels of a page; raise it with --max-pixels N or QD_LIMIT_PAGE_PIXELS=N"
std::u16string LimitMessage(TResourceLimit Limit, const std::u16string& Asked,
                            const std::u16string& Option = u"");

// Something asked for more than a limit allows; the message is LimitMessage's.
QD_DECLARE_EXCEPTION(ELimitExceeded, Exception)

// A limit that cannot be read or set: its variable holds no valid value, or a value set is
// out of range.
QD_DECLARE_EXCEPTION(ELimitError, Exception)
