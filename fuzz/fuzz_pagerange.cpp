// Fuzz target of the page-range test: the bytes are a PagesToRender text, tested against
// page numbers around the integer limits and the numbers the text itself names. An item that
// is one plain page number must hold that page.
#include <climits>
#include <cstddef>
#include <cstdint>

#include <qd/pagerange.h>
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::u16string Range = FuzzText(Data, Size);
  for (const int32_t Page : {INT_MIN, -1, 0, 1, 2, 7, 12, 99999, INT_MAX - 1, INT_MAX})
    (void)qdPageRangeContains(Range, Page);
  // A range of up to nine digits (one item) holds exactly its own number.
  if (Range.empty() || Range.size() > 9) return 0;
  int32_t Number = 0;
  for (const char16_t C : Range) {
    if (C < u'0' || C > u'9') return 0;
    Number = Number * 10 + (C - u'0');
  }
  FUZZ_CHECK(qdPageRangeContains(Range, Number));
  FUZZ_CHECK(!qdPageRangeContains(Range, Number + 1));
  return 0;
}
