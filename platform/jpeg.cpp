/*
 * Keeps a JPEG image as a compressed datastream, a decoded bitmap, or both, converting between
 * them on demand. Loading stores the bytes and takes the size from the header; DIBNeeded decodes
 * the whole image the first time it is drawn or its bitmap is asked for. In the other direction,
 * Assign takes pixels from a graphic and SaveToStream has Compress encode them. FDataCurrent says
 * whether the bytes stand for the image; while it is false, only FBitmap does.
 */
#include "jpeg.h"

#include <algorithm>
#include <utility>

#include "jpegcodec.h"
#include "sysutils.h"

namespace {

// The bytes from the stream's position to its end, read in blocks so that streams which do not
// know their size serve too.
std::vector<Byte> ReadRest(TStream* Stream) {
  constexpr size_t Block = 64 * 1024;
  std::vector<Byte> Data;
  for (;;) {
    const size_t Used = Data.size();
    // Grows by a full block, then shrinks to what arrived: 100,000 bytes read in full blocks leave
    // sizes of 65,536 and 100,000, and a last read of 0 ends the loop. A short read is not taken
    // for the end.
    Data.resize(Used + Block);
    const int64_t Got = Stream->Read(Data.data() + Used, Block);
    Data.resize(Used + static_cast<size_t>(std::max<int64_t>(Got, 0)));
    // A negative count ends the loop like 0, and the bytes read so far are returned.
    if (Got <= 0) return Data;
  }
}

}  // namespace

TJPEGImage::TJPEGImage() = default;

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* Jpeg = dynamic_cast<TJPEGImage*>(Source)) {
    // The bitmap is copied only when the source has no current bytes; otherwise this image decodes
    // its own from the copied datastream when needed.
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
  // The old bytes show another image; left here, they would make GetEmpty and DIBNeeded take them
  // for this one.
  FData.clear();
  FWidth = Pixels->GetWidth();
  FHeight = Pixels->GetHeight();
  FBitmap = std::move(Pixels);
  FDataCurrent = false;
  FDecodeWarnings = 0;
  FDecodeWarning.clear();
  Changed();
}

bool TJPEGImage::GetEmpty() const { return FData.empty() && (!FBitmap || FBitmap->GetEmpty()); }

int32_t TJPEGImage::GetWidth() const { return FWidth; }

int32_t TJPEGImage::GetHeight() const { return FHeight; }

void TJPEGImage::SetWidth(int32_t) {
  RaiseError(EInvalidGraphicOperation(u"Cannot change the size of a JPEG image"));
}

void TJPEGImage::SetHeight(int32_t) {
  RaiseError(EInvalidGraphicOperation(u"Cannot change the size of a JPEG image"));
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  std::vector<Byte> Data = ReadRest(Stream);
  // Checked while the bytes are still local: if the header is refused, the previous image stays
  // whole.
  const TJPEGHeader Header = ReadJPEGHeader(Data.data(), Data.size());
  FData = std::move(Data);
  FBitmap.reset();
  FDataCurrent = true;
  FWidth = Header.Width;
  FHeight = Header.Height;
  FDecodeWarnings = 0;
  FDecodeWarning.clear();
  Changed();
}

void TJPEGImage::SaveToStream(TStream* Stream) {
  if (!FDataCurrent) Compress();
  if (!FData.empty()) Stream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

// Out-of-range values are moved to the nearest limit, 0 to 1 and 150 to 100. Existing bytes are
// not encoded again; the value counts at the next Compress.
void TJPEGImage::SetCompressionQuality(TJPEGQualityRange Value) {
  FQuality = std::clamp<TJPEGQualityRange>(Value, 1, 100);
}

void TJPEGImage::SetGrayscale(bool Value) {
  if (Value == FGrayscale) return;
  FGrayscale = Value;
  // Pixels that were never compressed must stay, as nothing could bring them back; for them the
  // setting takes effect in Compress.
  if (FDataCurrent) FBitmap.reset();  // decoded again, in the new colours, when next needed
  Changed();
}

// After DIBNeeded on a loaded image this encodes the decoded pixels afresh, replacing the bytes
// that were loaded.
void TJPEGImage::Compress() {
  if (!FBitmap) return;
  FData = EncodeJPEG(std::as_const(*FBitmap).Image(),
                     TJPEGEncodeOptions{FQuality, FProgressive, FGrayscale});
  FDataCurrent = true;
}

void TJPEGImage::DIBNeeded() {
  if (FBitmap || FData.empty()) return;
  auto Pixels = std::make_unique<TBitmap>();
  Pixels->SetPixelFormat(pf24bit);
  // DecodeJPEG does not size its target, so the bitmap must have the header's width and height
  // beforehand.
  Pixels->SetSize(FWidth, FHeight);
  const TJPEGWarnings Warnings = DecodeJPEG(FData.data(), FData.size(), Pixels->Image(), FGrayscale);
  if (FPixelFormat == jf8Bit) Pixels->SetPixelFormat(pf8bit);
  // Set only after decoding has succeeded: if DecodeJPEG raises, no half-filled bitmap is kept and
  // the next call tries again.
  FBitmap = std::move(Pixels);
  FDecodeWarnings = Warnings.Count;
  FDecodeWarning = Warnings.First;
}

TBitmap* TJPEGImage::GetBitmap() {
  DIBNeeded();
  // An empty image gets an empty bitmap, so callers never receive null; the image remains its
  // owner.
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  DIBNeeded();
  if (FBitmap && !FBitmap->GetEmpty()) ACanvas->StretchDraw(Rect, FBitmap.get());
}
