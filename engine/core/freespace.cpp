// Where the next item can go: the lowest edge of what the working page or band holds, so that
// a program places a table, a picture or a paragraph below what it recorded before without
// adding up heights and margins itself.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <qd/engine.h>
#include <qd/items.h>
#include <qd/qdDocUtils.h>
#include <qd/shapeitems.h>

namespace {

// The lowest Y of the first ACount of APoints; nothing for no points.
std::optional<double> LowestPoint(const std::vector<TqdPoint>& APoints, size_t ACount) {
  std::optional<double> Bottom;
  for (size_t I = 0; I < std::min(ACount, APoints.size()); ++I)
    Bottom = std::max(Bottom.value_or(APoints[I].Y), APoints[I].Y);
  return Bottom;
}

std::optional<double> ShapeBottom(TqdShapeItem& AShape) {
  const size_t Count = static_cast<size_t>(std::max(AShape.GetNoPoints(), 0));
  switch (AShape.GetShapeType()) {
    // The figure lies in the rectangle of the first two points; the others give its corner
    // rounding or where its arc starts and ends.
    case stRoundRect:
    case stArc:
    case stChord:
    case stPie:
      return LowestPoint(AShape.GetPoints(), std::min<size_t>(Count, 2));
    // A curve lies within its points.
    case stLine:
    case stRectangle:
    case stEllipse:
    case stPolygon:
    case stPolyLine:
    case stPolyBezier:
      return LowestPoint(AShape.GetPoints(), Count);
  }
  return std::nullopt;
}

}  // namespace

double TqdCustomDocumentEngine::GetNextFreeY() {
  if (!FIsDocumentStarted || FCurrentDocumentItemList == nullptr) return 0;
  // The text cell of a text item, turned about its anchor as it is drawn.
  auto TextBottom = [this](TqdTextItem& AText) -> std::optional<double> {
    if (AText.GetLines()->Count() == 0) return std::nullopt;
    const TSize Size = TextSize(AText.GetLines()->Get(0), AText.GetFont());
    const double Angle = DegreesToRadians(AText.GetRotationAngle());
    const double S = std::sin(Angle), C = std::cos(Angle);
    const double W = Size.cx, H = Size.cy;
    const std::pair<double, double> Corners[] = {{W, 0}, {0, H}, {W, H}};
    double Bottom = 0;
    for (const auto& [X, Y] : Corners) Bottom = std::max(Bottom, Y * C - X * S);
    return AText.GetY() + Bottom;
  };
  auto ItemBottom = [&](TqdDocumentItem* AItem) -> std::optional<double> {
    if (auto* Box = dynamic_cast<TqdTextBoxItem*>(AItem)) return Box->GetY() + Box->GetBoxheight();
    if (auto* Text = dynamic_cast<TqdTextItem*>(AItem)) return TextBottom(*Text);
    if (auto* Image = dynamic_cast<TqdImageItem*>(AItem)) return Image->GetY() + Image->GetHeight();
    if (auto* Paragraph = dynamic_cast<TqdParagraphItem*>(AItem))
      return Paragraph->GetY() + Paragraph->GetHeight();
    if (auto* Table = dynamic_cast<TqdTableItem*>(AItem)) return TableBottom(Table);
    if (auto* Shape = dynamic_cast<TqdShapeItem*>(AItem)) return ShapeBottom(*Shape);
    if (auto* Group = dynamic_cast<TqdPolyShapeItem*>(AItem)) {
      std::optional<double> Bottom;
      for (TqdShapeItem* Member : Group->GetShapes())
        if (const std::optional<double> B = ShapeBottom(*Member))
          Bottom = std::max(Bottom.value_or(*B), *B);
      return Bottom;
    }
    if (auto* Polygons = dynamic_cast<TqdPolyPolygonItem*>(AItem))
      return LowestPoint(Polygons->GetPointArray(), Polygons->GetPointArray().size());
    if (auto* Figure = dynamic_cast<TqdPolyDrawItem*>(AItem))
      return LowestPoint(Figure->GetPoints(),
                         static_cast<size_t>(std::max(Figure->GetNoPoints(), 0)));
    // Clip, path and end-of-metafile items and items of other kinds take no room.
    return std::nullopt;
  };

  double Lowest = FBandRect.Top;
  for (TqdDocumentItem* Item : *FCurrentDocumentItemList)
    if (const std::optional<double> Bottom = ItemBottom(Item); Bottom && std::isfinite(*Bottom))
      Lowest = std::max(Lowest, *Bottom);
  return (Lowest - FBandRect.Top) / NativeYPos(1);
}
