// Drawing on the engine's canvas: a bar chart drawn with canvas calls (in pixels of the page)
// under a title recorded with TextOut (in millimetres), on a landscape A5 page, written as
// Chart1.jpg (Chart1.png).
// What is drawn on the canvas becomes items of the page, drawn after the page's other items.
//
//   canvas_drawing [--png | --pdf] FOLDER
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
void WriteChart(const std::filesystem::path& Folder) {
  TEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muMM);
  Engine.GetPage()->SetPaperSize(A5);
  Engine.GetPage()->SetOrientation(poLandscape);
  Engine.GetPage()->SetLeftMargin(12);
  Engine.GetPage()->SetTopMargin(10);
  Engine.SetFileName((Folder / "Chart").u16string());

  Engine.BeginDoc();
  Engine.GetFont()->SetName(u"Arial");
  Engine.GetFont()->SetSize(16);
  Engine.TextOut(0, 0, u"Visitors per day");

  // The canvas of the working page exists from BeginDoc on. Its coordinates are native units
  // (pixels of the page) from the top-left corner of the content band, whatever the
  // measurement unit.
  TCanvas* Canvas = Engine.GetCanvas();
  Canvas->GetPen()->SetColor(clBlack);
  Canvas->GetPen()->SetWidth(2);
  Canvas->MoveTo(40, 60);  // the axes
  Canvas->LineTo(40, 420);
  Canvas->LineTo(680, 420);

  const int Heights[] = {180, 300, 240, 340, 120};
  const TColor Colours[] = {TColor(0xC07030), TColor(0x3090E0), TColor(0x50A050),
                            TColor(0x4040D0), TColor(0x909090)};  // $BBGGRR
  const char16_t* const Days[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri"};
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetFont()->SetName(u"Arial");
  Canvas->GetFont()->SetSize(11);
  for (int Bar = 0; Bar < 5; ++Bar) {
    const int Left = 70 + Bar * 120;
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Colours[Bar]);
    Canvas->Rectangle(Left, 420 - Heights[Bar], Left + 80, 420);
    // A clear brush leaves the page around the label as it is.
    Canvas->GetBrush()->SetStyle(bsClear);
    Canvas->TextOut(Left + 24, 428, Days[Bar]);
  }
  // A marker over the best day.
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(clYellow);
  Canvas->Ellipse(420, 40, 460, 70);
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
    std::fprintf(stderr, "Usage: canvas_drawing [--png | --pdf] FOLDER\n");
    return 2;
  }
  try {
    PDF   ? WriteChart<TqdPDFEngine>(argv[1])
    : PNG ? WriteChart<TqdPNGEngine>(argv[1]) : WriteChart<TqdJPEGEngine>(argv[1]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "canvas_drawing: %s\n", E.what());
    return 1;
  }
  return 0;
}
