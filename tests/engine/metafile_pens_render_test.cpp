// Pen widths of played metafiles, through the import and the graphics engine to the page: a
// hairline (a cosmetic pen, or one thinner than a page pixel) stays one device pixel wide at
// every scale of the page, as on the player, and a whole-pixel pen widens with the page.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include <qd/qdPNGEng.h>
#include "files.h"
#include "metafile_render_testing.h"

using namespace qdtest;

namespace {

constexpr int Width = 80, Height = 60;
constexpr QRgb Black = qRgb(0, 0, 0), Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255),
               Green = qRgb(0, 128, 0);

// Drawn in tenths of a pixel (a window ten times the viewport): a polyline in the cosmetic pen
// along row 15 (x 10 to 70) and down column 70; a rectangle from (10, 25) to (60, 45) in a
// solid pen 0.3 pixels wide; a line along row 52 (x 10 to 60) three pixels wide; a line down
// column 75 (y 10 to 50) in a geometric pen 0.3 pixels wide with flat ends. Even at scale 3 the
// thin pens stay under a device pixel, so the player draws them one pixel wide too.
std::unique_ptr<TMetafile> PensMetafile() {
  return RecordMetafile(Width, Height, [](TCanvas& Canvas) {
    HDC DC = Canvas.GetHandle();
    SetMapMode(DC, MM_ANISOTROPIC);
    SetWindowExtEx(DC, Width * 10, Height * 10, nullptr);
    SetViewportExtEx(DC, Width, Height, nullptr);
    SelectObject(DC, GetStockObject(NULL_BRUSH));
    auto WithPen = [DC](HPEN Pen, auto&& Draw) {
      HGDIOBJ Old = SelectObject(DC, Pen);
      Draw();
      SelectObject(DC, Old);
      DeleteObject(Pen);
    };
    WithPen(CreatePen(PS_SOLID, 0, RGB(0, 0, 0)), [DC] {
      const POINT Corner[] = {{100, 150}, {700, 150}, {700, 550}};
      Polyline(DC, Corner, 3);
    });
    WithPen(CreatePen(PS_SOLID, 3, RGB(255, 0, 0)), [DC] { Rectangle(DC, 100, 250, 600, 450); });
    WithPen(CreatePen(PS_SOLID, 30, RGB(0, 0, 255)), [DC] {
      const POINT Along[] = {{100, 520}, {600, 520}};
      Polyline(DC, Along, 2);
    });
    const LOGBRUSH Brush{BS_SOLID, RGB(0, 128, 0), 0};
    WithPen(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 3, &Brush, 0, nullptr),
            [DC] {
              const POINT Down[] = {{750, 100}, {750, 500}};
              Polyline(DC, Down, 2);
            });
  });
}

// The pixels of Colour down column X (Vertical false: along row X) from From to To.
std::vector<int> RunOf(const QImage& Image, QRgb Colour, int X, int From, int To, bool Vertical) {
  std::vector<int> Found;
  for (int I = From; I < To; ++I)
    if ((Vertical ? Image.pixel(X, I) : Image.pixel(I, X)) == Colour) Found.push_back(I);
  return Found;
}

}  // namespace

// The metafile on a PNG page at scales 1, 2 and 3, with and without margins: the picture in the
// content band is pixel for pixel the player's of the same file at the same size, each
// hairline is one pixel across where the geometry puts it, and the three-pixel pen is three
// times the scale across.
TEST(MetafilePensRender, HairlinesStayOnePixelWideAtEveryScale) {
  const struct {
    int Scale, Left, Top;
  } Cases[] = {{1, 0, 0}, {2, 0, 0}, {2, 12, 8}, {3, 5, 7}};
  const auto Metafile = PensMetafile();
  for (const auto& C : Cases) {
    const int S = C.Scale;
    SCOPED_TRACE("scale " + std::to_string(S) + ", margins " + std::to_string(C.Left) + ", " +
                 std::to_string(C.Top));
    TTempDir Temp;
    TqdPNGEngine Engine(nullptr);
    SetUpPixelPage(Engine, Width + 2 * C.Left, Height + 2 * C.Top);
    Engine.GetPage()->SetLeftMargin(C.Left);
    Engine.GetPage()->SetTopMargin(C.Top);
    Engine.GetPage()->SetRightMargin(C.Left);
    Engine.GetPage()->SetBottomMargin(C.Top);
    Engine.SetScaleX(S);
    Engine.SetScaleY(S);
    Engine.SetFileName(Utf8ToWide((Temp.Path() / "pens").string()));
    Engine.BeginDoc();
    Engine.PlayMetafile(Metafile.get());
    Engine.EndDoc();
    const QImage Page = QImage((Temp.Path() / "pens1.png").string().c_str()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(Page.size(), QSize((Width + 2 * C.Left) * S, (Height + 2 * C.Top) * S));
    const QImage Imported = Page.copy(C.Left * S, C.Top * S, Width * S, Height * S);

    TBitmap Played(Width * S, Height * S);
    Played.SetPixelFormat(pf24bit);
    Played.GetCanvas()->StretchDraw(Rect(0, 0, Width * S, Height * S), Metafile.get());
    const QImage Player = Played.Image().convertToFormat(QImage::Format_RGB32);

    for (const QImage* Picture : {&Imported, &Player}) {
      SCOPED_TRACE(Picture == &Imported ? "imported" : "played");
      const QImage& P = *Picture;
      using Run = std::vector<int>;
      // The cosmetic polyline: row 15 across column 40, column 70 across row 35.
      EXPECT_EQ(RunOf(P, Black, 40 * S, 0, 24 * S, true), Run{15 * S});
      EXPECT_EQ(RunOf(P, Black, 35 * S, 62 * S, 74 * S, false), Run{70 * S});
      // The thin rectangle's sides: one pixel each, on its left and top edges and within a
      // pixel of its right and bottom ones.
      const Run Across = RunOf(P, Red, 35 * S, 20 * S, 50 * S, true);
      ASSERT_EQ(Across.size(), 2u);
      EXPECT_EQ(Across[0], 25 * S);
      EXPECT_LE(std::abs(Across[1] - 45 * S), 1);
      const Run Along = RunOf(P, Red, 35 * S, 5 * S, 65 * S, false);
      ASSERT_EQ(Along.size(), 2u);
      EXPECT_EQ(Along[0], 10 * S);
      EXPECT_LE(std::abs(Along[1] - 60 * S), 1);
      // The geometric hairline: one pixel across row 30, at column 75 or the one before.
      const Run Down = RunOf(P, Green, 30 * S, 72 * S, 78 * S, false);
      ASSERT_EQ(Down.size(), 1u);
      EXPECT_LE(std::abs(Down[0] - (75 * S - 0.5)), 0.5);
      // The wide pen: 3 x S rows about row 52.
      const Run Wide = RunOf(P, Blue, 30 * S, 46 * S, Height * S, true);
      ASSERT_EQ(Wide.size(), static_cast<size_t>(3 * S));
      EXPECT_LE(std::abs((Wide.front() + Wide.back() + 1) / 2.0 - 52 * S), 0.5);
    }
    int Differing = 0;
    for (int Y = 0; Y < Player.height(); ++Y)
      for (int X = 0; X < Player.width(); ++X) Differing += Imported.pixel(X, Y) != Player.pixel(X, Y);
    EXPECT_EQ(Differing, 0);
  }
}
