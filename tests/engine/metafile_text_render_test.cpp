// Metafile text as it looks, through the import and the raster engine and through the player:
// the size of a font under a scaling world transform, the direction of turned text under
// flipped axes and rotating world transforms, and glyphs placed at the record's advances.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "emf_test_files.h"
#include "metafile_render_testing.h"
#include "pictures.h"

using namespace qdtest;

namespace {

// The metric of Liberation Sans, in units of its em: the cell's top to the baseline
// (usWinAscent / unitsPerEm) and the capital height (capHeight / unitsPerEm).
constexpr double Ascent = 1854.0 / 2048, CapHeight = 1409.0 / 2048;

bool IsInk(QRgb P) { return qGray(P) < 128; }

// The metafile drawn by Draw on a 300 x 200 picture, through the import and the raster engine
// and through the player; Check sees both pages.
void CheckBothWays(const std::function<void(TCanvas&, HDC)>& Draw,
                   const std::function<void(const QImage&)>& Check) {
  auto Metafile = RecordMetafile(300, 200, [&](TCanvas& Canvas) {
    Canvas.GetFont()->SetName(u"Liberation Sans");
    Canvas.GetFont()->SetColor(clBlack);
    Canvas.GetBrush()->SetStyle(bsClear);
    Draw(Canvas, Canvas.GetHandle());
  });
  TCapturingEngine Engine(300, 200);
  const QImage Imported = Engine.Render([&] { Engine.PlayMetafile(Metafile.get()); });
  TBitmap Played(300, 200);
  Played.SetPixelFormat(pf24bit);
  Played.GetCanvas()->StretchDraw(Rect(0, 0, 300, 200), Metafile.get());
  {
    SCOPED_TRACE("imported");
    ASSERT_EQ(Imported.width(), 300);
    Check(Imported);
  }
  SCOPED_TRACE("played");
  Check(Played.Image());
}

void MapByExtents(HDC DC, int Mode, int WindowX, int WindowY, int ViewportX, int ViewportY) {
  SetMapMode(DC, Mode);
  SetWindowExtEx(DC, WindowX, WindowY, nullptr);
  SetViewportExtEx(DC, ViewportX, ViewportY, nullptr);
}

// Half as many pixels as logical units along x, as many along y.
void HalveX(HDC DC) { MapByExtents(DC, MM_ANISOTROPIC, 600, 200, 300, 200); }

void SetWorld(HDC DC, double M11, double M12, double M21, double M22, double Dx, double Dy) {
  SetGraphicsMode(DC, GM_ADVANCED);
  const XFORM X{float(M11), float(M12), float(M21), float(M22), float(Dx), float(Dy)};
  SetWorldTransform(DC, &X);
}

}  // namespace

// Producers that draw in small logical units under a shrinking world transform: the font's
// height shrinks with everything else. A capital H of a 40-pixel em hangs from its top-left
// reference point (100, 50): its bar from the cell's top plus ascent less cap height down to
// the baseline. The font is mapped when the text is drawn, whether the file sets the mapping
// before the font or after it, as this platform's recording context writes it.
TEST(MetafileTextRender, FontHeightFollowsTheWorldTransform) {
  struct TCase {
    const char* Name;
    int Mode;
    int WindowX, WindowY;  // the viewport is the 300 x 200 picture
    double WorldScale;
    bool MappingFirst;
  };
  // 800 logical units make the 40-pixel em, 20 a pixel.
  const TCase Cases[] = {
      {"anisotropic, world scale 0.05", MM_ANISOTROPIC, 300, 200, 0.05, true},
      {"isotropic at a half, world scale 0.1", MM_ISOTROPIC, 600, 400, 0.1, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    CheckBothWays(
        [&](TCanvas& Canvas, HDC DC) {
          MapByExtents(DC, C.Mode, C.WindowX, C.WindowY, 300, 200);
          SetWorld(DC, C.WorldScale, 0, 0, C.WorldScale, 0, 0);
          // A move writes the mapping out before the text selects its font.
          if (C.MappingFirst) MoveToEx(DC, 0, 0, nullptr);
          Canvas.GetFont()->SetHeight(-800);
          SetTextAlign(DC, TA_TOP | TA_LEFT);
          Canvas.TextOut(100 * 20, 50 * 20, u"H");
        },
        [](const QImage& Page) {
          const TBox Ink = FindPixels(Page, [](int, int, QRgb P) { return IsInk(P); });
          ASSERT_FALSE(Ink.Empty());
          EXPECT_NEAR(Ink.Top, 50 + 40 * (Ascent - CapHeight), 2);
          EXPECT_NEAR(Ink.Bottom, 50 + 40 * Ascent, 2);
          EXPECT_NEAR(Ink.Left, 100 + 3, 3);
          EXPECT_LT(Ink.Right, 100 + 35);
        });
  }
}

// Which way turned text runs: its escapement turns the baseline in logical space, so a mapping
// with y upwards mirrors it (a chart's axis title at 270 degrees reads upwards), and a world
// transform that turns the drawing turns its text too. "Title" (a 20-pixel em, about 40 pixels
// long) stands on its baseline at (150, 100), its glyphs upright to the left of the way it
// runs.
TEST(MetafileTextRender, TurnedTextRunsTheWayItsMappingTurnsIt) {
  enum TWay { Up, Down, Left };
  struct TCase {
    const char* Name;
    std::function<void(HDC)> Map;
    int Escapement;
    int PerPixel;
    TWay Way;
  };
  const auto YUp = [](HDC DC) {
    MapByExtents(DC, MM_ANISOTROPIC, 3000, -2000, 300, 200);
    SetViewportOrgEx(DC, 0, 200, nullptr);
  };
  // A quarter turn counterclockwise as seen, about the point (150, 100).
  const auto Turned = [](HDC DC) { SetWorld(DC, 0, -1, 1, 0, 150, 100); };
  const TCase Cases[] = {
      {"y upwards, escapement 270", YUp, 2700, 10, Up},
      {"y upwards, escapement 90", YUp, 900, 10, Down},
      {"world turned a quarter", Turned, 0, 0, Up},
      {"world turned a quarter, escapement 90", Turned, 900, 0, Left},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    CheckBothWays(
        [&](TCanvas& Canvas, HDC DC) {
          C.Map(DC);
          const int Unit = C.PerPixel != 0 ? C.PerPixel : 1;
          Canvas.GetFont()->SetHeight(-20 * Unit);
          Canvas.GetFont()->SetOrientation(C.Escapement);
          SetTextAlign(DC, TA_BASELINE | TA_LEFT);
          // Under the turned world the logical origin is the point (150, 100).
          Canvas.TextOut(150 * C.PerPixel, 100 * C.PerPixel, u"Title");
        },
        [&C](const QImage& Page) {
          const TBox Ink = FindPixels(Page, [](int, int, QRgb P) { return IsInk(P); });
          ASSERT_FALSE(Ink.Empty());
          switch (C.Way) {
            case Up:
              EXPECT_LE(Ink.Bottom, 101);
              EXPECT_LT(Ink.Top, 100 - 30);
              EXPECT_LE(Ink.Right, 151);
              EXPECT_GT(Ink.Left, 150 - 20);
              break;
            case Down:
              EXPECT_GE(Ink.Top, 99);
              EXPECT_GT(Ink.Bottom, 100 + 30);
              EXPECT_GE(Ink.Left, 149);
              EXPECT_LT(Ink.Right, 150 + 20);
              break;
            case Left:
              EXPECT_LE(Ink.Right, 151);
              EXPECT_LT(Ink.Left, 150 - 30);
              EXPECT_GE(Ink.Top, 99);
              EXPECT_LT(Ink.Bottom, 100 + 20);
              break;
          }
        });
  }
}

// A record's advances put its glyphs: six capital I (stems about 2 pixels wide, naturally
// under 6 pixels apart) at advances of 20 pixels, on a plain page and under a mapping that
// halves x (advances of 40 logical units). Each stem's left edge stands 20 pixels after the
// one before, from the first.
TEST(MetafileTextRender, GlyphsStandWhereTheAdvancesPutThem) {
  struct TCase {
    const char* Name;
    std::function<void(HDC)> Map;
    int Advance;  // logical units
    int PerPixelX;
  };
  const TCase Cases[] = {
      {"text mode", [](HDC) {}, 20, 1},
      {"x halved", HalveX, 40, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    CheckBothWays(
        [&](TCanvas& Canvas, HDC DC) {
          C.Map(DC);
          Canvas.GetFont()->SetHeight(-20);
          SetTextAlign(DC, TA_TOP | TA_LEFT);
          const std::u16string Text = u"IIIIII";
          const std::vector<int> Dx(Text.size(), C.Advance);
          SelectObject(DC, Canvas.GetFont()->GetHandle());
          ExtTextOutW(DC, 40 * C.PerPixelX, 60, 0, nullptr, Text.data(), UINT(Text.size()),
                      Dx.data());
        },
        [](const QImage& Page) {
          // The left edges of the inked columns along the middle of the stems.
          std::vector<int> Edges;
          bool Previous = false;
          for (int X = 0; X < Page.width(); ++X) {
            const bool Ink = IsInk(Page.pixel(X, 70));
            if (Ink && !Previous) Edges.push_back(X);
            Previous = Ink;
          }
          ASSERT_EQ(Edges.size(), 6u);
          for (size_t I = 1; I < Edges.size(); ++I)
            EXPECT_NEAR(Edges[I] - Edges[0], 20 * int(I), 1) << I;
          EXPECT_NEAR(Edges[0], 40 + 2, 2);
        });
  }
}

// Codes of the Symbol face, in its symbol area or as bytes, show the characters they stand
// for whatever face draws them here: 0xB9 is the not-equal sign, not a superscript one. The
// sign is two bars crossed by a slant: two rows of ink across most of its width, and no
// column inked down most of its height (a one's stem or a missing glyph's box has one).
TEST(MetafileTextRender, SymbolCodesShowTheCharactersTheyStandFor) {
  CheckBothWays(
      [](TCanvas& Canvas, HDC DC) {
        Canvas.GetFont()->SetName(u"Symbol");
        Canvas.GetFont()->SetCharset(SYMBOL_CHARSET);
        Canvas.GetFont()->SetHeight(-40);
        SetTextAlign(DC, TA_TOP | TA_LEFT);
        Canvas.TextOut(60, 60, u"\uF0B9");
        Canvas.TextOut(200, 60, u"\u00B9");
      },
      [](const QImage& Page) {
        for (const int Left : {0, 150}) {
          SCOPED_TRACE(Left);
          const TBox Ink = FindPixels(Page, [Left](int X, int, QRgb P) {
            return X >= Left && X < Left + 150 && IsInk(P);
          });
          ASSERT_FALSE(Ink.Empty());
          const int Width = Ink.Right - Ink.Left + 1, Height = Ink.Bottom - Ink.Top + 1;
          int Bars = 0;
          bool InBar = false;
          for (int Y = Ink.Top; Y <= Ink.Bottom; ++Y) {
            int Count = 0;
            for (int X = Ink.Left; X <= Ink.Right; ++X) Count += IsInk(Page.pixel(X, Y));
            const bool Bar = Count >= 0.6 * Width;
            Bars += Bar && !InBar;
            InBar = Bar;
          }
          EXPECT_EQ(Bars, 2);
          for (int X = Ink.Left; X <= Ink.Right; ++X) {
            int Count = 0;
            for (int Y = Ink.Top; Y <= Ink.Bottom; ++Y) Count += IsInk(Page.pixel(X, Y));
            EXPECT_LT(Count, 0.7 * Height) << X;
          }
        }
      });
}

// A font's width narrows its glyphs, under a mapping that halves x as on a plain page: a
// capital H of a 40-pixel em asked for at about a third of its natural average width comes out
// as narrow through the import as through the player (which another renderer agrees with on
// real charts), well under the imported H of natural width.
TEST(MetafileTextRender, GlyphsTakeTheFontsWidth) {
  struct TCase {
    const char* Name;
    std::function<void(HDC)> Map;
    int PerPixelX;
  };
  const TCase Cases[] = {
      {"text mode", [](HDC) {}, 1},
      {"x halved", HalveX, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<int> Widths;  // natural, imported then played; narrowed, imported then played
    for (const int Width : {0, 6}) {
      CheckBothWays(
          [&](TCanvas& Canvas, HDC DC) {
            C.Map(DC);
            LOGFONTW Log{};
            Log.lfHeight = -40;
            Log.lfWidth = Width * C.PerPixelX;
            std::u16string(u"Liberation Sans").copy(Log.lfFaceName, LF_FACESIZE - 1);
            Canvas.GetFont()->SetHandle(CreateFontIndirectW(&Log));
            SetTextAlign(DC, TA_TOP | TA_LEFT);
            Canvas.TextOut(100 * C.PerPixelX, 50, u"H");
          },
          [&Widths](const QImage& Page) {
            const TBox Ink = FindPixels(Page, [](int, int, QRgb P) { return IsInk(P); });
            ASSERT_FALSE(Ink.Empty());
            Widths.push_back(Ink.Right - Ink.Left + 1);
          });
    }
    ASSERT_EQ(Widths.size(), 4u);
    EXPECT_NEAR(Widths[2], Widths[3], 1);
    EXPECT_LT(Widths[2], 0.6 * Widths[0]);
  }
}

// An opaque text record fills its box with the background colour whatever brush is selected
// (here a hollow one), with characters or without any (producers paint areas that way).
TEST(MetafileTextRender, OpaqueBoxesTakeTheBackgroundColourWhateverTheBrush) {
  for (const std::u16string& Text : {std::u16string(), std::u16string(u"x")}) {
    SCOPED_TRACE(Text.empty() ? "no characters" : "one character");
    CheckBothWays(
        [&Text](TCanvas&, HDC DC) {
          SetBkColor(DC, 0xFF0000);
          const RECT Box{100, 50, 200, 150};
          ExtTextOutW(DC, 180, 120, ETO_OPAQUE, &Box, Text.c_str(), static_cast<UINT>(Text.size()), nullptr);
        },
        [](const QImage& Page) {
          for (const QPoint& P : {QPoint(101, 51), QPoint(150, 100), QPoint(198, 52), QPoint(102, 148)})
            EXPECT_TRUE(Near(Page.pixel(P), qRgb(0, 0, 255), 0)) << "box at " << P.x() << ", " << P.y();
          for (const QPoint& P : {QPoint(97, 100), QPoint(150, 47), QPoint(203, 100), QPoint(150, 153)})
            EXPECT_TRUE(Near(Page.pixel(P), qRgb(255, 255, 255), 0)) << "outside at " << P.x() << ", " << P.y();
        });
  }
}

// EMR_SMALLTEXTOUT is imported like the text records it stands for: its characters as bytes or
// as 16-bit units, with or without its rectangle, which an opaque record fills. "HH" in a
// 40-pixel em of Liberation Sans hangs from its top-left reference point (20, 20): the bars
// from the cell's top plus the ascent less the cap height down to the baseline, two advances
// of 1479 units of 2048 less the side bearings across.
TEST(MetafileTextRender, SmallTextRecordsAreDrawn) {
  for (const TSmallTextCase& C : SmallTextCases) {
    SCOPED_TRACE(C.Name);
    TMetafile Metafile;
    Metafile.SetHandle(std::make_shared<const TEnhMetaFile>(SmallTextFile(200, 200, C)));
    CheckImportedAndPlayed(&Metafile, 200, [&C](const QImage& Page) {
      const TBox Ink = FindPixels(Page, [](int, int, QRgb P) { return qRed(P) < 100 && qGreen(P) < 100; });
      ASSERT_FALSE(Ink.Empty()) << "no text";
      const double Em = 40.0 / 2048;
      EXPECT_NEAR(Ink.Top, 20 + (1854 - 1409) * Em, 2);
      EXPECT_NEAR(Ink.Bottom, 20 + 1854 * Em, 2);
      EXPECT_NEAR(Ink.Left, 20 + 3, 3);
      EXPECT_NEAR(Ink.Right, 20 + 2 * 1479 * Em - 3, 3);
      EXPECT_EQ(Page.pixel(12, 12) & 0xFFFFFF, (C.Options & ETO_OPAQUE) != 0 ? 0xFF0000u : 0xFFFFFFu);
    });
  }
}
