// The drawing primitives on the page canvas: lines, rectangles, rounded rectangles, ellipses,
// polygons and polylines, arcs, pies, chords and Bézier chains, every coordinate rounded (halves
// to even) in the order received: box figures to page pixels, lines, polylines, polygons and
// Bézier chains to figure units.
#include <algorithm>
#include <vector>

#include <qd/qdCstGfxEng.h>

namespace {

// Halves go to the even neighbour, so 10.5 becomes 10 and 11.5 becomes 12.
int32_t R(double Value) { return qdRound(Value); }

}  // namespace

// Changes the given brush in place. FinishFigure hands it the canvas brush, so that a later figure
// without a brush of its own finds solid white and not the last figure's hatch or pattern.
void TqdCustomGraphicsEngine::GetDefaultBrush(TBrush* ABrush) {
  ABrush->SetColor(clWhite);
  ABrush->SetBitmap(nullptr);
  ABrush->SetStyle(bsSolid);
}

void TqdCustomGraphicsEngine::PrepareFigure(TPen* Pen, TBrush* Brush) {
  FMetafileCanvas->SetPen(Pen);
  // Without a brush a filled figure takes whatever brush the canvas holds.
  if (Brush != nullptr) FMetafileCanvas->SetBrush(Brush);
}

// Takes the same Brush as the PrepareFigure before it: a null one was never put on the canvas, so
// the canvas brush is left as it stands.
void TqdCustomGraphicsEngine::FinishFigure(TBrush* Brush) {
  if (Brush != nullptr) GetDefaultBrush(FMetafileCanvas->GetBrush());
}

// Scaling before rounding keeps fractions of a pixel. At 16 units to a pixel, 10.3 gives 164.8 and
// then 165 units, which is 10.3125 pixels rather than 10.
TPoint TqdCustomGraphicsEngine::FigurePoint(const TqdPoint& P) {
  return Point(qdRound(P.X * FigureUnitsPerPixel), qdRound(P.Y * FigureUnitsPerPixel));
}

std::vector<TPoint> TqdCustomGraphicsEngine::FigurePoints(const TqdPoints& Points, int32_t NoPoints) {
  // The smaller count wins, and a negative NoPoints means none: 5 asked of an array of 3 yields 3
  // points, and -1 yields an empty result.
  const size_t Count = std::min(Points.size(), static_cast<size_t>(std::max(NoPoints, 0)));
  std::vector<TPoint> Result;
  Result.reserve(Count);
  for (size_t I = 0; I < Count; ++I) Result.push_back(FigurePoint(Points[I]));
  return Result;
}

// Sets a world transform under which figures are given in figure units. Each call needs a
// FinishFineFigure with the same Brush, or later box figures, which are given in page pixels,
// would come out at a sixteenth of their size.
void TqdCustomGraphicsEngine::PrepareFineFigure(TPen* Pen, TBrush* Brush) {
  PrepareFigure(Pen, Brush);
  TPen* CanvasPen = FMetafileCanvas->GetPen();
  // The transform shrinks the pen too, so its width is scaled up first: 2 pixels become 32 units
  // and are drawn as 2 pixels again.
  CanvasPen->SetWidth(CanvasPen->GetWidth() * FigureUnitsPerPixel);
  HDC DC = FMetafileCanvas->GetHandle();
  // GDI accepts a world transform only in the advanced graphics mode.
  SetGraphicsMode(DC, GM_ADVANCED);
  constexpr float PixelsPerUnit = 1.0f / FigureUnitsPerPixel;
  const XFORM ToPixels{PixelsPerUnit, 0, 0, PixelsPerUnit, 0, 0};
  SetWorldTransform(DC, &ToPixels);
}

void TqdCustomGraphicsEngine::FinishFineFigure(TBrush* Brush) {
  HDC DC = FMetafileCanvas->GetHandle();
  // The transform has to be the identity again before the next call, because GDI refuses to leave
  // the advanced mode while another one is in force.
  ModifyWorldTransform(DC, nullptr, MWT_IDENTITY);
  SetGraphicsMode(DC, GM_COMPATIBLE);
  TPen* CanvasPen = FMetafileCanvas->GetPen();
  // The width is a whole multiple of the divisor after PrepareFineFigure, so the division gives
  // back the exact pixel width.
  CanvasPen->SetWidth(CanvasPen->GetWidth() / FigureUnitsPerPixel);
  FinishFigure(Brush);
}

// Start is in figure units, so this is called between PrepareFineFigure and FinishFineFigure,
// where the pen position is read in the same units.
void TqdCustomGraphicsEngine::MoveToFigureStart(const TPoint& Start) {
  // Inside a path a move starts a new figure: only a segment that continues the figure ending
  // at its start is drawn on from there.
  if (FFigureLink != flContinued || FMetafileCanvas->GetPenPos() != Start)
    FMetafileCanvas->MoveTo(Start.X, Start.Y);
}

void TqdCustomGraphicsEngine::EncodeLine(double X1, double Y1, double X2, double Y2, TPen* Pen) {
  TqdCustomDocumentEngine::EncodeLine(X1, Y1, X2, Y2, Pen);
  if (FMetafileCanvas == nullptr) return;
  PrepareFineFigure(Pen, nullptr);
  MoveToFigureStart(FigurePoint(qdPoint(X1, Y1)));
  const TPoint End = FigurePoint(qdPoint(X2, Y2));
  // The pen position is left at End, which is where MoveToFigureStart looks when the next segment
  // continues this one.
  FMetafileCanvas->LineTo(End.X, End.Y);
  FinishFineFigure(nullptr);
}

void TqdCustomGraphicsEngine::EncodeRect(double X1, double Y1, double X2, double Y2, TPen* Pen,
                                         TBrush* Brush) {
  TqdCustomDocumentEngine::EncodeRect(X1, Y1, X2, Y2, Pen, Brush);
  if (FMetafileCanvas == nullptr) return;
  PrepareFigure(Pen, Brush);
  FMetafileCanvas->Rectangle(R(X1), R(Y1), R(X2), R(Y2));
  FinishFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodeBackground(double X1, double Y1, double X2, double Y2, TPen*,
                                               TBrush* Brush) {
  if (FMetafileCanvas == nullptr) return;
  FMetafileCanvas->SetBrush(Brush);
  // FillRect needs ordered corners, while callers may give them in either order: X1 = 50 and X2 =
  // 10 still fill from 10 to 50.
  FMetafileCanvas->FillRect(Rect(R(std::min(X1, X2)), R(std::min(Y1, Y2)), R(std::max(X1, X2)),
                                 R(std::max(Y1, Y2))));
  FinishFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodeRoundRect(double X1, double Y1, double X2, double Y2,
                                              double X3, double Y3, TPen* Pen, TBrush* Brush) {
  TqdCustomDocumentEngine::EncodeRoundRect(X1, Y1, X2, Y2, X3, Y3, Pen, Brush);
  if (FMetafileCanvas == nullptr) return;
  PrepareFigure(Pen, Brush);
  // The third pair is the width and height of the ellipse that rounds the corners, not a point.
  FMetafileCanvas->RoundRect(R(X1), R(Y1), R(X2), R(Y2), R(X3), R(Y3));
  FinishFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodeEllipse(double X1, double Y1, double X2, double Y2,
                                            TPen* Pen, TBrush* Brush) {
  TqdCustomDocumentEngine::EncodeEllipse(X1, Y1, X2, Y2, Pen, Brush);
  if (FMetafileCanvas == nullptr) return;
  PrepareFigure(Pen, Brush);
  FMetafileCanvas->Ellipse(R(X1), R(Y1), R(X2), R(Y2));
  FinishFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodePolyLine(const TqdPoints& Points, int32_t NoPoints,
                                             bool IsClosed, TPen* Pen, TBrush* Brush) {
  TqdCustomDocumentEngine::EncodePolyLine(Points, NoPoints, IsClosed, Pen, Brush);
  if (FMetafileCanvas == nullptr) return;
  PrepareFineFigure(Pen, Brush);
  const std::vector<TPoint> LPoints = FigurePoints(Points, NoPoints);
  if (IsClosed) {
    // A closed figure joins its last point to the first by itself, so the figure link plays no
    // part here.
    FMetafileCanvas->Polygon(LPoints);
  } else if (FFigureLink != flOwnFigure && !LPoints.empty()) {
    MoveToFigureStart(LPoints.front());
    // The first point is already the pen position, so only the rest are passed on: 5 points give 4
    // line ends, and a single point gives none.
    PolylineTo(FMetafileCanvas->GetHandle(), LPoints.data() + 1, static_cast<DWORD>(LPoints.size() - 1));
  } else {
    // Polyline neither starts from the pen position nor moves it, which suits a figure that stands
    // on its own.
    FMetafileCanvas->Polyline(LPoints);
  }
  FinishFineFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodeArc(double X1, double Y1, double X2, double Y2, double X3,
                                        double Y3, double X4, double Y4, TPen* Pen) {
  TqdCustomDocumentEngine::EncodeArc(X1, Y1, X2, Y2, X3, Y3, X4, Y4, Pen);
  if (FMetafileCanvas == nullptr) return;
  // No brush is set, so there is none to put back and FinishFigure is not called.
  PrepareFigure(Pen, nullptr);
  FMetafileCanvas->Arc(R(X1), R(Y1), R(X2), R(Y2), R(X3), R(Y3), R(X4), R(Y4));
}

void TqdCustomGraphicsEngine::EncodePie(double X1, double Y1, double X2, double Y2, double X3,
                                        double Y3, double X4, double Y4, TPen* Pen,
                                        TBrush* Brush) {
  TqdCustomDocumentEngine::EncodePie(X1, Y1, X2, Y2, X3, Y3, X4, Y4, Pen, Brush);
  if (FMetafileCanvas == nullptr) return;
  PrepareFigure(Pen, Brush);
  FMetafileCanvas->Pie(R(X1), R(Y1), R(X2), R(Y2), R(X3), R(Y3), R(X4), R(Y4));
  FinishFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodeChord(double X1, double Y1, double X2, double Y2, double X3,
                                          double Y3, double X4, double Y4, TPen* Pen,
                                          TBrush* Brush) {
  TqdCustomDocumentEngine::EncodeChord(X1, Y1, X2, Y2, X3, Y3, X4, Y4, Pen, Brush);
  if (FMetafileCanvas == nullptr) return;
  PrepareFigure(Pen, Brush);
  FMetafileCanvas->Chord(R(X1), R(Y1), R(X2), R(Y2), R(X3), R(Y3), R(X4), R(Y4));
  FinishFigure(Brush);
}

void TqdCustomGraphicsEngine::EncodePolyBezier(const TqdPoints& Points, int32_t NoPoints,
                                               TPen* Pen) {
  TqdCustomDocumentEngine::EncodePolyBezier(Points, NoPoints, Pen);
  if (FMetafileCanvas == nullptr) return;
  PrepareFineFigure(Pen, nullptr);
  const std::vector<TPoint> LPoints = FigurePoints(Points, NoPoints);
  if (FFigureLink != flOwnFigure && !LPoints.empty()) {
    MoveToFigureStart(LPoints.front());
    // Each curve takes three points after the start, two controls and an end: 7 points leave 6
    // here and draw two curves.
    PolyBezierTo(FMetafileCanvas->GetHandle(), LPoints.data() + 1, static_cast<DWORD>(LPoints.size() - 1));
  } else {
    FMetafileCanvas->PolyBezier(LPoints);
  }
  FinishFineFigure(nullptr);
}
