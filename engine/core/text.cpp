// Text output: the current rotation and alignment, the text calls that record text items, the
// measurement of text on the screen, and the text encoders (the core's draw nothing).
#include <cmath>

#include <qd/engine.h>
#include <qd/items.h>
#include <qd/qdDocUtils.h>
#include <qd/qdConsts3.h>

namespace {

// The length of the character at Pos: two code units for a surrogate pair, else one.
size_t CharLength(const std::u16string& Text, size_t Pos) {
  const char16_t C = Text[Pos];
  const bool Pair = C >= 0xD800 && C <= 0xDBFF && Pos + 1 < Text.size() &&
                    Text[Pos + 1] >= 0xDC00 && Text[Pos + 1] <= 0xDFFF;
  return Pair ? 2 : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rotation and alignment
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::SetTextRotation(int32_t Angle) { FTextRotationAngle = Angle % 360; }

void TqdCustomDocumentEngine::SetTextAlignment(TqdHAlignment Alignment) {
  FTextAlignment = Alignment;
}

// ---------------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------------

bool TqdCustomDocumentEngine::CanRecordText() const {
  return FIsDocumentStarted && FCapabilities.Contains(ckText) && FItemsToRender.Contains(irText);
}

TqdTextItem* TqdCustomDocumentEngine::RecordTextItem(double X, double Y,
                                                     const std::u16string& Text) {
  FNoSorting = false;
  return RecordNativeTextItem(NativeXPos(X) + FBandRect.Left, NativeYPos(Y) + FBandRect.Top, Text);
}

TqdTextItem* TqdCustomDocumentEngine::RecordNativeTextItem(double NativeX, double NativeY,
                                                           const std::u16string& Text) {
  // Only the anchor is tested: text that starts inside and runs past the edge stays whole.
  if (!IsDocumentItemInRange(NativeX, NativeY)) return nullptr;
  auto* Item = new TqdTextItem;
  Item->SetX(NativeX);
  Item->SetY(NativeY);
  Item->GetLines()->Add(Text);
  Item->SetFont(FFont.get());
  Item->SetBrush(FBrush.get());
  Item->SetRotationAngle(FTextRotationAngle);
  Item->SetAlignment(FTextAlignment);
  Item->SetTextEffects(FTextEffects.get());
  Item->SetBiDiMode(FBiDiMode);
  FTextItem = Item;
  return Item;
}

void TqdCustomDocumentEngine::TextOut(double X, double Y, const std::u16string& Text) {
  if (!CanRecordText()) return;
  if (TqdTextItem* Item = RecordTextItem(X, Y, Text)) AddDocumentItem(Item);
}

void TqdCustomDocumentEngine::TextRect(const TqdRect& Rect, double X, double Y,
                                       const std::u16string& Text) {
  if (!CanRecordText()) return;
  TqdTextItem* Item = RecordTextItem(X, Y, Text);
  if (Item == nullptr) return;
  // The clip rectangle is given in the same frame as the position, so it moves with the band
  // origin too; otherwise text in a band that does not start at the page corner would be
  // clipped against a rectangle elsewhere on the page.
  const TqdRect Clip = NativeRect(Rect);
  Item->SetIsClipRect(true);
  Item->SetClipRect(qdRect(Clip.Left + FBandRect.Left, Clip.Top + FBandRect.Top,
                           Clip.Right + FBandRect.Left, Clip.Bottom + FBandRect.Top));
  AddDocumentItem(Item);
}

void TqdCustomDocumentEngine::TextOutV(double X, double Y, const std::u16string& Text,
                                       bool TopDown) {
  const double RadAngle = DegreesToRadians(FTextRotationAngle);
  const double LHeight = TextHeight(Text);
  const double Direction = TopDown ? 1.0 : -1.0;
  for (size_t Pos = 0; Pos < Text.size();) {
    const size_t Length = CharLength(Text, Pos);
    TextOut(X, Y, Text.substr(Pos, Length));
    Y += Direction * LHeight * std::cos(RadAngle);
    X += Direction * LHeight * std::sin(RadAngle);
    Pos += Length;
  }
}

// ---------------------------------------------------------------------------------------------
// Measurement
// ---------------------------------------------------------------------------------------------

TSize TqdCustomDocumentEngine::TextSize(const std::u16string& Text, TFont* AFont) {
  if (AFont == nullptr) AFont = FFont.get();
  if (Text.empty()) {
    TSize Result = ::TextSize(u" ", AFont);
    Result.cx = 1;
    return Result;
  }
  return ::TextSize(RemoveTerminalCRLF(Text), AFont);
}

TSize TqdCustomDocumentEngine::TextSize(const std::string& Text, TFont* AFont) {
  return TextSize(AnsiToWide(Text), AFont);
}

double TqdCustomDocumentEngine::TextWidth(const std::u16string& Text) {
  if (Text.empty() || Text[0] == NUL) return 0;
  return TextSize(Text, FFont.get()).cx / NativeXPos(1);
}

double TqdCustomDocumentEngine::TextHeight(const std::u16string& Text) {
  return TextSize(Text, FFont.get()).cy / NativeYPos(1);
}

// ---------------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::EncodeText(TqdTextItem*) {}

