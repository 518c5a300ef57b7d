// Converting a metafile: an enhanced metafile (EMF) is read and played into a page twice, once
// at its own size and once stretched into a rectangle; its figures and text become items of
// the page. Without a file of your own the program first draws Badge.emf into the folder.
//
//   metafile_page [--png | --pdf] FOLDER [FILE.emf]     writes Badges1.jpg (Badges1.png)
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

namespace {

// A 240 x 120 pixel metafile as any drawing program would make one.
void DrawBadge(const std::u16string& FileName) {
  TMetafile Badge;
  Badge.SetWidth(240);
  Badge.SetHeight(120);
  {
    // The canvas records into the metafile and completes it when it is freed.
    TMetafileCanvas Canvas(&Badge, nullptr);
    Canvas.GetPen()->SetColor(clNavy);
    Canvas.GetPen()->SetWidth(3);
    Canvas.GetBrush()->SetColor(TColor(0xF0D8B0));  // $BBGGRR: light blue
    Canvas.RoundRect(2, 2, 238, 118, 30, 30);
    Canvas.GetBrush()->SetColor(TColor(0x2080F0));  // orange
    Canvas.Ellipse(20, 25, 90, 95);
    Canvas.GetFont()->SetName(u"Arial");
    Canvas.GetFont()->SetSize(18);
    Canvas.GetFont()->SetColor(clNavy);
    Canvas.GetBrush()->SetColor(TColor(0xF0D8B0));  // text cells on the badge's colour
    Canvas.TextOut(105, 45, u"qd EMF");
  }
  Badge.SaveToFile(FileName);
}

// TEngine: TqdJPEGEngine writes JPEG pages, TqdPNGEngine the same pages as PNG files,
// TqdPDFEngine all of them as one PDF file.
template <typename TEngine>
void WriteBadges(const std::filesystem::path& Folder, const std::u16string& MetafileName) {
  TMetafile Metafile;
  Metafile.LoadFromFile(MetafileName);  // EInvalidGraphic when it is no enhanced metafile

  TEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muMM);
  Engine.GetPage()->SetPaperSize(A5);
  Engine.GetPage()->SetLeftMargin(15);
  Engine.GetPage()->SetTopMargin(15);
  Engine.SetFileName((Folder / "Badges").u16string());

  Engine.BeginDoc();
  Engine.PlayMetafile(0, 0, &Metafile);  // its own size, top-left corner at (0, 0) mm
  Engine.PlayMetafile(qdRect(0, 45, 120, 105), &Metafile);  // stretched to 120 x 60 mm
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
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "Usage: metafile_page [--png | --pdf] FOLDER [FILE.emf]\n");
    return 2;
  }
  try {
    const std::filesystem::path Folder = argv[1];
    std::u16string MetafileName;
    if (argc == 3) {
      MetafileName = std::filesystem::path(argv[2]).u16string();
    } else {
      MetafileName = (Folder / "Badge.emf").u16string();
      DrawBadge(MetafileName);
    }
    PDF   ? WriteBadges<TqdPDFEngine>(Folder, MetafileName)
    : PNG ? WriteBadges<TqdPNGEngine>(Folder, MetafileName)
        : WriteBadges<TqdJPEGEngine>(Folder, MetafileName);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "metafile_page: %s\n", E.what());
    return 1;
  }
  return 0;
}
