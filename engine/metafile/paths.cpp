// Path brackets and path operations into path items, and clip regions into clip items.
#include "qdMetafileProcessor.h"

void TqdMetafileProcessor::PathRecord(TqdPathOperation AOperation, Cardinal AMode) {
  auto Item = std::make_unique<TqdPathItem>();
  Item->SetPathOperation(AOperation);
  switch (AOperation) {
    case poFillPath:
    case poStrokeAndFillPath:
      Item->SetFillAlternate(FillAlternate());
      Item->SetPen(FCurrentPen.get());
      Item->SetBrush(FCurrentBrush.get());
      break;
    case poStrokePath:
      Item->SetPen(FCurrentPen.get());
      Item->SetBrush(FCurrentBrush.get());
      break;
    case poSelectClipPath:
      Item->SetMode(AMode);
      break;
    default:
      break;
  }
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::AppendRestoreClip() {
  auto Item = std::make_unique<TqdClipItem>();
  Item->SetRestore(true);
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::ExtSelectClipRgn(const TEmfRecord& R) {
  const Cardinal Mode = R.Fixed<EMR_EXTSELECTCLIPRGN>().Mode;
  const TEmfRegion Region = ReadRegion(R);
  if (!Region.Present) {
    FClipRect = TqdRect();
    AppendRestoreClip();
    return;
  }
  const size_t Count = Region.Rects.size();
  if (Count == 0) return;
  if (Count == 1) FIsClipRect = true;
  // The region is in device units of the reference screen: moved to the play position only.
  auto PageRect = [this](const RECT& Rc) {
    return Rect(qdRound(Rc.Left + FStartX), qdRound(Rc.Top + FStartY), qdRound(Rc.Right + FStartX),
                qdRound(Rc.Bottom + FStartY));
  };
  auto Item = std::make_unique<TqdClipItem>();
  Item->SetRects(static_cast<int32_t>(Count));
  // The bounding rectangle comes first and stands for the region's first rectangle.
  Item->GetClipRects()[0] = PageRect(Region.Bounds);
  for (size_t I = 1; I < Count; ++I) Item->GetClipRects()[I] = PageRect(Region.Rects[I]);
  Item->SetRestore(false);
  Item->SetMode(Mode);
  Item->SetPen(FCurrentPen.get());
  Item->SetBrush(FCurrentBrush.get());
  AppendItem(std::move(Item));
}
