/*
 * Checks the GDI calls from the outside: objects are made, read back with GetObjectW or queried,
 * and then deleted, and painting is judged by the pixels that end up in a bitmap. Handles go back
 * to the test, which frees what it made with DeleteObject, while stock objects and the default
 * bitmap of a context refuse that. AsBitmap opens a bitmap handle so that its QImage can be
 * compared directly, with FromQRgb turning pixels into the platform's colour order, red in the
 * lowest byte. Order matters with memory contexts: a bitmap has to be deselected before it can be
 * deleted or selected elsewhere.
 */
#include <qd/gdi.h>

#include <gtest/gtest.h>

#include <cstring>

#include <qd/gdiobjects.h>
#include <qd/screendc.h>
#include "raster_test_support.h"

TEST(GdiObjects, GetObjectReturnsTheLogicalRecords) {
  HPEN Pen = CreatePen(PS_DASH, 3, 0x123456);
  LOGPEN LP;
  // Size 0 with a null buffer asks only how large the record is; the same number comes back when
  // the record is really copied.
  EXPECT_EQ(GetObjectW(Pen, 0, nullptr), static_cast<int>(sizeof(LOGPEN)));
  EXPECT_EQ(GetObjectW(Pen, sizeof(LP), &LP), static_cast<int>(sizeof(LOGPEN)));
  EXPECT_EQ(LP.lopnStyle, PS_DASH);
  EXPECT_EQ(LP.lopnWidth.X, 3);
  EXPECT_EQ(LP.lopnColor, 0x123456u);

  const LOGBRUSH LB{BS_SOLID, 0x00FF00, 0};
  const DWORD Style[] = {4, 2};
  // The count of 2 has to match the entries in Style, which come back below as elpStyleEntry.
  HPEN Ext = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 6, &LB, 2, Style);
  EXTLOGPEN ELP;
  EXPECT_EQ(GetObjectW(Ext, sizeof(ELP), &ELP), static_cast<int>(sizeof(EXTLOGPEN)));
  EXPECT_EQ(ELP.elpPenStyle, PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT);
  EXPECT_EQ(ELP.elpWidth, 6u);
  EXPECT_EQ(ELP.elpStyleEntry, (std::vector<DWORD>{4, 2}));
  // An extended pen is refused outright when the buffer has the size of a LOGPEN. It is not cut to
  // fit, as the font record further down is.
  EXPECT_EQ(GetObjectW(Ext, sizeof(LOGPEN), &LP), 0);

  HBRUSH Brush = CreateHatchBrush(HS_CROSS, 0xABCDEF);
  LOGBRUSH Got;
  GetObjectW(Brush, sizeof(Got), &Got);
  EXPECT_EQ(Got.lbStyle, BS_HATCHED);
  EXPECT_EQ(Got.lbHatch, static_cast<uintptr_t>(HS_CROSS));

  LOGFONTW Log;
  Log.lfHeight = -13;
  Log.lfEscapement = 50;
  // Five letters and the terminator at two bytes each make the 12 bytes.
  std::memcpy(Log.lfFaceName, u"Arial", 12);
  HFONT Font = CreateFontIndirectW(&Log);
  LOGFONTW Back;
  // 92 is five 4-byte numbers (20), eight single bytes (8) and a face name of 32 two-byte
  // characters (64).
  EXPECT_EQ(GetObjectW(Font, sizeof(Back), &Back), 92);
  EXPECT_EQ(Back.lfHeight, -13);
  EXPECT_EQ(Back.lfEscapement, 50);
  EXPECT_EQ(std::u16string(Back.lfFaceName), u"Arial");
  LOGFONTW Partial;
  EXPECT_EQ(GetObjectW(Font, 4, &Partial), 4);  // a short buffer takes the first bytes
  EXPECT_EQ(Partial.lfHeight, -13);

  for (HGDIOBJ O : {Pen, Ext, Brush, Font}) EXPECT_TRUE(DeleteObject(O));
}

TEST(GdiObjects, BadArgumentsMakeNoObject) {
  const LOGBRUSH LB{BS_SOLID, 0, 0};
  // Each call breaks one rule: a user style needs at least one entry, PS_ALTERNATE does not go
  // with a geometric pen, and an extended pen needs a brush record.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &LB, 0, nullptr), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_ALTERNATE, 2, &LB, 0, nullptr), nullptr);
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC, 1, nullptr, 0, nullptr), nullptr);
  // Hatch styles run from 0 to 5, so 6 is the first value out of range.
  EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
  EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(-1, 4, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 7, nullptr), nullptr);
  // 2^20 by 2^20 pixels of 4 bytes come to 2^42 bytes. A size worked out in 32 bits would wrap
  // round to 0 and look harmless, so the failure has to come from a wider calculation.
  EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr);
  EXPECT_EQ(GetObjectW(nullptr, 0, nullptr), 0);
  EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(GdiObjects, StockObjectsAreSharedAndNeverFreed) {
  EXPECT_EQ(GetStockObject(BLACK_PEN), GetStockObject(BLACK_PEN));
  // Index 9 is a gap inside the stock numbering and 99 lies past its end; both give null.
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(99), nullptr);
  for (int I : {WHITE_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT, DEFAULT_PALETTE}) {
    SCOPED_TRACE(I);
    ASSERT_NE(GetStockObject(I), nullptr);
    // Callers may delete whatever they hold, so a stock object answers false and stays usable for
    // the others who share it.
    EXPECT_FALSE(DeleteObject(GetStockObject(I)));
  }
  LOGBRUSH Gray;
  GetObjectW(GetStockObject(GRAY_BRUSH), sizeof(Gray), &Gray);
  EXPECT_EQ(Gray.lbColor, 0x808080u);
  LOGPEN Null;
  GetObjectW(GetStockObject(NULL_PEN), sizeof(Null), &Null);
  EXPECT_EQ(Null.lopnStyle, PS_NULL);
}

TEST(GdiObjects, RegionsCombineOffsetAndAnswerQueries) {
  HRGN A = CreateRectRgn(10, 10, 0, 0);  // corners in any order
  HRGN B = CreateRectRgn(5, 5, 15, 15);
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  RECT Box;
  EXPECT_EQ(GetRgnBox(A, &Box), SIMPLEREGION);
  EXPECT_EQ(Box, Rect(0, 0, 10, 10));
  struct TCase {
    int Mode;
    int Type;
    RECT Box;
  };
  // A covers (0,0)-(10,10) and B covers (5,5)-(15,15). Their overlap is one rectangle, hence
  // SIMPLEREGION. The union, the exclusive or and the L-shaped difference need several rectangles,
  // hence COMPLEXREGION, and the difference still has the full box of A. RGN_COPY ignores B.
  const TCase Cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},  {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    EXPECT_EQ(CombineRgn(R, A, B, C.Mode), C.Type);
    GetRgnBox(R, &Box);
    EXPECT_EQ(Box, C.Box);
  }
  // The failed call leaves R alone. It still holds the square of A from the RGN_COPY case, which
  // the offset below moves to (3,4)-(13,14).
  EXPECT_EQ(CombineRgn(R, A, nullptr, RGN_AND), RGN_ERROR);
  EXPECT_EQ(OffsetRgn(R, 3, 4), SIMPLEREGION);
  // The left and top edges belong to a region and the right and bottom ones do not: x = 3 is
  // inside, x = 13 is outside.
  EXPECT_TRUE(PtInRegion(R, 3, 4));
  EXPECT_FALSE(PtInRegion(R, 13, 4));
  CombineRgn(R, A, A, RGN_DIFF);
  EXPECT_EQ(GetRgnBox(R, &Box), NULLREGION);

  // The five points are joined by skipping neighbours, so the outline goes round the middle twice.
  // Two is even, which ALTERNATE counts as outside, and not zero, which WINDING counts as inside.
  const POINT Star[] = {{20, 0}, {32, 40}, {0, 14}, {40, 14}, {8, 40}};
  HRGN Alternate = CreatePolygonRgn(Star, 5, ALTERNATE), Winding = CreatePolygonRgn(Star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(Alternate, 20, 20));
  EXPECT_TRUE(PtInRegion(Winding, 20, 20));
  HRGN Round = CreateEllipticRgn(0, 0, 20, 20);
  EXPECT_TRUE(PtInRegion(Round, 10, 10));
  // (1,1) lies about 12.7 from the centre (10,10), beyond the radius of 10, although it is inside
  // the bounding box.
  EXPECT_FALSE(PtInRegion(Round, 1, 1));
  for (HRGN G : {A, B, R, Alternate, Winding, Round}) DeleteObject(G);
}

TEST(GdiObjects, BitmapsReadDeviceBitsWithRowsOfWholeWords) {
  // 3 x 2 at 24 bits: rows of 9 bytes padded to 10, top row first.
  const Byte Bits[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0};
  HBITMAP B = CreateBitmap(3, 2, 1, 24, Bits);
  ASSERT_NE(B, nullptr);
  const QImage& Image = AsBitmap(B)->Image;
  // Device bits store blue, green, red, so the bytes 0, 0, 255 are red, which is 0x0000FF as a
  // colour value. The second row starts at byte 10, after the padding byte; starting at 9 would
  // shift its colours.
  EXPECT_EQ(FromQRgb(Image.pixel(0, 0)), 0x0000FFu);
  EXPECT_EQ(FromQRgb(Image.pixel(2, 0)), 0xFF0000u);
  EXPECT_EQ(FromQRgb(Image.pixel(0, 1)), 0xFFFFFFu);
  EXPECT_EQ(FromQRgb(Image.pixel(1, 1)), 0x000000u);
  DeleteObject(B);
  // An empty size makes a 1 x 1 monochrome bitmap, as on the platform.
  HBITMAP Empty = CreateBitmap(0, 5, 1, 32, nullptr);
  EXPECT_EQ(AsBitmap(Empty)->Image.size(), QSize(1, 1));
  EXPECT_EQ(AsBitmap(Empty)->BitCount, 1);
  DeleteObject(Empty);
}

// Device bitmaps of 4 and 8 bits index the standard palettes: the 16 VGA colours and the
// halftone palette. GetObjectW describes a bitmap with its BITMAP record; a region has none.
TEST(GdiObjects, BitmapsOfFourAndEightBitsIndexTheStandardPalettes) {
  struct TCase {
    UINT BitCount;
    std::vector<Byte> Bits;  // one row of four pixels, padded to whole words
    LONG WidthBytes;
  };
  // Black, red, blue, white in each palette.
  const TCase Cases[] = {{4, {0x09, 0xCF}, 2}, {8, {0, 15, 190, 255}, 4}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.BitCount);
    HBITMAP B = CreateBitmap(4, 1, 1, C.BitCount, C.Bits.data());
    ASSERT_NE(B, nullptr);
    const QImage& Image = AsBitmap(B)->Image;
    // At 4 bits the high half of a byte is the left pixel: 0x09 gives index 0 and then 9, 0xCF
    // gives 12 and then 15.
    EXPECT_EQ(FromQRgb(Image.pixel(0, 0)), 0x000000u);
    EXPECT_EQ(FromQRgb(Image.pixel(1, 0)), 0x0000FFu);
    EXPECT_EQ(FromQRgb(Image.pixel(2, 0)), 0xFF0000u);
    EXPECT_EQ(FromQRgb(Image.pixel(3, 0)), 0xFFFFFFu);
    BITMAP Record;
    // Starts as a non-null address, so that the null found below proves that the call wrote the
    // field.
    Record.bmBits = &Record;
    EXPECT_EQ(GetObjectW(B, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(GetObjectW(B, sizeof(Record), &Record), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(Record.bmType, 0);
    EXPECT_EQ(Record.bmWidth, 4);
    EXPECT_EQ(Record.bmHeight, 1);
    EXPECT_EQ(Record.bmWidthBytes, C.WidthBytes);
    EXPECT_EQ(Record.bmPlanes, 1);
    EXPECT_EQ(Record.bmBitsPixel, C.BitCount);
    EXPECT_EQ(Record.bmBits, nullptr);  // a device bitmap's bits are not addressable
    DeleteObject(B);
  }
  HRGN Region = CreateRectRgn(0, 0, 4, 4);
  Byte Buffer[64] = {};
  EXPECT_EQ(GetObjectW(Region, sizeof(Buffer), Buffer), 0);
  EXPECT_EQ(GetObjectW(Region, 0, nullptr), 0);
  DeleteObject(Region);
}

TEST(GdiObjects, DIBPatternBrushesTakeTheirPixelsFromThePackedBitmap) {
  // A 2 x 1 bitmap at 32 bits, bottom-up: red then blue.
  std::vector<Byte> Packed(sizeof(BITMAPINFOHEADER) + 8, 0);
  BITMAPINFOHEADER H;
  H.biWidth = 2;
  H.biHeight = 1;
  H.biBitCount = 32;
  std::memcpy(Packed.data(), &H, sizeof(H));
  const Byte Pixels[] = {0, 0, 255, 0, 255, 0, 0, 0};
  // At 32 bits no colour table comes between the header and the pixels.
  std::memcpy(Packed.data() + sizeof(H), Pixels, sizeof(Pixels));
  HBRUSH Brush = CreateDIBPatternBrushPt(Packed.data(), DIB_RGB_COLORS);
  ASSERT_NE(Brush, nullptr);
  TTestSurface S(6, 1);
  RECT R{0, 0, 6, 1};
  FillRect(S.Handle(), &R, Brush);
  // The two-pixel pattern repeats from x = 0: red falls on 0, 2 and 4, blue on 1, 3 and 5.
  EXPECT_EQ(S.Row(0, 0x0000FF), "#.#.#.");
  EXPECT_EQ(S.Row(0, 0xFF0000), ".#.#.#");
  DeleteObject(Brush);
}

TEST(MemoryDC, PaintsTheSelectedBitmapAndHoldsItUntilDeselected) {
  HDC DC = CreateCompatibleDC(nullptr);
  ASSERT_NE(DC, nullptr);
  // Kept so that it can be selected again at the end; that is the way to get Bitmap out of the
  // context.
  HGDIOBJ Default = GetCurrentObject(DC, OBJ_BITMAP);
  ASSERT_NE(Default, nullptr);
  EXPECT_EQ(AsBitmap(Default)->BitCount, 1);
  HBITMAP Mono = CreateCompatibleBitmap(DC, 4, 4);  // like the one selected: monochrome
  EXPECT_EQ(AsBitmap(Mono)->BitCount, 1);
  DeleteObject(Mono);

  HDC Screen = GetDC(nullptr);
  HBITMAP Bitmap = CreateCompatibleBitmap(Screen, 10, 10);
  ReleaseDC(nullptr, Screen);
  EXPECT_EQ(SelectObject(DC, Bitmap), Default);
  // A memory context takes its extent from the selected bitmap, so the width is now 10.
  EXPECT_EQ(GetDeviceCaps(DC, HORZRES), 10);
  // Without an outline only the white fill can colour (3,3), while (7,7) lies outside the
  // rectangle and keeps its initial black.
  SelectObject(DC, GetStockObject(NULL_PEN));
  SelectObject(DC, GetStockObject(WHITE_BRUSH));
  Rectangle(DC, 2, 2, 6, 6);
  EXPECT_EQ(FromQRgb(AsBitmap(Bitmap)->Image.pixel(3, 3)), 0xFFFFFFu);
  EXPECT_EQ(FromQRgb(AsBitmap(Bitmap)->Image.pixel(7, 7)), 0x000000u);

  EXPECT_FALSE(DeleteObject(Bitmap));  // selected
  HDC Other = CreateCompatibleDC(DC);
  EXPECT_EQ(SelectObject(Other, Bitmap), nullptr);  // one context at a time
  // The default bitmap of DC is refused here too, even though DC has Bitmap selected at this
  // moment.
  EXPECT_EQ(SelectObject(Other, Default), nullptr);
  DeleteDC(Other);
  // Selecting the default bitmap hands back Bitmap and releases it, which is why DeleteObject
  // succeeds two lines later.
  EXPECT_EQ(SelectObject(DC, Default), Bitmap);
  EXPECT_FALSE(DeleteObject(Default));
  EXPECT_TRUE(DeleteObject(Bitmap));
  EXPECT_TRUE(DeleteDC(DC));
  EXPECT_FALSE(DeleteDC(nullptr));
  // The screen's context is not deleted this way, so what GetDC took is still given back by the
  // ReleaseDC that follows.
  EXPECT_FALSE(DeleteDC(GetDC(nullptr)));
  ReleaseDC(nullptr, ScreenDC());
}

// The failure value depends on the call: false or 0 for most of these, a null handle from
// SelectObject, and CLR_INVALID, RGN_ERROR or GDI_ERROR where the call has a special value. A
// caller that tests for 0 alone would miss a failed GetPixel.
TEST(NullDC, EveryCallFailsWithItsFailureValue) {
  EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(LineTo(nullptr, 0, 0));
  EXPECT_EQ(SaveDC(nullptr), 0);
  EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
  EXPECT_EQ(IntersectClipRect(nullptr, 0, 0, 1, 1), RGN_ERROR);
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
  POINT P{1, 1};
  EXPECT_FALSE(LPtoDP(nullptr, &P, 1));
  EXPECT_EQ(GetTextAlign(nullptr), GDI_ERROR);
}
