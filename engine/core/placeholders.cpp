// Placeholders in text ("<%Name%>"): page number and count, the current date and time, the
// document information, and any other name through OnCalcVariables. Page information is
// known only when a page is drawn, so recording replaces everything else and drawing the rest.
#include <qd/engine.h>
#include <qd/sysutils.h>

namespace {

const std::u16string COpen = u"<%";
const std::u16string CClose = u"%>";
const std::u16string CPageNumber = u"<%Pg#%>";
const std::u16string CPageCount = u"<%PgCnt%>";

// A handler may return a value that holds placeholders again (its own, even): each text gets
// at most this many handler calls and never grows past CMaxReplacedLength code units by
// them, so such a handler cannot make the engine loop or grow the text without end. Each
// call's replacement passes over the whole text; the passes together read at most
// CMaxReplaceWork code units, so that a few bytes of text cannot cost seconds either.
constexpr int32_t CMaxHandlerCalls = 1000;
constexpr size_t CMaxReplacedLength = size_t{1} << 16;
constexpr size_t CMaxReplaceWork = size_t{1} << 20;

}  // namespace

std::u16string TqdCustomDocumentEngine::ReplacePageInfo(const std::u16string& AText) {
  const std::u16string Result = ReplaceString(AText, CPageNumber, IntToStr(FCurrentPage));
  return ReplaceString(Result, CPageCount, IntToStr(FPageCount));
}

std::u16string TqdCustomDocumentEngine::ReplacePlaceHolders(const std::u16string& AText,
                                                            bool AReplacePageInfo) {
  std::u16string Result = AText;
  // Every placeholder begins with the opening delimiter: a text without one has none, and
  // costs no clock readings (each a look at the time zone's file).
  if (!FPreferences->GetCalculateVariables() || Result.find(COpen) == std::u16string::npos) return Result;
  if (AReplacePageInfo) Result = ReplacePageInfo(Result);
  // The clock is read anew for each format.
  const TFormatSettings& Formats = FormatSettings();
  Result = ReplaceString(Result, u"<%ShortDate%>", FormatDateTime(Formats.ShortDateFormat, Now()));
  Result = ReplaceString(Result, u"<%ShortTime%>", FormatDateTime(Formats.ShortTimeFormat, Now()));
  Result = ReplaceString(Result, u"<%LongDate%>", FormatDateTime(Formats.LongDateFormat, Now()));
  Result = ReplaceString(Result, u"<%LongTime%>", FormatDateTime(Formats.LongTimeFormat, Now()));
  Result = ReplaceString(Result, u"<%Author%>", FDocInfo->GetAuthor());
  Result = ReplaceString(Result, u"<%Creator%>", FDocInfo->GetCreator());
  Result = ReplaceString(Result, u"<%Subject%>", FDocInfo->GetSubject());
  Result = ReplaceString(Result, u"<%Title%>", FDocInfo->GetTitle());
  if (!FOnCalcVariables) return Result;

  // Any other name goes to the handler. Positions count from 1, as PosEx takes them.
  int64_t LStart = -1;
  int32_t Calls = 0;
  size_t Work = 0;
  while (static_cast<int64_t>(Result.size()) > LStart && Calls < CMaxHandlerCalls) {
    LStart = PosEx(COpen, Result, static_cast<uint32_t>(LStart + 2));
    if (LStart == 0) break;
    const int64_t LEnd = PosEx(CClose, Result, static_cast<uint32_t>(LStart));
    if (LEnd == 0) break;
    if (LEnd - LStart < 3) {  // no name between the delimiters
      LStart = LEnd;
      continue;
    }
    // An opening delimiter inside: the placeholder starts there, so the search goes on from it.
    const int64_t LInner = PosEx(COpen, Result, static_cast<uint32_t>(LStart + 2));
    if (LInner != 0 && LInner < LEnd) {
      LStart = LInner - 2;
      continue;
    }
    const std::u16string Name = Result.substr(static_cast<size_t>(LStart + 1),
                                              static_cast<size_t>(LEnd - LStart - 2));
    const std::u16string Placeholder = COpen + Name + CClose;
    // The page information, written exactly so, stays for the drawing stage.
    if (Placeholder == CPageNumber || Placeholder == CPageCount) {
      LStart = LEnd;
      continue;
    }
    Work += Result.size();
    if (Work > CMaxReplaceWork) break;
    std::u16string Value;
    FOnCalcVariables(this, Name, Value);
    ++Calls;
    std::u16string Replaced = ReplaceString(Result, Placeholder, Value);
    if (Replaced.size() > CMaxReplacedLength) break;
    // The scan goes on where the placeholder was, so a value's own placeholders are replaced.
    Result = std::move(Replaced);
  }
  return Result;
}
