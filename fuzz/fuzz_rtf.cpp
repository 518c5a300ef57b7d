// Fuzz target of the rich edit control: any bytes are loaded as its lines (RTF when they begin
// with "{\rtf", plain text otherwise) and laid out page by page into a small bitmap until the
// text is used up. Only the platform's own exceptions may come out; anything else (a crash, a
// sanitizer report, a hang) is a finding.
#include <cstddef>
#include <cstdint>

#include "classes.h"
#include "graphics.h"
#include "richedit.h"
#include "screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  try {
    TMemoryStream Stream;
    Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
    Stream.SetPosition(0);
    TRichEdit Edit(nullptr);
    Edit.GetLines()->LoadFromStream(&Stream);
    TBitmap Page(96, 64);
    FORMATRANGE Range;
    Range.hdc = Range.hdcTarget = Page.GetCanvas()->GetHandle();
    Range.rc = Range.rcPage = Rect(0, 0, 1440, 960);
    Range.chrg = CHARRANGE{0, -1};
    // Every page either makes progress or ends the loop, so it ends within the text length.
    while (Range.chrg.cpMin < Edit.GetTextLength()) {
      const int32_t Next = Edit.FormatRange(&Range, true);
      if (Next <= Range.chrg.cpMin) break;
      Range.chrg.cpMin = Next;
    }
  } catch (const Exception&) {
    // Data the control refuses (too large): the expected way to refuse it.
  }
  return 0;
}
