// The raster device context: paints every drawing call of the device context onto a QImage
// with QPainter, with the platform's pixel geometry (rectangles and ellipses exclude their right
// and bottom edges; arcs, pies and chords run counterclockwise from the start to the end radial),
// the binary raster operations of pens, the ternary raster operations of block transfers,
// hatch and pattern brushes, alternate and winding fill, and text turned by its font's
// escapement. Lines and shapes are not antialiased; text is.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <memory>

#include "devicecontext.h"

class TRasterDC : public TDeviceContext {
 public:
  // Target: the image to paint on (not owned; must outlive the context and stay in a format
  // QPainter can paint: RGB32, ARGB32, ARGB32_Premultiplied, RGB888, RGB16 or RGB555).
  TRasterDC(QImage* Target, int LogPixels);
  ~TRasterDC() override;

  // Points the context at another image (or null for none) keeping its state.
  void SetTarget(QImage* Target);
  QImage* Target() const { return FTarget; }
  const QImage* SourceImage() const override { return FTarget; }

  BOOL LineTo(int X, int Y) override;
  BOOL Rectangle(int Left, int Top, int Right, int Bottom) override;
  BOOL RoundRect(int Left, int Top, int Right, int Bottom, int Width, int Height) override;
  BOOL Ellipse(int Left, int Top, int Right, int Bottom) override;
  BOOL Arc(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
           int YEnd) override;
  BOOL ArcTo(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
             int YEnd) override;
  BOOL AngleArc(int X, int Y, DWORD Radius, float StartAngle, float SweepAngle) override;
  BOOL Pie(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
           int YEnd) override;
  BOOL Chord(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
             int YEnd) override;
  BOOL Polygon(const POINT* Points, int Count) override;
  BOOL Polyline(const POINT* Points, int Count) override;
  BOOL PolylineTo(const POINT* Points, DWORD Count) override;
  BOOL PolyBezier(const POINT* Points, DWORD Count) override;
  BOOL PolyBezierTo(const POINT* Points, DWORD Count) override;
  BOOL PolyPolygon(const POINT* Points, const int* Counts, int PolyCount) override;
  BOOL PolyPolyline(const POINT* Points, const DWORD* Counts, DWORD PolyCount) override;
  BOOL PolyDraw(const POINT* Points, const Byte* Types, int Count) override;
  COLORREF SetPixel(int X, int Y, COLORREF Color) override;
  COLORREF GetPixel(int X, int Y) override;
  int FillRect(const RECT& Rect, HBRUSH Brush) override;
  int FrameRect(const RECT& Rect, HBRUSH Brush) override;
  BOOL FillRgn(HRGN Rgn, HBRUSH Brush) override;
  BOOL FrameRgn(HRGN Rgn, HBRUSH Brush, int Width, int Height) override;
  BOOL PaintRgn(HRGN Rgn) override;
  BOOL InvertRgn(HRGN Rgn) override;
  BOOL ExtTextOutW(int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text,
                   UINT Count, const int* Dx) override;

  BOOL BeginPath() override;
  BOOL EndPath() override;
  BOOL AbortPath() override;
  BOOL CloseFigure() override;
  BOOL FillPath() override;
  BOOL StrokePath() override;
  BOOL StrokeAndFillPath() override;
  BOOL FlattenPath() override;
  BOOL WidenPath() override;
  BOOL SelectClipPath(int Mode) override;

  BOOL StretchBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc,
                  int YSrc, int WidthSrc, int HeightSrc, DWORD Rop) override;
  BOOL MaskBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc, int YSrc,
               HBITMAP Mask, int XMask, int YMask, DWORD Rop) override;
  int StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc,
                    int SrcWidth, int SrcHeight, const void* Bits, const BITMAPINFO* Info,
                    UINT Usage, DWORD Rop) override;
  int SetDIBitsToDevice(int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc,
                        UINT StartScan, UINT Lines, const void* Bits, const BITMAPINFO* Info,
                        UINT Usage) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  QImage* FTarget = nullptr;
};

// The screen's measuring context (GetDC(0)): measures like a raster context at
// Screen.PixelsPerInch, and paints into a 1 x 1 image that nobody sees.
TDeviceContext* ScreenDC();
