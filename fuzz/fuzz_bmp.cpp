// Fuzz target of bitmap loading: any bytes are loaded as a BMP file and drawn onto a small
// bitmap (when not huge), and the same bytes after the file header are decoded as a packed device-
// independent bitmap (as metafile records carry them) with both colour-table usages.
#include <cstddef>
#include <cstdint>

#include "dib.h"
#include "fuzz_support.h"
#include "graphics.h"
#include "screen.h"

namespace {

constexpr size_t CFileHeaderSize = 14;
// Larger bitmaps (a few bytes of run-length data can describe 2^28 pixels) are decoded but not
// drawn: drawing them is sound but too slow for a fuzzer.
constexpr int64_t CMaxDrawnPixels = int64_t{1} << 22;

void CheckDecoded(const QImage& Image, const std::u16string& Error) {
  // Either an image or a reason, never both, never neither.
  FUZZ_CHECK(Image.isNull() != Error.empty());
  if (!Image.isNull())
    FUZZ_CHECK(int64_t{Image.width()} * Image.height() <= MaxBitmapPixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  try {
    TMemoryStream Stream;
    FuzzFillStream(Stream, Data, Size);
    TBitmap Bitmap;
    Bitmap.LoadFromStream(&Stream);
    if (int64_t{Bitmap.GetWidth()} * Bitmap.GetHeight() <= CMaxDrawnPixels) {
      TBitmap Target(24, 16);
      Target.GetCanvas()->StretchDraw(Rect(0, 0, 24, 16), &Bitmap);
    }
  } catch (const Exception&) {
    // A malformed file: the expected way to refuse it.
  }
  if (Size > CFileHeaderSize) {
    for (const UINT Usage : {DIB_RGB_COLORS, DIB_PAL_COLORS}) {
      std::u16string Error;
      const QImage Image =
          DecodePackedDib(Data + CFileHeaderSize, Size - CFileHeaderSize, Usage, Error);
      CheckDecoded(Image, Error);
    }
  }
  return 0;
}
