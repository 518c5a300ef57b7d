// Word wrapping: where lines break (exact fit, one unit narrower, blanks, hard breaks with
// their CR LF), how a word wider than a line is split, the stop when not one character fits,
// continuation of existing lines, and the automatic width.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layout_engine.h"

namespace {

std::vector<std::u16string> LinesOf(const TWideStrings& Lines) {
  std::vector<std::u16string> Result;
  for (int32_t I = 0; I < Lines.Count(); ++I) Result.push_back(Lines.Get(I));
  return Result;
}

class Wrap : public ::testing::Test {
 protected:
  std::vector<std::u16string> WrapText(const std::u16string& Text, double Width) {
    TWideStrings Lines;
    Engine.WrapTextIntoLines(Text, Width, Width, &Lines, false, Engine.GetFont());
    return LinesOf(Lines);
  }
  TLayoutEngine Engine;
};

using TLines = std::vector<std::u16string>;

TEST_F(Wrap, WordsStayOnALineThatTheyFillExactly) {
  // A word carries its trailing blank; the line's space shrinks by each word's own width.
  const double Exact = Engine.Width(u"Hello ") + Engine.Width(u"world");
  EXPECT_EQ(WrapText(u"Hello world", Exact), TLines({u"Hello world"}));
  EXPECT_EQ(WrapText(u"Hello world", Exact - 1), TLines({u"Hello ", u"world"}));
}

TEST_F(Wrap, HardBreaksKeepTheirCRLFAndLeaveNoEmptyLastLine) {
  const double Wide = 1000;
  struct Case {
    std::u16string Text;
    TLines Expected;
  } Cases[] = {
      {u"ab\r\ncd", {u"ab\r\n", u"cd"}},
      {u"ab\r\n", {u"ab\r\n"}},
      {u"ab\r\n\r\ncd", {u"ab\r\n", u"\r\n", u"cd"}},
      {u"ab\ncd", {u"ab\r\n", u"cd"}},
      {u"", {}},
      // Two blanks in a row: the second starts the next word.
      {u"ab  cd", {u"ab  cd"}},
  };
  for (const Case& C : Cases) EXPECT_EQ(WrapText(C.Text, Wide), C.Expected);
  // The line after a hard break has the full width, and the second blank opens a word.
  const double Narrow = std::max(Engine.Width(u"ab "), Engine.Width(u" cd"));
  EXPECT_EQ(WrapText(u"ab  cd", Narrow), TLines({u"ab ", u" cd"}));
}

TEST_F(Wrap, AWordWiderThanALineIsCutIntoPiecesThatFit) {
  const std::u16string Word = u"abcdefghijklmnopqrstuvwxyz";
  const double Width = Engine.Width(u"abcdefg");
  // A short word first: the pieces still start lines of their own.
  const TLines Result = WrapText(u"x " + Word, Width);
  ASSERT_GE(Result.size(), 4u);
  EXPECT_EQ(Result[0], u"x ");
  std::u16string Joined;
  for (size_t I = 1; I < Result.size(); ++I) {
    EXPECT_LE(Engine.Width(Result[I]), Width) << WideToUtf8(Result[I]);
    // Each piece but the last is the longest that fits.
    if (I + 1 < Result.size()) {
      EXPECT_GT(Engine.Width(Result[I] + Result[I + 1].substr(0, 1)), Width);
    }
    Joined += Result[I];
  }
  EXPECT_EQ(Joined, Word);
}

TEST_F(Wrap, WrappingStopsWhenNotOneCharacterFits) {
  const double Width = Engine.Width(u"i ");
  ASSERT_GT(Engine.Width(u"W"), Width);
  EXPECT_EQ(WrapText(u"i Wi i i", Width), TLines({u"i "}));
  EXPECT_EQ(WrapText(u"Wide text", 1), TLines());
}

TEST_F(Wrap, NoLinesWithoutWidth) {
  TWideStrings Lines;
  EXPECT_EQ(Engine.WrapTextIntoLines(u"some text", -2.5, 10, &Lines, false, Engine.GetFont()), -2);
  EXPECT_EQ(Lines.Count(), 0);
  EXPECT_EQ(Engine.WrapTextIntoLines(u"some text", 40.5, 40.5, &Lines, false, Engine.GetFont()),
            40);
}

TEST_F(Wrap, NewTextContinuesTheLastLine) {
  TWideStrings Lines;
  TFont* Font = Engine.GetFont();
  const double Width = Engine.Width(u"two ") + Engine.Width(u"three") + 1;
  // The first line of the list has its own width.
  Engine.WrapTextIntoLines(u"one ", Width, Engine.Width(u"one ") + 1, &Lines, false, Font);
  Engine.WrapTextIntoLines(u"two three", Width, Engine.Width(u"one ") + 1, &Lines, false, Font);
  EXPECT_EQ(LinesOf(Lines), TLines({u"one ", u"two three"}));
  Engine.WrapTextIntoLines(u" four", Width, 0, &Lines, false, Font);
  EXPECT_EQ(LinesOf(Lines), TLines({u"one ", u"two three", u" four"}));
  // After a hard break new text starts the next line.
  TWideStrings Broken;
  Engine.WrapTextIntoLines(u"end\r\n", 1000, 1000, &Broken, false, Font);
  Engine.WrapTextIntoLines(u"next", 1000, 1000, &Broken, false, Font);
  EXPECT_EQ(LinesOf(Broken), TLines({u"end\r\n", u"next"}));
}

TEST_F(Wrap, AutoResizeKeepsTheTextWholeAndMeasuresIt) {
  TWideStrings Lines;
  Lines.Add(u"old");
  Engine.GetPen()->SetWidth(3);
  const int32_t Result =
      Engine.WrapTextIntoLines(u"a long cell text", 10, 10, &Lines, true, Engine.GetFont());
  EXPECT_EQ(LinesOf(Lines), TLines({u"a long cell text"}));
  EXPECT_EQ(Result, Engine.Width(u"a long cell text ") + 6);
  Engine.WrapTextIntoLines(u"", 10, 10, &Lines, true, Engine.GetFont());
  EXPECT_EQ(Lines.Count(), 0);
}

}  // namespace
