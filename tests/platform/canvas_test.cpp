/*
 * Draws on a small in-memory bitmap and reads pixels back to pin down which ones the canvas
 * paints. A fresh TDrawing starts from known colours, so a check can probe pixels beside an edge
 * or count a colour over an area. Where fonts, curves or hatching decide the exact pixels, bounds
 * stand in for fixed counts. Pen position, pen mode and brush style carry over between calls on
 * one drawing, so the order of statements matters.
 */
#include <gtest/gtest.h>

#include <qd/graphics.h>
#include <qd/sysutils.h>

namespace {

// A white 40 x 30 bitmap to draw on, with a red pen and a blue brush.
struct TDrawing {
  // Members are initialised in declaration order, so Bitmap has to stay ahead of Canvas, which is
  // taken from it.
  TBitmap Bitmap{40, 30};
  TCanvas* Canvas = Bitmap.GetCanvas();
  TDrawing() {
    Canvas->GetPen()->SetColor(clRed);
    Canvas->GetBrush()->SetColor(clBlue);
  }
  TColor At(int X, int Y) { return Canvas->GetPixels(X, Y); }
  // Right and Bottom are excluded, so an area holds width times height pixels and an empty one
  // gives 0.
  int CountOf(TColor Color, const TRect& Area) {
    int N = 0;
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
      for (int X = Area.Left; X < Area.Right; ++X) N += At(X, Y) == Color;
    return N;
  }
  int CountOf(TColor Color) { return CountOf(Color, Rect(0, 0, 40, 30)); }
};

}  // namespace

TEST(TCanvas, FillRectFillsExactlyTheRectangle) {
  TDrawing D;
  D.Canvas->FillRect(Rect(5, 6, 15, 10));
  EXPECT_EQ(D.CountOf(clBlue), 10 * 4);
  EXPECT_EQ(D.At(5, 6), clBlue);
  EXPECT_EQ(D.At(14, 9), clBlue);
  EXPECT_EQ(D.At(15, 9), clWhite);
  EXPECT_EQ(D.At(14, 10), clWhite);
  D.Canvas->GetBrush()->SetStyle(bsClear);
  D.Canvas->FillRect(Rect(0, 0, 40, 30));
  // The count stays at the first fill's 40, so a clear brush paints nothing even over the whole
  // bitmap.
  EXPECT_EQ(D.CountOf(clBlue), 40);
}

TEST(TCanvas, RectangleHasAPenOutlineAndABrushInside) {
  TDrawing D;
  D.Canvas->Rectangle(10, 5, 20, 15);
  EXPECT_EQ(D.At(10, 5), clRed);
  EXPECT_EQ(D.At(19, 14), clRed);  // right and bottom edges are inside
  EXPECT_EQ(D.At(20, 14), clWhite);
  EXPECT_EQ(D.At(15, 10), clBlue);
  // Two full rows of 10 plus two columns of the 8 rows between them, so the corners count once:
  // 36.
  EXPECT_EQ(D.CountOf(clRed), 2 * 10 + 2 * 8);

  TDrawing Clear;
  Clear.Canvas->GetPen()->SetStyle(psClear);
  Clear.Canvas->Rectangle(10, 5, 20, 15);
  EXPECT_EQ(Clear.CountOf(clRed), 0);
  EXPECT_GT(Clear.CountOf(clBlue), 0);
}

TEST(TCanvas, LinesMoveThePenPositionAndLeaveOutTheLastPoint) {
  TDrawing D;
  D.Canvas->MoveTo(2, 3);
  D.Canvas->LineTo(12, 3);
  EXPECT_EQ(D.Canvas->GetPenPos(), Point(12, 3));
  EXPECT_EQ(D.At(2, 3), clRed);
  EXPECT_EQ(D.At(11, 3), clRed);
  EXPECT_EQ(D.At(12, 3), clWhite);
  EXPECT_EQ(D.CountOf(clRed), 10);
  D.Canvas->SetPenPos(Point(20, 20));
  D.Canvas->GetPen()->SetWidth(3);
  D.Canvas->LineTo(20, 28);
  // A width of 3 centred on column 20 reaches 19 and 21, and row 24 is far enough from both ends
  // to avoid their shape.
  EXPECT_EQ(D.At(19, 24), clRed);
  EXPECT_EQ(D.At(21, 24), clRed);
}

TEST(TCanvas, PenModesCombineWithWhatIsThere) {
  TDrawing D;
  D.Canvas->GetPen()->SetMode(pmXor);
  D.Canvas->MoveTo(0, 0);
  D.Canvas->LineTo(10, 0);
  EXPECT_EQ(D.At(5, 0), static_cast<TColor>(0xFFFFFF ^ ColorToRGB(clRed)));
  D.Canvas->MoveTo(0, 0);
  D.Canvas->LineTo(10, 0);
  EXPECT_EQ(D.At(5, 0), clWhite);
  D.Canvas->GetPen()->SetMode(pmNot);
  D.Canvas->MoveTo(0, 1);
  D.Canvas->LineTo(10, 1);
  // pmNot inverts the destination whatever the pen colour, and row 1 was still white, so the
  // result is black.
  EXPECT_EQ(D.At(5, 1), clBlack);
}

TEST(TCanvas, EllipsesArcsPiesAndChords) {
  TDrawing Ellipse;
  Ellipse.Canvas->Ellipse(0, 0, 40, 30);
  EXPECT_EQ(Ellipse.At(20, 15), clBlue);
  EXPECT_EQ(Ellipse.At(0, 0), clWhite);
  EXPECT_EQ(Ellipse.At(39, 29), clWhite);
  EXPECT_EQ(Ellipse.At(20, 0), clRed);

  // From the right end of the horizontal axis counterclockwise to the top: the upper-right quarter.
  TDrawing Pie;
  Pie.Canvas->Pie(0, 0, 40, 30, 40, 15, 20, 0);
  EXPECT_EQ(Pie.At(28, 8), clBlue);
  EXPECT_EQ(Pie.At(12, 8), clWhite);
  EXPECT_EQ(Pie.At(28, 22), clWhite);

  TDrawing Chord;
  // The cut runs from (40,15) to (20,0). At x = 32 it lies at y = 9, so (32,5) is on the outer
  // side and filled; at x = 24 it lies at y = 3, so (24,11) is on the centre's side.
  Chord.Canvas->Chord(0, 0, 40, 30, 40, 15, 20, 0);
  EXPECT_EQ(Chord.At(32, 5), clBlue);
  EXPECT_EQ(Chord.At(24, 11), clWhite);  // beyond the chord line, near the centre

  TDrawing Arc;
  Arc.Canvas->Arc(0, 0, 40, 30, 40, 15, 20, 0);
  EXPECT_GT(Arc.CountOf(clRed, Rect(20, 0, 40, 15)), 10);
  EXPECT_EQ(Arc.CountOf(clRed, Rect(0, 16, 40, 30)), 0);
  EXPECT_EQ(Arc.CountOf(clBlue), 0);

  TDrawing Round;
  Round.Canvas->RoundRect(0, 0, 40, 30, 20, 20);
  EXPECT_EQ(Round.At(0, 0), clWhite);
  EXPECT_EQ(Round.At(20, 0), clRed);
  EXPECT_EQ(Round.At(20, 15), clBlue);
}

TEST(TCanvas, PolygonsPolylinesAndBeziers) {
  TDrawing D;
  D.Canvas->Polygon({Point(0, 0), Point(20, 0), Point(0, 20)});
  // The slanted edge is x + y = 20: (4,4) adds up to 8 and is inside, (15,15) to 30 and is
  // outside.
  EXPECT_EQ(D.At(4, 4), clBlue);
  EXPECT_EQ(D.At(15, 15), clWhite);
  // A colour not used before would show up any fill made by Polyline, which the blue of the
  // triangle could hide.
  D.Canvas->GetBrush()->SetColor(clLime);
  D.Canvas->Polyline({Point(25, 2), Point(35, 2), Point(35, 12)});
  EXPECT_EQ(D.At(30, 2), clRed);
  EXPECT_EQ(D.At(35, 7), clRed);
  EXPECT_EQ(D.CountOf(clLime), 0);
  D.Canvas->PolyBezier({Point(2, 25), Point(10, 20), Point(20, 29), Point(30, 25)});
  EXPECT_EQ(D.At(2, 25), clRed);
  EXPECT_GT(D.CountOf(clRed, Rect(0, 20, 40, 30)), 20);
}

TEST(TCanvas, HatchBrushesLeaveTheBackgroundBetweenTheirLines) {
  TDrawing D;
  D.Canvas->GetBrush()->SetStyle(bsCross);
  D.Canvas->FillRect(Rect(0, 0, 40, 30));
  EXPECT_GT(D.CountOf(clBlue), 40);
  EXPECT_GT(D.CountOf(clWhite), 400);
}

TEST(TCanvas, TextFillsItsCellWithASolidBrushOnly) {
  TDrawing D;
  D.Canvas->GetBrush()->SetColor(clYellow);
  D.Canvas->GetFont()->SetSize(10);
  const TSize Extent = D.Canvas->TextExtent(u"Hi");
  EXPECT_GT(Extent.cx, 4);
  EXPECT_GT(Extent.cy, 8);
  EXPECT_EQ(D.Canvas->TextWidth(u"Hi"), Extent.cx);
  EXPECT_EQ(D.Canvas->TextHeight(u"Hi"), Extent.cy);
  EXPECT_GT(D.Canvas->TextWidth(u"Hi Hi"), Extent.cx);
  D.Canvas->TextOut(2, 2, u"Hi");
  EXPECT_EQ(D.Canvas->GetPenPos(), Point(2 + Extent.cx, 2));
  const TRect Cell = Bounds(2, 2, Extent.cx, Extent.cy);
  EXPECT_GT(D.CountOf(clYellow, Cell), Extent.cx * Extent.cy / 3);
  // Equal counts mean that no yellow lies outside the cell.
  EXPECT_EQ(D.CountOf(clYellow), D.CountOf(clYellow, Cell));

  TDrawing Clear;
  Clear.Canvas->GetBrush()->SetStyle(bsClear);
  // The colour is set after the style, so this also needs bsClear to survive a colour change.
  Clear.Canvas->GetBrush()->SetColor(clYellow);
  Clear.Canvas->TextOut(2, 2, u"Hi");
  EXPECT_EQ(Clear.CountOf(clYellow), 0);
  EXPECT_LT(Clear.CountOf(clWhite), 40 * 30);
}

TEST(TCanvas, TextRectClipsToItsRectangle) {
  TDrawing D;
  D.Canvas->GetFont()->SetSize(14);
  D.Canvas->GetBrush()->SetStyle(bsClear);
  D.Canvas->TextRect(Rect(0, 0, 8, 30), 2, 2, u"WWWW");
  EXPECT_LT(D.CountOf(clWhite, Rect(0, 0, 8, 30)), 8 * 30);
  EXPECT_EQ(D.CountOf(clWhite, Rect(8, 0, 40, 30)), 32 * 30);

  TDrawing Opaque;
  Opaque.Canvas->GetBrush()->SetColor(clYellow);
  Opaque.Canvas->TextRect(Rect(10, 10, 20, 20), 30, 30, u"x");  // the text falls outside
  EXPECT_EQ(Opaque.CountOf(clYellow), 100);
}

TEST(TCanvas, FontChangesReachTheContext) {
  TDrawing D;
  D.Canvas->GetFont()->SetSize(8);
  const int32_t Small = D.Canvas->TextHeight(u"A");
  D.Canvas->GetFont()->SetSize(24);
  EXPECT_GT(D.Canvas->TextHeight(u"A"), 2 * Small);
  D.Canvas->GetFont()->SetColor(clLime);
  D.Canvas->GetBrush()->SetStyle(bsClear);
  // Antialiasing would blend the edge pixels, and CountOf matches exact colours.
  D.Canvas->GetFont()->SetQuality(fqNonAntialiased);
  D.Canvas->TextOut(0, 0, u"M");
  EXPECT_GT(D.CountOf(clLime), 5);
}

TEST(TCanvas, PixelsAndCopyRect) {
  TDrawing Source;
  Source.Canvas->SetPixels(3, 4, clGreen);
  EXPECT_EQ(Source.At(3, 4), clGreen);
  Source.Canvas->FillRect(Rect(10, 10, 20, 20));
  TDrawing Dest;
  Dest.Canvas->CopyRect(Rect(0, 0, 20, 20), Source.Canvas, Rect(10, 10, 20, 20));  // doubled
  // The 10 x 10 source is solid blue, so stretching it to 20 x 20 gives 400 pixels of the same
  // colour.
  EXPECT_EQ(Dest.CountOf(clBlue), 400);
  EXPECT_EQ(Dest.At(20, 20), clWhite);
}

TEST(TCanvas, ACanvasWithoutAContextCannotDraw) {
  TCanvas Canvas;
  try {
    Canvas.FillRect(Rect(0, 0, 1, 1));
    // Without this line a FillRect that returned normally would let the test pass.
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), u"Canvas does not allow drawing");
  }
}
