// The band rectangle for every reference point and band, alone and through the engine.
#include <gtest/gtest.h>

#include "recording_engine.h"

namespace {

// A 800 x 1000 page with margins 10 (left), 20 (top), 30 (right), 40 (bottom), header 50 and
// footer 60, in native units.
TqdPageSettings MakePage() {
  TqdPageSettings Page(nullptr);
  // The paper size is Custom so that the page takes the width and height set after it.
  Page.SetPaperSize(Custom);
  Page.SetWidth(800);
  Page.SetHeight(1000);
  Page.SetLeftMargin(10);
  Page.SetTopMargin(20);
  Page.SetRightMargin(30);
  Page.SetBottomMargin(40);
  Page.SetHeaderHeight(50);
  Page.SetFooterHeight(60);
  return Page;
}

// The expected numbers follow from MakePage. The margins leave left 10, top 20, right 800 - 30 =
// 770 and bottom 1000 - 40 = 960. With rpBand the header takes 20 to 20 + 50 = 70, the footer 960
// - 60 = 900 to 960, and the content what lies between, while watermark and stamp get the whole
// margin area.
TEST(BandRect, EveryReferencePointAndBand) {
  struct Case {
    TqdReferencePoint Point;
    TqdBandType Band;
    // Multiplies the result for rpBand alone: content at 2 turns top 70 into 140, but the rpPage
    // and rpMargin rows with 2 expect unscaled edges.
    double Scale;
    TqdRect Expected;
  } Cases[] = {
      {rpPage, btContent, 1, {0, 0, 800, 1000}},
      {rpPage, btFooter, 2, {0, 0, 800, 1000}},
      {rpMargin, btHeader, 1, {10, 20, 770, 960}},
      {rpMargin, btContent, 2, {10, 20, 770, 960}},
      {rpBand, btContent, 1, {10, 70, 770, 900}},
      {rpBand, btHeader, 1, {10, 20, 770, 70}},
      {rpBand, btFooter, 1, {10, 900, 770, 960}},
      {rpBand, btWatermark, 1, {10, 20, 770, 960}},
      {rpBand, btStamp, 1, {10, 20, 770, 960}},
      {rpBand, btContent, 2, {20, 140, 1540, 1800}},
      {rpBand, btFooter, 0.5, {5, 450, 385, 480}},
  };
  TqdPageSettings Page = MakePage();
  for (const Case& C : Cases)
    EXPECT_EQ(qdCalculateBandRect(&Page, C.Point, C.Band, C.Scale), C.Expected)
        << C.Point << " " << C.Band << " " << C.Scale;
}

TEST(BandRect, ZeroMarginsGiveTheWholePageAndAnEmptyHeader) {
  TqdPageSettings Page(nullptr);
  EXPECT_EQ(qdCalculateBandRect(&Page, rpBand, btContent, 1),
            qdRect(0, 0, Page.GetWidth(), Page.GetHeight()));
  // With no header height set, the header's bottom edge falls on its top edge, so the band has no
  // room.
  const TqdRect Header = qdCalculateBandRect(&Page, rpBand, btHeader, 1);
  EXPECT_EQ(Header.Top, Header.Bottom);
}

TEST(BandRect, EngineComputesItForThePageWhenItIsAppended) {
  TRecordingEngine Engine;
  Engine.SetMeasurementUnit(muPixels);
  Engine.SetReferencePoint(rpMargin);  // before BeginDoc: stored only
  EXPECT_EQ(Engine.GetBandRect(), TqdRect());
  Engine.GetPage()->SetLeftMargin(10);
  Engine.GetPage()->SetTopMargin(20);
  Engine.GetPage()->SetHeaderHeight(30);
  // Appending the first page computes the rectangle from the rpMargin stored earlier. Until then
  // it stays the default TqdRect.
  Engine.BeginDoc();
  EXPECT_EQ(Engine.GetBandRect().Left, 10);
  EXPECT_EQ(Engine.GetBandRect().Top, 20);
  // From here each setter recomputes the rectangle at once. The content starts at top margin plus
  // header height, 20 + 30 = 50, which is also where the header ends.
  Engine.SetReferencePoint(rpBand);
  EXPECT_EQ(Engine.GetBandRect().Top, 50);
  Engine.SetBandType(btHeader);
  EXPECT_EQ(Engine.GetBandRect().Top, 20);
  EXPECT_EQ(Engine.GetBandRect().Bottom, 50);
  Engine.SetBandType(btContent);
  Engine.SetReferencePoint(rpPage);
  EXPECT_EQ(Engine.GetBandRect().Left, 0);
  Engine.EndDoc();
}

TEST(BandRect, InputResolutionScalesOnlyTheBandReference) {
  TRecordingEngine Engine;
  Engine.GetPage()->SetLeftMargin(1);
  // Twice CPixelsPerInch gives a scale of 2, so the margin of 1 inch becomes 2 * CPixelsPerInch
  // under the band reference and drops back to CPixelsPerInch under rpMargin.
  Engine.SetInputYRes(2 * CPixelsPerInch);
  Engine.BeginDoc();
  EXPECT_DOUBLE_EQ(Engine.GetBandRect().Left, 2 * CPixelsPerInch);
  EXPECT_DOUBLE_EQ(Engine.GetBandRect().Right, 2 * Engine.GetPage()->GetWidth() * CPixelsPerInch);
  Engine.SetReferencePoint(rpMargin);
  EXPECT_DOUBLE_EQ(Engine.GetBandRect().Left, CPixelsPerInch);
  Engine.EndDoc();
}

TEST(BandRect, RightAndBottomEdgesAreOutside) {
  TRecordingEngine Engine;
  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(100);
  Engine.GetPage()->SetHeight(50);
  Engine.BeginDoc();
  // The range is half open on both axes: 0 is inside, while X = 100 and Y = 50, the page's own
  // width and height, are already outside.
  struct Case {
    double X, Y;
    bool Inside;
  } Cases[] = {{0, 0, true}, {99.9, 49.9, true}, {100, 10, false}, {10, 50, false},
               {-0.1, 10, false}, {10, -0.1, false}};
  for (const Case& C : Cases)
    EXPECT_EQ(Engine.IsDocumentItemInRange(C.X, C.Y), C.Inside) << C.X << "," << C.Y;
  Engine.EndDoc();
}

}  // namespace
