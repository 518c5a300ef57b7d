// Unit factors, paper sizes and the engine's conversions to native units.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "recording_engine.h"

namespace {

// Base for tests whose expected figures are worked out at 96 pixels per inch. On any other screen
// resolution SetUp skips the test before its body runs.
class UnitsAt96 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CPixelsPerInch != 96) GTEST_SKIP() << "figures are for a 96 PPI screen";
  }
};

// A value outside the known units, such as 7, gets the factor 1 and so behaves like pixels. The
// millimetre factor is 96 / 72 * 2.83464.
TEST_F(UnitsAt96, FactorOfEachUnit) {
  struct Case {
    TqdUnitType Unit;
    double Factor;
  } Cases[] = {
      {muPixels, 1.0},
      {muInches, 96.0},
      {muMM, 3.7795199999999998},
      {muPoints, 96.0 / 72.0},
      {muTwips, 96.0 / 72.0 * 0.05},
      {static_cast<TqdUnitType>(7), 1.0},
  };
  for (const Case& C : Cases) EXPECT_DOUBLE_EQ(CalculateNativeUnitFactor(C.Unit), C.Factor) << C.Unit;
  // EXPECT_DOUBLE_EQ above allows a few units in the last place; these two factors must match to
  // the last bit.
  EXPECT_EQ(CalculateNativeUnitFactor(muPixels), 1.0);
  EXPECT_EQ(CalculateNativeUnitFactor(muMM), 3.7795199999999998);
}

// Sizes are inches times 96, so Letter is 8.5 * 96 = 816 by 11 * 96 = 1056. Landscape swaps the
// stored sides. Portrait takes them as stored without sorting them, so Ledger and EnvB6 stay wider
// than high.
TEST_F(UnitsAt96, PaperSizesInNativeUnits) {
  struct Case {
    TqdPaperSize Size;
    TPrinterOrientation Orientation;
    double Width, Height;
  } Cases[] = {
      {A4, poPortrait, 793.6992, 1122.5184},
      {A4, poLandscape, 1122.5184, 793.6992},
      {Letter, poPortrait, 816, 1056},
      {Ledger, poPortrait, 1632, 1056},
      {ps11X17, poPortrait, 960, 1632},
      {EnvB6, poPortrait, 6.9291 * 96, 4.9212 * 96},
      {EnvC4, poPortrait, 9.1057 * 96, 12.7559 * 96},
      {FanfoldUS, poPortrait, 14.875 * 96, 1056},
  };
  for (const Case& C : Cases) {
    const TqdPaperDimension Size = PaperSizeToNative(C.Size, C.Orientation);
    EXPECT_NEAR(Size.Width, C.Width, 1e-9) << C.Size;
    EXPECT_NEAR(Size.Height, C.Height, 1e-9) << C.Size;
  }
}

// The paper size is used directly as an index, so the table must keep the order of the
// enumeration. Custom has an entry as well, with a width of 0.
TEST(Units, PaperTableAsStored) {
  EXPECT_EQ(CPaperSizeCount, 41);
  EXPECT_EQ(CPaperDimensions[A3].Width, 11.6929);
  EXPECT_EQ(CPaperDimensions[Quarto].Height, 10.8267);
  EXPECT_EQ(CPaperDimensions[ISOB4].Width, 9.8425);
  EXPECT_EQ(CPaperDimensions[Custom].Width, 0.0);
}

TEST(Units, RectanglesAndAngles) {
  const TqdRect R = qdRect(1, 2, 3, 4);
  EXPECT_EQ(qdRect(R, 2.0), qdRect(2, 4, 6, 8));
  EXPECT_EQ(qdRect(R, 0.0), qdRect(0, 0, 0, 0));
  EXPECT_DOUBLE_EQ(DegreesToRadians(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(PixelsToPoints(CPixelsPerInch), 72.0);
  EXPECT_DOUBLE_EQ(PointsToPixels(72), CPixelsPerInch);
}

// Ties go to the even neighbour, so 0.5 gives 0 while 1.5 and 2.5 both give 2. Values beyond
// int32_t stop at its limits and NaN gives 0; a plain cast would be undefined for these.
TEST(Units, RoundIsHalfToEvenAndSaturates) {
  struct Case {
    double Value;
    int32_t Expected;
  } Cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {793.6992, 794},
               {1122.5184, 1123}, {1e30, INT32_MAX}, {-1e30, INT32_MIN}, {NAN, 0}};
  for (const Case& C : Cases) EXPECT_EQ(qdRound(C.Value), C.Expected) << C.Value;
}

TEST(EngineUnits, NativePositions) {
  TRecordingEngine Engine;
  EXPECT_EQ(Engine.GetMeasurementUnit(), muInches);
  EXPECT_DOUBLE_EQ(Engine.NativeXPos(1), CPixelsPerInch);
  Engine.SetInputXRes(300);
  EXPECT_DOUBLE_EQ(Engine.NativeXPos(1), CPixelsPerInch);  // no effect outside pixel units

  Engine.SetMeasurementUnit(muPixels);
  Engine.SetInputXRes(CPixelsPerInch);
  EXPECT_DOUBLE_EQ(Engine.NativeXPos(123.4), 123.4);
  Engine.SetInputXRes(3 * CPixelsPerInch);
  // Input pixels are scaled by screen resolution over input resolution: 300 at three times the
  // screen's resolution is 100 native pixels.
  EXPECT_DOUBLE_EQ(Engine.NativeXPos(300), 100);
  Engine.SetInputYRes(CPixelsPerInch / 2);
  EXPECT_DOUBLE_EQ(Engine.NativeYPos(10), 20);
  // Each axis uses its own factor: X is divided by 3 and Y multiplied by 2.
  EXPECT_EQ(Engine.NativeRect(qdRect(300, 10, 600, 20)), qdRect(100, 20, 200, 40));
}

// A resolution of 0 would make the conversion divide by zero. Refused values leave the former
// resolution in place, so positions stay finite.
TEST(EngineUnits, ResolutionOfZeroOrLessIsRefused) {
  TRecordingEngine Engine;
  Engine.SetMeasurementUnit(muPixels);
  for (int32_t Bad : {0, -1, -300}) {
    Engine.SetInputXRes(Bad);
    Engine.SetInputYRes(Bad);
  }
  EXPECT_EQ(Engine.GetInputXRes(), CPixelsPerInch);
  EXPECT_EQ(Engine.GetInputYRes(), CPixelsPerInch);
  EXPECT_TRUE(std::isfinite(Engine.NativeXPos(5)));
  EXPECT_DOUBLE_EQ(Engine.NativeYPos(5), 5);
}

// The margin's number changes so that its length does not: 1 inch becomes CPixelsPerInch pixels
// and then 72 points. Text formatting and table settings hold a factor of their own, which must
// follow the unit.
TEST(EngineUnits, ChangingTheUnitKeepsPhysicalSizes) {
  TRecordingEngine Engine;
  Engine.GetPage()->SetLeftMargin(1);  // one inch
  Engine.SetMeasurementUnit(muPixels);
  EXPECT_DOUBLE_EQ(Engine.GetPage()->GetLeftMargin(), CPixelsPerInch);
  Engine.SetMeasurementUnit(muPoints);
  EXPECT_DOUBLE_EQ(Engine.GetPage()->GetLeftMargin(), 72);
  EXPECT_DOUBLE_EQ(Engine.GetTextFormatting()->GetNativeFactor(), CPointsToPixels);
  EXPECT_DOUBLE_EQ(Engine.GetTableSettings()->GetNativeFactor(), CPointsToPixels);
}

}  // namespace
