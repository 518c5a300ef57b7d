// The drawing primitives of the graphics engine: shape items reach the page canvas with their
// pen and brush, with the platform's pixel geometry, and the canvas brush is reset after a
// filled figure only.
#include <gtest/gtest.h>

#include "gfxtesting.h"
#include "pictures.h"

using qdtest::FindPixels;
using qdtest::TBox;

namespace {

// Builds a shape whose Fill decides two things: null makes an unfilled figure with no brush set,
// otherwise the figure is filled with that brush. The item is allocated here and not freed by the
// tests, which hand it to AddDocumentItem.
TqdShapeItem* MakeShape(TqdShapeType Type, const TqdPoints& Points, TColor PenColour,
                        const TBrush* Fill) {
  auto* Item = new TqdShapeItem(Fill != nullptr, Type);
  Item->SetPoints(Points);
  Item->GetPen()->SetColor(PenColour);
  if (Fill != nullptr) Item->SetBrush(const_cast<TBrush*>(Fill));
  return Item;
}

// Only exact matches count, so a pixel blended from two colours belongs to neither the outline nor
// the fill.
TBox BoxOf(const QImage& Page, QRgb Colour) {
  return FindPixels(Page, [Colour](int, int, QRgb P) { return P == Colour; });
}

}  // namespace

TEST(TqdCustomGraphicsEngineShapes, FilledRectangleExcludesItsRightAndBottomEdges) {
  TBrush Red;
  Red.SetColor(clRed);
  TCapturingEngine Engine(60, 60);
  const QImage Page = Engine.Render([&] {
    Engine.AddDocumentItem(MakeShape(stRectangle, {{10, 10}, {30.5, 20}}, clBlue, &Red));
  });
  const TBox Outline = BoxOf(Page, qRgb(0, 0, 255));
  EXPECT_EQ(Outline.Left, 10);
  EXPECT_EQ(Outline.Top, 10);
  EXPECT_EQ(Outline.Right, 29);  // 30.5 rounds to 30, which is outside
  EXPECT_EQ(Outline.Bottom, 19);
  const TBox Inside = BoxOf(Page, qRgb(255, 0, 0));
  // Inside a one-pixel outline from 10 to 29 across and 10 to 19 down, the fill keeps columns 11
  // to 28 and rows 11 to 18, which is 18 x 8 pixels.
  EXPECT_EQ(Inside.Left, 11);
  EXPECT_EQ(Inside.Right, 28);
  EXPECT_EQ(Inside.Count, 18 * 8);
}

TEST(TqdCustomGraphicsEngineShapes, EachKindReachesTheCanvas) {
  TBrush Green;
  Green.SetColor(clLime);
  struct TRow {
    TqdShapeType Type;
    TqdPoints Points;
    bool Filled;
  };
  // For the arc, pie and chord the first two points bound the ellipse and the last two give the
  // directions in which the curve starts and ends. The third point of the rounded rectangle is the
  // size of its corner ellipse.
  const TRow Rows[] = {
      {stLine, {{5, 5}, {50, 5}}, false},
      {stRoundRect, {{5, 5}, {50, 40}, {10, 10}}, true},
      {stEllipse, {{5, 5}, {50, 40}}, true},
      {stPolygon, {{5, 5}, {50, 5}, {25, 40}}, true},
      {stPolyLine, {{5, 5}, {50, 5}, {25, 40}}, false},
      {stArc, {{5, 5}, {50, 40}, {50, 20}, {5, 20}}, false},
      {stPie, {{5, 5}, {50, 40}, {50, 20}, {5, 20}}, true},
      {stChord, {{5, 5}, {50, 40}, {50, 20}, {5, 20}}, true},
      {stPolyBezier, {{5, 5}, {20, 40}, {35, 0}, {50, 35}}, false},
  };
  for (const TRow& Row : Rows) {
    // Each row gets its own engine, so pixels of one figure cannot make another pass.
    TCapturingEngine Engine(60, 50);
    const QImage Page = Engine.Render([&] {
      Engine.AddDocumentItem(MakeShape(Row.Type, Row.Points, clBlue, Row.Filled ? &Green : nullptr));
    });
    EXPECT_GT(BoxOf(Page, qRgb(0, 0, 255)).Count, 20) << Row.Type;
    // Checked both ways: a filled figure must show the brush, and an unfilled one must show none
    // of it.
    EXPECT_EQ(BoxOf(Page, qRgb(0, 255, 0)).Count > 0, Row.Filled) << Row.Type;
  }
}

TEST(TqdCustomGraphicsEngineShapes, BrushIsResetAfterFilledFiguresOnly) {
  TCapturingEngine Engine(40, 40);
  TPen Pen;
  TBrush Hatch;
  Hatch.SetColor(clRed);
  Hatch.SetStyle(bsDiagCross);
  // The starting values differ from the expected ones, so the test also fails if the callback
  // never runs.
  TColor AfterRect = clNone, AfterLine = clNone;
  TBrushStyle StyleAfterRect = bsClear, StyleAfterLine = bsSolid;
  // The encoders need an open page canvas, and this callback runs before the page is closed. It
  // must be set before Render.
  Engine.OnPageItemsDone = [&](TqdCustomGraphicsEngine*) {
    TBrush* Brush = Engine.GetPageCanvas()->GetBrush();
    Engine.EncodeRect(1, 1, 10, 10, &Pen, &Hatch);
    AfterRect = Brush->GetColor();
    StyleAfterRect = Brush->GetStyle();
    // The rectangle has just reset the brush, so the hatch is put back to give the line something
    // it could wrongly reset.
    Brush->Assign(&Hatch);
    Engine.EncodeLine(1, 1, 10, 10, &Pen);
    AfterLine = Brush->GetColor();
    StyleAfterLine = Brush->GetStyle();
  };
  Engine.Render([] {});
  EXPECT_EQ(AfterRect, clWhite);
  EXPECT_EQ(StyleAfterRect, bsSolid);
  EXPECT_EQ(AfterLine, clRed);
  EXPECT_EQ(StyleAfterLine, bsDiagCross);
}

TEST(TqdCustomGraphicsEngineShapes, FiguresFarLargerThanThePageDrawTheirVisiblePart) {
  // Each figure spans far more than 2^28 pixels (an imported metafile may hold such a page-wide
  // rectangle); the page still comes out, showing the part of the figure that lies on it.
  TBrush Red;
  Red.SetColor(clRed);
  struct TRow {
    const char* Name;
    TqdShapeType Type;
    TqdPoints Points;
    int OutlineLeft;  // -1: the outline lies wholly off the page
  };
  const TRow Rows[] = {
      {"covering rectangle", stRectangle, {{-1e6, -1e6}, {1e6, 1e6}}, -1},
      {"covering ellipse", stEllipse, {{-1e6, -1e6}, {1e6, 1e6}}, -1},
      {"covering polygon", stPolygon, {{-1e6, -1e6}, {1e6, -1e6}, {0, 1e6}}, -1},
      {"rectangle from the page outwards", stRectangle, {{20, 10}, {1e6, 1e6}}, 20},
      {"rounded rectangle from the page outwards", stRoundRect, {{20, 10}, {1e6, 1e6}, {4, 4}}, 20},
  };
  for (const TRow& Row : Rows) {
    TCapturingEngine Engine(60, 50);
    QImage Page;
    // An exception while the page is written is reported with the row's name, and the size check
    // that follows makes sure there is a page to read.
    ASSERT_NO_THROW(Page = Engine.Render([&] {
      Engine.AddDocumentItem(MakeShape(Row.Type, Row.Points, clBlue, &Red));
    })) << Row.Name;
    ASSERT_EQ(Page.size(), QSize(60, 50)) << Row.Name;
    const TBox Fill = BoxOf(Page, qRgb(255, 0, 0));
    EXPECT_EQ(Fill.Right, 59) << Row.Name << ": the fill reaches the page's right edge";
    EXPECT_EQ(Fill.Bottom, 49) << Row.Name;
    const TBox Outline = BoxOf(Page, qRgb(0, 0, 255));
    // With all sides off the page, every one of its 60 x 50 pixels is fill. Otherwise the outline
    // starts at column 20 and the fill one pixel further in, at 21.
    if (Row.OutlineLeft < 0) {
      EXPECT_EQ(Outline.Count, 0) << Row.Name;
      EXPECT_EQ(Fill.Count, 60 * 50) << Row.Name;
    } else {
      EXPECT_EQ(Outline.Left, Row.OutlineLeft) << Row.Name;
      EXPECT_EQ(Outline.Top, 10) << Row.Name;
      EXPECT_EQ(Fill.Left, Row.OutlineLeft + 1) << Row.Name;
    }
  }
}
