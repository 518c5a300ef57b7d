// The page canvas of the graphics engine: page size, background colour, and the background
// image placed by each display type or tiled.
#include <gtest/gtest.h>

#include "gfxtesting.h"
#include "pictures.h"

using qdtest::Near;
using qdtest::ShareNear;

// One placement case: a page of PageW x PageH, an image of W x H, and the top-left corner the
// image must get. All are whole numbers, so a centring that leaves half a pixel must drop it.
struct TPlacementRow {
  const char* Name;
  TqdBackgroundDisplayType DisplayType;
  int PageW, PageH, W, H;
  int Left, Top;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name for a
// failing case; without it the parameter would be shown as raw bytes.
void PrintTo(const TPlacementRow& Row, std::ostream* Out) { *Out << Row.Name; }

class BackgroundPlacement : public testing::TestWithParam<TPlacementRow> {};

TEST_P(BackgroundPlacement, PositionsTheImage) {
  const TPlacementRow& Row = GetParam();
  const TPoint P = TqdCustomGraphicsEngine::CalcBackgroundImagePos(Row.DisplayType, Row.PageW,
                                                                   Row.PageH, Row.W, Row.H);
  EXPECT_EQ(P.X, Row.Left);
  EXPECT_EQ(P.Y, Row.Top);
}

// Centring halves the free space, and right or bottom alignment takes all of it: on 100 x 80 a 30
// x 20 image goes to (100 - 30) / 2 = 35 or to 70 across, and to 30 or 60 down. A width of 103
// leaves -3, and -1.5 becomes -1 where rounding down would give -2. The row names become parts of
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    TqdCustomGraphicsEngine, BackgroundPlacement,
    testing::Values(TPlacementRow{"TopLeft", dtTopLeft, 100, 80, 30, 20, 0, 0},
                    TPlacementRow{"TopCenter", dtTopCenter, 100, 80, 30, 20, 35, 0},
                    TPlacementRow{"TopRight", dtTopRight, 100, 80, 30, 20, 70, 0},
                    TPlacementRow{"CenterLeft", dtCenterLeft, 100, 80, 30, 20, 0, 30},
                    TPlacementRow{"Center", dtCenter, 100, 80, 30, 20, 35, 30},
                    TPlacementRow{"CenterRight", dtCenterRight, 100, 80, 30, 20, 70, 30},
                    TPlacementRow{"BottomLeft", dtBottomLeft, 100, 80, 30, 20, 0, 60},
                    TPlacementRow{"BottomCenter", dtBottomCenter, 100, 80, 30, 20, 35, 60},
                    TPlacementRow{"BottomRight", dtBottomRight, 100, 80, 30, 20, 70, 60},
                    TPlacementRow{"WiderTruncatesTowardZero", dtCenter, 100, 80, 103, 20, -1, 30},
                    TPlacementRow{"NarrowerByThree", dtCenter, 100, 80, 97, 20, 1, 30},
                    TPlacementRow{"ExactPageSize", dtBottomRight, 100, 80, 100, 80, 0, 0}),
    [](const testing::TestParamInfo<TPlacementRow>& Info) { return Info.param.Name; });

TEST(TqdCustomGraphicsEngine, DefaultsAndPlainProperties) {
  TqdCustomGraphicsEngine Engine(nullptr);
  EXPECT_EQ(Engine.GetScaleX(), 1.0);
  EXPECT_EQ(Engine.GetScaleY(), 1.0);
  EXPECT_FALSE(Engine.GetMonochrome());
  EXPECT_EQ(Engine.GetPixelFormat(), pfDevice);
  EXPECT_EQ(Engine.GetBackgroundColor(), clWhite);
  EXPECT_EQ(Engine.GetBackgroundDisplayType(), dtCenter);
}

// One engine writes two documents. Render returns the latest page, so the second picture must show
// the colour set between them.
TEST(TqdCustomGraphicsEngine, EmptyPageIsTheBackgroundColour) {
  TCapturingEngine Engine(60, 40);
  QImage Page = Engine.Render([] {});
  ASSERT_EQ(Page.size(), QSize(60, 40));
  EXPECT_EQ(ShareNear(Page, 0, 0, 60, 40, qRgb(255, 255, 255), 0), 1.0);

  Engine.SetBackgroundColor(clRed);
  Page = Engine.Render([] {});
  EXPECT_EQ(ShareNear(Page, 0, 0, 60, 40, qRgb(255, 0, 0), 0), 1.0);
}

// Both sides are needed: 100.5 giving 100 rules out rounding halves up, and 101.5 giving 102 rules
// out truncation.
TEST(TqdCustomGraphicsEngine, PageSizeRoundsHalfToEven) {
  TCapturingEngine Engine(100.5, 101.5);
  EXPECT_EQ(Engine.Render([] {}).size(), QSize(100, 102));
}

// BeginDoc opens the first page at 50 x 30; the 70 x 20 set afterwards is taken up by NewPage.
TEST(TqdCustomGraphicsEngine, EachPageKeepsTheSizeItWasBegunWith) {
  TCapturingEngine Engine(50, 30);
  Engine.BeginDoc();
  Engine.GetPage()->SetWidth(70);
  Engine.GetPage()->SetHeight(20);
  Engine.NewPage();
  Engine.GetPage()->SetWidth(90);  // after the last page began: no effect on any page
  Engine.EndDoc();
  ASSERT_EQ(Engine.Pages.size(), 2u);
  EXPECT_EQ(Engine.Pages[0].size(), QSize(50, 30));
  EXPECT_EQ(Engine.Pages[1].size(), QSize(70, 20));
}

TEST(TqdCustomGraphicsEngine, PlacedBackgroundImageAtItsOwnSize) {
  TCapturingEngine Engine(100, 80);
  auto Image = Plain(30, 20, clBlue);
  Engine.GetBackgroundImage()->SetGraphic(Image.get());
  Engine.SetBackgroundDisplayType(dtBottomRight);
  const QImage Page = Engine.Render([] {});
  // The corner is at 100 - 30 = 70 and 80 - 20 = 60, and the image ends exactly at the page's
  // edges.
  EXPECT_EQ(ShareNear(Page, 70, 60, 100, 80, qRgb(0, 0, 255), 0), 1.0);
  EXPECT_EQ(ShareNear(Page, 0, 0, 70, 60, qRgb(255, 255, 255), 0), 1.0);
}

TEST(TqdCustomGraphicsEngine, TilesFromTheTopLeftAndOverhangs) {
  TCapturingEngine Engine(100, 50);
  // A 40 x 30 tile whose left column is black: tiles start at x 0, 40 and 80 (the last one cut).
  auto Tile = Plain(40, 30, clYellow);
  Tile->GetCanvas()->GetBrush()->SetColor(clBlack);
  Tile->GetCanvas()->FillRect(Rect(0, 0, 1, 30));
  Engine.GetBackgroundImage()->SetGraphic(Tile.get());
  Engine.SetBackgroundDisplayType(dtTile);
  const QImage Page = Engine.Render([] {});
  // Rows 29 and 30 are the last of the first row of tiles and the first of the second; row 49 is
  // the page's last, where the second row of tiles is cut after 20 of its 30 pixels.
  for (int Y : {0, 29, 30, 49}) {
    for (int X : {0, 40, 80}) EXPECT_EQ(Page.pixel(X, Y), qRgb(0, 0, 0)) << X << "," << Y;
    for (int X : {1, 39, 41, 99}) EXPECT_EQ(Page.pixel(X, Y), qRgb(255, 255, 0)) << X << "," << Y;
  }
}

TEST(TqdCustomGraphicsEngine, TileLargerThanThePageIsDrawnOnceAtTheOrigin) {
  TCapturingEngine Engine(30, 20);
  auto Tile = Plain(50, 40, clLime);
  // The black 2 x 2 corner marks the tile's origin. Were the tile centred, it would start at (-10,
  // -10) and the mark would fall off the page.
  Tile->GetCanvas()->GetBrush()->SetColor(clBlack);
  Tile->GetCanvas()->FillRect(Rect(0, 0, 2, 2));
  Engine.GetBackgroundImage()->SetGraphic(Tile.get());
  Engine.SetBackgroundDisplayType(dtTile);
  const QImage Page = Engine.Render([] {});
  EXPECT_EQ(Page.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(ShareNear(Page, 2, 2, 30, 20, qRgb(0, 255, 0), 0), 1.0);
}
