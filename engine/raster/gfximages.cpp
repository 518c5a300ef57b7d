// Drawing of image items on the page canvas (the prepared bitmap, an optional frame around it,
// an optional inclination about its top-left corner) and of the engine's own metafile items.
#include <cmath>
#include <memory>

#include <qd/qdCstGfxEng.h>

namespace {

// A new bitmap holding APicture with the sides of AFrame drawn around it in APen, PW pixels
// wide each; AOffsetX, AOffsetY receive where the picture starts inside it.
std::unique_ptr<TBitmap> FramedBitmap(TBitmap* APicture, TqdFrame* AFrame, TPen* APen,
                                      int32_t& AOffsetX, int32_t& AOffsetY) {
  const int32_t PW = APen->GetWidth();
  const int32_t Half = PW / 2;
  int32_t LWidth = APicture->GetWidth();
  int32_t LHeight = APicture->GetHeight();
  AOffsetX = 0;
  AOffsetY = 0;
  if (AFrame->GetIsLeft()) {
    AOffsetX = PW;
    LWidth += PW;
  }
  if (AFrame->GetIsTop()) {
    AOffsetY = PW;
    LHeight += PW;
  }
  if (AFrame->GetIsRight()) LWidth += PW;
  if (AFrame->GetIsBottom()) LHeight += PW;

  auto Framed = std::make_unique<TBitmap>(LWidth, LHeight);
  TCanvas* Canvas = Framed->GetCanvas();
  Canvas->SetPen(APen);
  if (AFrame->GetIsLeft()) {
    Canvas->MoveTo(Half, Half);
    Canvas->LineTo(Half, LHeight);
  }
  if (AFrame->GetIsTop()) {
    Canvas->MoveTo(Half, Half);
    Canvas->LineTo(LWidth, Half);
  }
  if (AFrame->GetIsRight()) {
    Canvas->MoveTo(LWidth - Half, Half);
    Canvas->LineTo(LWidth - Half, LHeight);
  }
  if (AFrame->GetIsBottom()) {
    Canvas->MoveTo(Half, LHeight - Half);
    Canvas->LineTo(LWidth, LHeight - Half);
  }
  Canvas->Draw(AOffsetX, AOffsetY, APicture);
  return Framed;
}

// Whether any of an image item can show on a page of APage's size. Unturned it covers its
// width and height (and the frame) from its corner; turned about that corner it stays within
// their sum of it.
bool MayShowOnPage(TqdImageItem* AObject, const TMetafile* APage) {
  const TPen* Pen = AObject->GetPen();
  const double Frame = AObject->GetSettings()->GetIsFrame() && Pen != nullptr
                           ? 2.0 * std::abs(Pen->GetWidth())
                           : 0.0;
  const double Width = std::abs(AObject->GetWidth()) + Frame + 1;
  const double Height = std::abs(AObject->GetHeight()) + Frame + 1;
  double Left = AObject->GetX() - 1, Top = AObject->GetY() - 1;
  double Right = AObject->GetX() + Width, Bottom = AObject->GetY() + Height;
  if (AObject->GetSettings()->GetInclination() % 360 != 0) {
    Left -= Width + Height;
    Top -= Width + Height;
    Right += Height;
    Bottom += Width;
  }
  return Right > 0 && Left < APage->GetWidth() && Bottom > 0 && Top < APage->GetHeight();
}

}  // namespace

void TqdCustomGraphicsEngine::EncodeImage(TqdImageItem* AObject) {
  TqdCustomDocumentEngine::EncodeImage(AObject);
  if (FMetafileCanvas == nullptr) return;
  // An item wholly beyond the page (an imported metafile may place hundreds there) is not
  // drawn: a bitmap of its size would be made and recorded for nothing.
  if (!MayShowOnPage(AObject, FMetafile.get())) return;
  // An item whose resource has been released has nothing to draw.
  std::unique_ptr<TBitmap> LBitmap2(GetImageAsBitmap(AObject));
  if (LBitmap2 == nullptr) return;
  double LX = AObject->GetX();
  double LY = AObject->GetY();
  if (AObject->GetSettings()->GetIsFrame()) {
    int32_t LOffsetX = 0, LOffsetY = 0;
    LBitmap2 = FramedBitmap(LBitmap2.get(), AObject->GetFrame(), AObject->GetPen(), LOffsetX,
                            LOffsetY);
    LX -= LOffsetX;
    LY -= LOffsetY;
  }
  // Drawn at another size when the page is scaled: smoothly when the picture itself was, unless
  // a transparent colour is to be masked out exactly.
  TGraphic* Picture = LBitmap2->GetTransparent() ? LBitmap2.get() : GetGraphicResource(AObject->GetIndexNo());
  const TqdPictureStretchMode Mode(FMetafileCanvas.get(), Picture, AObject->GetStretchMode());
  const int32_t Inclination = AObject->GetSettings()->GetInclination();
  if (Inclination % 360 != 0) {
    // Turned about the bitmap's top-left corner (the frame's outer corner when framed), which
    // stays at (LX, LY).
    std::unique_ptr<TBitmap> Rotated(
        GetRotatedBitmap(LBitmap2.get(), LX, LY, Inclination, GetBackgroundColor()));
    FMetafileCanvas->Draw(qdRound(LX), qdRound(LY), Rotated.get());
    return;
  }
  // Unturned, the bitmap's outer corner stands at the item's position: a frame's left and
  // top sides push the picture right and down.
  FMetafileCanvas->Draw(qdRound(AObject->GetX()), qdRound(AObject->GetY()), LBitmap2.get());
}

void TqdCustomGraphicsEngine::EncodeCustomItem(TqdDocumentItem* AObject) {
  TqdCustomDocumentEngine::EncodeCustomItem(AObject);
  auto* Item = dynamic_cast<TqdGfxMetafileItem*>(AObject);
  if (Item == nullptr || FMetafileCanvas == nullptr) return;
  TGraphic* Graphic = GetGraphicResource(Item->GetIndexNo());
  if (Graphic == nullptr) return;
  FMetafileCanvas->Draw(qdRound(Item->GetX()), qdRound(Item->GetY()), Graphic);
}
