/*
 * Loads RTF and plain text into a TRichEdit through its lines, then lays the text out with
 * FormatRange and checks the returned positions and the painted pixels. Both halves count in the
 * same text positions, with one for each paragraph break, so a result of FormatRange can be
 * compared with GetTextLength or passed on as the start of the next page. Expected sizes are
 * measured with the font that the RTF header selects, so the checks hold for whatever font the
 * system supplies as Arial. Tests that change a resource limit do so before they load, as the
 * limit is applied while the text is read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdlib>
#include <memory>
#include <string>

#include <qd/graphics.h>
#include <qd/metafile.h>
#include <qd/resourcelimits.h>
#include <qd/richedit.h>
#include <qd/rtfreader.h>
#include "raster_test_support.h"
#include "scopedlimit.h"
#include "zerostream.h"

namespace {

constexpr COLORREF White = 0xFFFFFF;
// An inch has 1440 twips, and 1440 / 96 = 15. FormatRange takes its rectangles in twips while the
// test surfaces count pixels.
constexpr int Twips = 15;  // twips per pixel at 96 pixels per inch

// Takes a std::string and its size, so bytes of zero inside UTF-16 text reach the reader. Writing
// leaves the stream at its end; without the step back to 0 there would be nothing to load.
void LoadBytes(TRichEdit& Edit, const std::string& Bytes) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
  Edit.GetLines()->LoadFromStream(&Stream);
}

// Builds a range from a rectangle in pixels. One device serves for both measuring and drawing, so
// line breaks and ink come from the same font metrics. A To of -1 stands for the end of the text.
FORMATRANGE RangeOf(HDC DC, const RECT& Pixels, LONG From, LONG To) {
  FORMATRANGE Range;
  Range.hdc = Range.hdcTarget = DC;
  Range.rc = Range.rcPage =
      Rect(Pixels.Left * Twips, Pixels.Top * Twips, Pixels.Right * Twips, Pixels.Bottom * Twips);
  Range.chrg = CHARRANGE{From, To};
  return Range;
}

// The height of one line of 12-point Arial at 96 pixels per inch, as the layout stacks them.
int LineHeight() {
  LOGFONTW Log;
  // 12 points at 96 pixels per inch are 12 * 96 / 72 = 16 pixels. The minus sign asks for that as
  // the character height; a positive value would include the internal leading and choose a smaller
  // font.
  Log.lfHeight = -16;
  std::u16string Face = u"Arial";
  std::copy(Face.begin(), Face.end(), Log.lfFaceName);
  TTestSurface Probe(4, 4);
  TSelected Font(Probe.Handle(), CreateFontIndirectW(&Log));
  TEXTMETRICW M;
  GetTextMetricsW(Probe.Handle(), &M);
  // External leading is left out, so line N of a page starts at N times this value. Tests rely on
  // that to find a line's rows.
  return M.tmAscent + M.tmDescent;
}

// Measures in the same font as LineHeight, so a test can make a box just wide enough for chosen
// words.
int TextWidth(const std::u16string& Text) {
  LOGFONTW Log;
  Log.lfHeight = -16;
  std::u16string Face = u"Arial";
  std::copy(Face.begin(), Face.end(), Log.lfFaceName);
  TTestSurface Probe(4, 4);
  TSelected Font(Probe.Handle(), CreateFontIndirectW(&Log));
  SIZE Size;
  GetTextExtentPoint32W(Probe.Handle(), Text.data(), static_cast<int>(Text.size()), &Size);
  return Size.cx;
}

// Leaves the outer group open: each test appends its text and the closing brace. \fs24 counts half
// points and gives 12 points. The empty entry before the first semicolon is colour 0, so \cf1 is
// red.
const std::string ArialHeader = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0\fs24 )";

// ---------------------------------------------------------------------------------------------
// Lines and loading
// ---------------------------------------------------------------------------------------------

TEST(TRichEdit, LinesLoadRtfOrPlainText) {
  TRichEdit Edit(nullptr);
  TStrings* Lines = Edit.GetLines();
  EXPECT_EQ(Lines->Count(), 0);
  EXPECT_EQ(Edit.GetTextLength(), 0);

  LoadBytes(Edit, R"({\rtf1 first\par {\b second}})");
  ASSERT_EQ(Lines->Count(), 2);
  EXPECT_EQ(Lines->Get(0), u"first");
  EXPECT_EQ(Lines->Get(1), u"second");
  // 5 characters of "first", 1 for the break and 6 of "second" make 12.
  EXPECT_EQ(Edit.GetTextLength(), 12);  // one position for the paragraph break

  struct TCase {
    const char* Name;
    // A std::string because the UTF-16 case holds a zero byte, at which a plain C string would
    // end; its length of 6 is given for the same reason.
    std::string Bytes;
    // The text ends each line with \r\n, whatever breaks the bytes had and even if the last line
    // had none. In the Windows-1252 case the byte e9 is followed by a blank, which is not valid
    // UTF-8, so the bytes are read as Windows-1252 and 80 becomes the euro sign.
    std::u16string Text;
  } Cases[] = {
      {"UTF-8", "caf\xc3\xa9\r\nline two\n", u"caf\u00e9\r\nline two\r\n"},
      {"UTF-8 with a mark", "\xef\xbb\xbfx\ry", u"x\r\ny\r\n"},
      {"Windows-1252", "caf\xe9 \x80", u"caf\u00e9 \u20ac\r\n"},
      {"UTF-16 with a mark", std::string("\xff\xfe" "a\0\xd0\x05", 6), u"a\u05d0\r\n"},
      {"RTF look-alike is plain text", "{\\rtx}", u"{\\rtx}\r\n"},
  };
  // The same control serves all cases, so each load must also replace the text of the one before.
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    LoadBytes(Edit, Case.Bytes);
    EXPECT_EQ(Lines->GetText(), Case.Text);
  }
}

TEST(TRichEdit, LinesEditParagraphs) {
  TRichEdit Edit(nullptr);
  TStrings* Lines = Edit.GetLines();
  Lines->Add(u"b");
  Lines->Add(u"d");
  Lines->Insert(0, u"a");
  // Before this insert the lines are a, b, d, so index 2 puts c in front of d.
  Lines->Insert(2, u"c");
  EXPECT_EQ(Lines->GetCommaText(), u"a,b,c,d");
  Lines->Put(1, u"B");
  Lines->Delete(3);
  Lines->Delete(0);
  EXPECT_EQ(Lines->GetCommaText(), u"B,c");
  // Two lines are left, so 2 is the first index past the end.
  EXPECT_THROW(Lines->Get(2), EStringListError);
  EXPECT_THROW(Lines->Insert(5, u"x"), EStringListError);
  Lines->Clear();
  EXPECT_EQ(Lines->Count(), 0);
}

TEST(TRichEdit, FailedLoadKeepsTheContent) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, "kept");
  QTemporaryDir Dir;
  const std::u16string Missing = (Dir.path() + "/missing.rtf").toStdU16String();
  EXPECT_THROW(Edit.GetLines()->LoadFromFile(Missing), EFOpenError);
  EXPECT_EQ(Edit.GetLines()->Get(0), u"kept");

  const std::u16string Rtf = (Dir.path() + "/doc.rtf").toStdU16String();
  {
    const std::string Bytes = R"({\rtf1 from file})";
    // The inner block destroys the stream, which closes the file before it is loaded again by
    // name.
    TFileStream File(Rtf, fmCreate);
    File.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  }
  Edit.GetLines()->LoadFromFile(Rtf);
  EXPECT_EQ(Edit.GetLines()->Get(0), u"from file");
}

TEST(TRichEdit, TextOfMoreParagraphsThanTheLimitIsRefusedAndTheContentKept) {
  const int64_t Before = GetResourceLimit(rlRtfParagraphs);
  SetResourceLimit(rlRtfParagraphs, 3);
  TRichEdit Edit(nullptr);
  // Three kinds of line break are mixed here; \r\n must count as one, or the text would already
  // exceed the limit of 3.
  LoadBytes(Edit, "a\r\nb\rc\n");  // a final line break ends the last line
  EXPECT_EQ(Edit.GetLines()->Count(), 3);
  // Each text needs a fourth paragraph: by a fourth line, by four empty lines, and in RTF by the x
  // after three \par.
  for (const char* Bytes : {"a\nb\nc\nd", "\n\n\n\n", "{\\rtf1 \\par\\par\\par x}"}) {
    try {
      LoadBytes(Edit, Bytes);
      ADD_FAILURE() << "no exception for " << Bytes;
    } catch (const EParserError& E) {
      EXPECT_NE(E.Message().find(u"the text goes on past 3 paragraphs"), std::u16string::npos);
    }
    // The third line comes from the first load, so a refused text must not have replaced or
    // shortened it.
    EXPECT_EQ(Edit.GetLines()->Get(2), u"c") << Bytes;
  }
  SetResourceLimit(rlRtfParagraphs, Before);
}

// Plain text counts its lines against the limit on paragraphs of a rich text, as RTF counts its
// paragraphs; a refused text leaves the content as it was.
TEST(TRichEdit, PlainTextBeyondTheParagraphLimitIsRefused) {
  const qdtest::TScopedLimit Limit(rlRtfParagraphs, 3);
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, "a\nb\nc\n");
  EXPECT_EQ(Edit.GetLines()->GetCount(), 3);
  TMemoryStream Stream;
  // The 7 bytes are four letters and three line breaks, without the zero that ends the literal.
  Stream.WriteBuffer("a\nb\nc\nd", 7);
  Stream.SetPosition(0);
  EXPECT_THROW(Edit.GetLines()->LoadFromStream(&Stream), EParserError);
  EXPECT_EQ(Edit.GetLines()->GetCount(), 3);
  EXPECT_EQ(Edit.GetLines()->Get(2), u"c");
}

// A file larger than the reader takes is refused from its size, before a byte is read; a pipe
// after no more than that.
TEST(TRichEdit, OversizedFilesAreRefusedFromTheirSize) {
  TRichEdit Edit(nullptr);
  const std::vector<Byte> Rtf = {'{', '\\', 'r', 't', 'f'};
  // 1 GiB lies far above what the reader takes. The stream begins like RTF, so the refusal cannot
  // come from an unknown format.
  qdtest::TZeroStream File(Rtf, int64_t{1} << 30, true);
  EXPECT_THROW(Edit.GetLines()->LoadFromStream(&File), EParserError);
  EXPECT_EQ(File.BytesRead(), 0);
  qdtest::TZeroStream Pipe(Rtf, INT64_MAX, false);
  EXPECT_THROW(Edit.GetLines()->LoadFromStream(&Pipe), EParserError);
  // A stream that gives no usable size can only be refused after reading past the maximum; the
  // extra 64 KiB leaves room for reading in blocks.
  EXPECT_LE(Pipe.BytesRead(), int64_t(RtfMaxDataSize) + 64 * 1024);
}

TEST(TRichEdit, LoadsTheFormattedFixture) {
  const char* Data = std::getenv("QD_TEST_DATA");
  // An ASSERT, as the test has to stop here: the pointer is turned into a string below and must
  // not be null.
  ASSERT_NE(Data, nullptr);
  TRichEdit Edit(nullptr);
  Edit.GetLines()->LoadFromFile(Utf8ToWide(Data) + u"/formatted.rtf");
  TStrings* Lines = Edit.GetLines();
  ASSERT_EQ(Lines->Count(), 2);
  EXPECT_EQ(Lines->Get(0), u"Plain, bold, italic, underlined, struck and red text.");
  // U+2028 is a line break inside a paragraph, so the text after it stays in this line and the
  // count is 2, not 3.
  EXPECT_EQ(Lines->Get(1),
            u"Hebrew \u05e9\u05dc\u05d5\u05dd and caf\u00e9.\u2028Second line\tafter a tab.");
}

// ---------------------------------------------------------------------------------------------
// FormatRange
// ---------------------------------------------------------------------------------------------

TEST(TRichEdit, FormatRangeDrawsInsideTheRectangleInTheRunColours) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, ArialHeader + R"(black {\cf1 red}})");
  TTestSurface Page(300, 100);
  const RECT Area = Rect(20, 10, 280, 90);
  FORMATRANGE Range = RangeOf(Page.Handle(), Area, 0, -1);

  // The result is the position after the last character that fitted; it equals the text length
  // when everything did.
  EXPECT_EQ(Edit.FormatRange(&Range, true), Edit.GetTextLength());
  const RECT Ink = Page.Painted();
  EXPECT_GE(Ink.Left, Area.Left);
  // A glyph may start a little to the right of its origin, hence the 3 pixels of slack.
  EXPECT_LE(Ink.Left, Area.Left + 3);
  EXPECT_GE(Ink.Top, Area.Top);
  EXPECT_LE(Ink.Bottom, Area.Top + LineHeight());
  int Red = 0, Black = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 300; ++X) {
      const COLORREF C = Page.At(X, Y);
      // The thresholds count only nearly pure colour. Blended pixels on the edges of the glyphs,
      // such as a mid grey, belong to neither count.
      if (GetRValue(C) > 200 && GetGValue(C) < 60 && GetBValue(C) < 60) ++Red;
      if (GetRValue(C) < 60 && GetGValue(C) < 60 && GetBValue(C) < 60) ++Black;
    }
  EXPECT_GT(Red, 20);
  EXPECT_GT(Black, 20);
}

TEST(TRichEdit, FormatRangeWithoutRenderMeasuresOnly) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, ArialHeader + "some words that wrap over a few lines of a narrow box}");
  TTestSurface Page(200, 200);
  // Two lines and 2 spare pixels in a narrow box: some text fits but not all of it, so the result
  // must lie strictly between 0 and the text length.
  FORMATRANGE Range = RangeOf(Page.Handle(), Rect(0, 0, 80, 2 * LineHeight() + 2), 0, -1);
  const int32_t Measured = Edit.FormatRange(&Range, false);
  EXPECT_EQ(Page.Painted(), Rect(200, 200, 0, 0));  // nothing drawn
  EXPECT_EQ(Edit.FormatRange(&Range, true), Measured);
  EXPECT_GT(Measured, 0);
  EXPECT_LT(Measured, Edit.GetTextLength());
}

TEST(TRichEdit, FormatRangeBreaksLinesAfterBlanksAndStopsAtWholeLines) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, ArialHeader + "aaa bbb ccc\\par ddd}");
  TTestSurface Page(400, 200);
  const int Line = LineHeight();
  // Room for "aaa bbb" but not for the blank after it, which still belongs to the first line.
  const int Width = TextWidth(u"aaa bbb") + 2;

  struct TCase {
    const char* Name;
    int Width, Lines;
    LONG From, To;
    // Positions 0 to 7 hold "aaa bbb ", 8 to 10 "ccc", 11 the paragraph break and 12 to 14 "ddd".
    // The first line therefore ends at 8, the second at 12 with the break included, and the third
    // at 15. When no line fits, the result is the start of the range, which tells a caller that
    // there was no progress.
    int32_t Result;
  } Cases[] = {
      {"one line breaks after the blank", Width, 1, 0, -1, 8},
      {"a second line takes the rest of the paragraph", Width, 2, 0, -1, 12},
      {"the next paragraph follows", Width, 3, 0, -1, 15},
      {"a range ends early", Width, 3, 0, 5, 5},
      {"a range starts inside a paragraph", Width, 1, 8, -1, 12},
      {"a word wider than the box is broken", TextWidth(u"aa") + 1, 1, 0, -1, 2},
      {"no room for a line", Width, 0, 0, -1, 0},
      {"no room for a line, later start", Width, 0, 4, -1, 4},
      {"empty range", Width, 1, 3, 3, 3},
  };
  for (const TCase& Case : Cases) {
    // The half line added to the height below must not hold a line: a line that fits only in part
    // is left for the next page.
    SCOPED_TRACE(Case.Name);
    FORMATRANGE Range = RangeOf(Page.Handle(), Rect(0, 0, Case.Width, Case.Lines * Line + Line / 2),
                                Case.From, Case.To);
    EXPECT_EQ(Edit.FormatRange(&Range, false), Case.Result);
  }
}

TEST(TRichEdit, FormatRangeRefusesWhatItCannotServe) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, ArialHeader + "text}");
  TTestSurface Page(100, 100);
  FORMATRANGE Range = RangeOf(nullptr, Rect(0, 0, 100, 100), 0, -1);
  EXPECT_EQ(Edit.FormatRange(&Range, true), -1);
  // The text has 4 characters, so a start of 5 lies beyond its end.
  Range = RangeOf(Page.Handle(), Rect(0, 0, 100, 100), 5, -1);
  EXPECT_EQ(Edit.FormatRange(&Range, true), -1);
  Range = RangeOf(Page.Handle(), Rect(0, 0, 100, 100), -1, -1);
  EXPECT_EQ(Edit.FormatRange(&Range, true), -1);
  // An end before the start is refused; only the -1 used above is exempt, as it means the end of
  // the text.
  Range = RangeOf(Page.Handle(), Rect(0, 0, 100, 100), 3, 2);
  EXPECT_EQ(Edit.FormatRange(&Range, true), -1);
  // A null range is not an error like those above: it gives 0. In the Windows control this call
  // drops what was kept for formatting.
  EXPECT_EQ(Edit.FormatRange(nullptr, false), 0);
}

TEST(TRichEdit, FormatRangeAlignsAndFormatsRuns) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, ArialHeader + R"(\qr right\par\pard plain\par {\b plain}\par {\fs48 big}})");
  TTestSurface Page(300, 200);
  FORMATRANGE Range = RangeOf(Page.Handle(), Rect(0, 0, 300, 200), 0, -1);
  ASSERT_EQ(Edit.FormatRange(&Range, true), Edit.GetTextLength());
  const int Line = LineHeight();
  // Finds the bounds of all pixels that are not white in the rows from Top up to but not including
  // Bottom. Right and bottom are exclusive too, hence the X + 1 and Y + 1.
  const auto InkOf = [&](int Top, int Bottom) {
    // Starts inside out, so the first inked pixel sets all four sides.
    RECT R{300, 200, 0, 0};
    for (int Y = Top; Y < Bottom; ++Y)
      for (int X = 0; X < 300; ++X)
        if (Page.At(X, Y) != White) {
          R.Left = std::min<LONG>(R.Left, X), R.Right = std::max<LONG>(R.Right, X + 1);
          R.Top = std::min<LONG>(R.Top, Y), R.Bottom = std::max<LONG>(R.Bottom, Y + 1);
        }
    return R;
  };
  // The middle rows of each line: antialiased descenders may reach into the next line's cell.
  const auto LineInk = [&](int Index) { return InkOf(Index * Line + 3, (Index + 1) * Line - 3); };
  const RECT Right = LineInk(0);
  EXPECT_GE(Right.Right, 296);
  EXPECT_GT(Right.Left, 200);
  const RECT Plain = LineInk(1);
  const RECT Bold = LineInk(2);
  EXPECT_LE(Plain.Left, 2);
  // Both lines hold the same word at the same size, so only the weight can make the second one
  // wider.
  EXPECT_GT(Bold.Right - Bold.Left, Plain.Right - Plain.Left);
  const RECT Big = InkOf(3 * Line, 200);
  // \fs48 is 24 points, twice the size of the plain line. If the plain ink were 10 rows high, the
  // big ink would have to exceed 15.
  EXPECT_GT(Big.Bottom - Big.Top, 3 * (Plain.Bottom - Plain.Top) / 2);
}

TEST(TRichEdit, FormatRangeRecordsIntoAMetafileLikeOnARasterPage) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, ArialHeader + R"(Metafile {\cf1 text}})");
  TTestSurface Direct(200, 60);
  FORMATRANGE Range = RangeOf(Direct.Handle(), Rect(10, 10, 190, 50), 0, -1);
  ASSERT_EQ(Edit.FormatRange(&Range, true), Edit.GetTextLength());

  TMetafile Metafile;
  Metafile.SetWidth(200);
  Metafile.SetHeight(60);
  {
    // The inner block ends the canvas, and with it the recording, before the metafile is played
    // below.
    TMetafileCanvas Canvas(&Metafile, nullptr);
    // The range holds a device handle, so it is built anew for the metafile's canvas.
    Range = RangeOf(Canvas.GetHandle(), Rect(10, 10, 190, 50), 0, -1);
    ASSERT_EQ(Edit.FormatRange(&Range, true), Edit.GetTextLength());
  }
  TBitmap Played(200, 60);
  // Played over white, so any pixel that differs from white is ink; the mask in the loop leaves
  // alpha out.
  Played.GetCanvas()->GetBrush()->SetColor(clWhite);
  Played.GetCanvas()->FillRect(Rect(0, 0, 200, 60));
  Played.GetCanvas()->Draw(0, 0, &Metafile);
  const QImage& Image = Played.Image();
  RECT Ink{200, 60, 0, 0};
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 200; ++X)
      if ((Image.pixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) {
        Ink.Left = std::min<LONG>(Ink.Left, X), Ink.Right = std::max<LONG>(Ink.Right, X + 1);
        Ink.Top = std::min<LONG>(Ink.Top, Y), Ink.Bottom = std::max<LONG>(Ink.Bottom, Y + 1);
      }
  const RECT Expected = Direct.Painted();
  // One pixel of tolerance allows for rounding when the recorded coordinates are played.
  EXPECT_NEAR(Ink.Left, Expected.Left, 1);
  EXPECT_NEAR(Ink.Right, Expected.Right, 1);
  EXPECT_NEAR(Ink.Top, Expected.Top, 1);
  EXPECT_NEAR(Ink.Bottom, Expected.Bottom, 1);
}

TEST(TRichEdit, ChangesBetweenPagesAreLaidOut) {
  TRichEdit Edit(nullptr);
  LoadBytes(Edit, ArialHeader + "aaa bbb ccc ddd}");
  TTestSurface Page(400, 100);
  FORMATRANGE Range = RangeOf(Page.Handle(), Rect(0, 0, 60, 100), 0, -1);
  EXPECT_EQ(Edit.FormatRange(&Range, false), 15);
  // The paragraph laid out last is kept for the next page; a change must not reuse it.
  const std::u16string Longer = u"one two three four five six seven eight nine ten eleven";
  Edit.GetLines()->Put(0, Longer);
  TRichEdit Fresh(nullptr);
  Fresh.GetLines()->Add(Longer);
  const int32_t Expected = Fresh.FormatRange(&Range, false);
  // Guards the next check: were the expected value 15 as well, a stale layout would pass
  // unnoticed.
  EXPECT_GT(Expected, 15);
  EXPECT_EQ(Edit.FormatRange(&Range, false), Expected);
}

TEST(TRichEdit, PagesOfALongTextCoverItOnce) {
  TRichEdit Edit(nullptr);
  std::string Body;
  // Ten words of 6 characters and thirty of 7, blanks included, make 270; with the break and
  // "last" the text has 275 positions.
  for (int I = 0; I < 40; ++I) Body += "word" + std::to_string(I) + " ";
  LoadBytes(Edit, ArialHeader + Body + "\\par last}");
  TTestSurface Page(200, 100);
  int32_t Next = 0;
  int Pages = 0;
  while (Next < Edit.GetTextLength()) {
    FORMATRANGE Range = RangeOf(Page.Handle(), Rect(0, 0, 150, 3 * LineHeight()), Next, -1);
    const int32_t Result = Edit.FormatRange(&Range, false);
    // Each page must move forward. As an ASSERT it also ends the loop, which would otherwise run
    // forever on a page that takes nothing.
    ASSERT_GT(Result, Next);
    Next = Result;
    ++Pages;
  }
  EXPECT_EQ(Next, Edit.GetTextLength());
  EXPECT_GE(Pages, 3);
}

}  // namespace
