/*
 * Holds a JPEG image as compressed bytes, as pixels, or as both, and turns one into the other only
 * when needed. Loading reads just the header; drawing, PartNeeded and GetBitmap decode later
 * through DecodedPart, which keeps its last result where copies of the image find it too. Pixels
 * taken from another graphic wait in FBitmap until Compress or SaveToStream encodes them. While
 * FDataCurrent is false there are no bytes to fall back on, and FBitmap alone is the image.
 */
#include <qd/jpeg.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include <qd/jpegcodec.h>
#include <qd/rasterdc.h>
#include <qd/sysutils.h>

// A datastream, which never changes once made, and the part of its image decoded last, in the
// colours asked for then. Copies of an image share both.
struct TJPEGImage::TShared {
  explicit TShared(std::vector<Byte> ABytes) : Bytes(std::move(ABytes)) {}
  const std::vector<Byte> Bytes;
  // Region, in image pixels, Grayscale and Warnings describe Pixels and mean nothing while Pixels
  // is null; DecodedPart sets all four together once a decode has succeeded.
  QRect Region;
  bool Grayscale = false;
  QImage Pixels;
  TJPEGWarnings Warnings;
};

namespace {

// Refuses data whose first two bytes are not a JPEG's start-of-image marker, in the decoder's
// own words; shorter data is left to the decoder.
void CheckStartOfImage(const Byte* Head, size_t Size) {
  if (Size < 2 || (Head[0] == 0xFF && Head[1] == 0xD8)) return;
  char Text[64];
  std::snprintf(Text, sizeof(Text), "Not a JPEG file: starts with 0x%02x 0x%02x", Head[0], Head[1]);
  RaiseError(EInvalidGraphic(Utf8ToWide(Text)));
}

}  // namespace

TJPEGImage::TJPEGImage() = default;

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* Jpeg = dynamic_cast<TJPEGImage*>(Source)) {
    // Copied before any member changes, so that an exception here leaves this image as it was.
    std::unique_ptr<TBitmap> Pixels;
    if (!Jpeg->FDataCurrent && Jpeg->FBitmap) {  // pixels not compressed yet: they are the image
      Pixels = std::make_unique<TBitmap>();
      Pixels->Assign(Jpeg->FBitmap.get());
    }
    FData = Jpeg->FData;
    FBitmap = std::move(Pixels);
    FDataCurrent = Jpeg->FDataCurrent;
    FWidth = Jpeg->FWidth;
    FHeight = Jpeg->FHeight;
    FQuality = Jpeg->FQuality;
    FProgressive = Jpeg->FProgressive;
    FGrayscale = Jpeg->FGrayscale;
    FPixelFormat = Jpeg->FPixelFormat;
    // The copy has decoded nothing itself; DecodedPart fills these in from the shared state, even
    // when it finds the pixels already there.
    FDecodeWarnings = 0;
    FDecodeWarning.clear();
    Changed();
    return;
  }
  auto* Graphic = dynamic_cast<TGraphic*>(Source);
  if (!Graphic) {
    TGraphic::Assign(Source);  // null or no graphic: the class library's conversion error
    return;
  }
  auto Pixels = std::make_unique<TBitmap>();
  if (auto* Bitmap = dynamic_cast<TBitmap*>(Graphic)) {
    Pixels->Assign(Bitmap);
  } else {
    // Any other graphic is drawn on white at its own size.
    const int32_t Width = Graphic->GetWidth(), Height = Graphic->GetHeight();
    Pixels->SetPixelFormat(pf24bit);
    Pixels->SetSize(Width, Height);
    if (Width > 0 && Height > 0) {
      TCanvas* Canvas = Pixels->GetCanvas();
      Canvas->GetBrush()->SetColor(clWhite);
      Canvas->GetBrush()->SetStyle(bsSolid);
      Canvas->FillRect(Rect(0, 0, Width, Height));
      Canvas->StretchDraw(Rect(0, 0, Width, Height), Graphic);
    }
  }
  // Lets go of this image's reference only; copies that share the old datastream keep it.
  FData.reset();
  FWidth = Pixels->GetWidth();
  FHeight = Pixels->GetHeight();
  FBitmap = std::move(Pixels);
  FDataCurrent = false;
  FDecodeWarnings = 0;
  FDecodeWarning.clear();
  Changed();
}

bool TJPEGImage::GetEmpty() const { return Data().empty() && (!FBitmap || FBitmap->GetEmpty()); }

// Returns a reference, so an image without a datastream needs an empty vector that outlives the
// call.
const std::vector<Byte>& TJPEGImage::Data() const {
  static const std::vector<Byte> None;
  return FData ? FData->Bytes : None;
}

int32_t TJPEGImage::GetWidth() const { return FWidth; }

int32_t TJPEGImage::GetHeight() const { return FHeight; }

void TJPEGImage::SetWidth(int32_t) {
  RaiseError(EInvalidGraphicOperation(u"Cannot change the size of a JPEG image"));
}

void TJPEGImage::SetHeight(int32_t) {
  RaiseError(EInvalidGraphicOperation(u"Cannot change the size of a JPEG image"));
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  std::vector<Byte> Data = ReadStreamToEnd(Stream, 2, CheckStartOfImage);
  // Raises on a bad header before any member is touched, so a failed load keeps the previous
  // image.
  const TJPEGHeader Header = ReadJPEGHeader(Data.data(), Data.size());
  // A new TShared rather than new bytes in the old one, which copies of this image may still be
  // using.
  FData = std::make_shared<TShared>(std::move(Data));
  FBitmap.reset();
  FDataCurrent = true;
  FWidth = Header.Width;
  FHeight = Header.Height;
  FDecodeWarnings = 0;
  FDecodeWarning.clear();
  Changed();
}

// Bytes that are current go out unchanged, so a quality set after loading has no effect on them;
// an empty image writes nothing.
void TJPEGImage::SaveToStream(TStream* Stream) {
  if (!FDataCurrent) Compress();
  if (!Data().empty()) Stream->WriteBuffer(Data().data(), static_cast<int64_t>(Data().size()));
}

void TJPEGImage::SetCompressionQuality(TJPEGQualityRange Value) {
  FQuality = std::clamp<TJPEGQualityRange>(Value, 1, 100);
}

void TJPEGImage::SetGrayscale(bool Value) {
  if (Value == FGrayscale) return;
  FGrayscale = Value;
  if (FDataCurrent) FBitmap.reset();  // decoded again, in the new colours, when next needed
  Changed();
}

// Encodes FBitmap with the present options and keeps it. Without a bitmap the datastream stays as
// it is, since there is nothing to encode from.
void TJPEGImage::Compress() {
  if (!FBitmap) return;
  FData = std::make_shared<TShared>(
      EncodeJPEG(std::as_const(*FBitmap).Image(), TJPEGEncodeOptions{FQuality, FProgressive, FGrayscale, FChromaSubsampling}));
  FDataCurrent = true;
}

// Part must be non-empty and inside the image, and FData must be set. The kept pixels serve if
// they cover Part in the same colours; otherwise Part is decoded and replaces them.
QImage TJPEGImage::DecodedPart(const QRect& Part) {
  TShared& Shared = *FData;
  if (Shared.Pixels.isNull() || Shared.Grayscale != FGrayscale || !Shared.Region.contains(Part)) {
    // Decoded into a local image, so a decode that raises leaves the kept part and its description
    // matching.
    QImage Pixels(Part.size(), QImage::Format_RGB32);
    if (Pixels.isNull())
      RaiseError(EOutOfResources(u"Not enough storage is available to process this command."));
    Shared.Warnings = DecodeJPEGRegion(Shared.Bytes.data(), Shared.Bytes.size(), Part, Pixels, FGrayscale);
    Shared.Pixels = std::move(Pixels);
    Shared.Region = Part;
    Shared.Grayscale = FGrayscale;
  }
  FDecodeWarnings = Shared.Warnings.Count;
  FDecodeWarning = Shared.Warnings.First;
  if (Shared.Region == Part) return Shared.Pixels;
  // Moves Part into the kept region's coordinates: with a region starting at (100, 50), a part at
  // (120, 60) is copied from (20, 10).
  return Shared.Pixels.copy(Part.translated(-Shared.Region.topLeft()));
}

// Gives the part of the image worth decoding for a draw into Rect. Clip box and image pixels
// correspond one to one only when nothing is scaled, so a stretched draw or an unknown kind of
// context gets the whole image.
QRect TJPEGImage::VisiblePart(TCanvas* ACanvas, const TRect& Rect) const {
  const QRect Whole(0, 0, FWidth, FHeight);
  if (Rect.Width() != FWidth || Rect.Height() != FHeight) return Whole;
  // A bitmap's context that only moves by whole pixels shows its clip box and nothing beyond.
  const auto* DC = dynamic_cast<const TRasterDC*>(ACanvas->GetHandle());
  // QTransform's types are ordered by complexity: anything above TxTranslate scales, rotates,
  // shears or projects.
  if (DC == nullptr || DC->LogicalToDevice().type() > QTransform::TxTranslate) return Whole;
  // From canvas to image coordinates: with Rect at (10, 20) and a clip box of 100 x 50 at (50,
  // 60), the part is 100 x 50 at (40, 40), which WithEdges widens to 102 x 52 at (39, 39).
  const TRect Clip = ACanvas->GetClipRect();
  return WithEdges(QRect(Clip.Left - Rect.Left, Clip.Top - Rect.Top, Clip.Width(), Clip.Height()));
}

// Adds a pixel on each side and cuts the result to the image. A part of zero size inside the image
// therefore does not stay empty.
QRect TJPEGImage::WithEdges(const QRect& Part) const {
  return Part.adjusted(-1, -1, 1, 1) & QRect(0, 0, FWidth, FHeight);
}

// Decodes ahead of use: the result is dropped here, but stays in the shared state, where a later
// Draw within the same part finds it.
void TJPEGImage::PartNeeded(const TRect& Part) {
  if (FBitmap || Data().empty()) return;
  const QRect Needed = WithEdges(QRect(Part.Left, Part.Top, Part.Width(), Part.Height()));
  if (!Needed.isEmpty()) DecodedPart(Needed);
}

void TJPEGImage::DIBNeeded() {
  if (FBitmap || Data().empty()) return;
  auto Pixels = std::make_unique<TBitmap>();
  Pixels->SetPixelFormat(pf24bit);
  Pixels->Image() = DecodedPart(QRect(0, 0, FWidth, FHeight));
  // Reduced only after the decoded RGB32 pixels are in place.
  if (FPixelFormat == jf8Bit) Pixels->SetPixelFormat(pf8bit);
  FBitmap = std::move(Pixels);
}

// Never returns null: an empty image gets an empty bitmap. The image owns the result, which a
// later load, Assign or SetGrayscale may destroy.
TBitmap* TJPEGImage::GetBitmap() {
  DIBNeeded();
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!FBitmap && !Data().empty()) {
    const QRect Part = VisiblePart(ACanvas, Rect);
    if (Part.isEmpty()) return;  // nothing of it shows
    // A partial draw leaves FBitmap unset, so the full image is not decoded for it; when the whole
    // is needed, DIBNeeded below decodes it and keeps it.
    if (Part.size() != QSize(FWidth, FHeight)) {
      TBitmap Piece;
      Piece.SetPixelFormat(pf24bit);
      Piece.Image() = DecodedPart(Part);
      // The piece goes where it would lie in the full image, unscaled: with Rect at (10, 20), a
      // part at (39, 39) is drawn at (49, 59).
      ACanvas->StretchDraw(Bounds(Rect.Left + Part.x(), Rect.Top + Part.y(), Part.width(), Part.height()), &Piece);
      return;
    }
  }
  DIBNeeded();
  if (FBitmap && !FBitmap->GetEmpty()) ACanvas->StretchDraw(Rect, FBitmap.get());
}
