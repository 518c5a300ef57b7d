// Conversions between the platform's value types and Qt's: rectangles keep their pixels, and
// those of any size from outside input stay within the integers.
#include "qtconvert.h"

#include <gtest/gtest.h>

#include <climits>

TEST(QtConvert, RectanglesKeepTheirPixelsAndStopAtTheDeviceLimit) {
  EXPECT_EQ(ToQRect(Rect(2, 3, 12, 8)), QRect(2, 3, 10, 5));
  EXPECT_TRUE(ToQRect(Rect(5, 5, 5, 9)).isEmpty());
  // The edges of a metafile's region record, whose difference is no integer.
  const QRect Far = ToQRect(Rect(-369098750, INT_MIN, 1866755439, INT_MAX));
  EXPECT_EQ(Far.left(), -369098750);
  EXPECT_EQ(Far.top(), -(1 << 29));
  EXPECT_EQ(Far.right(), (1 << 29) - 1);
  EXPECT_EQ(Far.bottom(), (1 << 29) - 1);
}
