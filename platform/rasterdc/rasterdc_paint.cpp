// Pens and brushes of the raster device context: the platform's hatch patterns and dash
// styles, pattern brushes, and the pixel-by-pixel tracing of cosmetic lines.
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <utility>

#include <qd/qtconvert.h>
#include "rasterdc_p.h"

namespace {

// The platform's 8 x 8 hatch patterns, one byte a row, the top bit the leftmost pixel.
constexpr Byte HatchPatterns[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// The platform's dash styles in pixels of a cosmetic pen (multiples of the width for a
// geometric one), on and off in turn.
const std::vector<double>& DashesOfStyle(DWORD Style) {
  static const std::vector<double> None, Dash{18, 6}, Dot{3, 3}, DashDot{9, 6, 3, 6},
      DashDotDot{9, 3, 3, 3, 3, 3}, Alternate{1, 1};
  switch (Style) {
    case PS_DASH: return Dash;
    case PS_DOT: return Dot;
    case PS_DASHDOT: return DashDot;
    case PS_DASHDOTDOT: return DashDotDot;
    case PS_ALTERNATE: return Alternate;
    default: return None;
  }
}

QImage HatchTile(int Hatch, QRgb Fore, QRgb Back) {
  QImage Tile(8, 8, QImage::Format_ARGB32);
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X) Tile.setPixel(X, Y, (HatchPatterns[Hatch][Y] >> (7 - X)) & 1 ? Fore : Back);
  return Tile;
}

QImage PatternTile(const QImage& Pattern, const TDCState& State) {
  if (Pattern.format() != QImage::Format_Mono) return Pattern.convertToFormat(QImage::Format_ARGB32);
  QImage Tile(Pattern.size(), QImage::Format_ARGB32);
  const QRgb Zero = ToQRgb(State.TextColor), One = ToQRgb(State.BkColor);
  for (int Y = 0; Y < Pattern.height(); ++Y)
    for (int X = 0; X < Pattern.width(); ++X) Tile.setPixel(X, Y, Pattern.pixelIndex(X, Y) ? One : Zero);
  return Tile;
}

Qt::PenCapStyle CapOf(DWORD Style) {
  switch (Style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: return Qt::SquareCap;
    case PS_ENDCAP_FLAT: return Qt::FlatCap;
    default: return Qt::RoundCap;
  }
}

Qt::PenJoinStyle JoinOf(DWORD Style) {
  switch (Style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: return Qt::BevelJoin;
    case PS_JOIN_MITER: return Qt::MiterJoin;
    default: return Qt::RoundJoin;
  }
}

// a * i / n rounded to the nearest integer, halves upwards (n > 0).
int RoundedStep(int64_t A, int64_t I, int64_t N) {
  const int64_t Num = 2 * A * I + N;
  const int64_t Den = 2 * N;
  return static_cast<int>(Num >= 0 ? Num / Den : -((-Num + Den - 1) / Den));
}

// Walks the dash pattern pixel by pixel.
class TDashWalker {
 public:
  explicit TDashWalker(const std::vector<double>& Dashes) {
    for (double D : Dashes) FLengths.push_back(std::max(1, static_cast<int>(std::lround(D))));
  }
  // Whether the next pixel is on, advancing by one.
  bool Next() {
    if (FLengths.empty()) return true;
    const bool On = FIndex % 2 == 0;
    if (++FDone >= FLengths[FIndex]) {
      FDone = 0;
      FIndex = (FIndex + 1) % FLengths.size();
    }
    return On;
  }
  // Moves on by Count pixels.
  void Skip(int64_t Count) {
    if (FLengths.empty() || Count <= 0) return;
    int64_t Total = 0;
    for (int L : FLengths) Total += L;
    for (Count %= Total; Count > 0; --Count) Next();
  }

 private:
  std::vector<int> FLengths;
  size_t FIndex = 0;
  int FDone = 0;
};

// The part of the steps 0 .. N - 1 of a segment from (X0, Y0) by (DX, DY) that can land in
// Bounds; empty (First >= Last) when none can.
void VisibleSteps(int X0, int Y0, int64_t DX, int64_t DY, int64_t N, const QRect& Bounds, int64_t& First,
                  int64_t& Last) {
  double T0 = 0, T1 = 1;
  const auto Clip = [&](double P, double Q) {  // keeps t where P * t <= Q
    if (P == 0) return Q >= 0;
    const double T = Q / P;
    if (P < 0) T0 = std::max(T0, T);
    else T1 = std::min(T1, T);
    return T0 <= T1;
  };
  const double L = Bounds.left() - 1, R = Bounds.right() + 1, Tp = Bounds.top() - 1, B = Bounds.bottom() + 1;
  if (!Clip(-static_cast<double>(DX), X0 - L) || !Clip(static_cast<double>(DX), R - X0) ||
      !Clip(-static_cast<double>(DY), Y0 - Tp) || !Clip(static_cast<double>(DY), B - Y0)) {
    First = Last = 0;
    return;
  }
  First = std::max<int64_t>(0, static_cast<int64_t>(std::floor(T0 * N)) - 1);
  Last = std::min<int64_t>(N, static_cast<int64_t>(std::ceil(T1 * N)) + 1);
}

// Marks pixels of a coverage's mask, whose bits it takes once (a line may mark thousands).
class TMarker {
 public:
  explicit TMarker(TCoverage* C)
      : FBounds(C != nullptr ? C->Bounds : QRect()),
        FBits(C != nullptr && !C->Mask.isNull() ? C->Mask.bits() : nullptr),
        FStride(C != nullptr ? C->Mask.bytesPerLine() : 0) {}
  void Mark(int X, int Y) {
    if (FBits == nullptr || X < FBounds.left() || X > FBounds.right() || Y < FBounds.top() || Y > FBounds.bottom())
      return;
    FBits[(Y - FBounds.top()) * FStride + (X - FBounds.left())] = 0xFF;
  }

 private:
  QRect FBounds;
  uchar* FBits;
  qsizetype FStride;
};

TCoverage EmptyMask(const QRect& Bounds) {
  TCoverage C;
  C.Bounds = Bounds;
  if (Bounds.isEmpty()) return C;
  C.Mask = BlankMask(Bounds.size());
  return C;
}

}  // namespace

TRasterPaint SolidPaint(COLORREF Color) {
  TRasterPaint P;
  P.Visible = true;
  P.Color = ToQRgb(Color);
  return P;
}

TRasterPaint PaintOfBrush(const LOGBRUSH& Log, const QImage& Pattern, const TDCState& State) {
  TRasterPaint P;
  switch (Log.lbStyle) {
    case BS_SOLID: return SolidPaint(Log.lbColor);
    case BS_HATCHED: {
      if (Log.lbHatch > HS_DIAGCROSS) return SolidPaint(Log.lbColor);
      const bool Opaque = State.BkMode == OPAQUE;
      P.Tile = HatchTile(static_cast<int>(Log.lbHatch), ToQRgb(Log.lbColor), Opaque ? ToQRgb(State.BkColor) : 0);
      break;
    }
    case BS_PATTERN:
    case BS_PATTERN8X8:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
      if (Pattern.isNull()) return P;
      P.Tile = PatternTile(Pattern, State);
      break;
    default: return P;  // BS_NULL and anything unknown paint nothing
  }
  P.Visible = true;
  P.Origin = ToQPoint(State.BrushOrg);
  return P;
}

TRasterPen PenOf(const TGdiPen& Pen, const TDCState& State, double Scale) {
  TRasterPen R;
  const EXTLOGPEN& Log = Pen.Log;
  const DWORD Style = Log.elpPenStyle & PS_STYLE_MASK;
  if (Style == PS_NULL) return R;
  LOGBRUSH Brush;
  Brush.lbStyle = Log.elpBrushStyle;
  Brush.lbColor = Log.elpColor;
  Brush.lbHatch = Log.elpHatch;
  R.Paint = PaintOfBrush(Brush, Pen.Pattern, State);
  R.Visible = R.Paint.Visible;
  R.MiterLimit = State.MiterLimit;
  const bool Geometric = Pen.Extended && (Log.elpPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  const double Width = Log.elpWidth * Scale;
  if (Geometric) {
    R.Cosmetic = false;
    R.Width = std::max(1.0, Width);
    R.Cap = CapOf(Log.elpPenStyle);
    R.Join = JoinOf(Log.elpPenStyle);
  } else if (!Pen.Extended && Log.elpWidth > 0 && std::lround(Width) > 1) {
    // A wide plain pen: round ends and joins, and always solid as on the platform.
    R.Cosmetic = false;
    R.Width = static_cast<double>(std::lround(Width));
    R.InsideFrame = Style == PS_INSIDEFRAME;
    return R;
  }
  if (Style == PS_USERSTYLE) {
    for (DWORD Entry : Log.elpStyleEntry) R.Dashes.push_back(R.Cosmetic ? Entry : Entry * Scale);
  } else {
    for (double D : DashesOfStyle(Style)) R.Dashes.push_back(R.Cosmetic ? D : D * R.Width);
  }
  R.InsideFrame = Style == PS_INSIDEFRAME;
  return R;
}

void CoverCosmetic(const QPainterPath& Device, const std::vector<double>& Dashes, const QRect& Limit,
                   TCoverage& On, TCoverage* Off) {
  const QList<QPolygonF> Figures = Device.toSubpathPolygons();
  QRect Bounds;
  for (const QPolygonF& F : Figures) Bounds |= PixelsWithin(F.boundingRect(), Limit, 2);
  if (Dashes.empty() && Off == nullptr && Figures.size() == 1 && Figures[0].size() == 2) {
    // One solid horizontal or vertical segment (a table's rules, a frame's sides) covers a run
    // of pixels, from its first up to its last: the whole of On's bounds, with no mask.
    const int X0 = RoundToPixel(Figures[0][0].x()), Y0 = RoundToPixel(Figures[0][0].y());
    const int X1 = RoundToPixel(Figures[0][1].x()), Y1 = RoundToPixel(Figures[0][1].y());
    if (X0 == X1 || Y0 == Y1) {
      const auto Run = [](int From, int To) { return From < To ? std::pair{From, To - 1} : std::pair{To + 1, From}; };
      const auto [Left, Right] = X0 == X1 ? std::pair{X0, X0} : Run(X0, X1);
      const auto [Top, Bottom] = Y0 == Y1 ? std::pair{Y0, Y0} : Run(Y0, Y1);
      On = TCoverage{};
      if (X0 != X1 || Y0 != Y1) On.Bounds = QRect(QPoint(Left, Top), QPoint(Right, Bottom)) & Bounds;
      return;
    }
  }
  On = EmptyMask(Bounds);
  if (Off != nullptr) *Off = EmptyMask(Bounds);
  if (Bounds.isEmpty()) return;
  TDashWalker Walker(Dashes);
  TMarker MarkOn(&On), MarkOff(Off);
  for (const QPolygonF& F : Figures) {
    for (qsizetype I = 0; I + 1 < F.size(); ++I) {
      const int X0 = RoundToPixel(F[I].x()), Y0 = RoundToPixel(F[I].y());
      const int X1 = RoundToPixel(F[I + 1].x()), Y1 = RoundToPixel(F[I + 1].y());
      const int64_t DX = int64_t{X1} - X0, DY = int64_t{Y1} - Y0;
      const int64_t N = std::max(std::llabs(DX), std::llabs(DY));
      // Every pixel of the segment but its last, which the next segment starts with; steps that
      // cannot reach the bounds are only counted, for the dash pattern.
      int64_t First = 0, Last = 0;
      VisibleSteps(X0, Y0, DX, DY, N, Bounds, First, Last);
      if (First >= Last) {
        Walker.Skip(N);
        continue;
      }
      Walker.Skip(First);
      for (int64_t S = First; S < Last; ++S) {
        const int X = X0 + RoundedStep(DX, S, N), Y = Y0 + RoundedStep(DY, S, N);
        if (Walker.Next())
          MarkOn.Mark(X, Y);
        else if (Off != nullptr)
          MarkOff.Mark(X, Y);
      }
      Walker.Skip(N - Last);
    }
  }
}
