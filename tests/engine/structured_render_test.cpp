// Structured content on real pages of the JPEG engine, read back from the page files: page
// information in a header box on every page, the page border, a table's grid continued on the
// next page, its title row repeated on every page when asked, a paragraph flowing onto the
// following page, one pushed there by its space before, a paragraph in a band one line high,
// and items placed below what came before them at NextFreeY.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <qd/qdJPEGEng.h>
#include "pictures.h"

namespace fs = std::filesystem;
using qdtest::Near;
using qdtest::ShareNear;
using qdtest::TTempDir;

namespace {

// A JPEG engine for pages of Width x Height pixels with 20-pixel margins, writing Page<N>.jpg
// into Dir.
std::unique_ptr<TqdJPEGEngine> MakeEngine(const TTempDir& Dir, double Width = 400,
                                          double Height = 300) {
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->GetPreferences()->SetShowSetupDialog(false);
  Engine->GetPreferences()->SetOpenAfterCreate(false);
  Engine->SetMeasurementUnit(muPixels);
  Engine->GetPage()->SetPaperSize(Custom);
  Engine->GetPage()->SetWidth(Width);
  Engine->GetPage()->SetHeight(Height);
  for (auto Set : {&TqdPageSettings::SetLeftMargin, &TqdPageSettings::SetTopMargin,
                   &TqdPageSettings::SetRightMargin, &TqdPageSettings::SetBottomMargin})
    (Engine->GetPage()->*Set)(20);
  Engine->GetFont()->SetName(u"Arial");
  Engine->GetFont()->SetSize(14);
  Engine->SetFileName(Dir.U16("Page"));
  return Engine;
}

// Page N of the document written into Dir, decoded by the platform's JPEG image.
QImage ReadPage(const TTempDir& Dir, int N) {
  TJPEGImage Jpeg;
  Jpeg.LoadFromFile(Dir.U16("Page" + std::to_string(N) + ".jpg"));
  return Jpeg.GetBitmap()->Image().copy();
}

bool Dark(QRgb Pixel) { return qGray(Pixel) < 110; }

// The pixels of the rectangle that differ clearly between two pictures.
int Differences(const QImage& A, const QImage& B, const QRect& Area) {
  int Count = 0;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if (!Near(A.pixel(X, Y), B.pixel(X, Y), 80)) ++Count;
  return Count;
}

// The header of a one-page document whose header box holds Text, as drawn.
QImage HeaderWith(const std::u16string& Text, int Pages) {
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  Engine->GetPage()->SetHeaderHeight(40);
  Engine->GetFrame()->SetInternalMargin(qdRect(4, 4, 4, 4));
  Engine->BeginDoc();
  Engine->BeginHeader();
  Engine->TextBox(qdRect(0, 0, 360, 40), Text, haLeft, vaTop);
  Engine->EndHeader();
  for (int I = 1; I < Pages; ++I) Engine->NewPage();
  Engine->EndDoc();
  return ReadPage(Dir, Pages == 1 ? 1 : 3);
}

TEST(StructuredPages, AHeaderBoxShowsThePageNumberAndCountOnEveryPage) {
  const QImage Third = HeaderWith(u"Page <%Pg#%> of <%PgCnt%>", 7);
  const QImage Expected = HeaderWith(u"Page 3 of 7", 1);
  const QImage Other = HeaderWith(u"Page 2 of 7", 1);
  const QRect Header(20, 20, 360, 40);
  // Ink where the text stands, and the frame around it.
  EXPECT_GT(qdtest::FindPixels(Third,
                               [](int X, int Y, QRgb P) {
                                 return X > 26 && X < 370 && Y > 26 && Y < 56 && Dark(P);
                               })
                .Count,
            50);
  EXPECT_TRUE(Dark(Third.pixel(100, 20)));
  EXPECT_LT(Differences(Third, Expected, Header), 20);
  EXPECT_GT(Differences(Third, Other, Header), 20);
}

TEST(StructuredPages, TheBorderRunsAlongTheBottomMarginOfEveryPage) {
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  Engine->GetPageBorder()->SetDrawBottom(true);
  Engine->GetPageBorder()->SetWidth(3);
  Engine->GetPageBorder()->SetColor(clBlue);
  Engine->BeginDoc();
  Engine->NewPage();
  Engine->EndDoc();
  auto Blue = [](int, int, QRgb P) { return qBlue(P) > 120 && qRed(P) < 90 && qGreen(P) < 90; };
  for (int N = 1; N <= 2; ++N) {
    const QImage Page = ReadPage(Dir, N);
    // Three pixels wide about the bottom margin (280), from the left to the right margin.
    const qdtest::TBox Line = qdtest::FindPixels(Page, Blue);
    EXPECT_EQ(Line.Top, 279) << "page " << N;
    EXPECT_EQ(Line.Bottom, 281);
    EXPECT_LE(Line.Left, 20);
    EXPECT_GE(Line.Right, 378);
    EXPECT_GT(ShareNear(Page, 30, 200, 370, 270, qRgb(255, 255, 255), 10), 0.99);
    EXPECT_GT(ShareNear(Page, 5, 20, 15, 280, qRgb(255, 255, 255), 10), 0.99) << "no left side";
  }
}

TEST(StructuredPages, ATableGridContinuesAtTheTopOfTheNextPage) {
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  Engine->GetTableSettings()->SetColumnWidth(100);
  Engine->BeginDoc();
  Engine->BeginTable(0, 0, 3);
  for (int R = 0; R < 12; ++R) Engine->NewRow(30);  // 260 high: 8 rows a page
  Engine->EndTable();
  Engine->EndDoc();
  const QImage First = ReadPage(Dir, 1), Second = ReadPage(Dir, 2);
  auto VerticalLine = [](const QImage& Page, int X, int Top, int Bottom) {
    return ShareNear(Page, X, Top, X + 1, Bottom, qRgb(0, 0, 0), 90);
  };
  for (int X : {20, 120, 220, 320}) {
    EXPECT_GT(VerticalLine(First, X, 22, 258), 0.9) << X;
    EXPECT_GT(VerticalLine(Second, X, 22, 138), 0.9) << X;
    EXPECT_LT(VerticalLine(Second, X, 145, 270), 0.1) << "four rows on page 2";
  }
  for (int Y : {20, 50, 260})
    EXPECT_GT(ShareNear(First, 25, Y, 315, Y + 1, qRgb(0, 0, 0), 90), 0.9);
  EXPECT_GT(ShareNear(Second, 25, 140, 315, 141, qRgb(0, 0, 0), 90), 0.9);
  EXPECT_GT(ShareNear(First, 330, 30, 370, 250, qRgb(255, 255, 255), 10), 0.99);
}

TEST(StructuredPages, AGridOfRightAndBottomSidesKeepsItsInnerLinesUnderColouredCells) {
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  Engine->GetTableSettings()->SetColumnWidth(100);
  Engine->GetBrush()->SetColor(clYellow);
  // Only the first column draws its left side and only the first row its top: every inner
  // line is drawn once, by the cell left of it or above it.
  Engine->SetOnCellDraw([](TqdCustomDocumentEngine*, int32_t Row, int32_t Column, TPen*, TBrush*,
                           TFont*, TqdFrame* Frame, TqdHAlignment&) {
    Frame->SetIsLeft(Column == 0);
    Frame->SetIsTop(Row == 0);
  });
  Engine->BeginDoc();
  Engine->BeginTable(0, 0, 3);
  for (int R = 0; R < 3; ++R) Engine->NewRow(60);
  Engine->EndTable();
  Engine->EndDoc();
  const QImage Page = ReadPage(Dir, 1);
  auto DarkShare = [&](int Left, int Top, int Right, int Bottom) {
    int Hits = 0;
    for (int Y = Top; Y < Bottom; ++Y)
      for (int X = Left; X < Right; ++X) Hits += Dark(Page.pixel(X, Y));
    return double(Hits) / ((Right - Left) * (Bottom - Top));
  };
  // The table stands at (20, 20): columns at 20, 120, 220, 320; rows at 20, 80, 140, 200.
  for (int X : {20, 120, 220, 320}) EXPECT_GT(DarkShare(X, 22, X + 1, 198), 0.95) << "x " << X;
  for (int Y : {20, 80, 140, 200}) EXPECT_GT(DarkShare(22, Y, 318, Y + 1), 0.95) << "y " << Y;
  // The lines are one pixel wide, and the cells yellow up to them.
  for (int X : {119, 121, 219, 221}) EXPECT_LT(DarkShare(X, 22, X + 1, 198), 0.05) << "x " << X;
  for (int X : {25, 125, 225})
    EXPECT_GT(ShareNear(Page, X, 25, X + 90, 195, qRgb(255, 255, 0), 40), 0.9) << "x " << X;
}

TEST(StructuredPages, AParagraphFlowsOntoTheNextPage) {
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  Engine->GetFont()->SetColor(clRed);
  Engine->BeginDoc();
  Engine->BeginPara();
  std::u16string Text;
  for (int I = 0; I < 50; ++I) Text += u"flowing words ";
  Engine->TextOut(Text);
  Engine->EndPara();
  EXPECT_EQ(Engine->GetPageCount(), 2);
  Engine->EndDoc();
  auto Red = [](int, int, QRgb P) { return qRed(P) > 180 && qGreen(P) < 110 && qBlue(P) < 110; };
  const qdtest::TBox First = qdtest::FindPixels(ReadPage(Dir, 1), Red);
  const qdtest::TBox Second = qdtest::FindPixels(ReadPage(Dir, 2), Red);
  // The first page is filled from the top of the band to near its bottom; the rest starts at
  // the top of the next page.
  EXPECT_LE(First.Top, 26);
  EXPECT_GT(First.Bottom, 240);
  EXPECT_LE(First.Bottom, 280);
  EXPECT_GE(First.Left, 20);
  EXPECT_LE(First.Right, 380);
  EXPECT_LE(Second.Top, 26);
  EXPECT_LT(Second.Bottom, 200);
}

bool Reddish(QRgb P) { return qRed(P) > 180 && qGreen(P) < 110 && qBlue(P) < 110; }
bool Bluish(QRgb P) { return qBlue(P) > 180 && qRed(P) < 110 && qGreen(P) < 110; }
bool Black(QRgb P) { return qRed(P) < 100 && qGreen(P) < 100 && qBlue(P) < 100; }

qdtest::TBox Find(const QImage& Page, bool (*Test)(QRgb)) {
  return qdtest::FindPixels(Page, [Test](int, int, QRgb P) { return Test(P); });
}

TEST(StructuredPages, TextAfterAParagraphPushedOnByItsSpaceBeforeLiesBelowIt) {
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  const int H = TextSize(u"W", Engine->GetFont()).cy;
  const auto Paragraph = [&](TColor Colour, double BeforeSpace, const std::u16string& Text) {
    Engine->GetFont()->SetColor(Colour);
    Engine->GetTextFormatting()->SetBeforeSpace(BeforeSpace);
    Engine->BeginPara();
    Engine->TextOut(Text);
    Engine->EndPara();
  };
  Engine->BeginDoc();
  Paragraph(clRed, 0, u"the first paragraph");
  // Its top would lie 40 + H pixels below the band's bottom (20 + H + 300 - 280): it starts that
  // far below the top of the next page's band.
  Paragraph(clBlue, 300, u"pushed to the next page");
  Paragraph(clBlack, 0, u"after the pushed one");
  EXPECT_EQ(Engine->GetPageCount(), 2);
  Engine->EndDoc();

  const QImage First = ReadPage(Dir, 1), Second = ReadPage(Dir, 2);
  EXPECT_LT(Find(First, Reddish).Top, 20 + H);
  EXPECT_TRUE(Find(First, Bluish).Empty());
  EXPECT_TRUE(Find(First, Black).Empty());
  const qdtest::TBox Pushed = Find(Second, Bluish), After = Find(Second, Black);
  ASSERT_FALSE(Pushed.Empty());
  ASSERT_FALSE(After.Empty());
  EXPECT_GE(Pushed.Top, 20 + 40 + H);
  EXPECT_LT(Pushed.Top, 20 + 40 + 2 * H);
  // The next paragraph one line lower, below the pushed one's ink.
  EXPECT_GT(After.Top, Pushed.Bottom);
  EXPECT_NEAR(After.Top - Pushed.Top, H, 2);
}

TEST(StructuredPages, ABandOneLineHighKeepsEveryLineOfAParagraph) {
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  const int H = TextSize(u"W", Engine->GetFont()).cy;
  Engine->GetPage()->SetBottomMargin(300 - 20 - H);  // the band from 20 to 20 + H
  Engine->BeginDoc();
  Engine->BeginPara();
  // Three words, each a line of its own, each wider than the one before.
  Engine->TextOut(std::u16string(12, u'W') + u" " + std::u16string(14, u'W') + u" " +
                  std::u16string(16, u'W'));
  Engine->EndPara();
  const int32_t Pages = Engine->GetPageCount();
  Engine->EndDoc();

  std::vector<qdtest::TBox> Lines;
  for (int N = 1; N <= Pages; ++N) {
    const qdtest::TBox Ink = Find(ReadPage(Dir, N), Black);
    if (Ink.Empty()) continue;
    SCOPED_TRACE("page " + std::to_string(N));
    EXPECT_GE(Ink.Top, 20);
    EXPECT_LT(Ink.Bottom, 20 + H);
    Lines.push_back(Ink);
  }
  ASSERT_EQ(Lines.size(), 3u);
  for (size_t I = 0; I < 3; ++I) {
    SCOPED_TRACE("line " + std::to_string(I + 1));
    EXPECT_NEAR(Lines[I].Left, 20, 3);
    const double Expected = TextSize(std::u16string(12 + 2 * I, u'W'), Engine->GetFont()).cx;
    EXPECT_NEAR(Lines[I].Right - Lines[I].Left, Expected, 6);
  }
}

// A table of 18 rows of 30 pixels under a title row of TitleHeight (cells 100 wide, titles on
// yellow, rows on light blue) on pages whose content runs from 20 to 280: seven rows fit below
// a title of 30, eight without it.
void WriteTitledTable(const TTempDir& Dir, bool Repeat, double TitleHeight = 30) {
  auto Engine = MakeEngine(Dir);
  Engine->GetTableSettings()->SetColumnWidth(100);
  Engine->GetTableSettings()->SetEnableTitle(true);
  Engine->GetTableSettings()->SetTitleHeight(TitleHeight);
  Engine->GetTableSettings()->SetRepeatTitleRow(Repeat);
  Engine->SetOnCellDraw([](TqdCustomDocumentEngine*, int32_t Row, int32_t, TPen*, TBrush* Brush,
                           TFont*, TqdFrame*, TqdHAlignment&) {
    Brush->SetColor(Row == -1 ? TColor(0x00E0FF) : TColor(0xF0D0A0));  // $BBGGRR
  });
  Engine->BeginDoc();
  std::vector<TqdColumn*>* Columns = Engine->BeginTable(0, 0, 3);
  ASSERT_NE(Columns, nullptr);
  for (TqdColumn* Column : *Columns) Column->SetTitle(u"Title");
  for (int R = 0; R < 18; ++R) Engine->NewRow(30);
  Engine->EndTable();
  Engine->EndDoc();
}

TEST(StructuredPages, TheTitleRowStandsAtTheTopOfEveryPageOnlyWhenAsked) {
  const QRgb Yellow = qRgb(255, 224, 0), Blue = qRgb(160, 208, 240), White = qRgb(255, 255, 255);
  auto TitleInk = [](const QImage& Page) {
    return qdtest::FindPixels(Page, [](int X, int Y, QRgb P) {
             return X > 21 && X < 70 && Y > 21 && Y < 49 && Dark(P);
           }).Count;
  };
  for (const bool Repeat : {true, false}) {
    TTempDir Dir;
    WriteTitledTable(Dir, Repeat);
    ASSERT_TRUE(fs::exists(Dir.Path() / "Page3.jpg")) << Repeat;
    EXPECT_FALSE(fs::exists(Dir.Path() / "Page4.jpg")) << Repeat;
    const QImage First = ReadPage(Dir, 1);
    EXPECT_GT(ShareNear(First, 65, 23, 115, 47, Yellow, 30), 0.95) << Repeat;
    EXPECT_GT(TitleInk(First), 20) << Repeat;
    for (int N = 2; N <= 3; ++N) {
      const QImage Page = ReadPage(Dir, N);
      if (Repeat) {
        // The title row at the top of the content, the rows below it.
        EXPECT_GT(ShareNear(Page, 65, 23, 115, 47, Yellow, 30), 0.95) << "page " << N;
        EXPECT_GT(ShareNear(Page, 265, 23, 315, 47, Yellow, 30), 0.95) << "page " << N;
        EXPECT_GT(TitleInk(Page), 20) << "page " << N;
        EXPECT_GT(ShareNear(Page, 65, 53, 115, 77, Blue, 30), 0.95) << "page " << N;
      } else {
        EXPECT_GT(ShareNear(Page, 65, 23, 115, 47, Blue, 30), 0.95) << "page " << N;
        EXPECT_EQ(TitleInk(Page), 0) << "page " << N;
        EXPECT_EQ(ShareNear(Page, 20, 20, 380, 280, Yellow, 40), 0.0) << "page " << N;
      }
    }
    // Seven rows below the title on page 2 leave four for page 3 (down to 170); without the
    // title there, eight leave three (down to 110).
    const QImage Last = ReadPage(Dir, 3);
    const int End = Repeat ? 170 : 110;
    EXPECT_GT(ShareNear(Last, 65, End - 27, 115, End - 3, Blue, 30), 0.95) << Repeat;
    EXPECT_GT(ShareNear(Last, 25, End + 3, 375, 275, White, 10), 0.99) << Repeat;
  }
}

TEST(StructuredPages, ARepeatedTitleRowTallerThanItsSettingLeavesTheRowsInTheBand) {
  // No title height set: the title row is as high as its text, a line of 14 points (21 pixels),
  // and the rows of page 2 must make room for it: seven of them, down to 251.
  TTempDir Dir;
  WriteTitledTable(Dir, true, 0);
  const QImage Second = ReadPage(Dir, 2);
  const QRgb Yellow = qRgb(255, 224, 0), Blue = qRgb(160, 208, 240), White = qRgb(255, 255, 255);
  EXPECT_GT(ShareNear(Second, 65, 23, 115, 38, Yellow, 30), 0.95);
  EXPECT_GT(ShareNear(Second, 65, 224, 115, 248, Blue, 30), 0.95);
  EXPECT_GT(ShareNear(Second, 25, 254, 375, 298, White, 10), 0.99);
}

TEST(StructuredPages, AParagraphBegunAtNextFreeYStandsJustBelowATableOnItsLastPage) {
  // Pages drawn at 1.5 times their size, with a header of 30: the content runs from 50 to 280,
  // seven rows of 30 a page, so 12 rows leave five on page 2, down to 200.
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  Engine->SetScaleX(1.5);
  Engine->SetScaleY(1.5);
  Engine->GetPage()->SetHeaderHeight(30);
  Engine->GetTableSettings()->SetColumnWidth(100);
  Engine->BeginDoc();
  Engine->BeginTable(0, 0, 3);
  for (int R = 0; R < 12; ++R) Engine->NewRow(30);
  Engine->EndTable();
  EXPECT_DOUBLE_EQ(Engine->GetNextFreeY(), 150);
  Engine->GetFont()->SetColor(clRed);
  Engine->BeginPara(Engine->GetNextFreeY());
  Engine->TextOut(u"Below the table");
  Engine->EndPara();
  Engine->EndDoc();
  ASSERT_FALSE(fs::exists(Dir.Path() / "Page3.jpg"));
  const QImage First = ReadPage(Dir, 1), Second = ReadPage(Dir, 2);
  EXPECT_EQ(Find(First, Reddish).Count, 0);
  // The table's last line at 200 (300 on the page), the text's ink a few pixels below it.
  EXPECT_GT(ShareNear(Second, 40, 299, 460, 301, qRgb(0, 0, 0), 90), 0.9);
  const qdtest::TBox Text = Find(Second, Reddish);
  ASSERT_FALSE(Text.Empty());
  EXPECT_GT(Text.Top, 301);
  EXPECT_LT(Text.Top, 312);
  EXPECT_GE(Text.Left, 30);
  EXPECT_LT(Text.Bottom, 340);
}

TEST(StructuredPages, NextFreeYIsBelowTheLowestItemInTheMeasurementUnit) {
  // A picture from 5 to 30 mm of the band and a shorter text box recorded after it beside it:
  // the paragraph goes below the picture, which ends 94 pixels (24.87 mm) below its top.
  TTempDir Dir;
  auto Engine = MakeEngine(Dir);
  Engine->SetMeasurementUnit(muMM);
  const std::unique_ptr<TBitmap> Picture = std::make_unique<TBitmap>(80, 50);
  Picture->SetPixelFormat(pf24bit);
  Picture->GetCanvas()->GetBrush()->SetColor(clBlue);
  Picture->GetCanvas()->FillRect(Rect(0, 0, 80, 50));
  Engine->BeginDoc();
  Engine->GetImageSettings()->SetStretch(true);
  Engine->DrawImage(qdRect(0, 5, 40, 30), Picture.get());
  Engine->TextBox(qdRect(50, 0, 90, 12), u"Beside the picture", haLeft, vaTop);
  EXPECT_NEAR(Engine->GetNextFreeY(), 5 + 94 / Engine->GetNativeConversionFactor(), 1e-9);
  Engine->GetFont()->SetColor(clRed);
  Engine->BeginPara(Engine->GetNextFreeY());
  Engine->TextOut(u"Below the picture");
  Engine->EndPara();
  Engine->EndDoc();
  const QImage Page = ReadPage(Dir, 1);
  // Dark and blue: the JPEG keeps the brightness of every row, the colour of pairs of rows.
  const qdtest::TBox Blue = qdtest::FindPixels(Page, [](int, int, QRgb P) {
    return qGray(P) < 120 && qBlue(P) > qRed(P) + 50;
  });
  const qdtest::TBox Text = Find(Page, Reddish);
  ASSERT_FALSE(Blue.Empty());
  ASSERT_FALSE(Text.Empty());
  EXPECT_EQ(Blue.Top, 39);  // 20 + 5 mm
  EXPECT_EQ(Blue.Bottom, 132);
  EXPECT_GT(Text.Top, Blue.Bottom + 1);
  EXPECT_LT(Text.Top, Blue.Bottom + 9);
  EXPECT_GE(Text.Left, 20);
}

}  // namespace
