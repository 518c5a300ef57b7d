// Box and arc figures of played metafiles, through the import and the graphics engine to the
// page: each page is checked at places computed from the geometry, and the same metafile played
// straight onto a bitmap by the player must show the same.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "metafile_render_testing.h"
#include "pictures.h"

using namespace qdtest;

namespace {

constexpr QRgb Ink = qRgb(0, 0, 255), Paper = qRgb(255, 255, 255);
constexpr int Side = 200;

void SolidInk(TCanvas& Canvas) {
  Canvas.GetBrush()->SetColor(clBlue);
  Canvas.GetBrush()->SetStyle(bsSolid);
  Canvas.GetPen()->SetStyle(psClear);
}

// A turn by Degrees (clockwise as seen, y growing downwards) about the page's centre.
XFORM TurnAboutCentre(double Degrees) {
  const double A = Degrees * std::numbers::pi / 180, C = std::cos(A), S = std::sin(A);
  const double Mid = Side / 2.0;
  return XFORM{static_cast<float>(C), static_cast<float>(S), static_cast<float>(-S), static_cast<float>(C),
               static_cast<float>(Mid - (Mid * C - Mid * S)), static_cast<float>(Mid - (Mid * S + Mid * C))};
}

QPoint Apply(const XFORM& X, double LX, double LY) {
  return QPoint(static_cast<int>(std::lround(LX * X.eM11 + LY * X.eM21 + X.eDx)),
                static_cast<int>(std::lround(LX * X.eM12 + LY * X.eM22 + X.eDy)));
}

}  // namespace

// A bar 120 x 20 and an ellipse 120 x 40 about the centre, under a world transform that turns
// them by 45 degrees: they lie along the diagonal, and nothing is left where the upright
// figure would be.
TEST(MetafileFiguresRender, AWorldTransformTurnsBoxFigures) {
  const XFORM Turn = TurnAboutCentre(45);
  const struct {
    const char* Name;
    std::function<void(HDC)> Draw;
  } Rows[] = {
      {"rectangle", [](HDC DC) { Rectangle(DC, 40, 90, 160, 110); }},
      {"rounded rectangle", [](HDC DC) { RoundRect(DC, 40, 90, 160, 110, 6, 6); }},
      {"ellipse", [](HDC DC) { Ellipse(DC, 40, 80, 160, 120); }},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    auto Metafile = RecordMetafile(Side, Side, [&](TCanvas& Canvas) {
      SolidInk(Canvas);
      HDC DC = Canvas.GetHandle();
      SetGraphicsMode(DC, GM_ADVANCED);
      SetWorldTransform(DC, &Turn);
      Row.Draw(DC);
    });
    CheckImportedAndPlayed(Metafile.get(), Side, [&Turn](const QImage& Page) {
      for (const QPoint& P : {Apply(Turn, 100, 100), Apply(Turn, 60, 100), Apply(Turn, 140, 100),
                              Apply(Turn, 100, 94), Apply(Turn, 100, 106)})
        EXPECT_TRUE(Near(Page.pixel(P), Ink, 0)) << "figure at " << P.x() << ", " << P.y();
      for (const QPoint& P : {QPoint(50, 100), QPoint(150, 100), Apply(Turn, 100, 130),
                              Apply(Turn, 100, 70)})
        EXPECT_TRUE(Near(Page.pixel(P), Paper, 0)) << "outside at " << P.x() << ", " << P.y();
    });
  }
}

// A pie in the box from 20 to 180, from the point on its right to the point on its top: the
// quarter at the top right when arcs run counterclockwise, the other three quarters when they
// run clockwise. A world transform that turns the page a quarter round turns the pie with it;
// one that mirrors the page left to right keeps the direction as seen on the page, so that the
// quarters the mirror brings to the top left are the other ones.
TEST(MetafileFiguresRender, PiesFollowTheArcDirection) {
  const XFORM Upright{1, 0, 0, 1, 0, 0}, Mirror{-1, 0, 0, 1, Side, 0};
  const struct {
    const char* Name;
    XFORM Transform;
  } Transforms[] = {{"upright", Upright}, {"turned", TurnAboutCentre(90)}, {"mirrored", Mirror}};
  for (const auto& Transform : Transforms) {
    for (int Direction : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
      SCOPED_TRACE(std::string(Transform.Name) + (Direction == AD_CLOCKWISE ? ", clockwise" : ", counterclockwise"));
      auto Metafile = RecordMetafile(Side, Side, [&](TCanvas& Canvas) {
        SolidInk(Canvas);
        HDC DC = Canvas.GetHandle();
        SetGraphicsMode(DC, GM_ADVANCED);
        SetWorldTransform(DC, &Transform.Transform);
        SetArcDirection(DC, Direction);
        Pie(DC, 20, 20, 180, 180, 180, 100, 100, 20);
      });
      // Logical points of each quarter.
      const bool Mirrored = Transform.Transform.eM11 < 0;
      const bool TopRightOnly = (Direction == AD_COUNTERCLOCKWISE) != Mirrored;
      const XFORM& X = Transform.Transform;
      CheckImportedAndPlayed(Metafile.get(), Side, [&](const QImage& Page) {
        const QPoint TopRight = Apply(X, 140, 60);
        EXPECT_EQ(Near(Page.pixel(TopRight), Ink, 0), TopRightOnly) << "top right quarter";
        for (const QPoint& P : {Apply(X, 60, 60), Apply(X, 60, 140), Apply(X, 140, 140)})
          EXPECT_EQ(Near(Page.pixel(P), Ink, 0), !TopRightOnly) << "quarter at " << P.x() << ", " << P.y();
        EXPECT_TRUE(Near(Page.pixel(5, 5), Paper, 0));
      });
    }
  }
}

// Figures under a mapping of sixteen logical units to the pixel keep the positions between
// pixels that the file gives them: a filled polygon from 12.31 to 48.69 across and 15.69 to
// 43.31 down, a line two pixels wide along 51.56 down and a slanted one, drawn on a page played at four
// times its size, fill and stroke the pixels whose centres the exact figures reach, as the
// player does with the same file; figures rounded to whole page pixels would be up to two
// pixels off.
TEST(MetafileFiguresRender, FiguresKeepTheirPositionsBetweenPixels) {
  constexpr int PageSide = 60, Zoom = 4, Picture = PageSide * Zoom;
  auto Metafile = RecordMetafile(PageSide, PageSide, [](TCanvas& Canvas) {
    SolidInk(Canvas);
    HDC DC = Canvas.GetHandle();
    SetMapMode(DC, MM_ANISOTROPIC);
    SetWindowExtEx(DC, PageSide * 16, PageSide * 16, nullptr);
    SetViewportExtEx(DC, PageSide, PageSide, nullptr);
    const POINT Box[] = {{197, 251}, {779, 251}, {779, 693}, {197, 693}};
    Polygon(DC, Box, 4);
    HPEN Pen = CreatePen(PS_SOLID, 32, RGB(0, 0, 0));
    HGDIOBJ Old = SelectObject(DC, Pen);
    const POINT Across[] = {{105, 825}, {855, 825}};
    Polyline(DC, Across, 2);
    const POINT Slant[] = {{53, 53}, {123, 933}};
    Polyline(DC, Slant, 2);
    SelectObject(DC, Old);
    DeleteObject(Pen);
  });
  TCapturingEngine Engine(PageSide, PageSide);
  Engine.Zoom = Zoom;
  const QImage Imported = Engine.Render([&] { Engine.PlayMetafile(Metafile.get()); });
  TBitmap Played(Picture, Picture);
  Played.SetPixelFormat(pf24bit);
  Played.GetCanvas()->StretchDraw(Rect(0, 0, Picture, Picture), Metafile.get());
  const QImage& Player = Played.Image();
  ASSERT_EQ(Imported.size(), Player.size());

  constexpr QRgb Black = qRgb(0, 0, 0);
  const struct {
    int X, Y;
    QRgb Colour;
  } Expected[] = {
      // The polygon: 49.25 to 194.75 across, 62.75 to 173.25 down on the picture.
      {48, 120, Paper}, {49, 120, Ink}, {194, 120, Ink}, {195, 120, Paper},
      {120, 62, Paper}, {120, 63, Ink}, {120, 172, Ink}, {120, 173, Paper},
      // The line along 206.25 down, eight pixels wide: rows 202 to 209.
      {120, 201, Paper}, {120, 202, Black}, {120, 209, Black}, {120, 210, Paper},
  };
  for (const QImage* Page : {&Imported, &Player}) {
    SCOPED_TRACE(Page == &Imported ? "imported" : "played");
    for (const auto& E : Expected)
      EXPECT_TRUE(Near(Page->pixel(E.X, E.Y), E.Colour, 0)) << "at " << E.X << ", " << E.Y;
  }
  // Pixel for pixel the same picture as the player's, the slanted line included.
  int Differing = 0;
  for (int Y = 0; Y < Picture; ++Y)
    for (int X = 0; X < Picture; ++X)
      if (Imported.pixel(X, Y) != Player.pixel(X, Y)) ++Differing;
  EXPECT_EQ(Differing, 0);
}
