// Where the next item can go: the lowest edge of each kind of item of the working page or the
// band being recorded, from the band's top and in the measurement unit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "items_engine.h"

namespace {

// A page of 400 x 300 pixels with a left margin of 10 and a top margin of 20: the content
// band starts at (10, 20).
class NextFreeY : public ::testing::Test {
 protected:
  NextFreeY() : Engine(400, 300) {
    Engine.GetPage()->SetLeftMargin(10);
    Engine.GetPage()->SetTopMargin(20);
  }
  TItemsEngine Engine;
};

TEST_F(NextFreeY, IsTheLowestEdgeOfEachKindOfItem) {
  struct TCase {
    const char* Name;
    std::function<void(TItemsEngine&)> Record;
    double Expected;  // from the band's top, pixels
  };
  const std::unique_ptr<TBitmap> Picture = std::make_unique<TBitmap>(40, 50);
  const TCase Cases[] = {
      {"rectangle", [](TItemsEngine& E) { E.Rectangle(0, 5, 50, 40, true); }, 40},
      // The arc's figure lies in its rectangle, wherever its radial points are.
      {"arc", [](TItemsEngine& E) { E.Arc(0, 0, 50, 40, 100, 250, 0, 250); }, 40},
      {"line", [](TItemsEngine& E) { E.Line(0, 70, 30, 10); }, 70},
      {"text box", [](TItemsEngine& E) { E.TextBox(qdRect(0, 5, 100, 45), u"box", haLeft, vaTop); },
       45},
      {"picture at its size", [&](TItemsEngine& E) { E.DrawImage(0, 12, Picture.get()); }, 62},
      // Text turned by 90 degrees runs up from its anchor.
      {"text up the side",
       [](TItemsEngine& E) {
         E.SetTextRotation(90);
         E.TextOut(0, 80, u"up");
         E.SetTextRotation(0);
       },
       80},
      {"lowest, not last",
       [](TItemsEngine& E) {
         E.Rectangle(0, 0, 20, 90, true);
         E.Rectangle(30, 0, 50, 10, true);
       },
       90},
  };
  for (const TCase& Case : Cases) {
    Engine.BeginDoc();
    EXPECT_EQ(Engine.GetNextFreeY(), 0) << "empty page";
    Case.Record(Engine);
    EXPECT_DOUBLE_EQ(Engine.GetNextFreeY(), Case.Expected) << Case.Name;
    Engine.EndDoc();
  }
  EXPECT_EQ(Engine.GetNextFreeY(), 0) << "no document";
}

TEST_F(NextFreeY, TextCountsWithItsCellAndABandWithItsOwnItems) {
  Engine.SetMeasurementUnit(muPoints);
  Engine.GetPage()->SetTopMargin(10);
  Engine.GetPage()->SetHeaderHeight(30);
  Engine.BeginDoc();
  Engine.TextOut(0, 6, u"Text");
  const double Expected = 6 + Engine.TextHeight(u"Text");
  EXPECT_DOUBLE_EQ(Engine.GetNextFreeY(), Expected);
  Engine.BeginHeader();
  EXPECT_EQ(Engine.GetNextFreeY(), 0);
  Engine.Rectangle(0, 3, 10, 9, true);
  EXPECT_DOUBLE_EQ(Engine.GetNextFreeY(), 9);
  Engine.EndHeader();
  EXPECT_DOUBLE_EQ(Engine.GetNextFreeY(), Expected);
  Engine.EndDoc();
}

}  // namespace
