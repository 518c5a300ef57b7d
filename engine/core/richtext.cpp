// Rich text: the formatted content of a rich edit control drawn through the control's page
// layout into a rectangle of the working page, continuing on new pages in the same rectangle.
#include <algorithm>
#include <cstdint>
#include <memory>

#include <qd/engine.h>
#include <qd/qdConsts3.h>
#include <qd/qdUtils3.h>
#include <qd/richedit.h>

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
  Range.chrg.cpMax = EndPos;
  int32_t Next = StartPos;
  for (;;) {
    // The part of the rectangle on the page: the layout fills only what the page shows, so no
    // line is cut at the page's edge and what does not fit continues on the next page.
    TMetafile Page;
    Page.SetWidth(FMetafile->GetWidth());
    Page.SetHeight(FMetafile->GetHeight());
    RECT OnPage = Twips;
    OnPage.Left = std::max<LONG>(OnPage.Left, 0);
    OnPage.Top = std::max<LONG>(OnPage.Top, 0);
    OnPage.Right = std::min(OnPage.Right, NativeToTwips(Page.GetWidth()));
    OnPage.Bottom = std::min(OnPage.Bottom, NativeToTwips(Page.GetHeight()));
    if (OnPage.Right <= OnPage.Left || OnPage.Bottom <= OnPage.Top) break;
    int32_t Drawn;
    {
      // Drawn on a metafile of its own, which becomes items of the page at the page's origin:
      // the rectangle is in page coordinates, whatever the band of the engine's canvas.
      TMetafileCanvas Canvas(&Page, nullptr);
      Range.hdc = Range.hdcTarget = Canvas.GetHandle();
      if (BackgroundColor != clWhite) {
        Canvas.GetBrush()->SetColor(BackgroundColor);
        Canvas.GetBrush()->SetStyle(bsSolid);
        Canvas.FillRect(Rect(TwipsToNative(OnPage.Left), TwipsToNative(OnPage.Top),
                             TwipsToNative(OnPage.Right), TwipsToNative(OnPage.Bottom)));
      }
      Range.rc = Range.rcPage = OnPage;
      Range.chrg.cpMin = Next;
      RichEdit->SetColor(BackgroundColor);
      Drawn = RichEdit->FormatRange(&Range, true);
    }
    ImportMetafile(0, 0, &Page);
    // Done when the range is drawn, when the control cannot lay it out, and when the page
    // took nothing (the next page would not either).
    if (!FIsDocumentStarted || Drawn == -1 || Drawn >= End || Drawn <= Next) break;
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
