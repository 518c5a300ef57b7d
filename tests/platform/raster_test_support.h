// Helpers of the raster device-context tests: a small white image with a raster context on it,
// and reading its pixels back as colours.
#pragma once

#include <QImage>
#include <string>

#include <qd/gdi.h>
#include <qd/qtconvert.h>
#include <qd/rasterdc.h>

struct TTestSurface {
  explicit TTestSurface(int Width = 40, int Height = 40, COLORREF Background = 0xFFFFFF)
      : Image(Width, Height, QImage::Format_RGB32), DC(&Image, 96) {
    Image.fill(ToQRgb(Background));
  }
  COLORREF At(int X, int Y) const { return FromQRgb(Image.pixel(X, Y)); }
  // The smallest rectangle holding every pixel that is not Background (right and bottom outside).
  RECT Painted(COLORREF Background = 0xFFFFFF) const {
    RECT R{Image.width(), Image.height(), 0, 0};
    for (int Y = 0; Y < Image.height(); ++Y)
      for (int X = 0; X < Image.width(); ++X)
        if (At(X, Y) != Background) {
          R.Left = std::min<LONG>(R.Left, X), R.Top = std::min<LONG>(R.Top, Y);
          R.Right = std::max<LONG>(R.Right, X + 1), R.Bottom = std::max<LONG>(R.Bottom, Y + 1);
        }
    return R;
  }
  // One row as a string: '#' where the pixel is Color, '.' elsewhere.
  std::string Row(int Y, COLORREF Color, int From = 0, int To = -1) const {
    std::string S;
    for (int X = From; X < (To < 0 ? Image.width() : To); ++X) S += At(X, Y) == Color ? '#' : '.';
    return S;
  }
  std::string Column(int X, COLORREF Color, int From = 0, int To = -1) const {
    std::string S;
    for (int Y = From; Y < (To < 0 ? Image.height() : To); ++Y) S += At(X, Y) == Color ? '#' : '.';
    return S;
  }
  HDC Handle() { return &DC; }

  QImage Image;
  TRasterDC DC;
};

// Selects a new object for the life of the guard and frees it afterwards.
class TSelected {
 public:
  TSelected(HDC DC, HGDIOBJ Object) : FDC(DC), FObject(Object), FOld(SelectObject(DC, Object)) {}
  ~TSelected() {
    SelectObject(FDC, FOld);
    DeleteObject(FObject);
  }
  TSelected(const TSelected&) = delete;
  TSelected& operator=(const TSelected&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FObject;
  HGDIOBJ FOld;
};
