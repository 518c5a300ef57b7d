// The core's default shape encoders, checked by the bitmaps they hand to EncodeShapeBitmap:
// position, size, transparency and what is drawn on them.
#include <gtest/gtest.h>

#include "items_engine.h"

namespace {

// Red outline and blue fill let a single pixel tell which tool drew it. GoogleTest builds a new
// fixture for each test, so Shots starts empty and X, Y of a shot can be checked without regard to
// other tests.
class ShapeBitmaps : public ::testing::Test {
 protected:
  void SetUp() override {
    Pen.SetColor(clRed);
    Brush.SetColor(clBlue);
  }
  // The single bitmap the encoder made.
  TShapeBitmapEngine::TShot& Shot() {
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The test
    // therefore goes on after a wrong count, and back() needs at least one shot, so call this
    // after an encoder that made one.
    EXPECT_EQ(Engine.Shots.size(), 1u);
    return Engine.Shots.back();
  }
  // X and Y count from the bitmap's own top left corner, not from the page: page point (x, y) is
  // read at (x - S.X, y - S.Y).
  static TColor At(const TShapeBitmapEngine::TShot& S, int32_t X, int32_t Y) {
    return S.Bitmap->GetCanvas()->GetPixels(X, Y);
  }
  TShapeBitmapEngine Engine;
  TPen Pen;
  TBrush Brush;
};

TEST_F(ShapeBitmaps, LineBoxHasNoMargin) {
  // A level line gives a box of 110 - 10 = 100 by 20 - 20 = 0; the shot is still handed over with
  // height 0.
  Engine.EncodeLine(10, 20, 110, 20, &Pen);
  EXPECT_EQ(Shot().X, 10);
  EXPECT_EQ(Shot().Y, 20);
  EXPECT_EQ(Shot().Bitmap->GetWidth(), 100);
  EXPECT_EQ(Shot().Bitmap->GetHeight(), 0);
  Engine.Shots.clear();
  // The width of 100.4 must come out as 100 whole pixels.
  Engine.EncodeLine(10, 20, 110.4, 70, &Pen);
  EXPECT_EQ(Shot().X, 10);
  EXPECT_EQ(Shot().Y, 20);
  ASSERT_EQ(Shot().Bitmap->GetWidth(), 100);
  ASSERT_EQ(Shot().Bitmap->GetHeight(), 50);
  EXPECT_TRUE(Shot().Bitmap->GetTransparent());
  // Inside its bitmap the line falls from (0, 0) with slope 50/100, so at X = 50 it passes Y = 25.
  // The top right corner, checked below, is far from it.
  EXPECT_EQ(At(Shot(), 50, 25), clRed);
  EXPECT_EQ(At(Shot(), 0, 0), clRed);
  EXPECT_NE(At(Shot(), 99, 0), clRed);
}

TEST_F(ShapeBitmaps, RectangleWithAndWithoutBrush) {
  // The corners come in reversed order here and in normal order in the next call. Both must give
  // the box at (5, 5) of 20 x 10, which is why one loop can check the two shots.
  Engine.EncodeRect(25, 15, 5, 5, &Pen, &Brush);
  Engine.EncodeRect(5, 5, 25, 15, &Pen, nullptr);
  ASSERT_EQ(Engine.Shots.size(), 2u);
  for (const auto& S : Engine.Shots) {
    EXPECT_EQ(S.X, 5);
    EXPECT_EQ(S.Y, 5);
    ASSERT_EQ(S.Bitmap->GetWidth(), 20);
    ASSERT_EQ(S.Bitmap->GetHeight(), 10);
    EXPECT_TRUE(S.Bitmap->GetTransparent());
    EXPECT_EQ(At(S, 0, 0), clRed);
    EXPECT_EQ(At(S, 19, 9), clRed) << "the outline ends inside the box";
  }
  EXPECT_EQ(At(Engine.Shots[0], 10, 5), clBlue);
  EXPECT_EQ(At(Engine.Shots[1], 10, 5), clWhite) << "the canvas keeps its own brush";
}

TEST_F(ShapeBitmaps, RoundRectEllipseArcPieAndChordUseTheBoxOfTheEllipse) {
  // All five calls share a box of 40 x 40, whose centre (120, 120) is (20, 20) in the bitmap. The
  // radial points (140, 120) and (120, 100) lie due east and due north of that centre.
  Engine.EncodeRoundRect(100, 100, 140, 140, 20, 20, &Pen, &Brush);
  Engine.EncodeEllipse(100, 100, 140, 140, &Pen, &Brush);
  // A quarter from the east radial to the north radial, counterclockwise.
  Engine.EncodePie(100, 100, 140, 140, 140, 120, 120, 100, &Pen, &Brush);
  Engine.EncodeChord(100, 100, 140, 140, 140, 120, 120, 100, &Pen, &Brush);
  Engine.EncodeArc(100, 100, 140, 140, 140, 120, 120, 100, &Pen);
  ASSERT_EQ(Engine.Shots.size(), 5u);
  for (const auto& S : Engine.Shots) {
    EXPECT_EQ(S.X, 100);
    EXPECT_EQ(S.Y, 100);
    EXPECT_EQ(S.Bitmap->GetWidth(), 40);
    EXPECT_EQ(S.Bitmap->GetHeight(), 40);
    EXPECT_TRUE(S.Bitmap->GetTransparent());
    EXPECT_NE(At(S, 0, 0), clRed) << "every one of them leaves the corner out";
  }
  const auto &Round = Engine.Shots[0], &Oval = Engine.Shots[1], &Wedge = Engine.Shots[2],
             &Segment = Engine.Shots[3], &Curve = Engine.Shots[4];
  EXPECT_EQ(At(Round, 20, 0), clRed);
  EXPECT_EQ(At(Round, 20, 20), clBlue);
  EXPECT_EQ(At(Oval, 20, 20), clBlue);
  // (28, 12) is 8 right of and 8 above the centre, about 11 away and so within the radius of 20,
  // in the north-east quarter. (12, 28) is its mirror image in the opposite quarter.
  EXPECT_EQ(At(Wedge, 28, 12), clBlue);
  EXPECT_NE(At(Wedge, 12, 28), clBlue);
  // The chord joins (40, 20) and (20, 0), so its segment holds the points with X - Y above 20.
  // (33, 7) gives 26 and is filled; (22, 18) gives 4 and lies on the centre's side.
  EXPECT_EQ(At(Segment, 33, 7), clBlue);
  EXPECT_NE(At(Segment, 22, 18), clBlue) << "a chord leaves the centre out";
  EXPECT_NE(At(Curve, 28, 12), clBlue) << "an arc is not filled";
}

TEST_F(ShapeBitmaps, FigureFarBeyondThePageIsCutToThePage) {
  // An imported metafile may hold a figure of any size; only the part on the page gets pixels.
  IqdDocumentEngine& Document = Engine;
  // The cut to the page is checked with a document begun. PolygonBoxStartsRightAndBottomAtZero
  // encodes without one, and its box keeps the negative corner (-30, -25).
  Document.BeginDoc();
  const TqdPageSettings* Page = Engine.GetPages(0)->GetSettings();
  const int32_t Width = qdRound(Page->GetWidth()), Height = qdRound(Page->GetHeight());
  // The page lies deep inside this ellipse, so its box becomes the whole page and the middle pixel
  // shows the brush.
  Engine.EncodeEllipse(-1e6, -1e6, 1e6, 1e6, &Pen, &Brush);
  // From Width - 10 to Width + 1e6 only 10 pixels are on the page, while the height of 40 - 20 =
  // 20 is untouched. The right edge is cut off with the rest, so the red left edge is followed by
  // blue.
  Engine.EncodeRect(Width - 10, 20, Width + 1e6, 40, &Pen, &Brush);
  Engine.EncodePolyLine({{-1e6, 10}, {1e6, 10}, {0, 1e6}}, 3, true, &Pen, &Brush);
  // The line begins 5 pixels right of the page. It still produces a shot, of width 0, which is why
  // four shots are expected below.
  Engine.EncodeLine(Width + 5, 0, Width + 1e6, 1e6, &Pen);
  Document.EndDoc();
  ASSERT_EQ(Engine.Shots.size(), 4u);
  const auto &Oval = Engine.Shots[0], &Bar = Engine.Shots[1], &Triangle = Engine.Shots[2],
             &Beyond = Engine.Shots[3];
  EXPECT_EQ(Oval.X, 0);
  EXPECT_EQ(Oval.Y, 0);
  EXPECT_EQ(Oval.Bitmap->GetWidth(), Width);
  EXPECT_EQ(Oval.Bitmap->GetHeight(), Height);
  EXPECT_EQ(At(Oval, Width / 2, Height / 2), clBlue);
  EXPECT_EQ(Bar.X, Width - 10);
  EXPECT_EQ(Bar.Y, 20);
  ASSERT_EQ(Bar.Bitmap->GetWidth(), 10);
  ASSERT_EQ(Bar.Bitmap->GetHeight(), 20);
  EXPECT_EQ(At(Bar, 0, 10), clRed) << "the left edge is on the page";
  EXPECT_EQ(At(Bar, 5, 10), clBlue);
  EXPECT_EQ(Triangle.X, 0);
  EXPECT_EQ(Triangle.Y, 10);
  // The polygon's two extra pixels are added to the width after the cut, so the box is 2 wider
  // than the page. Its top stays at 10, the triangle's upper edge.
  EXPECT_EQ(Triangle.Bitmap->GetWidth(), Width + 2);
  EXPECT_EQ(At(Triangle, Width / 2, 20), clBlue);
  EXPECT_EQ(Beyond.Bitmap->GetWidth(), 0) << "nothing of it is on the page";
}

TEST_F(ShapeBitmaps, PolygonBoxStartsRightAndBottomAtZero) {
  // All points negative: the box still reaches 0 on the right and at the bottom.
  Engine.EncodePolyLine({{-30, -20}, {-10, -5}, {-20, -25}}, 3, true, &Pen, &Brush);
  EXPECT_EQ(Shot().X, -30);
  EXPECT_EQ(Shot().Y, -25);
  // With the right side starting at 0 the width is 0 - (-30) + 2 = 32 and the height 0 - (-25) + 2
  // = 27. The points' own extent would give 22 for each.
  EXPECT_EQ(Shot().Bitmap->GetWidth(), 32);
  EXPECT_EQ(Shot().Bitmap->GetHeight(), 27);
  EXPECT_EQ(Shot().Bitmap->GetPixelFormat(), pf24bit);
  EXPECT_TRUE(Shot().Bitmap->GetTransparent());
}

TEST_F(ShapeBitmaps, PolygonIsFilledAndPolylineIsNot) {
  // The fifth point is a decoy: with NoPoints = 4 the box is 30 - 10 + 2 = 22 wide, while counting
  // (99, 99) would make it 91.
  const TqdPoints Square{{10, 10}, {30, 10}, {30, 30}, {10, 30}, {99, 99}};
  Engine.EncodePolyLine(Square, 4, true, &Pen, &Brush);
  Engine.EncodePolyLine(Square, 4, false, &Pen, &Brush);
  ASSERT_EQ(Engine.Shots.size(), 2u);
  for (const auto& S : Engine.Shots) {
    EXPECT_EQ(S.X, 10);
    EXPECT_EQ(S.Y, 10);
    EXPECT_EQ(S.Bitmap->GetWidth(), 22) << "only the first NoPoints points count";
    EXPECT_EQ(S.Bitmap->GetHeight(), 22);
    EXPECT_EQ(At(S, 20, 10), clRed);
  }
  EXPECT_EQ(At(Engine.Shots[0], 10, 10), clBlue);
  // The left side runs from the fourth point back to the first. It is drawn when the figure is
  // closed, and is the side the open polyline lacks.
  EXPECT_EQ(At(Engine.Shots[0], 0, 10), clRed);
  EXPECT_NE(At(Engine.Shots[1], 10, 10), clBlue);
  EXPECT_NE(At(Engine.Shots[1], 0, 10), clRed) << "an open polyline is not closed";
}

TEST_F(ShapeBitmaps, BezierBoxHasNoMargin) {
  // The box comes from the control points, 0 to 20 by 0 to 10, although the curve itself rises no
  // higher than Y = 2.5.
  Engine.EncodePolyBezier({{0, 10}, {5, 0}, {15, 0}, {20, 10}}, 4, &Pen);
  EXPECT_EQ(Shot().X, 0);
  EXPECT_EQ(Shot().Y, 0);
  EXPECT_EQ(Shot().Bitmap->GetWidth(), 20);
  EXPECT_EQ(Shot().Bitmap->GetHeight(), 10);
  // The curve's top, at t = 1/2, is (10, 2.5).
  EXPECT_TRUE(At(Shot(), 10, 2) == clRed || At(Shot(), 10, 3) == clRed);
  EXPECT_NE(At(Shot(), 10, 8), clRed);
  Engine.Shots.clear();
  // Without points there is nothing to take a box from, so no shot is made, not even an empty one.
  Engine.EncodePolyBezier({}, 0, &Pen);
  EXPECT_TRUE(Engine.Shots.empty());
}

// ---------------------------------------------------------------------------------------------
// Groups of figures
// ---------------------------------------------------------------------------------------------

// A group of the outer square (0,0)-(40,40) and the inner square (10,10)-(30,30), both turning
// the same way, of ShapeType.
std::unique_ptr<TqdPolyShapeItem> NestedSquares(TqdShapeType ShapeType, bool Fill) {
  auto Group = std::make_unique<TqdPolyShapeItem>();
  for (double D : {0.0, 10.0}) {
    auto* Shape = new TqdShapeItem(Fill, ShapeType);
    Shape->SetPoints({{D, D}, {40 - D, D}, {40 - D, 40 - D}, {D, 40 - D}});
    Shape->GetPen()->SetColor(clRed);
    // The brush is touched for filled shapes alone, since a shape without fill may have none:
    // ShapeCalls expects a null brush on unfilled items.
    if (Fill) Shape->GetBrush()->SetColor(clBlue);
    Group->GetShapes().push_back(Shape);
  }
  return Group;
}

TEST_F(ShapeBitmaps, PolyPolylineFillsByItsRule) {
  // Both squares turn the same way. From (20, 20) a ray crosses two edges, an even number, so the
  // alternate rule leaves a hole; the winding count there is 2, not zero, so the other rule fills
  // it. At (5, 20) the count is 1 and both rules fill.
  struct Case {
    bool Alternate;
    bool HoleFilled;
  } Cases[] = {{true, false}, {false, true}};
  for (const Case& C : Cases) {
    Engine.Shots.clear();
    auto Group = NestedSquares(stPolygon, true);
    Group->SetFillAlternate(C.Alternate);
    Engine.EncodePolyPolyline(Group.get(), true);
    EXPECT_EQ(Shot().X, 0);
    EXPECT_EQ(Shot().Y, 0);
    EXPECT_EQ(Shot().Bitmap->GetWidth(), 42);
    EXPECT_EQ(Shot().Bitmap->GetHeight(), 42);
    EXPECT_FALSE(Shot().Bitmap->GetTransparent());
    EXPECT_EQ(At(Shot(), 5, 20), clBlue);
    EXPECT_EQ(At(Shot(), 20, 20) == clBlue, C.HoleFilled) << C.Alternate;
    // X = 10 is the inner square's left side, outlined in either case even where no colour changes
    // across it.
    EXPECT_EQ(At(Shot(), 10, 20), clRed);
  }
}

// Just the first shape's pen and brush are changed, yet the whole group is drawn or skipped, so
// the first shape decides for all. A brush counts for closed figures alone: the open case with a
// clear pen and a solid brush draws nothing.
TEST_F(ShapeBitmaps, PolyPolylineNeedsAVisiblePenOrAFill) {
  struct Case {
    const char* Name;
    bool Closed;
    TPenStyle PenStyle;
    int32_t PenWidth;
    TBrushStyle BrushStyle;
    bool Drawn;
  } Cases[] = {{"open, clear pen", false, psClear, 1, bsSolid, false},
               {"open, zero width (a hairline)", false, psSolid, 0, bsClear, true},
               {"open, visible pen", false, psSolid, 1, bsClear, true},
               {"closed, clear pen, solid brush", true, psClear, 1, bsSolid, true},
               {"closed, clear pen, clear brush", true, psClear, 1, bsClear, false}};
  for (const Case& C : Cases) {
    Engine.Shots.clear();
    // Fill is true even for the open shapes, so that GetBrush() below has a brush to set.
    auto Group = NestedSquares(C.Closed ? stPolygon : stPolyLine, true);
    Group->GetShapes().front()->GetPen()->SetStyle(C.PenStyle);
    Group->GetShapes().front()->GetPen()->SetWidth(C.PenWidth);
    Group->GetShapes().front()->GetBrush()->SetStyle(C.BrushStyle);
    Engine.EncodePolyPolyline(Group.get(), C.Closed);
    EXPECT_EQ(Engine.Shots.size(), C.Drawn ? 1u : 0u) << C.Name;
  }
  Engine.Shots.clear();
  TqdPolyShapeItem Empty;
  Engine.EncodePolyPolyline(&Empty, true);
  auto Pointless = std::make_unique<TqdPolyShapeItem>();
  // This group is not empty but its one shape has no points, a different case from the empty group
  // above.
  Pointless->GetShapes().push_back(new TqdShapeItem(false, stPolygon));
  Engine.EncodePolyPolyline(Pointless.get(), true);
  EXPECT_TRUE(Engine.Shots.empty());
}

TEST_F(ShapeBitmaps, PolyPolygonDrawsEveryPolygonOfItsPointArray) {
  TqdPolyPolygonItem Item;
  Item.GetPen()->SetColor(clRed);
  Item.GetBrush()->SetColor(clBlue);
  Item.SetNoPoly(2);
  Item.SetNoPoints();
  // The first entry is the number of points in total, the rest the count of each polygon: 8 = 4 +
  // 4.
  Item.GetNoPoints() = {8, 4, 4};
  Item.SetPoints();
  Item.GetPointArray() = {{100, 100}, {120, 100}, {120, 120}, {100, 120},
                          {130, 100}, {150, 100}, {150, 120}, {130, 120}};
  Engine.EncodePolyPolygon(&Item);
  // The box's right and bottom start at 0, its left and top at the first point.
  EXPECT_EQ(Shot().X, 100);
  EXPECT_EQ(Shot().Y, 100);
  EXPECT_EQ(Shot().Bitmap->GetWidth(), 52);
  EXPECT_EQ(Shot().Bitmap->GetHeight(), 22);
  EXPECT_EQ(At(Shot(), 10, 10), clBlue);
  EXPECT_EQ(At(Shot(), 40, 10), clBlue);
  // (25, 10) is (125, 110) on the page, in the gap between the squares that end at 120 and start
  // at 130.
  EXPECT_NE(At(Shot(), 25, 10), clBlue);
}

// The counts decide how far the point array is read, so each must be checked and not just their
// sum: 12 and -4 add up to the right 8. In the first case 4 + 5 = 9 exceeds the 8 points held; in
// the third, three polygons need four entries.
TEST_F(ShapeBitmaps, PolyPolygonWithCountsThatDoNotFitItsPointsDrawsNothing) {
  struct Case {
    const char* Name;
    int32_t NoPoly;
    std::vector<int32_t> Counts;
    size_t Points;
  } Cases[] = {{"more points counted than held", 2, {8, 4, 5}, 8},
               {"negative count", 2, {8, 12, -4}, 8},
               {"counts missing", 3, {8, 4}, 8},
               {"no polygon", 0, {0}, 0}};
  for (const Case& C : Cases) {
    TqdPolyPolygonItem Item;
    Item.SetNoPoly(C.NoPoly);
    Item.GetNoPoints() = C.Counts;
    Item.GetPointArray().assign(C.Points, TqdPoint{1, 1});
    Engine.EncodePolyPolygon(&Item);
    EXPECT_TRUE(Engine.Shots.empty()) << C.Name;
  }
}

}  // namespace
