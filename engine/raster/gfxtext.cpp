// Drawing of text items on the page canvas: the background of the text cell, clipped text, and
// text turned about the top-left corner of its cell.
#include <algorithm>

#include <qd/qdCstGfxEng.h>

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
  const std::vector<int> Advances = DeviceAdvances(AObject->GetCharSpaceArray(), LS.size());
  const int* Dx = Advances.empty() ? nullptr : Advances.data();
  if (AObject->GetIsClipRect()) {
    // Clipped text is drawn unturned, with the font as the item holds it.
    const TqdRect& Clip = AObject->GetClipRect();
    const RECT ClipRect = Rect(qdRound(Clip.Left), qdRound(Clip.Top), qdRound(Clip.Right),
                               qdRound(Clip.Bottom));
    ExtTextOutW(Canvas->GetHandle(), X, Y, ETO_CLIPPED, &ClipRect, LS.data(),
                static_cast<UINT>(LS.size()), Dx);
    return;
  }
  SetCanvasTextRotation(AObject->GetRotationAngle());
  ExtTextOutW(Canvas->GetHandle(), X, Y, 0, nullptr, LS.data(), static_cast<UINT>(LS.size()), Dx);
}

std::vector<int> TqdCustomGraphicsEngine::DeviceAdvances(const std::vector<double>& AAdvances,
                                                         size_t ACount) {
  // Advances that belong to other text (page information put in since) are not used.
  std::vector<int> Result;
  if (AAdvances.size() != ACount) return Result;
  // Whole pixels by the rounded running sum, so that the run keeps its length.
  double Sum = 0;
  int32_t Placed = 0;
  for (double Advance : AAdvances) {
    Sum += Advance;
    const int32_t Next = qdRound(std::clamp(Sum, -1e9, 1e9));
    Result.push_back(Next - Placed);
    Placed = Next;
  }
  return Result;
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
