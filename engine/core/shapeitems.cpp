/*
 * Creates, fills and frees the items that hold recorded shapes, which keep pens and brushes of
 * their own.
 */
#include <qd/shapeitems.h>

#include <algorithm>

// Without IsFill, FBrush stays null, and encoders must expect that.
TqdShapeItem::TqdShapeItem(bool IsFill, TqdShapeType ShapeType)
    : FBrush(IsFill ? std::make_unique<TBrush>() : nullptr),
      FPen(std::make_unique<TPen>()),
      FShapeType(ShapeType) {}

void TqdShapeItem::SetPoints(const TqdPoints& Value) {
  FPoints = Value;
  FNoPoints = static_cast<int32_t>(FPoints.size());
}

TqdPolyShapeItem::~TqdPolyShapeItem() {
  // The list holds plain pointers, so the shapes belong to this item and die with it.
  for (TqdShapeItem* Shape : FShapes) delete Shape;
}

TqdPolyPolygonItem::TqdPolyPolygonItem()
    : FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {}

// A position out of range leaves Result as the caller passed it.
void TqdPolyPolygonItem::GetPoints(int32_t Position, TqdPoint& Result) const {
  if (Position >= 0 && static_cast<size_t>(Position) < FPoints.size()) Result = FPoints[Position];
}

TqdClipItem::TqdClipItem() : FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {}

void TqdClipItem::SetRects(int32_t FRectNo) {
  FNoRects = std::max(FRectNo, 0);
  FClipRects.assign(static_cast<size_t>(FNoRects), TRect());
}

void TqdPathItem::SetPen(TPen* Value) {
  FPen = std::make_unique<TPen>();
  FPen->Assign(Value);
}

void TqdPathItem::SetBrush(TBrush* Value) {
  FBrush = std::make_unique<TBrush>();
  FBrush->Assign(Value);
}

TqdPolyDrawItem::TqdPolyDrawItem()
    : FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {}

// Sizes both lists from FNoPoints, which must be set before the call; a negative count gives empty
// lists.
void TqdPolyDrawItem::SetPoints() {
  const size_t Count = static_cast<size_t>(std::max(FNoPoints, 0));
  FOperations.assign(Count, 0);
  FPoints.assign(Count, TqdPoint());
}
