#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <qd/dib.h>
#include <qd/screendc.h>
#include "raster_test_support.h"

namespace {

constexpr COLORREF White = 0xFFFFFF, Black = 0x000000, Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00;

// A memory context holding a 32-bit bitmap of the given pixels (rows top first); freed with it.
struct TSourceDC {
  TSourceDC(int Width, int Height, const std::vector<COLORREF>& Pixels, UINT BitCount = 32)
      : DC(CreateCompatibleDC(nullptr)), Bitmap(CreateBitmap(Width, Height, 1, BitCount, nullptr)) {
    Old = SelectObject(DC, Bitmap);
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X) SetPixel(DC, X, Y, Pixels[static_cast<size_t>(Y * Width + X)]);
  }
  ~TSourceDC() {
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
  }
  HDC DC;
  HBITMAP Bitmap;
  HGDIOBJ Old;
};

// A bitmap-info block and bits of a 24-bit DIB, rows given top first.
struct TDib {
  TDib(int Width, int Height, const std::vector<COLORREF>& Pixels, bool TopDown) {
    const size_t Stride = (static_cast<size_t>(Width) * 3 + 3) / 4 * 4;
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = TopDown ? -Height : Height;
    Info.bmiHeader.biBitCount = 24;
    Bits.assign(Stride * static_cast<size_t>(Height), 0);
    for (int Y = 0; Y < Height; ++Y) {
      const int Row = TopDown ? Y : Height - 1 - Y;
      for (int X = 0; X < Width; ++X) {
        const COLORREF C = Pixels[static_cast<size_t>(Y * Width + X)];
        Byte* P = &Bits[Stride * static_cast<size_t>(Row) + static_cast<size_t>(X) * 3];
        P[0] = GetBValue(C), P[1] = GetGValue(C), P[2] = GetRValue(C);
      }
    }
  }
  BITMAPINFO Info;
  std::vector<Byte> Bits;
};

}  // namespace

TEST(RasterBlt, EveryTernaryRasterOperationCombinesPatternSourceAndDestination) {
  // With pattern 0xF0, source 0xCC and destination 0xAA in every channel, each operation's
  // result is its own index.
  struct TNamed {
    const char* Name;
    DWORD Rop;
  };
  const TNamed Named[] = {
      {"SRCCOPY", SRCCOPY},     {"SRCPAINT", SRCPAINT},     {"SRCAND", SRCAND},       {"SRCINVERT", SRCINVERT},
      {"SRCERASE", SRCERASE},   {"NOTSRCCOPY", NOTSRCCOPY}, {"NOTSRCERASE", NOTSRCERASE},
      {"MERGECOPY", MERGECOPY}, {"MERGEPAINT", MERGEPAINT}, {"PATCOPY", PATCOPY},     {"PATPAINT", PATPAINT},
      {"PATINVERT", PATINVERT}, {"DSTINVERT", DSTINVERT},   {"BLACKNESS", BLACKNESS}, {"WHITENESS", WHITENESS},
  };
  TSourceDC Source(4, 4, std::vector<COLORREF>(16, 0xCCCCCC));
  const auto Run = [&](DWORD Rop) {
    TTestSurface S(4, 4, 0xAAAAAA);
    TSelected Brush(S.Handle(), CreateSolidBrush(0xF0F0F0));
    EXPECT_TRUE(BitBlt(S.Handle(), 0, 0, 4, 4, Source.DC, 0, 0, Rop));
    return S.At(2, 2);
  };
  for (const TNamed& N : Named) {
    SCOPED_TRACE(N.Name);
    const Byte I = RopIndex(N.Rop);
    EXPECT_EQ(Run(N.Rop), RGB(I, I, I));
  }
  for (int I = 0; I < 256; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Run(static_cast<DWORD>(I) << 16), RGB(I, I, I));
  }
}

TEST(RasterBlt, PatBltUsesTheBrushAndNeedsNoSource) {
  TTestSurface S(16, 16);
  HDC DC = S.Handle();
  SetBkColor(DC, Blue);
  {
    TSelected Brush(DC, CreateHatchBrush(HS_VERTICAL, Red));
    EXPECT_TRUE(PatBlt(DC, 0, 0, 16, 16, PATCOPY));
  }
  EXPECT_EQ(S.Row(0, Red), "....#.......#...");
  EXPECT_EQ(S.Row(0, Blue), "####.#######.###");
  EXPECT_TRUE(PatBlt(DC, 0, 0, 8, 16, DSTINVERT));
  EXPECT_EQ(S.At(4, 3), RGB(0, 255, 255));
  EXPECT_EQ(S.At(5, 3), RGB(255, 255, 0));
  EXPECT_FALSE(BitBlt(DC, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));  // a source is needed
}

TEST(RasterBlt, StretchingEnlargesMirrorsAndShrinksByStretchMode) {
  TSourceDC Source(2, 2, {Red, Green, Blue, Black});
  TTestSurface Big(8, 8);
  StretchBlt(Big.Handle(), 0, 0, 8, 8, Source.DC, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(Big.Row(0, Red), "####....");
  EXPECT_EQ(Big.Row(7, Black), "....####");
  EXPECT_EQ(Big.Column(0, Blue), "....####");

  // A negative width mirrors: the destination runs leftwards from X.
  TTestSurface Mirror(8, 2);
  StretchBlt(Mirror.Handle(), 4, 0, -2, 2, Source.DC, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(Mirror.At(2, 0), Green);
  EXPECT_EQ(Mirror.At(3, 0), Red);
  EXPECT_EQ(Mirror.At(4, 0), White);

  // Shrinking four pixels to one: AND keeps black, OR keeps white, COLORONCOLOR takes the one
  // under the centre of the destination pixel.
  TSourceDC Checker(2, 2, {Black, White, White, White});
  struct TCase {
    int Mode;
    COLORREF Result;
  };
  for (const TCase& C : {TCase{BLACKONWHITE, Black}, TCase{WHITEONBLACK, White}, TCase{COLORONCOLOR, White}}) {
    SCOPED_TRACE(C.Mode);
    TTestSurface Small(1, 1, Red);
    SetStretchBltMode(Small.Handle(), C.Mode);
    StretchBlt(Small.Handle(), 0, 0, 1, 1, Checker.DC, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(Small.At(0, 0), C.Result);
  }
  TTestSurface Half(1, 1, Red);
  SetStretchBltMode(Half.Handle(), HALFTONE);
  StretchBlt(Half.Handle(), 0, 0, 1, 1, Checker.DC, 0, 0, 2, 2, SRCCOPY);
  EXPECT_NEAR(GetRValue(Half.At(0, 0)), 191, 4);  // the mean of one black and three white
}

TEST(RasterBlt, MonochromeBitmapsMeetColoursThroughTextAndBackgroundColours) {
  // A monochrome source draws 0 bits in the destination's text colour and 1 bits in its
  // background colour.
  const Byte Bits[] = {0x80, 0x00};  // white, black
  HBITMAP Mono = CreateBitmap(2, 1, 1, 1, Bits);
  HDC MonoDC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(MonoDC, Mono);
  TTestSurface S(2, 1);
  SetTextColor(S.Handle(), Red);
  SetBkColor(S.Handle(), Green);
  BitBlt(S.Handle(), 0, 0, 2, 1, MonoDC, 0, 0, SRCCOPY);
  EXPECT_EQ(S.At(0, 0), Green);
  EXPECT_EQ(S.At(1, 0), Red);
  // A colour source turns into white where it has the source's background colour.
  TSourceDC Colour(2, 1, {Blue, Red});
  SetBkColor(Colour.DC, Blue);
  BitBlt(MonoDC, 0, 0, 2, 1, Colour.DC, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(MonoDC, 0, 0), White);
  EXPECT_EQ(GetPixel(MonoDC, 1, 0), Black);
  SelectObject(MonoDC, Old);
  DeleteObject(Mono);
  DeleteDC(MonoDC);
}

TEST(RasterBlt, MaskBltChoosesTheForegroundOperationWhereTheMaskIsSet) {
  TSourceDC Source(2, 1, {Red, Red});
  const Byte MaskBits[] = {0x80, 0x00};  // 1 then 0
  HBITMAP Mask = CreateBitmap(2, 1, 1, 1, MaskBits);
  TTestSurface S(2, 1, Blue);
  // Foreground SRCCOPY, background the destination itself.
  const DWORD Rop = (0xAAu << 24) | SRCCOPY;
  EXPECT_TRUE(MaskBlt(S.Handle(), 0, 0, 2, 1, Source.DC, 0, 0, Mask, 0, 0, Rop));
  EXPECT_EQ(S.At(0, 0), Red);
  EXPECT_EQ(S.At(1, 0), Blue);
  EXPECT_FALSE(MaskBlt(S.Handle(), 0, 0, 2, 1, Source.DC, 0, 0, Mask, 1, 0, Rop));  // mask too small
  DeleteObject(Mask);
}

// Destinations and sources at the ends of the integer range are placed by exact arithmetic:
// negating or adding such coordinates as ints overflowed and put the pixels elsewhere.
TEST(RasterBlt, CoordinatesAtTheEndsOfTheIntegerRangeArePlacedExactly) {
  TSourceDC Quarters(4, 1, {Red, Green, Blue, Black});
  {
    // From the far left, 2^31 - 1 wide, 3 x 2^28 pixels of it left of the surface: the surface
    // lies in the third quarter of the source.
    TTestSurface S(8, 2);
    SetViewportOrgEx(S.Handle(), 3 << 28, 0, nullptr);
    EXPECT_TRUE(StretchBlt(S.Handle(), INT32_MIN, 0, INT32_MAX, 2, Quarters.DC, 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(S.Row(0, Blue), "########");
  }
  {
    // A source rectangle from the far right end reads nothing of the source.
    TTestSurface S(4, 1);
    SetStretchBltMode(S.Handle(), COLORONCOLOR);
    EXPECT_TRUE(StretchBlt(S.Handle(), 0, 0, 4, 1, Quarters.DC, INT32_MAX, 0, INT32_MAX, 1, SRCCOPY));
    EXPECT_EQ(S.Row(0, White), "####");
    SetStretchBltMode(S.Handle(), BLACKONWHITE);
    EXPECT_TRUE(StretchBlt(S.Handle(), 0, 0, 4, 1, Quarters.DC, INT32_MAX - 1, 0, INT32_MAX, 1, SRCCOPY));
    EXPECT_EQ(S.Row(0, White), "####");
  }
  {
    // A band of scan lines that starts beyond the integer range, brought back by the viewport.
    const TDib Dib(2, 1, {Red, Green}, true);
    TTestSurface S(16, 1);
    SetViewportOrgEx(S.Handle(), INT32_MIN, 0, nullptr);
    EXPECT_EQ(SetDIBitsToDevice(S.Handle(), INT32_MAX, 0, INT32_MAX, 1, -10, 0, 0, 1, Dib.Bits.data(), &Dib.Info,
                                DIB_RGB_COLORS),
              1);
    EXPECT_EQ(S.Row(0, White), "#########..#####");
    EXPECT_EQ(S.At(9, 0), Red);
  }
}

TEST(RasterBlt, WholePixelCopiesAndFillsGiveThePixelsOfTheSampledTransfer) {
  // A copy at the source's own size and a fill with a solid brush take the row-by-row route; the
  // same transfer through a mask that selects the operation everywhere takes the sampling route.
  // Under a clip region, a moved origin and a source rectangle that runs past the source's edge,
  // both must leave the same pixels.
  std::vector<COLORREF> Pixels;
  for (int I = 0; I < 6 * 5; ++I) Pixels.push_back(RGB(I * 8, 255 - I * 8, (I * 37) % 256));
  TSourceDC Source(6, 5, Pixels);
  const Byte MaskBits[] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  HBITMAP Mask = CreateBitmap(8, 8, 1, 1, MaskBits);
  const auto Draw = [&](DWORD Rop, bool Masked) {
    auto S = std::make_unique<TTestSurface>(12, 10, Blue);
    SetViewportOrgEx(S->Handle(), 2, 1, nullptr);
    HRGN Clip = CreateRectRgn(1, 0, 9, 7);
    SelectClipRgn(S->Handle(), Clip);
    DeleteObject(Clip);
    TSelected Brush(S->Handle(), CreateSolidBrush(Green));
    if (Masked)
      EXPECT_TRUE(MaskBlt(S->Handle(), 0, 0, 8, 8, Source.DC, 2, 1, Mask, 0, 0, (RopIndex(Rop) << 24) | Rop));
    else
      EXPECT_TRUE(BitBlt(S->Handle(), 0, 0, 8, 8, Source.DC, 2, 1, Rop));
    return S;
  };
  const auto Copied = Draw(SRCCOPY, false);
  EXPECT_EQ(Copied->At(2, 1), Pixels[1 * 6 + 2]);  // the source's (2, 1) at the moved origin
  EXPECT_EQ(Copied->At(5, 4), Pixels[4 * 6 + 5]);  // its bottom-right pixel
  EXPECT_EQ(Copied->At(0, 1), Blue);               // left of the clip region
  EXPECT_EQ(Copied->At(6, 1), Blue);               // right of the source's edge
  EXPECT_EQ(Copied->At(3, 5), Blue);               // below it
  const auto Filled = Draw(PATCOPY, false);
  EXPECT_EQ(Filled->Painted(Blue), (RECT{2, 1, 9, 7}));  // the rectangle cut by the clip
  for (DWORD Rop : {SRCCOPY, PATCOPY}) {
    const auto RowByRow = Draw(Rop, false), Sampled = Draw(Rop, true);
    for (int Y = 0; Y < 10; ++Y)
      for (int X = 0; X < 12; ++X) {
        SCOPED_TRACE(::testing::Message() << Rop << " at " << X << ", " << Y);
        EXPECT_EQ(RowByRow->At(X, Y), Sampled->At(X, Y));
      }
  }
  DeleteObject(Mask);
}

TEST(RasterBlt, StretchImageDrawsWhatStretchDIBitsOfItsDibDraws) {
  // The direct route of a picture onto a raster context against the DIB route, at its own size,
  // enlarged, shrunk, mirrored, moved out of the surface and combined with the destination.
  QImage Picture(7, 5, QImage::Format_RGB32);
  for (int Y = 0; Y < 5; ++Y)
    for (int X = 0; X < 7; ++X) Picture.setPixel(X, Y, qRgb(X * 36, Y * 60, (X * Y * 17) % 256));
  const TEncodedDib Dib = EncodeDib(Picture, 24);
  const auto* Info = reinterpret_cast<const BITMAPINFO*>(Dib.Info.data());
  struct TCase {
    int X, Y, Width, Height;
    DWORD Rop;
  };
  for (const TCase& C : {TCase{2, 3, 7, 5, SRCCOPY}, TCase{1, 1, 15, 11, SRCCOPY}, TCase{0, 0, 4, 3, SRCCOPY},
                         TCase{12, 2, -9, 6, SRCCOPY}, TCase{-3, -2, 7, 5, SRCAND}, TCase{10, 8, 7, 5, SRCPAINT}}) {
    SCOPED_TRACE(::testing::Message() << C.X << "," << C.Y << " " << C.Width << "x" << C.Height);
    TTestSurface Direct(14, 12, 0x336699), ViaDib(14, 12, 0x336699);
    EXPECT_EQ(Direct.DC.StretchImage(C.X, C.Y, C.Width, C.Height, Picture, C.Rop), 5);
    StretchDIBits(ViaDib.Handle(), C.X, C.Y, C.Width, C.Height, 0, 0, 7, 5, Dib.Bits.data(), Info, DIB_RGB_COLORS,
                  C.Rop);
    EXPECT_TRUE(Direct.Image == ViaDib.Image);
  }
}

TEST(RasterBlt, StretchDIBitsReadsBottomUpAndTopDownBitmaps) {
  const std::vector<COLORREF> Pixels = {Red, Green, Blue, Black};  // top row first
  for (bool TopDown : {false, true}) {
    SCOPED_TRACE(TopDown);
    const TDib Dib(2, 2, Pixels, TopDown);
    TTestSurface S(4, 4);
    EXPECT_EQ(StretchDIBits(S.Handle(), 0, 0, 4, 4, 0, 0, 2, 2, Dib.Bits.data(), &Dib.Info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(S.At(0, 0), Red);
    EXPECT_EQ(S.At(3, 0), Green);
    EXPECT_EQ(S.At(0, 3), Blue);
    EXPECT_EQ(S.At(3, 3), Black);
  }
  // The source rectangle of a bottom-up bitmap counts its rows from the bottom.
  const TDib Dib(2, 2, Pixels, false);
  TTestSurface S(1, 1);
  StretchDIBits(S.Handle(), 0, 0, 1, 1, 1, 1, 1, 1, Dib.Bits.data(), &Dib.Info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(S.At(0, 0), Green);
  EXPECT_EQ(StretchDIBits(S.Handle(), 0, 0, 1, 1, 0, 0, 1, 1, nullptr, &Dib.Info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(RasterBlt, SetDIBitsToDevicePlacesBandsOfScanLines) {
  // Four rows, top first; a bottom-up bitmap sends its bottom two rows first.
  const std::vector<COLORREF> Pixels = {Red, Red, Green, Green, Blue, Blue, Black, Black};
  const TDib Whole(2, 4, Pixels, false);
  const size_t Stride = 8;
  TTestSurface S(2, 4);
  BITMAPINFO Info = Whole.Info;
  EXPECT_EQ(SetDIBitsToDevice(S.Handle(), 0, 0, 2, 4, 0, 0, 0, 2, Whole.Bits.data(), &Info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(S.Column(0, White), "##..");
  EXPECT_EQ(S.At(0, 2), Blue);
  EXPECT_EQ(S.At(0, 3), Black);
  SetDIBitsToDevice(S.Handle(), 0, 0, 2, 4, 0, 0, 2, 2, Whole.Bits.data() + 2 * Stride, &Info, DIB_RGB_COLORS);
  EXPECT_EQ(S.At(1, 0), Red);
  EXPECT_EQ(S.At(1, 1), Green);
  EXPECT_EQ(S.At(1, 3), Black);
}
