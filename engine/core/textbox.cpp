// Text boxes: a text wrapped into a rectangle when it is recorded, drawn with a frame line on
// the sides asked for, a background, and its lines aligned inside the frame's margin. The
// line layout is shared with the cells of tables.
#include <algorithm>
#include <cmath>
#include <memory>

#include <qd/engine.h>
#include <qd/items.h>
#include <qd/qdDocUtils.h>

void TqdCustomDocumentEngine::TextBox(const TqdRect& TextRect, const std::u16string& Text,
                                      TqdHAlignment HAlignment, TqdVAlignment VAlignment) {
  if (!CanRecordText()) return;
  FNoSorting = false;
  TqdRect Box = NativeRect(TextRect);
  Box.Left += FBandRect.Left;
  Box.Top += FBandRect.Top;
  if (!IsDocumentItemInRange(Box.Left, Box.Top)) return;
  Box.Right = std::min(Box.Right + FBandRect.Left, FBandRect.Right);
  Box.Bottom = std::min(Box.Bottom + FBandRect.Top, FBandRect.Bottom);

  auto Item = std::make_unique<TqdTextBoxItem>();
  Item->SetX(Box.Left);
  Item->SetY(Box.Top);
  Item->SetFont(FFont.get());
  Item->SetBrush(FBrush.get());
  Item->SetPen(FPen.get());
  Item->SetFrame(FFrame.get());
  Item->SetBoxWidth(Box.Right - Box.Left);
  Item->SetBoxheight(Box.Bottom - Box.Top);
  Item->SetHAlign(HAlignment);
  Item->SetVAlign(VAlignment);
  const TqdRect Margin = Item->GetFrame()->GetInternalMargin();
  const double LineWidth = Item->GetBoxWidth() - Margin.Left - Margin.Right;
  // Page information stays in the text: it is replaced line by line when the box is drawn.
  WrapTextIntoLines(ReplacePlaceHolders(Text, false), LineWidth, LineWidth, Item->GetLines(), false,
                    Item->GetFont());
  AddDocumentItem(Item.release());
}

void TqdCustomDocumentEngine::EncodeTextBox(TqdTextBoxItem* AObject) {
  const double X = AObject->GetX(), Y = AObject->GetY();
  const double W = AObject->GetBoxWidth(), H = AObject->GetBoxheight();
  TqdFrame* Frame = AObject->GetFrame();
  TPen* Pen = AObject->GetPen();
  // The background first: painted over them, it would hide the left and top frame lines.
  EncodeBackground(X, Y, X + W, Y + H, Pen, AObject->GetBrush());
  if (Frame->GetIsLeft()) EncodeLine(X, Y, X, Y + H, Pen);
  if (Frame->GetIsTop()) EncodeLine(X, Y, X + W, Y, Pen);
  if (Frame->GetIsRight()) EncodeLine(X + W, Y, X + W, Y + H, Pen);
  if (Frame->GetIsBottom()) EncodeLine(X, Y + H, X + W, Y + H, Pen);

  // The lines are drawn over the background, with a clear brush; the item keeps its own.
  TBrush* Brush = AObject->GetBrush();
  const TBrushStyle Style = Brush->GetStyle();
  Brush->SetStyle(bsClear);
  ProcessTextRect(AObject, AObject->GetHAlign(), AObject->GetVAlign(), W, H,
                  Frame->GetInternalMargin());
  Brush->SetStyle(Style);
}

void TqdCustomDocumentEngine::ProcessTextRect(TqdTextItem* ATextItem, TqdHAlignment HAlign,
                                              TqdVAlignment VAlign, double MaxWidth,
                                              double MaxHeight, const TqdRect& Margin) {
  TqdTextItem Line;
  Line.SetFont(ATextItem->GetFont());
  Line.SetBrush(ATextItem->GetBrush());
  Line.SetTextEffects(ATextItem->GetTextEffects());
  Line.SetRotationAngle(ATextItem->GetRotationAngle());
  Line.SetAlignment(ATextItem->GetAlignment());
  TFont* Font = Line.GetFont();

  const double InnerWidth = MaxWidth - Margin.Left - Margin.Right;
  const double InnerHeight = MaxHeight - Margin.Top - Margin.Bottom;
  const double LH = LineHeight(Font);
  if (LH <= 0) return;
  TWideStrings* Lines = ATextItem->GetLines();
  const int32_t Drawn = std::clamp(qdRound(InnerHeight / LH), 0, Lines->Count());

  double Top = ATextItem->GetY() + Margin.Top;
  if (VAlign == vaCenter)
    Top = ATextItem->GetY() + (InnerHeight - Drawn * LH) / 2;
  else if (VAlign == vaBottom)
    Top = ATextItem->GetY() + InnerHeight - Drawn * LH;

  for (int32_t I = 0; I < Drawn; ++I) {
    // Aligned as it is drawn: with the page information of this page, and without the CR LF
    // of a hard break.
    std::u16string Text = ReplacePlaceHolders(RemoveTerminalCRLF(Lines->Get(I)), true);
    double Left = ATextItem->GetX() + Margin.Left;
    if (HAlign == haRight)
      Left += InnerWidth - TextSize(Text, Font).cx;
    else if (HAlign == haCenter)
      Left += (InnerWidth - TextSize(Text, Font).cx) / 2;
    else if (HAlign == haJustify && I < Lines->Count() - 1)
      Text = GetJustifiedText(Text, Font, InnerWidth);
    Line.GetLines()->Clear();
    Line.GetLines()->Add(Text);
    Line.SetX(Left);
    Line.SetY(Top);
    EncodeText(&Line);
    Top += TextSize(Text, Font).cy;
  }
}
