// The vector device context against the raster one: the same calls, painted by QPainter onto
// an image without antialiasing (which fills the pixels whose centres a figure covers, as the
// raster context does), give the same pixels; raster operations that read the page paint what
// they would paint over white; a vector surface has no pixels to read.
#include <qd/vectordc.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "raster_test_support.h"

namespace {

constexpr COLORREF Red = 0x0000FF, Blue = 0xFF0000, Green = 0x00FF00, Black = 0x000000;

// A white image with a vector context drawing on it through a QPainter.
struct TVectorSurface {
  explicit TVectorSurface(int Width = 40, int Height = 40)
      : Image(Width, Height, QImage::Format_RGB32), Painter(&Filled(Image)), DC(&Painter, Image.size(), 96) {}
  static QImage& Filled(QImage& Image) {
    Image.fill(qRgb(255, 255, 255));
    return Image;
  }
  // The painted image, once the painter has finished.
  const QImage& Finished() {
    if (Painter.isActive()) Painter.end();
    return Image;
  }
  HDC Handle() { return &DC; }

  QImage Image;
  QPainter Painter;
  TVectorDC DC;
};

// The pixels where two images differ.
int DifferingPixels(const QImage& A, const QImage& B) {
  int Count = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X) Count += A.pixel(X, Y) != B.pixel(X, Y);
  return Count;
}

// The pixels that are not white, and the box around them.
int PaintedPixels(const QImage& A) {
  int Count = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X) Count += A.pixel(X, Y) != qRgb(255, 255, 255);
  return Count;
}
QRect BoxOf(const QImage& A) {
  QRect Box;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X)
      if (A.pixel(X, Y) != qRgb(255, 255, 255)) Box |= QRect(X, Y, 1, 1);
  return Box;
}

}  // namespace

TEST(VectorDC, FiguresCoverThePixelsTheRasterContextPaints) {
  struct TScene {
    const char* Name;
    bool Curved;  // ellipses: the same box and nearly the same pixels; others: the same pixels
    std::function<void(HDC)> Draw;
  };
  const TScene Scenes[] = {
      {"rectangle with pen and brush", false,
       [](HDC DC) {
         TSelected Brush(DC, CreateSolidBrush(Red));
         Rectangle(DC, 5, 5, 30, 25);
       }},
      {"rectangles on a scaled mapping", false,
       [](HDC DC) {
         SetMapMode(DC, MM_ANISOTROPIC);
         SetWindowExtEx(DC, 2, 2, nullptr);
         SetViewportExtEx(DC, 3, 3, nullptr);
         TSelected Brush(DC, CreateSolidBrush(Blue));
         TSelected Pen(DC, CreatePen(PS_SOLID, 2, Green));
         Rectangle(DC, 4, 4, 20, 16);
       }},
      {"thick polyline", false,
       [](HDC DC) {
         TSelected Pen(DC, CreatePen(PS_SOLID, 3, Green));
         const POINT Points[] = {{5, 5}, {30, 5}, {30, 30}};
         Polyline(DC, Points, 3);
       }},
      {"region fill and clip rectangle", false,
       [](HDC DC) {
         IntersectClipRect(DC, 0, 0, 20, 40);
         HRGN Region = CreateRectRgn(3, 3, 35, 12);
         HBRUSH Brush = CreateSolidBrush(Red);
         FillRgn(DC, Region, Brush);
         DeleteObject(Brush);
         DeleteObject(Region);
       }},
      {"ellipse filled", true,
       [](HDC DC) {
         SelectObject(DC, GetStockObject(NULL_PEN));
         TSelected Brush(DC, CreateSolidBrush(Blue));
         Ellipse(DC, 4, 6, 33, 31);
       }},
      {"ellipse outlined", true, [](HDC DC) { Ellipse(DC, 4, 6, 33, 31); }},
      {"ellipse with a thick pen", true,
       [](HDC DC) {
         TSelected Pen(DC, CreatePen(PS_SOLID, 4, Green));
         Ellipse(DC, 4, 6, 33, 31);
       }},
  };
  for (const TScene& Scene : Scenes) {
    TTestSurface Raster;
    TVectorSurface Vector;
    Scene.Draw(Raster.Handle());
    Scene.Draw(Vector.Handle());
    const QImage& Painted = Vector.Finished();
    const int RasterInk = PaintedPixels(Raster.Image), VectorInk = PaintedPixels(Painted);
    EXPECT_GT(RasterInk, 0) << Scene.Name;
    if (!Scene.Curved) {
      EXPECT_EQ(DifferingPixels(Raster.Image, Painted), 0) << Scene.Name;
      continue;
    }
    // The raster context samples each pixel near its top-left corner, the painter at its
    // centre: along a curve the two part by a pixel here and there, within the same box.
    EXPECT_EQ(BoxOf(Raster.Image), BoxOf(Painted)) << Scene.Name;
    EXPECT_NEAR(VectorInk, RasterInk, RasterInk / 25) << Scene.Name;
  }
}

TEST(VectorDC, RasterOperationsPaintWhatTheyWouldOverWhite) {
  for (const int Rop2 : {R2_COPYPEN, R2_NOP, R2_BLACK, R2_WHITE, R2_NOTCOPYPEN, R2_XORPEN, R2_MASKPEN, R2_NOT}) {
    TTestSurface Raster;
    TVectorSurface Vector;
    for (HDC DC : {Raster.Handle(), Vector.Handle()}) {
      SetROP2(DC, Rop2);
      SelectObject(DC, GetStockObject(NULL_PEN));
      TSelected Brush(DC, CreateSolidBrush(0x204080));
      Rectangle(DC, 5, 5, 30, 30);
    }
    EXPECT_EQ(Vector.Finished().pixel(15, 15), Raster.Image.pixel(15, 15)) << "ROP2 " << Rop2;
  }
}

TEST(VectorDC, HasNoPixelsToRead) {
  TVectorSurface Vector;
  EXPECT_EQ(SetPixel(Vector.Handle(), 3, 4, Red), Red);
  EXPECT_EQ(GetPixel(Vector.Handle(), 3, 4), CLR_INVALID);
  EXPECT_EQ(Vector.Finished().pixel(3, 4), qRgb(255, 0, 0));
  EXPECT_EQ(Vector.Image.pixel(4, 4), qRgb(255, 255, 255));
}
