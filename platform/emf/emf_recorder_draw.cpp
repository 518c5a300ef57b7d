#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "emf_recorder_p.h"

// Text, paths and block transfers of the recording device context.

namespace {

// The bitmap-info block and bits of a DIB, where they lie in memory: a record copies them once,
// straight into the metafile.
struct TDibParts {
  std::span<const Byte> Info;
  std::span<const Byte> Bits;
};

TDibParts PartsOf(const TEncodedDib& Dib) { return {Dib.Info, Dib.Bits}; }

// The parts of a packed-in-memory DIB given by the caller of a block transfer: the header's
// size, its colour table, and the rows (or the compressed size).
TDibParts CallerDib(const BITMAPINFO* Info, const void* Bits, UINT Usage, LONG Rows) {
  const BITMAPINFOHEADER& H = Info->bmiHeader;
  const size_t InfoSize = std::max<size_t>(H.biSize, 12) + DibColorTableSize(H, Usage);
  const bool Compressed = H.biCompression != BI_RGB && H.biCompression != BI_BITFIELDS;
  const size_t BitsSize =
      Compressed ? H.biSizeImage : DibRowStride(H.biWidth, H.biBitCount) * static_cast<size_t>(std::abs(Rows));
  return {{reinterpret_cast<const Byte*>(Info), InfoSize}, {static_cast<const Byte*>(Bits), BitsSize}};
}

// The pixels of Source's selected bitmap under its logical rectangle, as a top-down image
// of the rectangle's size in device pixels, mirrored where a size is negative.
QImage SourcePixels(TDeviceContext* Source, int XSrc, int YSrc, int WidthSrc, int HeightSrc) {
  const QImage* Image = Source ? Source->SourceImage() : nullptr;
  if (Image == nullptr || Image->isNull()) return QImage();
  const QRectF Device =
      Source->LogicalToDevice().mapRect(QRectF(XSrc, YSrc, WidthSrc, HeightSrc)).normalized();
  const QRect Pixels(static_cast<int>(std::lround(Device.left())),
                     static_cast<int>(std::lround(Device.top())),
                     static_cast<int>(std::lround(Device.width())),
                     static_cast<int>(std::lround(Device.height())));
  if (Pixels.isEmpty() || int64_t{Pixels.width()} * Pixels.height() > MaxBitmapPixels)
    return QImage();
  return Image->copy(Pixels).convertToFormat(QImage::Format_RGB32).mirrored(WidthSrc < 0, HeightSrc < 0);
}

}  // namespace

// =============================================================================================
// Text
// =============================================================================================

BOOL TRecordingDC::ExtTextOutW(int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text,
                               UINT Count, const int* Dx) {
  FImpl->SyncMapping();
  // The advances: the caller's, or each character's share of the measured run, so that a
  // player places every character where this context's text would stand.
  bool Pairs = (Options & ETO_PDY) != 0;
  std::vector<int> Advances;
  if (Dx != nullptr) {
    Advances.assign(Dx, Dx + (Pairs ? size_t{Count} * 2 : Count));
  } else {
    Pairs = false;
    Advances.resize(Count);
    // Runs up to 1024 characters take the differences of their prefixes' widths (measured in
    // one pass), longer ones the width of each character on its own.
    const bool ByPrefix = Count <= 1024;
    const std::vector<LONG> Prefixes = ByPrefix ? GetTextPrefixWidths(Text, static_cast<int>(Count)) : std::vector<LONG>();
    for (UINT I = 0; I < Count; ++I) {
      if (ByPrefix) {
        Advances[I] = Prefixes[I] - (I == 0 ? 0 : Prefixes[I - 1]);
      } else {
        SIZE Extent{0, 0};
        GetTextExtentPoint32W(Text + I, 1, &Extent);
        Advances[I] = Extent.cx;
      }
      Advances[I] += State().CharExtra;
    }
  }

  const POINT Reference = (State().TextAlign & TA_UPDATECP) ? State().CurrentPosition : POINT{X, Y};
  int64_t Width = 0;
  for (UINT I = 0; I < Count; ++I) Width += Advances[Pairs ? I * 2 : I];

  // Bounds: the text cell around the reference point, turned by the font's escapement.
  TEXTMETRICW Metrics;
  if (!GetTextMetricsW(&Metrics)) Metrics = TEXTMETRICW{};
  const UINT Align = State().TextAlign;
  const double Left = (Align & TA_CENTER) == TA_CENTER ? -Width / 2.0 : (Align & TA_RIGHT) ? -double(Width) : 0.0;
  const double Top = (Align & TA_BASELINE) == TA_BASELINE ? -double(Metrics.tmAscent)
                     : (Align & TA_BOTTOM) ? -double(Metrics.tmHeight) : 0.0;
  const TGdiFont* Font = AsFont(State().Font);
  QTransform Turn;
  Turn.translate(Reference.X, Reference.Y);
  if (Font) Turn.rotate(-Font->Log.lfEscapement / 10.0);
  const QPolygonF Cell = Turn.map(QPolygonF(QRectF(Left, Top, double(Width), Metrics.tmHeight)));
  // Advances of any size may put the cell beyond the integers: its corners stop at their ends.
  const auto ToLong = [](double V) {
    return static_cast<LONG>(std::clamp(std::floor(V), double(INT32_MIN), double(INT32_MAX)));
  };
  std::vector<POINT> Corners;
  for (const QPointF& P : Cell) Corners.push_back(POINT{ToLong(P.x()), ToLong(P.y())});
  if (Rect && (Options & (ETO_OPAQUE | ETO_CLIPPED))) {
    Corners.push_back(POINT{Rect->Left, Rect->Top});
    Corners.push_back(POINT{Rect->Right, Rect->Bottom});
  }
  const RECT Bounds = Count > 0 || Rect ? FImpl->Bounds(Corners.data(), Corners.size(), 1) : RECT{0, 0, -1, -1};

  TEmrExtTextOut F{};
  F.Bounds = Bounds;
  F.GraphicsMode = static_cast<DWORD>(State().GraphicsMode);
  // Page units to .01 mm, as the format asks for in the compatible graphics mode.
  const float Scale = State().GraphicsMode == GM_COMPATIBLE ? 2540.0f / LogPixels() : 0.0f;
  F.XScale = Scale;
  F.YScale = Scale;
  F.Text.Reference = POINT{X, Y};
  F.Text.NumChars = Count;
  F.Text.OffString = TEmfWriter::PartOffset<EMR_EXTTEXTOUTW>();
  F.Text.Options = Options | (Pairs ? ETO_PDY : 0);
  F.Text.Rect = Rect ? *Rect : RECT{0, 0, -1, -1};
  F.Text.OffDx = TEmfWriter::PartOffset<EMR_EXTTEXTOUTW>({size_t{Count} * 2});
  FImpl->Writer.Append<EMR_EXTTEXTOUTW>(F, {{Text, size_t{Count} * 2},
                                            {Advances.data(), Advances.size() * 4}});
  if (Align & TA_UPDATECP) {
    const LONG Move = (Align & TA_CENTER) == TA_CENTER ? 0 : (Align & TA_RIGHT) ? -LONG(Width) : LONG(Width);
    FState.CurrentPosition.X += Move;
  }
  return TRUE;
}

// =============================================================================================
// Paths
// =============================================================================================

BOOL TRecordingDC::BeginPath() {
  FImpl->Writer.Append<EMR_BEGINPATH>(TEmrEmpty{});
  FImpl->InPath = true;
  FImpl->PathBounds = RECT{0, 0, -1, -1};
  return TRUE;
}
BOOL TRecordingDC::EndPath() {
  FImpl->Writer.Append<EMR_ENDPATH>(TEmrEmpty{});
  FImpl->InPath = false;
  return TRUE;
}
BOOL TRecordingDC::AbortPath() {
  FImpl->Writer.Append<EMR_ABORTPATH>(TEmrEmpty{});
  FImpl->InPath = false;
  return TRUE;
}
BOOL TRecordingDC::CloseFigure() {
  FImpl->Writer.Append<EMR_CLOSEFIGURE>(TEmrEmpty{});
  return TRUE;
}
BOOL TRecordingDC::FillPath() {
  FImpl->Writer.Append<EMR_FILLPATH>(TEmrRect{FImpl->PathBounds});
  return TRUE;
}
// A stroke widens the path with the pen under the transform in force when it is made.
BOOL TRecordingDC::StrokePath() {
  FImpl->SyncMapping();
  FImpl->Writer.Append<EMR_STROKEPATH>(TEmrRect{FImpl->PathBounds});
  return TRUE;
}
BOOL TRecordingDC::StrokeAndFillPath() {
  FImpl->SyncMapping();
  FImpl->Writer.Append<EMR_STROKEANDFILLPATH>(TEmrRect{FImpl->PathBounds});
  return TRUE;
}
BOOL TRecordingDC::FlattenPath() {
  FImpl->Writer.Append<EMR_FLATTENPATH>(TEmrEmpty{});
  return TRUE;
}
BOOL TRecordingDC::WidenPath() {
  FImpl->SyncMapping();
  FImpl->Writer.Append<EMR_WIDENPATH>(TEmrEmpty{});
  return TRUE;
}
BOOL TRecordingDC::SelectClipPath(int Mode) {
  FImpl->Writer.Append<EMR_SELECTCLIPPATH>(TEmrDword{static_cast<DWORD>(Mode)});
  return TRUE;
}

// =============================================================================================
// Block transfers
// =============================================================================================

namespace {

// The last logical unit of a transfer's destination that starts at Start and is Size long;
// one beyond the integer range stops at it.
int LastOf(int Start, int64_t Size) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{Start} + Size - 1, INT32_MIN, INT32_MAX));
}

// A transfer record of type TFixed with the fields every transfer through a raster operation
// has filled in: its bounds, the destination's place and size, and the operation.
template <typename TFixed>
TFixed TransferRecord(const RECT& Bounds, int X, int Y, int Width, int Height, DWORD Rop) {
  TFixed F{};
  F.Bounds = Bounds;
  F.XDest = X;
  F.YDest = Y;
  F.CxDest = Width;
  F.CyDest = Height;
  F.Rop = Rop;
  return F;
}

// Sets the rectangle of the source bitmap that a transfer record F reads.
template <typename TFixed>
void SetSourceRect(TFixed& F, int X, int Y, int Width, int Height) {
  F.XSrc = X;
  F.YSrc = Y;
  F.CxSrc = Width;
  F.CySrc = Height;
}

// A block transfer that reads no source: a pattern or raster fill of the destination.
TEmrBitBlt SourcelessBlt(const RECT& Bounds, int X, int Y, int Width, int Height, DWORD Rop) {
  return TransferRecord<TEmrBitBlt>(Bounds, X, Y, Width, Height, Rop);
}

// Appends a record whose variable part is one source bitmap, its info block then its bits:
// the fixed part F gets their offsets, sizes and Usage first.
template <TEmrType T>
void AppendWithSourceDib(TEmfWriter& Writer, typename TEmrFixed<T>::Type& F, const TDibParts& Dib, UINT Usage) {
  F.OffBmiSrc = TEmfWriter::PartOffset<T>();
  F.CbBmiSrc = static_cast<DWORD>(Dib.Info.size());
  F.OffBitsSrc = TEmfWriter::PartOffset<T>({Dib.Info.size()});
  F.CbBitsSrc = static_cast<DWORD>(Dib.Bits.size());
  F.UsageSrc = Usage;
  Writer.Append<T>(F, {{Dib.Info.data(), Dib.Info.size()}, {Dib.Bits.data(), Dib.Bits.size()}});
}

}  // namespace

BOOL TRecordingDC::StretchBlt(int X, int Y, int Width, int Height, TDeviceContext* Source,
                              int XSrc, int YSrc, int WidthSrc, int HeightSrc, DWORD Rop) {
  FImpl->SyncMapping();
  const RECT Bounds = FImpl->BoxBounds(X, Y, LastOf(X, Width), LastOf(Y, Height));
  const QImage Pixels = RopUsesSource(Rop) ? SourcePixels(Source, XSrc, YSrc, WidthSrc, HeightSrc) : QImage();
  if (Pixels.isNull()) {
    FImpl->Writer.Append<EMR_BITBLT>(SourcelessBlt(Bounds, X, Y, Width, Height, Rop));
    return TRUE;
  }
  const TEncodedDib Dib = EncodeDib(Pixels, 24);
  TEmrStretchDIBits F = TransferRecord<TEmrStretchDIBits>(Bounds, X, Y, Width, Height, Rop);
  SetSourceRect(F, 0, 0, Pixels.width(), Pixels.height());
  AppendWithSourceDib<EMR_STRETCHDIBITS>(FImpl->Writer, F, PartsOf(Dib), DIB_RGB_COLORS);
  return TRUE;
}

BOOL TRecordingDC::MaskBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc,
                           int YSrc, HBITMAP Mask, int XMask, int YMask, DWORD Rop) {
  FImpl->SyncMapping();
  const RECT Bounds = FImpl->BoxBounds(X, Y, LastOf(X, Width), LastOf(Y, Height));
  const QImage Pixels = SourcePixels(Source, XSrc, YSrc, Width, Height);
  const TGdiBitmap* MaskBitmap = AsBitmap(Mask);
  TEmrMaskBlt F = TransferRecord<TEmrMaskBlt>(Bounds, X, Y, Width, Height, Rop);
  F.XformSrc = XFORM{};
  F.BkColorSrc = Source ? Source->State().BkColor : 0xFFFFFF;
  TEncodedDib Src, Msk;
  if (!Pixels.isNull()) Src = EncodeDib(Pixels, 24);
  if (MaskBitmap && !MaskBitmap->Image.isNull()) {
    const QImage M = MaskBitmap->Image.copy(XMask, YMask, std::abs(Width), std::abs(Height))
                         .convertToFormat(QImage::Format_RGB32);
    Msk = EncodeDib(M, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
  }
  F.UsageSrc = DIB_RGB_COLORS;
  F.OffBmiSrc = TEmfWriter::PartOffset<EMR_MASKBLT>();
  F.CbBmiSrc = static_cast<DWORD>(Src.Info.size());
  F.OffBitsSrc = TEmfWriter::PartOffset<EMR_MASKBLT>({Src.Info.size()});
  F.CbBitsSrc = static_cast<DWORD>(Src.Bits.size());
  F.UsageMask = DIB_RGB_COLORS;
  F.OffBmiMask = TEmfWriter::PartOffset<EMR_MASKBLT>({Src.Info.size(), Src.Bits.size()});
  F.CbBmiMask = static_cast<DWORD>(Msk.Info.size());
  F.OffBitsMask = TEmfWriter::PartOffset<EMR_MASKBLT>({Src.Info.size(), Src.Bits.size(), Msk.Info.size()});
  F.CbBitsMask = static_cast<DWORD>(Msk.Bits.size());
  if (Src.Info.empty()) F.OffBmiSrc = F.OffBitsSrc = 0;
  if (Msk.Info.empty()) F.OffBmiMask = F.OffBitsMask = 0;
  FImpl->Writer.Append<EMR_MASKBLT>(F, {{Src.Info.data(), Src.Info.size()},
                                        {Src.Bits.data(), Src.Bits.size()},
                                        {Msk.Info.data(), Msk.Info.size()},
                                        {Msk.Bits.data(), Msk.Bits.size()}});
  return TRUE;
}

int TRecordingDC::StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight, int XSrc,
                                int YSrc, int SrcWidth, int SrcHeight, const void* Bits,
                                const BITMAPINFO* Info, UINT Usage, DWORD Rop) {
  FImpl->SyncMapping();
  const RECT Bounds = FImpl->BoxBounds(XDest, YDest, LastOf(XDest, DestWidth), LastOf(YDest, DestHeight));
  if (Info == nullptr || Bits == nullptr || !RopUsesSource(Rop)) {
    FImpl->Writer.Append<EMR_BITBLT>(SourcelessBlt(Bounds, XDest, YDest, DestWidth, DestHeight, Rop));
    return std::abs(DestHeight);
  }
  const TDibParts Dib = CallerDib(Info, Bits, Usage, Info->bmiHeader.biHeight);
  TEmrStretchDIBits F =
      TransferRecord<TEmrStretchDIBits>(Bounds, XDest, YDest, DestWidth, DestHeight, Rop);
  SetSourceRect(F, XSrc, YSrc, SrcWidth, SrcHeight);
  AppendWithSourceDib<EMR_STRETCHDIBITS>(FImpl->Writer, F, Dib, Usage);
  return std::abs(SrcHeight);
}

int TRecordingDC::SetDIBitsToDevice(int XDest, int YDest, DWORD Width, DWORD Height, int XSrc,
                                    int YSrc, UINT StartScan, UINT Lines, const void* Bits,
                                    const BITMAPINFO* Info, UINT Usage) {
  if (Info == nullptr || Bits == nullptr) return 0;
  FImpl->SyncMapping();
  const LONG W = static_cast<LONG>(std::min<DWORD>(Width, 0x7FFFFFFF));
  const LONG H = static_cast<LONG>(std::min<DWORD>(Height, 0x7FFFFFFF));
  const RECT Bounds = FImpl->BoxBounds(XDest, YDest, LastOf(XDest, W), LastOf(YDest, H));
  const TDibParts Dib = CallerDib(Info, Bits, Usage, static_cast<LONG>(Lines));
  TEmrSetDIBitsToDevice F{};
  F.Bounds = Bounds;
  F.XDest = XDest;
  F.YDest = YDest;
  SetSourceRect(F, XSrc, YSrc, W, H);
  F.StartScan = StartScan;
  F.NumScans = Lines;
  AppendWithSourceDib<EMR_SETDIBITSTODEVICE>(FImpl->Writer, F, Dib, Usage);
  return static_cast<int>(Lines);
}
