// Fuzz target of the metafile import: any bytes are loaded as a metafile, played into a
// document of the JPEG engine on a small page (converted into items, or by the last bit of the
// size drawn stretched onto the page canvas) and the document is ended into a user stream, so
// that the items are drawn and the page is compressed. Only the platform's and the engine's own
// exceptions may come out.
#include <cstddef>
#include <cstdint>

#include <qd/metafile.h>
#include <qd/qdJPEGEng.h>
#include <qd/screen.h>
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  TMetafile Metafile;
  try {
    TMemoryStream Input;
    FuzzFillStream(Input, Data, Size);
    Metafile.LoadFromStream(&Input);
  } catch (const Exception&) {
    return 0;  // not a metafile: the reader's own target covers that
  }
  TMemoryStream Output;
  TqdJPEGEngine Engine(nullptr);
  Engine.GetPreferences()->SetOutputToUserStream(true);
  Engine.SetUserStream(&Output);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.SetMeasurementUnit(muPixels);
  // A small page keeps each run fast.
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(200);
  Engine.GetPage()->SetHeight(150);
  try {
    Engine.BeginDoc();
    if (Size & 1)
      Engine.PlayMetafile(TqdRect{10, 20, 300, 200}, &Metafile);
    else
      Engine.PlayMetafile(&Metafile);
    Engine.EndDoc();
    FUZZ_CHECK(Output.GetSize() > 0);
  } catch (const Exception&) {
    // A metafile the engine refuses: the expected way to refuse it.
  }
  return 0;
}
