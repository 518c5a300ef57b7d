/*
 * Checks how a device context turns logical coordinates into pixels, keeps its attributes and
 * clip, and saves and restores them. Most tests draw or query through the handle of a fresh
 * TTestSurface, so state set in one does not reach the next; the screen context is shared and is
 * handed back by releasing it. A point passes through the world transform, then the window and
 * viewport mapping, then the playback transforms. Clips are stored in device pixels, so a later
 * change of mapping leaves them in place. Order matters throughout: the mode goes before extents,
 * advanced graphics mode before a world transform, and deselecting before deleting.
 */
#include <qd/devicecontext.h>

#include <gtest/gtest.h>

#include <vector>

#include <qd/emf_records.h>
#include <qd/gdiobjects.h>
#include <qd/graphics.h>
#include <qd/metafile.h>
#include <qd/screendc.h>
#include "raster_test_support.h"

namespace {

// Takes the point by value because LPtoDP converts in place; the caller's constants stay usable
// for later comparisons.
POINT ToDevice(HDC DC, POINT P) {
  LPtoDP(DC, &P, 1);
  return P;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mapping
// ---------------------------------------------------------------------------------------------

TEST(DeviceContext, MappingModesPlacePointsWhereExpected) {
  struct TCase {
    const char* Name;
    int Mode;
    SIZE WindowExt, ViewportExt;  // set after the mode (ignored by the fixed modes)
    POINT WindowOrg, ViewportOrg;
    POINT Logical, Device;
  };
  const TCase Cases[] = {
      {"text", MM_TEXT, {5, 5}, {1, 1}, {0, 0}, {0, 0}, {13, 17}, {13, 17}},
      {"text with origins", MM_TEXT, {1, 1}, {1, 1}, {10, 20}, {3, 4}, {13, 27}, {6, 11}},
      {"lometric: 0.1 mm, y up", MM_LOMETRIC, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {254, -254}, {96, 96}},
      {"himetric", MM_HIMETRIC, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {2540, 2540}, {96, -96}},
      {"loenglish", MM_LOENGLISH, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {50, -100}, {48, 96}},
      {"hienglish", MM_HIENGLISH, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {1000, 0}, {96, 0}},
      {"twips", MM_TWIPS, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {720, -1440}, {48, 96}},
      {"anisotropic", MM_ANISOTROPIC, {100, 100}, {200, 50}, {0, 0}, {0, 0}, {10, 10}, {20, 5}},
      {"anisotropic with origins", MM_ANISOTROPIC, {100, -100}, {200, 200}, {50, 50}, {10, 10}, {60, 40}, {30, 30}},
      {"isotropic keeps the smaller scale", MM_ISOTROPIC, {100, 100}, {200, 50}, {0, 0}, {0, 0}, {10, 10}, {5, 5}},
      {"isotropic keeps signs", MM_ISOTROPIC, {100, -100}, {50, 400}, {0, 0}, {0, 0}, {10, 10}, {5, -5}},
  };
  // A new surface for each case starts from default origins and extents, so a value left by one
  // mode cannot help the next one pass.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestSurface S;
    HDC DC = S.Handle();
    // The mode must come first: the extent calls that follow are ignored while a fixed mode is
    // active.
    SetMapMode(DC, C.Mode);
    SetWindowExtEx(DC, C.WindowExt.cx, C.WindowExt.cy, nullptr);
    SetViewportExtEx(DC, C.ViewportExt.cx, C.ViewportExt.cy, nullptr);
    SetWindowOrgEx(DC, C.WindowOrg.X, C.WindowOrg.Y, nullptr);
    SetViewportOrgEx(DC, C.ViewportOrg.X, C.ViewportOrg.Y, nullptr);
    // For the anisotropic case with origins, x is (60 - 50) * 200 / 100 + 10 = 30 and y is (40 -
    // 50) * 200 / -100 + 10 = 30. The isotropic case has scales 2 and 0.5, takes 0.5 for both
    // axes, and so maps (10, 10) to (5, 5).
    EXPECT_EQ(ToDevice(DC, C.Logical), C.Device);
    POINT Back = C.Device;
    DPtoLP(DC, &Back, 1);
    // The way back starts from whole pixels, so it can only be as exact as one pixel. At 96 pixels
    // per inch a pixel is 2540 / 96, about 26.5 units in MM_HIMETRIC, which the tolerance of 30
    // covers.
    EXPECT_NEAR(Back.X, C.Logical.X, 30);
    EXPECT_NEAR(Back.Y, C.Logical.Y, 30);
  }
}

TEST(DeviceContext, MetricModesUseTheContextsResolution) {
  // The context works on this image through a pointer, so the image is declared first and outlives
  // it.
  QImage Image(4, 4, QImage::Format_RGB32);
  TRasterDC DC(&Image, 300);
  SetMapMode(&DC, MM_LOENGLISH);
  // 100 units of 0.01 inch are one inch, 300 pixels here; y runs upward in this mode, so -200
  // becomes +600.
  EXPECT_EQ(ToDevice(&DC, Point(100, -200)), Point(300, 600));
  EXPECT_EQ(GetDeviceCaps(&DC, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(&DC, LOGPIXELSY), 300);
  EXPECT_EQ(GetDeviceCaps(&DC, HORZRES), 4);
}

TEST(DeviceContext, ExtentsChangeOnlyInTheScalableModes) {
  TTestSurface S;
  HDC DC = S.Handle();
  SIZE Old;
  // Being ignored is not a failure: the call still answers TRUE, and the extents read back as 1 by
  // 1.
  EXPECT_TRUE(SetWindowExtEx(DC, 10, 10, &Old));  // ignored in MM_TEXT
  GetWindowExtEx(DC, &Old);
  EXPECT_EQ(Old, (SIZE{1, 1}));
  SetMapMode(DC, MM_ANISOTROPIC);
  // A zero in just one axis is enough for refusal, since an extent is a divisor in the mapping.
  EXPECT_FALSE(SetWindowExtEx(DC, 0, 10, nullptr));
  SetWindowExtEx(DC, 10, 20, nullptr);
  // Each axis is multiplied by its first number and divided by its second: 10 * 3 / 1 = 30 and 20
  // * 1 / 2 = 10. Old receives the extents from before the scaling.
  ScaleWindowExtEx(DC, 3, 1, 1, 2, &Old);
  EXPECT_EQ(Old, (SIZE{10, 20}));
  GetWindowExtEx(DC, &Old);
  EXPECT_EQ(Old, (SIZE{30, 10}));
  // A zero divisor is refused here just as a zero extent is.
  EXPECT_FALSE(ScaleViewportExtEx(DC, 1, 0, 1, 1, nullptr));
  // Offsets add to the origin already set rather than replacing it, so the two calls end at (5 +
  // 1, 6 + 1).
  OffsetViewportOrgEx(DC, 5, 6, nullptr);
  OffsetViewportOrgEx(DC, 1, 1, nullptr);
  POINT Org;
  GetViewportOrgEx(DC, &Org);
  EXPECT_EQ(Org, Point(6, 7));
  EXPECT_EQ(SetMapMode(DC, MM_TEXT), MM_ANISOTROPIC);
  EXPECT_EQ(GetMapMode(DC), MM_TEXT);
  // An unknown mode is answered with 0, which is not the number of a mapping mode.
  EXPECT_EQ(SetMapMode(DC, 99), 0);
}

TEST(DeviceContext, WorldTransformsNeedAdvancedModeAndComposeInOrder) {
  TTestSurface S;
  HDC DC = S.Handle();
  const XFORM Scale{2, 0, 0, 2, 0, 0};
  const XFORM Move{1, 0, 0, 1, 5, 7};
  EXPECT_FALSE(SetWorldTransform(DC, &Scale));  // compatible mode has none
  EXPECT_EQ(SetGraphicsMode(DC, GM_ADVANCED), GM_COMPATIBLE);

  struct TCase {
    const char* Name;
    DWORD Mode;
    POINT Device;  // of the logical point (1, 1), starting from the world transform Scale
  };
  // From (1, 1), moving first gives (6, 8) and scaling then (12, 16); scaling first gives (2, 2)
  // and moving then (7, 9). Set drops the earlier scale, and identity ignores the matrix it is
  // handed.
  const TCase Cases[] = {
      {"left multiply: the new transform first", MWT_LEFTMULTIPLY, {12, 16}},
      {"right multiply: the new transform last", MWT_RIGHTMULTIPLY, {7, 9}},
      {"set", MWT_SET, {6, 8}},
      {"identity", MWT_IDENTITY, {1, 1}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The context is shared by the cases, so the starting transform is set again before each one.
    ASSERT_TRUE(SetWorldTransform(DC, &Scale));
    ASSERT_TRUE(ModifyWorldTransform(DC, &Move, C.Mode));
    EXPECT_EQ(ToDevice(DC, Point(1, 1)), C.Device);
  }
  // The world transform comes before the page transform.
  SetWorldTransform(DC, &Scale);
  SetViewportOrgEx(DC, 100, 0, nullptr);
  // The world scale turns (1, 1) into (2, 2) and the viewport origin then adds 100 to x. The
  // opposite order would double the origin too and give 202.
  EXPECT_EQ(ToDevice(DC, Point(1, 1)), Point(102, 2));
  EXPECT_EQ(SetGraphicsMode(DC, GM_COMPATIBLE), 0);  // not while a world transform is set
  ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
  EXPECT_EQ(SetGraphicsMode(DC, GM_COMPATIBLE), GM_ADVANCED);
  // Its determinant is 1 * 4 - 2 * 2 = 0, so it has no inverse and device points could not be
  // mapped back.
  const XFORM Singular{1, 2, 2, 4, 0, 0};
  // Advanced mode has to be on again here, or the refusal below would come from the mode and not
  // from the matrix.
  SetGraphicsMode(DC, GM_ADVANCED);
  EXPECT_FALSE(SetWorldTransform(DC, &Singular));
}

TEST(DeviceContext, CombineTransformAppliesTheFirstThenTheSecond) {
  const XFORM Move{1, 0, 0, 1, 5, 7};
  const XFORM Turn{0, 1, -1, 0, 0, 0};  // 90 degrees: (x, y) -> (-y, x)
  XFORM R;
  ASSERT_TRUE(CombineTransform(&R, &Move, &Turn));
  // (1, 0) moved to (6, 7), turned to (-7, 6).
  EXPECT_FLOAT_EQ(R.eM11 * 1 + R.eDx, -7);
  EXPECT_FLOAT_EQ(R.eM12 * 1 + R.eDy, 6);
  XFORM Same = Move;
  // Turning the move (5, 7) gives an offset of (-7, 5). Writing that into the result while the
  // first argument is still being read would spoil the later fields, so the offset is compared
  // with that of the separate result.
  ASSERT_TRUE(CombineTransform(&Same, &Same, &Turn));  // the result may be an argument
  EXPECT_FLOAT_EQ(Same.eDx, R.eDx);
  EXPECT_FALSE(CombineTransform(nullptr, &Move, &Turn));
}

TEST(DeviceContext, PlaybackTransformsStackAfterEverythingElse) {
  TTestSurface S;
  TDeviceContext& DC = S.DC;
  SetViewportOrgEx(&DC, 1, 1, nullptr);
  DC.PushPlaybackTransform(QTransform::fromScale(2, 2));
  DC.PushPlaybackTransform(QTransform::fromTranslate(10, 0));  // applied before the outer one
  // The viewport origin takes (1, 1) to (2, 2), the inner translation to (12, 2), and the outer
  // scale to (24, 4).
  EXPECT_EQ(ToDevice(&DC, Point(1, 1)), Point(24, 4));
  DC.PopPlaybackTransform();
  EXPECT_EQ(ToDevice(&DC, Point(1, 1)), Point(4, 4));
  DC.PopPlaybackTransform();
  DC.PopPlaybackTransform();  // one pop too many does nothing
  EXPECT_EQ(ToDevice(&DC, Point(1, 1)), Point(2, 2));
}

// ---------------------------------------------------------------------------------------------
// Attributes, objects and saved states
// ---------------------------------------------------------------------------------------------

TEST(DeviceContext, SettersReturnThePreviousValueAndRefuseBadOnes) {
  TTestSurface S;
  HDC DC = S.Handle();
  EXPECT_EQ(SetBkMode(DC, TRANSPARENT), OPAQUE);
  // A refused value is reported as 0 and leaves the attribute alone, which the getter on the next
  // line confirms.
  EXPECT_EQ(SetBkMode(DC, 7), 0);
  EXPECT_EQ(GetBkMode(DC), TRANSPARENT);
  EXPECT_EQ(SetBkColor(DC, 0x123456), 0xFFFFFFu);
  EXPECT_EQ(GetBkColor(DC), 0x123456u);
  EXPECT_EQ(SetTextColor(DC, 0x0000FF), 0u);
  EXPECT_EQ(SetPolyFillMode(DC, WINDING), ALTERNATE);
  EXPECT_EQ(SetPolyFillMode(DC, 0), 0);
  EXPECT_EQ(SetROP2(DC, R2_XORPEN), R2_COPYPEN);
  // The raster operations run from 1 to 16, so 17 is the first value past the end.
  EXPECT_EQ(SetROP2(DC, 17), 0);
  EXPECT_EQ(SetStretchBltMode(DC, HALFTONE), BLACKONWHITE);
  EXPECT_EQ(SetArcDirection(DC, AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
  EXPECT_EQ(SetTextAlign(DC, TA_BASELINE | TA_CENTER), TA_LEFT | TA_TOP);
  float Old = 0;
  EXPECT_TRUE(SetMiterLimit(DC, 4, &Old));
  EXPECT_EQ(Old, 10.0f);
  // A miter limit below 1 is refused, and the old value may be left unasked for by passing null.
  EXPECT_FALSE(SetMiterLimit(DC, 0.5f, nullptr));
  EXPECT_EQ(SetBkMode(nullptr, OPAQUE), 0);
  // Zero would be a valid colour, black, so a missing context is reported with CLR_INVALID
  // instead.
  EXPECT_EQ(GetTextColor(nullptr), CLR_INVALID);
}

namespace {

// Data carries the address of the caller's counter. Returning 1 keeps the enumeration going; 0
// would end it at the first record.
int CountSaveRecords(HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, intptr_t Data) {
  if (Record->iType == EMR_SAVEDC) ++*reinterpret_cast<int*>(Data);
  return 1;
}

}  // namespace

TEST(DeviceContext, SavedStatesStopAtTheirLimit) {
  // A metafile may hold nothing but save records: the contexts it plays on stop saving at
  // MaxSavedDCs and still restore what they saved.
  TTestSurface S;
  TMetafile Metafile;
  {
    // The recording canvas lives in an inner block so that the recording is finished before the
    // metafile's records are enumerated below.
    TMetafileCanvas Recording(&Metafile, nullptr);
    for (HDC DC : {S.Handle(), Recording.GetHandle()}) {
      SetBkColor(DC, 0x111111);
      // SaveDC answers with the new depth, counting from 1, so the returned number can later be
      // handed to RestoreDC.
      for (int I = 1; I <= TDeviceContext::MaxSavedDCs; ++I) ASSERT_EQ(SaveDC(DC), I);
      SetBkColor(DC, 0x222222);
      EXPECT_EQ(SaveDC(DC), 0);
      EXPECT_EQ(DC->SaveCount(), TDeviceContext::MaxSavedDCs);
      // Restoring to level 1 drops all the saved states at once, not just the top one, hence the
      // count of 0 afterwards.
      EXPECT_TRUE(RestoreDC(DC, 1));
      EXPECT_EQ(GetBkColor(DC), 0x111111u);
      EXPECT_EQ(DC->SaveCount(), 0);
    }
  }
  int Saves = 0;
  EnumEnhMetaFile(nullptr, Metafile.GetHandle(), CountSaveRecords, reinterpret_cast<intptr_t>(&Saves),
                  nullptr);
  EXPECT_EQ(Saves, TDeviceContext::MaxSavedDCs) << "a refused save records nothing";
}

TEST(DeviceContext, WindowOriginAtTheIntegerLimitMapsWithoutOverflow) {
  TTestSurface S;
  HDC DC = S.Handle();
  // Mapping subtracts the window origin, here adding 2^31, one more than a 32-bit integer holds.
  // The offset therefore has to be kept in floating point, as the dx check below shows.
  SetWindowOrgEx(DC, INT32_MIN, INT32_MIN, nullptr);
  const QPointF Mapped = DC->PageTransform().map(QPointF(INT32_MIN, INT32_MIN));
  EXPECT_EQ(Mapped, QPointF(0, 0));
  EXPECT_EQ(DC->PageTransform().dx(), 2147483648.0);
  // Nothing is compared here; the call sends the same extreme coordinates through the drawing
  // path, where they come out as a 10 by 10 square at the origin.
  Rectangle(DC, INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10);
}

TEST(DeviceContext, SaveAndRestoreBringBackTheWholeState) {
  TTestSurface S;
  HDC DC = S.Handle();
  HPEN Red = CreatePen(PS_SOLID, 1, 0x0000FF);
  HGDIOBJ Stock = SelectObject(DC, Red);
  EXPECT_EQ(Stock, GetStockObject(BLACK_PEN));
  SetBkColor(DC, 0x111111);
  // This first state holds the red pen, the 0x111111 background, text mapping and no clip;
  // everything changed below must be undone by returning to it.
  EXPECT_EQ(SaveDC(DC), 1);
  SelectObject(DC, GetStockObject(WHITE_PEN));
  SetBkColor(DC, 0x222222);
  SetMapMode(DC, MM_LOMETRIC);
  IntersectClipRect(DC, 0, 0, 10, -10);
  EXPECT_EQ(SaveDC(DC), 2);
  SetBkColor(DC, 0x333333);
  EXPECT_EQ(SaveDC(DC), 3);

  // The pen is held by the first saved state: it cannot be freed yet.
  EXPECT_FALSE(DeleteObject(Red));
  EXPECT_TRUE(RestoreDC(DC, -1));  // back to the state of the third save
  EXPECT_EQ(GetBkColor(DC), 0x333333u);
  EXPECT_TRUE(RestoreDC(DC, 1));  // and past the second, to the first
  EXPECT_EQ(GetBkColor(DC), 0x111111u);
  EXPECT_EQ(GetMapMode(DC), MM_TEXT);
  // The clip was made after the first save, so going back removes it altogether rather than
  // leaving an empty or full one.
  EXPECT_FALSE(S.DC.State().HasClip);
  EXPECT_EQ(GetCurrentObject(DC, OBJ_PEN), Red);
  EXPECT_EQ(S.DC.SaveCount(), 0);
  // Returning to level 1 consumed that level as well, so neither its number nor a relative step
  // finds anything now; 0 names no level at any depth.
  EXPECT_FALSE(RestoreDC(DC, 1));
  EXPECT_FALSE(RestoreDC(DC, -1));
  EXPECT_FALSE(RestoreDC(DC, 0));

  EXPECT_FALSE(DeleteObject(Red));  // still selected
  // The deletion succeeds only once nothing holds the pen, neither the context nor a saved state.
  SelectObject(DC, Stock);
  EXPECT_TRUE(DeleteObject(Red));
}

TEST(DeviceContext, SelectObjectKeepsOneObjectOfEachKind) {
  TTestSurface S;
  HDC DC = S.Handle();
  HBRUSH Brush = CreateSolidBrush(0x00FF00);
  LOGFONTW Log;
  Log.lfHeight = -20;
  HFONT Font = CreateFontIndirectW(&Log);
  // Selecting replaces only the object of the same kind and returns the one replaced, so the font
  // chosen next leaves the brush in place.
  EXPECT_EQ(SelectObject(DC, Brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(DC, Font), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(DC, gokBrush), Brush);
  EXPECT_EQ(GetCurrentObject(DC, OBJ_FONT), Font);
  EXPECT_EQ(GetCurrentObject(DC, OBJ_BITMAP), nullptr);  // not a memory context
  EXPECT_EQ(SelectObject(DC, nullptr), nullptr);
  // A region selects the clip and answers with the region's type.
  HRGN Region = CreateRectRgn(0, 0, 5, 5);
  // The returned handle is really a small number, so it must not be selected back or deleted as an
  // object.
  EXPECT_EQ(reinterpret_cast<intptr_t>(SelectObject(DC, Region)), SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(Region));  // the clip is a copy
  // The stock objects go back in first, because a brush or font that is still selected cannot be
  // freed.
  SelectObject(DC, GetStockObject(WHITE_BRUSH));
  SelectObject(DC, GetStockObject(SYSTEM_FONT));
  EXPECT_TRUE(DeleteObject(Brush));
  EXPECT_TRUE(DeleteObject(Font));
}

// ---------------------------------------------------------------------------------------------
// Clipping
// ---------------------------------------------------------------------------------------------

TEST(DeviceContext, ClipRectanglesAreKeptInDevicePixels) {
  TTestSurface S;
  HDC DC = S.Handle();
  RECT Box;
  EXPECT_EQ(GetClipBox(DC, &Box), SIMPLEREGION);
  EXPECT_EQ(Box, Rect(0, 0, 40, 40));

  SetViewportOrgEx(DC, 10, 10, nullptr);
  // With the viewport origin at (10, 10), the logical square (0, 0)-(10, 10) is stored as pixels
  // (10, 10)-(20, 20).
  EXPECT_EQ(IntersectClipRect(DC, 0, 0, 10, 10), SIMPLEREGION);
  SetViewportOrgEx(DC, 0, 0, nullptr);  // the clip stays where it was made
  GetClipBox(DC, &Box);
  EXPECT_EQ(Box, Rect(10, 10, 20, 20));
  // Cutting out the middle leaves a ring. Its bounding box is unchanged, so the fill below also
  // probes (15, 15) in the hole and (11, 15) on the ring.
  EXPECT_EQ(ExcludeClipRect(DC, 12, 12, 18, 18), COMPLEXREGION);
  RECT All{0, 0, 40, 40};
  FillRect(DC, &All, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(S.Painted(), Rect(10, 10, 20, 20));
  EXPECT_EQ(S.At(15, 15), 0xFFFFFFu);
  EXPECT_EQ(S.At(11, 15), 0u);

  EXPECT_EQ(OffsetClipRgn(DC, 20, 0), COMPLEXREGION);
  GetClipBox(DC, &Box);
  EXPECT_EQ(Box, Rect(30, 10, 40, 20));
  // GetClipRgn fills a region that already exists, so an empty one is made for it. It answers 1
  // when a clip is set and 0 when there is none.
  HRGN Copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(DC, Copy), 1);
  RECT CopyBox;
  GetRgnBox(Copy, &CopyBox);
  EXPECT_EQ(CopyBox, Box);

  EXPECT_EQ(SelectClipRgn(DC, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(DC, Copy), 0);
  // A null region means "no clip" only when copying; there is nothing to intersect with, so other
  // modes such as RGN_AND fail.
  EXPECT_EQ(ExtSelectClipRgn(DC, nullptr, RGN_AND), RGN_ERROR);
  EXPECT_EQ(ExtSelectClipRgn(DC, Copy, 9), RGN_ERROR);
  DeleteObject(Copy);
}

// A rotated clip rectangle reaching far beyond the surface (a fuzzed file did this with a huge
// scale) is cut near the surface before it becomes pixels, keeping its direction: building the
// region of the whole figure took seconds a call, and clamping its far corners bent it.
TEST(DeviceContext, RotatedClipRectanglesFarBeyondTheSurfaceKeepTheirShape) {
  const float Cos = 0.8660254f, Sin = 0.5f;  // 30 degrees
  struct TCase {
    const char* Name;
    float Scale;
    RECT Logical;
    std::vector<QPoint> Inside, Outside;
  };
  // For the strip, a point's distance across it is 0.866 * (y - 2) - 0.5 * (x - 2) and must lie
  // between 0 and 8. (25, 20) gives about 4.1 and is inside; (22, 27) gives 11.7 and (26, 13)
  // gives -2.5, on either side of it.
  const TCase Cases[] = {
      // Covers the whole surface many times over.
      {"huge scale", 1 << 20, {-1000, -1000, 1000, 1000}, {{0, 0}, {39, 0}, {0, 39}, {39, 39}}, {}},
      // A strip 8 pixels wide from (2, 2) along the rotated x axis, to 2^31 pixels away.
      {"far-reaching strip", 1, {0, 0, 0x7FFFFFFF, 8}, {{25, 20}, {34, 25}, {11, 10}}, {{22, 27}, {26, 13}, {30, 30}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTestSurface S;
    HDC DC = S.Handle();
    SetGraphicsMode(DC, GM_ADVANCED);
    const XFORM Turn{C.Scale * Cos, C.Scale * Sin, -C.Scale * Sin, C.Scale * Cos, 2, 2};
    ASSERT_TRUE(SetWorldTransform(DC, &Turn));
    EXPECT_NE(IntersectClipRect(DC, C.Logical.Left, C.Logical.Top, C.Logical.Right, C.Logical.Bottom), RGN_ERROR);
    // The clip is already in pixels, so dropping the rotation leaves it alone and lets the fill
    // rectangle cover the surface exactly.
    ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
    RECT All{0, 0, 40, 40};
    FillRect(DC, &All, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    for (const QPoint& P : C.Inside) EXPECT_EQ(S.At(P.x(), P.y()), 0u) << P.x() << "," << P.y();
    for (const QPoint& P : C.Outside) EXPECT_EQ(S.At(P.x(), P.y()), 0xFFFFFFu) << P.x() << "," << P.y();
  }
}

TEST(DeviceContext, ExtSelectClipRgnCombinesWithTheWholeSurfaceWhenThereIsNoClip) {
  struct TCase {
    int Mode;
    RECT Box;
    int Type;
  };
  const TCase Cases[] = {
      {RGN_AND, {5, 5, 10, 10}, SIMPLEREGION},
      {RGN_OR, {0, 0, 40, 40}, SIMPLEREGION},
      {RGN_DIFF, {0, 0, 40, 40}, COMPLEXREGION},
      {RGN_XOR, {0, 0, 40, 40}, COMPLEXREGION},
      {RGN_COPY, {5, 5, 10, 10}, SIMPLEREGION},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    TTestSurface S;
    HRGN R = CreateRectRgn(5, 5, 10, 10);
    // The type tells a full surface from one with a hole: RGN_OR and RGN_DIFF both report the box
    // (0, 0)-(40, 40), but only the second is complex.
    EXPECT_EQ(ExtSelectClipRgn(S.Handle(), R, C.Mode), C.Type);
    RECT Box;
    GetClipBox(S.Handle(), &Box);
    EXPECT_EQ(Box, C.Box);
    DeleteObject(R);
  }
}

TEST(DeviceContext, ClipRegionsOfAPlayingMetafileArePlacedByThePlaybackTransform) {
  TTestSurface S;
  S.DC.PushPlaybackTransform(QTransform::fromTranslate(20, 0));
  HRGN R = CreateRectRgn(0, 0, 5, 5);
  SelectClipRgn(S.Handle(), R);
  DeleteObject(R);
  // The transform is gone before the box is read, so the shift by 20 must have been applied when
  // the region was selected.
  S.DC.PopPlaybackTransform();
  RECT Box;
  GetClipBox(S.Handle(), &Box);
  EXPECT_EQ(Box, Rect(20, 0, 25, 5));
}

TEST(DeviceContext, DeviceCapsOfTheScreen) {
  HDC DC = GetDC(nullptr);
  ASSERT_NE(DC, nullptr);
  EXPECT_EQ(GetDeviceCaps(DC, LOGPIXELSX), DC->LogPixels());
  EXPECT_EQ(GetDeviceCaps(DC, HORZRES), ReferenceDisplayWidth);
  // Pixels are turned into millimetres through inches; 960 pixels at 96 per inch, for instance,
  // would be 254 mm.
  EXPECT_EQ(GetDeviceCaps(DC, HORZSIZE), RoundToPixel(ReferenceDisplayWidth * 25.4 / DC->LogPixels()));
  EXPECT_EQ(GetDeviceCaps(DC, BITSPIXEL), 32);
  // It reports the reference display but paints no further than its one pixel.
  EXPECT_TRUE(Rectangle(DC, 0, 0, 500, 500));
  EXPECT_EQ(GetPixel(DC, 100, 100), CLR_INVALID);
  // Releasing the last use brings the shared context back to its first state.
  HPEN Pen = CreatePen(PS_SOLID, 1, 0);
  SelectObject(DC, Pen);
  SetMapMode(DC, MM_TWIPS);
  // The reset depends on this being the last use, so another holder of the screen context in the
  // same process would make the checks below fail. It also deselects the pen, which is why the
  // deletion succeeds.
  EXPECT_EQ(ReleaseDC(nullptr, DC), 1);
  EXPECT_EQ(GetMapMode(DC), MM_TEXT);
  EXPECT_TRUE(DeleteObject(Pen));
  // There is no use left to give back, so a second release is refused with 0.
  EXPECT_EQ(ReleaseDC(nullptr, DC), 0);
  EXPECT_EQ(GetDC(reinterpret_cast<void*>(1)), nullptr);
}
