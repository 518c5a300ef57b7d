// The page-range syntax of PagesToRender: page numbers and ranges ("1,3,5-12") separated by
// commas or blanks, as the platform splits comma text.
#pragma once

#include <cstdint>
#include <string>

// Whether page APageNo is in ARange; an empty range holds every page. Items that are not one
// number or two numbers around a dash (anything but digits and dashes, an empty item, "-",
// "3-", "-3", "1-2-3", a number beyond the integer range) hold no page.
bool qdPageRangeContains(const std::u16string& ARange, int32_t APageNo);
