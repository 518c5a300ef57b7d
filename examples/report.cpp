// A three-page report written through the JPEG engine: a header with the title and the page
// number and count, a footer, rules along the top and bottom margins, an introductory
// paragraph and a table whose rows run over the pages, with its title row on the first. It
// then reads every page it wrote back and checks it.
//
//   report [folder]     writes Report1.jpg, Report2.jpg, Report3.jpg into folder (default .)
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "qdJPEGEng.h"

namespace {

constexpr int CPages = 3;
constexpr int CRows = 80;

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

void WriteReport(TqdJPEGEngine& Engine) {
  Engine.BeginDoc();

  // Clear boxes without frame lines: the page border rules off the header and the footer.
  Engine.GetBrush()->SetStyle(bsClear);
  TqdFrame* Frame = Engine.GetFrame();
  Frame->SetIsLeft(false);
  Frame->SetIsTop(false);
  Frame->SetIsRight(false);
  Frame->SetIsBottom(false);
  Engine.BeginHeader();
  Engine.GetFont()->SetStyle(TFontStyles{fsBold});
  Engine.GetFont()->SetSize(14);
  Engine.TextBox(qdRect(0, 0, 110, 14), u"<%Title%>", haLeft, vaCenter);
  Engine.GetFont()->SetStyle(TFontStyles{});
  Engine.GetFont()->SetSize(10);
  Engine.TextBox(qdRect(110, 0, 180, 14), u"Page <%Pg#%> of <%PgCnt%>", haRight, vaCenter);
  Engine.EndHeader();

  Engine.BeginFooter();
  Engine.GetFont()->SetColor(clGray);
  Engine.TextBox(qdRect(0, 2, 180, 10), u"Sales by item and region, made with the qd engine",
                 haCenter, vaCenter);
  Engine.GetFont()->SetColor(clBlack);
  Engine.EndFooter();
  Engine.GetBrush()->SetStyle(bsSolid);

  Engine.GetTextFormatting()->SetAlignment(haJustify);
  Engine.GetTextFormatting()->SetFirstLineIndent(8);
  Engine.BeginPara();
  const double Free = Engine.TextOut(
      u"This report lists the units sold and the revenue of every item in each region over "
      u"the last quarter. The table below runs over as many pages as it needs; its title row "
      u"stands on the first page, and the header of every page shows the page number and the "
      u"page count. Figures are rounded to whole units.");
  Engine.EndPara();

  Engine.GetTableSettings()->SetEnableTitle(true);
  Engine.GetTableSettings()->SetTitleHeight(9);
  Engine.GetTableSettings()->SetInternalMargin(qdRect(1.5, 1.5, 1.5, 1.5));
  Engine.GetTableSettings()->SetColumnWidth(45);
  // The table starts a little below the paragraph: the band's height less what is free.
  const TqdPageSettings* Page = Engine.GetPage();
  const double Content = Page->GetHeight() - Page->GetTopMargin() - Page->GetHeaderHeight() -
                         Page->GetFooterHeight() - Page->GetBottomMargin();
  std::vector<TqdColumn*>* Columns = Engine.BeginTable(0, Content - Free + 6, 4);
  const char16_t* const Titles[] = {u"Item", u"Region", u"Units", u"Revenue"};
  for (int C = 0; C < 4; ++C) {
    (*Columns)[C]->SetTitle(Titles[C]);
    (*Columns)[C]->SetAlignment(C >= 2 ? haRight : haLeft);
  }
  // Title cells on grey, every other row tinted.
  Engine.SetOnCellDraw([](TqdCustomDocumentEngine*, int32_t Row, int32_t, TPen*, TBrush* Brush,
                          TFont* Font, TqdFrame*, TqdHAlignment&) {
    if (Row == -1) {
      Brush->SetColor(TColor(0xD8D8D8));
      Font->SetStyle(TFontStyles{fsBold});
    } else if (Row % 2 == 1) {
      Brush->SetColor(TColor(0xF6EFE8));
    }
  });
  for (int R = 0; R < CRows; ++R) {
    Engine.NewRow(8);
    for (int C = 0; C < 4; ++C) Engine.TextOut(C, RowText(R, C));
  }
  Engine.EndTable();
  Engine.EndDoc();
}

// Every page file exists and decodes to a whole A4 page; prints each one.
bool CheckPages(const std::filesystem::path& Folder) {
  const TqdPaperDimension A4Page = PaperSizeToNative(A4, poPortrait);
  bool Sound = true;
  for (int Page = 1; Page <= CPages + 1; ++Page) {
    const std::filesystem::path File = Folder / ("Report" + std::to_string(Page) + ".jpg");
    const bool Expected = Page <= CPages;
    if (std::filesystem::exists(File) != Expected) {
      std::fprintf(stderr, "%s: %s\n", File.c_str(), Expected ? "missing" : "not expected");
      Sound = false;
      continue;
    }
    if (!Expected) continue;
    TJPEGImage Jpeg;
    Jpeg.LoadFromFile(File.u16string());
    const int32_t Width = Jpeg.GetBitmap()->GetWidth(), Height = Jpeg.GetBitmap()->GetHeight();
    std::printf("%s %dx%d\n", File.filename().c_str(), Width, Height);
    if (Width != qdRound(A4Page.Width) || Height != qdRound(A4Page.Height)) Sound = false;
  }
  return Sound;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path Folder = argc > 1 ? argv[1] : ".";
  try {
    std::filesystem::create_directories(Folder);
    TqdJPEGEngine Engine(nullptr);
    Engine.GetPreferences()->SetShowSetupDialog(false);
    Engine.GetPreferences()->SetOpenAfterCreate(false);
    Engine.SetMeasurementUnit(muMM);
    Engine.GetPage()->SetPaperSize(A4);
    Engine.GetPage()->SetLeftMargin(15);
    Engine.GetPage()->SetRightMargin(15);
    Engine.GetPage()->SetTopMargin(12);
    Engine.GetPage()->SetBottomMargin(12);
    Engine.GetPage()->SetHeaderHeight(16);
    Engine.GetPage()->SetFooterHeight(12);
    Engine.GetPageBorder()->SetDrawTop(true);
    Engine.GetPageBorder()->SetDrawBottom(true);
    Engine.GetPageBorder()->SetColor(TColor(0x804000));
    Engine.GetFont()->SetName(u"Arial");
    Engine.GetFont()->SetSize(10);
    static_cast<IqdDocumentSettings&>(Engine).GetDocInfo()->SetTitle(u"Quarterly Sales Report");
    Engine.SetFileName((Folder / "Report").u16string());
    WriteReport(Engine);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "report: %s\n", E.what());
    return 1;
  }
  if (!CheckPages(Folder)) return 1;
  std::printf("%d pages written\n", CPages);
  return 0;
}
