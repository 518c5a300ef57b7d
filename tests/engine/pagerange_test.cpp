// The page-range syntax of PagesToRender.
#include <gtest/gtest.h>

#include <qd/pagerange.h>

namespace {

// Each case pairs a range with pages it must hold and pages it must not. An empty range holds
// every page tried, even 1000, whereas the reversed 5-2 holds none of its numbers instead of being
// swapped. In the last case the quotes around 2 do no harm, and the junk item x leaves the 4 after
// it valid.
TEST(PageRange, Examples) {
  struct Case {
    std::u16string Range;
    std::vector<int32_t> In, Out;
  } Cases[] = {
      {u"", {1, 2, 1000}, {}},
      {u"1,3,5-12", {1, 3, 5, 8, 12}, {2, 4, 13}},
      {u"2 4", {2, 4}, {1, 3}},
      {u" 2 ,\t4 ", {2, 4}, {3}},
      {u"007", {7}, {1}},
      {u"3-3", {3}, {2, 4}},
      {u"5-2", {}, {2, 3, 5}},
      {u"1;2", {}, {1, 2}},
      {u"a1", {}, {1}},
      {u"\"2\",x,4", {2, 4}, {1}},
  };
  for (const Case& C : Cases) {
    for (int32_t P : C.In) EXPECT_TRUE(qdPageRangeContains(C.Range, P)) << P;
    for (int32_t P : C.Out) EXPECT_FALSE(qdPageRangeContains(C.Range, P)) << P;
  }
}

TEST(PageRange, MalformedItemsHoldNoPageAndSpoilNothing) {
  const std::u16string Bad[] = {u"-",          u"3-",         u"-3",
                                u"1-2-3",      u"99999999999", u"2147483648",
                                u"1-99999999999", u"--",       u"1--2"};
  for (const std::u16string& Item : Bad) {
    // Page 2147483647 is tried so that a number too big for int32_t, such as 2147483648, cannot
    // pass by being clamped to the largest value.
    for (int32_t P : {0, 1, 2, 3, 2147483647}) EXPECT_FALSE(qdPageRangeContains(Item, P));
    EXPECT_TRUE(qdPageRangeContains(Item + u",4", 4));
  }
  EXPECT_FALSE(qdPageRangeContains(u",,", 1));
  EXPECT_TRUE(qdPageRangeContains(u"1,,3", 3));
  EXPECT_TRUE(qdPageRangeContains(u"2147483647", 2147483647));
  EXPECT_TRUE(qdPageRangeContains(u"1-2147483647", 2147483647));
}

}  // namespace
