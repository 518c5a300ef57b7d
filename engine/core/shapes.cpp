// Shapes: the decomposition of shape items into the shape encoders, and the shape calls and
// the core's default encoders (filled in with the shape feature).
#include "engine.h"
#include "shapeitems.h"

void TqdCustomDocumentEngine::EncodeShape(TqdShapeItem* AObject) {
  const TqdPoints& P = AObject->GetPoints();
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
      if (Has(1)) EncodePolyLine(P, N, true, Pen, Brush);
      break;
    case stPolyLine:
      if (Has(1)) EncodePolyLine(P, N, false, Pen, Brush);
      break;
    case stArc:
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

void TqdCustomDocumentEngine::EncodePolyShape(TqdPolyShapeItem* AObject) {
  if (AObject->GetShapes().empty()) return;
  switch (AObject->GetShapes().front()->GetShapeType()) {
    case stPolygon:
      EncodePolyPolyline(AObject, true);
      break;
    case stPolyLine:
      EncodePolyPolyline(AObject, false);
      break;
    default:
      break;
  }
}

void TqdCustomDocumentEngine::Line(double, double, double, double) {}
void TqdCustomDocumentEngine::Rectangle(double, double, double, double, bool) {}
void TqdCustomDocumentEngine::RoundRect(double, double, double, double, double, double, bool) {}
void TqdCustomDocumentEngine::Ellipse(double, double, double, double, bool) {}
void TqdCustomDocumentEngine::Polygon(const TqdPoints&, bool) {}
void TqdCustomDocumentEngine::PolyLine(const TqdPoints&) {}
void TqdCustomDocumentEngine::Arc(double, double, double, double, double, double, double,
                                  double) {}
void TqdCustomDocumentEngine::Pie(double, double, double, double, double, double, double, double,
                                  bool) {}
void TqdCustomDocumentEngine::Chord(double, double, double, double, double, double, double,
                                    double, bool) {}
void TqdCustomDocumentEngine::PolyBezier(const TqdPoints&) {}

void TqdCustomDocumentEngine::EncodeLine(double, double, double, double, TPen*) {}
void TqdCustomDocumentEngine::EncodeRect(double, double, double, double, TPen*, TBrush*) {}
void TqdCustomDocumentEngine::EncodeRoundRect(double, double, double, double, double, double,
                                              TPen*, TBrush*) {}
void TqdCustomDocumentEngine::EncodeEllipse(double, double, double, double, TPen*, TBrush*) {}
void TqdCustomDocumentEngine::EncodePolyLine(const TqdPoints&, int32_t, bool, TPen*, TBrush*) {}
void TqdCustomDocumentEngine::EncodePolyPolyline(TqdPolyShapeItem*, bool) {}
void TqdCustomDocumentEngine::EncodeArc(double, double, double, double, double, double, double,
                                        double, TPen*) {}
void TqdCustomDocumentEngine::EncodePie(double, double, double, double, double, double, double,
                                        double, TPen*, TBrush*) {}
void TqdCustomDocumentEngine::EncodeChord(double, double, double, double, double, double, double,
                                          double, TPen*, TBrush*) {}
void TqdCustomDocumentEngine::EncodePolyBezier(const TqdPoints&, int32_t, TPen*) {}
void TqdCustomDocumentEngine::EncodeShapeBitmap(double, double, TBitmap*) {}

// Clip, path, end-of-metafile and poly-draw items mean nothing to a back end that does not
// override these.
void TqdCustomDocumentEngine::EncodeClipRect(TqdClipItem*) {}
void TqdCustomDocumentEngine::EncodePathItem(TqdPathItem*) {}
void TqdCustomDocumentEngine::EncodePolyPolygon(TqdPolyPolygonItem*) {}
void TqdCustomDocumentEngine::EncodeEOF(TqdEOFItem*) {}
void TqdCustomDocumentEngine::EncodePolyDraw(TqdPolyDrawItem*) {}
