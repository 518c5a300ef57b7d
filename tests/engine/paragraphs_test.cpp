// Paragraphs: text flowing down the band, continuation pieces on the pages that follow (their
// line counts and positions), the free height reported, pagination switched off, the footer
// and other bands that cannot continue, alignment, line spacing, indents, and bands without
// room.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layout_engine.h"

namespace {

// A page as wide as one word a line and ALines line heights high, no margins.
class Paragraphs : public ::testing::Test {
 protected:
  // The five extra pixels leave no room for a second word, so the number of words equals the
  // number of lines. A fraction in ALines gives a height that is no exact multiple: 10.5 holds ten
  // lines with half a line to spare. Word and LH are empty and zero until this runs.
  void SetPage(double ALines) {
    Word = u"abcdefgh ";
    LH = Engine.LineHeight();
    Engine.GetPage()->SetWidth(Engine.Width(Word) + 5);
    Engine.GetPage()->SetHeight(ALines * LH);
  }
  // N words, each filling one line.
  std::u16string Words(int N) const {
    std::u16string Text;
    for (int I = 0; I < N; ++I) Text += Word;
    return Text;
  }
  TLayoutEngine Engine;
  std::u16string Word;
  double LH = 0;
};

// The blank at the end of the first text must survive, because the two calls are joined before the
// lines are broken.
TEST_F(Paragraphs, TwoTextsFlowAsOneText) {
  Engine.BeginDoc();
  Engine.BeginPara();
  Engine.TextOut(u"Hello ");
  Engine.TextOut(u"world");
  Engine.EndPara();
  auto* Para = Engine.Item<TqdParagraphItem>(0);
  ASSERT_NE(Para, nullptr);
  ASSERT_EQ(Para->GetLines()->Count(), 1);
  EXPECT_EQ(Para->GetLines()->Get(0), u"Hello world");
  Engine.EndDoc();
}

TEST_F(Paragraphs, AParagraphOfThreeBandHeightsEndsOnTheThirdFollowingPage) {
  SetPage(10.5);  // ten lines fit
  Engine.BeginDoc();
  Engine.BeginPara();
  // The value returned is the height left below the last piece, on the page where the text ended:
  // 10.5 - 3 = 7.5 lines.
  const double Free = Engine.TextOut(Words(31));
  // The last piece holds 3 lines.
  EXPECT_DOUBLE_EQ(Free, 10.5 * LH - 3 * LH);
  Engine.EndPara();
  EXPECT_EQ(Engine.GetPageCount(), 4);
  // The next paragraph starts below the last piece.
  Engine.BeginPara();
  Engine.TextOut(u"after");
  Engine.EndPara();
  EXPECT_EQ(Engine.Item<TqdParagraphItem>(1)->GetY(), 3 * LH);
  Engine.EndDoc();
  // The first continuation takes the first piece's 21 overflowing lines; each later one takes
  // one line more than its predecessor's overflow: 31 = 10 + 9 + 9 + 3.
  const size_t Expected[] = {10, 9, 9, 3 + 1};
  // Page four has four texts: the three lines of the last piece and the single line of the
  // paragraph that follows it.
  for (int32_t Page = 1; Page <= 4; ++Page) {
    const auto Drawn = Engine.TextsOn(Page);
    EXPECT_EQ(Drawn.size(), Expected[Page - 1]) << "page " << Page;
    // This must stop the test on an empty page, since the next two checks read the first element.
    ASSERT_FALSE(Drawn.empty());
    EXPECT_EQ(Drawn[0].Y, 0);
    EXPECT_EQ(Drawn[0].Text, Word);
  }
}

TEST_F(Paragraphs, WithoutPaginationOnlyTheFirstPieceIsDrawn) {
  SetPage(10.5);
  Engine.SetAutoPaginate(false);
  Engine.BeginDoc();
  Engine.BeginPara();
  // The height reported is the same 7.5 lines as with pagination, although no page is added and 21
  // of the 31 lines are never drawn.
  EXPECT_DOUBLE_EQ(Engine.TextOut(Words(31)), 7.5 * LH);
  Engine.EndPara();
  EXPECT_EQ(Engine.GetPageCount(), 1);
  Engine.EndDoc();
  EXPECT_EQ(Engine.Texts.size(), 10u);
}

TEST_F(Paragraphs, AParagraphThatFillsTheBandExactlyGetsAnEmptyContinuation) {
  SetPage(10);
  Engine.BeginDoc();
  Engine.BeginPara();
  // Ten lines fill the ten-line band to its end. The engine still opens a second page with a piece
  // that has no lines, so the free height is that of a whole band rather than zero.
  EXPECT_DOUBLE_EQ(Engine.TextOut(Words(10)), 10 * LH);
  Engine.EndPara();
  EXPECT_EQ(Engine.GetPageCount(), 2);
  Engine.EndDoc();
  EXPECT_EQ(Engine.TextsOn(1).size(), 10u);
  EXPECT_TRUE(Engine.TextsOn(2).empty());
}

TEST_F(Paragraphs, ABandDrawnOnEveryPageKeepsOnlyTheLinesThatFit) {
  for (TqdBandType Band : {btFooter, btHeader}) {
    // This engine and the LH below hide the fixture's members, because each band needs a fresh
    // document.
    TLayoutEngine Engine;
    const double LH = Engine.LineHeight();
    // Two and a half line heights hold two lines, so three of the five words are dropped rather
    // than moved to another page.
    Engine.GetPage()->SetFooterHeight(2.5 * LH);
    Engine.GetPage()->SetHeaderHeight(2.5 * LH);
    Engine.GetPage()->SetWidth(Engine.Width(u"abcdefgh ") + 5);
    Engine.BeginDoc();
    Band == btFooter ? Engine.BeginFooter() : Engine.BeginHeader();
    Engine.BeginPara();
    // Text that does not fit in such a band makes TextOut return -1, converted to the current
    // unit. Measuring in millimetres makes that conversion visible; in pixels a plain -1 could
    // pass.
    Engine.SetMeasurementUnit(muMM);
    EXPECT_DOUBLE_EQ(Engine.TextOut(u"abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh"),
                     -1 / Engine.GetNativeConversionFactor());
    Engine.SetMeasurementUnit(muPixels);
    Engine.EndPara();
    Band == btFooter ? Engine.EndFooter() : Engine.EndHeader();
    EXPECT_EQ(Engine.GetPageCount(), 1);
    EXPECT_EQ(Engine.Item<TqdParagraphItem>(0, Band)->GetLines()->Count(), 2);
    Engine.EndDoc();
    EXPECT_EQ(Engine.Texts.size(), 2u);
  }
}

TEST_F(Paragraphs, LinesAreAlignedInTheWidthBetweenTheIndents) {
  struct Case {
    TqdHAlignment Alignment;
  } Cases[] = {{haLeft}, {haRight}, {haCenter}, {haJustify}};
  for (const Case& C : Cases) {
    TLayoutEngine Engine(300, 300);
    Engine.SetMargins(10, 0, 20, 0);
    Engine.GetTextFormatting()->SetLeftIndent(15);
    Engine.GetTextFormatting()->SetRightIndent(25);
    Engine.GetTextFormatting()->SetAlignment(C.Alignment);
    Engine.BeginDoc();
    Engine.BeginPara();
    Engine.TextOut(u"the quick brown fox jumps over the lazy dog again and again");
    Engine.EndPara();
    auto* Para = Engine.Item<TqdParagraphItem>(0);
    // Margins and indents both narrow the line: 300 - 10 - 20 - 15 - 25 = 230. The same numbers
    // put the left edge used below at 10 + 15 = 25.
    const double Width = 300 - 10 - 20 - 15 - 25;
    EXPECT_EQ(Para->GetWidth(), Width);
    // The lines are copied before EndDoc, because the paragraph item cannot be relied on once the
    // document has ended.
    std::vector<std::u16string> Lines;
    for (int32_t I = 0; I < Para->GetLines()->Count(); ++I)
      Lines.push_back(Para->GetLines()->Get(I));
    const auto Count = static_cast<int32_t>(Lines.size());
    // Justified text needs at least two lines here, since the last line is treated differently
    // from those before it.
    ASSERT_GE(Count, 2);
    Engine.EndDoc();
    ASSERT_EQ(Engine.Texts.size(), Lines.size());
    for (int32_t I = 0; I < Count; ++I) {
      const std::u16string& Line = Lines[I];
      const auto& Drawn = Engine.Texts[I];
      const double Left = 10 + 15;
      if (C.Alignment == haRight) {
        // A line that ends in a blank ends one blank left of the edge.
        EXPECT_DOUBLE_EQ(Drawn.X + Engine.Width(Line), Left + Width);
      } else if (C.Alignment == haCenter) {
        // The measured width includes a blank at the end of the line, so such a line sits slightly
        // left of the true centre.
        EXPECT_DOUBLE_EQ(Drawn.X, Left + (Width - Engine.Width(Line)) / 2);
      } else {
        EXPECT_EQ(Drawn.X, Left);
      }
      EXPECT_EQ(Drawn.Alignment, C.Alignment);
      // Justifying pads a line with extra characters, so the drawn text is longer than the stored
      // one. The last line of the paragraph stays as it is, as do the lines of the other
      // alignments.
      if (C.Alignment == haJustify && I < Count - 1)
        EXPECT_GT(Drawn.Text.size(), Line.size());
      else
        EXPECT_EQ(Drawn.Text, Line);
    }
  }
}

TEST_F(Paragraphs, DoubleLineSpacingDoublesTheDistanceAndTheOffset) {
  Engine.GetTextFormatting()->SetLineSpacing(2.0);
  Engine.GetPage()->SetWidth(Engine.Width(u"abcdefgh ") + 5);
  const double LH = Engine.LineHeight();
  Engine.BeginDoc();
  Engine.BeginPara();
  Engine.TextOut(u"abcdefgh abcdefgh abcdefgh");
  Engine.EndPara();
  Engine.BeginPara();
  Engine.TextOut(u"next");
  Engine.EndPara();
  // Three lines at double spacing take six line heights, and the next paragraph starts right
  // there.
  EXPECT_EQ(Engine.Item<TqdParagraphItem>(0)->GetHeight(), 3 * 2 * LH);
  EXPECT_EQ(Engine.Item<TqdParagraphItem>(1)->GetY(), 3 * 2 * LH);
  Engine.EndDoc();
  ASSERT_EQ(Engine.Texts.size(), 4u);
  // The first text is drawn at 0, so the added space falls below a line and not above it. The
  // fourth text, from the second paragraph, continues the same steps at 6 line heights.
  for (size_t I = 0; I < 4; ++I) EXPECT_EQ(Engine.Texts[I].Y, I * 2 * LH);
}

TEST_F(Paragraphs, EveryPieceStartsWithTheFirstLineIndent) {
  SetPage(3.5);
  // The page grows by the indent, so that the indented first line still has room for its word.
  Engine.GetPage()->SetWidth(Engine.GetPage()->GetWidth() + 20);
  Engine.GetTextFormatting()->SetFirstLineIndent(20);
  Engine.BeginDoc();
  Engine.BeginPara();
  // Three lines fit on the first page, which leaves lines for the second. That piece starts in the
  // middle of the paragraph and is indented all the same.
  Engine.TextOut(Words(5));
  Engine.EndPara();
  EXPECT_EQ(Engine.GetPageCount(), 2);
  Engine.EndDoc();
  for (int32_t Page = 1; Page <= 2; ++Page) {
    const auto Drawn = Engine.TextsOn(Page);
    ASSERT_GE(Drawn.size(), 2u);
    EXPECT_EQ(Drawn[0].X, 20);
    EXPECT_EQ(Drawn[1].X, 0);
  }
}

TEST_F(Paragraphs, SpaceBeforeBelowTheBandStartsTheParagraphOnALaterPage) {
  Engine.GetPage()->SetHeight(200);
  // The space is larger than the 200-pixel page, and what is left of it carries over: 300 - 200 =
  // 100 pixels down page two.
  Engine.GetTextFormatting()->SetBeforeSpace(300);
  Engine.BeginDoc();
  Engine.BeginPara();
  Engine.TextOut(u"late");
  Engine.EndPara();
  EXPECT_EQ(Engine.GetPageCount(), 2);
  EXPECT_EQ(Engine.Item<TqdParagraphItem>(0)->GetY(), 100);
  Engine.EndDoc();
}

TEST_F(Paragraphs, AParagraphBegunAtAPositionStartsThereAfterItsSpaceBefore) {
  Engine.SetMargins(10, 20, 10, 20);
  Engine.GetTextFormatting()->SetBeforeSpace(5);
  LH = Engine.LineHeight();
  Engine.BeginDoc();
  for (const std::u16string Text : {u"first", u"placed", u"after"}) {
    if (Text == u"placed")
      Engine.BeginPara(100);
    else
      Engine.BeginPara();
    Engine.TextOut(Text);
    Engine.EndPara();
  }
  ASSERT_EQ(Engine.Items().size(), 3u);
  // The top margin of 20 and the space before of 5 give 25. A position passed to BeginPara counts
  // from the margin, hence 20 + 100 + 5 = 125. The third paragraph follows the placed one: 125 +
  // LH + 5.
  EXPECT_DOUBLE_EQ(Engine.Item<TqdParagraphItem>(0)->GetY(), 25);
  EXPECT_DOUBLE_EQ(Engine.Item<TqdParagraphItem>(1)->GetY(), 125);
  EXPECT_DOUBLE_EQ(Engine.Item<TqdParagraphItem>(2)->GetY(), 130 + LH);
  // A position that is no place in the band opens no paragraph.
  for (const double Bad : {-1.0, std::nan(""), HUGE_VAL}) {
    Engine.BeginPara(Bad);
    EXPECT_EQ(Engine.TextOut(u"nowhere"), 0) << Bad;
    // EndPara must cope with having no open paragraph, because the rejected BeginPara opened none.
    Engine.EndPara();
  }
  EXPECT_EQ(Engine.Items().size(), 3u);
  EXPECT_EQ(Engine.GetPageCount(), 1);
  Engine.EndDoc();
}

TEST_F(Paragraphs, ABandWithoutRoomTakesNoParagraph) {
  // The header and footer take the whole page: the content band has no height. The margins
  // take its whole width in the second case.
  for (int Case = 0; Case < 2; ++Case) {
    // In the first case 60 + 40 uses up the height of 100, in the second 120 + 80 uses up the
    // width of 200.
    TLayoutEngine Engine(200, 100);
    if (Case == 0) {
      Engine.GetPage()->SetHeaderHeight(60);
      Engine.GetPage()->SetFooterHeight(40);
    } else {
      Engine.SetMargins(120, 0, 80, 0);
    }
    Engine.BeginDoc();
    Engine.BeginPara();
    EXPECT_EQ(Engine.TextOut(u"nowhere to go"), 0);
    Engine.EndPara();
    // A new page would have just as little room, so going on to further pages would never place
    // the text.
    EXPECT_EQ(Engine.GetPageCount(), 1);
    EXPECT_TRUE(Engine.Items().empty());
    Engine.EndDoc();
  }
}

TEST_F(Paragraphs, FormattingIsTakenInTheMeasurementUnit) {
  Engine.SetMeasurementUnit(muInches);
  TqdTextFormatting Given;
  Given.SetLeftIndent(0.5);
  Given.SetLineSpacing(1.5);
  Given.SetAlignment(haCenter);
  // The lengths in Given are read in the engine's current unit, so the unit has to be set first.
  Engine.SetTextFormatting(&Given);
  EXPECT_DOUBLE_EQ(Engine.GetTextFormatting()->GetLeftIndent(), 0.5);
  // Line spacing is a factor and not a length, so it must come back unconverted.
  EXPECT_DOUBLE_EQ(Engine.GetTextFormatting()->GetLineSpacing(), 1.5);
  EXPECT_EQ(Engine.GetTextFormatting()->GetAlignment(), haCenter);
  Engine.SetMeasurementUnit(muPixels);
  // Half an inch at 96 pixels per inch is 48 pixels.
  EXPECT_DOUBLE_EQ(Engine.GetTextFormatting()->GetLeftIndent(), 48);
}

TEST_F(Paragraphs, TextOutsideAParagraphIsIgnoredAndAnOpenOneIsReleasedAtTheEnd) {
  Engine.BeginDoc();
  // Without an open paragraph the text is dropped and the height returned is 0.
  EXPECT_EQ(Engine.TextOut(u"nothing open"), 0);
  Engine.BeginPara();
  Engine.TextOut(Words(200));
  Engine.EndDoc();  // the open paragraph and its continuations are freed
  EXPECT_TRUE(Engine.Texts.empty());
}

}  // namespace
