// The raster device context: its target, the pen and brush built lazily from the selected
// objects, the route from a device figure to painted pixels, pixels and regions, the screen's
// context and memory contexts. Figures are in rasterdc_shapes.cpp, paths in rasterdc_paths.cpp,
// block transfers in rasterdc_blt.cpp, text in rasterdc_text.cpp.
#include <qd/rasterdc.h>

#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

#include <qd/qtconvert.h>
#include <qd/screen.h>
#include "rasterdc_p.h"

TRasterDC::TRasterDC(QImage* Target, int LogPixels)
    : TDeviceContext(LogPixels), FImpl(std::make_unique<TImpl>()), FTarget(Target) {}

TRasterDC::~TRasterDC() = default;

void TRasterDC::SetTarget(QImage* Target) { FTarget = Target; }

QSize TRasterDC::SurfaceSize() const {
  return FTarget != nullptr ? FTarget->size() : QSize(0, 0);
}

void TRasterDC::SetIntegerFastPath(bool Value) { FImpl->IntegerFastPath = Value; }

QRegion TRasterDC::TargetClip() const {
  // The surface may be larger than the target (the screen's context paints one pixel); a
  // context that paints elsewhere than a target paints its whole surface.
  if (FTarget == nullptr) return EffectiveClip();
  return EffectiveClip().intersected(FTarget->rect());
}

bool TRasterDC::CanPaint() const { return FTarget != nullptr; }

bool TRasterDC::PaintOnSurface(const std::function<void(QPainter&)>& Paint) {
  if (FTarget == nullptr || FTarget->isNull()) return false;
  QPainter Painter(FTarget);
  if (!Painter.isActive()) return false;
  Paint(Painter);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Pen and brush
// ---------------------------------------------------------------------------------------------

double TRasterDC::DeviceScale() const { return std::sqrt(std::fabs(LogicalToDevice().determinant())); }

Byte TRasterDC::PenRop() const { return Rop2ToRop3(FState.Rop2); }

const TRasterPen& TRasterDC::CurrentPen() {
  const TImpl::TKey Key{SelectionSerial(), FState.BkMode, FState.BkColor, FState.TextColor,
                        FState.BrushOrg, DeviceScale(), FState.MiterLimit};
  if (!(Key == FImpl->PenKey)) {
    const TGdiPen* Pen = AsPen(FState.Pen);
    FImpl->Pen = Pen != nullptr ? PenOf(*Pen, FState, Key.Scale) : TRasterPen{};
    FImpl->PenKey = Key;
  }
  return FImpl->Pen;
}

const TRasterPaint& TRasterDC::CurrentBrush() {
  const TImpl::TKey Key{SelectionSerial(), FState.BkMode, FState.BkColor, FState.TextColor,
                        FState.BrushOrg, 0, 0};
  if (!(Key == FImpl->BrushKey)) {
    FImpl->Brush = BrushPaint(FState.Brush);
    FImpl->BrushKey = Key;
  }
  return FImpl->Brush;
}

TRasterPaint TRasterDC::BrushPaint(HBRUSH Brush) const {
  const uintptr_t Value = reinterpret_cast<uintptr_t>(Brush);
  if (Value > 0 && Value <= 64) return SolidPaint(ColorToRGB(clSystemColor | static_cast<TColor>(Value - 1)));
  const TGdiBrush* B = AsBrush(Brush);
  if (B == nullptr) return TRasterPaint{};
  return PaintOfBrush(B->Log, B->Pattern, FState);
}

// ---------------------------------------------------------------------------------------------
// From device figures to pixels
// ---------------------------------------------------------------------------------------------

QPainterPath GeometricStroke(const QPainterPath& Device, const TRasterPen& Pen, bool Dashed) {
  QPainterPathStroker Stroker;
  Stroker.setWidth(Pen.Width);
  Stroker.setCapStyle(Pen.Cap);
  Stroker.setJoinStyle(Pen.Join);
  Stroker.setMiterLimit(Pen.MiterLimit);
  if (Dashed && !Pen.Dashes.empty()) {
    QList<qreal> Pattern;  // in widths of the pen
    for (double D : Pen.Dashes) Pattern << std::max(D / Pen.Width, 1.0 / 64);
    if (Pattern.size() % 2 != 0) Pattern << Pattern;
    Stroker.setDashPattern(Pattern);
  }
  return Stroker.createStroke(Device);
}

void TRasterDC::DrawFigure(const QPainterPath& Device, TFigureKind Kind, Qt::FillRule Rule) {
  if (FImpl->PathOpen) {
    QPainterPath& Path = FImpl->Path;
    // Lines from the current position continue the figure that ends there.
    if (Kind == fkContinued && FImpl->FigureOpen && Device.elementCount() > 0 &&
        Path.currentPosition() == QPointF(Device.elementAt(0))) {
      ContinuePath(Path, Device);
    } else {
      Path.addPath(Device);
    }
    FImpl->FigureOpen = Kind == fkOpen || Kind == fkContinued;
    return;
  }
  if (!CanPaint()) return;
  if (Kind == fkFilled) {
    const TRasterPaint& Brush = CurrentBrush();
    if (Brush.Visible) FillDevicePath(Device, Rule, Brush, PenRop());
  }
  const TRasterPen& Pen = CurrentPen();
  if (Pen.Visible) StrokeDevicePath(Device, Pen);
}

void TRasterDC::FillDevicePath(const QPainterPath& Device, Qt::FillRule Rule, const TRasterPaint& Paint, Byte Rop) {
  if (FTarget == nullptr) return;
  const QRegion Clip = TargetClip();
  ChargeWork(Area(PixelsWithin(Device.controlPointRect(), Clip.boundingRect(), 1)));
  if (Paint.Tile.isNull() && Rop == RopPatCopy && !FMonochrome && IsDirectFormat(FTarget->format())) {
    // A solid colour copied: the rasterizer fills the target's spans itself, sampling as the
    // coverage masks do, so a large figure costs its visible spans and no mask.
    QPainterPath Path = Device;
    Path.setFillRule(Rule);
    QPainter Painter(FTarget);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.setClipRegion(Clip);
    Painter.translate(SampleShift, SampleShift);
    Painter.fillPath(Path, QColor::fromRgb(Paint.Color | 0xFF000000u));
    return;
  }
  TPixels Pixels(*FTarget, FMonochrome);
  PaintCoverage(Pixels, Clip, CoverPath(Device, Rule, Clip.boundingRect()), Paint, Rop);
}

void TRasterDC::FillDeviceRegion(const QRegion& Device, const TRasterPaint& Paint, Byte Rop) {
  if (FTarget == nullptr) return;
  const QRegion Clip = TargetClip();
  const TCoverage Covered = CoverRegion(Device, Clip.boundingRect());
  ChargeWork(Area(Covered.Bounds));
  TPixels Pixels(*FTarget, FMonochrome);
  PaintCoverage(Pixels, Clip, Covered, Paint, Rop);
}

void TRasterDC::StrokeDevicePath(const QPainterPath& Device, const TRasterPen& Pen) {
  if (FTarget == nullptr) return;
  const QRegion Clip = TargetClip();
  const QRect Limit = Clip.boundingRect();
  TPixels Pixels(*FTarget, FMonochrome);
  // Styled lines fill their gaps with the background colour in OPAQUE mode.
  const bool Gaps = !Pen.Dashes.empty() && FState.BkMode == OPAQUE;
  const TRasterPaint Background = SolidPaint(FState.BkColor);
  if (Pen.Cosmetic) {
    TCoverage On, Off;
    CoverCosmetic(Device, Pen.Dashes, Limit, On, Gaps ? &Off : nullptr);
    ChargeWork(Area(On.Bounds) * (Gaps ? 2 : 1));
    if (Gaps) PaintCoverage(Pixels, Clip, Off, Background, PenRop());
    PaintCoverage(Pixels, Clip, On, Pen.Paint, PenRop());
    return;
  }
  TCoverage Full;
  if (Gaps) Full = CoverPath(GeometricStroke(Device, Pen, false), Qt::WindingFill, Limit);
  const TCoverage On = CoverPath(GeometricStroke(Device, Pen, true), Qt::WindingFill, Limit);
  ChargeWork(Area(On.Bounds) * (Gaps ? 2 : 1));
  if (Gaps) PaintCoverage(Pixels, Clip, Subtract(Full, On), Background, PenRop());
  PaintCoverage(Pixels, Clip, On, Pen.Paint, PenRop());
}

// ---------------------------------------------------------------------------------------------
// Current position and the path bracket's figures
// ---------------------------------------------------------------------------------------------

BOOL TRasterDC::MoveToEx(int X, int Y, POINT* Old) {
  FImpl->FigureOpen = false;  // inside a path, the next line starts a new figure here
  return TDeviceContext::MoveToEx(X, Y, Old);
}

bool TRasterDC::PathOpen() const { return FImpl->PathOpen; }

void TRasterDC::AddToPath(const QPainterPath& DeviceOutline) {
  if (!FImpl->PathOpen) return;
  FImpl->Path.addPath(DeviceOutline);
  FImpl->FigureOpen = false;
}

// ---------------------------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------------------------

COLORREF TRasterDC::SetPixel(int X, int Y, COLORREF Color) {
  const POINT D = LogicalToDevicePoint(Point(X, Y));
  if (FTarget == nullptr || !TargetClip().contains(QPoint(D.X, D.Y))) return CLR_INVALID;
  TPixels Pixels(*FTarget, FMonochrome);
  Pixels.Set(D.X, D.Y, ToQRgb(Color));
  return FromQRgb(Pixels.Get(D.X, D.Y));
}

COLORREF TRasterDC::GetPixel(int X, int Y) {
  const POINT D = LogicalToDevicePoint(Point(X, Y));
  if (FTarget == nullptr || !TargetClip().contains(QPoint(D.X, D.Y))) return CLR_INVALID;
  return FromQRgb(TPixels(*FTarget, FMonochrome).Get(D.X, D.Y));
}

// ---------------------------------------------------------------------------------------------
// Rectangles and regions
// ---------------------------------------------------------------------------------------------

namespace {

// A logical region in device pixels: translated when the mapping only moves, each rectangle's
// corners mapped when it scales, each rectangle's mapped outline under rotation.
QRegion DeviceRegion(const TDeviceContext& DC, const QRegion& Logical) {
  const QTransform M = DC.LogicalToDevice();
  if (M.type() <= QTransform::TxTranslate && M.dx() == std::floor(M.dx()) && M.dy() == std::floor(M.dy()))
    return Logical.translated(static_cast<int>(M.dx()), static_cast<int>(M.dy()));
  QRegion Device;
  for (const QRect& R : Logical) Device += DC.DeviceRegionOfRect(R.left(), R.top(), R.left() + R.width(), R.top() + R.height());
  return Device;
}

}  // namespace

int TRasterDC::FillRect(const RECT& Rect, HBRUSH Brush) {
  if (!CanPaint()) return 0;
  const TRasterPaint Paint = BrushPaint(Brush);
  if (!Paint.Visible) return 0;
  FillDeviceRegion(DeviceRegionOfRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom), Paint, RopPatCopy);
  return 1;
}

int TRasterDC::FrameRect(const RECT& Rect, HBRUSH Brush) {
  if (!CanPaint() || Rect.IsEmpty()) return 0;
  const TRasterPaint Paint = BrushPaint(Brush);
  if (!Paint.Visible) return 0;
  // A border one logical unit wide inside the rectangle.
  const QRegion Outer = DeviceRegionOfRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  const bool Hollow = int64_t{Rect.Right} - Rect.Left > 2 && int64_t{Rect.Bottom} - Rect.Top > 2;
  FillDeviceRegion(Hollow ? Outer.subtracted(DeviceRegionOfRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1))
                          : Outer,
                   Paint, RopPatCopy);
  return 1;
}

BOOL TRasterDC::FillRgn(HRGN Rgn, HBRUSH Brush) {
  const TGdiRegion* R = AsRegion(Rgn);
  if (!CanPaint() || R == nullptr) return FALSE;
  const TRasterPaint Paint = BrushPaint(Brush);
  if (!Paint.Visible) return FALSE;
  FillDeviceRegion(DeviceRegion(*this, R->Region), Paint, PenRop());
  return TRUE;
}

BOOL TRasterDC::PaintRgn(HRGN Rgn) { return FillRgn(Rgn, FState.Brush); }

BOOL TRasterDC::FrameRgn(HRGN Rgn, HBRUSH Brush, int Width, int Height) {
  const TGdiRegion* R = AsRegion(Rgn);
  if (!CanPaint() || R == nullptr || Width <= 0 || Height <= 0) return FALSE;
  const TRasterPaint Paint = BrushPaint(Brush);
  if (!Paint.Visible) return FALSE;
  const QTransform M = LogicalToDevice();
  const int W = std::max(1, RoundToPixel(Width * std::hypot(M.m11(), M.m12())));
  const int H = std::max(1, RoundToPixel(Height * std::hypot(M.m21(), M.m22())));
  // The frame is what the region loses when it shrinks by the frame's width and height.
  const QRegion Device = DeviceRegion(*this, R->Region);
  const QRegion Inner = Device.intersected(Device.translated(W, 0))
                            .intersected(Device.translated(-W, 0))
                            .intersected(Device.translated(0, H))
                            .intersected(Device.translated(0, -H));
  FillDeviceRegion(Device.subtracted(Inner), Paint, PenRop());
  return TRUE;
}

BOOL TRasterDC::InvertRgn(HRGN Rgn) {
  const TGdiRegion* R = AsRegion(Rgn);
  if (!CanPaint() || R == nullptr) return FALSE;
  FillDeviceRegion(DeviceRegion(*this, R->Region), SolidPaint(0), RopIndex(DSTINVERT));
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The screen's context and memory contexts
// ---------------------------------------------------------------------------------------------

namespace {

// Measures at the screen's resolution and reports the reference display's size; what it
// paints lands on one pixel nobody sees.
class TScreenDC : public TRasterDC {
 public:
  TScreenDC() : TRasterDC(&FPixel, Screen->GetPixelsPerInch()), FPixel(1, 1, QImage::Format_RGB32) {}
  QSize SurfaceSize() const override { return QSize(ReferenceDisplayWidth, ReferenceDisplayHeight); }

 private:
  QImage FPixel;
};

}  // namespace

TDeviceContext* ScreenDC() {
  // Lives until the process ends, as the screen does.
  static TScreenDC* const DC = new TScreenDC;
  return DC;
}

TMemoryDC::TMemoryDC(int LogPixels) : TRasterDC(nullptr, LogPixels) {
  FDefaultBitmap.Stock = true;  // owned here: never freed by DeleteObject
  FDefaultBitmap.BitCount = 1;
  FDefaultBitmap.Image = QImage(1, 1, QImage::Format_RGB32);
  FDefaultBitmap.Image.fill(qRgb(0, 0, 0));
  FDefaultBitmap.SelectCount = 1;  // never selected into another context
  FBitmap = &FDefaultBitmap;
  SetTarget(&FDefaultBitmap.Image);
  SetMonochrome(true);
}

TMemoryDC::~TMemoryDC() {
  if (FBitmap != &FDefaultBitmap) --FBitmap->SelectCount;
}

HGDIOBJ TMemoryDC::SelectObject(HGDIOBJ Object) {
  TGdiBitmap* Bitmap = AsBitmap(Object);
  if (Bitmap == nullptr) return TRasterDC::SelectObject(Object);
  if (Bitmap == FBitmap) return Bitmap;
  if (Bitmap != &FDefaultBitmap && (Bitmap->SelectCount > 0 || Bitmap->Image.isNull()))
    return nullptr;  // in another context, or no pixels
  const QImage::Format F = Bitmap->Image.format();
  if (F != QImage::Format_RGB32 && F != QImage::Format_ARGB32 && F != QImage::Format_ARGB32_Premultiplied)
    Bitmap->Image = Bitmap->Image.convertToFormat(QImage::Format_RGB32);
  TGdiBitmap* Old = FBitmap;
  if (Old != &FDefaultBitmap) --Old->SelectCount;
  if (Bitmap != &FDefaultBitmap) ++Bitmap->SelectCount;
  FBitmap = Bitmap;
  SetTarget(&Bitmap->Image);
  SetMonochrome(Bitmap->BitCount == 1);
  return Old;
}
