// Rich text: the formatted content of a rich edit control drawn onto the working page's
// canvas through the control's page layout, continuing on new pages in the same rectangle.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine.h"
#include "qdConsts3.h"
#include "qdUtils3.h"
#include "richedit.h"

namespace {

constexpr int64_t TwipsPerInch = 1440;

// A length in native units (screen pixels) as whole twips: rounded to the pixel first.
LONG NativeToTwips(double Native) {
  const int64_t Twips = int64_t{qdRound(Native)} * TwipsPerInch / CPixelsPerInch;
  return static_cast<LONG>(std::clamp<int64_t>(Twips, INT32_MIN / 2, INT32_MAX / 2));
}

LONG TwipsToNative(LONG Twips) { return qdRound(static_cast<double>(Twips) * CPixelsPerInch / TwipsPerInch); }

}  // namespace

void TqdCustomDocumentEngine::DrawRichText(TRichEdit* RichEdit, double ALeft, double ATop,
                                           double ARight, double ABottom, int32_t StartPos,
                                           int32_t EndPos, TColor BackgroundColor) {
  if (!FIsDocumentStarted || FCanvas == nullptr || RichEdit == nullptr) return;
  RECT Twips;
  Twips.Left = NativeToTwips(NativeXPos(ALeft));
  Twips.Top = NativeToTwips(NativeYPos(ATop));
  Twips.Right = Twips.Left + NativeToTwips(NativeXPos(ARight - ALeft));
  Twips.Bottom = Twips.Top + NativeToTwips(NativeYPos(ABottom - ATop));
  const int32_t Length = RichEdit->GetTextLength();
  const int32_t End = EndPos == -1 ? Length : std::min(EndPos, Length);

  FORMATRANGE Range;
  Range.rcPage = Twips;
  Range.chrg.cpMax = EndPos;
  int32_t Next = StartPos;
  for (;;) {
    Range.hdc = Range.hdcTarget = FCanvas->GetHandle();
    if (BackgroundColor != clWhite) {
      FCanvas->GetBrush()->SetColor(BackgroundColor);
      FCanvas->GetBrush()->SetStyle(bsSolid);
      FCanvas->FillRect(Rect(TwipsToNative(Twips.Left), TwipsToNative(Twips.Top),
                             TwipsToNative(Twips.Right), TwipsToNative(Twips.Bottom)));
    }
    Range.rc = Twips;
    Range.chrg.cpMin = Next;
    RichEdit->SetColor(BackgroundColor);
    const int32_t Drawn = RichEdit->FormatRange(&Range, true);
    // Done when the range is drawn, when the control cannot lay it out, and when the page
    // took nothing (the next page would not either).
    if (Drawn == -1 || Drawn >= End || Drawn <= Next) break;
    RichEdit->FormatRange(nullptr, false);
    NewPage();
    if (!FIsDocumentStarted || FCanvas == nullptr) return;  // the new page ended the document
    Next = Drawn;
  }
  RichEdit->FormatRange(nullptr, false);
}

void TqdCustomDocumentEngine::ExportRichText(const std::u16string& FileName, double ALeft,
                                             double ATop, double ARight, double ABottom,
                                             int32_t StartPos, int32_t EndPos,
                                             TColor BackgroundColor) {
  const std::unique_ptr<TRichEdit> RichEdit = std::make_unique<TRichEdit>(this);
  RichEdit->GetLines()->LoadFromFile(FileName);
  DrawRichText(RichEdit.get(), ALeft, ATop, ARight, ABottom, StartPos, EndPos, BackgroundColor);
}

void TqdCustomDocumentEngine::ExportRichText(TStream* Stream, double ALeft, double ATop,
                                             double ARight, double ABottom, int32_t StartPos,
                                             int32_t EndPos, TColor BackgroundColor) {
  if (Stream == nullptr) return;
  const std::unique_ptr<TRichEdit> RichEdit = std::make_unique<TRichEdit>(this);
  Stream->SetPosition(0);
  RichEdit->GetLines()->LoadFromStream(Stream);
  DrawRichText(RichEdit.get(), ALeft, ATop, ARight, ABottom, StartPos, EndPos, BackgroundColor);
}
