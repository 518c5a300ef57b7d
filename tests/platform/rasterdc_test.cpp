/*
 * Draws on small in-memory images through GDI-style calls and checks the pixels left behind by
 * lines, curves, polygons, pens, brushes, paths and regions. Results are read back as single
 * pixels, as the bounding box of the painted area, or as rows and columns written out with '#' and
 * '.'. No state passes between tests, since each builds its own surfaces and device objects.
 * Within a test the order of calls matters, because pen, brush, mapping, clip region and current
 * position stay in the context until changed. Two tests have no fixed picture to match and instead
 * draw the same figures by two routes and compare the whole images.
 */
#include <qd/rasterdc.h>

#include <gtest/gtest.h>

#include <string>

#include "raster_test_support.h"

namespace {

// A COLORREF holds red in its lowest byte and blue in its third, the reverse of the usual RRGGBB
// notation, so 0x0000FF is red.
constexpr COLORREF White = 0xFFFFFF, Black = 0x000000, Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Platform geometry of figures
// ---------------------------------------------------------------------------------------------

TEST(RasterDC, RectangleOutlinesItsEdgesAndExcludesRightAndBottom) {
  TTestSurface S;
  // Declared after the surface, the guard is destroyed first, so the old brush is selected back
  // while the context still exists.
  TSelected Brush(S.Handle(), CreateSolidBrush(Red));
  ASSERT_TRUE(Rectangle(S.Handle(), 10, 10, 20, 20));
  // Painted is the bounding box of the pixels that are not white, so one stray pixel outside the
  // figure would fail this too.
  EXPECT_EQ(S.Painted(), Rect(10, 10, 20, 20));
  EXPECT_EQ(S.Row(10, Black, 10, 20), "##########");
  // The strings start at 9 and end at 20, one pixel beyond the box on either side, so the outer
  // dots show that nothing spills over.
  EXPECT_EQ(S.Row(15, Black, 9, 21), ".#........#.");
  EXPECT_EQ(S.Row(15, Red, 9, 21), "..########..");
  EXPECT_EQ(S.Column(19, Black, 9, 21), ".##########.");
}

// Without a pen only the interior is filled, and it stops one pixel earlier at the right and
// bottom: the box from 10 to 20 fills pixels 10 to 18, which Painted reports as a right edge of
// 19.
TEST(RasterDC, FiguresWithANullPenAreOnePixelSmaller) {
  TTestSurface S;
  TSelected Brush(S.Handle(), CreateSolidBrush(Red));
  SelectObject(S.Handle(), GetStockObject(NULL_PEN));
  Rectangle(S.Handle(), 10, 10, 20, 20);
  EXPECT_EQ(S.Painted(), Rect(10, 10, 19, 19));
  TTestSurface E;
  SelectObject(E.Handle(), GetStockObject(NULL_PEN));
  SelectObject(E.Handle(), GetStockObject(BLACK_BRUSH));
  Ellipse(E.Handle(), 0, 0, 21, 21);
  EXPECT_EQ(E.Painted(), Rect(0, 0, 20, 20));
}

TEST(RasterDC, EllipseTouchesItsBoxButNotTheRightAndBottomEdge) {
  // The box from 10 to 21 covers 11 pixels, an odd number, so pixel 15 is the exact middle of each
  // side.
  TTestSurface S;
  Ellipse(S.Handle(), 10, 10, 21, 21);
  EXPECT_EQ(S.Painted(), Rect(10, 10, 21, 21));
  // The outline touches the box in the middle of each side, not in the corners.
  EXPECT_EQ(S.At(10, 15), Black);
  EXPECT_EQ(S.At(20, 15), Black);
  EXPECT_EQ(S.At(15, 10), Black);
  EXPECT_EQ(S.At(15, 20), Black);
  EXPECT_EQ(S.At(10, 10), White);
  EXPECT_EQ(S.At(20, 20), White);
  EXPECT_EQ(S.At(15, 15), White);  // the white stock brush fills it
}

TEST(RasterDC, PieAndChordSweepCounterclockwiseFromStartToEnd) {
  struct TCase {
    const char* Name;
    int Direction;
    bool UpperRight, UpperLeft, LowerLeft, LowerRight;
  };
  // The flags name the quarters that must be filled. The short way from three to twelve o'clock is
  // the upper right quarter; going clockwise takes the other three.
  const TCase Cases[] = {
      {"counterclockwise", AD_COUNTERCLOCKWISE, true, false, false, false},
      {"clockwise", AD_CLOCKWISE, false, true, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestSurface S;
    TSelected Brush(S.Handle(), CreateSolidBrush(Red));
    SetArcDirection(S.Handle(), C.Direction);
    // From three o'clock to twelve o'clock.
    Pie(S.Handle(), 0, 0, 40, 40, 40, 20, 20, 0);
    // Comparing the test for red with the flag checks both outcomes: the quarter is filled where
    // it should be and left alone where it should not. The sampled points lie 8 pixels from the
    // centre (20, 20) along each axis, clear of the outline.
    EXPECT_EQ(S.At(28, 12) == Red, C.UpperRight);
    EXPECT_EQ(S.At(12, 12) == Red, C.UpperLeft);
    EXPECT_EQ(S.At(12, 28) == Red, C.LowerLeft);
    EXPECT_EQ(S.At(28, 28) == Red, C.LowerRight);
  }
  TTestSurface S;
  TSelected Brush(S.Handle(), CreateSolidBrush(Red));
  // The chord runs from (40, 20) to (20, 0), along y = x - 20. At x = 31 it passes y = 11, so (31,
  // 8) lies on the arc's side of it and the centre on the other.
  Chord(S.Handle(), 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(S.At(31, 8), Red);     // between the arc and its chord
  EXPECT_EQ(S.At(20, 20), White);  // the centre is cut off
  EXPECT_EQ(S.At(8, 31), White);
}

TEST(RasterDC, ArcDrawsOnlyItsCurveAndLeavesTheCurrentPosition) {
  TTestSurface S;
  // A position away from the arc, so that a change made by Arc would show up in the check below.
  MoveToEx(S.Handle(), 3, 4, nullptr);
  Arc(S.Handle(), 0, 0, 40, 40, 40, 20, 20, 0);
  const RECT R = S.Painted();
  EXPECT_NEAR(R.Left, 20, 1);  // the arc's last pixel is left out, as for lines
  EXPECT_EQ(R.Top, 0);
  EXPECT_EQ(R.Right, 40);
  EXPECT_NEAR(R.Bottom, 21, 1);
  POINT P;
  GetCurrentPositionEx(S.Handle(), &P);
  EXPECT_EQ(P, Point(3, 4));
  // ArcTo draws a line to the arc's start and moves to its end.
  TTestSurface T;
  // The arc starts at the right edge near (39, 20), so the connecting line from here runs straight
  // up column 39 and must cross (39, 30).
  MoveToEx(T.Handle(), 39, 39, nullptr);
  ArcTo(T.Handle(), 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(T.At(39, 30), Black);
  GetCurrentPositionEx(T.Handle(), &P);
  EXPECT_NEAR(P.X, 20, 1);
  EXPECT_EQ(P.Y, 0);
}

TEST(RasterDC, LineToLeavesOutItsLastPixelAndMovesTheCurrentPosition) {
  TTestSurface S;
  MoveToEx(S.Handle(), 2, 5, nullptr);
  // Pixels 2 to 9 are painted and 10 is left out, yet the current position becomes 10. Joined
  // lines therefore paint their shared pixel once, which matters for operations such as XOR that
  // would undo themselves on a second pass.
  LineTo(S.Handle(), 10, 5);
  EXPECT_EQ(S.Row(5, Black, 0, 12), "..########..");
  // The next line starts with the pixel the last one left out.
  LineTo(S.Handle(), 10, 9);
  EXPECT_EQ(S.Column(10, Black, 4, 11), ".####..");
  POINT P;
  GetCurrentPositionEx(S.Handle(), &P);
  EXPECT_EQ(P, Point(10, 9));
}

TEST(RasterDC, StraightLinesCoverTheRunFromTheirFirstPixelToBeforeTheirLast) {
  // A solid one-pixel line along a row or a column, in either direction, clipped, moved or
  // scaled by the mapping, or drawn with a raster operation: the black pixels it leaves on white.
  struct TCase {
    const char* Name;
    POINT From, To;
    RECT Black;  // right and bottom outside; empty when nothing is drawn
    RECT Clip = {0, 0, 40, 40};
    POINT ViewportOrigin = {0, 0};
    int Scale = 1;
    int Rop2 = R2_COPYPEN;
  };
  // The left-out pixel is at the end of the line, not at its right: from 10 to 2 the run is 3 to
  // 10, written as 3 and 11. Scaled twice, (1, 2) to (5, 2) becomes row 4 from 2 up to but not
  // including 10.
  const TCase Cases[] = {
      {"rightwards", {2, 5}, {10, 5}, {2, 5, 10, 6}},
      {"leftwards", {10, 5}, {2, 5}, {3, 5, 11, 6}},
      {"downwards", {7, 3}, {7, 12}, {7, 3, 8, 12}},
      {"upwards", {10, 9}, {10, 4}, {10, 5, 11, 10}},
      {"clipped", {2, 5}, {30, 5}, {5, 5, 8, 6}, {5, 0, 8, 40}},
      {"clipped away", {2, 5}, {30, 5}, {0, 0, 0, 0}, {0, 10, 40, 40}},
      {"moved by the viewport", {2, 5}, {10, 5}, {5, 6, 13, 7}, {0, 0, 40, 40}, {3, 1}},
      {"scaled twice", {1, 2}, {5, 2}, {2, 4, 10, 5}, {0, 0, 40, 40}, {0, 0}, 2},
      {"inverting", {2, 5}, {10, 5}, {2, 5, 10, 6}, {0, 0, 40, 40}, {0, 0}, 1, R2_NOT},
      {"one point", {4, 5}, {4, 5}, {0, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestSurface S;
    // Clip rectangles are given in logical units. Setting this one before the origin and the scale
    // change keeps the table's clip in plain device pixels.
    IntersectClipRect(S.Handle(), C.Clip.Left, C.Clip.Top, C.Clip.Right, C.Clip.Bottom);
    SetViewportOrgEx(S.Handle(), C.ViewportOrigin.X, C.ViewportOrigin.Y, nullptr);
    if (C.Scale != 1) {
      // The mode has to be set before the extents, because GDI ignores extents in the modes with a
      // fixed scale.
      SetMapMode(S.Handle(), MM_ANISOTROPIC);
      SetWindowExtEx(S.Handle(), 1, 1, nullptr);
      SetViewportExtEx(S.Handle(), C.Scale, C.Scale, nullptr);
    }
    SetROP2(S.Handle(), C.Rop2);
    MoveToEx(S.Handle(), C.From.X, C.From.Y, nullptr);
    LineTo(S.Handle(), C.To.X, C.To.Y);
    const RECT Painted = S.Painted();
    // An untouched surface gives Painted the box (40, 40, 0, 0), not the zeros of the table, so
    // emptiness is tested rather than equality.
    if (C.Black.Right <= C.Black.Left) {
      EXPECT_TRUE(Painted.Right <= Painted.Left) << "painted up to " << Painted.Right << "," << Painted.Bottom;
      continue;
    }
    EXPECT_EQ(Painted, C.Black);
    // The bounding box alone would accept a line with gaps; together with a solid check of its
    // rows it fixes the exact set of painted pixels.
    for (int Y = C.Black.Top; Y < C.Black.Bottom; ++Y)
      EXPECT_EQ(S.Row(Y, Black, C.Black.Left, C.Black.Right), std::string(C.Black.Right - C.Black.Left, '#'));
  }
}

TEST(RasterDC, PolygonFillModesOnASelfOverlappingStar) {
  // The points are joined by skipping a neighbour each time, so the outline goes twice round the
  // middle and once round the tips. A count of two is even, which ALTERNATE leaves empty, but not
  // zero, which WINDING fills.
  const POINT Star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  struct TCase {
    int Mode;
    COLORREF Centre;
  };
  for (const TCase& C : {TCase{ALTERNATE, White}, TCase{WINDING, Red}}) {
    SCOPED_TRACE(C.Mode);
    TTestSurface S;
    TSelected Brush(S.Handle(), CreateSolidBrush(Red));
    SelectObject(S.Handle(), GetStockObject(NULL_PEN));
    SetPolyFillMode(S.Handle(), C.Mode);
    Polygon(S.Handle(), Star, 5);
    EXPECT_EQ(S.At(20, 20), C.Centre);
    EXPECT_EQ(S.At(20, 8), Red);  // a point of the star is filled either way
  }
  // PolyPolygon applies one rule to all figures: two nested squares leave a hole when alternate.
  const POINT Squares[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {20, 10}, {20, 20}, {10, 20}};
  // Four points for each square, eight in total. Both squares run the same way round, so the
  // winding rule would count two in the middle and fill it; the hole shows that a fresh context
  // uses the alternate rule.
  const int Counts[] = {4, 4};
  TTestSurface S;
  TSelected Brush(S.Handle(), CreateSolidBrush(Red));
  SelectObject(S.Handle(), GetStockObject(NULL_PEN));
  PolyPolygon(S.Handle(), Squares, Counts, 2);
  EXPECT_EQ(S.At(15, 15), White);
  EXPECT_EQ(S.At(5, 5), Red);
}

TEST(RasterDC, RoundRectAndBeziersStayInTheirBoxes) {
  TTestSurface S;
  RoundRect(S.Handle(), 5, 5, 35, 25, 10, 10);
  EXPECT_EQ(S.Painted(), Rect(5, 5, 35, 25));
  EXPECT_EQ(S.At(5, 5), White);  // the corner is rounded off
  EXPECT_EQ(S.At(20, 5), Black);
  TTestSurface B;
  const POINT Curve[] = {{0, 20}, {10, 0}, {30, 0}, {39, 20}};
  PolyBezier(B.Handle(), Curve, 4);
  const RECT R = B.Painted();
  EXPECT_EQ(R.Left, 0);
  // The control points at height 0 only pull the curve: halfway along it is at (20 + 0 + 0 + 20) /
  // 8 = 5, and the limit of 4 leaves one pixel for rounding.
  EXPECT_GE(R.Top, 4);
  EXPECT_LE(R.Bottom, 21);
  // A Bezier chain needs one start point and three more for each curve, so three points are
  // refused.
  EXPECT_FALSE(PolyBezier(B.Handle(), Curve, 3));
}

// ---------------------------------------------------------------------------------------------
// Pens
// ---------------------------------------------------------------------------------------------

TEST(RasterDC, CosmeticDashStylesAndTheirGapsInOpaqueMode) {
  struct TCase {
    int Style;
    int BkMode;
    const char* Black;
    const char* Blue;
  };
  // Strings show the first 18 pixels of the line: dots are 3 on and 3 off, dash-dot begins with 9
  // on, 6 off, 3 on. In opaque mode the gaps take the background colour; in transparent mode they
  // stay white and appear in neither string. The dash fills the whole window, so its row shows no
  // gap.
  const TCase Cases[] = {
      {PS_DOT, OPAQUE, "###...###...###...", "...###...###...###"},
      {PS_DOT, TRANSPARENT, "###...###...###...", ".................."},
      {PS_DASH, TRANSPARENT, "##################", ".................."},
      {PS_DASHDOT, OPAQUE, "#########......###", ".........######..."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Style);
    TTestSurface S;
    TSelected Pen(S.Handle(), CreatePen(C.Style, 1, Black));
    SetBkMode(S.Handle(), C.BkMode);
    SetBkColor(S.Handle(), Blue);
    MoveToEx(S.Handle(), 0, 3, nullptr);
    LineTo(S.Handle(), 39, 3);
    EXPECT_EQ(S.Row(3, Black, 0, 18), C.Black);
    EXPECT_EQ(S.Row(3, Blue, 0, 18), C.Blue);
  }
}

TEST(RasterDC, WidePensAreCentredAndExtendedPensHaveTheirCaps) {
  TTestSurface S;
  {
    TSelected Pen(S.Handle(), CreatePen(PS_SOLID, 5, Black));
    MoveToEx(S.Handle(), 10, 10, nullptr);
    LineTo(S.Handle(), 30, 10);
  }
  // Five pixels centred on row 10 are rows 8 to 12; the string starts at row 6.
  EXPECT_EQ(S.Column(20, Black, 6, 15), "..#####..");
  EXPECT_EQ(S.At(8, 10), Black);  // round cap beyond the start
  TTestSurface F;
  {
    const LOGBRUSH Brush{BS_SOLID, Black, 0};
    TSelected Pen(F.Handle(), ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 5, &Brush, 0, nullptr));
    MoveToEx(F.Handle(), 10, 10, nullptr);
    LineTo(F.Handle(), 30, 10);
  }
  // Flat caps add nothing at the ends, so the line covers pixels 10 to 29, where the round cap
  // above reached back to 8.
  EXPECT_EQ(F.Row(10, Black, 8, 32), "..####################..");
  // PS_INSIDEFRAME keeps a wide outline inside the box.
  TTestSurface I;
  {
    TSelected Pen(I.Handle(), CreatePen(PS_INSIDEFRAME, 5, Black));
    Rectangle(I.Handle(), 10, 10, 30, 30);
  }
  // Centred on the edge, a pen of width 5 would reach two pixels outside the box; here its whole
  // width is drawn inwards, as the five pixels at either end of the row below show.
  EXPECT_EQ(I.Painted(), Rect(10, 10, 30, 30));
  EXPECT_EQ(I.Row(20, Black, 9, 31), ".#####..........#####.");
}

TEST(RasterDC, BinaryRasterOperationsOfPensAndFills) {
  // Pen 0xCC over destination 0xAA gives, in every channel, the operation's truth table twice.
  for (int Rop2 = R2_BLACK; Rop2 <= R2_WHITE; ++Rop2) {
    SCOPED_TRACE(Rop2);
    TTestSurface S(8, 8, 0xAAAAAA);
    // The brush supplies the 0xCC operand, since the binary operation applies to fills as well as
    // to pens.
    TSelected Brush(S.Handle(), CreateSolidBrush(0xCCCCCC));
    SelectObject(S.Handle(), GetStockObject(NULL_PEN));
    SetROP2(S.Handle(), Rop2);
    // Without a pen the figure is one pixel smaller, so 9 covers the 8 x 8 surface exactly.
    Rectangle(S.Handle(), 0, 0, 9, 9);
    // The operations are numbered from 1 and the number less one is the truth table. R2_XORPEN is
    // 7, so its table is 6 and the expected byte 0x66, which is 0xCC ^ 0xAA.
    const int Table = Rop2 - 1;
    const int Byte = (Table << 4) | Table;
    EXPECT_EQ(S.At(3, 3), RGB(Byte, Byte, Byte));
  }
}

// ---------------------------------------------------------------------------------------------
// Brushes
// ---------------------------------------------------------------------------------------------

TEST(RasterDC, HatchBrushesRepeatEveryEightPixels) {
  TTestSurface S(32, 32);
  SetBkColor(S.Handle(), Blue);
  {
    TSelected Brush(S.Handle(), CreateHatchBrush(HS_HORIZONTAL, Red));
    SelectObject(S.Handle(), GetStockObject(NULL_PEN));
    Rectangle(S.Handle(), 0, 0, 33, 33);
  }
  EXPECT_EQ(S.Column(5, Red), "...#.......#.......#.......#....");
  EXPECT_EQ(S.Column(5, Blue), "###.#######.#######.#######.####");
  // Transparent mode leaves the background; the brush origin moves the pattern.
  TTestSurface T(32, 32);
  SetBkMode(T.Handle(), TRANSPARENT);
  // Vertical hatch lines fall on column 4 of each 8-pixel cell; an origin of 2 moves them to 6,
  // 14, 22 and 30.
  SetBrushOrgEx(T.Handle(), 2, 0, nullptr);
  {
    TSelected Brush(T.Handle(), CreateHatchBrush(HS_VERTICAL, Red));
    SelectObject(T.Handle(), GetStockObject(NULL_PEN));
    Rectangle(T.Handle(), 0, 0, 33, 33);
  }
  EXPECT_EQ(T.Row(7, Red), "......#.......#.......#.......#.");
  EXPECT_EQ(T.Row(7, White), "######.#######.#######.#######.#");
}

TEST(RasterDC, MonochromePatternBrushesUseTextAndBackgroundColours) {
  // Two columns: black (0 bits) then white (1 bits).
  const Byte Bits[] = {0x40, 0x00, 0x40, 0x00};
  // Rows of the bit array are padded to 16 bits, hence two bytes for each. The highest bit is the
  // leftmost pixel, so 0x40 reads as 0 then 1.
  HBITMAP Pattern = CreateBitmap(2, 2, 1, 1, Bits);
  ASSERT_NE(Pattern, nullptr);
  TTestSurface S(8, 8);
  SetTextColor(S.Handle(), Red);
  SetBkColor(S.Handle(), Green);
  {
    TSelected Brush(S.Handle(), CreatePatternBrush(Pattern));
    RECT R{0, 0, 8, 8};
    // The guard does not expose its brush, so the handle is fetched back from the context.
    FillRect(S.Handle(), &R, static_cast<HBRUSH>(GetCurrentObject(S.Handle(), OBJ_BRUSH)));
  }
  DeleteObject(Pattern);
  EXPECT_EQ(S.Row(0, Red), "#.#.#.#.");
  EXPECT_EQ(S.Row(1, Green), ".#.#.#.#");
}

// ---------------------------------------------------------------------------------------------
// The integer route agrees with the path route
// ---------------------------------------------------------------------------------------------

TEST(RasterDC, IntegerFastPathPaintsWhatThePathRoutePaints) {
  struct TCase {
    const char* Name;
    RECT Box;
    int PenStyle, PenWidth;
    int Rop2;
    POINT ViewportOrg;
    SIZE Scale;  // viewport extent over a window extent of 10
    int BkMode;
  };
  // The scaled cases put edges between pixels, for instance 1 * 2.5 + 2 = 4.5, where the two
  // routes must round alike. Others cover swapped corners, an empty box, a mirrored mapping and a
  // figure larger than the surface.
  const TCase Cases[] = {
      {"plain", {3, 4, 30, 25}, PS_SOLID, 1, R2_COPYPEN, {0, 0}, {10, 10}, OPAQUE},
      {"reversed corners", {30, 25, 3, 4}, PS_SOLID, 1, R2_COPYPEN, {0, 0}, {10, 10}, OPAQUE},
      {"null pen", {3, 4, 30, 25}, PS_NULL, 1, R2_COPYPEN, {0, 0}, {10, 10}, OPAQUE},
      {"thin", {5, 5, 7, 30}, PS_NULL, 1, R2_XORPEN, {0, 0}, {10, 10}, OPAQUE},
      {"empty", {5, 5, 5, 30}, PS_SOLID, 1, R2_COPYPEN, {0, 0}, {10, 10}, OPAQUE},
      {"moved", {3, 4, 30, 25}, PS_DOT, 1, R2_NOTXORPEN, {7, -3}, {10, 10}, TRANSPARENT},
      {"scaled", {1, 1, 12, 9}, PS_SOLID, 3, R2_COPYPEN, {2, 2}, {25, 30}, OPAQUE},
      {"flipped", {1, 1, 12, 9}, PS_SOLID, 1, R2_MERGEPEN, {40, 40}, {-25, -30}, OPAQUE},
      {"outside", {-100, -50, 500, 15}, PS_SOLID, 2, R2_COPYPEN, {0, 0}, {10, 10}, OPAQUE},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestSurface Fast(48, 48, 0x3366AA), Slow(48, 48, 0x3366AA);
    // This must come before the drawing: it is the only difference between the two surfaces, which
    // then receive identical calls.
    Slow.DC.SetIntegerFastPath(false);
    for (TTestSurface* S : {&Fast, &Slow}) {
      HDC DC = S->Handle();
      SetMapMode(DC, MM_ANISOTROPIC);
      SetWindowExtEx(DC, 10, 10, nullptr);
      SetViewportExtEx(DC, C.Scale.cx, C.Scale.cy, nullptr);
      SetViewportOrgEx(DC, C.ViewportOrg.X, C.ViewportOrg.Y, nullptr);
      SetROP2(DC, C.Rop2);
      SetBkMode(DC, C.BkMode);
      // Set after the mapping, the clip moves and scales with it. In the moved case it becomes the
      // device rectangle from (7, -3) to (47, 33).
      IntersectClipRect(DC, 0, 0, 40, 36);
      TSelected Brush(DC, CreateHatchBrush(HS_DIAGCROSS, 0x00CC00));
      TSelected Pen(DC, CreatePen(C.PenStyle, C.PenWidth, 0x0000CC));
      Rectangle(DC, C.Box.Left, C.Box.Top, C.Box.Right, C.Box.Bottom);
    }
    EXPECT_TRUE(Fast.Image == Slow.Image);
  }
}

// ---------------------------------------------------------------------------------------------
// Paths, pixels, regions
// ---------------------------------------------------------------------------------------------

TEST(RasterDC, PathsCollectFiguresAndFillLikeTheFiguresThemselves) {
  TTestSurface Direct, Path;
  for (TTestSurface* S : {&Direct, &Path}) SelectObject(S->Handle(), GetStockObject(BLACK_BRUSH));
  // Filling a path draws no outline, so the direct figures get the null pen; a black pen would add
  // a column at the right and a row at the bottom.
  SelectObject(Direct.Handle(), GetStockObject(NULL_PEN));
  Rectangle(Direct.Handle(), 5, 5, 20, 30);
  Ellipse(Direct.Handle(), 22, 5, 38, 30);

  HDC DC = Path.Handle();
  ASSERT_TRUE(BeginPath(DC));
  Rectangle(DC, 5, 5, 20, 30);
  Ellipse(DC, 22, 5, 38, 30);
  // These are the starting values of Painted, returned unchanged when no pixel differs from white.
  EXPECT_EQ(Path.Painted(), Rect(40, 40, 0, 0));  // nothing painted inside the bracket
  ASSERT_TRUE(EndPath(DC));
  ASSERT_TRUE(FillPath(DC));
  EXPECT_TRUE(Direct.Image == Path.Image);
  EXPECT_FALSE(FillPath(DC));  // the path is used up
}

TEST(RasterDC, LinesInAPathMakeOneFigureAndSelectClipPathClips) {
  TTestSurface S;
  HDC DC = S.Handle();
  BeginPath(DC);
  MoveToEx(DC, 10, 10, nullptr);
  LineTo(DC, 30, 10);
  LineTo(DC, 30, 30);
  LineTo(DC, 10, 30);
  // Adds the fourth side, from (10, 30) back to (10, 10).
  CloseFigure(DC);
  EndPath(DC);
  ASSERT_TRUE(SelectClipPath(DC, RGN_COPY));
  RECT All{0, 0, 40, 40};
  // The fill is asked for the whole surface, so the painted box can come only from the clip.
  FillRect(DC, &All, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(S.Painted(), Rect(10, 10, 30, 30));
}

TEST(RasterDC, SetPixelAndGetPixelMapAndClip) {
  TTestSurface S;
  HDC DC = S.Handle();
  EXPECT_EQ(SetPixel(DC, 3, 4, Red), Red);
  EXPECT_EQ(GetPixel(DC, 3, 4), Red);
  EXPECT_EQ(S.At(3, 4), Red);
  SetViewportOrgEx(DC, 10, 0, nullptr);
  SetPixel(DC, 3, 4, Blue);
  EXPECT_EQ(S.At(13, 4), Blue);
  // With the origin moved by 10, x = 100 is device column 110 and x = -20 below is column -10.
  // Both lie off the surface, and both calls report that with CLR_INVALID.
  EXPECT_EQ(GetPixel(DC, 100, 4), CLR_INVALID);
  EXPECT_EQ(SetPixel(DC, -20, 4, Blue), CLR_INVALID);
}

TEST(RasterDC, RegionCalls) {
  TTestSurface S;
  HDC DC = S.Handle();
  HRGN A = CreateRectRgn(5, 5, 15, 15), B = CreateRectRgn(10, 10, 25, 25);
  // The first region is both an operand and the result, so A now holds the union and B is
  // unchanged for the inversion below.
  CombineRgn(A, A, B, RGN_OR);
  HBRUSH Brush = CreateSolidBrush(Red);
  FillRgn(DC, A, Brush);
  EXPECT_EQ(S.Painted(), Rect(5, 5, 25, 25));
  // Inside the bounding box of the union but in neither square, so it shows that the region itself
  // is filled and not its box.
  EXPECT_EQ(S.At(20, 6), White);
  FrameRgn(DC, A, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
  EXPECT_EQ(S.At(5, 5), Black);
  EXPECT_EQ(S.At(24, 24), Black);
  // The old corner of the first square lies inside the union, so the frame must not follow it.
  EXPECT_EQ(S.At(14, 14), Red);
  InvertRgn(DC, B);
  EXPECT_EQ(S.At(24, 24), White);
  // Inverting red (255, 0, 0) gives (0, 255, 255), while the black frame pixel above turns white.
  EXPECT_EQ(S.At(20, 20), RGB(0, 255, 255));
  RECT Frame{30, 30, 36, 36};
  FrameRect(DC, &Frame, Brush);
  EXPECT_EQ(S.Painted(), Rect(5, 5, 36, 36));
  EXPECT_EQ(S.At(32, 32), White);
  DeleteObject(Brush);
  DeleteObject(A);
  DeleteObject(B);
}

TEST(RasterDC, FarAwayCoordinatesNeitherCrashNorHang) {
  TTestSurface S;
  HDC DC = S.Handle();
  SetMapMode(DC, MM_ANISOTROPIC);
  SetWindowExtEx(DC, 1, 1, nullptr);
  SetViewportExtEx(DC, 1000, 1000, nullptr);
  // Scaled by 1000 these coordinates reach 2 * 10^12, far beyond 32 bits, and even the unscaled
  // distance from -Far to Far, 4 * 10^9, does not fit an int.
  constexpr int Far = 2000000000;
  // A pen of width 0 stays one pixel wide under any scale. Its dots make the long diagonal costly
  // if they are stepped through from the far end instead of only where the surface shows them.
  TSelected Pen(DC, CreatePen(PS_DOT, 0, Black));
  MoveToEx(DC, -Far, -Far, nullptr);
  LineTo(DC, Far, Far);
  Ellipse(DC, -Far, -Far, Far, Far);
  const POINT Triangle[] = {{-Far, 0}, {Far, -Far}, {Far, Far}};
  Polygon(DC, Triangle, 3);
  RECT R{-Far, -Far, Far, Far};
  FrameRect(DC, &R, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetStretchBltMode(DC, HALFTONE);
  // The context is its own source here, and the destination ends at 0, just outside the surface,
  // so only the return value is checked.
  EXPECT_TRUE(StretchBlt(DC, -Far, -Far, Far, Far, DC, 0, 0, 4, 4, SRCCOPY));
  SelectObject(DC, GetStockObject(BLACK_BRUSH));
  Rectangle(DC, -Far, -Far, Far, Far);
  EXPECT_EQ(S.At(20, 20), Black);  // the last rectangle covers everything
}
