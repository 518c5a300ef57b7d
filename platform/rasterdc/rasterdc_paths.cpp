// The path bracket of the raster device context: between BeginPath and EndPath every figure
// goes into one path in device coordinates (text outlines too); afterwards the path is filled,
// outlined, flattened, widened or made the clip region, and then it is gone.
#include <QPainterPathStroker>

#include "rasterdc_p.h"

BOOL TRasterDC::BeginPath() {
  FImpl->Path = QPainterPath();
  FImpl->PathOpen = true;
  FImpl->PathReady = false;
  FImpl->FigureOpen = false;
  return TRUE;
}

BOOL TRasterDC::EndPath() {
  if (!FImpl->PathOpen) return FALSE;
  FImpl->PathOpen = false;
  FImpl->PathReady = true;
  FImpl->FigureOpen = false;
  return TRUE;
}

BOOL TRasterDC::AbortPath() {
  FImpl->Path = QPainterPath();
  FImpl->PathOpen = false;
  FImpl->PathReady = false;
  FImpl->FigureOpen = false;
  return TRUE;
}

BOOL TRasterDC::CloseFigure() {
  if (!FImpl->PathOpen) return FALSE;
  FImpl->Path.closeSubpath();
  FImpl->FigureOpen = false;
  return TRUE;
}

BOOL TRasterDC::FillPath() {
  if (!FImpl->PathReady) return FALSE;
  const QPainterPath Path = FImpl->Path;
  AbortPath();
  const TRasterPaint& Brush = CurrentBrush();
  if (Brush.Visible) FillDevicePath(Path, RuleOf(FState.PolyFillMode), Brush, PenRop());
  return TRUE;
}

BOOL TRasterDC::StrokePath() {
  if (!FImpl->PathReady) return FALSE;
  const QPainterPath Path = FImpl->Path;
  AbortPath();
  const TRasterPen& Pen = CurrentPen();
  if (Pen.Visible) StrokeDevicePath(Path, Pen);
  return TRUE;
}

BOOL TRasterDC::StrokeAndFillPath() {
  if (!FImpl->PathReady) return FALSE;
  const QPainterPath Path = FImpl->Path;
  AbortPath();
  const TRasterPaint& Brush = CurrentBrush();
  if (Brush.Visible) FillDevicePath(Path, RuleOf(FState.PolyFillMode), Brush, PenRop());
  const TRasterPen& Pen = CurrentPen();
  if (Pen.Visible) StrokeDevicePath(Path, Pen);
  return TRUE;
}

BOOL TRasterDC::FlattenPath() {
  if (!FImpl->PathReady) return FALSE;
  QPainterPath Flat;
  for (const QPolygonF& Figure : FImpl->Path.toSubpathPolygons()) {
    Flat.addPolygon(Figure);
    if (Figure.size() > 2 && Figure.first() == Figure.last()) Flat.closeSubpath();
  }
  FImpl->Path = Flat;
  return TRUE;
}

BOOL TRasterDC::WidenPath() {
  if (!FImpl->PathReady) return FALSE;
  // The outline the current pen would paint, as a path of its own.
  const TRasterPen& Pen = CurrentPen();
  QPainterPathStroker Stroker;
  Stroker.setWidth(Pen.Cosmetic ? 1.0 : Pen.Width);
  Stroker.setCapStyle(Pen.Cap);
  Stroker.setJoinStyle(Pen.Join);
  Stroker.setMiterLimit(Pen.MiterLimit);
  FImpl->Path = Stroker.createStroke(FImpl->Path).simplified();
  return TRUE;
}

BOOL TRasterDC::SelectClipPath(int Mode) {
  if (!FImpl->PathReady || Mode < RGN_AND || Mode > RGN_COPY) return FALSE;
  const QPainterPath Path = FImpl->Path;
  AbortPath();
  // The clip takes exactly the pixels FillPath would paint.
  const TCoverage Inside = CoverPath(Path, RuleOf(FState.PolyFillMode), QRect(QPoint(0, 0), SurfaceSize()));
  return CombineClip(RegionOf(Inside), Mode) != RGN_ERROR ? TRUE : FALSE;
}
