// Shapes: what the ten shape calls record (type, native points with the band origin, the
// corner size of rounded rectangles, copies of pen and brush), when they record nothing, and
// the encoder each recorded shape reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <qd/qdConsts3.h>
#include "items_engine.h"

namespace {

// The last constructor argument, 10, is the band origin, added to each coordinate: Line(10, 20,
// 110, 20) is kept as (20, 30) and (120, 30). The open rectangle shows that reversed corners are
// stored as given and not put in order.
TEST(ShapeCalls, RecordTheirTypeAndNativePointsWithTheBandOrigin) {
  struct Case {
    const char* Name;
    std::function<void(TItemsEngine&)> Call;
    TqdShapeType Type;
    bool Filled;
    // For arc, pie and chord these are the two box corners followed by the two radial points, all
    // moved by the origin. The rounded rectangle's third entry is a size, so it stays (8, 6).
    TqdPoints Points;
  } Cases[] = {
      {"line", [](TItemsEngine& E) { E.Line(10, 20, 110, 20); }, stLine, false,
       {{20, 30}, {120, 30}}},
      {"rectangle", [](TItemsEngine& E) { E.Rectangle(0, 0, 5, 6, true); }, stRectangle, true,
       {{10, 10}, {15, 16}}},
      {"open rectangle", [](TItemsEngine& E) { E.Rectangle(5, 6, 0, 0, false); }, stRectangle,
       false, {{15, 16}, {10, 10}}},
      {"rounded rectangle", [](TItemsEngine& E) { E.RoundRect(0, 0, 50, 40, 8, 6, true); },
       stRoundRect, true, {{10, 10}, {60, 50}, {8, 6}}},
      {"ellipse", [](TItemsEngine& E) { E.Ellipse(1, 2, 3, 4, false); }, stEllipse, false,
       {{11, 12}, {13, 14}}},
      {"polygon", [](TItemsEngine& E) { E.Polygon({{0, 0}, {10, 0}, {5, 8}}, true); },
       stPolygon, true, {{10, 10}, {20, 10}, {15, 18}}},
      {"polyline", [](TItemsEngine& E) { E.PolyLine({{0, 0}, {-30, 900}}); }, stPolyLine, false,
       {{10, 10}, {-20, 910}}},
      {"arc", [](TItemsEngine& E) { E.Arc(0, 0, 40, 40, 40, 20, 20, 0); }, stArc, false,
       {{10, 10}, {50, 50}, {50, 30}, {30, 10}}},
      {"pie", [](TItemsEngine& E) { E.Pie(0, 0, 40, 40, 40, 20, 20, 0, true); }, stPie, true,
       {{10, 10}, {50, 50}, {50, 30}, {30, 10}}},
      {"chord", [](TItemsEngine& E) { E.Chord(0, 0, 40, 40, 40, 20, 20, 0, false); }, stChord,
       false, {{10, 10}, {50, 50}, {50, 30}, {30, 10}}},
      {"bezier", [](TItemsEngine& E) { E.PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}}); },
       stPolyBezier, false, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
  };
  for (const Case& C : Cases) {
    // A new engine for each case keeps the item list at one entry, so index 0 is the shape just
    // recorded.
    TItemsEngine Engine(400, 300, 10);
    Engine.GetPen()->SetColor(clRed);
    Engine.GetPen()->SetWidth(4);
    Engine.GetBrush()->SetColor(clBlue);
    Engine.BeginDoc();
    C.Call(Engine);
    ASSERT_EQ(Engine.Items().size(), 1u) << C.Name;
    auto* Shape = Engine.Item<TqdShapeItem>(0);
    ASSERT_NE(Shape, nullptr) << C.Name;
    EXPECT_EQ(Shape->GetShapeType(), C.Type) << C.Name;
    EXPECT_EQ(Shape->GetPoints(), C.Points) << C.Name;
    EXPECT_EQ(Shape->GetNoPoints(), static_cast<int32_t>(C.Points.size())) << C.Name;
    EXPECT_EQ(Shape->GetPen()->GetColor(), clRed) << C.Name;
    EXPECT_EQ(Shape->GetPen()->GetWidth(), 4) << C.Name;
    // Stops the test on a mismatch, because the next line uses the brush whenever the case is
    // filled.
    ASSERT_EQ(Shape->GetBrush() != nullptr, C.Filled) << C.Name;
    if (C.Filled) EXPECT_EQ(Shape->GetBrush()->GetColor(), clBlue) << C.Name;
    EXPECT_EQ(Shape->GetPenJoinStyle(), pjsNone);
    EXPECT_EQ(Shape->GetPenCapStyle(), pcsNone);
    Engine.EndDoc();
  }
}

// With P pixels to the inch and an origin of 20, the corner at 1 inch becomes P + 20 and the one
// at 2 inches 2P + 20. The pen width of 2 stays 2 pixels; converted it would be 2P. The corner
// size of 0.25 becomes P / 4.
TEST(ShapeCalls, InchesConvertCornersButNotThePenWidth) {
  TItemsEngine Engine(800, 1200, 20);
  Engine.SetMeasurementUnit(muInches);
  Engine.GetPen()->SetWidth(2);
  Engine.BeginDoc();
  Engine.Rectangle(1, 1, 2, 2, false);
  Engine.RoundRect(0, 0, 1, 1, 0.25, 0.25, true);
  ASSERT_EQ(Engine.Items().size(), 2u);
  const double P = CPixelsPerInch;
  EXPECT_EQ(Engine.Item<TqdShapeItem>(0)->GetPoints(), (TqdPoints{{P + 20, P + 20}, {2 * P + 20, 2 * P + 20}}));
  EXPECT_EQ(Engine.Item<TqdShapeItem>(0)->GetPen()->GetWidth(), 2);
  const TqdPoints& Round = Engine.Item<TqdShapeItem>(1)->GetPoints();
  EXPECT_EQ(Round[2], (TqdPoint{P / 4, P / 4})) << "the corner size has no band offset";
  Engine.EndDoc();
  // The open rectangle reaches its encoder without a brush.
  EXPECT_NE(std::find(Engine.Log.begin(), Engine.Log.end(), "Rect 1 content open"), Engine.Log.end());
  EXPECT_NE(std::find(Engine.Log.begin(), Engine.Log.end(), "RoundRect 1 content"), Engine.Log.end());
}

TEST(ShapeCalls, TheItemKeepsItsOwnPointsPenAndBrush) {
  TItemsEngine Engine;
  Engine.BeginDoc();
  TqdPoints Points{{1, 1}, {2, 2}, {3, 1}};
  Engine.Polygon(Points, true);
  // The caller's list, pen and brush all change after the call. An item that shared them would
  // show (100, 100), lime and a cross pattern.
  Points[0] = {100, 100};
  Engine.GetPen()->SetColor(clLime);
  Engine.GetBrush()->SetStyle(bsCross);
  auto* Shape = Engine.Item<TqdShapeItem>(0);
  EXPECT_EQ(Shape->GetPoints()[0], (TqdPoint{1, 1}));
  EXPECT_EQ(Shape->GetPen()->GetColor(), clBlack);
  EXPECT_EQ(Shape->GetBrush()->GetStyle(), bsSolid);
  Engine.EndDoc();
}

// Each condition is tried alone: no document, shapes left out of the items to render, shapes
// missing from the capabilities, and the document ended. A setting is put back before the next one
// is changed, so an ignored call has one possible cause.
TEST(ShapeCalls, NothingIsRecordedWhereShapesDoNotApply) {
  TItemsEngine Engine;
  Engine.Line(0, 0, 10, 10);
  Engine.BeginDoc();
  // Checked after BeginDoc, so a line kept from before the document would show up here.
  EXPECT_TRUE(Engine.Items().empty());
  Engine.SetItemsToRender(TqdItemsToRender{irText, irImage});
  Engine.Ellipse(0, 0, 10, 10, true);
  Engine.SetItemsToRender(TqdItemsToRender{irShape});
  Engine.SetCapabilities(TqdCapabilities{ckText});
  Engine.PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  EXPECT_TRUE(Engine.Items().empty());
  Engine.SetCapabilities(TqdCapabilities{ckShape});
  // Shapes are not compared with the page: one far outside is kept as it is.
  Engine.Line(-5000, -5000, 9000, 9000);
  EXPECT_EQ(Engine.Items().size(), 1u);
  Engine.EndDoc();
  Engine.Rectangle(0, 0, 1, 1, true);
  // Two lines were requested, one before BeginDoc and one during the document; exactly one may
  // reach the encoder.
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "Line 1 content"), 1);
}

TEST(ShapeCalls, EmptyPointListsAreRecordedAndSkippedWhenEncoded) {
  TItemsEngine Engine;
  Engine.BeginDoc();
  Engine.Polygon({}, true);
  Engine.PolyLine({});
  EXPECT_EQ(Engine.Items().size(), 2u);
  Engine.EndDoc();
  // rfind with position 0 can match at the start alone, so this counts log entries beginning with
  // "Poly". Both items were recorded, but neither may be encoded.
  EXPECT_EQ(std::count_if(Engine.Log.begin(), Engine.Log.end(),
                          [](const std::string& S) { return S.rfind("Poly", 0) == 0; }),
            0);
}

TEST(ClipShapeCoordinates, ConvertsTheFirstPointsInPlace) {
  TItemsEngine Engine(400, 300, 10);
  // Twice the resolution across halves X before the origin of 10 is added, while Y gets the origin
  // alone: (20, 20) becomes (20, 30) and (40, 40) becomes (30, 50).
  Engine.SetInputXRes(2 * CPixelsPerInch);
  Engine.BeginDoc();
  TqdPoints Points{{20, 20}, {40, 40}, {60, 60}};
  Engine.ClipShapeCoordinates(Points, 2);
  EXPECT_EQ(Points, (TqdPoints{{20, 30}, {30, 50}, {60, 60}}));
  Engine.ClipShapeCoordinates(Points, 10);  // never past the end
  // The second call converts all three points, the first two for a second time. The third,
  // untouched until now, shows a single conversion: 60 / 2 + 10 = 40 and 60 + 10 = 70.
  EXPECT_EQ(Points[2], (TqdPoint{40, 70}));
  Engine.EndDoc();
}

}  // namespace
