// Fuzz target of JPEG loading: any bytes are loaded as a JPEG image, decoded in colour or grey
// (by the last bit of the size) and drawn onto a small bitmap. Only the platform's own
// exceptions may come out; a crash, a sanitizer report or a hang is a finding.
#include <cstddef>
#include <cstdint>

#include <qd/graphics.h>
#include <qd/jpeg.h>
#include <qd/screen.h>
#include "fuzz_support.h"

namespace {

// Larger images are only checked to their header: decoding them is sound but too slow for
// a fuzzer, and the limit on pixels is checked by the header read itself.
constexpr int64_t CMaxDecodedPixels = int64_t{1} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  try {
    TMemoryStream Stream;
    FuzzFillStream(Stream, Data, Size);
    TJPEGImage Image;
    Image.SetGrayscale((Size & 1) != 0);
    Image.LoadFromStream(&Stream);
    FUZZ_CHECK(Image.GetWidth() > 0 && Image.GetHeight() > 0);
    if (int64_t{Image.GetWidth()} * Image.GetHeight() > CMaxDecodedPixels) return 0;
    Image.DIBNeeded();
    TBitmap* Pixels = Image.GetBitmap();
    FUZZ_CHECK(Pixels->GetWidth() == Image.GetWidth() && Pixels->GetHeight() == Image.GetHeight());
    TBitmap Target(24, 16);
    Target.GetCanvas()->StretchDraw(Rect(0, 0, 24, 16), &Image);
  } catch (const Exception&) {
    // A malformed datastream: the expected way to refuse it.
  }
  return 0;
}
