#include <qd/graphics.h>

#include <algorithm>
#include <vector>

#include <qd/dib.h>
#include <qd/gdiobjects.h>
#include <qd/qtconvert.h>
#include <qd/rasterdc.h>
#include <qd/screen.h>

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the bitmap-info header is read as it lies in memory");

// The canvas of a bitmap: a raster context painting the bitmap's pixels.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}
  ~TBitmapCanvas() override { SetHandle(nullptr); }
  const char* ClassName() const override { return "TBitmapCanvas"; }

  // Points the context at the bitmap's current pixels (or none while the bitmap is empty).
  void Retarget() {
    if (FDC) FDC->SetTarget(Target());
  }
  void Detach() {
    if (FDC) FDC->SetTarget(nullptr);
  }

 protected:
  void CreateHandle() override {
    FDC = std::make_unique<TRasterDC>(Target(), Screen->GetPixelsPerInch());
    AttachHandle(FDC.get());
  }
  void Changed() override;
  void PixelsNeeded() override;

 private:
  QImage* Target();
  TBitmap* FBitmap;
  std::unique_ptr<TRasterDC> FDC;
};

struct TBitmap::TImpl {
  // The pixels live in the GDI bitmap, so that a memory context with the handle selected paints
  // the same pixels as the canvas.
  TGdiBitmap* Handle = new TGdiBitmap;
  // The size; the pixels exist when both sides are above 0.
  int32_t Width = 0, Height = 0;
  TPixelFormat PixelFormat = pfDevice;
  std::vector<RGBQUAD> Palette;  // pf1bit, pf4bit and pf8bit
  TColor TransparentColor = clDefault;
  std::unique_ptr<TBitmapCanvas> Canvas;
  // Pixels may have been drawn since they were last reduced to the pixel format.
  bool Dirty = false;

  QImage& Pixels() { return Handle->Image; }

  // Replaces the pixels, keeping the canvas's context pointed at them.
  void ReplacePixels(QImage Value) {
    if (Canvas) Canvas->Detach();
    Handle->Image = std::move(Value);
    if (Canvas) Canvas->Retarget();
  }

  // The colour a pixel of the format shows for Color.
  QRgb Representable(QRgb Color, TPaletteMatcher* Matcher) const {
    switch (PixelFormat) {
      case pf1bit:
      case pf4bit:
      case pf8bit: return Matcher->Nearest(Color);
      case pf15bit: return QuantizeRgb(Color, 5, 5, 5);
      case pf16bit: return QuantizeRgb(Color, 5, 6, 5);
      case pfDevice:
      case pf24bit:
      case pf32bit:
      case pfCustom: return Color | 0xFF000000u;
    }
    return Color;
  }

  bool Reduces() const {
    return PixelFormat == pf1bit || PixelFormat == pf4bit || PixelFormat == pf8bit ||
           PixelFormat == pf15bit || PixelFormat == pf16bit;
  }

  // Reduces drawn pixels to the colours the format holds.
  void Normalize() {
    QImage& Image = Pixels();
    if (!Image.isNull() && Image.format() != QImage::Format_RGB32)
      ReplacePixels(Image.convertToFormat(QImage::Format_RGB32));
    if (!Dirty) return;
    Dirty = false;
    if (!Reduces() || Image.isNull()) return;
    if (Canvas) Canvas->Detach();
    TPaletteMatcher Matcher(Palette);
    for (int Y = 0; Y < Image.height(); ++Y) {
      QRgb* Row = reinterpret_cast<QRgb*>(Image.scanLine(Y));
      for (int X = 0; X < Image.width(); ++X) Row[X] = Representable(Row[X], &Matcher);
    }
    if (Canvas) Canvas->Retarget();
  }

  Word FileBitCount() const {
    switch (PixelFormat) {
      case pf1bit: return 1;
      case pf4bit: return 4;
      case pf8bit: return 8;
      case pf15bit: return 15;
      case pf16bit: return 16;
      case pf24bit: return 24;
      case pfDevice:
      case pf32bit:
      case pfCustom: return 32;
    }
    return 32;
  }
};

QImage* TBitmapCanvas::Target() {
  QImage& Image = FBitmap->FImpl->Pixels();
  return Image.isNull() ? nullptr : &Image;
}

void TBitmapCanvas::Changed() {
  FBitmap->FImpl->Dirty = true;
  FBitmap->Changed();
}

void TBitmapCanvas::PixelsNeeded() { FBitmap->FImpl->Normalize(); }

namespace {

TPixelFormat FormatOfBitCount(Word BitCount) {
  switch (BitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    default: return pf32bit;
  }
}

// Refuses data whose first two bytes are not a BMP file's "BM", before more is read.
void CheckBmpSignature(const Byte* Head, size_t Size) {
  if (Size == 2 && (Head[0] != 'B' || Head[1] != 'M'))
    RaiseError(EInvalidGraphic(u"Bitmap image is not valid: the file does not begin with \"BM\""));
}

// Draws a DIB through the context's StretchDIBits, so that every kind of context (a raster
// one paints, a recording one writes EMR_STRETCHDIBITS) gets the picture. A raster context takes
// a 24- or 32-bit picture as it is: the DIB would hold the same colours.
void StretchDib(HDC DC, const TRect& Rect, const QImage& Image, Word BitCount,
                const std::vector<RGBQUAD>& Palette, DWORD Rop) {
  if (auto* Raster = dynamic_cast<TRasterDC*>(DC); Raster != nullptr && (BitCount == 24 || BitCount == 32)) {
    Raster->StretchImage(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Image, Rop);
    return;
  }
  const TEncodedDib Dib = EncodeDib(Image, BitCount, Palette);
  StretchDIBits(DC, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), 0, 0, Image.width(),
                Image.height(), Dib.Bits.data(), reinterpret_cast<const BITMAPINFO*>(Dib.Info.data()),
                DIB_RGB_COLORS, Rop);
}

}  // namespace

// =============================================================================================
// Construction and copying
// =============================================================================================

TBitmap::TBitmap() : FImpl(std::make_unique<TImpl>()) {}

TBitmap::TBitmap(int32_t AWidth, int32_t AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() {
  FImpl->Canvas.reset();
  // A handle still selected into a memory context stays alive there.
  if (FImpl->Handle->SelectCount == 0) delete FImpl->Handle;
}

void TBitmap::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    FImpl->ReplacePixels(QImage());
    FImpl->Width = FImpl->Height = 0;
    FImpl->Dirty = false;
    Changed();
    return;
  }
  if (auto* Other = dynamic_cast<TBitmap*>(Source)) {
    FImpl->ReplacePixels(Other->Image());
    FImpl->Width = Other->FImpl->Width;
    FImpl->Height = Other->FImpl->Height;
    FImpl->PixelFormat = Other->FImpl->PixelFormat;
    FImpl->Palette = Other->FImpl->Palette;
    FImpl->TransparentColor = Other->FImpl->TransparentColor;
    FImpl->Dirty = false;
    FTransparentMode = Other->FTransparentMode;
    SetTransparent(Other->GetTransparent());
    Changed();
    return;
  }
  if (auto* Graphic = dynamic_cast<TGraphic*>(Source)) {
    // Any other graphic is drawn onto a white bitmap of its size.
    const int32_t W = Graphic->GetWidth(), H = Graphic->GetHeight();
    Assign(nullptr);
    SetSize(W, H);
    if (!GetEmpty()) GetCanvas()->StretchDraw(Rect(0, 0, W, H), Graphic);
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// =============================================================================================
// Size
// =============================================================================================

bool TBitmap::GetEmpty() const { return FImpl->Handle->Image.isNull(); }

// The image's own size counts once it has pixels, also when a caller has replaced them through
// Image().
int32_t TBitmap::GetWidth() const {
  const QImage& Pixels = FImpl->Handle->Image;
  return Pixels.isNull() ? FImpl->Width : Pixels.width();
}

int32_t TBitmap::GetHeight() const {
  const QImage& Pixels = FImpl->Handle->Image;
  return Pixels.isNull() ? FImpl->Height : Pixels.height();
}

void TBitmap::SetWidth(int32_t Value) { SetSize(Value, GetHeight()); }

void TBitmap::SetHeight(int32_t Value) { SetSize(GetWidth(), Value); }

void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == GetWidth() && AHeight == GetHeight()) return;
  if (static_cast<int64_t>(AWidth) * AHeight > MaxBitmapPixels)
    RaiseError(EOutOfResources(u"Not enough storage is available to process this command."));
  QImage Resized;
  if (AWidth > 0 && AHeight > 0) {
    Resized = QImage(AWidth, AHeight, QImage::Format_RGB32);
    if (Resized.isNull())
      RaiseError(EOutOfResources(u"Not enough storage is available to process this command."));
    // New pixels are white; the old ones keep their place at the top-left corner.
    Resized.fill(qRgb(255, 255, 255));
    const QImage& Old = FImpl->Pixels();
    const int CopyWidth = std::min(AWidth, Old.width()), CopyHeight = std::min(AHeight, Old.height());
    for (int Y = 0; Y < CopyHeight; ++Y)
      std::copy_n(reinterpret_cast<const QRgb*>(Old.constScanLine(Y)), CopyWidth,
                  reinterpret_cast<QRgb*>(Resized.scanLine(Y)));
  }
  FImpl->ReplacePixels(std::move(Resized));
  FImpl->Width = AWidth;
  FImpl->Height = AHeight;
  FImpl->Dirty = true;
  Changed();
}

// =============================================================================================
// Streams
// =============================================================================================

void TBitmap::LoadFromStream(TStream* Stream) {
  const std::vector<Byte> Data = ReadStreamToEnd(Stream, 2, CheckBmpSignature);
  if (Data.empty()) {
    Assign(nullptr);
    return;
  }
  std::u16string Error;
  Word BitCount = 0;
  std::vector<RGBQUAD> Palette;
  QImage Image = DecodeBmpFile(Data.data(), Data.size(), Error, &BitCount, &Palette);
  if (Image.isNull()) RaiseError(EInvalidGraphic(Error));
  FImpl->Width = Image.width();
  FImpl->Height = Image.height();
  FImpl->ReplacePixels(std::move(Image));
  FImpl->PixelFormat = FormatOfBitCount(BitCount);
  FImpl->Palette = Palette.empty() ? StandardPalette(BitCount) : Palette;
  FImpl->Dirty = false;
  Changed();
}

void TBitmap::SaveToStream(TStream* Stream) {
  if (GetEmpty()) return;
  const std::vector<Byte> File = EncodeBmpFile(Image(), FImpl->FileBitCount(), FImpl->Palette);
  Stream->WriteBuffer(File.data(), static_cast<int64_t>(File.size()));
}

// =============================================================================================
// Pixel format
// =============================================================================================

TPixelFormat TBitmap::GetPixelFormat() const { return FImpl->PixelFormat; }

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == pfCustom) RaiseError(EInvalidGraphic(u"Invalid pixel format"));
  if (Value == FImpl->PixelFormat) return;
  FImpl->Normalize();
  FImpl->PixelFormat = Value;
  switch (Value) {
    case pf1bit: FImpl->Palette = StandardPalette(1); break;
    case pf4bit: FImpl->Palette = StandardPalette(4); break;
    case pf8bit: FImpl->Palette = StandardPalette(8); break;
    default: FImpl->Palette.clear(); break;
  }
  FImpl->Dirty = true;
  FImpl->Normalize();
  Changed();
}

bool TBitmap::GetMonochrome() const { return FImpl->PixelFormat == pf1bit; }

void TBitmap::SetMonochrome(bool Value) {
  if (!Value) {
    if (GetMonochrome()) SetPixelFormat(pfDevice);
    return;
  }
  const std::vector<RGBQUAD>& BlackWhite = StandardPalette(1);
  const bool IsBlackWhite = GetMonochrome() && FImpl->Palette.size() == 2 &&
                            std::equal(BlackWhite.begin(), BlackWhite.end(), FImpl->Palette.begin(),
                                       [](const RGBQUAD& A, const RGBQUAD& B) {
                                         return A.rgbRed == B.rgbRed && A.rgbGreen == B.rgbGreen &&
                                                A.rgbBlue == B.rgbBlue;
                                       });
  if (IsBlackWhite) return;
  if (GetMonochrome()) FImpl->PixelFormat = pfDevice;  // so that the palette is replaced
  SetPixelFormat(pf1bit);
}

// =============================================================================================
// Transparency
// =============================================================================================

TColor TBitmap::GetTransparentColor() const {
  if (FTransparentMode == tmFixed && FImpl->TransparentColor != clDefault) return FImpl->TransparentColor;
  if (GetEmpty()) return clDefault;
  const QImage& Pixels = Image();
  return static_cast<TColor>(FromQRgb(Pixels.pixel(0, Pixels.height() - 1)));
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FImpl->TransparentColor && FTransparentMode == (Value == clDefault ? tmAuto : tmFixed)) return;
  FImpl->TransparentColor = Value;
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(GetTransparentColor());
}

// =============================================================================================
// Pixels, canvas and handle
// =============================================================================================

TCanvas* TBitmap::GetCanvas() {
  if (!FImpl->Canvas) FImpl->Canvas = std::make_unique<TBitmapCanvas>(this);
  return FImpl->Canvas.get();
}

QImage& TBitmap::Image() {
  FImpl->Normalize();
  FImpl->Dirty = true;
  return FImpl->Pixels();
}

const QImage& TBitmap::Image() const {
  FImpl->Normalize();
  return FImpl->Pixels();
}

HBITMAP TBitmap::GetHandle() {
  FImpl->Normalize();
  FImpl->Dirty = true;
  FImpl->Handle->BitCount = FImpl->PixelFormat == pf15bit ? 16 : FImpl->FileBitCount();
  return FImpl->Handle;
}

// =============================================================================================
// Drawing
// =============================================================================================

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  const QImage& Pixels = Image();
  HDC DC = ACanvas->GetHandle();
  const Word BitCount = FImpl->FileBitCount();
  if (!GetTransparent()) {
    StretchDib(DC, Rect, Pixels, BitCount, FImpl->Palette, ACanvas->GetCopyMode());
    return;
  }
  // Transparent: a mask (white where the transparent colour is) is combined with AND, which
  // blackens the picture's place and keeps the rest; the picture with its transparent pixels
  // made black is then combined with OR.
  TPaletteMatcher Matcher(FImpl->Palette);
  const QRgb Transparent = FImpl->Representable(ToQRgb(ColorToRGB(GetTransparentColor())), &Matcher);
  QImage Mask(Pixels.size(), QImage::Format_RGB32);
  QImage Picture = Pixels.copy();
  for (int Y = 0; Y < Pixels.height(); ++Y) {
    const QRgb* Src = reinterpret_cast<const QRgb*>(Pixels.constScanLine(Y));
    QRgb* MaskRow = reinterpret_cast<QRgb*>(Mask.scanLine(Y));
    QRgb* PictureRow = reinterpret_cast<QRgb*>(Picture.scanLine(Y));
    for (int X = 0; X < Pixels.width(); ++X) {
      const bool Clear = (Src[X] | 0xFF000000u) == Transparent;
      MaskRow[X] = Clear ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      if (Clear) PictureRow[X] = qRgb(0, 0, 0);
    }
  }
  StretchDib(DC, Rect, Mask, 1, StandardPalette(1), SRCAND);
  StretchDib(DC, Rect, Picture, BitCount == 1 || BitCount == 4 || BitCount == 8 ? 24 : BitCount, {}, SRCPAINT);
}
