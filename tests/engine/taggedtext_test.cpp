// Tagged text: the segments and styles HTMLTextOut records for tags, unclosed and lower-case
// tags, blanks inside tags and escaped brackets; the pen position, the units and the band.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <qd/qdConsts3.h>
#include "items_engine.h"

namespace {

// The tests let HTMLTextOut queue text items in an open document and then read them back by index,
// so the order of the items matters as much as their content. TTaggedEngine makes HTMLTextOut
// callable from the tests and reduces the items to their first lines and font styles. Items hold
// the style of their own segment, while the engine's font has to end up with the style it had
// before the call.
class TTaggedEngine : public TItemsEngine {
 public:
  using TItemsEngine::TItemsEngine;
  using TqdCustomDocumentEngine::HTMLTextOut;

  // Works only while the document holds nothing but text items, because the result of the cast is
  // used without a check.
  std::vector<std::u16string> Segments() {
    std::vector<std::u16string> S;
    for (TqdDocumentItem* Item : Items()) S.push_back(dynamic_cast<TqdTextItem*>(Item)->GetLines()->Get(0));
    return S;
  }
  TFontStyles StyleOf(size_t Index) { return Item<TqdTextItem>(Index)->GetFont()->GetStyle(); }
};

using TSegments = std::vector<std::u16string>;

TEST(HTMLTextOut, BoldWordGivesThreeItemsAndTheFontIsPlainAfterwards) {
  TTaggedEngine Engine;
  Engine.BeginDoc();
  // Each tag ends the segment before it, even an empty one: nothing stands before the opening tag
  // and nothing after the closing one, hence the empty items on both sides.
  Engine.HTMLTextOut(10, 20, u"<B>word</B>");
  ASSERT_EQ(Engine.Segments(), (TSegments{u"", u"word", u""}));
  EXPECT_TRUE(Engine.StyleOf(0).Empty());
  EXPECT_EQ(Engine.StyleOf(1), TFontStyles{fsBold});
  EXPECT_TRUE(Engine.StyleOf(2).Empty());
  TFont Bold;
  // The width is measured with a bold copy, as the engine's font is plain again by now and could
  // give another width.
  Bold.Assign(Engine.GetFont());
  Bold.SetStyle(TFontStyles{fsBold});
  const double WordWidth = Engine.TextSize(u"word", &Bold).cx;
  EXPECT_EQ(Engine.Item<TqdTextItem>(0)->GetX(), 10);
  EXPECT_EQ(Engine.Item<TqdTextItem>(1)->GetX(), 11);  // the empty item is 1 wide
  EXPECT_EQ(Engine.Item<TqdTextItem>(2)->GetX(), 11 + WordWidth);
  for (size_t I = 0; I < 3; ++I) EXPECT_EQ(Engine.Item<TqdTextItem>(I)->GetY(), 20);
  EXPECT_TRUE(Engine.GetFont()->GetStyle().Empty());
  Engine.EndDoc();
}

TEST(HTMLTextOut, TagsAndEscapes) {
  // Styles[I] belongs to Segments[I]. A tag closes one segment and opens the next, so the four
  // tags of "styles add up" give five segments.
  struct TCase {
    const char* Name;
    std::u16string Text;
    TSegments Segments;
    std::vector<TFontStyles> Styles;
  } Cases[] = {
      {"unclosed italic", u"a<I>b", {u"a", u"b"}, {{}, {fsItalic}}},
      {"lower-case tags", u"<b>x</b>y", {u"", u"x", u"y"}, {{}, {fsBold}, {}}},
      {"styles add up", u"<B><u>x</B>y</U>", {u"", u"", u"x", u"y", u""},
       {{}, {fsBold}, {fsBold, fsUnderline}, {fsUnderline}, {}}},
      {"strike-out", u"<S>x</s>", {u"", u"x", u""}, {{}, {fsStrikeOut}, {}}},
      {"a tag with a blank is no tag", u"<B >x", {u"", u"B x"}, {{}, {}}},
      {"a tag without its end is text", u"ab<B", {u"ab", u"B"}, {{}, {}}},
      {"unknown tags are ignored", u"a<P>b<br>c", {u"a", u"b", u"c"}, {{}, {}, {}}},
      {"a slash escapes brackets", u"a/<b/>c", {u"a<b>c"}, {{}}},
      {"two slashes give one and do not escape", u"a//<B>b", {u"a/", u"b"}, {{}, {fsBold}}},
      {"a lone slash vanishes", u"a/b", {u"ab"}, {{}}},
      {"an unescaped closing bracket is dropped", u"a>b", {u"ab"}, {{}}},
      {"empty text gives one empty item", u"", {u""}, {{}}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A new engine for each case keeps the items of one case out of the segments of the next.
    TTaggedEngine Engine;
    Engine.BeginDoc();
    Engine.HTMLTextOut(0, 0, Case.Text);
    // Has to stop the test on a mismatch, since the loop below reads items by the index of the
    // expected styles.
    ASSERT_EQ(Engine.Segments(), Case.Segments);
    for (size_t I = 0; I < Case.Styles.size(); ++I) EXPECT_EQ(Engine.StyleOf(I), Case.Styles[I]) << I;
    EXPECT_TRUE(Engine.GetFont()->GetStyle().Empty());
    Engine.EndDoc();
  }
}

TEST(HTMLTextOut, OnlyStylesSwitchedOnByATagAreSwitchedOff) {
  TTaggedEngine Engine;
  Engine.GetFont()->SetStyle(TFontStyles{fsItalic});
  Engine.BeginDoc();
  Engine.HTMLTextOut(0, 0, u"<B>x");
  // Item 0 is the empty segment before the tag; item 1 holds the x, with bold added to the italic
  // set beforehand.
  EXPECT_EQ(Engine.StyleOf(1), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(Engine.GetFont()->GetStyle(), TFontStyles{fsItalic});
  Engine.EndDoc();
}

TEST(HTMLTextOut, PositionFollowsTheUnitAndTheBandAndTheUnitIsRestored) {
  TTaggedEngine Engine(800, 600, 20);
  Engine.GetPage()->SetHeaderHeight(30);
  Engine.BeginDoc();
  // Positions count from the corner of the band, so its offset is added to each expected value
  // below.
  const TqdRect Band = Engine.GetBandRect();
  Engine.SetMeasurementUnit(muInches);
  Engine.HTMLTextOut(1, 1, u"inch");
  EXPECT_EQ(Engine.GetMeasurementUnit(), muInches);
  Engine.SetMeasurementUnit(muPoints);
  // 36 points are half an inch and 72 a whole one; in twips, 1440 make an inch.
  Engine.HTMLTextOut(36, 72, u"points");
  Engine.SetMeasurementUnit(muTwips);
  Engine.HTMLTextOut(1440, 720, u"twips");
  Engine.SetMeasurementUnit(muMM);
  Engine.HTMLTextOut(25.4, 0, u"mm");
  ASSERT_EQ(Engine.Items().size(), 4u);
  const double Expected[][2] = {
      {1.0, 1.0}, {0.5, 1.0}, {1.0, 0.5}, {1.0, 0.0}};  // inches from the band's corner
  for (size_t I = 0; I < 4; ++I) {
    EXPECT_NEAR(Engine.Item<TqdTextItem>(I)->GetX(), Band.Left + Expected[I][0] * CPixelsPerInch, 1e-3) << I;
    EXPECT_NEAR(Engine.Item<TqdTextItem>(I)->GetY(), Band.Top + Expected[I][1] * CPixelsPerInch, 1e-3) << I;
  }
  EXPECT_EQ(Engine.GetMeasurementUnit(), muMM);
  Engine.EndDoc();
}

TEST(HTMLTextOut, InputResolutionScalesPixelsOnly) {
  TTaggedEngine Engine;
  // With twice the resolution an input pixel counts half: 100 becomes 50.
  Engine.SetInputXRes(2 * CPixelsPerInch);
  Engine.SetInputYRes(2 * CPixelsPerInch);
  Engine.BeginDoc();
  Engine.HTMLTextOut(100, 50, u"pixels");
  Engine.TextOut(100, 50, u"pixels");
  Engine.SetMeasurementUnit(muInches);
  Engine.HTMLTextOut(1, 1, u"inch");
  Engine.TextOut(1, 1, u"inch");
  ASSERT_EQ(Engine.Items().size(), 4u);
  EXPECT_EQ(Engine.Item<TqdTextItem>(0)->GetX(), 50);
  // Items 0 and 2 come from HTMLTextOut, each followed by the TextOut item with the same
  // arguments, so both calls must convert alike.
  for (size_t I : {0u, 2u}) {
    EXPECT_DOUBLE_EQ(Engine.Item<TqdTextItem>(I)->GetX(), Engine.Item<TqdTextItem>(I + 1)->GetX());
    EXPECT_DOUBLE_EQ(Engine.Item<TqdTextItem>(I)->GetY(), Engine.Item<TqdTextItem>(I + 1)->GetY());
  }
  EXPECT_DOUBLE_EQ(Engine.Item<TqdTextItem>(2)->GetX(), CPixelsPerInch);
  Engine.EndDoc();
}

TEST(HTMLTextOut, SegmentsStartingOutsideTheBandAreDropped) {
  TTaggedEngine Engine(200, 100);
  Engine.BeginDoc();
  // The first segment starts inside at 150 and is kept although it is long; the bold one would
  // start after it, beyond the width of 200.
  Engine.HTMLTextOut(150, 10, u"a long first segment<B>bold");
  EXPECT_EQ(Engine.Segments(), TSegments{u"a long first segment"});
  Engine.HTMLTextOut(250, 10, u"outside");
  // The bottom edge itself is already outside: 100 is the full height.
  Engine.HTMLTextOut(10, 100, u"below");
  EXPECT_EQ(Engine.Items().size(), 1u);
  EXPECT_TRUE(Engine.GetFont()->GetStyle().Empty());
  Engine.EndDoc();

  // After EndDoc there is no content band to write to, yet the italic of the unclosed tag must not
  // stay in the font.
  Engine.HTMLTextOut(10, 10, u"<I>no document");
  EXPECT_EQ(Engine.GetBand(btContent), nullptr);
  EXPECT_TRUE(Engine.GetFont()->GetStyle().Empty());
}

}  // namespace
