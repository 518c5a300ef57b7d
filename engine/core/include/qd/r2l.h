// Right-to-left text: the character classes of Hebrew and Arabic text and the conversion of a
// string from logical (reading) order into visual order, for back ends that draw strings from
// left to right. The engine's R2LString uses it with the user's locale.
#pragma once

#include <string>

#include <qd/sysutils.h>

// Digits: U+0030 .. U+0039.
bool CheckNumber(WideChar C);
// Blanks, punctuation and symbols of ASCII: U+0020 .. U+002F, U+003A .. U+0040,
// U+005B .. U+0060, U+007B .. U+007E.
bool CheckSplChar(WideChar C);
// Hebrew, Arabic and their presentation forms: U+0590 .. U+05FF, U+FB1E .. U+FB4F,
// U+0600 .. U+06FF, U+FB50 .. U+FDFF, U+FE70 .. U+FEFF.
bool CheckR2L(WideChar C);

// OriginalStr in visual order: every run of right-to-left letters reversed, the neutral
// characters between right-to-left runs placed with them, brackets between them mirrored, and
// numbers kept in their left-to-right order. A number is its digits with the separators of
// Settings between them (thousand, decimal, time and date separators, "$"), a sign or
// currency symbol (Settings.CurrencyString or "$") directly before it and a percent sign or
// currency symbol directly after it; it moves as one piece. Every character of OriginalStr is
// in the result, which has the same length.
std::u16string R2LVisualOrder(const std::u16string& OriginalStr, const TFormatSettings& Settings);
