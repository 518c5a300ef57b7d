/*
 * Gives new text, text box, image and paragraph items drawing objects of their own, and puts an
 * image's rectangle in normal order.
 */
#include <qd/items.h>

#include <algorithm>
#include <cmath>

TqdTextItem::TqdTextItem()
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()) {}

void TqdTextItem::SetTextEffects(TqdTextEffects* Value) {
  // Copies two values, so later changes to Value do not reach this item; Value must not be null.
  FTextEffects.SetTextRenderMode(Value->GetTextRenderMode());
  FTextEffects.SetTextRise(Value->GetTextRise());
}

void TqdTextItem::SetIsClipRect(bool Value) {
  FIsClipRect = Value;
  if (!Value) FClipRect = TqdRect();
}

TqdTextBoxItem::TqdTextBoxItem() : FPen(std::make_unique<TPen>()) {}

TqdImageItem::TqdImageItem()
    : FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()), FSettings(this) {}

TqdImageItem::TqdImageItem(const TqdRect& AImageRect) : TqdImageItem() {
  // The corners may come in either order: Left 50 and Right 10 give FX 10 and FWidth 40.
  FX = std::min(AImageRect.Left, AImageRect.Right);
  FY = std::min(AImageRect.Top, AImageRect.Bottom);
  FWidth = std::abs(AImageRect.Right - AImageRect.Left);
  FHeight = std::abs(AImageRect.Bottom - AImageRect.Top);
  FDisplayRect = qdRect(FX, FY, FX + FWidth, FY + FHeight);
}

TqdParagraphItem::TqdParagraphItem()
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()) {}
