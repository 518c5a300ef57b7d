// Images: the image resource list of the open document, the image calls that record image
// items (sized by the image settings), direct JPEG items, the bitmap an image item is drawn
// from, and the image encoders (the core's draw nothing).
#include <algorithm>
#include <cmath>
#include <memory>

#include <qd/engine.h>
#include <qd/items.h>
#include <qd/qdConsts3.h>
#include <qd/qdDocResStrs.h>
#include <qd/qdDocUtils.h>

namespace {

struct TImageSize {
  double Width = 0;
  double Height = 0;
};

// The size at which a picture of LW x LH pixels is shown in a rectangle of LDW x LDH when it
// is not sized automatically: stretched (keeping its proportions when asked), shrunk to the
// rectangle when it is larger, else its own size.
TImageSize FitImage(TqdImageSettings* Settings, double LW, double LH, double LDW, double LDH) {
  const bool Larger = LW > LDW || LH > LDH;
  const bool Keep = Settings->GetKeepAspectRatio();
  if (Settings->GetStretch() || (Keep && Larger)) {
    if (!Keep || LW <= 0 || LH <= 0) return {LDW, LDH};
    const double LAspectRatio = LW / LH;
    if (LW > LH) {
      if (LDW / LAspectRatio > LDH) return {LDH * LAspectRatio, LDH};
      return {LDW, LDW / LAspectRatio};
    }
    if (LDH * LAspectRatio > LDW) return {LDW, LDW / LAspectRatio};
    return {LDH * LAspectRatio, LDH};
  }
  if (Larger) return {LDW, LDH};
  return {LW, LH};
}

}  // namespace

bool TqdCustomDocumentEngine::CanRecordImage() const {
  return FIsDocumentStarted && FCapabilities.Contains(ckImage) && FItemsToRender.Contains(irImage);
}

// ---------------------------------------------------------------------------------------------
// The resource list
// ---------------------------------------------------------------------------------------------

int32_t TqdCustomDocumentEngine::AddImageAsResource(TGraphic* AGraphic) {
  return AddImageAsResource(AGraphic, true);
}

int32_t TqdCustomDocumentEngine::AddImageAsResource(TGraphic* AGraphic, bool AResource) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(ckImage)) return -1;
  FPreferences->SetUseImagesAsResources(AResource);
  auto Unsupported = [this] {
    ReportError(EUnsupportedGraphics(SUnknownGraphicsFormat));
    return -1;
  };
  if (AGraphic == nullptr) return Unsupported();
  // A copy of the caller's graphic in its own class: a JPEG image keeps its encoded data.
  std::unique_ptr<TGraphic> Copy;
  try {
    Copy.reset(AGraphic->NewEmpty());
    Copy->Assign(AGraphic);
  } catch (...) {
    return Unsupported();
  }
  FImageResourceList.push_back(Copy.release());
  return static_cast<int32_t>(FImageResourceList.size()) - 1;
}

TGraphic* TqdCustomDocumentEngine::GetGraphicResource(int32_t Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FImageResourceList.size()) return nullptr;
  return dynamic_cast<TGraphic*>(FImageResourceList[Index]);
}

void TqdCustomDocumentEngine::FreeImageResourceList() {
  // A stream belongs to its image-stream item: it is let go, never freed here.
  FreeJpegImageResource();
  for (TObject*& Entry : FImageResourceList) FreeAndNil(Entry);
}

void TqdCustomDocumentEngine::FreeJpegImageResource() {
  for (TObject*& Entry : FImageResourceList)
    if (dynamic_cast<TStream*>(Entry) != nullptr) Entry = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Image items
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::DrawImage(double X, double Y, TGraphic* AGraphic) {
  if (!CanRecordImage()) return;
  const double Left = NativeXPos(X), Top = NativeYPos(Y);
  const int32_t Index = AddImageAsResource(AGraphic, FPreferences->GetUseImagesAsResources());
  const TGraphic* Graphic = GetGraphicResource(Index);
  if (Graphic == nullptr) return;
  // The picture's pixels are meant at the input resolution.
  const double Right = Left + static_cast<double>(Graphic->GetWidth()) * CPixelsPerInch / FInputXRes;
  const double Bottom = Top + static_cast<double>(Graphic->GetHeight()) * CPixelsPerInch / FInputYRes;
  CreateImageItem(qdRect(Left, Top, Right, Bottom), Index);
}

void TqdCustomDocumentEngine::DrawImage(const TqdRect& ImageRect, TGraphic* AGraphic) {
  if (!CanRecordImage()) return;
  const TqdRect Rect = NativeRect(ImageRect);
  CreateImageItem(Rect, AddImageAsResource(AGraphic, FPreferences->GetUseImagesAsResources()));
}

void TqdCustomDocumentEngine::DrawImage(const TqdRect& ImageRect, int32_t Index) {
  if (!CanRecordImage()) return;
  CreateImageItem(NativeRect(ImageRect), Index);
}

void TqdCustomDocumentEngine::CreateImageItem(const TqdRect& ImageRect, int32_t Index) {
  const TqdRect Rect = qdRect(ImageRect.Left + FBandRect.Left, ImageRect.Top + FBandRect.Top,
                              ImageRect.Right + FBandRect.Left, ImageRect.Bottom + FBandRect.Top);
  // A released entry or the stream of a direct-JPEG item is no graphic to show.
  TGraphic* LGraphic = GetGraphicResource(Index);
  if (LGraphic == nullptr || !IsDocumentItemInRange(Rect.Left, Rect.Top)) return;
  auto Item = std::make_unique<TqdImageItem>(Rect);
  Item->SetSettings(FImageSettings.get());
  TqdImageSettings* Settings = Item->GetSettings();
  const double LW = LGraphic->GetWidth(), LH = LGraphic->GetHeight();
  if (Settings->GetAutoSize()) {
    // A source resolution of 0 (or any other not positive value) means the screen's pixels.
    const int32_t SourceDPI = Settings->GetSourceDPI();
    const double Scale = SourceDPI > 0 ? static_cast<double>(CPixelsPerInch) / SourceDPI : 1.0;
    Item->SetWidth(LW * Scale);
    Item->SetHeight(LH * Scale);
    Item->SetDisplayRect(qdRect(Item->GetX(), Item->GetY(), Item->GetX() + Item->GetWidth(),
                                Item->GetY() + Item->GetHeight()));
  } else {
    const double LDW = Item->GetWidth(), LDH = Item->GetHeight();
    const TImageSize Size = FitImage(Settings, LW, LH, LDW, LDH);
    Item->SetWidth(qdRound(Size.Width));
    Item->SetHeight(qdRound(Size.Height));
    if (Settings->GetCenter()) {
      Item->SetX(Item->GetX() + (LDW - Size.Width) / 2);
      Item->SetY(Item->GetY() + (LDH - Size.Height) / 2);
    }
  }
  if (FImageSettings->GetIsFrame()) {
    Item->SetFrame(FFrame.get());
    Item->SetPen(FPen.get());
  }
  Item->SetBrush(FBrush.get());
  Item->SetIndexNo(Index);
  FImageItem = Item.get();
  AddDocumentItem(Item.release());
}

TBitmap* TqdCustomDocumentEngine::GetImageAsBitmap(TqdImageItem* AImageObject) {
  TGraphic* LGraphic = GetGraphicResource(AImageObject->GetIndexNo());
  if (LGraphic == nullptr) return nullptr;
  TqdImageSettings* Settings = AImageObject->GetSettings();
  const double Width = AImageObject->GetWidth(), Height = AImageObject->GetHeight();
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(Settings->GetImagePixelFormat());
  Bitmap->SetSize(qdRound(Width), qdRound(Height));
  TCanvas* Canvas = Bitmap->GetCanvas();
  Canvas->SetBrush(AImageObject->GetBrush());
  Canvas->FillRect(Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight()));
  if (Settings->GetTransparent()) {
    // The picture is combined with the brush-coloured background, and the brush colour is
    // left unpainted when the bitmap is drawn on the page.
    Canvas->SetCopyMode(SRCAND);
    Bitmap->SetTransparentColor(AImageObject->GetBrush()->GetColor());
    Bitmap->SetTransparent(true);
  }
  const TqdPictureStretchMode Mode(Canvas, LGraphic, AImageObject->GetStretchMode());
  if (Settings->GetAutoSize() || Settings->GetStretch())
    Canvas->StretchDraw(Rect(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight()), LGraphic);
  else if (Settings->GetCenter())
    Canvas->Draw(qdRound((Width - LGraphic->GetWidth()) / 2),
                 qdRound((Height - LGraphic->GetHeight()) / 2), LGraphic);
  else
    Canvas->Draw(0, 0, LGraphic);
  return Bitmap.release();
}

// ---------------------------------------------------------------------------------------------
// Direct JPEG items
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::DrawJPEGDirect(const TqdRect& ARect, int32_t AImagePixelWidth,
                                             int32_t AImagePixelHeight, TStream* AStream) {
  if (!CanRecordImage() || AStream == nullptr) return;
  // Placed as given: not moved by the band origin and not tested against the band.
  const TqdRect Rect = NativeRect(ARect);
  auto Item = std::make_unique<TqdImageStream>(Rect);
  Item->SetX(Rect.Left);
  Item->SetY(Rect.Top);
  Item->SetDisplayRect(Rect);
  Item->GetStream()->CopyFrom(AStream, 0);
  Item->SetImageWidth(AImagePixelWidth);
  Item->SetImageHeight(AImagePixelHeight);
  Item->SetSettings(FImageSettings.get());
  // The list refers to the item's stream; the item owns it.
  FImageResourceList.push_back(Item->GetStream());
  Item->SetIndexNo(static_cast<int32_t>(FImageResourceList.size()) - 1);
  FImageStream = Item.get();
  AddDocumentItem(Item.release());
}

void TqdCustomDocumentEngine::DrawJPEGDirect(const TqdRect& ImageRect, TGraphic* AGraphic) {
  if (!CanRecordImage() || AGraphic == nullptr) return;
  TMemoryStream Stream;
  AGraphic->SaveToStream(&Stream);
  DrawJPEGDirect(ImageRect, AGraphic->GetWidth(), AGraphic->GetHeight(), &Stream);
}

// ---------------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::EncodeImage(TqdImageItem*) {}
void TqdCustomDocumentEngine::EncodeImageStream(TqdImageStream*) {}
