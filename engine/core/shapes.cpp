// Shapes: the ten shape calls that record shape items, and the decomposition of shape and
// poly-shape items into the shape encoders (whose defaults are in shapebitmaps.cpp).
#include <algorithm>

#include <qd/engine.h>
#include <qd/shapeitems.h>

// ---------------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------------

bool TqdCustomDocumentEngine::CanRecordShape() const {
  // All three must hold: a started document, a back end able to take shapes, and shapes among the
  // items chosen for rendering. Otherwise a shape call leaves no trace.
  return FIsDocumentStarted && FCapabilities.Contains(ckShape) && FItemsToRender.Contains(irShape);
}

void TqdCustomDocumentEngine::ClipShapeCoordinates(TqdPoints& Points, int32_t NoPoints) {
  // A negative NoPoints counts as 0 and one beyond the list is cut to its size, so the loop stays
  // inside Points.
  const size_t Count = std::min(Points.size(), static_cast<size_t>(std::max(NoPoints, 0)));
  for (size_t I = 0; I < Count; ++I) {
    // The point is first converted to native units and then moved by the band's origin. If 2
    // converts to 20 and the band starts at 100, the result is 120.
    Points[I].X = NativeXPos(Points[I].X) + FBandRect.Left;
    Points[I].Y = NativeYPos(Points[I].Y) + FBandRect.Top;
  }
}

// Common path of the ten shape calls, which pass their coordinates in the caller's unit.
// AConvertCount says how many leading points are positions to be converted and moved; points after
// them are stored as given.
void TqdCustomDocumentEngine::RecordShape(TqdShapeType AShapeType, bool AIsFill,
                                          const TqdPoints& APoints, size_t AConvertCount) {
  if (!CanRecordShape()) return;
  auto* Item = new TqdShapeItem(AIsFill, AShapeType);
  FShapeItem = Item;
  Item->SetPoints(APoints);
  // Works on the item's own list, so the caller's points stay unchanged. For a round rectangle the
  // count is 2 of 3 points, which keeps the already converted corner size from being converted
  // twice.
  ClipShapeCoordinates(Item->GetPoints(), static_cast<int32_t>(AConvertCount));
  // The pen width is a device width: it is not converted from the measurement unit.
  Item->SetPen(FPen.get());
  // The item has a brush only when it was created with AIsFill, so both must follow the same flag.
  if (AIsFill) Item->SetBrush(FBrush.get());
  AddDocumentItem(Item);
}

void TqdCustomDocumentEngine::Line(double X1, double Y1, double X2, double Y2) {
  RecordShape(stLine, false, {qdPoint(X1, Y1), qdPoint(X2, Y2)}, 2);
}

void TqdCustomDocumentEngine::Rectangle(double X1, double Y1, double X2, double Y2, bool IsFill) {
  RecordShape(stRectangle, IsFill, {qdPoint(X1, Y1), qdPoint(X2, Y2)}, 2);
}

void TqdCustomDocumentEngine::RoundRect(double X1, double Y1, double X2, double Y2, double X3,
                                        double Y3, bool IsFill) {
  // The third point is the size of the corner ellipse: converted, but not moved to the band.
  RecordShape(stRoundRect, IsFill,
              {qdPoint(X1, Y1), qdPoint(X2, Y2), qdPoint(NativeXPos(X3), NativeYPos(Y3))}, 2);
}

void TqdCustomDocumentEngine::Ellipse(double X1, double Y1, double X2, double Y2, bool IsFill) {
  RecordShape(stEllipse, IsFill, {qdPoint(X1, Y1), qdPoint(X2, Y2)}, 2);
}

void TqdCustomDocumentEngine::Polygon(const TqdPoints& Points, bool IsFill) {
  RecordShape(stPolygon, IsFill, Points, Points.size());
}

void TqdCustomDocumentEngine::PolyLine(const TqdPoints& Points) {
  RecordShape(stPolyLine, false, Points, Points.size());
}

// The first two points span the ellipse's box and the last two set the radials. All four are
// positions, hence the count of 4.
void TqdCustomDocumentEngine::Arc(double X1, double Y1, double X2, double Y2, double X3,
                                  double Y3, double X4, double Y4) {
  RecordShape(stArc, false,
              {qdPoint(X1, Y1), qdPoint(X2, Y2), qdPoint(X3, Y3), qdPoint(X4, Y4)}, 4);
}

void TqdCustomDocumentEngine::Pie(double X1, double Y1, double X2, double Y2, double X3,
                                  double Y3, double X4, double Y4, bool IsFill) {
  RecordShape(stPie, IsFill,
              {qdPoint(X1, Y1), qdPoint(X2, Y2), qdPoint(X3, Y3), qdPoint(X4, Y4)}, 4);
}

void TqdCustomDocumentEngine::Chord(double X1, double Y1, double X2, double Y2, double X3,
                                    double Y3, double X4, double Y4, bool IsFill) {
  RecordShape(stChord, IsFill,
              {qdPoint(X1, Y1), qdPoint(X2, Y2), qdPoint(X3, Y3), qdPoint(X4, Y4)}, 4);
}

void TqdCustomDocumentEngine::PolyBezier(const TqdPoints& Points) {
  RecordShape(stPolyBezier, false, Points, Points.size());
}

// ---------------------------------------------------------------------------------------------
// Decomposition into the encoders
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::EncodeShape(TqdShapeItem* AObject) {
  const TqdPoints& P = AObject->GetPoints();
  // The count goes along with the list to the encoders of variable-length shapes; the default ones
  // cut it to the points present.
  const int32_t N = AObject->GetNoPoints();
  TPen* Pen = AObject->GetPen();
  TBrush* Brush = AObject->GetBrush();
  // Every type needs its points: a short list is skipped rather than read past its end.
  auto Has = [&P](size_t Count) { return P.size() >= Count; };
  switch (AObject->GetShapeType()) {
    case stLine:
      if (Has(2)) EncodeLine(P[0].X, P[0].Y, P[1].X, P[1].Y, Pen);
      break;
    case stRectangle:
      if (Has(2)) EncodeRect(P[0].X, P[0].Y, P[1].X, P[1].Y, Pen, Brush);
      break;
    case stRoundRect:
      if (Has(3)) EncodeRoundRect(P[0].X, P[0].Y, P[1].X, P[1].Y, P[2].X, P[2].Y, Pen, Brush);
      break;
    case stEllipse:
      if (Has(2)) EncodeEllipse(P[0].X, P[0].Y, P[1].X, P[1].Y, Pen, Brush);
      break;
    case stPolygon:
      // An unfilled polygon arrives with a null Brush but is still closed: the true argument, not
      // the brush, decides that.
      if (Has(1)) EncodePolyLine(P, N, true, Pen, Brush);
      break;
    case stPolyLine:
      // Recorded polylines have no brush, and the default encoder ignores one for an open figure.
      if (Has(1)) EncodePolyLine(P, N, false, Pen, Brush);
      break;
    case stArc:
      // EncodeArc takes no brush; the default one puts the engine's current FBrush on the canvas
      // instead.
      if (Has(4)) EncodeArc(P[0].X, P[0].Y, P[1].X, P[1].Y, P[2].X, P[2].Y, P[3].X, P[3].Y, Pen);
      break;
    case stChord:
      if (Has(4))
        EncodeChord(P[0].X, P[0].Y, P[1].X, P[1].Y, P[2].X, P[2].Y, P[3].X, P[3].Y, Pen, Brush);
      break;
    case stPie:
      if (Has(4))
        EncodePie(P[0].X, P[0].Y, P[1].X, P[1].Y, P[2].X, P[2].Y, P[3].X, P[3].Y, Pen, Brush);
      break;
    case stPolyBezier:
      if (Has(1)) EncodePolyBezier(P, N, Pen);
      break;
  }
}

// The first shape's type decides for the whole group: if it is a polygon, the default encoder
// closes every figure, even one recorded as a polyline.
void TqdCustomDocumentEngine::EncodePolyShape(TqdPolyShapeItem* AObject) {
  // Must come before front(), which is undefined on an empty list.
  if (AObject->GetShapes().empty()) return;
  switch (AObject->GetShapes().front()->GetShapeType()) {
    case stPolygon:
      EncodePolyPolyline(AObject, true);
      break;
    case stPolyLine:
      EncodePolyPolyline(AObject, false);
      break;
    // A group led by another type, such as an ellipse, is not drawn at all.
    default:
      break;
  }
}

// Clip, path, end-of-metafile and poly-draw items mean nothing to a back end that does not
// override these.
void TqdCustomDocumentEngine::EncodeClipRect(TqdClipItem*) {}
void TqdCustomDocumentEngine::EncodePathItem(TqdPathItem*) {}
void TqdCustomDocumentEngine::EncodeEOF(TqdEOFItem*) {}
void TqdCustomDocumentEngine::EncodePolyDraw(TqdPolyDrawItem*) {}
