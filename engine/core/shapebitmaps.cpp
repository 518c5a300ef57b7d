// The core's default shape encoders: each draws its shape on a bitmap the size of the shape's
// bounding box (the part of it on the page being drawn) and hands the bitmap to
// EncodeShapeBitmap, so that a back end without vector drawing can place shapes as pictures by
// overriding that one operation.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <qd/engine.h>
#include <qd/shapeitems.h>

namespace {

// The integer offset of V from Origin, as the bitmap's canvas takes it.
int32_t Shift(double V, double Origin) { return qdRound(V - Origin); }

// The box (Left, Top)-(Right, Bottom), cut to what can show on the page being drawn. A figure
// far larger than the page (an imported metafile may hold one) would otherwise get a bitmap of
// up to 2^28 pixels, painted pixel by pixel, of which the page shows a small part. A box that
// lies on the page, and every box when no page is being drawn, is kept as it is.
void CutToPage(const TqdCustomDocumentEngine& Engine, double& Left, double& Top, double& Right,
               double& Bottom) {
  const TqdPageItem* Page = Engine.GetPages(Engine.GetCurrentPage() - 1);
  if (Page == nullptr) return;
  const double Width = Page->GetSettings()->GetWidth(), Height = Page->GetSettings()->GetHeight();
  Left = std::clamp(Left, 0.0, Width);
  Right = std::clamp(Right, 0.0, Width);
  Top = std::clamp(Top, 0.0, Height);
  Bottom = std::clamp(Bottom, 0.0, Height);
}

// A bitmap for a figure in the box (X1, Y1)-(X2, Y2), with no margin, cut to the page: the
// canvas holds a copy of Pen and, when there is one, of Brush, and the bitmap is transparent.
// LX, LY receive the bitmap's place on the page, from which the figure's points are shifted.
std::unique_ptr<TBitmap> NewBoxBitmap(const TqdCustomDocumentEngine& Engine, double X1, double Y1,
                                      double X2, double Y2, TPen* Pen, TBrush* Brush, double& LX,
                                      double& LY) {
  LX = std::min(X1, X2);
  LY = std::min(Y1, Y2);
  double Right = std::max(X1, X2), Bottom = std::max(Y1, Y2);
  CutToPage(Engine, LX, LY, Right, Bottom);
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetSize(qdRound(Right - LX), qdRound(Bottom - LY));
  Bitmap->GetCanvas()->SetPen(Pen);
  if (Brush != nullptr) Bitmap->GetCanvas()->SetBrush(Brush);
  Bitmap->SetTransparent(true);
  return Bitmap;
}

// The bounding box of integer or Double points as the poly encoders take it: left and top
// start at the first point, right and bottom at 0, each widened by every point.
struct TPolyBox {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  TPolyBox() = default;
  template <typename P>
  TPolyBox(const TqdCustomDocumentEngine& Engine, const std::vector<P>& Points) {
    if (Points.empty()) return;
    Left = Points.front().X;
    Top = Points.front().Y;
    for (const P& Point : Points) {
      Left = std::min<double>(Left, Point.X);
      Top = std::min<double>(Top, Point.Y);
      Right = std::max<double>(Right, Point.X);
      Bottom = std::max<double>(Bottom, Point.Y);
    }
    CutToPage(Engine, Left, Top, Right, Bottom);
  }
  // A bitmap of the box with a margin of two pixels, not transparent.
  std::unique_ptr<TBitmap> NewBitmap() const {
    return std::make_unique<TBitmap>(qdRound(std::abs(Right - Left) + 2),
                                     qdRound(std::abs(Bottom - Top) + 2));
  }
};

// The first NoPoints of Points (never more than there are).
TqdPoints FirstPoints(const TqdPoints& Points, int32_t NoPoints) {
  const size_t Count = std::min(Points.size(), static_cast<size_t>(std::max(NoPoints, 0)));
  return TqdPoints(Points.begin(), Points.begin() + static_cast<ptrdiff_t>(Count));
}

std::vector<TPoint> ShiftedPoints(const TqdPoints& Points, double Left, double Top) {
  std::vector<TPoint> Result;
  Result.reserve(Points.size());
  for (const TqdPoint& Point : Points) Result.push_back({Shift(Point.X, Left), Shift(Point.Y, Top)});
  return Result;
}

// A pen of width 0 is a hairline, drawn one pixel wide: only the clear style hides the pen.
bool IsPenVisible(TPen* Pen) { return Pen->GetStyle() != psClear; }

// Several figures drawn with one PolyPolygon call on a bitmap of their box (integer points,
// already rounded), with the given pen and, when Brush is set, that brush and fill rule. Box
// receives the box of the figures on the page.
std::unique_ptr<TBitmap> DrawPolyPolygon(const TqdCustomDocumentEngine& Engine,
                                         std::vector<TPoint> Points,
                                         const std::vector<int>& Counts, TPen* Pen,
                                         TBrush* Brush, bool FillAlternate, TPolyBox& Box) {
  Box = TPolyBox(Engine, Points);
  for (TPoint& Point : Points) {
    Point.X = Shift(Point.X, Box.Left);
    Point.Y = Shift(Point.Y, Box.Top);
  }
  auto Bitmap = Box.NewBitmap();
  TCanvas* Canvas = Bitmap->GetCanvas();
  Canvas->SetPen(Pen);
  if (Brush != nullptr) {
    Canvas->SetBrush(Brush);
    SetPolyFillMode(Canvas->GetHandle(), FillAlternate ? ALTERNATE : WINDING);
  }
  PolyPolygon(Canvas->GetHandle(), Points.data(), Counts.data(), static_cast<int>(Counts.size()));
  return Bitmap;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Figures in a bounding box
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::EncodeLine(double X1, double Y1, double X2, double Y2, TPen* Pen) {
  double LX, LY;
  auto Bitmap = NewBoxBitmap(*this, X1, Y1, X2, Y2, Pen, nullptr, LX, LY);
  Bitmap->GetCanvas()->MoveTo(Shift(X1, LX), Shift(Y1, LY));
  Bitmap->GetCanvas()->LineTo(Shift(X2, LX), Shift(Y2, LY));
  EncodeShapeBitmap(LX, LY, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodeRect(double X1, double Y1, double X2, double Y2, TPen* Pen,
                                         TBrush* Brush) {
  double LX, LY;
  auto Bitmap = NewBoxBitmap(*this, X1, Y1, X2, Y2, Pen, Brush, LX, LY);
  Bitmap->GetCanvas()->Rectangle(Shift(X1, LX), Shift(Y1, LY), Shift(X2, LX), Shift(Y2, LY));
  EncodeShapeBitmap(LX, LY, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodeBackground(double X1, double Y1, double X2, double Y2,
                                               TPen* Pen, TBrush* Brush) {
  TPen ClearPen;
  if (Pen != nullptr) ClearPen.Assign(Pen);
  ClearPen.SetStyle(psClear);
  EncodeRect(X1, Y1, X2, Y2, &ClearPen, Brush);
}

void TqdCustomDocumentEngine::EncodeRoundRect(double X1, double Y1, double X2, double Y2,
                                              double X3, double Y3, TPen* Pen, TBrush* Brush) {
  double LX, LY;
  auto Bitmap = NewBoxBitmap(*this, X1, Y1, X2, Y2, Pen, Brush, LX, LY);
  // X3, Y3 are the size of the corner ellipse, not a position: not shifted.
  Bitmap->GetCanvas()->RoundRect(Shift(X1, LX), Shift(Y1, LY), Shift(X2, LX), Shift(Y2, LY),
                                 qdRound(X3), qdRound(Y3));
  EncodeShapeBitmap(LX, LY, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodeEllipse(double X1, double Y1, double X2, double Y2,
                                            TPen* Pen, TBrush* Brush) {
  double LX, LY;
  auto Bitmap = NewBoxBitmap(*this, X1, Y1, X2, Y2, Pen, Brush, LX, LY);
  Bitmap->GetCanvas()->Ellipse(Shift(X1, LX), Shift(Y1, LY), Shift(X2, LX), Shift(Y2, LY));
  EncodeShapeBitmap(LX, LY, Bitmap.get());
}

// Arcs, pies and chords take the box of the ellipse only; the radial points are shifted by the
// same origin.
void TqdCustomDocumentEngine::EncodeArc(double X1, double Y1, double X2, double Y2, double X3,
                                        double Y3, double X4, double Y4, TPen* Pen) {
  double LX, LY;
  auto Bitmap = NewBoxBitmap(*this, X1, Y1, X2, Y2, Pen, FBrush.get(), LX, LY);
  Bitmap->GetCanvas()->Arc(Shift(X1, LX), Shift(Y1, LY), Shift(X2, LX), Shift(Y2, LY),
                           Shift(X3, LX), Shift(Y3, LY), Shift(X4, LX), Shift(Y4, LY));
  EncodeShapeBitmap(LX, LY, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodePie(double X1, double Y1, double X2, double Y2, double X3,
                                        double Y3, double X4, double Y4, TPen* Pen,
                                        TBrush* Brush) {
  double LX, LY;
  auto Bitmap = NewBoxBitmap(*this, X1, Y1, X2, Y2, Pen, Brush, LX, LY);
  Bitmap->GetCanvas()->Pie(Shift(X1, LX), Shift(Y1, LY), Shift(X2, LX), Shift(Y2, LY),
                           Shift(X3, LX), Shift(Y3, LY), Shift(X4, LX), Shift(Y4, LY));
  EncodeShapeBitmap(LX, LY, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodeChord(double X1, double Y1, double X2, double Y2, double X3,
                                          double Y3, double X4, double Y4, TPen* Pen,
                                          TBrush* Brush) {
  double LX, LY;
  auto Bitmap = NewBoxBitmap(*this, X1, Y1, X2, Y2, Pen, Brush, LX, LY);
  Bitmap->GetCanvas()->Chord(Shift(X1, LX), Shift(Y1, LY), Shift(X2, LX), Shift(Y2, LY),
                             Shift(X3, LX), Shift(Y3, LY), Shift(X4, LX), Shift(Y4, LY));
  EncodeShapeBitmap(LX, LY, Bitmap.get());
}

// ---------------------------------------------------------------------------------------------
// Point lists
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::EncodePolyLine(const TqdPoints& Points, int32_t NoPoints,
                                             bool IsClosed, TPen* Pen, TBrush* Brush) {
  const TqdPoints Figure = FirstPoints(Points, NoPoints);
  if (Figure.empty()) return;
  const TPolyBox Box(*this, Figure);
  const std::vector<TPoint> Shifted = ShiftedPoints(Figure, Box.Left, Box.Top);
  auto Bitmap = Box.NewBitmap();
  Bitmap->GetCanvas()->SetPen(Pen);
  Bitmap->SetPixelFormat(pf24bit);
  if (IsClosed && Brush != nullptr) Bitmap->GetCanvas()->SetBrush(Brush);
  Bitmap->SetTransparent(true);
  if (IsClosed)
    Bitmap->GetCanvas()->Polygon(Shifted);
  else
    Bitmap->GetCanvas()->Polyline(Shifted);
  EncodeShapeBitmap(Box.Left, Box.Top, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodePolyBezier(const TqdPoints& Points, int32_t NoPoints,
                                               TPen* Pen) {
  const TqdPoints Figure = FirstPoints(Points, NoPoints);
  if (Figure.empty()) return;
  const TPolyBox Box(*this, Figure);
  auto Bitmap = std::make_unique<TBitmap>(qdRound(std::abs(Box.Right - Box.Left)),
                                          qdRound(std::abs(Box.Bottom - Box.Top)));
  Bitmap->GetCanvas()->SetPen(Pen);
  Bitmap->SetTransparent(true);
  Bitmap->GetCanvas()->PolyBezier(ShiftedPoints(Figure, Box.Left, Box.Top));
  EncodeShapeBitmap(Box.Left, Box.Top, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodePolyPolyline(TqdPolyShapeItem* AObject, bool IsClosed) {
  const std::vector<TqdShapeItem*>& Shapes = AObject->GetShapes();
  if (Shapes.empty()) return;
  TqdShapeItem* First = Shapes.front();
  const bool Fills = IsClosed && First->GetBrush() != nullptr &&
                     First->GetBrush()->GetStyle() != bsClear;
  if (!IsPenVisible(First->GetPen()) && !Fills) return;
  // Every figure in list order, each closed by its first point again; shapes without points
  // make no figure.
  std::vector<TPoint> Points;
  std::vector<int> Counts;
  for (TqdShapeItem* Shape : Shapes) {
    const TqdPoints Figure = FirstPoints(Shape->GetPoints(), Shape->GetNoPoints());
    if (Figure.empty()) continue;
    for (const TqdPoint& Point : Figure) Points.push_back({qdRound(Point.X), qdRound(Point.Y)});
    if (IsClosed) Points.push_back({qdRound(Figure.front().X), qdRound(Figure.front().Y)});
    Counts.push_back(static_cast<int>(Figure.size()) + (IsClosed ? 1 : 0));
  }
  if (Counts.empty()) return;
  TBrush* Brush = IsClosed ? First->GetBrush() : nullptr;
  TPolyBox Box;
  auto Bitmap = DrawPolyPolygon(*this, std::move(Points), Counts, First->GetPen(), Brush,
                                AObject->GetFillAlternate(), Box);
  EncodeShapeBitmap(Box.Left, Box.Top, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodePolyPolygon(TqdPolyPolygonItem* AObject) {
  // The counts come from imported files: they must describe the points the item holds.
  const std::vector<int32_t>& NoPoints = AObject->GetNoPoints();
  const std::vector<TqdPoint>& Source = AObject->GetPointArray();
  const int32_t NoPoly = AObject->GetNoPoly();
  if (NoPoly <= 0 || NoPoints.size() < static_cast<size_t>(NoPoly) + 1) return;
  std::vector<int> Counts(NoPoints.begin() + 1, NoPoints.begin() + 1 + NoPoly);
  int64_t Total = 0;
  for (int Count : Counts) {
    if (Count < 0) return;
    Total += Count;
  }
  if (Total == 0 || Total > static_cast<int64_t>(Source.size())) return;
  std::vector<TPoint> Points;
  Points.reserve(static_cast<size_t>(Total));
  for (int64_t I = 0; I < Total; ++I)
    Points.push_back({qdRound(Source[I].X), qdRound(Source[I].Y)});
  TPolyBox Box;
  auto Bitmap = DrawPolyPolygon(*this, std::move(Points), Counts, AObject->GetPen(),
                                AObject->GetBrush(), AObject->GetFillAlternate(), Box);
  EncodeShapeBitmap(Box.Left, Box.Top, Bitmap.get());
}

void TqdCustomDocumentEngine::EncodeShapeBitmap(double, double, TBitmap*) {}
