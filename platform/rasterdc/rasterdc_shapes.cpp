// Figures of the raster device context: lines from the current position, polylines, polygons
// and Bézier chains, and the figures of a bounding box (rectangles, rounded rectangles,
// ellipses, arcs, pies and chords), each built in device coordinates and drawn, or added to
// the open path.
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cmath>

#include <qd/qtconvert.h>
#include "rasterdc_p.h"

namespace {

// True for a value without a fractional part; NaN compares unequal and gives false. Rectangle
// relies on it before casting a box to int, so that the casts drop nothing.
bool IsWhole(double V) { return V == std::floor(V); }

}  // namespace

// The point passes through an integer POINT, so each vertex built here lies on a whole device
// pixel, whatever the scale of the mapping.
QPointF TRasterDC::DevicePoint(const POINT& P) const { return QPointF(ToQPoint(LogicalToDevicePoint(P))); }

QPolygonF TRasterDC::DevicePoints(const POINT* Points, int Count) const {
  QPolygonF Device;
  Device.reserve(Count);
  for (int I = 0; I < Count; ++I) Device << DevicePoint(Points[I]);
  return Device;
}

// Under an axis-aligned mapping the figure is built directly in device pixels. Otherwise it is
// built in logical units and mapped as a whole at the end, so that a rotated or sheared ellipse
// keeps its true shape. Start and End matter only to arcs, pies and chords, Corner only to rounded
// rectangles.
QPainterPath TRasterDC::BoxFigure(TBoxKind Kind, int Left, int Top, int Right, int Bottom, POINT Start,
                                  POINT End, SIZE Corner) {
  const QTransform M = LogicalToDevice();
  const bool Aligned = IsAxisAligned(M);
  QRectF Box;
  QPointF S, E;
  double CornerW, CornerH, Shrink = 0;
  const TRasterPen& Pen = CurrentPen();
  if (Aligned) {
    // The box in device pixels: the corners' pixels, without the right and bottom edge in
    // compatible mode.
    const POINT A = LogicalToDevicePoint(Point(Left, Top)), B = LogicalToDevicePoint(Point(Right, Bottom));
    // From 10 to 20 in device pixels, compatible mode gives a box from 10 to 19, width 9;
    // otherwise it runs from 10 to 20, width 10.
    const int Edge = FState.GraphicsMode == GM_COMPATIBLE ? 1 : 0;
    // Sorting the corners first makes swapped arguments and mirroring mappings give the same box,
    // and ensures that Edge is taken off the right and bottom.
    const int X0 = std::min(A.X, B.X), X1 = std::max(A.X, B.X) - Edge;
    const int Y0 = std::min(A.Y, B.Y), Y1 = std::max(A.Y, B.Y) - Edge;
    // With equal corners in compatible mode X1 - X0 is -1; the limit turns that into a zero extent
    // instead of an inverted box.
    Box = QRectF(X0, Y0, std::max(0, X1 - X0), std::max(0, Y1 - Y0));
    S = DevicePoint(Start);
    E = DevicePoint(End);
    CornerW = std::fabs(Corner.cx * M.m11());
    CornerH = std::fabs(Corner.cy * M.m22());
    // Moves the outline inwards so that the pen's outer edge stays within the box. A pen 5 wide on
    // a box from 10 to 19 gives a shrink of 2: the outline runs from 12 to 17 and the pen covers
    // 10 to 14 and 15 to 19.
    if (Pen.Visible && Pen.InsideFrame) Shrink = (Pen.Width - 1) / 2;
  } else {
    Box = QRectF(QPointF(Left, Top), QPointF(Right, Bottom)).normalized();
    S = QPointF(Start.X, Start.Y);
    E = QPointF(End.X, End.Y);
    CornerW = std::abs(Corner.cx);
    CornerH = std::abs(Corner.cy);
    // The pen width is in device pixels but this box is in logical units, hence the division by
    // the scale.
    if (Pen.Visible && Pen.InsideFrame) Shrink = (Pen.Width - 1) / 2 / DeviceScale();
  }
  if (Shrink > 0) {
    // At most half the box is taken from each side, so a wide pen collapses a small box to a line
    // or point rather than turning it inside out.
    Shrink = std::min({Shrink, Box.width() / 2, Box.height() / 2});
    Box.adjust(Shrink, Shrink, -Shrink, -Shrink);
  }

  QPainterPath Path;
  switch (Kind) {
    case bkRectangle: Path.addRect(Box); break;
    case bkRoundRect:
      // Corner holds the full width and height of the corner ellipse, so the radii are half of it,
      // limited to half the box: a corner 30 wide on a box 20 wide gives a radius of 10. A zero
      // extent in either direction means square corners.
      if (CornerW <= 0 || CornerH <= 0)
        Path.addRect(Box);
      else
        Path.addRoundedRect(Box, std::min(CornerW, Box.width()) / 2, std::min(CornerH, Box.height()) / 2);
      break;
    case bkEllipse: Path.addEllipse(Box); break;
    case bkArc:
    case bkPie:
    case bkChord: {
      // The radial points give the angles where the lines from the centre through them cross
      // the ellipse; the figure runs counterclockwise as seen on the device, or clockwise.
      const QPointF C = Box.center();
      const double RX = Box.width() / 2, RY = Box.height() / 2;
      // Gives the ellipse's parametric angle, which arcTo expects, not the plain angle of the
      // line. With RX 10 and RY 5, a point 10 right of and 10 above the centre gives atan2(100,
      // 50), about 63.4 degrees rather than 45. Y is negated because it grows downwards, and
      // cross-multiplying by the radii avoids dividing by zero in a flat box.
      const auto AngleOf = [&](const QPointF& P) {
        return qRadiansToDegrees(std::atan2(-(P.y() - C.y()) * RX, (P.x() - C.x()) * RY));
      };
      const double A0 = AngleOf(S), A1 = AngleOf(E);
      bool Clockwise = FState.ArcDirection == AD_CLOCKWISE;
      // Here the figure is still to be mapped by M, and a mirroring M reverses its direction;
      // swapping it beforehand keeps the requested direction on the device.
      if (!Aligned && M.determinant() < 0) Clockwise = !Clockwise;
      // The loops bring the sweep into (0, 360] counterclockwise or [-360, 0) clockwise. From 90
      // to 0 degrees the difference is -90: it stays so clockwise and becomes 270
      // counterclockwise. Equal angles give the whole ellipse, not an empty arc.
      double Sweep = A1 - A0;
      if (Clockwise) {
        while (Sweep >= 0) Sweep -= 360;
      } else {
        while (Sweep <= 0) Sweep += 360;
      }
      // Starting at the centre makes arcTo add the first radius, and closing adds the second. An
      // arc or chord starts on the ellipse itself, so closing a chord draws the straight line
      // between its ends.
      if (Kind == bkPie) {
        Path.moveTo(C);
      } else {
        Path.arcMoveTo(Box, A0);
      }
      Path.arcTo(Box, A0, Sweep);
      if (Kind != bkArc) Path.closeSubpath();
      break;
    }
  }
  return Aligned ? Path : M.map(Path);
}

// ---------------------------------------------------------------------------------------------
// Box figures
// ---------------------------------------------------------------------------------------------

BOOL TRasterDC::Rectangle(int Left, int Top, int Right, int Bottom) {
  const QPainterPath Figure = BoxFigure(bkRectangle, Left, Top, Right, Bottom, POINT{}, POINT{}, SIZE{});
  const QRectF Box = Figure.boundingRect();
  const bool Integral = IsAxisAligned(LogicalToDevice()) && IsWhole(Box.left()) && IsWhole(Box.top()) &&
                        IsWhole(Box.width()) && IsWhole(Box.height());
  // The span route needs a surface to paint on and whole coordinates; an open path must receive
  // the figure through DrawFigure instead.
  if (FImpl->PathOpen || !FImpl->IntegerFastPath || !Integral || !CanPaint()) {
    DrawFigure(Figure, fkFilled, Qt::WindingFill);
    return TRUE;
  }
  // The integer route: the brush covers the box's pixel rectangle as spans.
  const TRasterPaint& Brush = CurrentBrush();
  // The brush goes first so that the pen's outline lies over it. A box from 10 to 19 has width 9
  // and fills columns 10 to 18, leaving column 19 to the outline.
  if (Brush.Visible)
    FillDeviceRegion(QRegion(QRect(static_cast<int>(Box.left()), static_cast<int>(Box.top()),
                                   static_cast<int>(Box.width()), static_cast<int>(Box.height()))),
                     Brush, PenRop());
  const TRasterPen& Pen = CurrentPen();
  if (Pen.Visible) StrokeDevicePath(Figure, Pen);
  return TRUE;
}

BOOL TRasterDC::RoundRect(int Left, int Top, int Right, int Bottom, int Width, int Height) {
  DrawFigure(BoxFigure(bkRoundRect, Left, Top, Right, Bottom, POINT{}, POINT{}, SIZE{Width, Height}), fkFilled,
             Qt::WindingFill);
  return TRUE;
}

BOOL TRasterDC::Ellipse(int Left, int Top, int Right, int Bottom) {
  DrawFigure(BoxFigure(bkEllipse, Left, Top, Right, Bottom, POINT{}, POINT{}, SIZE{}), fkFilled, Qt::WindingFill);
  return TRUE;
}

// An open figure that neither starts from the current position nor moves it, unlike ArcTo.
BOOL TRasterDC::Arc(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  DrawFigure(BoxFigure(bkArc, Left, Top, Right, Bottom, Point(XStart, YStart), Point(XEnd, YEnd), SIZE{}), fkOpen,
             Qt::WindingFill);
  return TRUE;
}

BOOL TRasterDC::Pie(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  DrawFigure(BoxFigure(bkPie, Left, Top, Right, Bottom, Point(XStart, YStart), Point(XEnd, YEnd), SIZE{}),
             fkFilled, Qt::WindingFill);
  return TRUE;
}

BOOL TRasterDC::Chord(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  DrawFigure(BoxFigure(bkChord, Left, Top, Right, Bottom, Point(XStart, YStart), Point(XEnd, YEnd), SIZE{}),
             fkFilled, Qt::WindingFill);
  return TRUE;
}

BOOL TRasterDC::ArcTo(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  const QPainterPath Arc =
      BoxFigure(bkArc, Left, Top, Right, Bottom, Point(XStart, YStart), Point(XEnd, YEnd), SIZE{});
  QPainterPath Figure;
  Figure.moveTo(DevicePoint(FState.CurrentPosition));
  ContinuePath(Figure, Arc);  // a line from the current position to the arc's start
  // This is where the arc really ends on the ellipse, which is generally not (XEnd, YEnd), as that
  // point only sets a direction.
  const QPointF End = Arc.currentPosition();
  DrawFigure(Figure, fkContinued, Qt::WindingFill);
  // The end is in device coordinates, so it is rounded to a pixel and mapped back to logical
  // units, in which the current position is kept.
  FState.CurrentPosition = DeviceToLogicalPoint(Point(RoundToPixel(End.x()), RoundToPixel(End.y())));
  return TRUE;
}

BOOL TRasterDC::AngleArc(int X, int Y, DWORD Radius, float StartAngle, float SweepAngle) {
  // These arguments are refused before anything is drawn or the current position moves.
  if (Radius > static_cast<DWORD>(INT_MAX) || !std::isfinite(StartAngle) || !std::isfinite(SweepAngle))
    return FALSE;
  // A circle in logical space, angles counterclockwise from the x axis whatever the arc direction.
  const double R = Radius;
  QPainterPath Logical;
  Logical.moveTo(FState.CurrentPosition.X, FState.CurrentPosition.Y);
  // The path already has a current point, so arcTo first adds a line from there to the start of
  // the arc. R is a double, so 2 * R cannot overflow even for the largest radius accepted.
  Logical.arcTo(QRectF(X - R, Y - R, 2 * R, 2 * R), StartAngle, SweepAngle);
  const QPointF End = Logical.currentPosition();
  DrawFigure(LogicalToDevice().map(Logical), fkContinued, Qt::WindingFill);
  // The path was built in logical units, so its end needs rounding but no inverse mapping, unlike
  // in ArcTo.
  FState.CurrentPosition = Point(RoundToPixel(End.x()), RoundToPixel(End.y()));
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Lines, polygons and Bézier chains
// ---------------------------------------------------------------------------------------------

BOOL TRasterDC::LineTo(int X, int Y) {
  QPainterPath Figure;
  Figure.moveTo(DevicePoint(FState.CurrentPosition));
  Figure.lineTo(DevicePoint(Point(X, Y)));
  DrawFigure(Figure, fkContinued, Qt::WindingFill);
  // Keeps the caller's logical point rather than the rounded device point, so rounding does not
  // build up along a chain of lines.
  FState.CurrentPosition = Point(X, Y);
  return TRUE;
}

BOOL TRasterDC::Polygon(const POINT* Points, int Count) {
  // Two points are enough: closing the figure then leads back along the same line.
  if (Points == nullptr || Count < 2) return FALSE;
  QPainterPath Figure;
  Figure.addPolygon(DevicePoints(Points, Count));
  Figure.closeSubpath();
  DrawFigure(Figure, fkFilled, RuleOf(FState.PolyFillMode));
  return TRUE;
}

BOOL TRasterDC::Polyline(const POINT* Points, int Count) {
  if (Points == nullptr || Count < 2) return FALSE;
  QPainterPath Figure;
  Figure.addPolygon(DevicePoints(Points, Count));
  DrawFigure(Figure, fkOpen, Qt::WindingFill);
  return TRUE;
}

BOOL TRasterDC::PolylineTo(const POINT* Points, DWORD Count) {
  // An empty list succeeds without drawing, even with a null pointer, so this test must precede
  // the null check.
  if (Count == 0) return TRUE;
  if (Points == nullptr || Count > static_cast<DWORD>(INT_MAX)) return FALSE;
  QPainterPath Figure;
  Figure.moveTo(DevicePoint(FState.CurrentPosition));
  for (DWORD I = 0; I < Count; ++I) Figure.lineTo(DevicePoint(Points[I]));
  DrawFigure(Figure, fkContinued, Qt::WindingFill);
  FState.CurrentPosition = Points[Count - 1];
  return TRUE;
}

BOOL TRasterDC::PolyBezier(const POINT* Points, DWORD Count) {
  // A chain has one start point and three more for each curve: 1, 4, 7 and so on. Testing Count <
  // 1 first keeps Count - 1 from wrapping around at zero.
  if (Points == nullptr || Count < 1 || (Count - 1) % 3 != 0 || Count > static_cast<DWORD>(INT_MAX)) return FALSE;
  QPainterPath Figure;
  Figure.moveTo(DevicePoint(Points[0]));
  for (DWORD I = 1; I + 2 < Count; I += 3)
    Figure.cubicTo(DevicePoint(Points[I]), DevicePoint(Points[I + 1]), DevicePoint(Points[I + 2]));
  DrawFigure(Figure, fkOpen, Qt::WindingFill);
  return TRUE;
}

BOOL TRasterDC::PolyBezierTo(const POINT* Points, DWORD Count) {
  if (Count == 0) return TRUE;
  // The current position serves as the start, so the count is a plain multiple of three, without
  // the extra point PolyBezier takes.
  if (Points == nullptr || Count % 3 != 0 || Count > static_cast<DWORD>(INT_MAX)) return FALSE;
  QPainterPath Figure;
  Figure.moveTo(DevicePoint(FState.CurrentPosition));
  for (DWORD I = 0; I + 2 < Count; I += 3)
    Figure.cubicTo(DevicePoint(Points[I]), DevicePoint(Points[I + 1]), DevicePoint(Points[I + 2]));
  DrawFigure(Figure, fkContinued, Qt::WindingFill);
  FState.CurrentPosition = Points[Count - 1];
  return TRUE;
}

BOOL TRasterDC::PolyPolygon(const POINT* Points, const int* Counts, int PolyCount) {
  if (Points == nullptr || Counts == nullptr || PolyCount < 1) return FALSE;
  // All polygons share one path and are filled together, so the fill mode also decides what
  // happens where they overlap; filling them one by one would lose holes.
  QPainterPath Figure;
  const POINT* P = Points;
  for (int I = 0; I < PolyCount; ++I) {
    // A short polygon fails the whole call before DrawFigure is reached, so the earlier ones are
    // not drawn either.
    if (Counts[I] < 2) return FALSE;
    Figure.addPolygon(DevicePoints(P, Counts[I]));
    Figure.closeSubpath();
    // Points holds the polygons back to back: with counts 4 and 3 the second starts at Points[4].
    P += Counts[I];
  }
  DrawFigure(Figure, fkFilled, RuleOf(FState.PolyFillMode));
  return TRUE;
}

BOOL TRasterDC::PolyPolyline(const POINT* Points, const DWORD* Counts, DWORD PolyCount) {
  if (Points == nullptr || Counts == nullptr || PolyCount < 1) return FALSE;
  QPainterPath Figure;
  const POINT* P = Points;
  for (DWORD I = 0; I < PolyCount; ++I) {
    // The upper limit keeps the cast to int below from changing the count.
    if (Counts[I] < 2 || Counts[I] > static_cast<DWORD>(INT_MAX)) return FALSE;
    // addPolygon begins a new subpath, so no line joins one polyline to the next.
    Figure.addPolygon(DevicePoints(P, static_cast<int>(Counts[I])));
    P += Counts[I];
  }
  DrawFigure(Figure, fkOpen, Qt::WindingFill);
  return TRUE;
}

BOOL TRasterDC::PolyDraw(const POINT* Points, const Byte* Types, int Count) {
  if (Count == 0) return TRUE;
  if (Points == nullptr || Types == nullptr || Count < 0) return FALSE;
  QPainterPath Figure;
  Figure.moveTo(DevicePoint(FState.CurrentPosition));
  for (int I = 0; I < Count; ++I) {
    // The close flag may be combined with a type, so it is masked off here and tested separately
    // after the segment is added.
    const Byte Type = Types[I] & ~PT_CLOSEFIGURE;
    if (Type == PT_MOVETO) {
      Figure.moveTo(DevicePoint(Points[I]));
    } else if (Type == PT_LINETO) {
      Figure.lineTo(DevicePoint(Points[I]));
    } else if (Type == PT_BEZIERTO && I + 2 < Count && (Types[I + 1] & ~PT_CLOSEFIGURE) == PT_BEZIERTO &&
               (Types[I + 2] & ~PT_CLOSEFIGURE) == PT_BEZIERTO) {
      Figure.cubicTo(DevicePoint(Points[I]), DevicePoint(Points[I + 1]), DevicePoint(Points[I + 2]));
      I += 2;
    } else {
      return FALSE;  // an unknown type or an incomplete Bézier: nothing is drawn
    }
    if (Types[I] & PT_CLOSEFIGURE) Figure.closeSubpath();
  }
  DrawFigure(Figure, fkContinued, Qt::WindingFill);
  FState.CurrentPosition = Points[Count - 1];
  return TRUE;
}
