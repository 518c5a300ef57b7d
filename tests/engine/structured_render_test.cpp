// Structured content on real pages of the JPEG engine, read back from the page files: page
// information in a header box on every page, the page border, a table's grid continued on the
// next page, and a paragraph flowing onto the following page.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>

#include "pictures.h"
#include "qdJPEGEng.h"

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

}  // namespace
