// The foundation helpers that measure text or touch pixels: text extents, character sets of a
// family, the justifier and the bitmap rotator.
#include <gtest/gtest.h>

#include <memory>

#include <qd/qdDocUtils.h>
#include <qd/qdUtils3.h>

namespace {

// The tests call the helpers directly, without a document engine. Expected widths are built from
// measured text instead of fixed pixel counts, so they hold for whatever default font is in use.
// Bitmaps are checked by size, by the shift of their position and by single pixels.
TEST(TextHelpers, TextSizeMeasuresTheWholeText) {
  TFont Font;
  const TSize One = TextSize(u"W", &Font);
  const TSize Three = TextSize(u"WWW", &Font);
  EXPECT_GT(One.cx, 0);
  EXPECT_GT(One.cy, 0);
  EXPECT_EQ(Three.cx, 3 * One.cx);
  EXPECT_EQ(Three.cy, One.cy);
}

TEST(TextHelpers, CharSetsOfAFamilyAreListedOnce) {
  std::vector<Byte> CharSets;
  GetSupportedCharSets(u"DejaVu Sans", CharSets);
  // The second call gets the filled list and must not add its entries again.
  GetSupportedCharSets(u"DejaVu Sans", CharSets);
  ASSERT_FALSE(CharSets.empty());
  // Sorting brings equal entries together, where adjacent_find would see them.
  std::vector<Byte> Sorted = CharSets;
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(std::adjacent_find(Sorted.begin(), Sorted.end()), Sorted.end());
  EXPECT_EQ(std::count(CharSets.begin(), CharSets.end(), DEFAULT_CHARSET), 0);
  std::vector<Byte> None;
  GetSupportedCharSets(u"No Such Family Anywhere", None);
  EXPECT_TRUE(None.empty());
}

TEST(TextHelpers, JustifiedTextSpreadsBlanksOverTheGaps) {
  TFont Font;
  const int32_t Blank = TextSize(u" ", &Font).cx;
  ASSERT_GT(Blank, 0);
  // The half pixel leaves slack for rounding but is too small for one more blank.
  auto Width = [&](const std::u16string& S, int Extra) {
    return TextSize(S, &Font).cx + Extra * Blank + 0.5;
  };
  // Extra is the number of blanks to add; a remainder goes to the later gap, so 5 over two gaps
  // become 2 and 3. Text without blanks is spread between its letters.
  struct Case {
    std::u16string Text;
    int Extra;
    std::u16string Expected;
  } Cases[] = {
      {u"a b", 5, u"a      b"},
      {u"a b c", 5, u"a   b    c"},
      {u"abc", 4, u"a  b  c"},
      {u"a  b", 2, u"a  " u" " u" b"},
      {u"a b", 0, u"a b"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(GetJustifiedText(C.Text, &Font, Width(C.Text, C.Extra)), C.Expected)
        << WideToUtf8(C.Text);
  EXPECT_EQ(GetJustifiedText(u"too wide", &Font, 1), u"too wide");
  EXPECT_EQ(GetJustifiedText(u"", &Font, 100), u"");
}

TEST(TextHelpers, RotatedBitmapSizesAndOffsets) {
  TBitmap Source(6, 4);
  Source.GetCanvas()->SetPixels(2, 1, clRed);
  // DX and DY are the shift of the position: at 90 degrees Y goes from 20 to 14.
  struct Case {
    double Angle;
    int32_t Width, Height;
    double DX, DY;
  } Cases[] = {{0, 6, 4, 0, 0}, {90, 4, 6, 0, -6}, {180, 6, 4, -6, -4}};
  for (const Case& C : Cases) {
    // Set anew for each case, because the call changes both.
    double X = 10, Y = 20;
    std::unique_ptr<TBitmap> Result(GetRotatedBitmap(&Source, X, Y, C.Angle, clWhite));
    EXPECT_EQ(Result->GetWidth(), C.Width) << C.Angle;
    EXPECT_EQ(Result->GetHeight(), C.Height) << C.Angle;
    EXPECT_DOUBLE_EQ(X, 10 + C.DX) << C.Angle;
    EXPECT_DOUBLE_EQ(Y, 20 + C.DY) << C.Angle;
  }
  double X = 0, Y = 0;
  std::unique_ptr<TBitmap> Copy(GetRotatedBitmap(&Source, X, Y, 0, clWhite));
  EXPECT_EQ(Copy->GetCanvas()->GetPixels(2, 1), clRed);
  EXPECT_EQ(Copy->GetCanvas()->GetPixels(3, 1), Source.GetCanvas()->GetPixels(3, 1));
}

}  // namespace
