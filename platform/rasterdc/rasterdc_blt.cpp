// Block transfers of the raster device context: every pixel of the destination rectangle takes
// the ternary raster operation of the brush's pattern, the source pixel it maps to and its own
// colour. Stretching follows the stretch mode: nearest pixel (COLORONCOLOR), AND or OR of the
// source pixels that fall on one destination pixel when shrinking (BLACKONWHITE, WHITEONBLACK),
// smooth resampling (HALFTONE: area average shrinking, bilinear enlarging). Negative sizes mirror.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <qd/dib.h>
#include <qd/qtconvert.h>
#include "rasterdc_p.h"
#include "resamplecache.h"

namespace {

QRgb SourcePixel(const QImage& Image, int X, int Y) {
  const QImage::Format F = Image.format();
  if (F == QImage::Format_RGB32 || F == QImage::Format_ARGB32 || F == QImage::Format_ARGB32_Premultiplied)
    return reinterpret_cast<const QRgb*>(Image.constScanLine(Y))[X] | 0xFF000000u;
  return Image.pixel(X, Y) | 0xFF000000u;
}

// A source coordinate along an axis of Size pixels as a pixel index: beyond the source it
// stops one pixel outside, where it reads nothing, so far-away coordinates fit an int.
double WithinSource(double S, int Size) { return std::clamp(S, -1.0, static_cast<double>(Size)); }

// The source pixels from [S0, S1) along one axis of Size pixels (in either order), at least one.
void SourceSpan(double S0, double S1, int Size, int& First, int& Last) {
  First = static_cast<int>(std::floor(WithinSource(std::min(S0, S1), Size)));
  Last = std::max(First + 1, static_cast<int>(std::ceil(WithinSource(std::max(S0, S1), Size))));
}

// The scan lines a transfer of SrcHeight source rows reports.
int ScanLinesOf(int SrcHeight) { return static_cast<int>(std::min<int64_t>(std::abs(int64_t{SrcHeight}), INT32_MAX)); }

bool IsCompressed(const BITMAPINFOHEADER& H) { return H.biCompression == BI_RLE8 || H.biCompression == BI_RLE4; }

// The info headers of the platform run from 40 bytes (BITMAPINFOHEADER) to 124 (version 5).
bool IsKnownHeader(const BITMAPINFOHEADER& H) { return H.biSize >= 40 && H.biSize <= 124; }

size_t BitsSizeOf(const BITMAPINFOHEADER& H, size_t Rows) {
  return IsCompressed(H) ? H.biSizeImage : DibRowStride(H.biWidth, H.biBitCount) * Rows;
}

bool IsWhole(double V) { return V == std::floor(V) && std::abs(V) < 1e9; }

// The offset of a transform that only moves by whole pixels; false for any other transform.
bool WholePixelShift(const QTransform& M, QPoint& Shift) {
  if (M.type() > QTransform::TxTranslate || !IsWhole(M.dx()) || !IsWhole(M.dy())) return false;
  Shift = QPoint(static_cast<int>(M.dx()), static_cast<int>(M.dy()));
  return true;
}

// A source copied at its own size onto a 32-bit target: every destination pixel takes the one
// source pixel beneath it, row by row. Dest is the destination rectangle in device pixels,
// From its top-left corner in the source; pixels outside the source stay as they are, as in
// the general transfer.
void CopyRows(QImage& Target, const QRegion& Clip, const QRect& Dest, const QImage& Source, QPoint From) {
  const QRect Covered = Dest & Source.rect().translated(Dest.topLeft() - From);
  const bool Opaque = Source.format() == QImage::Format_RGB32;
  for (const QRect& Part : Clip) {
    const QRect R = Part & Covered;
    if (R.isEmpty()) continue;
    const int SX = R.left() - Dest.left() + From.x();
    for (int PY = R.top(); PY <= R.bottom(); ++PY) {
      const QRgb* Src = reinterpret_cast<const QRgb*>(Source.constScanLine(PY - Dest.top() + From.y())) + SX;
      QRgb* Dst = reinterpret_cast<QRgb*>(Target.scanLine(PY)) + R.left();
      // Opaque pixels are copied as they are; others are made opaque one by one.
      if (Opaque)
        std::memcpy(Dst, Src, sizeof(QRgb) * static_cast<size_t>(R.width()));
      else
        for (int I = 0; I < R.width(); ++I) Dst[I] = Src[I] | 0xFF000000u;
    }
  }
}

// The device pixels from Low to High - 1 whose centres fall inside the destination, where
// U = A * (P + 0.5) + B lies in [0, 1); First >= End when there are none.
struct TPixelRange {
  int First, End;
};
TPixelRange PixelsInside(double A, double B, int Low, int High) {
  TPixelRange R{High, Low};
  for (int P = Low; P < High; ++P) {
    const double U = A * (P + 0.5) + B;
    if (U < 0 || U >= 1) continue;
    R.First = std::min(R.First, P);
    R.End = P + 1;
  }
  return R;
}

// How one axis of an unturned transfer maps destination pixels onto SourceRect's span from
// Start over Length source pixels (negative: mirrored), reading within a source of Size pixels.
TResampleAxis AxisOf(double Start, double Length, double ToUnitScale, double ToUnitOffset, int Size) {
  const double Low = std::min(Start, Start + Length), High = std::max(Start, Start + Length);
  TResampleAxis A;
  A.Scale = Length * ToUnitScale;
  A.Offset = Start + Length * ToUnitOffset;
  A.First = static_cast<int>(std::clamp(std::floor(Low + 1e-9), 0.0, static_cast<double>(Size)));
  A.End = static_cast<int>(std::clamp(std::ceil(High - 1e-9), 0.0, static_cast<double>(Size)));
  return A;
}

// The device pixels of Area that lie inside an unturned destination (ToUnit takes device
// points to its unit square), resampled smoothly from SourceRect of Source.
TResampled ResampleForDestination(const QImage& Source, const QRectF& SourceRect, const QTransform& ToUnit,
                                  const QRect& Area) {
  const TPixelRange X = PixelsInside(ToUnit.m11(), ToUnit.dx(), Area.left(), Area.right() + 1);
  const TPixelRange Y = PixelsInside(ToUnit.m22(), ToUnit.dy(), Area.top(), Area.bottom() + 1);
  if (X.First >= X.End || Y.First >= Y.End) return {};
  // Other formats are read as opaque colours, as every other transfer reads them.
  const QImage Direct = IsDirectFormat(Source.format()) ? Source : Source.convertToFormat(QImage::Format_RGB32);
  return ResampleReusing(Direct, AxisOf(SourceRect.left(), SourceRect.width(), ToUnit.m11(), ToUnit.dx(), Direct.width()),
                         AxisOf(SourceRect.top(), SourceRect.height(), ToUnit.m22(), ToUnit.dy(), Direct.height()),
                         QRect(QPoint(X.First, Y.First), QPoint(X.End - 1, Y.End - 1)));
}

}  // namespace

BOOL TRasterDC::Transfer(double X, double Y, double Width, double Height, const QImage* Source, bool SourceMono,
                         COLORREF SourceBk, const QRectF& SourceRect, const TGdiBitmap* Mask, int XMask,
                         int YMask, DWORD Rop) {
  if (FTarget == nullptr) return FALSE;
  if (Width == 0 || Height == 0) return TRUE;
  const Byte Fore = RopIndex(Rop);
  const Byte Back = Mask != nullptr ? static_cast<Byte>((Rop >> 24) & 0xFF) : Fore;
  const bool UsesPattern = RopUsesPattern(Fore) || RopUsesPattern(Back);
  const TRasterPaint Pattern = UsesPattern ? CurrentBrush() : TRasterPaint{};
  if (UsesPattern && !Pattern.Visible) return TRUE;

  const QTransform M = LogicalToDevice();
  bool Invertible = false;
  // From a destination device point to the unit square of the destination rectangle.
  const QTransform ToUnit = M.inverted(&Invertible) * QTransform::fromTranslate(-X, -Y) *
                            QTransform::fromScale(1.0 / Width, 1.0 / Height);
  if (!Invertible) return FALSE;
  const QRegion Clip = TargetClip();
  const QRectF DeviceExtent = M.mapRect(QRectF(X, Y, Width, Height).normalized());
  const QRect Area = PixelsWithin(DeviceExtent, Clip.boundingRect(), 1);
  if (Area.isEmpty()) return TRUE;
  ChargeWork(int64_t{Area.width()} * Area.height());

  // Whole-pixel rectangles, the common case of drawing pictures and filling backgrounds: a
  // plain copy at the source's own size, or a fill with a solid brush. Each gives the pixels of
  // the sampling loop below, which maps every pixel to itself there.
  QPoint Shift;
  if (Mask == nullptr && Width > 0 && Height > 0 && WholePixelShift(M, Shift)) {
    const int64_t Left = static_cast<int64_t>(X) + Shift.x(), Top = static_cast<int64_t>(Y) + Shift.y();
    const QRect Dest = ToQRect(Left, Top, Left + static_cast<int64_t>(Width), Top + static_cast<int64_t>(Height));
    if (Source != nullptr && Fore == RopIndex(SRCCOPY) && !SourceMono && !FMonochrome &&
        SourceRect.width() == Width && SourceRect.height() == Height && IsWhole(SourceRect.left()) &&
        IsWhole(SourceRect.top()) && IsDirectFormat(Source->format()) && IsDirectFormat(FTarget->format())) {
      CopyRows(*FTarget, Clip, Dest, *Source, SourceRect.topLeft().toPoint());
      return TRUE;
    }
    if (Fore == RopIndex(PATCOPY) && Pattern.Tile.isNull()) {
      TPixels Pixels(*FTarget, FMonochrome);
      for (const QRect& Part : Clip) {
        const QRect R = Part & Dest;
        for (int PY = R.top(); PY <= R.bottom(); ++PY) Pixels.Fill(R.left(), PY, R.width(), Pattern.Color);
      }
      return TRUE;
    }
  }

  // Halftone stretching of a colour source resamples it smoothly for the destination pixels
  // that show, which then take part in the transfer like a source at the destination's size.
  QImage Scaled;
  QRectF From = SourceRect;
  const QImage* Src = Source;
  if (Src != nullptr && FState.StretchMode == HALFTONE && IsAxisAligned(M) &&
      (std::abs(DeviceExtent.width() - std::abs(SourceRect.width())) >= 0.5 ||
       std::abs(DeviceExtent.height() - std::abs(SourceRect.height())) >= 0.5)) {
    TResampled R = ResampleForDestination(*Src, SourceRect, ToUnit, Area);
    if (R.Area.isEmpty()) return TRUE;
    if (Mask == nullptr && Fore == RopIndex(SRCCOPY) && !SourceMono && !FMonochrome &&
        IsDirectFormat(FTarget->format())) {
      CopyRows(*FTarget, Clip, R.Area, R.Pixels, QPoint(0, 0));
      return TRUE;
    }
    // Device pixel PX reads column PX - R.Area.left() of the resampled pixels.
    const double UX = ToUnit.m11(), UY = ToUnit.m22();
    From = QRectF(-ToUnit.dx() / UX - R.Area.left(), -ToUnit.dy() / UY - R.Area.top(), 1 / UX, 1 / UY);
    Scaled = std::move(R.Pixels);
    Src = &Scaled;
  }
  const bool Combine = Src != nullptr && IsAxisAligned(M) &&
                       (FState.StretchMode == BLACKONWHITE || FState.StretchMode == WHITEONBLACK);
  const bool ShrinkX = Combine && std::abs(From.width()) > std::round(DeviceExtent.width());
  const bool ShrinkY = Combine && std::abs(From.height()) > std::round(DeviceExtent.height());
  const QRgb TextColor = ToQRgb(FState.TextColor), BkColor = ToQRgb(FState.BkColor);
  const QRgb SourceBkRgb = ToQRgb(SourceBk) & 0x00FFFFFFu;

  // The colour of the source at the unit-square point U of a destination pixel from (PX, PY).
  const auto SourceAt = [&](const QPointF& U, int PX, int PY, QRgb& S) {
    int X0 = static_cast<int>(std::floor(WithinSource(From.left() + U.x() * From.width(), Src->width())));
    int Y0 = static_cast<int>(std::floor(WithinSource(From.top() + U.y() * From.height(), Src->height())));
    int X1 = X0 + 1, Y1 = Y0 + 1;
    if (ShrinkX)
      SourceSpan(From.left() + ToUnit.map(QPointF(PX, PY + 0.5)).x() * From.width(),
                 From.left() + ToUnit.map(QPointF(PX + 1, PY + 0.5)).x() * From.width(), Src->width(), X0, X1);
    if (ShrinkY)
      SourceSpan(From.top() + ToUnit.map(QPointF(PX + 0.5, PY)).y() * From.height(),
                 From.top() + ToUnit.map(QPointF(PX + 0.5, PY + 1)).y() * From.height(), Src->height(), Y0, Y1);
    X0 = std::max(X0, 0), Y0 = std::max(Y0, 0);
    X1 = std::min(X1, Src->width()), Y1 = std::min(Y1, Src->height());
    if (X0 >= X1 || Y0 >= Y1) return false;  // outside the source: the pixel stays
    S = SourcePixel(*Src, X0, Y0);
    for (int SY = Y0; SY < Y1; ++SY)
      for (int SX = X0; SX < X1; ++SX) {
        if (SX == X0 && SY == Y0) continue;
        S = FState.StretchMode == BLACKONWHITE ? S & SourcePixel(*Src, SX, SY) : S | SourcePixel(*Src, SX, SY);
      }
    if (SourceMono && !FMonochrome)
      S = qGray(S) >= 128 ? BkColor : TextColor;
    else if (!SourceMono && FMonochrome)
      S = (S & 0x00FFFFFFu) == SourceBkRgb ? 0xFFFFFFFFu : 0xFF000000u;
    return true;
  };

  TPixels Pixels(*FTarget, FMonochrome);
  for (const QRect& Part : Clip) {
    const QRect R = Part & Area;
    for (int PY = R.top(); PY <= R.bottom(); ++PY) {
      for (int PX = R.left(); PX <= R.right(); ++PX) {
        const QPointF U = ToUnit.map(QPointF(PX + 0.5, PY + 0.5));
        if (U.x() < 0 || U.x() >= 1 || U.y() < 0 || U.y() >= 1) continue;
        Byte Index = Fore;
        if (Mask != nullptr) {
          const int MX = XMask + static_cast<int>(std::floor(U.x() * Width));
          const int MY = YMask + static_cast<int>(std::floor(U.y() * Height));
          if (!Mask->Image.rect().contains(MX, MY)) continue;
          Index = qGray(Mask->Image.pixel(MX, MY)) >= 128 ? Fore : Back;
        }
        QRgb P = 0, S = 0;
        if (RopUsesPattern(Index) && !Pattern.At(PX, PY, P)) continue;
        if (RopUsesSource(Index) && (Src == nullptr || !SourceAt(U, PX, PY, S))) continue;
        Pixels.Set(PX, PY, ApplyRop3(Index, P, S, Pixels.Get(PX, PY)));
      }
    }
  }
  return TRUE;
}

BOOL TRasterDC::StretchBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc, int YSrc,
                           int WidthSrc, int HeightSrc, DWORD Rop) {
  const Byte Index = RopIndex(Rop);
  if (!RopUsesSource(Index)) return Transfer(X, Y, Width, Height, nullptr, false, 0, QRectF(), nullptr, 0, 0, Rop);
  if (Source == nullptr || Source->SourceImage() == nullptr || Source->SourceImage()->isNull()) return FALSE;
  // The source rectangle in the source's device pixels, mirrored when its size is negative.
  const QTransform MS = Source->LogicalToDevice();
  const QPointF A = MS.map(QPointF(XSrc, YSrc));
  const QPointF B = MS.map(QPointF(static_cast<double>(XSrc) + WidthSrc, static_cast<double>(YSrc) + HeightSrc));
  if (Source == this) {
    const QImage Copy = *FTarget;  // reading and writing the same pixels
    return Transfer(X, Y, Width, Height, &Copy, SourceMonochrome(), FState.BkColor, QRectF(A, B), nullptr, 0, 0, Rop);
  }
  return Transfer(X, Y, Width, Height, Source->SourceImage(), Source->SourceMonochrome(), Source->State().BkColor,
                  QRectF(A, B), nullptr, 0, 0, Rop);
}

BOOL TRasterDC::MaskBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc, int YSrc,
                        HBITMAP Mask, int XMask, int YMask, DWORD Rop) {
  const TGdiBitmap* M = AsBitmap(Mask);
  if (Mask != nullptr && (M == nullptr || XMask < 0 || YMask < 0 || int64_t{XMask} + Width > M->Image.width() ||
                          int64_t{YMask} + Height > M->Image.height()))
    return FALSE;
  if (M == nullptr) return StretchBlt(X, Y, Width, Height, Source, XSrc, YSrc, Width, Height, Rop & 0x00FFFFFF);
  const bool UsesSource = RopUsesSource(RopIndex(Rop)) || RopUsesSource(static_cast<Byte>(Rop >> 24));
  if (!UsesSource) return Transfer(X, Y, Width, Height, nullptr, false, 0, QRectF(), M, XMask, YMask, Rop);
  if (Source == nullptr || Source->SourceImage() == nullptr || Source->SourceImage()->isNull()) return FALSE;
  const QTransform MS = Source->LogicalToDevice();
  const QPointF A = MS.map(QPointF(XSrc, YSrc));
  const QPointF B = MS.map(QPointF(static_cast<double>(XSrc) + Width, static_cast<double>(YSrc) + Height));
  const QImage Copy = Source == this ? *FTarget : QImage();
  return Transfer(X, Y, Width, Height, Source == this ? &Copy : Source->SourceImage(), Source->SourceMonochrome(),
                  Source->State().BkColor, QRectF(A, B), M, XMask, YMask, Rop);
}

int TRasterDC::StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc, int SrcWidth,
                             int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage, DWORD Rop) {
  if (!RopUsesSource(RopIndex(Rop))) {
    return Transfer(XDest, YDest, DestWidth, DestHeight, nullptr, false, 0, QRectF(), nullptr, 0, 0, Rop)
               ? ScanLinesOf(SrcHeight)
               : 0;
  }
  if (Info == nullptr || Bits == nullptr || !IsKnownHeader(Info->bmiHeader)) return 0;
  const BITMAPINFOHEADER& H = Info->bmiHeader;
  const size_t Rows = static_cast<size_t>(std::abs(static_cast<int64_t>(H.biHeight)));
  std::u16string Error;
  const QImage Image = DecodeDib(Info, H.biSize + DibColorTableSize(H, Usage), Bits, BitsSizeOf(H, Rows), Usage, Error);
  if (Image.isNull()) return 0;
  // Source rows count from the bottom of a bottom-up bitmap, from the top of a top-down one.
  const double Top = H.biHeight < 0 ? YSrc : static_cast<double>(Image.height()) - YSrc - SrcHeight;
  const QRectF From(XSrc, Top, SrcWidth, SrcHeight);
  return Transfer(XDest, YDest, DestWidth, DestHeight, &Image, false, 0, From, nullptr, 0, 0, Rop) ? ScanLinesOf(SrcHeight)
                                                                                                    : 0;
}

int TRasterDC::StretchImage(int XDest, int YDest, int DestWidth, int DestHeight, const QImage& Image, DWORD Rop) {
  if (Image.isNull()) return 0;
  const QRectF From(0, 0, Image.width(), Image.height());
  return Transfer(XDest, YDest, DestWidth, DestHeight, RopUsesSource(RopIndex(Rop)) ? &Image : nullptr, false, 0,
                  From, nullptr, 0, 0, Rop)
             ? Image.height()
             : 0;
}

int TRasterDC::SetDIBitsToDevice(int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc, UINT StartScan,
                                 UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage) {
  if (Info == nullptr || Bits == nullptr || Lines == 0 || Width > INT32_MAX || Height > INT32_MAX ||
      Lines > INT32_MAX || StartScan > INT32_MAX)
    return 0;
  // The bits hold Lines scan lines from StartScan on: decode them as a bitmap of their own.
  const BITMAPINFOHEADER& H = Info->bmiHeader;
  if (IsCompressed(H) || !IsKnownHeader(H)) return 0;
  const bool TopDown = H.biHeight < 0;
  const size_t InfoSize = H.biSize + DibColorTableSize(H, Usage);
  std::vector<Byte> Band(InfoSize);
  std::memcpy(Band.data(), Info, InfoSize);
  BITMAPINFOHEADER BandHeader = H;
  BandHeader.biHeight = TopDown ? -static_cast<LONG>(Lines) : static_cast<LONG>(Lines);
  BandHeader.biSizeImage = 0;
  std::memcpy(Band.data(), &BandHeader, sizeof(BandHeader));
  std::u16string Error;
  const QImage Image = DecodeDib(Band.data(), InfoSize, Bits, BitsSizeOf(BandHeader, Lines), Usage, Error);
  if (Image.isNull()) return 0;
  // Where the band's top row lands: rows count from the bottom of a bottom-up bitmap.
  const int64_t W = Width, Ht = Height;
  const int64_t BandTop = TopDown ? int64_t{YDest} + StartScan - YSrc
                                  : int64_t{YDest} + YSrc + Ht - StartScan - Lines;
  const int64_t BandLeft = int64_t{XDest} - XSrc;
  // The part of the band inside the destination rectangle.
  const int64_t L = std::max<int64_t>(XDest, BandLeft), R = std::min<int64_t>(XDest + W, BandLeft + Image.width());
  const int64_t T = std::max<int64_t>(YDest, BandTop), B = std::min<int64_t>(YDest + Ht, BandTop + Image.height());
  if (L >= R || T >= B) return static_cast<int>(Lines);
  const QRectF From(static_cast<double>(L - BandLeft), static_cast<double>(T - BandTop), static_cast<double>(R - L),
                    static_cast<double>(B - T));
  return Transfer(static_cast<double>(L), static_cast<double>(T), static_cast<double>(R - L),
                  static_cast<double>(B - T), &Image, false, 0, From, nullptr, 0, 0, SRCCOPY)
             ? static_cast<int>(Lines)
             : 0;
}
