// The bands: where recording in each band lands for each reference point, the drawing of every
// band on every page in its order, clearing a band, returning to the page with its paragraph
// offset, and the page border along the margins.
#include <gtest/gtest.h>

#include "layout_engine.h"

namespace {

// Records "x" at (0, 0) in ABand and returns where the item landed.
TqdPoint OriginOf(TLayoutEngine& Engine, TqdBandType ABand) {
  // Opening a band directs the recording into it. The content band needs no call, because a
  // document records there by default.
  switch (ABand) {
    case btHeader:
      Engine.BeginHeader();
      break;
    case btFooter:
      Engine.BeginFooter();
      break;
    case btWatermark:
      Engine.BeginWaterMark();
      break;
    case btStamp:
      Engine.BeginStamp();
      break;
    case btContent:
      break;
  }
  Engine.TextOut(0, 0, u"x");
  // The item just recorded is the last one in its band. The pointer is taken while the band is
  // open and read after it is closed, so closing a band must not destroy its items.
  auto* Item = dynamic_cast<TqdTextItem*>(Engine.Items(ABand).back());
  switch (ABand) {
    case btHeader:
      Engine.EndHeader();
      break;
    case btFooter:
      Engine.EndFooter();
      break;
    case btWatermark:
      Engine.EndWaterMark();
      break;
    case btStamp:
      Engine.EndStamp();
      break;
    case btContent:
      break;
  }
  return qdPoint(Item->GetX(), Item->GetY());
}

TEST(Bands, TextAtTheOriginLandsAtTheBandOriginOfTheReferencePoint) {
  // With these values the content band starts at (10, 20 + 30) = (10, 50) and the footer at (10,
  // 300 - 35 - 25) = (10, 240). With rpPage or rpMargin the band no longer matters: even a footer
  // starts at the page corner or at the margin corner.
  const double W = 400, H = 300, L = 10, T = 20, R = 15, B = 25, HH = 30, FH = 35;
  struct Case {
    TqdReferencePoint Reference;
    TqdBandType Band;
    TqdPoint Expected;
  } Cases[] = {
      {rpBand, btContent, {L, T + HH}},    {rpBand, btHeader, {L, T}},
      {rpBand, btFooter, {L, H - FH - B}}, {rpBand, btWatermark, {L, T}},
      {rpBand, btStamp, {L, T}},           {rpPage, btContent, {0, 0}},
      {rpPage, btHeader, {0, 0}},          {rpPage, btFooter, {0, 0}},
      {rpMargin, btFooter, {L, T}},
  };
  for (const Case& C : Cases) {
    // Each case gets a new engine, and its reference point is set before BeginDoc, so the first
    // page already starts with it.
    TLayoutEngine Engine(W, H);
    Engine.SetMargins(L, T, R, B);
    Engine.GetPage()->SetHeaderHeight(HH);
    Engine.GetPage()->SetFooterHeight(FH);
    Engine.SetReferencePoint(C.Reference);
    Engine.BeginDoc();
    EXPECT_EQ(OriginOf(Engine, C.Band), C.Expected) << C.Reference << " " << C.Band;
    Engine.EndDoc();
  }
}

// The header height is never set, so the header has no room. The text box is dropped without an
// error, and BeginTable returns null, which a caller has to expect before using the table.
TEST(Bands, AnEmptyHeaderRecordsNoBoxesOrTables) {
  TLayoutEngine Engine;
  Engine.SetMargins(10, 10, 10, 10);
  Engine.BeginDoc();
  Engine.BeginHeader();
  Engine.TextBox(qdRect(0, 0, 50, 20), u"boxed", haLeft, vaTop);
  EXPECT_EQ(Engine.BeginTable(0, 0, 2), nullptr);
  EXPECT_TRUE(Engine.Items(btHeader).empty());
  Engine.EndHeader();
  Engine.EndDoc();
}

// The bands are recorded as stamp, footer, watermark, header and content, but drawn as header,
// watermark, content, footer and stamp. The drawing order therefore comes from the band and not
// from the time of recording.
TEST(Bands, EveryBandIsDrawnOnEveryPageInItsOrder) {
  TLayoutEngine Engine;
  Engine.GetPage()->SetHeaderHeight(20);
  Engine.GetPage()->SetFooterHeight(20);
  Engine.BeginDoc();
  Engine.BeginStamp();
  Engine.TextOut(0, 0, u"stamp");
  Engine.EndStamp();
  Engine.BeginFooter();
  Engine.TextOut(0, 0, u"footer");
  Engine.EndFooter();
  Engine.BeginWaterMark();
  Engine.TextOut(0, 0, u"watermark");
  Engine.EndWaterMark();
  Engine.BeginHeader();
  Engine.TextOut(0, 0, u"header");
  Engine.EndHeader();
  Engine.TextOut(0, 0, u"page 1");
  // The other four bands are not recorded again for page 2. Their items belong to the document and
  // are repeated, while the content starts empty on each page.
  Engine.NewPage();
  Engine.TextOut(0, 0, u"page 2");
  Engine.EndDoc();
  for (int32_t Page = 1; Page <= 2; ++Page) {
    const auto Drawn = Engine.TextsOn(Page);
    ASSERT_EQ(Drawn.size(), 5u);
    const std::u16string Expected[] = {u"header", u"watermark", u"page " + IntToStr(Page),
                                       u"footer", u"stamp"};
    const TqdBandType Bands[] = {btHeader, btWatermark, btContent, btFooter, btStamp};
    for (size_t I = 0; I < 5; ++I) {
      EXPECT_EQ(Drawn[I].Text, Expected[I]);
      EXPECT_EQ(Drawn[I].Band, Bands[I]);
    }
  }
}

TEST(Bands, ClearingTheHeaderReplacesItOnThePagesDrawnAfterwards) {
  TLayoutEngine Engine;
  Engine.GetPage()->SetHeaderHeight(20);
  // A page is drawn as soon as the next one begins. This is what lets page 1 keep the old header
  // although the header is cleared later in the same document.
  Engine.GetPreferences()->SetProcessAfterEachPage(true);
  Engine.BeginDoc();
  Engine.BeginHeader();
  Engine.TextOut(0, 0, u"old");
  Engine.EndHeader();
  Engine.NewPage();  // page 1 is drawn now
  Engine.ClearHeader();
  EXPECT_TRUE(Engine.Items(btHeader).empty());
  Engine.BeginHeader();
  Engine.TextOut(0, 0, u"new");
  Engine.EndHeader();
  Engine.EndDoc();
  // No content is recorded, so the two texts are the header of page 1 and the header of page 2.
  ASSERT_EQ(Engine.Texts.size(), 2u);
  EXPECT_EQ(Engine.Texts[0].Text, u"old");
  EXPECT_EQ(Engine.Texts[1].Text, u"new");
  EXPECT_EQ(Engine.Texts[1].Page, 2);
}

// Each band keeps its own paragraph offset. If the header shared the offset of the page, its line
// would push the second paragraph down by one more line.
TEST(Bands, RecordingReturnsToThePageWithItsParagraphOffset) {
  TLayoutEngine Engine;
  Engine.GetPage()->SetHeaderHeight(40);
  Engine.BeginDoc();
  Engine.BeginPara();
  Engine.TextOut(u"first paragraph");
  Engine.EndPara();
  // One paragraph of one line has been recorded, so the page's offset is now one line height.
  const double Offset = Engine.LineHeight();
  Engine.BeginHeader();
  Engine.BeginPara();
  Engine.TextOut(u"header line");
  Engine.EndPara();
  Engine.EndHeader();
  Engine.BeginPara();
  Engine.TextOut(u"second paragraph");
  Engine.EndPara();
  auto* Second = Engine.Item<TqdParagraphItem>(1);
  ASSERT_NE(Second, nullptr);
  // The content begins below the header at 40, and the first paragraph takes one line there.
  EXPECT_EQ(Second->GetY(), 40 + Offset);
  // The header keeps its own offset for the next paragraph recorded in it.
  EXPECT_EQ(Engine.GetBand(btHeader)->GetOffsetY(), Offset);
  Engine.EndDoc();
}

TEST(Bands, ABottomBorderIsOneLineAlongTheBottomMarginOfEveryPage) {
  TLayoutEngine Engine(400, 300);
  Engine.SetMargins(10, 20, 30, 40);
  TqdBorder Border;
  Border.SetDrawBottom(true);
  Border.SetWidth(3);
  Border.SetColor(clBlue);
  Border.SetStyle(psDash);
  Engine.SetPageBorder(&Border);
  Border.SetColor(clRed);  // the engine keeps its own copy
  Engine.BeginDoc();
  Engine.NewPage();
  Engine.EndDoc();
  // One side is drawn, on two pages, which gives two lines in page order.
  ASSERT_EQ(Engine.Lines.size(), 2u);
  for (int32_t Page = 1; Page <= 2; ++Page) {
    const auto& Line = Engine.Lines[Page - 1];
    EXPECT_EQ(Line.Page, Page);
    EXPECT_EQ(Line.X1, 10);
    // The line stops at the right margin, 400 - 30 = 370, and lies on the bottom margin, 300 - 40
    // = 260.
    EXPECT_EQ(Line.X2, 370);
    EXPECT_EQ(Line.Y1, 260);
    EXPECT_EQ(Line.Y2, 260);
    EXPECT_EQ(Line.Color, clBlue);
    EXPECT_EQ(Line.Width, 3);
    EXPECT_EQ(Line.Style, psDash);
  }
}

TEST(Bands, AllFourBorderSidesFollowTheMarginsInTheirOrder) {
  TLayoutEngine Engine(400, 300);
  Engine.SetMargins(10, 20, 30, 40);
  Engine.GetPageBorder()->SetDrawLeft(true);
  Engine.GetPageBorder()->SetDrawRight(true);
  Engine.GetPageBorder()->SetDrawTop(true);
  Engine.GetPageBorder()->SetDrawBottom(true);
  Engine.BeginDoc();
  Engine.EndDoc();
  ASSERT_EQ(Engine.Lines.size(), 4u);
  // Each row is X1, Y1, X2, Y2, in the drawing order left, right, top, bottom. The sides meet at
  // the corners (10, 20) and (370, 260) of the margin area.
  const double Expected[4][4] = {
      {10, 20, 10, 260}, {370, 20, 370, 260}, {10, 20, 370, 20}, {10, 260, 370, 260}};
  for (size_t I = 0; I < 4; ++I) {
    const auto& L = Engine.Lines[I];
    EXPECT_EQ((std::vector<double>{L.X1, L.Y1, L.X2, L.Y2}),
              (std::vector<double>(Expected[I], Expected[I] + 4)));
  }
}

// Before BeginDoc the band calls neither switch the band nor keep the text, so the document opens
// in the content band with an empty header.
TEST(Bands, CallsOutsideADocumentDoNothing) {
  TLayoutEngine Engine;
  Engine.BeginHeader();
  Engine.TextOut(0, 0, u"x");
  Engine.EndHeader();
  Engine.ClearHeader();
  Engine.BeginDoc();
  EXPECT_EQ(Engine.GetBandType(), btContent);
  EXPECT_TRUE(Engine.Items(btHeader).empty());
  Engine.EndDoc();
}

}  // namespace
