/*
 * Tells whether a page number lies in a comma-separated list of pages and dash ranges. Items are
 * tried until one matches; a malformed item matches nothing but does not spoil the others.
 */
#include <qd/pagerange.h>

#include <limits>
#include <optional>

#include <qd/classes.h>

namespace {

// A non-empty run of decimal digits that fits an Integer.
std::optional<int32_t> ParsePageNumber(const std::u16string& S) {
  if (S.empty()) return std::nullopt;
  int64_t Value = 0;
  for (char16_t C : S) {
    if (C < u'0' || C > u'9') return std::nullopt;
    Value = Value * 10 + (C - u'0');
    // Tested after each digit, so a long run stops before the 64-bit value can overflow.
    if (Value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(Value);
}

bool ItemContains(const std::u16string& Item, int32_t APageNo) {
  for (char16_t C : Item)
    if ((C < u'0' || C > u'9') && C != u'-') return false;
  const size_t Dash = Item.find(u'-');
  if (Dash == std::u16string::npos) {
    const std::optional<int32_t> Page = ParsePageNumber(Item);
    return Page && *Page == APageNo;
  }
  // Both ends count: "3-5" holds 3, 4 and 5. "5-", "-5" and "1-2-3" fail to parse, and "5-3" holds
  // nothing.
  const std::optional<int32_t> First = ParsePageNumber(Item.substr(0, Dash));
  const std::optional<int32_t> Last = ParsePageNumber(Item.substr(Dash + 1));
  return First && Last && *First <= APageNo && APageNo <= *Last;
}

}  // namespace

bool qdPageRangeContains(const std::u16string& ARange, int32_t APageNo) {
  // An empty range selects every page.
  if (ARange.empty()) return true;
  TStringList Items;
  Items.SetCommaText(ARange);
  for (int32_t I = 0; I < Items.Count(); ++I)
    if (ItemContains(Items.Get(I), APageNo)) return true;
  return false;
}
