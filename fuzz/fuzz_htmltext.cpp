// Fuzz target of tagged text: the bytes are one line for HTMLTextOut, recorded on a small
// page of the JPEG engine at a position the first byte picks, and the document is ended into a
// user stream, so that every segment is drawn. The engine's font must have its style back
// afterwards, whatever tags were left open.
#include <cstddef>
#include <cstdint>

#include <qd/qdJPEGEng.h>
#include <qd/screen.h>
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  if (Size == 0) return 0;
  TMemoryStream Output;
  TqdJPEGEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOutputToUserStream(true);
  Engine.SetUserStream(&Output);
  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(160);
  Engine.GetPage()->SetHeight(40);
  const TFontStyles Before = Engine.GetFont()->GetStyle();
  Engine.BeginDoc();
  IqdDocumentEngine& Document = Engine;
  Document.HTMLTextOut(Data[0] % 200 - 20, 10, FuzzText(Data + 1, Size - 1));
  FUZZ_CHECK(Engine.GetFont()->GetStyle() == Before);
  Engine.EndDoc();
  FUZZ_CHECK(Output.GetSize() > 0);
  return 0;
}
