// Metafiles through the whole engine: what is drawn on the engine's canvas reaches the JPEG
// page, and the graphics engine draws the poly-figures, clips and paths of played metafiles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <qd/qdJPEGEng.h>
#include <qd/qdMetafileProcessor.h>
#include "emf_test_files.h"
#include "gfxtesting.h"
#include "metafile_testing.h"
#include "pictures.h"

using namespace qdtest;

namespace {

constexpr QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255), White = qRgb(255, 255, 255);

void SolidFigure(TCanvas& Canvas, TColor Colour) {
  Canvas.GetBrush()->SetColor(Colour);
  Canvas.GetBrush()->SetStyle(bsSolid);
  Canvas.GetPen()->SetStyle(psClear);
}

// A 300 x 200 pixel page written as Folder/page1.jpg, without dialog or viewer.
void SetUpPage(TqdJPEGEngine& Engine, const std::filesystem::path& Folder) {
  SetUpPixelPage(Engine, 300, 200);
  Engine.SetFileName(Utf8ToWide((Folder / "page").string()));
}

// Black 20-point text with a clear brush.
void ClearLabel(TCanvas& Canvas) {
  Canvas.GetFont()->SetName(u"Liberation Sans");
  Canvas.GetFont()->SetSize(20);
  Canvas.GetFont()->SetColor(clBlack);
  Canvas.GetBrush()->SetStyle(bsClear);
}

}  // namespace

TEST(MetafileRender, CanvasDrawingReachesTheJpegPage) {
  TTempDir Temp;
  const std::filesystem::path& Folder = Temp.Path();
  TqdJPEGEngine Engine(nullptr);
  SetUpPage(Engine, Folder);
  Engine.BeginDoc();
  TCanvas* Canvas = Engine.GetCanvas();
  SolidFigure(*Canvas, clRed);
  Canvas->Rectangle(10, 10, 90, 90);
  TBitmap Photo(60, 40);
  Photo.SetPixelFormat(pf24bit);
  Photo.GetCanvas()->GetBrush()->SetColor(clBlue);
  Photo.GetCanvas()->FillRect(Rect(0, 0, 60, 40));
  Canvas->Draw(200, 20, &Photo);
  ClearLabel(*Canvas);
  Canvas->TextOut(20, 130, u"Hello");
  Engine.EndDoc();

  const QImage Page = DecodeFile(Folder / "page1.jpg");
  ASSERT_EQ(Page.width(), 300);
  EXPECT_GT(ShareNear(Page, 14, 14, 86, 86, Red, 40), 0.95);
  EXPECT_GT(ShareNear(Page, 204, 24, 256, 56, Blue, 40), 0.95);
  EXPECT_GT(ShareNear(Page, 100, 10, 190, 90, White, 20), 0.95);
  const TBox Text = FindPixels(Page, [](int, int Y, QRgb P) { return Y > 110 && qGray(P) < 100; });
  ASSERT_FALSE(Text.Empty());
  EXPECT_NEAR(Text.Left, 22, 4);
  EXPECT_GT(Text.Top, 128);
  EXPECT_LT(Text.Bottom, 165);
}

TEST(MetafileRender, CanvasTextWithAClearBrushLeavesTheFigureUnderItVisible) {
  TTempDir Temp;
  const std::filesystem::path& Folder = Temp.Path();
  TqdJPEGEngine Engine(nullptr);
  SetUpPage(Engine, Folder);
  Engine.BeginDoc();
  TCanvas* Canvas = Engine.GetCanvas();
  SolidFigure(*Canvas, clBlue);
  Canvas->Rectangle(10, 10, 290, 190);
  ClearLabel(*Canvas);
  Canvas->TextOut(40, 80, u"Hello");
  Engine.EndDoc();

  const QImage Page = DecodeFile(Folder / "page1.jpg");
  ASSERT_EQ(Page.width(), 300);
  // The glyphs are drawn; every pixel of the text's box that is not ink stays blue.
  const TBox Text = FindPixels(Page, [](int X, int Y, QRgb P) {
    return X > 20 && X < 280 && Y > 20 && Y < 180 && qGray(P) < 20;
  });
  ASSERT_FALSE(Text.Empty());
  EXPECT_NEAR(Text.Left, 42, 4);
  const TBox Cell = FindPixels(Page, [](int X, int Y, QRgb P) {
    return X > 12 && X < 288 && Y > 12 && Y < 188 && qBlue(P) < 150 && qRed(P) > 100;
  });
  EXPECT_TRUE(Cell.Empty());
  EXPECT_GT(ShareNear(Page, 14, 14, 286, 70, Blue, 40), 0.95);
}

TEST(MetafileRender, PolyPolygonsFollowTheirFillRule) {
  // Two squares of the same orientation, one inside the other.
  const POINT Points[] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {30, 30}, {70, 30}, {70, 70}, {30, 70}};
  const int Counts[] = {4, 4};
  for (int Mode : {ALTERNATE, WINDING}) {
    auto Metafile = RecordMetafile(200, 200, [&](TCanvas& Canvas) {
      SolidFigure(Canvas, clRed);
      SetPolyFillMode(Canvas.GetHandle(), Mode);
      PolyPolygon(Canvas.GetHandle(), Points, Counts, 2);
    });
    TCapturingEngine Engine(200, 200);
    const QImage Page = Engine.Render([&] { Engine.PlayMetafile(Metafile.get()); });
    EXPECT_TRUE(Near(Page.pixel(20, 50), Red, 0)) << "mode " << Mode;
    EXPECT_TRUE(Near(Page.pixel(50, 50), Mode == ALTERNATE ? White : Red, 0)) << "mode " << Mode;
  }
}

TEST(MetafileRender, ClipRegionsHoldUntilTheMetafileEnds) {
  auto Clipped = RecordMetafile(200, 200, [](TCanvas& Canvas) {
    HRGN Region = CreateRectRgn(20, 20, 60, 60);
    SelectClipRgn(Canvas.GetHandle(), Region);
    DeleteObject(Region);
    SolidFigure(Canvas, clRed);
    Canvas.Rectangle(0, 0, 100, 100);
  });
  auto Later = RecordMetafile(200, 200, [](TCanvas& Canvas) {
    SolidFigure(Canvas, clBlue);
    Canvas.Rectangle(100, 100, 150, 150);
  });
  TCapturingEngine Engine(200, 200);
  const QImage Page = Engine.Render([&] {
    Engine.PlayMetafile(Clipped.get());
    Engine.PlayMetafile(Later.get());
  });
  EXPECT_TRUE(Near(Page.pixel(40, 40), Red, 0));
  EXPECT_TRUE(Near(Page.pixel(10, 10), White, 0));
  EXPECT_TRUE(Near(Page.pixel(80, 40), White, 0));
  EXPECT_TRUE(Near(Page.pixel(120, 120), Blue, 0));
}

// With an input resolution other than the screen's the metafile is first played onto one of the
// screen: a bad record ends that playing, and what was played before it still becomes items,
// as it does in a direct conversion, before the failure reaches the caller.
TEST(MetafileRender, ABadRecordOfAResampledMetafileKeepsWhatCameBeforeIt) {
  TMetafile Metafile;
  Metafile.SetHandle(std::make_shared<const TEnhMetaFile>(
      TEmfTestFile(200, 100)
          .AddSolidBox(RECT{10, 10, 90, 90}, 0x0000FF)
          .Add(EMR_POLYGON16, {0, 0, 10, 10, 1000, TEmfTestFile::Pair(5, 5)})  // room for 1 point
          .AddSolidBox(RECT{110, 10, 190, 90}, 0xFF0000)
          .Bytes()));
  TCapturingEngine Engine(300, 200);
  Engine.SetInputXRes(2 * CPixelsPerInch);
  Engine.SetInputYRes(2 * CPixelsPerInch);
  const QImage Page = Engine.Render([&] {
    try {
      Engine.PlayMetafile(&Metafile);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidMetafile& E) {
      EXPECT_NE(std::string(E.what()).find("record 5 (EMR_POLYGON16) at byte offset 160"),
                std::string::npos)
          << E.what();
    }
  });
  ASSERT_FALSE(Page.isNull());
  // The frame is played into the page at the input resolution (150 x 100 of 300 x 200) and its
  // conversion halves that again: the red box lands at (3.75, 5)-(33.75, 45).
  EXPECT_GT(ShareNear(Page, 5, 6, 32, 44, Red, 0), 0.99);
  EXPECT_GT(ShareNear(Page, 36, 0, 300, 200, White, 0), 0.99);
  EXPECT_TRUE(FindPixels(Page, [](int, int, QRgb P) { return Near(P, Blue, 60); }).Empty());
}

// A bitmap that does not decode is left out of the page and counted among the import's
// warnings: by the conversion itself, or, when the metafile is first played at another input
// resolution, by the player that meets it there. The next document starts without them.
TEST(MetafileRender, ABitmapThatDoesNotDecodeIsAnImportWarning) {
  TMetafile Metafile;
  Metafile.SetHandle(std::make_shared<const TEnhMetaFile>(
      TEmfTestFile(200, 100)
          .AddSolidBox(RECT{10, 10, 90, 90}, 0x0000FF)
          // EMR_STRETCHDIBITS of a 4 x 4 JPEG bitmap, whose bytes are none, onto the right half.
          .Add(EMR_STRETCHDIBITS,
               {100, 0, 199, 99, 100, 0, 0, 0, 4, 4, 80, 40, 120, 8, 0, 0x00CC0020, 100, 100, 40,
                4, 4, TEmfTestFile::Pair(1, 0), 4 /* BI_JPEG */, 8, 0, 0, 0, 0, 0x61746F6E,
                0x65706A61})
          .Bytes()));
  // Where the red box lands and the white that the left-out bitmap leaves, inside its place:
  // directly at the metafile's pixels; resampled, as the bad record's test above works out.
  const struct {
    int32_t InputResolution;
    const char* Warning;
    QRect RedInside, WhiteInside;
  } Cases[] = {
      {CPixelsPerInch,
       "the bitmap of record 5 (EMR_STRETCHDIBITS) at byte offset 160 does not decode; it is left "
       "out",
       QRect(QPoint(12, 12), QPoint(88, 88)), QRect(QPoint(92, 0), QPoint(299, 199))},
      {2 * CPixelsPerInch, "1 damaged record was played only in part",
       QRect(QPoint(5, 6), QPoint(32, 44)), QRect(QPoint(36, 0), QPoint(299, 199))},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.InputResolution);
    TCapturingEngine Engine(300, 200);
    Engine.SetInputXRes(Case.InputResolution);
    Engine.SetInputYRes(Case.InputResolution);
    const QImage Page = Engine.Render([&] { Engine.PlayMetafile(&Metafile); });
    ASSERT_FALSE(Page.isNull());
    EXPECT_EQ(Engine.GetImportWarnings(), 1);
    EXPECT_EQ(WideToUtf8(Engine.GetImportWarning()).rfind(Case.Warning, 0), 0u)
        << WideToUtf8(Engine.GetImportWarning());
    const QRect& R = Case.RedInside;
    const QRect& W = Case.WhiteInside;
    EXPECT_GT(ShareNear(Page, R.left(), R.top(), R.right(), R.bottom(), Red, 0), 0.99);
    EXPECT_GT(ShareNear(Page, W.left(), W.top(), W.right(), W.bottom(), White, 0), 0.99);
    Engine.Render([] {});
    EXPECT_EQ(Engine.GetImportWarnings(), 0);
  }
}

TEST(MetafileRender, PathsAreFilled) {
  // The same triangle as one polygon, as a chain of line-to records that comes back to its
  // start, and as an open chain that filling closes.
  const std::function<void(HDC)> Outlines[] = {
      [](HDC DC) {
        const POINT Triangle[] = {{10, 10}, {90, 10}, {90, 90}};
        Polygon(DC, Triangle, 3);
      },
      [](HDC DC) {
        MoveToEx(DC, 10, 10, nullptr);
        LineTo(DC, 90, 10);
        LineTo(DC, 90, 90);
        LineTo(DC, 10, 10);
      },
      [](HDC DC) {
        MoveToEx(DC, 10, 10, nullptr);
        LineTo(DC, 90, 10);
        LineTo(DC, 90, 90);
      },
  };
  for (size_t Case = 0; Case < std::size(Outlines); ++Case) {
    SCOPED_TRACE(Case);
    auto Metafile = RecordMetafile(200, 200, [&](TCanvas& Canvas) {
      SolidFigure(Canvas, clBlue);
      HDC DC = Canvas.GetHandle();
      BeginPath(DC);
      Outlines[Case](DC);
      EndPath(DC);
      FillPath(DC);
    });
    TCapturingEngine Engine(200, 200);
    const QImage Page = Engine.Render([&] { Engine.PlayMetafile(Metafile.get()); });
    EXPECT_TRUE(Near(Page.pixel(80, 20), Blue, 0));
    EXPECT_TRUE(Near(Page.pixel(60, 40), Blue, 0));
    EXPECT_TRUE(Near(Page.pixel(20, 80), White, 0));
  }
}

// Mappings in which y grows upwards: the drawing must land where the mapping puts it, and its
// text (a large one, over 100 points) stand upright at its size, both through the import and
// through the player.
TEST(MetafileRender, DrawingUnderAMappingWithYUpwardsStandsUpright) {
  struct TCase {
    const char* Name;
    std::function<void(HDC)> Map;
    double UnitsPerPixel;  // logical units to a pixel of the 96-dpi reference
  };
  const TCase Cases[] = {
      {"himetric", [](HDC DC) { SetMapMode(DC, MM_HIMETRIC); }, 2540.0 / 96},
      {"anisotropic with a negative window height",
       [](HDC DC) {
         SetMapMode(DC, MM_ANISOTROPIC);
         SetWindowExtEx(DC, 3000, -2000, nullptr);
         SetViewportExtEx(DC, 300, 200, nullptr);
       },
       10},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto U = [&C](int Pixels) { return static_cast<int>(std::lround(Pixels * C.UnitsPerPixel)); };
    auto Metafile = RecordMetafile(
        300, 200, [&](TCanvas& Canvas) {
          HDC DC = Canvas.GetHandle();
          C.Map(DC);
          // The logical origin at the bottom-left corner of the picture.
          SetViewportOrgEx(DC, 0, 200, nullptr);
          SolidFigure(Canvas, clRed);
          Canvas.Rectangle(U(24), U(168), U(96), U(96));
          Canvas.GetFont()->SetName(u"Liberation Sans");
          Canvas.GetFont()->SetHeight(-U(140));
          Canvas.GetFont()->SetColor(clBlack);
          Canvas.GetBrush()->SetStyle(bsClear);
          SetTextAlign(DC, TA_TOP | TA_LEFT);
          Canvas.TextOut(U(144), U(168), u"T");
        });
    TCapturingEngine Engine(300, 200);
    const QImage Imported = Engine.Render([&] { Engine.PlayMetafile(Metafile.get()); });
    TBitmap Played(300, 200);
    Played.SetPixelFormat(pf24bit);
    Played.GetCanvas()->StretchDraw(Rect(0, 0, 300, 200), Metafile.get());
    // A lambda, so that a failed assertion ends the check of one page only.
    auto Check = [](const QImage& Page) {
      ASSERT_EQ(Page.width(), 300);
      EXPECT_GT(ShareNear(Page, 27, 35, 93, 101, Red, 0), 0.95);
      EXPECT_GT(ShareNear(Page, 0, 110, 130, 200, White, 0), 0.99);
      EXPECT_GT(ShareNear(Page, 0, 0, 300, 30, White, 0), 0.99);
      // The T's ink (dark, not red) hangs from its reference point at (144, 32): its bar on top.
      auto IsInk = [](QRgb P) { return qRed(P) < 100 && qGreen(P) < 100; };
      const TBox Ink = FindPixels(Page, [&IsInk](int, int, QRgb P) { return IsInk(P); });
      ASSERT_FALSE(Ink.Empty());
      EXPECT_NEAR(Ink.Left, 146, 6);
      EXPECT_GE(Ink.Top, 32);
      EXPECT_GT(Ink.Bottom, 32 + 90);
      EXPECT_LT(Ink.Bottom, 32 + 140);
      auto RowInk = [&](int Y) {
        int Count = 0;
        for (int X = Ink.Left; X <= Ink.Right; ++X) Count += IsInk(Page.pixel(X, Y));
        return Count;
      };
      EXPECT_GT(RowInk(Ink.Top + 2), 2 * RowInk(Ink.Bottom - 2));
    };
    {
      SCOPED_TRACE("imported");
      Check(Imported);
    }
    SCOPED_TRACE("played");
    Check(Played.Image());
  }
}
