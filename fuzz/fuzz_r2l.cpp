// Fuzz target of the right-to-left conversion: the text after the first six bytes goes through
// R2LVisualOrder with locale separators and a currency string taken from those bytes. The
// result must hold every character of the text (brackets may be mirrored) and nothing else,
// and a text without right-to-left letters must come back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <qd/r2l.h>
#include "fuzz_support.h"

namespace {

constexpr size_t CSettingsBytes = 6;

// The character with its mirrored bracket folded onto one of the pair.
char16_t Unmirrored(char16_t C) {
  switch (C) {
    case u')': return u'(';
    case u'>': return u'<';
    case u']': return u'[';
    case u'}': return u'{';
    default: return C;
  }
}

std::u16string SortedUnmirrored(std::u16string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), Unmirrored);
  std::sort(Text.begin(), Text.end());
  return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < CSettingsBytes) return 0;
  TFormatSettings Settings;
  Settings.ThousandSeparator = Data[0];
  Settings.DecimalSeparator = Data[1];
  Settings.TimeSeparator = Data[2];
  Settings.DateSeparator = Data[3];
  Settings.CurrencyString = FuzzText(Data + 4, Data[5] % 3);
  const std::u16string Text = FuzzText(Data + CSettingsBytes, Size - CSettingsBytes);
  const std::u16string Result = R2LVisualOrder(Text, Settings);
  FUZZ_CHECK(Result.size() == Text.size());
  FUZZ_CHECK(SortedUnmirrored(Result) == SortedUnmirrored(Text));
  if (std::none_of(Text.begin(), Text.end(), [](char16_t C) { return CheckR2L(C); }))
    FUZZ_CHECK(Result == Text);
  return 0;
}
