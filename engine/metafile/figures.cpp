// Figure records into shape, poly-shape, poly-polygon and poly-draw items: the points mapped
// to the page, the current pen and brush copied.
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include <qd/qdMetafileProcessor.h>

namespace {

constexpr Cardinal StockFlag = 0x80000000u;

// A figure's box in logical units, its corners in order.
QRectF LogicalBox(const RECT& ABox) {
  return QRectF(QPointF(ABox.Left, ABox.Top), QPointF(ABox.Right, ABox.Bottom)).normalized();
}

}  // namespace

void TqdMetafileProcessor::PolyFigure(const TEmfRecord& R, TqdShapeType AShapeType,
                                      bool AFromCurrent) {
  const TEmfPoly Poly = ReadPoly(R);
  TqdPoints Points;
  Points.reserve(Poly.Points.size() + 1);
  if (AFromCurrent) Points.push_back(PagePoint(FCurrentPathPoint.X, FCurrentPathPoint.Y));
  for (const POINT& P : Poly.Points) Points.push_back(PagePoint(P.X, P.Y));
  TqdShapeItem* Item = AppendShape(AShapeType, Points);
  if (AFromCurrent && !Poly.Points.empty()) {
    LinkToCurrentPoint(Item);
    FCurrentPathPoint = Poly.Points.back();
    FUpdatePathX = 0;
  }
}

void TqdMetafileProcessor::LinkToCurrentPoint(TqdShapeItem* AItem) {
  // Segments drawn on from the current position belong to the figure that ends there, unless
  // a move put the position there: so a path holds exactly the figures its records make.
  AItem->SetFigureLink(FMovedToCurrentPoint ? flAfterMove : flContinued);
  FMovedToCurrentPoint = false;
}

void TqdMetafileProcessor::PolyPolyline(const TEmfRecord& R) {
  const TEmfPolyPoly Poly = ReadPolyPoly(R);
  auto Item = std::make_unique<TqdPolyShapeItem>();
  size_t Next = 0;
  for (DWORD Count : Poly.Counts) {
    TqdPoints Points;
    Points.reserve(Count);
    for (DWORD I = 0; I < Count; ++I, ++Next)
      Points.push_back(PagePoint(Poly.Points[Next].X, Poly.Points[Next].Y));
    auto Shape = CreateShapeItem(stPolyLine);
    Shape->SetPoints(Points);
    Shape->SetPen(FCurrentPen.get());
    Shape->SetBrush(FCurrentBrush.get());
    Item->GetShapes().push_back(Shape.release());
  }
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::PolyPolygon(const TEmfRecord& R) {
  const TEmfPolyPoly Poly = ReadPolyPoly(R);
  auto Item = std::make_unique<TqdPolyPolygonItem>();
  Item->SetNoPoly(static_cast<int32_t>(Poly.Counts.size()));
  Item->SetNoPoints();
  std::vector<int32_t>& Counts = Item->GetNoPoints();
  Counts[0] = static_cast<int32_t>(Poly.Points.size());
  for (size_t K = 0; K < Poly.Counts.size(); ++K) Counts[K + 1] = static_cast<int32_t>(Poly.Counts[K]);
  Item->SetPoints();
  std::vector<TqdPoint>& Points = Item->GetPointArray();
  for (size_t I = 0; I < Poly.Points.size(); ++I)
    Points[I] = PagePoint(Poly.Points[I].X, Poly.Points[I].Y);
  Item->SetPen(FCurrentPen.get());
  Item->SetBrush(FCurrentBrush.get());
  Item->SetFillAlternate(FillAlternate());
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::PolyDraw(const TEmfRecord& R) {
  const TEmfPolyDraw Poly = ReadPolyDraw(R);
  if (Poly.Points.empty()) return;
  auto Item = std::make_unique<TqdPolyDrawItem>();
  Item->SetNoPoints(static_cast<int32_t>(Poly.Points.size()));
  Item->SetPoints();
  // Placed at the play position like every other figure, so that it stays with its siblings
  // when a metafile is played away from the page origin.
  for (size_t I = 0; I < Poly.Points.size(); ++I) {
    Item->GetPoints()[I] = PagePoint(Poly.Points[I].X, Poly.Points[I].Y);
    Item->GetOperations()[I] = Poly.Types[I];
  }
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::BoxFigure(const TEmfRecord& R, TqdShapeType AShapeType) {
  // EMR_RECTANGLE and EMR_ELLIPSE share one layout.
  TEmrBox F;
  R.CopyOut(&F, 8, sizeof(F));
  const RECT& Box = F.Box;
  TqdShapeItem* Item;
  if (TurnsFigures()) {
    QPainterPath Figure;
    const QRectF Logical = LogicalBox(Box);
    if (AShapeType == stEllipse)
      Figure.addEllipse(Logical);
    else
      Figure.addRect(Logical);
    Item = AppendTurnedFigure(Figure, true);
  } else {
    Item = AppendShape(AShapeType, {PagePoint(Box.Left, Box.Top), PagePoint(Box.Right, Box.Bottom)});
  }
  if (AShapeType == stRectangle && FROP2 == R2_NOP) Item->GetPen()->SetColor(FBKColor);
}

void TqdMetafileProcessor::RoundRect(const TEmfRecord& R) {
  const TEmrRoundRect F = R.Fixed<EMR_ROUNDRECT>();
  if (TurnsFigures()) {
    QPainterPath Figure;
    const QRectF Logical = LogicalBox(F.Box);
    Figure.addRoundedRect(Logical, std::min<double>(std::abs(F.Corner.cx), Logical.width()) / 2,
                          std::min<double>(std::abs(F.Corner.cy), Logical.height()) / 2);
    AppendTurnedFigure(Figure, true);
    return;
  }
  // The corner is a size: scaled, but neither transformed nor moved, and never negative
  // where the mapping turns an axis round.
  AppendShape(stRoundRect, {PagePoint(F.Box.Left, F.Box.Top), PagePoint(F.Box.Right, F.Box.Bottom),
                            qdPoint(F.Corner.cx * std::abs(FMapMXmul),
                                    F.Corner.cy * std::abs(FMapMYmul))});
}

void TqdMetafileProcessor::ArcFigure(const TEmfRecord& R, TqdShapeType AShapeType) {
  // EMR_ARC, EMR_CHORD and EMR_PIE share one layout.
  TEmrArc F;
  R.CopyOut(&F, 8, sizeof(F));
  if (TurnsFigures()) {
    const QRectF Box = LogicalBox(F.Box);
    const QPointF C = Box.center();
    const double RX = Box.width() / 2, RY = Box.height() / 2;
    const auto AngleOf = [&](const POINT& P) {
      return std::atan2(-(P.Y - C.y()) * RX, (P.X - C.x()) * RY) * 180 / std::numbers::pi;
    };
    const double A0 = AngleOf(F.Start);
    double Sweep = AngleOf(F.End) - A0;
    if (LogicalArcsClockwise()) {
      while (Sweep >= 0) Sweep -= 360;
    } else {
      while (Sweep <= 0) Sweep += 360;
    }
    QPainterPath Figure;
    if (AShapeType == stPie)
      Figure.moveTo(C);
    else
      Figure.arcMoveTo(Box, A0);
    Figure.arcTo(Box, A0, Sweep);
    if (AShapeType != stArc) Figure.closeSubpath();
    AppendTurnedFigure(Figure, AShapeType != stArc);
    return;
  }
  // The page's figures run counterclockwise: a clockwise arc is the counterclockwise one from
  // its end to its start.
  const bool Clockwise = FArcDirection == AD_CLOCKWISE;
  const POINT& From = Clockwise ? F.End : F.Start;
  const POINT& To = Clockwise ? F.Start : F.End;
  AppendShape(AShapeType, {PagePoint(F.Box.Left, F.Box.Top), PagePoint(F.Box.Right, F.Box.Bottom),
                           PagePoint(From.X, From.Y), PagePoint(To.X, To.Y)});
}

bool TqdMetafileProcessor::LogicalArcsClockwise() const {
  return (FArcDirection == AD_CLOCKWISE) != (PageTransform().determinant() < 0);
}

QTransform TqdMetafileProcessor::PageTransform() const {
  // The mapping is affine: three points fix it.
  const TqdPoint O = PagePoint(0, 0), X = PagePoint(1, 0), Y = PagePoint(0, 1);
  return QTransform(X.X - O.X, X.Y - O.Y, Y.X - O.X, Y.Y - O.Y, O.X, O.Y);
}

TqdShapeItem* TqdMetafileProcessor::AppendTurnedFigure(const QPainterPath& AFigure, bool AClosed) {
  const QList<QPolygonF> Polygons = AFigure.toSubpathPolygons(PageTransform());
  TqdPoints Points;
  if (!Polygons.isEmpty())
    for (const QPointF& P : Polygons.front()) Points.push_back(qdPoint(P.x(), P.y()));
  return AppendShape(AClosed ? stPolygon : stPolyLine, Points);
}

void TqdMetafileProcessor::ArcTo(const TEmfRecord& R) {
  const TEmrArc F = R.Fixed<EMR_ARCTO>();
  // The arc of the ellipse in the box, in the arc direction from where the lines from the
  // centre through the radial points cross it, drawn on from the current position with a line
  // to its start: as one Bézier chain in logical units (a straight segment for the line, at
  // most a quarter of the ellipse for each curve), which the mapping carries over exactly.
  const double CX = (double(F.Box.Left) + F.Box.Right) / 2, CY = (double(F.Box.Top) + F.Box.Bottom) / 2;
  const double RX = std::abs(double(F.Box.Right) - F.Box.Left) / 2;
  const double RY = std::abs(double(F.Box.Bottom) - F.Box.Top) / 2;
  auto AngleOf = [&](const POINT& P) { return std::atan2(-(P.Y - CY) * RX, (P.X - CX) * RY); };
  auto OnEllipse = [&](double A) { return qdPoint(CX + RX * std::cos(A), CY - RY * std::sin(A)); };
  const double A0 = AngleOf(F.Start);
  double Sweep = AngleOf(F.End) - A0;
  if (LogicalArcsClockwise()) {
    while (Sweep >= 0) Sweep -= 2 * std::numbers::pi;
  } else {
    while (Sweep <= 0) Sweep += 2 * std::numbers::pi;
  }
  const TqdPoint From = qdPoint(FCurrentPathPoint.X, FCurrentPathPoint.Y), Start = OnEllipse(A0);
  std::vector<TqdPoint> Logical{From};
  if (Start.X != From.X || Start.Y != From.Y)
    for (double T : {1.0 / 3, 2.0 / 3, 1.0})
      Logical.push_back(qdPoint(From.X + (Start.X - From.X) * T, From.Y + (Start.Y - From.Y) * T));
  const int Pieces = static_cast<int>(std::ceil(std::abs(Sweep) / (std::numbers::pi / 2) - 1e-9));
  const double Step = Sweep / Pieces, K = 4.0 / 3 * std::tan(Step / 4);
  for (int I = 0; I < Pieces; ++I) {
    const double B0 = A0 + I * Step, B1 = B0 + Step;
    const TqdPoint P0 = OnEllipse(B0), P3 = OnEllipse(B1);
    Logical.push_back(qdPoint(P0.X - K * RX * std::sin(B0), P0.Y - K * RY * std::cos(B0)));
    Logical.push_back(qdPoint(P3.X + K * RX * std::sin(B1), P3.Y + K * RY * std::cos(B1)));
    Logical.push_back(P3);
  }
  TqdPoints Points;
  for (const TqdPoint& P : Logical) Points.push_back(PagePoint(P.X, P.Y));
  LinkToCurrentPoint(AppendShape(stPolyBezier, Points));
  FCurrentPathPoint = Point(qdRound(Logical.back().X), qdRound(Logical.back().Y));
  FUpdatePathX = 0;
}

void TqdMetafileProcessor::LineTo(const TEmfRecord& R) {
  const POINT To = R.Fixed<EMR_LINETO>().Point;
  TqdShapeItem* Item = AppendShape(stLine, {PagePoint(FCurrentPathPoint.X, FCurrentPathPoint.Y),
                                            PagePoint(To.X, To.Y)});
  // The line style of the object made last, which is usually the pen the line is drawn with.
  if (FGDIOBJ != nullptr) {
    Item->SetPenJoinStyle(FGDIOBJ->FPenJoinStyle);
    Item->SetPenCapStyle(FGDIOBJ->FPenCapStyle);
  }
  LinkToCurrentPoint(Item);
  FCurrentPathPoint = To;
  FUpdatePathX = 0;
}

void TqdMetafileProcessor::FillRgn(const TEmfRecord& R) {
  const TEmrFillRgn F = R.Fixed<EMR_FILLRGN>();
  TBrush Brush;
  if ((F.BrushIndex & StockFlag) != 0)
    StockBrush(F.BrushIndex & ~StockFlag, Brush);
  else if (F.BrushIndex != 0 && F.BrushIndex <= FGDIOBJList.size())
    Brush.Assign(FGDIOBJList[F.BrushIndex - 1]->FBrush.get());
  else
    R.Fail("the brush index names no object");
  // The bounds are device units of the reference screen, taken as they are; they include
  // their right and bottom edges.
  const TqdPoint P0 = qdPoint(F.Bounds.Left + FStartX, F.Bounds.Top + FStartY);
  const TqdPoint P1 = qdPoint(F.Bounds.Right + 1.0 + FStartX, F.Bounds.Bottom + 1.0 + FStartY);
  TqdShapeItem* Item = AppendAreaFill(P0, P1, &Brush);
  Item->GetPen()->SetWidth(0);
}
