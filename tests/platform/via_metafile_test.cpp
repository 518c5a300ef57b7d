// Scenes drawn straight onto a bitmap and through a metafile (recorded, saved, loaded and
// played) must give the same picture; playing stretched and under every mapping mode and world
// transform must put points where the format says.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include <qd/classes.h>
#include <qd/graphics.h>
#include <qd/metafile.h>
#include "emf_test_files.h"

namespace {

using TScene = std::function<void(TCanvas*)>;
// Recording and default playback both use this size, so a scene is played one to one and can be
// compared pixel by pixel.
constexpr int SceneWidth = 240, SceneHeight = 180;

// Gives the reference picture. Scene starts here with the brush still white from the background
// fill, while a recording canvas starts with its own brush, so a scene that fills before setting a
// brush depends on the two agreeing.
QImage Direct(const TScene& Scene) {
  TBitmap B(SceneWidth, SceneHeight);
  B.GetCanvas()->GetBrush()->SetColor(clWhite);
  B.GetCanvas()->FillRect(Rect(0, 0, SceneWidth, SceneHeight));
  Scene(B.GetCanvas());
  // Both pictures are brought to the same format, so the comparison sees colours and no difference
  // in storage.
  return B.Image().convertToFormat(QImage::Format_RGB32);
}

// The metafile keeps the scene size whatever Width and Height are; these size just the target
// bitmap, so other values stretch the playback.
QImage PlayedViaMetafile(const TScene& Scene, int Width = SceneWidth, int Height = SceneHeight) {
  TMetafile Recorded;
  Recorded.SetWidth(SceneWidth);
  Recorded.SetHeight(SceneHeight);
  {
    // The inner block ends the canvas's life before Recorded is saved, so the recording is
    // finished by then.
    TMetafileCanvas C(&Recorded, nullptr);
    Scene(&C);
  }
  TMemoryStream S;
  Recorded.SaveToStream(&S);
  // Saving leaves the stream at its end; loading reads from the current position, so it must go
  // back to the start.
  S.SetPosition(0);
  TMetafile Loaded;
  Loaded.LoadFromStream(&S);
  TBitmap B(Width, Height);
  B.GetCanvas()->GetBrush()->SetColor(clWhite);
  B.GetCanvas()->FillRect(Rect(0, 0, Width, Height));
  B.GetCanvas()->StretchDraw(Rect(0, 0, Width, Height), &Loaded);
  return B.Image().convertToFormat(QImage::Format_RGB32);
}

// Pixels whose channels differ by more than Tolerance; on failure the three pictures are
// written next to the test for a look.
int Differences(const QImage& Expected, const QImage& Actual, int Tolerance, const char* Name) {
  // Both pictures must have the same size: the loops run over Expected and read Actual at the same
  // coordinates.
  int Count = 0;
  QImage Diff(Expected.size(), QImage::Format_RGB32);
  Diff.fill(Qt::white);
  for (int Y = 0; Y < Expected.height(); ++Y)
    for (int X = 0; X < Expected.width(); ++X) {
      const QRgb A = Expected.pixel(X, Y), B = Actual.pixel(X, Y);
      // One channel is enough to count a pixel, and the limit itself still passes: with Tolerance
      // 64 a difference of 64 is accepted and 65 is counted.
      if (std::abs(qRed(A) - qRed(B)) > Tolerance || std::abs(qGreen(A) - qGreen(B)) > Tolerance ||
          std::abs(qBlue(A) - qBlue(B)) > Tolerance) {
        ++Count;
        Diff.setPixel(X, Y, qRgb(255, 0, 0));
      }
    }
  // One differing pixel is enough to write the pictures, even if the caller allows that many. The
  // names are relative, so they go to the current working directory.
  if (Count > 0) {
    Expected.save(QString("%1-reference.png").arg(Name));
    Actual.save(QString("%1-actual.png").arg(Name));
    Diff.save(QString("%1-diff.png").arg(Name));
  }
  return Count;
}

struct TViaCase {
  // Used as the test's name suffix and as the start of the picture file names, so it must be
  // unique and made of characters GoogleTest accepts in a name.
  const char* Name;
  TScene Scene;
  int Tolerance;     // per channel
  int AllowedPixels;  // antialiased text may differ at a few edge pixels
};

class ViaMetafile : public testing::TestWithParam<TViaCase> {};

// The scene runs twice, on a bitmap and on a recording canvas, so it must draw the same on each
// run and keep no state between them.
TEST_P(ViaMetafile, PlaysBackTheSamePicture) {
  const TViaCase& C = GetParam();
  const QImage Expected = Direct(C.Scene);
  const QImage Actual = PlayedViaMetafile(C.Scene);
  EXPECT_LE(Differences(Expected, Actual, C.Tolerance, C.Name), C.AllowedPixels);
}

void Shapes(TCanvas* C) {
  C->GetPen()->SetColor(clNavy);
  C->GetBrush()->SetColor(clYellow);
  C->Rectangle(10, 10, 60, 40);
  C->RoundRect(70, 10, 130, 50, 16, 12);
  C->Ellipse(140, 10, 200, 60);
  // The last four numbers are two points whose rays from the ellipse's centre mark the ends of the
  // arc. Here (70, 60) and (10, 110) lie opposite each other about the centre (40, 85), which
  // gives half the ellipse.
  C->Arc(10, 60, 70, 110, 70, 60, 10, 110);
  C->Pie(80, 60, 140, 120, 140, 90, 110, 60);
  C->Chord(150, 60, 210, 120, 210, 120, 150, 60);
  C->Polygon({Point(10, 130), Point(40, 170), Point(70, 130)});
  C->Polyline({Point(80, 130), Point(100, 170), Point(120, 130), Point(140, 170)});
  // Four points make one cubic curve: start, two control points, end.
  C->PolyBezier({Point(150, 130), Point(170, 100), Point(200, 175), Point(230, 130)});
  C->MoveTo(220, 10);
  C->LineTo(235, 100);
}

void PensAndBrushes(TCanvas* C) {
  const TPenStyle Styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
  for (int I = 0; I < 5; ++I) {
    C->GetPen()->SetStyle(Styles[I]);
    C->GetPen()->SetColor(I % 2 ? clRed : clGreen);
    C->MoveTo(10, 10 + I * 8);
    C->LineTo(230, 10 + I * 8);
  }
  // The loop leaves psDashDotDot set; the wide line below is meant to be solid.
  C->GetPen()->SetStyle(psSolid);
  C->GetPen()->SetWidth(5);
  C->MoveTo(10, 60);
  C->LineTo(120, 70);
  C->GetPen()->SetWidth(1);
  const TBrushStyle Hatches[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
  for (int I = 0; I < 6; ++I) {
    C->GetBrush()->SetStyle(Hatches[I]);
    C->GetBrush()->SetColor(I % 2 ? clBlue : clMaroon);
    // The boxes are 34 wide at steps of 38, so 4 pixels stay free between them and the last ends
    // at 234, inside the scene.
    C->Rectangle(10 + I * 38, 90, 44 + I * 38, 130);
  }
  // Without this the last hatch would also be used for the fill and the frame below.
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clTeal);
  C->FillRect(Rect(10, 140, 100, 170));
  C->GetBrush()->SetColor(clFuchsia);
  // The frame is drawn with the brush, not the pen, hence the colour change just before.
  C->FrameRect(Rect(110, 140, 200, 170));
}

void Text(TCanvas* C) {
  C->GetBrush()->SetStyle(bsClear);
  const char16_t* Faces[] = {u"Arial", u"Times New Roman", u"Courier New"};
  const TColor Colors[] = {clBlack, clRed, clBlue};
  for (int I = 0; I < 3; ++I) {
    C->GetFont()->SetName(Faces[I]);
    C->GetFont()->SetSize(9 + I * 4);
    C->GetFont()->SetColor(Colors[I]);
    C->TextOut(10, 10 + I * 30, u"Metafile text");
  }
  // A solid brush makes the text paint its background, so this line covers opaque text, unlike the
  // clear brush before and after it.
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clYellow);
  C->GetFont()->SetStyle({fsBold, fsUnderline});
  C->TextOut(10, 110, u"Opaque bold");
  C->GetBrush()->SetStyle(bsClear);
  C->GetFont()->SetStyle({});
  // Orientation is in tenths of a degree, counterclockwise: 900 runs straight up and 450 rises at
  // 45 degrees.
  C->GetFont()->SetOrientation(900);
  C->TextOut(200, 170, u"Up");
  C->GetFont()->SetOrientation(450);
  C->TextOut(150, 170, u"Slant");
}

void BitmapAndClip(TCanvas* C) {
  TBitmap B(16, 12);
  // Checks of a single pixel: a shift by one pixel in either direction swaps the two colours, so a
  // misplaced copy shows at once.
  for (int Y = 0; Y < 12; ++Y)
    for (int X = 0; X < 16; ++X) B.GetCanvas()->SetPixels(X, Y, (X + Y) % 2 ? clRed : clLime);
  C->Draw(10, 10, &B);
  // 16 x 12 becomes 64 x 48, four times in both directions.
  C->StretchDraw(Rect(40, 10, 104, 58), &B);
  // The ellipse below reaches beyond this rectangle on every side, so playback must keep the clip
  // to match.
  IntersectClipRect(C->GetHandle(), 120, 20, 200, 100);
  C->GetBrush()->SetColor(clPurple);
  C->Ellipse(100, 0, 230, 130);
  // A null region removes the clip; otherwise the rectangle below, which lies left of it, would
  // not appear.
  SelectClipRgn(C->GetHandle(), nullptr);
  C->GetBrush()->SetColor(clOlive);
  C->Rectangle(10, 120, 60, 170);
}

void DeviceCalls(TCanvas* C) {
  HDC DC = C->GetHandle();
  // The star's outline crosses itself and runs twice round its middle, so WINDING fills the middle
  // where ALTERNATE would leave a hole.
  SetPolyFillMode(DC, WINDING);
  const POINT Star[] = {{60, 10}, {90, 100}, {10, 40}, {110, 40}, {30, 100}};
  const int Counts[] = {5};
  PolyPolygon(DC, Star, Counts, 1);
  // Both rectangles below run the same way round, so ALTERNATE leaves the inner one open while
  // WINDING would fill it. A lost mode change therefore shows in the picture.
  SetPolyFillMode(DC, ALTERNATE);
  const POINT Two[] = {{130, 10}, {230, 10}, {230, 90}, {130, 90}, {150, 30}, {210, 30}, {210, 70}, {150, 70}};
  const int TwoCounts[] = {4, 4};
  PolyPolygon(DC, Two, TwoCounts, 2);
  SaveDC(DC);
  // World transforms are accepted in advanced mode only, so this comes before SetWorldTransform.
  SetGraphicsMode(DC, GM_ADVANCED);
  // A rotation, as 0.8 and 0.6 squared add up to 1, then a move. The corner (50, 0) lands on (0.8
  // * 50 + 60, 0.6 * 50 + 110) = (100, 140).
  XFORM Turn{0.8f, 0.6f, -0.6f, 0.8f, 60, 110};
  SetWorldTransform(DC, &Turn);
  Rectangle(DC, 0, 0, 50, 30);
  // -1 names the most recent SaveDC, which takes the rotation away again before the text is drawn.
  RestoreDC(DC, -1);
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, RGB(0, 128, 0));
  // With this alignment (230, 160) is the right end of the text's baseline, not its top-left
  // corner.
  SetTextAlign(DC, TA_RIGHT | TA_BASELINE);
  // TextOutW uses the font selected in the DC, not the canvas's font object, so this call comes
  // first.
  C->RequireFont();
  TextOutW(DC, 230, 160, u"Right", 5);
}

// Block transfers by device calls: a fill without a source, a masked copy, part of a DIB
// stretched, and a DIB set in two bands of scan lines.
void BlockTransfers(TCanvas* C) {
  HDC DC = C->GetHandle();
  HBRUSH Brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ OldBrush = SelectObject(DC, Brush);
  PatBlt(DC, 10, 10, 40, 20, PATCOPY);
  // GDI objects must not be deleted while selected, so the old brush goes back first.
  SelectObject(DC, OldBrush);
  DeleteObject(Brush);

  TBitmap Source(16, 12);
  for (int Y = 0; Y < 12; ++Y)
    for (int X = 0; X < 16; ++X) Source.GetCanvas()->SetPixels(X, Y, (X + Y) % 2 ? clRed : clLime);
  // Rows of a CreateBitmap mask are padded to 16 bits: 16 pixels at one bit take 2 bytes, times 12
  // rows.
  const Byte MaskBits[12 * 2] = {0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0, 0,
                                 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0, 0x0F, 0};
  HBITMAP Mask = CreateBitmap(16, 12, 1, 1, MaskBits);
  // The last argument holds two raster operations: SRCCOPY applies where the mask is 1, the one in
  // the top byte where it is 0.
  MaskBlt(DC, 60, 10, 16, 12, Source.GetCanvas()->GetHandle(), 0, 0, Mask, 0, 0,
          (0xAAu << 24) | SRCCOPY);
  DeleteObject(Mask);

  // A 4 x 4 bottom-up DIB of four colour bands, one a row.
  BITMAPINFO Info{};
  Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Info.bmiHeader.biWidth = 4;
  // A positive height means bottom-up: the first row in memory is the lowest in the picture.
  Info.bmiHeader.biHeight = 4;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 24;
  // Four pixels of 3 bytes give 12 bytes a row, already a multiple of 4, so the rows need no
  // padding.
  std::vector<Byte> Bits(4 * 12);
  const COLORREF Rows[4] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(128, 128, 0)};
  for (int Row = 0; Row < 4; ++Row)
    for (int X = 0; X < 4; ++X) {
      Byte* P = &Bits[size_t(Row) * 12 + size_t(X) * 3];
      // 24-bit DIB pixels are stored blue, green, red.
      P[0] = GetBValue(Rows[Row]), P[1] = GetGValue(Rows[Row]), P[2] = GetRValue(Rows[Row]);
    }
  // Takes the middle 2 x 2 pixels, so each source pixel becomes 20 x 20: blue above, green below,
  // with neither red nor olive.
  StretchDIBits(DC, 100, 10, 40, 40, 1, 1, 2, 2, Bits.data(), &Info, DIB_RGB_COLORS, SRCCOPY);
  SetDIBitsToDevice(DC, 150, 10, 4, 4, 0, 0, 0, 2, Bits.data(), &Info, DIB_RGB_COLORS);
  SetDIBitsToDevice(DC, 150, 10, 4, 4, 0, 0, 2, 2, Bits.data() + 2 * 12, &Info, DIB_RGB_COLORS);
}

// Paths made under a world transform that shrinks them to a quarter, then stroked (and filled)
// once the transform is the identity again: the pen is six pixels wide, as at the stroke.
void PathsStrokedUnderAnotherTransform(TCanvas* C) {
  HDC DC = C->GetHandle();
  HPEN Pen = CreatePen(PS_SOLID, 6, RGB(200, 0, 0));
  HBRUSH Brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ OldPen = SelectObject(DC, Pen), OldBrush = SelectObject(DC, Brush);
  SetGraphicsMode(DC, GM_ADVANCED);
  const XFORM Quarter{0.25f, 0, 0, 0.25f, 0, 0};
  const POINT Triangle[] = {{80, 80}, {400, 80}, {240, 600}};
  const POINT Box[] = {{520, 80}, {880, 80}, {880, 600}, {520, 600}};
  // A path keeps its points as transformed when they were added, so (400, 80) stays at (100, 20)
  // after the reset to identity. The reset must come before the stroke, or the pen would shrink to
  // a quarter too.
  const auto PathUnderQuarter = [DC, &Quarter](const POINT* Points, int Count) {
    SetWorldTransform(DC, &Quarter);
    BeginPath(DC);
    Polygon(DC, Points, Count);
    EndPath(DC);
    ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
  };
  PathUnderQuarter(Triangle, 3);
  StrokePath(DC);
  // StrokePath has used up the triangle's path, so the box starts a fresh one.
  PathUnderQuarter(Box, 4);
  StrokeAndFillPath(DC);
  // Compatible mode can be set again only while the world transform is the identity, as
  // PathUnderQuarter leaves it.
  SetGraphicsMode(DC, GM_COMPATIBLE);
  SelectObject(DC, OldPen);
  SelectObject(DC, OldBrush);
  DeleteObject(Pen);
  DeleteObject(Brush);
}

// Scenes with text get a tolerance and a few spare pixels; the others must match exactly.
INSTANTIATE_TEST_SUITE_P(Scenes, ViaMetafile,
                         testing::Values(TViaCase{"Shapes", Shapes, 0, 0},
                                         TViaCase{"PensAndBrushes", PensAndBrushes, 0, 0},
                                         TViaCase{"Text", Text, 64, 40},
                                         TViaCase{"BitmapAndClip", BitmapAndClip, 0, 0},
                                         TViaCase{"DeviceCalls", DeviceCalls, 64, 20},
                                         TViaCase{"BlockTransfers", BlockTransfers, 0, 0},
                                         TViaCase{"PathsStrokedUnderAnotherTransform",
                                                  PathsStrokedUnderAnotherTransform, 0, 0}),
                         [](const testing::TestParamInfo<TViaCase>& Info) { return Info.param.Name; });

TEST(ViaMetafileStretch, TwiceTheRectangleDoublesThePicture) {
  const TScene Scene = [](TCanvas* C) {
    C->GetBrush()->SetColor(clRed);
    C->FillRect(Rect(10, 20, 50, 40));
    C->GetPen()->SetColor(clBlue);
    C->MoveTo(100, 10);
    C->LineTo(100, 60);
  };
  const QImage Big = PlayedViaMetafile(Scene, SceneWidth * 2, SceneHeight * 2);
  const QRgb Red = qRgb(255, 0, 0), White = qRgb(255, 255, 255);
  // The 40 x 20 fill becomes 80 x 40 pixels from (20, 40); the line starts at twice its place.
  EXPECT_EQ(Big.pixel(20, 40), Red);
  // Right and bottom edges are exclusive: 2 * 50 and 2 * 40 give 100 and 80, so (99, 79) is the
  // last red pixel and the probes below just outside must be white.
  EXPECT_EQ(Big.pixel(99, 79), Red);
  EXPECT_EQ(Big.pixel(19, 40), White);
  EXPECT_EQ(Big.pixel(20, 39), White);
  EXPECT_EQ(Big.pixel(100, 60), White);
  EXPECT_EQ(Big.pixel(60, 80), White);
  // The line runs at x = 200 from y = 20 to 120. These probes ask just for some ink, not an exact
  // blue; the two after them look beyond its end and to its left.
  EXPECT_NE(Big.pixel(200, 30), White);
  EXPECT_NE(Big.pixel(200, 110), White);
  EXPECT_EQ(Big.pixel(200, 130), White);
  EXPECT_EQ(Big.pixel(195, 30), White);
}

TEST(ViaMetafileNesting, AMetafilePlayedIntoAnotherIsReRecordedInPlace) {
  TMetafile Inner;
  Inner.SetWidth(SceneWidth);
  Inner.SetHeight(SceneHeight);
  {
    TMetafileCanvas C(&Inner, nullptr);
    Shapes(&C);
    IntersectClipRect(C.GetHandle(), 0, 0, 120, 180);
    SelectClipRgn(C.GetHandle(), nullptr);  // may not widen the clip it is played under
    C.GetBrush()->SetColor(clGreen);
    C.Rectangle(100, 100, 230, 170);
  }
  const TRect Place = Rect(30, 20, 150, 110);  // half the size, moved
  // Run once on a bitmap and once on a recording canvas; the second run plays Inner into another
  // metafile.
  auto Draw = [&](TCanvas* C) {
    IntersectClipRect(C->GetHandle(), 0, 0, 120, 180);
    C->StretchDraw(Place, &Inner);
  };
  const QImage Expected = Direct(Draw);
  const QImage Actual = PlayedViaMetafile(Draw);
  EXPECT_LE(Differences(Expected, Actual, 0, "Nesting"), 0);
  // The green box lands on x 80 to 145 and y 70 to 105, so (140, 100) is inside it but right of
  // the outer clip's edge at 120.
  EXPECT_EQ(Expected.pixel(140, 100), qRgb(255, 255, 255));  // the green box is cut by the outer clip
}

// Mapping modes and world transforms: a pixel set at a logical point of a metafile of
// 100 x 100 reference pixels (96 dpi) lands on the device pixel the format gives.
struct TMappingCase {
  const char* Name;
  // Added before the pixel record, so they are in effect when it is played. An entry needs at
  // least its type; {EMR_SAVEDC} simply has no parameters.
  std::vector<std::vector<DWORD>> Records;  // type, then parameters
  // Without a world transform, device = (logical - window origin) * viewport extent / window
  // extent + viewport origin. In AnisotropicWithOrigins x is (200 - 100) * 500 / 1000 + 5 = 55.
  POINT Logical;
  POINT Device;
};

class MetafileMapping : public testing::TestWithParam<TMappingCase> {};

TEST_P(MetafileMapping, PlacesPointsWhereTheFormatSays) {
  const TMappingCase& C = GetParam();
  TEmfTestFile File(100, 100);
  for (const auto& R : C.Records) File.Add(R[0], std::vector<DWORD>(R.begin() + 1, R.end()));
  // Colour 0 is black, the value the search below looks for on the white bitmap.
  File.Add(EMR_SETPIXELV, {DWORD(C.Logical.X), DWORD(C.Logical.Y), 0});
  const std::vector<Byte> Bytes = File.Bytes();

  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  S.SetPosition(0);
  TMetafile M;
  M.LoadFromStream(&S);
  TBitmap B(100, 100);
  B.GetCanvas()->GetBrush()->SetColor(clWhite);
  B.GetCanvas()->FillRect(Rect(0, 0, 100, 100));
  B.GetCanvas()->StretchDraw(Rect(0, 0, 100, 100), &M);
  const QImage I = B.Image();
  // Stays (-1, -1) when no black pixel is found, so a point that is lost or falls outside the
  // bitmap fails the comparison. The mask in the loop ignores alpha.
  POINT Found{-1, -1};
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 100; ++X)
      if ((I.pixel(X, Y) & 0xFFFFFF) == 0) Found = POINT{X, Y};
  EXPECT_EQ(Found, C.Device);
}

DWORD F(float V) { return TEmfTestFile::Float(V); }

// Isotropic takes the smaller scale, 2 rather than 4, for both axes. The metric, English and twips
// modes count y upwards, hence the negative values: 254 tenths of a millimetre are an inch, or 96
// pixels. Left multiply applies the new matrix first, 5 * 2 + 10 = 20; right multiply applies it
// last, (5 + 10) * 2 = 30.
INSTANTIATE_TEST_SUITE_P(
    Modes, MetafileMapping,
    testing::Values(
        TMappingCase{"Text", {}, {30, 40}, {30, 40}},
        TMappingCase{"TextWindowOrigin", {{EMR_SETWINDOWORGEX, 10, 10}}, {30, 40}, {20, 30}},
        TMappingCase{"TextViewportOrigin", {{EMR_SETVIEWPORTORGEX, 5, 7}}, {30, 40}, {35, 47}},
        TMappingCase{"Anisotropic",
                     {{EMR_SETMAPMODE, MM_ANISOTROPIC}, {EMR_SETWINDOWEXTEX, 1000, 1000}, {EMR_SETVIEWPORTEXTEX, 500, 250}},
                     {100, 100}, {50, 25}},
        TMappingCase{"AnisotropicWithOrigins",
                     {{EMR_SETMAPMODE, MM_ANISOTROPIC}, {EMR_SETWINDOWEXTEX, 1000, 1000}, {EMR_SETVIEWPORTEXTEX, 500, 500},
                      {EMR_SETWINDOWORGEX, 100, 0}, {EMR_SETVIEWPORTORGEX, 5, 5}},
                     {200, 100}, {55, 55}},
        TMappingCase{"IsotropicKeepsTheAspect",
                     {{EMR_SETMAPMODE, MM_ISOTROPIC}, {EMR_SETWINDOWEXTEX, 100, 100}, {EMR_SETVIEWPORTEXTEX, 400, 200}},
                     {10, 10}, {20, 20}},
        TMappingCase{"LoMetric", {{EMR_SETMAPMODE, MM_LOMETRIC}}, {254, -127}, {96, 48}},
        TMappingCase{"HiMetric", {{EMR_SETMAPMODE, MM_HIMETRIC}}, {1270, -2540}, {48, 96}},
        TMappingCase{"LoEnglish", {{EMR_SETMAPMODE, MM_LOENGLISH}}, {50, -25}, {48, 24}},
        TMappingCase{"HiEnglish", {{EMR_SETMAPMODE, MM_HIENGLISH}}, {1000, -500}, {96, 48}},
        TMappingCase{"Twips", {{EMR_SETMAPMODE, MM_TWIPS}}, {720, -1440}, {48, 96}},
        TMappingCase{"WorldTransform", {{EMR_SETWORLDTRANSFORM, F(2), 0, 0, F(2), F(5), 0}}, {10, 10}, {25, 20}},
        TMappingCase{"WorldLeftMultiply",
                     {{EMR_SETWORLDTRANSFORM, F(1), 0, 0, F(1), F(10), 0},
                      {EMR_MODIFYWORLDTRANSFORM, F(2), 0, 0, F(2), 0, 0, MWT_LEFTMULTIPLY}},
                     {5, 5}, {20, 10}},
        TMappingCase{"WorldRightMultiply",
                     {{EMR_SETWORLDTRANSFORM, F(1), 0, 0, F(1), F(10), 0},
                      {EMR_MODIFYWORLDTRANSFORM, F(2), 0, 0, F(2), 0, 0, MWT_RIGHTMULTIPLY}},
                     {5, 5}, {30, 10}},
        TMappingCase{"WorldRotation", {{EMR_SETWORLDTRANSFORM, 0, F(1), F(-1), 0, F(50), 0}}, {10, 0}, {50, 10}},
        TMappingCase{"SavedMappingRestored",
                     {{EMR_SAVEDC}, {EMR_SETWINDOWORGEX, 10, 10}, {EMR_RESTOREDC, DWORD(-1)}},
                     {30, 40}, {30, 40}}),
    [](const testing::TestParamInfo<TMappingCase>& Info) { return Info.param.Name; });

}  // namespace
