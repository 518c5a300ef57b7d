/*
 * Copies the engine's formatting objects and converts the frame's internal margin between the
 * engine's unit and native units. Each Assign copies the fields when the source is of a matching
 * type, and otherwise leaves the source to the base class. Margins are stored in native units, so
 * copying them needs no conversion.
 */
#include <qd/formatting.h>

#include <qd/engine.h>

void TqdTextEffects::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdTextEffects*>(Source)) {
    FTextRenderMode = S->FTextRenderMode;
    FTextRise = S->FTextRise;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TqdFrame
// ---------------------------------------------------------------------------------------------

void TqdFrame::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdFrame*>(Source)) {
    // FParent is not copied: the frame goes on converting with its own engine's factor.
    FIsLeft = S->FIsLeft;
    FIsRight = S->FIsRight;
    FIsTop = S->FIsTop;
    FIsBottom = S->FIsBottom;
    FInternalMargin = S->FInternalMargin;
    return;
  }
  TPersistent::Assign(Source);
}

double TqdFrame::ParentFactor() const {
  auto* Engine = dynamic_cast<TqdCustomDocumentEngine*>(FParent);
  // Without an engine as parent the factor is 1, and margins are stored as given.
  return Engine != nullptr ? Engine->GetNativeConversionFactor() : 1.0;
}

TqdRect TqdFrame::GetInternalMargin() const { return qdRect(FInternalMargin, 1 / ParentFactor()); }

void TqdFrame::SetInternalMargin(const TqdRect& Value) {
  // Multiplies where GetInternalMargin divides: with a factor of 96, a margin of 0.5 is stored as
  // 48 and read back as 0.5. If the engine's unit changes later, the stored margin stays and the
  // value read changes.
  FInternalMargin = qdRect(Value, ParentFactor());
}

// ---------------------------------------------------------------------------------------------
// Borders
// ---------------------------------------------------------------------------------------------

void TqdBorder::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdBorder*>(Source)) {
    FDrawBottom = S->FDrawBottom;
    FDrawLeft = S->FDrawLeft;
    FDrawTop = S->FDrawTop;
    FDrawRight = S->FDrawRight;
    FWidth = S->FWidth;
    FColor = S->FColor;
    FStyle = S->FStyle;
    return;
  }
  TPersistent::Assign(Source);
}

void TqdParaBorder::Assign(TPersistent* Source) {
  // A plain TqdBorder is a valid source too: FSpaceFromText then keeps its value, and the call
  // below copies the rest.
  if (auto* S = dynamic_cast<TqdParaBorder*>(Source)) FSpaceFromText = S->FSpaceFromText;
  TqdBorder::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// Paragraph and table settings
// ---------------------------------------------------------------------------------------------

void TqdTextFormatting::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdTextFormatting*>(Source)) {
    FBeforeSpace = S->FBeforeSpace;
    FLeftIndent = S->FLeftIndent;
    FRightIndent = S->FRightIndent;
    FFirstLineIndent = S->FFirstLineIndent;
    FLineSpacing = S->FLineSpacing;
    FAlignment = S->FAlignment;
    // The border is a member object, so its own Assign copies it and no pointer is shared with the
    // source.
    FBorder.Assign(&S->FBorder);
    return;
  }
  TPersistent::Assign(Source);
}

void TqdTableSettings::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdTableSettings*>(Source)) {
    // The factor given through SetNativeFactor is not among the fields copied here.
    FColumnWidth = S->FColumnWidth;
    FRowHeight = S->FRowHeight;
    FInternalMargin = S->FInternalMargin;
    FAutoAdjustColumnWidth = S->FAutoAdjustColumnWidth;
    FEnableTitle = S->FEnableTitle;
    FRepeatTitleRow = S->FRepeatTitleRow;
    FTitleHeight = S->FTitleHeight;
    return;
  }
  TPersistent::Assign(Source);
}
