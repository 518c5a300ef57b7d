/*
 * Feeds RTF held in strings to ReadRtf and checks the QTextDocument that comes back: its text by
 * paragraph, the format of single characters, and the alignment of blocks. Damaged data must still
 * yield the text that can be read, while foreign data, too many bytes or too many paragraphs must
 * end in an EParserError. The helpers turn a document into one comparable string and look up
 * formats by position, so the format checks first make sure that the text is as expected.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <string>

#include <qd/resourcelimits.h>
#include <qd/rtfreader.h>
#include <qd/screen.h>
#include "scopedlimit.h"

namespace {

std::unique_ptr<QTextDocument> Read(const std::string& Rtf) {
  // The document works with fonts, for which Qt needs an application object, so this comes before
  // the reading.
  EnsureGuiApplication();
  return ReadRtf(Rtf.data(), Rtf.size());
}

// The paragraphs of a document, each block's raw text, separated by '|'.
std::u16string Paragraphs(const QTextDocument& Document) {
  std::u16string S;
  for (QTextBlock B = Document.begin(); B.isValid(); B = B.next()) {
    // The separator precedes every block but the first, so an empty paragraph shows as two bars in
    // a row, as in "one||two".
    if (B != Document.begin()) S += u'|';
    S += B.text().toStdU16String();
  }
  return S;
}

// The character format of the character at Pos.
QTextCharFormat FormatAt(QTextDocument& Document, int Pos) {
  QTextCursor Cursor(&Document);
  // A cursor stands between characters and reports the format of the one before it, hence the
  // position after Pos.
  Cursor.setPosition(Pos + 1);
  return Cursor.charFormat();
}

struct TTextCase {
  const char* Name;
  std::string Rtf;
  std::u16string Text;
};

TEST(ReadRtf, TextOfControlWordsSymbolsAndEscapes) {
  const TTextCase Cases[] = {
      {"plain", R"({\rtf1\ansi Hello world})", u"Hello world"},
      {"paragraphs", R"({\rtf1 one\par two\par three})", u"one|two|three"},
      {"final par adds no paragraph", R"({\rtf1 one\par two\par})", u"one|two"},
      {"empty paragraph kept", R"({\rtf1 one\par\par two})", u"one||two"},
      {"line and tab", R"({\rtf1 a\line b\tab c})", u"a\u2028b\tc"},
      {"literal braces and backslash", R"({\rtf1 \{x\}\\})", u"{x}\\"},
      {"space after word is a delimiter", "{\\rtf1 \\b bold\\b0  next}", u"bold next"},
      {"line ends in the data are ignored", "{\\rtf1 ab\r\ncd}", u"abcd"},
      {"hex bytes are Windows-1252", R"({\rtf1 caf\'e9 \'80})", u"caf\u00e9 \u20ac"},
      {"unicode with one fallback", R"({\rtf1 \u1488?\u1489?})", u"\u05d0\u05d1"},
      {"unicode fallback of two hex bytes", R"({\rtf1\uc2 \u1488\'e0\'e0x})", u"\u05d0x"},
      {"negative unicode", R"({\rtf1 \u-4064?})", u"\uf020"},
      {"uc0 skips nothing", R"({\rtf1\uc0 \u65 B})", u"AB"},
      {"symbol words", R"({\rtf1 \emdash\bullet\lquote\rquote\~})", u"\u2014\u2022\u2018\u2019\u00a0"},
      {"unknown words are skipped", R"({\rtf1\foo\barbaz-12 x\qux y})", u"xy"},
      {"ignorable destination", R"({\rtf1 a{\*\unknown hidden {nested}}b})", u"ab"},
      {"style sheet and info", R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}}body})", u"body"},
      {"field keeps its result", R"({\rtf1{\field{\*\fldinst HYPERLINK x}{\fldrslt link}}})", u"link"},
      {"binary data is skipped", "{\\rtf1 a\\bin3 {}\\b}", u"ab"},
      {"picture data is skipped", R"({\rtf1 a{\pict\pngblip 89504e47}b})", u"ab"},
      {"font and colour tables are not text",
       R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red1\green2\blue3;}x})", u"x"},
  };
  for (const TTextCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Paragraphs(*Read(Case.Rtf)), Case.Text);
  }
}

TEST(ReadRtf, CharacterFormatsFollowGroupsAndTables) {
  auto Doc = Read(
      R"({\rtf1\deff1{\fonttbl{\f0\fswiss Arial;}{\f1\froman{\*\panose 0203}Times New Roman;}})"
      R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
      R"(a{\b b{\i c}}{\ul d\ulnone e}{\strike f}\fs40 g\plain h\f0\cf1 i\cf2 j\cf9 k})");
  // The lookups below depend on this: each letter appears once and in order, so its distance from
  // 'a' is its position, 2 for c.
  ASSERT_EQ(Paragraphs(*Doc), u"abcdefghijk");
  const auto At = [&](char C) { return FormatAt(*Doc, C - 'a'); };

  EXPECT_EQ(At('a').fontWeight(), QFont::Normal);
  EXPECT_EQ(At('b').fontWeight(), QFont::Bold);
  EXPECT_FALSE(At('b').fontItalic());
  EXPECT_EQ(At('c').fontWeight(), QFont::Bold);
  EXPECT_TRUE(At('c').fontItalic());
  EXPECT_TRUE(At('d').fontUnderline());
  EXPECT_FALSE(At('e').fontUnderline());
  EXPECT_TRUE(At('f').fontStrikeOut());
  // \strike was set inside the group of f, so its end brings back the earlier format without a
  // word to switch it off.
  EXPECT_FALSE(At('g').fontStrikeOut());
  // No size has been given before a, so this is the default of 12 points.
  EXPECT_DOUBLE_EQ(At('a').fontPointSize(), 12.0);
  // \fs counts half points: 40 gives 20 points.
  EXPECT_DOUBLE_EQ(At('g').fontPointSize(), 20.0);
  EXPECT_DOUBLE_EQ(At('h').fontPointSize(), 12.0);  // \plain resets the size

  // This also shows that the nested \panose group adds nothing to the font name around it.
  EXPECT_EQ(At('a').fontFamilies().toStringList(), QStringList{"Times New Roman"});  // \deff1
  EXPECT_EQ(At('i').fontFamilies().toStringList(), QStringList{"Arial"});
  EXPECT_FALSE(At('h').hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_EQ(At('i').foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(At('j').foreground().color(), QColor(0, 0, 255));
  // The table has entries 0 to 2. An index of 9 removes the colour, rather than keeping the blue
  // of j.
  EXPECT_FALSE(At('k').hasProperty(QTextFormat::ForegroundBrush));  // no such colour
}

TEST(ReadRtf, ParagraphAlignment) {
  auto Doc = Read(R"({\rtf1\qc centred\par\pard left\par\qr right})");
  ASSERT_EQ(Doc->blockCount(), 3);
  // Alignment is a set of flags, so these checks test for one bit rather than for equality.
  EXPECT_TRUE(Doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(Doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignLeft);
  EXPECT_TRUE(Doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignRight);
}

TEST(ReadRtf, DamagedDataGivesTheTextThatCanBeRead) {
  const TTextCase Cases[] = {
      {"truncated inside a group", R"({\rtf1 abc{\b de)", u"abcde"},
      {"truncated inside a control word", R"({\rtf1 abc\par de\pa)", u"abc|de"},
      {"truncated hex escape", R"({\rtf1 ab\'e)", u"ab"},
      {"truncated after a backslash", "{\\rtf1 ab\\", u"ab"},
      {"text after the outer group", R"({\rtf1 a}b{c})", u"a"},
      {"unbalanced closing brace", R"({\rtf1 a}}}b)", u"a"},
      {"huge parameter", R"({\rtf1\fs99999999999999999999 a\u99999999999?b})", u"a\ufffdb"},
      {"binary length beyond the data", "{\\rtf1 a\\bin999999999 xyz}", u"a"},
      {"long control word", "{\\rtf1 \\" + std::string(1000, 'x') + " a}", u"a"},
  };
  for (const TTextCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Paragraphs(*Read(Case.Rtf)), Case.Text);
  }
}

TEST(ReadRtf, DeepNestingKeepsTextAndDropsFormattingBeyondTheLimit) {
  // Deep enough that a reader calling itself for each group would risk running out of stack.
  const int Depth = 100000;
  std::string Rtf = "{\\rtf1 a";
  for (int I = 0; I < Depth; ++I) Rtf += "{\\b x";
  for (int I = 0; I < Depth; ++I) Rtf += "}";
  Rtf += "z}";
  auto Doc = Read(Rtf);
  const std::u16string Text = Paragraphs(*Doc);
  // One a, 100000 times x and one z make 100002 characters; the blank after each \b only ends the
  // word.
  ASSERT_EQ(Text.size(), static_cast<size_t>(Depth + 2));
  EXPECT_EQ(Text.front(), u'a');
  EXPECT_EQ(Text.back(), u'z');
  EXPECT_EQ(FormatAt(*Doc, 1).fontWeight(), QFont::Bold);
  // Position 100001 is the z, read after all inner groups have closed. Groups beyond the limit
  // must be counted too, or their closing braces would end the outer group early and lose it.
  EXPECT_EQ(FormatAt(*Doc, Depth + 1).fontWeight(), QFont::Normal);  // back at the top

  // Formatting inside groups beyond the limit does not leak out of them.
  std::string Leak = "{\\rtf1 ";
  // Ten groups more than the limit, so \i is read where formats are no longer kept per group. Only
  // the w after them is checked for italics.
  for (int I = 0; I < RtfMaxGroupDepth + 10; ++I) Leak += "{";
  Leak += "\\i y";
  for (int I = 0; I < RtfMaxGroupDepth + 10; ++I) Leak += "}";
  Leak += "w}";
  auto LeakDoc = Read(Leak);
  ASSERT_EQ(Paragraphs(*LeakDoc), u"yw");
  EXPECT_FALSE(FormatAt(*LeakDoc, 1).fontItalic());
}

TEST(ReadRtf, TablesAreBounded) {
  std::string Rtf = "{\\rtf1{\\fonttbl";
  for (int I = 0; I < RtfMaxTableEntries + 100; ++I) Rtf += "\\f" + std::to_string(I) + " F;";
  Rtf += "}{\\colortbl";
  for (int I = 0; I < RtfMaxTableEntries + 100; ++I) Rtf += "\\red1;";
  // Font numbers run past the limit by 100, so this one was declared in the data but lies 50
  // beyond the last place in the table. The text must survive and simply carry no font family.
  Rtf += "}\\f" + std::to_string(RtfMaxTableEntries + 50) + " x}";
  auto Doc = Read(Rtf);
  ASSERT_EQ(Paragraphs(*Doc), u"x");
  EXPECT_TRUE(FormatAt(*Doc, 0).fontFamilies().toStringList().isEmpty());  // beyond the table
}

// A text of more paragraphs than the limit on paragraphs of a rich text is refused, naming the
// limit, as soon as the paragraph beyond it begins; a final \par opens none.
TEST(ReadRtf, TextsBeyondTheParagraphLimitAreRefused) {
  const qdtest::TScopedLimit Limit(rlRtfParagraphs, 3);
  EXPECT_EQ(Paragraphs(*Read("{\\rtf1 a\\par b\\par c}")), u"a|b|c");
  // Three \par with nothing after the last: still three paragraphs, so exactly at the limit.
  EXPECT_EQ(Paragraphs(*Read("{\\rtf1 a\\par b\\par c\\par}")), u"a|b|c");
  // The second text has no characters at all, which shows that empty paragraphs count as well.
  for (const std::string Rtf : {"{\\rtf1 a\\par b\\par c\\par d}", "{\\rtf1 \\par\\par\\par\\par\\par\\par}"}) {
    try {
      Read(Rtf);
      FAIL() << Rtf;
    } catch (const EParserError& E) {
      EXPECT_EQ(E.Message(), u"the text goes on past 3 paragraphs, more than the limit of 3 "
                             u"paragraphs of a rich text; raise it with QD_LIMIT_RTF_PARAGRAPHS=N");
    }
  }
}

TEST(ReadRtf, RefusesForeignAndOversizedData) {
  // ReadRtf is called directly here, without the helper that would see to the application object.
  EnsureGuiApplication();
  const std::string Plain = "just text";
  try {
    ReadRtf(Plain.data(), Plain.size());
    FAIL() << "no exception";
  } catch (const EParserError& E) {
    EXPECT_EQ(E.Message(), u"Not RTF data");
  }
  std::string Big = "{\\rtf1 ";
  // Keeps the RTF start and pads with letters to one byte over the maximum, so that only the size
  // can be the reason for the refusal.
  Big.resize(RtfMaxDataSize + 1, 'a');
  try {
    ReadRtf(Big.data(), Big.size());
    FAIL() << "no exception";
  } catch (const EParserError& E) {
    EXPECT_EQ(E.Message(), u"RTF data larger than 32 MiB");
  }
}

}  // namespace

TEST(ReadRtf, RefusesMoreParagraphsThanTheLimitAndNamesIt) {
  const int64_t Before = GetResourceLimit(rlRtfParagraphs);
  SetResourceLimit(rlRtfParagraphs, 3);
  // Three paragraphs are read whole, each with the alignment in effect at its end; a fourth is
  // too many.
  const auto Three = Read("{\\rtf1 a\\par \\qc b\\par \\ql c}");
  EXPECT_EQ(Paragraphs(*Three), u"a|b|c");
  EXPECT_EQ(Three->findBlockByNumber(0).blockFormat().alignment(), Qt::AlignLeft);
  // \qc stands after the first \par, so it centres the second paragraph and leaves the first
  // alone; \ql then ends it for the third.
  EXPECT_EQ(Three->findBlockByNumber(1).blockFormat().alignment(), Qt::AlignHCenter);
  EXPECT_EQ(Three->findBlockByNumber(2).blockFormat().alignment(), Qt::AlignLeft);
  try {
    Read("{\\rtf1 a\\par b\\par c\\par d}");
    // Unlike FAIL, this does not return from the test, so the limit is still put back at the end.
    ADD_FAILURE() << "no exception";
  } catch (const EParserError& E) {
    EXPECT_EQ(E.Message(),
              u"the text goes on past 3 paragraphs, more than the limit of 3 paragraphs of a rich "
              u"text; raise it with QD_LIMIT_RTF_PARAGRAPHS=N");
  }
  SetResourceLimit(rlRtfParagraphs, Before);
}
