// A page with text and an image: a heading, a few lines of text and a picture stretched into a
// rectangle, on an A5 page with 15 mm margins, written as Letter1.jpg (Letter1.png).
//
//   text_and_image [--png | --pdf] FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

namespace {

// A 120 x 80 picture in four coloured quarters. A photograph is drawn the same way: load it
// into a TJPEGImage (LoadFromFile) and pass that instead, as both are TGraphic.
void PaintPicture(TBitmap& Picture) {
  Picture.SetSize(120, 80);
  TCanvas* Canvas = Picture.GetCanvas();
  const TColor Colours[4] = {TColor(0x3050E0), TColor(0x30B040), TColor(0xD08020),
                             TColor(0x20C0F0)};  // $BBGGRR: red, green, blue, yellow
  for (int Quarter = 0; Quarter < 4; ++Quarter) {
    Canvas->GetBrush()->SetColor(Colours[Quarter]);
    const int X = (Quarter % 2) * 60, Y = (Quarter / 2) * 40;
    Canvas->FillRect(Rect(X, Y, X + 60, Y + 40));
  }
}

// TEngine: TqdJPEGEngine writes JPEG pages, TqdPNGEngine the same pages as PNG files,
// TqdPDFEngine all of them as one PDF file.
template <typename TEngine>
void WriteLetter(const std::filesystem::path& Folder) {
  TEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);  // no dialog, no viewer: a batch job
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muMM);  // every length from here on is in millimetres
  Engine.GetPage()->SetPaperSize(A5);
  Engine.GetPage()->SetLeftMargin(15);
  Engine.GetPage()->SetTopMargin(15);
  Engine.GetPage()->SetRightMargin(15);
  Engine.GetPage()->SetBottomMargin(15);
  Engine.SetFileName((Folder / "Letter").u16string());  // pages Letter1.jpg (.png), Letter2.jpg, ...

  TBitmap Picture;
  PaintPicture(Picture);

  Engine.BeginDoc();
  // Positions are relative to the content band: here the page inside its margins.
  Engine.GetFont()->SetName(u"Arial");
  Engine.GetFont()->SetSize(20);
  Engine.GetFont()->SetStyle(TFontStyles{fsBold});
  Engine.GetFont()->SetColor(clNavy);
  Engine.TextOut(0, 0, u"Hello from qd");

  Engine.GetFont()->SetSize(11);
  Engine.GetFont()->SetStyle(TFontStyles{});
  Engine.GetFont()->SetColor(clBlack);
  Engine.TextOut(0, 14, u"Every call is recorded as an item of the page;");
  Engine.TextOut(0, 20, u"EndDoc renders the page and writes it as a JPEG file.");

  // The picture is stretched into 80 x 53 mm; without Stretch it keeps its own size.
  Engine.GetImageSettings()->SetStretch(true);
  Engine.DrawImage(qdRect(0, 32, 80, 85), &Picture);
  Engine.EndDoc();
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
    std::fprintf(stderr, "Usage: text_and_image [--png | --pdf] FOLDER\n");
    return 2;
  }
  try {
    PDF   ? WriteLetter<TqdPDFEngine>(argv[1])
    : PNG ? WriteLetter<TqdPNGEngine>(argv[1]) : WriteLetter<TqdJPEGEngine>(argv[1]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "text_and_image: %s\n", E.what());
    return 1;
  }
  return 0;
}
