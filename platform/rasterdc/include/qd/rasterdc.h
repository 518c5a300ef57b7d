// The raster device context: paints every drawing call of the device context onto a QImage
// with QPainter, with the platform's pixel geometry (rectangles and ellipses exclude their right
// and bottom edges; arcs, pies and chords run counterclockwise from the start to the end radial),
// the binary raster operations of pens, the ternary raster operations of block transfers,
// hatch and pattern brushes, alternate and winding fill, and text turned by its font's
// escapement. Lines and shapes are not antialiased; text is.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <functional>
#include <memory>

#include <qd/devicecontext.h>
#include <qd/gdiobjects.h>

struct TRasterPen;
struct TRasterPaint;
class QPainter;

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
  // The target's size (nothing without a target).
  QSize SurfaceSize() const override;
  // Axis-aligned rectangles are filled as integer spans; with the fast path off they go through
  // the path rasteriser like every other figure. Both give the same pixels; on by default, off
  // only to compare the two.
  void SetIntegerFastPath(bool Value);
  // True when the target holds a monochrome bitmap: every colour written becomes black or white.
  void SetMonochrome(bool Value) { FMonochrome = Value; }
  bool SourceMonochrome() const override { return FMonochrome; }

  BOOL MoveToEx(int X, int Y, POINT* Old) override;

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
  // Refuses text (FALSE, nothing drawn) whose em would be below half a pixel or above 8192
  // pixels on the device along either axis: the glyph rasteriser fails on such sizes.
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
  // Draws the whole of Image (RGB32) stretched into the logical rectangle: what StretchDIBits
  // of the image as a 24- or 32-bit DIB draws, without encoding and decoding the DIB.
  int StretchImage(int XDest, int YDest, int DestWidth, int DestHeight, const QImage& Image, DWORD Rop);

 protected:
  // ----- the painting of figures, regions, text and block transfers -----
  // The geometry above (which device figure a call makes, which pixels a rectangle or a clip
  // covers) is the same for every surface; these turn the finished device figures into paint.
  // The raster context paints the target's pixels; a context on another kind of surface (the
  // vector context of vectordc.h) replaces them. Device coordinates name pixels: a fill covers
  // the pixels whose centres lie inside the figure, a pen runs along the pixels the outline
  // passes through.
  // True when drawing calls have somewhere to paint; false without a target.
  virtual bool CanPaint() const;
  virtual void FillDevicePath(const QPainterPath& Device, Qt::FillRule Rule, const TRasterPaint& Paint, Byte Rop);
  virtual void StrokeDevicePath(const QPainterPath& Device, const TRasterPen& Pen);
  virtual void FillDeviceRegion(const QRegion& Device, const TRasterPaint& Paint, Byte Rop);
  // Runs Paint with a painter on the surface whose transform maps device pixels to the
  // surface (identity for an image) and that has no clip; false when there is none.
  virtual bool PaintOnSurface(const std::function<void(QPainter&)>& Paint);
  // One block transfer to the logical rectangle (X, Y, Width, Height), exact also for sums of
  // coordinates beyond the integer range. Source (null when the operation needs none) is read
  // over SourceRect, in its pixels, mirrored where the rectangle's size is negative; a monochrome source is drawn in the text and background colours, and a
  // colour source on a monochrome target turns white where it has SourceBk. With a Mask, its
  // 1 bits take the foreground operation (bits 16-23 of Rop), its 0 bits the background one
  // (bits 24-31).
  virtual BOOL Transfer(double X, double Y, double Width, double Height, const QImage* Source, bool SourceMono,
                        COLORREF SourceBk, const QRectF& SourceRect, const TGdiBitmap* Mask, int XMask,
                        int YMask, DWORD Rop);
  const TRasterPen& CurrentPen();
  const TRasterPaint& CurrentBrush();
  // The binary raster operation of the pen as a ternary one.
  Byte PenRop() const;

  // ----- for the text output of rasterdc_text.cpp and other drawing of subclasses -----
  // True between BeginPath and EndPath: figures then go into the path instead of the target.
  bool PathOpen() const;
  // Adds an outline in device coordinates (pixel X at coordinate X, before any half-pixel
  // shift) to the open path; it is filled with the path's other figures by FillPath.
  void AddToPath(const QPainterPath& DeviceOutline);
  // The clip region cut to the target, in device pixels.
  QRegion TargetClip() const;

 private:
  struct TImpl;
  // Open figures are only outlined; continued ones start at the current position and, inside a
  // path, extend the figure that ends there; filled ones are filled and outlined.
  enum TFigureKind { fkOpen, fkContinued, fkFilled };
  enum TBoxKind { bkRectangle, bkRoundRect, bkEllipse, bkArc, bkPie, bkChord };

  // The paint of any brush handle; small values stand for system colours (COLOR_ index + 1).
  TRasterPaint BrushPaint(HBRUSH Brush) const;
  // Device pixels per logical unit (the geometric mean of both axes of the mapping).
  double DeviceScale() const;
  // Draws a figure given in device coordinates: filled with the brush (Rule) when fkFilled,
  // then outlined with the pen; inside a path bracket it is added to the path instead.
  void DrawFigure(const QPainterPath& Device, TFigureKind Kind, Qt::FillRule Rule);
  // The device figure of a logical bounding box (rectangle, ellipse, rounded rectangle, arc,
  // pie, chord). Start and End are the radial points of arcs, pies and chords; Corner is the
  // corner ellipse of a rounded rectangle. In GM_COMPATIBLE the box loses its right and bottom
  // edge.
  QPainterPath BoxFigure(TBoxKind Kind, int Left, int Top, int Right, int Bottom, POINT Start, POINT End,
                         SIZE Corner);
  QPointF DevicePoint(const POINT& P) const;
  QPolygonF DevicePoints(const POINT* Points, int Count) const;

  std::unique_ptr<TImpl> FImpl;
  QImage* FTarget = nullptr;
  bool FMonochrome = false;
};

// A memory device context (CreateCompatibleDC): a raster context that paints the bitmap
// selected into it. It starts with a 1 x 1 monochrome bitmap of its own, which SelectObject
// hands back when another bitmap is selected. A bitmap is selected into one context at a time.
class TMemoryDC : public TRasterDC {
 public:
  explicit TMemoryDC(int LogPixels);
  ~TMemoryDC() override;
  HGDIOBJ SelectObject(HGDIOBJ Object) override;
  HBITMAP SelectedBitmap() const override { return FBitmap; }

 private:
  TGdiBitmap FDefaultBitmap;
  TGdiBitmap* FBitmap = nullptr;
};

// The screen's measuring context (GetDC(0)): measures like a raster context at
// Screen.PixelsPerInch, and paints into a 1 x 1 image that nobody sees.
TDeviceContext* ScreenDC();
