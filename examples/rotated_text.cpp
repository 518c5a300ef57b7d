// Rotated text on a 600 x 400 pixel card: a line turned by 30 degrees, a label running up the
// left edge, a column of letters and a centred line, written as Card1.jpg (Card1.png).
//
//   rotated_text [--png | --pdf] FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

namespace {

// TEngine: TqdJPEGEngine writes JPEG pages, TqdPNGEngine the same pages as PNG files,
// TqdPDFEngine all of them as one PDF file.
template <typename TEngine>
void WriteCard(const std::filesystem::path& Folder) {
  TEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muPixels);
  // Width and height can be set only for the Custom paper size.
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(600);
  Engine.GetPage()->SetHeight(400);
  Engine.SetBackgroundColor(TColor(0xF4E8D8));  // $BBGGRR: a light blue-grey
  Engine.SetFileName((Folder / "Card").u16string());

  Engine.BeginDoc();
  Engine.GetFont()->SetName(u"Liberation Sans");
  Engine.GetFont()->SetSize(28);
  Engine.GetFont()->SetColor(clMaroon);
  // The anchor is the text's top-left corner before the turn; positive angles turn the
  // baseline counterclockwise. The rotation stays for every later text until it is changed.
  Engine.SetTextRotation(30);
  Engine.TextOut(180, 260, u"Turned by 30 degrees");

  Engine.GetFont()->SetSize(16);
  Engine.GetFont()->SetColor(clNavy);
  Engine.SetTextRotation(90);  // reads upwards along the left edge
  Engine.TextOut(20, 380, u"Running up the side");

  // One text item per character, in a column going down the page. TextOutV is a call of the
  // engine's document interface.
  Engine.SetTextRotation(0);
  Engine.GetFont()->SetColor(clGreen);
  IqdDocumentEngine& Document = Engine;
  Document.TextOutV(560, 40, u"QDENG", true);

  // The anchor is always the left edge: centre a line by measuring it in the engine's font.
  Engine.GetFont()->SetColor(clBlack);
  Engine.GetFont()->SetSize(12);
  const std::u16string Line = u"Centred on x = 300";
  Engine.TextOut(300 - Engine.TextWidth(Line) / 2, 360, Line);
  Engine.EndDoc();  // also turns the rotation back to 0 for the next document
}

}  // namespace

int main(int argc, char** argv) {
  // --png before the folder: the same pages as PNG files; --pdf: as one PDF file.
  const bool PNG = argc > 1 && std::string(argv[1]) == "--png";
  const bool PDF = argc > 1 && std::string(argv[1]) == "--pdf";
  if (PNG || PDF) {
    --argc;
    ++argv;
  }
  if (argc != 2) {
    std::fprintf(stderr, "Usage: rotated_text [--png | --pdf] FOLDER\n");
    return 2;
  }
  try {
    PDF   ? WriteCard<TqdPDFEngine>(argv[1])
    : PNG ? WriteCard<TqdPNGEngine>(argv[1]) : WriteCard<TqdJPEGEngine>(argv[1]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "rotated_text: %s\n", E.what());
    return 1;
  }
  return 0;
}
