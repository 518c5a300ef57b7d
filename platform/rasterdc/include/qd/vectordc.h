// The vector device context: draws every call of the device context onto a QPainter as paths,
// text runs and images instead of pixels, for output that stays vector (a PDF page through
// QPdfWriter). It is a raster context without a target: which device figure a call makes (boxes
// without their right and bottom edge, arcs, text turned about its reference point, pens and
// brushes, the mapping and the clip regions) is the raster context's own code, so a vector page
// and a raster page of the same calls agree; only the last step, from a finished device figure
// to paint, differs. Binary and ternary raster operations that read the destination cannot be
// represented: they paint what they would paint over white.
#pragma once

#include <QPainter>

#include <qd/rasterdc.h>

class TVectorDC : public TRasterDC {
 public:
  // Painter: active and not owned; it must outlive the context. Its transform when the context
  // is made takes the device pixels of a surface of Size to the painter's own coordinates.
  // LogPixels: the resolution of those device pixels.
  TVectorDC(QPainter* Painter, const QSize& Size, int LogPixels);

  QSize SurfaceSize() const override { return FSize; }
  COLORREF SetPixel(int X, int Y, COLORREF Color) override;
  // A vector surface keeps no pixels to read: CLR_INVALID.
  COLORREF GetPixel(int X, int Y) override;

 protected:
  bool CanPaint() const override { return true; }
  void FillDevicePath(const QPainterPath& Device, Qt::FillRule Rule, const TRasterPaint& Paint, Byte Rop) override;
  void StrokeDevicePath(const QPainterPath& Device, const TRasterPen& Pen) override;
  void FillDeviceRegion(const QRegion& Device, const TRasterPaint& Paint, Byte Rop) override;
  bool PaintOnSurface(const std::function<void(QPainter&)>& Paint) override;
  // Images are drawn stretched into the destination, mirrored where its size is negative, and
  // kept lossless; a mask is not applied (the whole source is drawn with the foreground
  // operation).
  BOOL Transfer(double X, double Y, double Width, double Height, const QImage* Source, bool SourceMono,
                COLORREF SourceBk, const QRectF& SourceRect, const TGdiBitmap* Mask, int XMask, int YMask,
                DWORD Rop) override;

 private:
  // Fills Device (device pixels) with Paint under Rop, inside the clip.
  void FillDevice(const QPainterPath& Device, const TRasterPaint& Paint, Byte Rop);

  QPainter* FPainter;
  QSize FSize;
  QTransform FSurface;
};
