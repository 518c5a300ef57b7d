// A report written through the JPEG engine (or, with --png, the PNG engine): a header with the
// title, a footer with the page number and count, rules along the top and bottom margins, an
// introductory paragraph, a photograph with a caption beside it, a table whose rows run over the
// pages with its title row at the top of each, and a closing paragraph below the table. Every
// item is placed below the one before it with GetNextFreeY, so no position is worked out from
// the margins. It then reads every page it wrote back and checks it.
//
//   report [--png | --pdf] FOLDER [PHOTO.jpg]   writes Report1.jpg, Report2.jpg, ... (Report1.png, ...)
//                                       into FOLDER; without a photograph the table follows
//                                       the paragraph directly
#include <QImageReader>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

namespace {

constexpr int CRows = 60;

const char16_t* const CRegions[] = {u"North", u"East", u"South", u"West"};

std::u16string RowText(int Row, int Column) {
  switch (Column) {
    case 0:
      return u"Item " + IntToStr(Row + 1);
    case 1:
      return CRegions[Row % 4];
    case 2:
      return IntToStr(10 + (Row * 37) % 90);
    default:
      return IntToStr(1000 + (Row * 7919) % 9000) + u".00";
  }
}

void SetUpPage(TqdCustomGraphicsEngine& Engine) {
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muMM);
  Engine.GetPage()->SetPaperSize(A4);
  Engine.GetPage()->SetLeftMargin(15);
  Engine.GetPage()->SetRightMargin(15);
  Engine.GetPage()->SetTopMargin(12);
  Engine.GetPage()->SetBottomMargin(12);
  Engine.GetPage()->SetHeaderHeight(16);  // the bands, inside the top and bottom margins
  Engine.GetPage()->SetFooterHeight(12);
  Engine.GetPageBorder()->SetDrawTop(true);
  Engine.GetPageBorder()->SetDrawBottom(true);
  Engine.GetPageBorder()->SetColor(TColor(0x804000));  // $BBGGRR: dark blue
  Engine.GetFont()->SetName(u"Arial");
  Engine.GetFont()->SetSize(10);
  static_cast<IqdDocumentSettings&>(Engine).GetDocInfo()->SetTitle(u"Quarterly Sales Report");
}

// The header and the footer: text boxes without frame lines on a clear brush, so that the
// page border's rules along the margins stay visible.
void WriteBands(TqdCustomGraphicsEngine& Engine) {
  TqdFrame* Frame = Engine.GetFrame();
  Frame->SetIsLeft(false);
  Frame->SetIsTop(false);
  Frame->SetIsRight(false);
  Frame->SetIsBottom(false);
  Engine.GetBrush()->SetStyle(bsClear);

  Engine.BeginHeader();  // band coordinates: (0, 0) is the header's top-left corner
  Engine.GetFont()->SetStyle(TFontStyles{fsBold});
  Engine.GetFont()->SetSize(14);
  Engine.TextBox(qdRect(0, 0, 180, 14), u"<%Title%>", haLeft, vaCenter);
  Engine.EndHeader();

  Engine.BeginFooter();
  Engine.GetFont()->SetStyle(TFontStyles{});
  Engine.GetFont()->SetSize(9);
  Engine.GetFont()->SetColor(clGray);
  Engine.TextBox(qdRect(0, 2, 120, 10), u"Sales by item and region, made with the qd engine",
                 haLeft, vaCenter);
  Engine.TextBox(qdRect(120, 2, 180, 10), u"Page <%Pg#%> of <%PgCnt%>", haRight, vaCenter);
  Engine.EndFooter();

  Engine.GetFont()->SetSize(10);
  Engine.GetFont()->SetColor(clBlack);
  Engine.GetBrush()->SetStyle(bsSolid);
}

void WriteParagraph(TqdCustomGraphicsEngine& Engine, double Y, const std::u16string& Text) {
  Engine.BeginPara(Y);  // the paragraph starts at Y of the content band
  Engine.TextOut(Text);
  Engine.EndPara();
}

// The photograph 70 mm wide at Y, in its own proportions, with a caption beside it.
void DrawPhotograph(TqdCustomGraphicsEngine& Engine, double Y, TJPEGImage& Photo) {
  const double Height = 70.0 * Photo.GetHeight() / Photo.GetWidth();
  Engine.GetImageSettings()->SetStretch(true);  // drawn into the rectangle, not at its own size
  Engine.DrawImage(qdRect(0, Y, 70, Y + Height), &Photo);
  Engine.GetBrush()->SetStyle(bsClear);
  Engine.GetFont()->SetStyle(TFontStyles{fsItalic});
  Engine.TextBox(qdRect(76, Y, 180, Y + 20),
                 u"Our best seller of the quarter: the house blend, sold in every region.",
                 haLeft, vaTop);
  Engine.GetFont()->SetStyle(TFontStyles{});
  Engine.GetBrush()->SetStyle(bsSolid);
}

void WriteTable(TqdCustomGraphicsEngine& Engine, double Y) {
  TqdTableSettings* Settings = Engine.GetTableSettings();
  Settings->SetColumnWidth(45);  // 4 x 45 mm: the width between the margins
  Settings->SetEnableTitle(true);
  Settings->SetTitleHeight(9);
  Settings->SetRepeatTitleRow(true);  // the title row at the top of every page of the table
  Settings->SetInternalMargin(qdRect(1.5, 1.5, 1.5, 1.5));
  std::vector<TqdColumn*>* Columns = Engine.BeginTable(0, Y, 4);
  if (Columns == nullptr) return;  // Y lies outside the band
  const char16_t* const Titles[] = {u"Item", u"Region", u"Units", u"Revenue"};
  for (int C = 0; C < 4; ++C) {
    (*Columns)[C]->SetTitle(Titles[C]);
    (*Columns)[C]->SetAlignment(C >= 2 ? haRight : haLeft);
  }
  // Title cells white and bold on dark blue, every other row tinted.
  Engine.SetOnCellDraw([](TqdCustomDocumentEngine*, int32_t Row, int32_t, TPen*, TBrush* Brush,
                          TFont* Font, TqdFrame*, TqdHAlignment&) {
    if (Row == -1) {
      Brush->SetColor(TColor(0x804000));
      Font->SetColor(clWhite);
      Font->SetStyle(TFontStyles{fsBold});
    } else if (Row % 2 == 1) {
      Brush->SetColor(TColor(0xF6EFE8));
    }
  });
  for (int R = 0; R < CRows; ++R) {
    Engine.NewRow(8);  // rows that do not fit go on the next page
    for (int C = 0; C < 4; ++C) Engine.TextOut(C, RowText(R, C));
  }
  Engine.EndTable();
}

// Writes the report; returns its page count.
int32_t WriteReport(TqdCustomGraphicsEngine& Engine, TJPEGImage* Photo) {
  Engine.BeginDoc();
  WriteBands(Engine);

  Engine.GetTextFormatting()->SetAlignment(haJustify);
  Engine.GetTextFormatting()->SetFirstLineIndent(8);
  WriteParagraph(Engine, 0,
                 u"This report lists the units sold and the revenue of every item in each region "
                 u"over the last quarter. The table below runs over as many pages as it needs, "
                 u"with its title row at the top of each, and the footer of every page shows the "
                 u"page number and the page count. Figures are rounded to whole units.");
  if (Photo != nullptr) DrawPhotograph(Engine, Engine.GetNextFreeY() + 4, *Photo);
  WriteTable(Engine, Engine.GetNextFreeY() + 6);
  WriteParagraph(Engine, Engine.GetNextFreeY() + 4,
                 u"All figures are provisional until the annual accounts are closed.");
  const int32_t Pages = Engine.GetPageCount();
  Engine.EndDoc();
  return Pages;
}

// Every page file of the document (extension Extension) exists and holds a whole A4 page;
// prints each one.
bool CheckPages(const std::filesystem::path& Folder, int32_t Pages, const std::string& Extension) {
  const TqdPaperDimension A4Page = PaperSizeToNative(A4, poPortrait);
  bool Sound = true;
  for (int Page = 1; Page <= Pages; ++Page) {
    const std::filesystem::path File = Folder / ("Report" + std::to_string(Page) + Extension);
    if (!std::filesystem::exists(File)) {
      std::fprintf(stderr, "%s: missing\n", File.c_str());
      Sound = false;
      continue;
    }
    const QSize Size = QImageReader(QString::fromStdString(File.string())).size();
    const int32_t Width = Size.width(), Height = Size.height();
    std::printf("%s %dx%d\n", File.filename().c_str(), Width, Height);
    if (Width != qdRound(A4Page.Width) || Height != qdRound(A4Page.Height)) Sound = false;
  }
  return Sound;
}

}  // namespace

int main(int argc, char** argv) {
  // --png before the folder: the same pages as PNG files; --pdf: as one PDF file, Report.pdf.
  const bool PNG = argc > 1 && std::string(argv[1]) == "--png";
  const bool PDF = argc > 1 && std::string(argv[1]) == "--pdf";
  if (PNG || PDF) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "Usage: report [--png | --pdf] FOLDER [PHOTO.jpg]\n");
    return 2;
  }
  const std::filesystem::path Folder = argv[1];
  int32_t Pages = 0;
  try {
    std::filesystem::create_directories(Folder);
    TJPEGImage Photo;
    if (argc == 3) Photo.LoadFromFile(std::filesystem::path(argv[2]).u16string());
    std::unique_ptr<TqdCustomGraphicsEngine> Engine;
    if (PDF)
      Engine = std::make_unique<TqdPDFEngine>(nullptr);
    else if (PNG)
      Engine = std::make_unique<TqdPNGEngine>(nullptr);
    else
      Engine = std::make_unique<TqdJPEGEngine>(nullptr);
    SetUpPage(*Engine);
    Engine->SetFileName((Folder / "Report").u16string());
    Pages = WriteReport(*Engine, argc == 3 ? &Photo : nullptr);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "report: %s\n", E.what());
    return 1;
  }
  if (PDF ? !std::filesystem::exists(Folder / "Report.pdf") : !CheckPages(Folder, Pages, PNG ? ".png" : ".jpg")) return 1;
  std::printf("%d pages written\n", Pages);
  return 0;
}
