// Path brackets and path operations into path items, and clip regions into clip items.
#include <algorithm>

#include <qd/qdMetafileProcessor.h>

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
      if (AMode >= RGN_AND && AMode <= RGN_COPY) FClipHasPath = true;
      break;
    default:
      break;
  }
  AppendItem(std::move(Item));
}

// ---------------------------------------------------------------------------------------------
// The clip in force
// ---------------------------------------------------------------------------------------------

namespace {

// Where there is no clip, every page pixel and far beyond it is inside.
const QRect Everywhere(QPoint(-(1 << 28), -(1 << 28)), QPoint((1 << 28) - 1, (1 << 28) - 1));

QRect PixelsOf(const TqdPoint& A, const TqdPoint& B) {
  const int X0 = qdRound(std::min(A.X, B.X)), X1 = qdRound(std::max(A.X, B.X));
  const int Y0 = qdRound(std::min(A.Y, B.Y)), Y1 = qdRound(std::max(A.Y, B.Y));
  return QRect(X0, Y0, X1 - X0, Y1 - Y0);
}

// Gives AItem ARegion to combine into the clip with AMode.
void SetRegion(TqdClipItem& AItem, const QRegion& ARegion, Cardinal AMode) {
  AItem.SetClipped(true);
  AItem.SetRegionMode(AMode);
  for (const QRect& R : ARegion)
    AItem.GetRegion().push_back(Rect(R.left(), R.top(), R.right() + 1, R.bottom() + 1));
}

}  // namespace

std::unique_ptr<TqdClipItem> TqdMetafileProcessor::CombineClip(const QRegion& ARegion, Cardinal AMode) {
  if (FClipHasPath && AMode >= RGN_AND && AMode < RGN_COPY) {
    // The page's clip holds a path: it combines with the region there.
    auto Item = std::make_unique<TqdClipItem>();
    SetRegion(*Item, ARegion, AMode);
    return Item;
  }
  const QRegion Base = FClipped ? FClipRegion : QRegion(Everywhere);
  switch (AMode) {
    case RGN_AND: FClipRegion = Base.intersected(ARegion); break;
    case RGN_OR: FClipRegion = Base.united(ARegion); break;
    case RGN_XOR: FClipRegion = Base.xored(ARegion); break;
    case RGN_DIFF: FClipRegion = Base.subtracted(ARegion); break;
    case RGN_COPY:
      FClipRegion = ARegion;
      FClipHasPath = false;
      break;
    default: break;  // a mode the platform refuses changes nothing
  }
  if (AMode >= RGN_AND && AMode <= RGN_COPY) FClipped = true;
  return CreateClipItemOfClip();
}

std::unique_ptr<TqdClipItem> TqdMetafileProcessor::CreateClipItemOfClip(const QRegion* AWithin) const {
  auto Item = std::make_unique<TqdClipItem>();
  if (FClipHasPath) {
    // Everything is kept that was inside (a pattern's tiles then show whole).
    SetRegion(*Item, QRegion(Everywhere), RGN_AND);
  } else if (AWithin != nullptr) {
    SetRegion(*Item, FClipped ? FClipRegion.intersected(*AWithin) : *AWithin, RGN_COPY);
  } else if (FClipped) {
    SetRegion(*Item, FClipRegion, RGN_COPY);
  }
  return Item;
}

void TqdMetafileProcessor::AppendRestoreClip() {
  auto Item = CreateClipItemOfClip();
  Item->SetRestore(true);
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::ClipRect(const RECT& ARect, Cardinal AMode) {
  const QRect Pixels = PixelsOf(PagePoint(ARect.Left, ARect.Top), PagePoint(ARect.Right, ARect.Bottom));
  auto Item = CombineClip(QRegion(Pixels), AMode);
  Item->SetRects(1);
  Item->GetClipRects()[0] = Rect(Pixels.left(), Pixels.top(), Pixels.right() + 1, Pixels.bottom() + 1);
  Item->SetMode(AMode);
  Item->SetPen(FCurrentPen.get());
  Item->SetBrush(FCurrentBrush.get());
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::OffsetClipRgn(const POINT& AOffset) {
  // Without a clip there is nothing to move; a clip path stays where it is.
  if (!FClipped || FClipHasPath) return;
  // The offset is in logical units: the mapping's scale applies to it, not its origin.
  const TqdPoint From = PagePoint(0, 0), To = PagePoint(AOffset.X, AOffset.Y);
  FClipRegion.translate(qdRound(To.X - From.X), qdRound(To.Y - From.Y));
  auto Item = CreateClipItemOfClip();
  Item->SetClipRects(Item->GetRegion());
  Item->SetMode(RGN_COPY);
  Item->SetPen(FCurrentPen.get());
  Item->SetBrush(FCurrentBrush.get());
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::ExtSelectClipRgn(const TEmfRecord& R) {
  const Cardinal Mode = R.Fixed<EMR_EXTSELECTCLIPRGN>().Mode;
  const TEmfRegion Region = ReadRegion(R);
  if (!Region.Present) {
    FClipRect = TqdRect();
    // Only a replacement by no region removes the clip; the other modes need a region.
    if (Mode == RGN_COPY) FClipped = FClipHasPath = false;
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
  QRegion Whole;
  for (const RECT& Rc : Region.Rects) {
    const TRect P = PageRect(Rc);
    Whole += QRect(P.Left, P.Top, P.Right - P.Left, P.Bottom - P.Top);
  }
  auto Item = CombineClip(Whole, Mode);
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
