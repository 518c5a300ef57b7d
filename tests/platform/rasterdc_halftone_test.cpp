// Smooth stretching (HALFTONE) of the raster device context: a destination far larger than any
// bitmap, seen through a small target, and parts of a source, mirrored and clipped, against
// Pillow's resampling of the same pixels.
#include <gtest/gtest.h>

#include <qd/graphics.h>
#include "raster_test_support.h"
#include "resampling.h"

namespace {

// The part of a 120 x 90 picture that is stretched.
const QRect SourcePart(20, 10, 80, 60);

}  // namespace

TEST(Halftone, SmoothWhereverTheDestinationShows) {
  // Black and white pixels stretched to 20000 x 20000 pixels (more than a bitmap may hold), of
  // which the target shows the 100 x 100 around the middle: there the source coordinate runs
  // from 0.995 to 1.005, between the two pixels' centres, so each pixel blends them by
  // nearness.
  {
    TBitmap Pair;
    Pair.SetPixelFormat(pf32bit);
    Pair.SetSize(2, 1);
    Pair.Image().setPixel(0, 0, qRgb(0, 0, 0));
    Pair.Image().setPixel(1, 0, qRgb(255, 255, 255));
    TTestSurface S(100, 100);
    SetStretchBltMode(S.Handle(), HALFTONE);
    StretchBlt(S.Handle(), -9950, -9950, 20000, 20000, Pair.GetCanvas()->GetHandle(), 0, 0, 2, 1, SRCCOPY);
    for (const int X : {0, 50, 99}) {
      const double Expected = 255 * ((X + 9950 + 0.5) * 2 / 20000 - 0.5);
      EXPECT_NEAR(GetRValue(S.At(X, 0)), Expected, 1) << X;
      EXPECT_NEAR(GetRValue(S.At(X, 99)), Expected, 1) << X;
    }
  }

  if (qdtest::PillowPython().empty()) GTEST_SKIP() << "python3 with Pillow (python3-pil) is not installed";
  const QImage Picture = qdtest::DetailedPhoto(120, 90);
  TBitmap Source;
  Source.SetPixelFormat(pf32bit);
  Source.SetSize(Picture.width(), Picture.height());
  Source.Image() = Picture;
  struct TCase {
    double Scale;
    bool MirrorX, MirrorY;
  };
  for (const TCase C : {TCase{0.5, false, false}, TCase{0.5, true, false}, TCase{1.5, false, true},
                        TCase{0.25, true, true}}) {
    const int W = static_cast<int>(SourcePart.width() * C.Scale), H = static_cast<int>(SourcePart.height() * C.Scale);
    SCOPED_TRACE(testing::Message() << "scale " << C.Scale << " mirrored " << C.MirrorX << C.MirrorY);
    const QImage Reference = qdtest::PillowResize(Picture.copy(SourcePart), W, H, qdtest::ReferenceFilter(C.Scale))
                                 .mirrored(C.MirrorX, C.MirrorY);
    ASSERT_FALSE(Reference.isNull());
    // Drawn at (30, 20); negative extents run from the far edge back.
    TTestSurface S(200, 150);
    const QRect Dest(30, 20, W, H);
    const QRect Clip = Dest.adjusted(5, 3, -4, 0);
    IntersectClipRect(S.Handle(), Clip.left(), Clip.top(), Clip.right() + 1, Clip.bottom() + 1);
    SetStretchBltMode(S.Handle(), HALFTONE);
    StretchBlt(S.Handle(), C.MirrorX ? Dest.right() + 1 : Dest.left(), C.MirrorY ? Dest.bottom() + 1 : Dest.top(),
               C.MirrorX ? -W : W, C.MirrorY ? -H : H, Source.GetCanvas()->GetHandle(), SourcePart.left(),
               SourcePart.top(), SourcePart.width(), SourcePart.height(), SRCCOPY);
    const auto D = qdtest::MeanDifference(S.Image, Clip.left(), Clip.top(),
                                          Reference.copy(Clip.translated(-Dest.topLeft())));
    EXPECT_LE(D.Largest(), 3.0) << D;
    // Only the clipped part of the destination is painted.
    const RECT Painted = S.Painted();
    EXPECT_EQ(Painted.Left, Clip.left());
    EXPECT_EQ(Painted.Top, Clip.top());
    EXPECT_EQ(Painted.Right, Clip.right() + 1);
    EXPECT_EQ(Painted.Bottom, Clip.bottom() + 1);
  }
}
