// The vector device context's painting: device figures, regions, text and images onto the
// painter, under the context's clip.
#include <qd/vectordc.h>

#include <cmath>

#include <qd/qtconvert.h>
#include "rasterdc_p.h"

namespace {

// The colour an operation gives paint P and source S, taken over a white destination; false
// when the operation leaves the destination as it is.
bool RopColor(Byte Rop, QRgb P, QRgb S, QRgb& Out) {
  const QRgb OnWhite = ApplyRop3(Rop, P, S, 0xFFFFFFFFu), OnBlack = ApplyRop3(Rop, P, S, 0xFF000000u);
  if ((OnWhite & 0xFFFFFFu) == 0xFFFFFFu && (OnBlack & 0xFFFFFFu) == 0) return false;
  Out = OnWhite;
  return true;
}

// The brush of a paint under an operation; false when nothing shows. A tile keeps its
// transparent pixels and starts at its origin.
bool BrushOf(const TRasterPaint& Paint, Byte Rop, QBrush& Brush) {
  if (!Paint.Visible) return false;
  if (Paint.Tile.isNull()) {
    QRgb C = 0;
    if (!RopColor(Rop, Paint.Color, 0, C)) return false;
    Brush = QBrush(QColor::fromRgb(C));
    return true;
  }
  QImage Tile = Paint.Tile;
  bool Shows = false;
  for (int Y = 0; Y < Tile.height(); ++Y) {
    QRgb* Row = reinterpret_cast<QRgb*>(Tile.scanLine(Y));
    for (int X = 0; X < Tile.width(); ++X) {
      QRgb C = 0;
      const bool Painted = qAlpha(Row[X]) != 0 && RopColor(Rop, Row[X], 0, C);
      Row[X] = Painted ? C : 0;
      Shows = Shows || Painted;
    }
  }
  if (!Shows) return false;
  Brush = QBrush(Tile);
  Brush.setTransform(QTransform::fromTranslate(Paint.Origin.x(), Paint.Origin.y()));
  return true;
}

// Where a pen's outline goes in painter space: fills cover the pixels whose centres lie inside
// a figure, so a figure from 10 to 19 paints the squares from 10 to 19; a pen of width W on a
// line through whole coordinates covers the pixels from ceil(-W / 2) on, which is its outline
// moved by that much.
double StrokeShift(double Width) { return std::ceil(-Width / 2) + Width / 2; }

// The painter's state for one drawing: the surface transform and the context's clip, put back
// afterwards.
class TPaintScope {
 public:
  TPaintScope(QPainter& Painter, const QTransform& Surface, const TDCState& State, const QRegion& Clip)
      : FPainter(Painter) {
    FPainter.save();
    FPainter.setTransform(Surface);
    if (State.HasClip) FPainter.setClipRegion(Clip);
  }
  ~TPaintScope() { FPainter.restore(); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;

 private:
  QPainter& FPainter;
};

}  // namespace

TVectorDC::TVectorDC(QPainter* Painter, const QSize& Size, int LogPixels)
    : TRasterDC(nullptr, LogPixels), FPainter(Painter), FSize(Size), FSurface(Painter->transform()) {
  // Rectangles take the route of every other figure: the integer one writes pixels.
  SetIntegerFastPath(false);
}

COLORREF TVectorDC::SetPixel(int X, int Y, COLORREF Color) {
  const POINT D = LogicalToDevicePoint(Point(X, Y));
  if (!TargetClip().contains(QPoint(D.X, D.Y))) return CLR_INVALID;
  FillDeviceRegion(QRegion(D.X, D.Y, 1, 1), SolidPaint(Color), RopPatCopy);
  return Color;
}

COLORREF TVectorDC::GetPixel(int, int) { return CLR_INVALID; }

void TVectorDC::FillDevice(const QPainterPath& Device, const TRasterPaint& Paint, Byte Rop) {
  QBrush Brush;
  if (!BrushOf(Paint, Rop, Brush)) return;
  const TPaintScope Scope(*FPainter, FSurface, FState, TargetClip());
  FPainter->fillPath(Device, Brush);
}

void TVectorDC::FillDevicePath(const QPainterPath& Device, Qt::FillRule Rule, const TRasterPaint& Paint, Byte Rop) {
  QPainterPath Path = Device;
  Path.setFillRule(Rule);
  FillDevice(Path, Paint, Rop);
}

void TVectorDC::FillDeviceRegion(const QRegion& Device, const TRasterPaint& Paint, Byte Rop) {
  QPainterPath Path;
  Path.addRegion(Device);
  FillDevice(Path, Paint, Rop);
}

void TVectorDC::StrokeDevicePath(const QPainterPath& Device, const TRasterPen& Pen) {
  const double Width = Pen.Cosmetic ? 1.0 : Pen.Width;
  const double Shift = StrokeShift(Width);
  const QPainterPath Line = Device.translated(Shift, Shift);
  // Styled lines fill their gaps with the background colour in OPAQUE mode: the whole line in
  // that colour first, the dashes over it.
  const bool Gaps = !Pen.Dashes.empty() && FState.BkMode == OPAQUE;
  if (!Pen.Cosmetic) {
    if (Gaps) FillDevicePath(GeometricStroke(Line, Pen, false), Qt::WindingFill, SolidPaint(FState.BkColor), PenRop());
    FillDevicePath(GeometricStroke(Line, Pen, true), Qt::WindingFill, Pen.Paint, PenRop());
    return;
  }
  const auto StrokeWith = [&](const TRasterPaint& Paint, bool Dashed) {
    QBrush Brush;
    if (!BrushOf(Paint, PenRop(), Brush)) return;
    QPen Q(Brush, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (Dashed) {
      QList<qreal> Pattern;  // pixels along the line, the pen being one pixel wide
      for (double D : Pen.Dashes) Pattern << std::max(D, 1.0 / 64);
      if (Pattern.size() % 2 != 0) Pattern << Pattern;
      Q.setDashPattern(Pattern);
    }
    const TPaintScope Scope(*FPainter, FSurface, FState, TargetClip());
    FPainter->strokePath(Line, Q);
  };
  if (Gaps) StrokeWith(SolidPaint(FState.BkColor), false);
  StrokeWith(Pen.Paint, !Pen.Dashes.empty());
}

bool TVectorDC::PaintOnSurface(const std::function<void(QPainter&)>& Paint) {
  FPainter->save();
  FPainter->setTransform(FSurface);
  FPainter->setClipping(false);
  Paint(*FPainter);
  FPainter->restore();
  return true;
}

BOOL TVectorDC::Transfer(double X, double Y, double Width, double Height, const QImage* Source, bool SourceMono,
                         COLORREF, const QRectF& SourceRect, const TGdiBitmap*, int, int, DWORD Rop) {
  if (Width == 0 || Height == 0) return TRUE;
  const Byte Index = RopIndex(Rop);
  const QTransform M = LogicalToDevice();
  const QRectF Dest = QRectF(X, Y, Width, Height).normalized();
  const TRasterPaint Pattern = RopUsesPattern(Index) ? CurrentBrush() : SolidPaint(0);
  if (RopUsesPattern(Index) && !Pattern.Visible) return TRUE;
  if (!RopUsesSource(Index)) {
    QPainterPath Device;
    Device.addPolygon(M.map(QPolygonF(Dest)));
    FillDevice(Device, Pattern, Index);
    return TRUE;
  }
  if (Source == nullptr || Source->isNull()) return FALSE;
  const QRect From = SourceRect.normalized().toAlignedRect().intersected(Source->rect());
  if (From.isEmpty()) return TRUE;
  QImage Image = Source->copy(From).convertToFormat(QImage::Format_ARGB32);
  Image = Image.mirrored((SourceRect.width() < 0) != (Width < 0), (SourceRect.height() < 0) != (Height < 0));
  const QRgb TextColor = ToQRgb(FState.TextColor), BkColor = ToQRgb(FState.BkColor);
  if (SourceMono || Index != RopSrcCopy) {
    for (int PY = 0; PY < Image.height(); ++PY) {
      QRgb* Row = reinterpret_cast<QRgb*>(Image.scanLine(PY));
      for (int PX = 0; PX < Image.width(); ++PX) {
        QRgb S = Row[PX];
        if (SourceMono) S = qGray(S) >= 128 ? BkColor : TextColor;
        QRgb C = 0;
        Row[PX] = RopColor(Index, Pattern.Color, S, C) ? C : 0;
      }
    }
  }
  const TPaintScope Scope(*FPainter, FSurface, FState, TargetClip());
  FPainter->setTransform(M * FSurface);
  // The pixels as they are: a PDF writer would otherwise store them as a lossy JPEG.
  FPainter->setRenderHint(QPainter::LosslessImageRendering);
  FPainter->drawImage(Dest, Image);
  return TRUE;
}
