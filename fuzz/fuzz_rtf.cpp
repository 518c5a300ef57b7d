// Fuzz target of the rich-text reader: any bytes are loaded into a rich edit control (RTF when
// they begin with "{\rtf", plain text otherwise) and laid out page by page into a small
// rectangle of a bitmap, as the engine's rich-text output does, until the text is drawn.
#include <cstddef>
#include <cstdint>

#include <qd/graphics.h>
#include <qd/richedit.h>
#include <qd/screen.h>
#include "fuzz_support.h"

namespace {

constexpr LONG CTwipsPerPixel = 15;  // at 96 pixels per inch
// Each page must draw something, so the text is done within one page per character; the cap
// only keeps a very long input from spending the fuzzer's time on layout.
constexpr int CMaxPages = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  TRichEdit Edit(nullptr);
  try {
    TMemoryStream Stream;
    FuzzFillStream(Stream, Data, Size);
    Edit.GetLines()->LoadFromStream(&Stream);
  } catch (const Exception&) {
    return 0;  // refused input (too large): the expected way to refuse it
  }
  const int32_t Length = Edit.GetTextLength();
  FUZZ_CHECK(Length >= 0);
  TBitmap Page(120, 80);
  FORMATRANGE Range;
  Range.hdc = Range.hdcTarget = Page.GetCanvas()->GetHandle();
  Range.rc = Range.rcPage = Rect(0, 0, 120 * CTwipsPerPixel, 80 * CTwipsPerPixel);
  Range.chrg = CHARRANGE{0, -1};
  for (int Pages = 0; Pages < CMaxPages && Range.chrg.cpMin < Length; ++Pages) {
    const int32_t Next = Edit.FormatRange(&Range, true);
    FUZZ_CHECK(Next == -1 || (Next >= Range.chrg.cpMin && Next <= Length));
    if (Next <= Range.chrg.cpMin) break;  // not one line fits
    Range.chrg.cpMin = Next;
  }
  Edit.FormatRange(nullptr, false);
  return 0;
}
