// Drawing of text items on the page canvas: the background of the text cell, clipped text, and
// text turned about the top-left corner of its cell.
#include "qdCstGfxEng.h"

void TqdCustomGraphicsEngine::EncodeText(TqdTextItem* AObject) {
  TqdCustomDocumentEngine::EncodeText(AObject);
  TMetafileCanvas* Canvas = FMetafileCanvas.get();
  if (Canvas == nullptr) return;
  // Only the first line of an item is drawn; page information is known now.
  const std::u16string LS = ReplacePlaceHolders(AObject->GetLines()->Get(0), true);
  Canvas->SetFont(AObject->GetFont());

  TBrush* Brush = AObject->GetBrush();
  const TBrushStyle Style = Brush->GetStyle();
  if (Style == bsSolid || Style == bsClear || AObject->GetRotationAngle() != 0) {
    // A brush of the window colour leaves the glyphs over what is there; any other colour
    // fills the text cell behind them, a clear brush included.
    HDC DC = Canvas->GetHandle();
    if (ColorToRGB(Brush->GetColor()) == ColorToRGB(clWindow)) {
      SetBkMode(DC, TRANSPARENT);
    } else {
      SetBkMode(DC, OPAQUE);
      SetBkColor(DC, ColorToRGB(Brush->GetColor()));
    }
  } else {
    // A hatch or pattern behind unturned text: the measured cell painted with the brush.
    const TSize Size = TextSize(LS, AObject->GetFont());
    EncodeBackground(AObject->GetX(), AObject->GetY(), AObject->GetX() + Size.cx,
                     AObject->GetY() + Size.cy, nullptr, Brush);
    SetBkMode(Canvas->GetHandle(), TRANSPARENT);
  }
  Canvas->SetBrush(Brush);

  const int32_t X = qdRound(AObject->GetX());
  const int32_t Y = qdRound(AObject->GetY());
  if (AObject->GetIsClipRect()) {
    // Clipped text is drawn unturned, with the font as the item holds it.
    const TqdRect& Clip = AObject->GetClipRect();
    const RECT ClipRect = Rect(qdRound(Clip.Left), qdRound(Clip.Top), qdRound(Clip.Right),
                               qdRound(Clip.Bottom));
    ExtTextOutW(Canvas->GetHandle(), X, Y, ETO_CLIPPED, &ClipRect, LS.data(),
                static_cast<UINT>(LS.size()), nullptr);
    return;
  }
  SetCanvasTextRotation(AObject->GetRotationAngle());
  TextOutW(Canvas->GetHandle(), X, Y, LS.data(), static_cast<int>(LS.size()));
}

void TqdCustomGraphicsEngine::SetCanvasTextRotation(int32_t Angle) {
  TFont* Font = FMetafileCanvas->GetFont();
  LOGFONTW LogFont;
  if (GetObjectW(Font->GetHandle(), sizeof(LogFont), &LogFont) == 0) return;
  LogFont.lfEscapement = Angle * 10;
  LogFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  // The font takes the new logical font over and frees it.
  Font->SetHandle(CreateFontIndirectW(&LogFont));
}
