// Right-to-left text: the character classes, the visual order of Hebrew text with Latin words,
// blanks, brackets and numbers, numbers with the separators of a locale, and that no character
// is ever lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <qd/r2l.h>
#include "recording_engine.h"

namespace {

// Shalom, olam, mechir (price), sha'a (hour), and the letters of the alphabet's start.
const std::u16string Shalom = u"שלום";
// The literals below hold the same letters in opposite code unit order. An editor that lays out
// Hebrew right to left shows both mirrored, so compare them by code unit and not by how they look
// on screen.
const std::u16string ShalomReversed = u"םולש";
const std::u16string Olam = u"עולם";
const std::u16string OlamReversed = u"םלוע";

// The cases sit on both sides of each boundary: right-to-left runs from 0x0590 to 0x06FF, from
// 0xFB1E to 0xFDFF and from 0xFE70 to 0xFEFF. No character belongs to two classes, and Latin
// letters and the control characters 0x001F and 0x007F belong to none. 0xFB1D, one below the
// second range, counts as not right-to-left.
TEST(R2LString, CharacterClasses) {
  struct TCase {
    char16_t C;
    bool Number, Special, R2L;
  } Cases[] = {
      {0x001F, false, false, false}, {u' ', false, true, false},    {u'/', false, true, false},
      {u'0', true, false, false},    {u'9', true, false, false},    {u':', false, true, false},
      {u'@', false, true, false},    {u'A', false, false, false},   {u'[', false, true, false},
      {u'`', false, true, false},    {u'a', false, false, false},   {u'{', false, true, false},
      {u'~', false, true, false},    {0x007F, false, false, false}, {0x058F, false, false, false},
      {0x0590, false, false, true},  {0x05FF, false, false, true},  {0x0600, false, false, true},
      {0x06FF, false, false, true},  {0x0700, false, false, false}, {0xFB1D, false, false, false},
      {0xFB1E, false, false, true},  {0xFB4F, false, false, true},  {0xFB50, false, false, true},
      {0xFDFF, false, false, true},  {0xFE00, false, false, false}, {0xFE6F, false, false, false},
      {0xFE70, false, false, true},  {0xFEFF, false, false, true},  {0xFF00, false, false, false},
  };
  for (const TCase& Case : Cases) {
    // The cast makes a failure show the character's code as a plain number.
    SCOPED_TRACE(static_cast<int>(Case.C));
    EXPECT_EQ(CheckNumber(Case.C), Case.Number);
    EXPECT_EQ(CheckSplChar(Case.C), Case.Special);
    EXPECT_EQ(CheckR2L(Case.C), Case.R2L);
  }
}

// Logical is the text in stored order, Visual the same text in the order it is drawn from left to
// right.
struct TOrderCase {
  const char* Name;
  std::u16string Logical;
  std::u16string Visual;
};

// What stands between two Hebrew words decides their order. With only a blank between them the
// whole run is reversed and the second word comes first; with Latin text between them both words
// keep their places and only their letters are reversed. Digits after a Hebrew word move in front
// of it, while a Latin word stays behind it.
TEST(R2LString, HebrewWordsLatinWordsBlanksAndBrackets) {
  // Default settings are enough here, because no number next to right-to-left text contains a
  // separator, sign or currency.
  const TFormatSettings Plain;
  const TOrderCase Cases[] = {
      {"no right-to-left text", u"Hello, world (1) [x]", u"Hello, world (1) [x]"},
      {"three Hebrew letters", u"אבג", u"גבא"},
      {"two Hebrew words", Shalom + u" " + Olam, OlamReversed + u" " + ShalomReversed},
      {"Latin word then Hebrew word", u"Hello " + Shalom, u"Hello " + ShalomReversed},
      {"Hebrew word then Latin word", Shalom + u" Hello", ShalomReversed + u" Hello"},
      {"Hebrew word then digits", Shalom + u" 123", u"123 " + ShalomReversed},
      {"parentheses between Hebrew words are swapped", Shalom + u" (a) " + Olam,
       ShalomReversed + u" )a( " + OlamReversed},
      {"brackets of every kind", Shalom + u" [<{a}>] " + Olam,
       ShalomReversed + u" ]>}a{<[ " + OlamReversed},
      {"the last two characters are not mirrored", Shalom + u"()", ShalomReversed + u"()"},
      {"Arabic", u"مرحبا 42", u"42 ابحرم"},
      {"presentation forms", u"\uFB2A\uFB2B", u"\uFB2B\uFB2A"},
  };
  for (const TOrderCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(R2LVisualOrder(Case.Logical, Plain), Case.Visual);
  }
}

// A number keeps its digits in reading order while the Hebrew around it is reversed, and takes its
// separators, percent sign, leading minus and currency along as one unit.
TEST(R2LString, NumbersKeepTheirSeparatorsSignAndCurrency) {
  // Each separator used below is set by hand, so the expected strings don't depend on the locale
  // of the machine. The dot is both decimal and date separator, which is why 24.12.2024 holds
  // together with two dots.
  TFormatSettings Israeli;
  Israeli.DecimalSeparator = u'.';
  Israeli.ThousandSeparator = u',';
  Israeli.TimeSeparator = u':';
  Israeli.DateSeparator = u'.';
  Israeli.CurrencyString = u"₪";
  // Starts as a copy and swaps the decimal and thousand separators; the time and date separators
  // stay those of Israeli.
  TFormatSettings German = Israeli;
  German.DecimalSeparator = u',';
  German.ThousandSeparator = u'.';
  German.CurrencyString = u"€";

  const std::u16string Price = u"מחיר";  // "price"
  const std::u16string PriceReversed = u"ריחמ";
  // A minus is a sign after a blank, so " -5" gives "-5 " before the word, but directly after a
  // letter it is reversed like other text and gives "5-". Likewise the dot in " 5. " has no digit
  // after it, so it leaves the number and lands on its other side, as " .5 ".
  const TOrderCase Cases[] = {
      {"decimal number between Hebrew words", Shalom + u" 3.14 " + Olam,
       OlamReversed + u" 3.14 " + ShalomReversed},
      {"percentage after a Hebrew word", Shalom + u" 50%", u"50% " + ShalomReversed},
      {"percentage between Hebrew words", Shalom + u" 50% " + Olam,
       OlamReversed + u" 50% " + ShalomReversed},
      {"currency before a grouped number", Price + u" ₪1,234.50", u"₪1,234.50 " + PriceReversed},
      {"currency after a number", Price + u" 20₪", u"20₪ " + PriceReversed},
      {"dollar sign", Price + u" $5", u"$5 " + PriceReversed},
      {"negative number", Shalom + u" -5", u"-5 " + ShalomReversed},
      {"time", Shalom + u" 10:30", u"10:30 " + ShalomReversed},
      {"date", Shalom + u" 24.12.2024 " + Olam, OlamReversed + u" 24.12.2024 " + ShalomReversed},
      {"a minus between a word and a digit is no sign", Shalom + u"-5", u"5-" + ShalomReversed},
      {"a separator not followed by a digit ends the number", Shalom + u" 5. " + Olam,
       OlamReversed + u" .5 " + ShalomReversed},
      {"left-to-right text ending in a percentage", u"total 5%", u"total 5%"},
      {"left-to-right text ending in a number", u"pay ₪1,000.00", u"pay ₪1,000.00"},
  };
  for (const TOrderCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(R2LVisualOrder(Case.Logical, Israeli), Case.Visual);
  }
  // The separators come from the settings: a German decimal comma joins the number.
  EXPECT_EQ(R2LVisualOrder(Shalom + u" 3,5 " + Olam, German),
            OlamReversed + u" 3,5 " + ShalomReversed);
  // The currency filled in by hand above is also what the library yields for this locale name.
  EXPECT_EQ(TFormatSettings::Create(u"he_IL").CurrencyString, u"₪");
}

// The characters of a string as a sorted multiset, with each bracket counted as its pair's
// opening member (mirroring swaps them).
std::u16string CharacterMultiset(std::u16string S) {
  // S is the function's own copy, so the caller's string stays as it was. For example "(a)" and
  // ")a(" both end up as "((a" and compare equal. Order and bracket direction are therefore not
  // checked here but by the expected strings of the tests above.
  for (char16_t& C : S) {
    if (C == u')') C = u'(';
    if (C == u'>') C = u'<';
    if (C == u']') C = u'[';
    if (C == u'}') C = u'{';
  }
  // Sorting works on UTF-16 code units, so a character outside the basic plane, such as U+1F600,
  // counts as two entries.
  std::sort(S.begin(), S.end());
  return S;
}

// Checks only that the output is a rearrangement of the input, which allows odd input with no
// agreed visual order: empty and blank strings, doubled signs, separators at the end, a currency
// sign on its own.
TEST(R2LString, NoCharacterOfTheInputIsLost) {
  TFormatSettings Settings;
  Settings.CurrencyString = u"₪";
  const std::u16string Mixed[] = {
      u"",
      u" ",
      u"(" + Shalom + u")",
      Shalom + u".",
      u"א1ב2ג3",
      u"12.5%",
      Shalom + u" 3.14 " + Olam + u" 50% end",
      u"[{<>}]",
      u"₪",
      u"--5",
      u"5-",
      Shalom + u" (Hello) [123] {x} <y> " + Olam,
      Shalom + u"  ",
      u"  " + Shalom,
      u"\U0001F600 " + Shalom,
      Shalom + u" 1,",
      u"1,000,000 " + Shalom,
      u"abc 5% " + Shalom + u" 7.5",
      Shalom + u" ₪-3.5% x",
      u"x 1.5 y " + Shalom + u" 2:30 z",
  };
  for (const std::u16string& S : Mixed) {
    SCOPED_TRACE(WideToUtf8(S));
    const std::u16string Visual = R2LVisualOrder(S, Settings);
    EXPECT_EQ(CharacterMultiset(Visual), CharacterMultiset(S));
  }

  // Random strings over an alphabet of every class, separators and currency included.
  const std::u16string Alphabet = u"ab 1.2,3:-+%$₪()<>[]{}אבגده\u00A0";
  // A fixed start value gives the same strings on each run, so a failure can be repeated.
  uint32_t Seed = 12345;
  for (int Round = 0; Round < 3000; ++Round) {
    std::u16string S;
    // Lengths run from 0 to 11; the first round has 12345 % 12 = 9 characters.
    const int Length = static_cast<int>(Seed % 12);
    for (int I = 0; I < Length; ++I) {
      // A linear congruential step; the unsigned product wraps modulo 2^32, which is well defined.
      Seed = Seed * 1103515245u + 12345u;
      // Picks from the upper half of Seed, because the low bits of such a generator repeat after
      // short periods.
      S += Alphabet[(Seed >> 16) % Alphabet.size()];
    }
    // This extra step must stay outside the inner loop. When Seed % 12 is 0 the inner loop doesn't
    // run, and without it Seed would never change again and each later round would test the empty
    // string.
    Seed = Seed * 1103515245u + 12345u;
    const std::u16string Visual = R2LVisualOrder(S, Settings);
    ASSERT_EQ(CharacterMultiset(Visual), CharacterMultiset(S)) << WideToUtf8(S);
  }
}

// Makes the engine's own R2LString callable, which the using list of TRecordingEngine leaves out.
class TR2LEngine : public TRecordingEngine {
 public:
  using TqdCustomDocumentEngine::R2LString;
};

TEST(R2LString, TheEngineUsesTheUserLocale) {
  TR2LEngine Engine;
  // The number is built with the decimal separator of the current locale, so it counts as one
  // number whether that is a dot or a comma.
  const std::u16string Text = Shalom + u" 3" + FormatSettings().DecimalSeparator + u"5 " + Olam;
  // The first check ties the engine to the free function with the user's settings; the second
  // spells the result out, so that an error shared by both would still show.
  EXPECT_EQ(Engine.R2LString(Text), R2LVisualOrder(Text, FormatSettings()));
  EXPECT_EQ(Engine.R2LString(Text),
            OlamReversed + u" 3" + FormatSettings().DecimalSeparator + u"5 " + ShalomReversed);
}

}  // namespace
