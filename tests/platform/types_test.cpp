/*
 * Pins down the colour, set and Windows-1252 conversion helpers with fixed expected values.
 */
#include <qd/types.h>

#include <gtest/gtest.h>

TEST(ColorToRGB, ResolvesSystemColoursAndKeepsExplicitOnes) {
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000u);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  // Colours hold blue in the high byte, so RGB 8A 2B E2 reads 0xE22B8A.
  EXPECT_EQ(ColorToRGB(clWebBlueViolet), 0xE22B8Au);
}

TEST(TSet, IncludeExcludeContains) {
  enum E { a, b, c };
  TSet<E> S{a, c};
  EXPECT_TRUE(S.Contains(a));
  EXPECT_FALSE(S.Contains(b));
  S.Include(b).Exclude(a);
  EXPECT_EQ(S, (TSet<E>{b, c}));
}

TEST(AnsiConversion, Windows1252RoundTrip) {
  const std::string Ansi = "\x80 caf\xe9 \x9f";
  const std::u16string Wide = AnsiToWide(Ansi);
  EXPECT_EQ(Wide, u"\u20AC caf\u00E9 \u0178");
  EXPECT_EQ(WideToAnsi(Wide), Ansi);
  // A character outside the code page becomes a question mark.
  EXPECT_EQ(WideToAnsi(u"\u4E2D"), "?");
}
