// The resource limits: the values they take and the refusal that names them.
#include <qd/resourcelimits.h>

#include <gtest/gtest.h>

TEST(ResourceLimits, ValuesAreWholeNumbersFromOneToTheMaximum) {
  const int64_t Maximum = ResourceLimitInfo(rlPagePixels).Maximum;
  // The maximum is 1099511627776, the largest value the table accepts; the text one higher must be
  // refused.
  ASSERT_EQ(Maximum, int64_t{1} << 40);
  const struct {
    const char* Text;
    int64_t Value;  // 0: refused
  } Cases[] = {
      {"1", 1},          {"200000000", 200000000}, {"1099511627776", Maximum},
      {"1099511627777", 0}, {"99999999999999999999999", 0}, {"0", 0},
      {"", 0},           {"-1", 0},                {"+5", 0},
      {" 5", 0},         {"5 ", 0},                {"1e6", 0},
      {"2.5", 0},        {"0x10", 0},
  };
  for (const auto& Case : Cases) {
    // No accepted text yields -1, so finding it still there shows that a refused text leaves the
    // caller's variable alone.
    int64_t Value = -1;
    EXPECT_EQ(ParseResourceLimit(rlPagePixels, Case.Text, Value), Case.Value != 0) << Case.Text;
    EXPECT_EQ(Value, Case.Value != 0 ? Case.Value : -1) << Case.Text;
  }
}

TEST(ResourceLimits, ASetLimitHoldsAndItsRefusalSaysHowToRaiseIt) {
  const int64_t Before = GetResourceLimit(rlPagePixels);
  SetResourceLimit(rlPagePixels, 1000);
  EXPECT_EQ(GetResourceLimit(rlPagePixels), 1000);
  // With an option name the message offers the option first and QD_LIMIT_PAGE_PIXELS after it; the
  // call without one below offers only the latter.
  EXPECT_EQ(LimitMessage(rlPagePixels, u"the page would have 40 x 40 = 1600 pixels", u"--max-pixels"),
            u"the page would have 40 x 40 = 1600 pixels, more than the limit of 1000 pixels of a "
            u"page; raise it with --max-pixels N or QD_LIMIT_PAGE_PIXELS=N");
  EXPECT_EQ(LimitMessage(rlPagePixels, u"a page of 1600 pixels"),
            u"a page of 1600 pixels, more than the limit of 1000 pixels of a page; raise it with "
            u"QD_LIMIT_PAGE_PIXELS=N");
  EXPECT_THROW(SetResourceLimit(rlPagePixels, 0), ELimitError);
  EXPECT_THROW(SetResourceLimit(rlPagePixels, (int64_t{1} << 40) + 1), ELimitError);
  EXPECT_EQ(GetResourceLimit(rlPagePixels), 1000);
  // The limit is held outside the test, so the former value has to go back for later tests. A
  // failed EXPECT does not leave the test, so this line is still reached.
  SetResourceLimit(rlPagePixels, Before);
}
