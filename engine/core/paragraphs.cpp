// Paragraphs: flowing text laid out in the width of the band, below what was laid out before it
// there, with the indents, spacing and alignment of the text formatting. Text that runs past
// the bottom of the band moves into continuation paragraphs, which EndPara places on the pages
// that follow.
#include <algorithm>
#include <cmath>
#include <memory>

#include <qd/engine.h>
#include <qd/items.h>
#include <qd/qdDocUtils.h>

namespace {

// A length of AFormatting (which reads in its own unit) in native units.
double NativeLength(double Value, const TqdTextFormatting* AFormatting) {
  return Value * AFormatting->GetNativeFactor();
}

// The last ACount lines of ALines, removed from it and joined: the lines keep their trailing
// blanks and line breaks, so the join gives back their text.
std::u16string TakeLastLines(TWideStrings* ALines, int32_t ACount) {
  std::u16string Text;
  const int32_t First = ALines->Count() - ACount;
  for (int32_t I = First; I < ALines->Count(); ++I) Text += ALines->Get(I);
  while (ALines->Count() > First) ALines->Delete(ALines->Count() - 1);
  return Text;
}

}  // namespace

void TqdCustomDocumentEngine::SetTextFormatting(TqdTextFormatting* Value) {
  if (Value == nullptr) return;
  FTextFormatting->SetLineSpacing(Value->GetLineSpacing());
  FTextFormatting->SetAlignment(Value->GetAlignment());
  FTextFormatting->SetBorder(Value->GetBorder());
  FTextFormatting->SetBeforeSpace(Value->GetBeforeSpace());
  FTextFormatting->SetLeftIndent(Value->GetLeftIndent());
  FTextFormatting->SetRightIndent(Value->GetRightIndent());
  FTextFormatting->SetFirstLineIndent(Value->GetFirstLineIndent());
}

TqdParagraphItem* TqdCustomDocumentEngine::NewParagraphItem(double Y) {
  auto* Item = new TqdParagraphItem;
  Item->SetX(FBandRect.Left);
  Item->SetY(Y);
  Item->SetSettings(FTextFormatting.get());
  Item->SetFont(FFont.get());
  Item->SetBrush(FBrush.get());
  Item->SetTextEffects(FTextEffects.get());
  const TqdTextFormatting* Settings = Item->GetSettings();
  Item->SetWidth(FBandRect.Right - Item->GetX() - Settings->GetRightIndent() -
                 Settings->GetLeftIndent());
  Item->SetHeight(FBandRect.Bottom - Y);
  return Item;
}

double TqdCustomDocumentEngine::ParagraphLinesHeight(TqdParagraphItem* AItem) {
  return LineHeight(AItem->GetFont()) * AItem->GetLines()->Count() *
         AItem->GetSettings()->GetLineSpacing();
}

void TqdCustomDocumentEngine::DiscardParagraph() {
  if (FIsParagraphStarted) FreeAndNil(FParagraphItem);
  for (TqdParagraphItem*& Continuation : FParaItem) FreeAndNil(Continuation);
  FParaItem.clear();
  FIsParaStarted.assign(1, false);
  FIsParagraphStarted = false;
}

void TqdCustomDocumentEngine::BeginPara() {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  // A paragraph begun while another is open replaces it.
  DiscardParagraph();
  FCurrentOffsetY += NativeLength(FTextFormatting->GetBeforeSpace(), FTextFormatting.get());
  // Nothing can be laid out in a band without width or height; looking for room on later
  // pages would never end.
  if (FBandRect.Right <= FBandRect.Left || FBandRect.Bottom <= FBandRect.Top) return;
  double Y = FBandRect.Top + FCurrentOffsetY;
  if (!std::isfinite(Y)) return;
  // A paragraph pushed below the content band starts on a later page, one page per band
  // height of overflow; the overflow is taken up on that page, so that what follows the
  // paragraph there comes below it. A band repeated on every page has no later page: what
  // does not fit there is dropped as the text is poured in.
  while (FBandType == btContent && !IsDocumentItemInRange(FBandRect.Left, Y)) {
    const double Overflow = std::abs(Y - FBandRect.Bottom);
    NewPage();
    if (!FIsDocumentStarted) return;
    FCurrentOffsetY += Overflow;
    Y = FBandRect.Top + FCurrentOffsetY;
  }
  FParagraphItem = NewParagraphItem(Y);
  FIsParagraphStarted = true;
}

void TqdCustomDocumentEngine::BeginPara(double Y) {
  if (!FIsDocumentStarted || !std::isfinite(Y) || Y < 0) return;
  const double Offset = NativeYPos(Y);
  if (!std::isfinite(Offset)) return;
  FCurrentOffsetY = Offset;
  BeginPara();
}

double TqdCustomDocumentEngine::TextOut(const std::u16string& Text) {
  if (!CanRecordText() || !FIsParagraphStarted) return 0;
  FNoSorting = false;
  const double F = FNativeConversionFactor;
  auto Pour = [this](TqdParagraphItem* ATarget, const std::u16string& AText) {
    const double Width = ATarget->GetWidth();
    WrapTextIntoLines(ReplacePlaceHolders(AText, false), Width,
                      Width - ATarget->GetSettings()->GetFirstLineIndent(), ATarget->GetLines(),
                      false, ATarget->GetFont());
  };
  auto FreeHeight = [this](TqdParagraphItem* AItem) {
    return AItem->GetHeight() - ParagraphLinesHeight(AItem);
  };

  // The text goes to the piece waiting last: the paragraph itself or its last continuation.
  size_t N = FParaItem.size();
  TqdParagraphItem* Target = N == 0 ? FParagraphItem : FParaItem.back();
  Pour(Target, Text);
  double Free = FreeHeight(Target);
  while (Free <= 0) {
    TqdParagraphItem* Previous = N == 0 ? FParagraphItem : FParaItem[N - 1];
    TWideStrings* Lines = Previous->GetLines();
    const double A = LineHeight(FFont.get()) * Previous->GetSettings()->GetLineSpacing();
    const double Overflow = A > 0 ? std::ceil(std::abs(Free) / A) : Lines->Count();
    const int32_t M = static_cast<int32_t>(std::min<double>(Overflow, Lines->Count()));
    // A continuation hands on one line more than its overflow, but keeps at least one line:
    // a piece that handed on everything would come back unchanged, without end.
    int32_t Moved = N == 0 ? M : M + 1;
    if (N > 0 && Moved >= Lines->Count()) Moved = M;
    const double FreshBand = FBandRect.Bottom - FBandRect.Top;
    const bool LineFitsBand =
        FreshBand - LineHeight(FFont.get()) * FTextFormatting->GetLineSpacing() >= 0;
    const bool Progress = N == 0 || Moved < Lines->Count();
    const std::u16string MovedText = TakeLastLines(Lines, Moved);
    // A band repeated on every page cannot continue on another page; nor can text that would
    // not fit a whole band either: the lines that do not fit are dropped.
    if (FBandType != btContent || !LineFitsBand || !Progress) return -1 / F;
    auto* Continuation = NewParagraphItem(FBandRect.Top);
    FParaItem.push_back(Continuation);
    FIsParaStarted.assign(FParaItem.size(), true);
    FIsParaStarted.push_back(false);
    Pour(Continuation, MovedText);
    Free = FreeHeight(Continuation);
    ++N;
  }
  return Free / F;
}

void TqdCustomDocumentEngine::EndPara() {
  if (!FIsDocumentStarted || !FIsParagraphStarted) return;
  TqdParagraphItem* Item = FParagraphItem;
  Item->SetHeight(ParagraphLinesHeight(Item));
  FCurrentOffsetY += Item->GetHeight();
  FIsParagraphStarted = false;
  AddDocumentItem(Item);

  std::vector<std::unique_ptr<TqdParagraphItem>> Continuations(FParaItem.begin(), FParaItem.end());
  FParaItem.clear();
  FIsParaStarted.assign(1, false);
  if (!FIsAutoPaginate) return;
  TqdParagraphItem* Last = nullptr;
  for (auto& Continuation : Continuations) {
    NewPage();
    if (!FIsDocumentStarted) return;
    Last = Continuation.get();
    AddDocumentItem(Continuation.release());
  }
  if (Last == nullptr) return;
  Last->SetHeight(ParagraphLinesHeight(Last));
  FCurrentOffsetY += Last->GetHeight();
}

void TqdCustomDocumentEngine::EncodeParagraph(TqdParagraphItem* AObject) {
  TqdTextItem Line;
  Line.SetFont(AObject->GetFont());
  Line.SetBrush(AObject->GetBrush());
  Line.SetTextEffects(AObject->GetTextEffects());
  TFont* Font = Line.GetFont();
  const TqdTextFormatting* Settings = AObject->GetSettings();
  const double H = LineHeight(Font);
  const double BaseLeft = AObject->GetX() + Settings->GetLeftIndent();
  TWideStrings* Lines = AObject->GetLines();
  for (int32_t I = 0; I < Lines->Count(); ++I) {
    // Every piece of a paragraph starts with the first-line indent.
    const double Indent = I == 0 ? Settings->GetFirstLineIndent() : 0;
    double Left = BaseLeft + Indent;
    const double Width = AObject->GetWidth() - Indent;
    // Aligned as it is drawn: with the page information of this page, and without the CR LF
    // of a hard break.
    std::u16string Text = ReplacePlaceHolders(RemoveTerminalCRLF(Lines->Get(I)), true);
    switch (Settings->GetAlignment()) {
      case haRight:
        Left += Width - TextSize(Text, Font).cx;
        Line.SetAlignment(haRight);
        break;
      case haCenter:
        Left += (Width - TextSize(Text, Font).cx) / 2;
        Line.SetAlignment(haCenter);
        break;
      case haJustify:
        if (I < Lines->Count() - 1) Text = GetJustifiedText(Text, Font, Width);
        Line.SetAlignment(haJustify);
        break;
      case haLeft:
      case haGeneral:
        break;
    }
    Line.GetLines()->Clear();
    Line.GetLines()->Add(Text);
    Line.SetX(Left);
    // Lines are evenly spaced, whatever their own height.
    Line.SetY(AObject->GetY() + I * H * Settings->GetLineSpacing());
    EncodeText(&Line);
  }
}
