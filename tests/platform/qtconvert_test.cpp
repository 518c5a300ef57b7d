// Conversions between the platform's value types and Qt's: rectangles keep their pixels, and
// those of any size from outside input stay within the integers.
#include <qd/qtconvert.h>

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
  // A start and a length near the largest integer, added in 64 bits.
  const QRect Long = ToQRect(10, INT_MAX - 1, 10 + int64_t{INT_MAX}, int64_t{INT_MAX} * 2);
  EXPECT_EQ(Long.left(), 10);
  EXPECT_EQ(Long.width(), (1 << 29) - 10);
  EXPECT_EQ(Long.top(), 1 << 29);
  EXPECT_EQ(Long.height(), 0);
}
