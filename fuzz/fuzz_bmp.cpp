// Fuzz target of bitmap loading: any bytes are loaded as a BMP file and drawn onto a small
// bitmap, and the same bytes after the file header are decoded as a packed device-
// independent bitmap (as metafile records carry them) with both colour-table usages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <qd/dib.h>
#include <qd/graphics.h>
#include <qd/screen.h>
#include "fuzz_support.h"

namespace {

constexpr size_t CFileHeaderSize = 14;
// A few bytes of run-length data can describe 2^28 pixels: decoding such a bitmap is sound but
// takes seconds, so inputs whose header asks for more than this are left out, to keep the
// fuzzer fast (the unit tests cover the refusal of oversized bitmaps).
constexpr int64_t CMaxPixels = int64_t{1} << 22;

// The pixels the bitmap-info header at Info asks for (the 12-byte core header or any later
// one), or 0 when the data is too short to tell.
int64_t DeclaredPixels(const uint8_t* Info, size_t Size) {
  const auto Read = [&](size_t At, size_t Bytes) {
    int64_t Value = 0;
    for (size_t I = 0; I < Bytes; ++I) Value |= int64_t{Info[At + I]} << (8 * I);
    return Bytes == 2 ? static_cast<int16_t>(Value) : static_cast<int32_t>(Value);
  };
  if (Size < 16) return 0;
  const bool Core = Read(0, 4) == 12;
  const int64_t Width = Core ? Read(4, 2) : Read(4, 4), Height = Core ? Read(6, 2) : Read(8, 4);
  return std::abs(Width) * std::abs(Height);
}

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
  if (Size > CFileHeaderSize &&
      DeclaredPixels(Data + CFileHeaderSize, Size - CFileHeaderSize) > CMaxPixels)
    return 0;
  try {
    TMemoryStream Stream;
    FuzzFillStream(Stream, Data, Size);
    TBitmap Bitmap;
    Bitmap.LoadFromStream(&Stream);
    TBitmap Target(24, 16);
    Target.GetCanvas()->StretchDraw(Rect(0, 0, 24, 16), &Bitmap);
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
