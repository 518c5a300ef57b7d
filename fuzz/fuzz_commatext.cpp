// Fuzz target of comma-text splitting: the bytes are split as comma text and, with a delimiter
// and a quote character taken from the first two bytes, as delimited text. Joining the items
// and splitting the result again must give the same items.
#include <cstddef>
#include <cstdint>

#include <qd/classes.h>
#include "fuzz_support.h"

namespace {

std::vector<std::u16string> Items(const TStringList& List) {
  std::vector<std::u16string> Result;
  for (int32_t I = 0; I < List.Count(); ++I) Result.push_back(List.Get(I));
  return Result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TStringList List;
  List.SetCommaText(FuzzText(Data, Size));
  const std::vector<std::u16string> Split = Items(List);
  List.SetCommaText(List.GetCommaText());
  FUZZ_CHECK(Items(List) == Split);

  if (Size < 2) return 0;
  // Blanks separate items whatever the delimiter, so neither character may be one.
  const char16_t Delimiter = Data[0], Quote = Data[1];
  if (Delimiter <= u' ' || Quote <= u' ' || Delimiter == Quote) return 0;
  TStringList Delimited;
  Delimited.SetDelimiter(Delimiter);
  Delimited.SetQuoteChar(Quote);
  Delimited.SetDelimitedText(FuzzText(Data + 2, Size - 2));
  const std::vector<std::u16string> DelimitedSplit = Items(Delimited);
  Delimited.SetDelimitedText(Delimited.GetDelimitedText());
  FUZZ_CHECK(Items(Delimited) == DelimitedSplit);
  return 0;
}
