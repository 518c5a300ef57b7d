// Text output: what TextOut, TextRect and TextOutV record (native position, copies of the
// font, brush and effects, rotation, alignment, clip rectangle), the band anchor test, and
// text measurement in native units and in the measurement unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <qd/qdConsts3.h>
#include "items_engine.h"

namespace {

// Every attribute gets a distinctive value, one TextOut records an item, and the engine's
// attributes are then changed. An item that pointed at the engine's font, brush or effects instead
// of holding copies would pass the first half and fail the second.
TEST(TextOut, RecordsTheRunWithCopiesOfTheCurrentAttributes) {
  TItemsEngine Engine(640, 480);
  Engine.BeginDoc();
  Engine.GetFont()->SetName(u"Comic Sans MS");
  Engine.GetFont()->SetSize(72);
  Engine.GetFont()->SetColor(clRed);
  Engine.GetBrush()->SetColor(clYellow);
  Engine.GetBrush()->SetStyle(bsClear);
  Engine.GetTextEffects()->SetTextRise(trSuperscript);
  Engine.SetTextRotation(5);
  Engine.SetTextAlignment(haCenter);
  Engine.TextOut(250, 100, u"Stop <%Pg#%>");
  ASSERT_EQ(Engine.Items().size(), 1u);
  // The item is read only while the document is open; after EndDoc the content band is gone, as
  // NothingIsRecordedWhereTextDoesNotApply checks.
  auto* Item = Engine.Item<TqdTextItem>(0);
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->GetX(), 250);
  EXPECT_EQ(Item->GetY(), 100);
  ASSERT_EQ(Item->GetLines()->Count(), 1);
  EXPECT_EQ(Item->GetLines()->Get(0), u"Stop <%Pg#%>") << "placeholders wait for the drawing";
  EXPECT_EQ(Item->GetRotationAngle(), 5);
  EXPECT_EQ(Item->GetAlignment(), haCenter);
  EXPECT_FALSE(Item->GetIsClipRect());
  EXPECT_EQ(Item->GetTextEffects()->GetTextRise(), trSuperscript);
  EXPECT_EQ(Item->GetBiDiMode(), bdLeftToRight);

  // Later changes of the engine's attributes leave the item as it was recorded.
  Engine.GetFont()->SetColor(clBlue);
  Engine.GetFont()->SetSize(8);
  Engine.GetBrush()->SetColor(clWhite);
  Engine.GetTextEffects()->SetTextRise(trNormal);
  Engine.SetTextRotation(0);
  EXPECT_EQ(Item->GetFont()->GetName(), u"Comic Sans MS");
  EXPECT_EQ(Item->GetFont()->GetSize(), 72);
  EXPECT_EQ(Item->GetFont()->GetColor(), clRed);
  EXPECT_EQ(Item->GetBrush()->GetColor(), clYellow);
  EXPECT_EQ(Item->GetBrush()->GetStyle(), bsClear);
  EXPECT_EQ(Item->GetTextEffects()->GetTextRise(), trSuperscript);
  EXPECT_EQ(Item->GetRotationAngle(), 5);
  Engine.EndDoc();
  // The rotation was already set back to 0 above. The alignment was still haCenter, so haLeft here
  // shows that it does not outlive the document.
  EXPECT_EQ(Engine.GetTextRotationAngle(), 0);
  EXPECT_EQ(Engine.GetTextAlignment(), haLeft);
}

// Whole turns are dropped and the sign stays, as with the C++ remainder: 370 becomes 10 and -400
// becomes -40. Negative angles are not moved into 0 to 359, so -30 is stored as -30 and not as
// 330.
TEST(TextOut, RotationIsKeptBelowOneTurnWithTheSignOfTheAngle) {
  struct Case {
    int32_t Angle, Stored;
  } Cases[] = {{5, 5}, {365, 5}, {370, 10}, {-30, -30}, {-400, -40}, {360, 0}, {720, 0},
               {-359, -359}};
  // One engine serves all the cases, so they also show that a new angle replaces the former one:
  // 365 after 5 gives 5, where adding would give 10.
  TItemsEngine Engine;
  for (const Case& C : Cases) {
    Engine.SetTextRotation(C.Angle);
    EXPECT_EQ(Engine.GetTextRotationAngle(), C.Stored) << C.Angle;
  }
}

// The band is 180 x 80 and half-open: 0 and 179.5 are inside, 180 and 80 are outside. Only the
// anchor counts, so a text that starts inside and runs past the right edge is still recorded.
TEST(TextOut, OnlyAnAnchorInsideTheBandRectangleIsRecorded) {
  // A 200 x 100 page with margins of 10: the content band is (10, 10) - (190, 90), and the
  // position is relative to its top-left corner.
  struct Case {
    double X, Y;
    bool Recorded;
  } Cases[] = {{0, 0, true},          {179.5, 79.5, true}, {180, 40, false}, {40, 80, false},
               {-0.5, 40, false},     {40, -0.5, false},   {500, 500, false},
               {179, 0, true}};
  for (const Case& C : Cases) {
    // A fresh engine for each case, so the count is 0 or 1 and item 0 belongs to the case at hand.
    TItemsEngine Engine(200, 100, 10);
    Engine.BeginDoc();
    Engine.TextOut(C.X, C.Y, u"a long text that runs far past the right edge of the band");
    ASSERT_EQ(Engine.Items().size(), C.Recorded ? 1u : 0u) << C.X << "," << C.Y;
    if (C.Recorded) {
      EXPECT_EQ(Engine.Item<TqdTextItem>(0)->GetX(), C.X + 10);
      EXPECT_EQ(Engine.Item<TqdTextItem>(0)->GetY(), C.Y + 10);
    }
    Engine.EndDoc();
  }
}

// The same (5, 5) is recorded under three reference points. The header moves only the band: its Y
// is 20 + 30 + 5 = 55, while the margin gives 20 + 5 = 25 and the page gives 5.
TEST(TextOut, FollowsTheReferencePointAndTheUnit) {
  TItemsEngine Engine(800, 600, 20);
  Engine.GetPage()->SetHeaderHeight(30);
  Engine.BeginDoc();
  Engine.TextOut(5, 5, u"band");
  Engine.SetReferencePoint(rpMargin);
  Engine.TextOut(5, 5, u"margin");
  Engine.SetReferencePoint(rpPage);
  Engine.TextOut(5, 5, u"page");
  // The reference point is still the page, so the inch position is the plain conversion with no
  // margin or header added.
  Engine.SetMeasurementUnit(muInches);
  Engine.TextOut(1, 0.5, u"inches");
  ASSERT_EQ(Engine.Items().size(), 4u);
  const double Expected[][2] = {{25, 55}, {25, 25}, {5, 5}};
  for (size_t I = 0; I < 3; ++I) {
    EXPECT_EQ(Engine.Item<TqdTextItem>(I)->GetX(), Expected[I][0]) << I;
    EXPECT_EQ(Engine.Item<TqdTextItem>(I)->GetY(), Expected[I][1]) << I;
  }
  EXPECT_DOUBLE_EQ(Engine.Item<TqdTextItem>(3)->GetX(), CPixelsPerInch);
  EXPECT_DOUBLE_EQ(Engine.Item<TqdTextItem>(3)->GetY(), CPixelsPerInch / 2.0);
  Engine.EndDoc();
}

// Walks through the conditions for recording one at a time: an open document, irText among the
// items to render, and ckText among the capabilities. The items are checked after each refused
// call, so a failure names its cause.
TEST(TextOut, NothingIsRecordedWhereTextDoesNotApply) {
  TItemsEngine Engine;
  Engine.TextOut(10, 10, u"before");
  Engine.TextRect(qdRect(0, 0, 50, 50), 10, 10, u"before");
  Engine.TextOutV(10, 10, u"before", true);
  Engine.BeginDoc();
  // Checked right after BeginDoc, so that calls made too early are seen to be dropped and not held
  // back for the new document.
  EXPECT_TRUE(Engine.Items().empty());
  Engine.SetItemsToRender(TqdItemsToRender{irImage, irShape});
  Engine.TextOut(10, 10, u"not rendered");
  EXPECT_TRUE(Engine.Items().empty());
  Engine.SetItemsToRender(TqdItemsToRender{irText});
  // irText stays set here, so only the missing ckText can keep the text out.
  Engine.SetCapabilities(TqdCapabilities{ckImage, ckShape});
  Engine.TextOut(10, 10, u"not supported");
  EXPECT_TRUE(Engine.Items().empty());
  Engine.SetCapabilities(TqdCapabilities{ckText});
  Engine.TextOut(10, 10, u"recorded");
  EXPECT_EQ(Engine.Items().size(), 1u);
  Engine.EndDoc();
  Engine.TextOut(10, 10, u"after");
  EXPECT_EQ(Engine.GetBand(btContent), nullptr);
  // With the content band gone after EndDoc, the log has to show that the last call added nothing:
  // exactly one entry may begin with "Text".
  const std::vector<std::string>& L = Engine.Log;
  EXPECT_EQ(std::count(L.begin(), L.end(), "Text 1 content recorded"), 1);
  EXPECT_EQ(std::count_if(L.begin(), L.end(),
                          [](const std::string& S) { return S.rfind("Text", 0) == 0; }),
            1);
}

// Position and clip rectangle are both moved by the margin of 10: (2, 3) becomes (12, 13) and (0,
// 0, 100, 20) becomes (10, 10, 110, 30). The rotation is stored beside the rectangle and does not
// turn it.
TEST(TextRect, RecordsTheClipRectangleInTheFrameOfThePosition) {
  TItemsEngine Engine(400, 300, 10);
  Engine.BeginDoc();
  Engine.SetTextRotation(30);
  Engine.TextRect(qdRect(0, 0, 100, 20), 2, 3, u"clipped");
  // The band is 380 wide, so an anchor at 390 is refused although the clip rectangle itself lies
  // inside the band.
  Engine.TextRect(qdRect(0, 0, 100, 20), 390, 3, u"outside");
  ASSERT_EQ(Engine.Items().size(), 1u);
  auto* Item = Engine.Item<TqdTextItem>(0);
  EXPECT_EQ(Item->GetX(), 12);
  EXPECT_EQ(Item->GetY(), 13);
  EXPECT_TRUE(Item->GetIsClipRect());
  EXPECT_EQ(Item->GetClipRect(), qdRect(10, 10, 110, 30));
  EXPECT_EQ(Item->GetRotationAngle(), 30);
  Engine.EndDoc();
}

// The column turns with the text. Top-down steps follow (sin, cos) of the angle and bottom-up
// steps the opposite: 90 top-down gives (1, 0), and -90 bottom-up gives -(-1, 0), the same
// direction.
TEST(TextOutV, OneItemPerCharacterOneTextHeightApart) {
  struct Case {
    int32_t Rotation;
    bool TopDown;
    double DX, DY;  // direction of the column, in text heights
  } Cases[] = {{0, true, 0, 1}, {0, false, 0, -1}, {90, true, 1, 0}, {-90, false, 1, 0}};
  for (const Case& C : Cases) {
    // The column starts in the middle of a large page, because characters whose anchor leaves the
    // band would be dropped and the count of three would fail.
    TItemsEngine Engine(800, 800);
    Engine.BeginDoc();
    Engine.SetTextRotation(C.Rotation);
    Engine.TextOutV(400, 400, u"ab\U0001F600", C.TopDown);
    // The step is the height of the whole text, one value for all characters, and not each
    // character's own height.
    const double H = Engine.TextHeight(u"ab\U0001F600");
    ASSERT_EQ(Engine.Items().size(), 3u) << "a surrogate pair is one character";
    const std::u16string Chars[] = {u"a", u"b", u"\U0001F600"};
    for (size_t I = 0; I < 3; ++I) {
      auto* Item = Engine.Item<TqdTextItem>(I);
      EXPECT_EQ(Item->GetLines()->Get(0), Chars[I]);
      // The tolerance allows for rounding in the turned direction; the cosine of 90 degrees taken
      // in radians is not exactly 0 in floating point.
      EXPECT_NEAR(Item->GetX(), 400 + C.DX * H * I, 1e-9) << C.Rotation << " " << I;
      EXPECT_NEAR(Item->GetY(), 400 + C.DY * H * I, 1e-9) << C.Rotation << " " << I;
      EXPECT_EQ(Item->GetRotationAngle(), C.Rotation);
    }
    Engine.EndDoc();
  }
}

TEST(TextOutV, EmptyTextAndCharactersOutsideTheBand) {
  TItemsEngine Engine(100, 40);
  Engine.GetFont()->SetSize(10);
  Engine.BeginDoc();
  Engine.TextOutV(10, 0, u"", true);
  EXPECT_TRUE(Engine.Items().empty());
  // The column leaves the 40 pixel band after a few characters; the rest are dropped.
  Engine.TextOutV(10, 0, u"abcdefgh", true);
  const double H = Engine.TextHeight(u"abcdefgh");
  // Anchors lie at 0, H, 2H and so on, and those below 40 are kept. With H = 16 these are 0, 16
  // and 32, so ceil(2.5) = 3; with H = 20 the anchor at 40 is already outside, which leaves 2.
  // Eight characters are enough as long as H is at least 5.
  const size_t Inside = static_cast<size_t>(std::ceil(40 / H));
  EXPECT_EQ(Engine.Items().size(), Inside);
  Engine.EndDoc();
}

// ---------------------------------------------------------------------------------------------
// Measurement
// ---------------------------------------------------------------------------------------------

TEST(TextSize, EmptyTextAndLineEnds) {
  TItemsEngine Engine;
  TFont Font;
  Font.SetName(u"Arial");
  Font.SetSize(20);
  // The leading :: picks the free function, which serves as the reference for the engine's member
  // of the same name.
  const TSize Space = ::TextSize(u" ", &Font);
  ASSERT_GT(Space.cy, 0);
  // Empty text still has a size: one unit wide and as high as a blank.
  EXPECT_EQ(Engine.TextSize(u"", &Font), (TSize{1, Space.cy}));
  EXPECT_EQ(Engine.TextSize(std::string(), &Font), (TSize{1, Space.cy}));
  // Just one trailing CR LF pair is left out of the measurement. A second pair, a lone LF or a
  // lone CR stays part of the text.
  struct Case {
    std::u16string Text, MeasuredAs;
  } Cases[] = {{u"Stop\r\n", u"Stop"},
               {u"Stop\r\n\r\n", u"Stop\r\n"},
               {u"Stop\n", u"Stop\n"},
               {u"Stop\r", u"Stop\r"},
               {u"\r\n", u""},
               {u"Stop", u"Stop"}};
  for (const Case& C : Cases)
    EXPECT_EQ(Engine.TextSize(C.Text, &Font), ::TextSize(C.MeasuredAs, &Font))
        << WideToUtf8(C.Text);
  EXPECT_GT(Engine.TextSize(u"Stop", &Font).cx, 20);
}

// The bytes FC and DF are ü and ß in the Western code page, one byte a character. The trailing CR
// LF is dropped for this overload too.
TEST(TextSize, AnsiTextIsMeasuredAsItsCharacters) {
  TItemsEngine Engine;
  TFont Font;
  Font.SetSize(14);
  EXPECT_EQ(Engine.TextSize(std::string("Gr\xfc\xdf\r\n"), &Font),
            Engine.TextSize(u"Grüß", &Font));
}

// TextSize keeps giving native pixels whatever the unit; TextWidth and TextHeight divide that by
// the pixels in one unit. At 96 PPI a point is 96 / 72 = 1.333 pixels, so 40 pixels are 30 points.
TEST(TextSize, WidthAndHeightInTheMeasurementUnit) {
  struct Case {
    TqdUnitType Unit;
    double PixelsPerUnit;
  } Cases[] = {{muPixels, 1.0},
               {muInches, static_cast<double>(CPixelsPerInch)},
               {muPoints, CPixelsPerInch / 72.0},
               {muMM, CPixelsPerInch / 72.0 * 2.83464},
               {muTwips, CPixelsPerInch / 72.0 * 0.05}};
  for (const Case& C : Cases) {
    TItemsEngine Engine;
    Engine.GetFont()->SetSize(16);
    Engine.SetMeasurementUnit(C.Unit);
    const TSize Native = Engine.TextSize(u"Protest", Engine.GetFont());
    EXPECT_NEAR(Engine.TextWidth(u"Protest"), Native.cx / C.PixelsPerUnit, 1e-9) << C.Unit;
    EXPECT_NEAR(Engine.TextHeight(u"Protest"), Native.cy / C.PixelsPerUnit, 1e-9) << C.Unit;
    // TextWidth gives 0 for empty text, although TextSize reports a width of 1 for it.
    EXPECT_EQ(Engine.TextWidth(u""), 0);
    // The explicit length keeps the leading NUL in the string; text that begins with one has no
    // width.
    EXPECT_EQ(Engine.TextWidth(std::u16string(u"\0abc", 4)), 0);
    EXPECT_EQ(Engine.TextHeight(u""), Engine.TextHeight(u" "));
  }
}

// Results are in input pixels, and each axis has its own resolution. At twice the screen's
// resolution one native pixel is two input pixels, so the width doubles; at half of it the height
// halves.
TEST(TextSize, PixelInputAtAnotherResolution) {
  TItemsEngine Engine;
  Engine.SetInputXRes(2 * CPixelsPerInch);
  Engine.SetInputYRes(CPixelsPerInch / 2);
  const TSize Native = Engine.TextSize(u"Protest", Engine.GetFont());
  EXPECT_DOUBLE_EQ(Engine.TextWidth(u"Protest"), Native.cx * 2.0);
  EXPECT_DOUBLE_EQ(Engine.TextHeight(u"Protest"), Native.cy / 2.0);
}

}  // namespace
