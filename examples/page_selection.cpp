// Choosing the pages to render: a five-page document of which only pages 2, 4 and 5 are
// processed and written (Page2.jpg, Page4.jpg, Page5.jpg, or .png); the others are recorded and dropped.
//
//   page_selection [--png | --pdf] FOLDER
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
void WritePages(const std::filesystem::path& Folder) {
  TEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(300);
  Engine.GetPage()->SetHeight(200);
  // Page numbers and ranges separated by commas or blanks; empty (the default) means all.
  Engine.SetPagesToRender(u"2,4-5");
  Engine.SetFileName((Folder / "Page").u16string());
  // Page events fire for the pages processed only.
  Engine.SetOnAfterEndPage([](TqdCustomDocumentEngine* Sender) {
    std::printf("page %d written\n", Sender->GetCurrentPage());
  });
  Engine.GetFont()->SetName(u"Arial");
  Engine.GetFont()->SetSize(48);
  Engine.GetFont()->SetStyle(TFontStyles{fsBold});

  Engine.BeginDoc();  // opens page 1
  for (int Page = 1; Page <= 5; ++Page) {
    if (Page > 1) Engine.NewPage();
    Engine.GetBrush()->SetColor(Page % 2 == 0 ? TColor(0xE0A040) : TColor(0x40A0E0));  // $BBGGRR
    Engine.Rectangle(0, 0, 300, 200, true);
    Engine.GetBrush()->SetColor(clWhite);
    Engine.TextOut(110, 60, IntToStr(Page));
  }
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
    std::fprintf(stderr, "Usage: page_selection [--png | --pdf] FOLDER\n");
    return 2;
  }
  try {
    PDF   ? WritePages<TqdPDFEngine>(argv[1])
    : PNG ? WritePages<TqdPNGEngine>(argv[1]) : WritePages<TqdJPEGEngine>(argv[1]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "page_selection: %s\n", E.what());
    return 1;
  }
  return 0;
}
