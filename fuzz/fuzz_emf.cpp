// Fuzz target of the enhanced-metafile reader and player: any bytes are loaded as a metafile,
// walked record by record and played onto a small bitmap. Only the platform's own exceptions
// may come out; anything else (a crash, a sanitizer report, a hang) is a finding.
#include <cstddef>
#include <cstdint>

#include <qd/classes.h>
#include <qd/graphics.h>
#include <qd/metafile.h>
#include <qd/screen.h>

namespace {

int CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD*, int, intptr_t Data) {
  ++*reinterpret_cast<size_t*>(Data);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  try {
    TMemoryStream Stream;
    Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
    Stream.SetPosition(0);
    TMetafile Metafile;
    Metafile.LoadFromStream(&Stream);
    size_t Records = 0;
    EnumEnhMetaFile(nullptr, Metafile.GetHandle(), CountRecord, reinterpret_cast<intptr_t>(&Records),
                    nullptr);
    TBitmap Bitmap(64, 48);
    Bitmap.GetCanvas()->StretchDraw(Rect(0, 0, 64, 48), &Metafile);
  } catch (const Exception&) {
    // A malformed metafile: the expected way to refuse it.
  }
  return 0;
}
