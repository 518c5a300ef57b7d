// Logical objects: creation from their records, queries, regions, release and the stock
// objects. The device-context calls are forwarded in gdi_dc.cpp.
#include <qd/gdi.h>

#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <qd/dib.h>
#include <qd/gdiobjects.h>

// Creates the logical objects (pens, brushes, fonts, bitmaps, regions), each as a heap record that
// a handle points to, and answers queries about them. The indirect creators unpack their record
// and hand over to the plain creators, so the argument checks stay in one place. Patterns for
// brushes and pens are turned into images at creation, from a bitmap object or a packed DIB. Calls
// that change or measure a region report its complexity: empty, one rectangle, or more. An object
// lives until DeleteObject, which refuses stock objects and those still counted as selected; the
// stock table is built on the first request.
int RegionType(const QRegion& R) {
  if (R.isEmpty()) return NULLREGION;
  return R.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

// Copies a plain record into a caller's buffer of Size bytes (a shorter buffer takes the first
// Size bytes); with no buffer, the size the record needs.
template <typename T>
int CopyRecord(const T& Record, int Size, void* Buffer) {
  // A caller can ask for the size first with a null buffer, then call again with storage; Size is
  // ignored in the first case.
  if (Buffer == nullptr) return static_cast<int>(sizeof(T));
  // Size is signed, so a zero or negative value ends as a count of 0 and nothing is written. The
  // return value is the number of bytes copied, which tells a caller whether the record was cut
  // short.
  const int Count = std::min(Size, static_cast<int>(sizeof(T)));
  if (Count <= 0) return 0;
  std::memcpy(Buffer, &Record, static_cast<size_t>(Count));
  return Count;
}

// A monochrome bitmap's pattern: white pixels are 1 bits, everything else 0 bits.
QImage MonochromePattern(const QImage& Image) {
  // The source image is stored as 32-bit pixels even for a 1-bit bitmap, so the bits have to be
  // rebuilt here. The color table makes index 0 black and index 1 white.
  QImage Mono(Image.size(), QImage::Format_Mono);
  Mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // The cut is at gray level 128, not at exact white: yellow (255, 255, 0) has gray 215 and
  // becomes 1, while pure red has gray 87 and becomes 0.
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) Mono.setPixel(X, Y, qGray(Image.pixel(X, Y)) >= 128 ? 1 : 0);
  return Mono;
}

// Picks the pattern's format by the bitmap's recorded depth, not by its image format: 1-bit
// bitmaps give a two-color Format_Mono pattern, other depths an RGB32 one.
QImage PatternOfBitmap(const TGdiBitmap& Bitmap) {
  if (Bitmap.BitCount == 1) return MonochromePattern(Bitmap.Image);
  return Bitmap.Image.convertToFormat(QImage::Format_RGB32);
}

// The pixels of a packed DIB. The block carries no length of its own: it is as long as its
// header says.
QImage PatternOfPackedDib(const void* PackedDIB, UINT Usage) {
  if (PackedDIB == nullptr) return QImage();
  BITMAPINFOHEADER Header;
  // The header is copied out because the caller's block need not be aligned for a
  // BITMAPINFOHEADER.
  std::memcpy(&Header, PackedDIB, sizeof(Header));
  // A null image is the failure result. A negative height is accepted, as it marks a top-down DIB;
  // a zero height or a width below 1 is not.
  if (Header.biSize < sizeof(Header) || Header.biWidth <= 0 || Header.biHeight == 0) return QImage();
  const bool Compressed = Header.biCompression == BI_RLE8 || Header.biCompression == BI_RLE4;
  // Widening to 64 bits before taking the absolute value matters for the lowest 32-bit height,
  // whose positive counterpart does not fit in 32 bits.
  const size_t Rows = static_cast<size_t>(std::abs(static_cast<int64_t>(Header.biHeight)));
  // Run-length rows have no fixed length, so only biSizeImage can give their size; for other
  // formats it is row stride times rows.
  const size_t BitsSize = Compressed ? Header.biSizeImage : DibRowStride(Header.biWidth, Header.biBitCount) * Rows;
  std::u16string Error;
  const QImage Pattern =
      DecodePackedDib(PackedDIB, Header.biSize + DibColorTableSize(Header, Usage) + BitsSize, Usage, Error);
  return Pattern.isNull() ? Pattern : Pattern.convertToFormat(QImage::Format_RGB32);
}

// Common constructor for all brushes here. The mask drops the top byte of the color, so 0x02112233
// is stored as 0x00112233. Hatch is a hatch index or a handle value, depending on Style.
HBRUSH NewBrush(UINT Style, COLORREF Color, uintptr_t Hatch) {
  auto* B = new TGdiBrush;
  B->Log.lbStyle = Style;
  B->Log.lbColor = Color & 0x00FFFFFF;
  B->Log.lbHatch = Hatch;
  return B;
}

// Bytes of one row of a device-dependent bitmap: padded to whole words.
size_t DeviceRowBytes(int Width, UINT BitCount) { return ((static_cast<size_t>(Width) * BitCount + 15) / 16) * 2; }

// Index must lie within the palette, as there is no range check; ReadDeviceBits passes at most 15
// for 4-bit and 255 for 8-bit pixels.
QRgb PaletteColor(const std::vector<RGBQUAD>& Palette, int Index) {
  const RGBQUAD& Q = Palette[static_cast<size_t>(Index)];
  return qRgb(Q.rgbRed, Q.rgbGreen, Q.rgbBlue);
}

// Reads the pixels of a device-dependent bitmap: rows top-down, each padded to two bytes;
// 1 bit (0 black, 1 white), 4 and 8 bits (indexes into the standard palette of that depth),
// 16 bits (5-5-5), 24 bits (blue, green, red) or 32 bits.
bool ReadDeviceBits(QImage& Image, UINT BitCount, const Byte* Bits) {
  const int W = Image.width();
  // The stride follows from the width and depth alone, so Bits must hold stride times height
  // bytes. For 3 pixels of 24 bits, 72 bits round up to 5 words, giving 10 bytes of which the last
  // is padding.
  const size_t Stride = DeviceRowBytes(W, BitCount);
  const std::vector<RGBQUAD>& Palette = StandardPalette(static_cast<Word>(BitCount));
  for (int Y = 0; Y < Image.height(); ++Y) {
    const Byte* Row = Bits + Stride * static_cast<size_t>(Y);
    // Writing through a QRgb pointer needs a 32-bit image; NewBitmap makes them all RGB32.
    QRgb* Out = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    for (int X = 0; X < W; ++X) {
      switch (BitCount) {
        // The leftmost pixel is the highest bit: for X = 10 the byte is Row[1] and the shift is 5.
        case 1: Out[X] = (Row[X / 8] >> (7 - X % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); break;
        // Two pixels share a byte, the even one in the high half: byte 0x3A gives index 3, then
        // index 10.
        case 4: Out[X] = PaletteColor(Palette, (Row[X / 2] >> (X % 2 == 0 ? 4 : 0)) & 0x0F); break;
        case 8: Out[X] = PaletteColor(Palette, Row[X]); break;
        case 16: {
          // The word is built from single bytes, low byte first, so the result depends neither on
          // alignment nor on the machine's byte order.
          const int V = Row[2 * X] | (Row[2 * X + 1] << 8);
          // Each 5-bit channel is stretched to 0..255 so that full intensity stays full: 31 gives
          // 255 and 16 gives 131. The top bit is ignored.
          Out[X] = qRgb(((V >> 10) & 31) * 255 / 31, ((V >> 5) & 31) * 255 / 31, (V & 31) * 255 / 31);
          break;
        }
        case 24: Out[X] = qRgb(Row[3 * X + 2], Row[3 * X + 1], Row[3 * X]); break;
        // The fourth byte is skipped; qRgb makes each pixel opaque.
        case 32: Out[X] = qRgb(Row[4 * X + 2], Row[4 * X + 1], Row[4 * X]); break;
        default: return false;
      }
    }
  }
  return true;
}

// Returns a black bitmap owned by the caller, or null for a negative size, too many pixels or a
// failed image allocation. BitCount is only recorded: the pixels are held at 32 bits whatever the
// depth.
TGdiBitmap* NewBitmap(int Width, int Height, Word BitCount) {
  if (Width < 0 || Height < 0) return nullptr;
  if (Width == 0 || Height == 0) {
    // As on the platform, an empty bitmap is a 1 x 1 monochrome one.
    Width = Height = 1;
    BitCount = 1;
  }
  // The product is taken in 64 bits, since two large int sizes such as 65536 x 65536 would
  // overflow before the limit could be compared.
  if (int64_t{Width} * Height > MaxBitmapPixels) return nullptr;
  auto* B = new TGdiBitmap;
  B->Image = QImage(Width, Height, QImage::Format_RGB32);
  if (B->Image.isNull()) {
    delete B;
    return nullptr;
  }
  // A new QImage has uninitialized pixels, so the fill is what makes a bitmap created without bits
  // start out black.
  B->Image.fill(qRgb(0, 0, 0));
  B->BitCount = BitCount;
  return B;
}

// Copies at most LF_FACESIZE - 1 characters and writes no terminator, so the name field must
// already be zero when this is called.
void SetFaceName(LOGFONTW& Log, const char16_t* Name) {
  for (int I = 0; I < LF_FACESIZE - 1 && Name[I] != 0; ++I) Log.lfFaceName[I] = Name[I];
}

// The stock objects, made once and never freed.
struct TStockObjects {
  // Indexed directly by the stock object constants, of which DC_PEN is the highest used. A slot
  // the constructor does not fill stays null, and GetStockObject returns that null.
  TGdiObject* Objects[DC_PEN + 1] = {};

  TStockObjects() {
    const COLORREF BrushColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    // The loop index serves both as slot and as position in BrushColors, which relies on
    // WHITE_BRUSH being 0 and the five brushes running in order from white to black.
    for (int I = WHITE_BRUSH; I <= BLACK_BRUSH; ++I) Objects[I] = NewBrush(BS_SOLID, BrushColors[I], 0);
    Objects[NULL_BRUSH] = NewBrush(BS_NULL, 0, 0);
    Objects[DC_BRUSH] = NewBrush(BS_SOLID, 0xFFFFFF, 0);
    Objects[WHITE_PEN] = CreatePen(PS_SOLID, 0, 0xFFFFFF);
    Objects[BLACK_PEN] = CreatePen(PS_SOLID, 0, 0x000000);
    Objects[NULL_PEN] = CreatePen(PS_NULL, 0, 0x000000);
    Objects[DC_PEN] = CreatePen(PS_SOLID, 0, 0x000000);
    Objects[OEM_FIXED_FONT] = Font(u"Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET);
    Objects[ANSI_FIXED_FONT] = Font(u"Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET);
    Objects[ANSI_VAR_FONT] = Font(u"MS Sans Serif", 12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET);
    Objects[SYSTEM_FONT] = Font(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET);
    Objects[DEVICE_DEFAULT_FONT] = Font(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET);
    Objects[SYSTEM_FIXED_FONT] = Font(u"Courier New", 16, FW_BOLD, FIXED_PITCH | FF_MODERN, DEFAULT_CHARSET);
    // A negative height asks for the em height, a positive one as in the other fonts for the whole
    // cell height.
    Objects[DEFAULT_GUI_FONT] = Font(u"Tahoma", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET);
    Objects[DEFAULT_PALETTE] = new TGdiPalette;
    // The flag is set only after all slots are filled, in one place, and is what makes
    // DeleteObject refuse these objects. Empty slots are skipped.
    for (TGdiObject* O : Objects)
      if (O != nullptr) O->Stock = true;
  }

  static TGdiFont* Font(const char16_t* Face, LONG Height, LONG Weight, Byte Pitch, Byte CharSet) {
    auto* F = new TGdiFont;
    F->Log.lfHeight = Height;
    F->Log.lfWeight = Weight;
    F->Log.lfPitchAndFamily = Pitch;
    F->Log.lfCharSet = CharSet;
    SetFaceName(F->Log, Face);
    return F;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pens
// ---------------------------------------------------------------------------------------------

HPEN CreatePen(int Style, int Width, COLORREF Color) {
  // Does not fail on bad values: a style outside PS_SOLID to PS_INSIDEFRAME becomes solid, and a
  // negative width becomes 0. Extended-only styles therefore need ExtCreatePen.
  auto* P = new TGdiPen;
  P->Log.elpPenStyle = Style >= static_cast<int>(PS_SOLID) && Style <= static_cast<int>(PS_INSIDEFRAME)
                           ? static_cast<DWORD>(Style)
                           : PS_SOLID;
  P->Log.elpWidth = static_cast<DWORD>(std::max(Width, 0));
  P->Log.elpBrushStyle = BS_SOLID;
  P->Log.elpColor = Color & 0x00FFFFFF;
  return P;
}

// Only the X part of the width is used; the Y part is ignored.
HPEN CreatePenIndirect(const LOGPEN* Pen) {
  if (Pen == nullptr) return nullptr;
  return CreatePen(static_cast<int>(Pen->lopnStyle), Pen->lopnWidth.X, Pen->lopnColor);
}

HPEN ExtCreatePen(DWORD PenStyle, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount,
                  const DWORD* Style) {
  if (Brush == nullptr) return nullptr;
  // PenStyle packs several fields. Only dash style and type are checked here; the whole value,
  // with its cap and join bits, is stored in the record.
  const DWORD Kind = PenStyle & PS_STYLE_MASK;
  const DWORD Type = PenStyle & PS_TYPE_MASK;
  if (Kind > PS_ALTERNATE || (Type != PS_COSMETIC && Type != PS_GEOMETRIC)) return nullptr;
  if (Kind == PS_ALTERNATE && Type != PS_COSMETIC) return nullptr;
  // A user style needs 1 to 16 dash lengths. For other styles StyleCount and Style are ignored,
  // whatever they hold.
  if (Kind == PS_USERSTYLE && (StyleCount == 0 || StyleCount > 16 || Style == nullptr)) return nullptr;
  auto* P = new TGdiPen;
  P->Extended = true;
  P->Log.elpPenStyle = PenStyle;
  // Cosmetic pens are one unit wide whatever Width the caller passes.
  P->Log.elpWidth = Type == PS_COSMETIC ? 1 : Width;
  P->Log.elpBrushStyle = Brush->lbStyle;
  P->Log.elpColor = Brush->lbColor & 0x00FFFFFF;
  P->Log.elpHatch = Brush->lbHatch;
  if (Kind == PS_USERSTYLE) {
    P->Log.elpNumEntries = StyleCount;
    // The lengths are copied into the pen's own vector, so the caller's array is not needed
    // afterwards.
    P->Log.elpStyleEntry.assign(Style, Style + StyleCount);
  }
  if (Type == PS_GEOMETRIC) {
    switch (Brush->lbStyle) {
      case BS_PATTERN:
      case BS_PATTERN8X8:
        // lbHatch carries a bitmap handle for these styles. If it does not resolve to a bitmap,
        // the pen is still created, with its Pattern left unset.
        if (const TGdiBitmap* B = AsBitmap(reinterpret_cast<HGDIOBJ>(Brush->lbHatch)))
          P->Pattern = PatternOfBitmap(*B);
        break;
      case BS_DIBPATTERN:
      case BS_DIBPATTERNPT:
      case BS_DIBPATTERN8X8:
        // For DIB styles the low word of lbColor is the color table usage, not a color, which is
        // why the stored color is reset to 0 on the next line.
        P->Pattern = PatternOfPackedDib(reinterpret_cast<const void*>(Brush->lbHatch), Brush->lbColor & 0xFFFF);
        P->Log.elpColor = 0;
        break;
      default: break;
    }
  }
  return P;
}

// ---------------------------------------------------------------------------------------------
// Brushes
// ---------------------------------------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF Color) { return NewBrush(BS_SOLID, Color, 0); }

// Unlike CreatePen, an out-of-range style is a failure here and not replaced by a default.
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
  if (Hatch < HS_HORIZONTAL || Hatch > HS_DIAGCROSS) return nullptr;
  return NewBrush(BS_HATCHED, Color, static_cast<uintptr_t>(Hatch));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush) {
  if (Brush == nullptr) return nullptr;
  // lbStyle decides what the other two fields mean: lbHatch is a hatch index, a bitmap handle or a
  // pointer to a packed DIB, and lbColor is a color or, for DIBs, the table usage. An unknown
  // style gives null.
  switch (Brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(Brush->lbColor);
    case BS_NULL: return NewBrush(BS_NULL, Brush->lbColor, 0);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(Brush->lbHatch), Brush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(Brush->lbHatch));
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(Brush->lbHatch), Brush->lbColor & 0xFFFF);
    default: return nullptr;
  }
}

HBRUSH CreatePatternBrush(HBITMAP Bitmap) {
  const TGdiBitmap* B = AsBitmap(Bitmap);
  if (B == nullptr || B->Image.isNull()) return nullptr;
  // The handle is kept only as a value in the record. Drawing data comes from Pattern, filled at
  // creation, so the brush does not follow the handle to get its pixels.
  auto* Brush = static_cast<TGdiBrush*>(NewBrush(BS_PATTERN, 0, reinterpret_cast<uintptr_t>(Bitmap)));
  Brush->Pattern = PatternOfBitmap(*B);
  return Brush;
}

// The pattern is decoded before the brush is allocated, so a bad block returns null with nothing
// to free. The record keeps Usage in the color field, as BS_DIBPATTERNPT expects.
HBRUSH CreateDIBPatternBrushPt(const void* PackedDIB, UINT Usage) {
  QImage Pattern = PatternOfPackedDib(PackedDIB, Usage);
  if (Pattern.isNull()) return nullptr;
  auto* Brush = static_cast<TGdiBrush*>(NewBrush(BS_DIBPATTERNPT, Usage, 0));
  Brush->Pattern = std::move(Pattern);
  return Brush;
}

// ---------------------------------------------------------------------------------------------
// Fonts and bitmaps
// ---------------------------------------------------------------------------------------------

HFONT CreateFontIndirectW(const LOGFONTW* LogFont) {
  if (LogFont == nullptr) return nullptr;
  auto* F = new TGdiFont;
  F->Log = *LogFont;
  // The caller's name may fill the whole array; forcing the last character to 0 keeps later reads
  // of the name inside it.
  F->Log.lfFaceName[LF_FACESIZE - 1] = 0;
  return F;
}

HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits) {
  if (Planes != 1) return nullptr;
  // This list matches the cases in ReadDeviceBits, so a new depth has to be added in both places.
  if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 16 && BitCount != 24 && BitCount != 32)
    return nullptr;
  TGdiBitmap* B = NewBitmap(Width, Height, static_cast<Word>(BitCount));
  // Covers failure and success alike: B is null if creation failed, otherwise a black bitmap. With
  // a zero side the bitmap is 1 x 1 and Bits is left unread, because it describes no pixels.
  if (B == nullptr || Bits == nullptr || Width == 0 || Height == 0) return B;
  if (!ReadDeviceBits(B->Image, BitCount, static_cast<const Byte*>(Bits))) {
    delete B;
    return nullptr;
  }
  return B;
}

HBITMAP CreateCompatibleBitmap(HDC DC, int Width, int Height) {
  if (DC == nullptr) return nullptr;
  // A memory context holding a monochrome bitmap makes monochrome bitmaps, as on the platform.
  const TGdiBitmap* Selected = AsBitmap(GetCurrentObject(DC, gokBitmap));
  // Monochrome gives depth 1, anything else 32, also when the context reports no bitmap at all.
  return NewBitmap(Width, Height, Selected != nullptr && Selected->BitCount == 1 ? 1 : 32);
}

// ---------------------------------------------------------------------------------------------
// Regions
// ---------------------------------------------------------------------------------------------

HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom) {
  auto* R = new TGdiRegion;
  // Corners may come in any order. For (10, 10, 0, 0) this yields origin (0, 0) and size 10 x 10;
  // right and bottom edges are exclusive, so equal coordinates give an empty region.
  const int L = std::min(Left, Right), T = std::min(Top, Bottom);
  R->Region = QRegion(QRect(L, T, std::max(Left, Right) - L, std::max(Top, Bottom) - T));
  return R;
}

HRGN CreateRectRgnIndirect(const RECT* Rect) {
  if (Rect == nullptr) return nullptr;
  return CreateRectRgn(Rect->Left, Rect->Top, Rect->Right, Rect->Bottom);
}

HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom) {
  auto* R = new TGdiRegion;
  // The bounding box is ordered as in CreateRectRgn, so swapped corners describe the same ellipse.
  const int L = std::min(Left, Right), T = std::min(Top, Bottom);
  R->Region = QRegion(QRect(L, T, std::max(Left, Right) - L, std::max(Top, Bottom) - T), QRegion::Ellipse);
  return R;
}

HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode) {
  if (Count < 0 || (Count > 0 && Points == nullptr)) return nullptr;
  if (FillMode != ALTERNATE && FillMode != WINDING) return nullptr;
  QPolygon Polygon;
  for (int I = 0; I < Count; ++I) Polygon << QPoint(Points[I].X, Points[I].Y);
  auto* R = new TGdiRegion;
  // Fewer than three points enclose no area: the call still succeeds, with an empty region.
  if (Count >= 3) R->Region = QRegion(Polygon, FillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  return R;
}

// Dest must be an existing region and may also be one of the sources, since each result is
// computed in full before it is assigned. Src2 may be null only for RGN_COPY. On an error Dest
// keeps its old contents.
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode) {
  TGdiRegion* D = AsRegion(Dest);
  const TGdiRegion* A = AsRegion(Src1);
  const TGdiRegion* B = AsRegion(Src2);
  if (D == nullptr || A == nullptr || (Mode != RGN_COPY && B == nullptr)) return RGN_ERROR;
  switch (Mode) {
    case RGN_AND: D->Region = A->Region.intersected(B->Region); break;
    case RGN_OR: D->Region = A->Region.united(B->Region); break;
    case RGN_XOR: D->Region = A->Region.xored(B->Region); break;
    case RGN_DIFF: D->Region = A->Region.subtracted(B->Region); break;
    case RGN_COPY: D->Region = A->Region; break;
    default: return RGN_ERROR;
  }
  return RegionType(D->Region);
}

int OffsetRgn(HRGN Rgn, int X, int Y) {
  TGdiRegion* R = AsRegion(Rgn);
  if (R == nullptr) return RGN_ERROR;
  R->Region.translate(X, Y);
  return RegionType(R->Region);
}

int GetRgnBox(HRGN Rgn, RECT* Rect) {
  const TGdiRegion* R = AsRegion(Rgn);
  if (R == nullptr || Rect == nullptr) return RGN_ERROR;
  // QRect's right() is left + width - 1, so the exclusive edges are computed from the width and
  // height: a region made from (0, 0, 10, 10) reports 10, not 9. An empty region gives a zero
  // rectangle.
  const QRect B = R->Region.boundingRect();
  *Rect = R->Region.isEmpty() ? TRect{} : TRect{B.left(), B.top(), B.left() + B.width(), B.top() + B.height()};
  return RegionType(R->Region);
}

// An invalid region handle gives the same FALSE as a point outside. Points on the right and bottom
// edges of a rectangle lie outside.
BOOL PtInRegion(HRGN Rgn, int X, int Y) {
  const TGdiRegion* R = AsRegion(Rgn);
  return R != nullptr && R->Region.contains(QPoint(X, Y)) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Queries and release
// ---------------------------------------------------------------------------------------------

int GetObjectW(HGDIOBJ Object, int Size, void* Buffer) {
  if (Object == nullptr) return 0;
  switch (Object->Kind) {
    case gokPen: {
      const TGdiPen* P = AsPen(Object);
      if (P->Extended) {
        // The extended record holds a vector: Buffer must be an EXTLOGPEN object.
        constexpr int Needed = static_cast<int>(sizeof(EXTLOGPEN));
        if (Buffer == nullptr) return Needed;
        // No partial copy is possible here, unlike with the plain records: the vector member needs
        // a real assignment, not a byte copy.
        if (Size < Needed) return 0;
        *static_cast<EXTLOGPEN*>(Buffer) = P->Log;
        return Needed;
      }
      // Simple pens are stored in the extended record too, so the short LOGPEN is rebuilt from it.
      LOGPEN L;
      L.lopnStyle = P->Log.elpPenStyle;
      L.lopnWidth = Point(static_cast<LONG>(P->Log.elpWidth), 0);
      L.lopnColor = P->Log.elpColor;
      return CopyRecord(L, Size, Buffer);
    }
    case gokBrush: return CopyRecord(AsBrush(Object)->Log, Size, Buffer);
    case gokFont: return CopyRecord(AsFont(Object)->Log, Size, Buffer);
    case gokPalette: {
      // For a palette only the number of entries is reported, as a 16-bit count, not the entries
      // themselves.
      const Word Count = static_cast<Word>(static_cast<const TGdiPalette*>(Object)->Entries.size());
      return CopyRecord(Count, Size, Buffer);
    }
    case gokBitmap: {
      const TGdiBitmap* B = AsBitmap(Object);
      BITMAP Record;
      Record.bmWidth = B->Image.width();
      Record.bmHeight = B->Image.height();
      // Describes rows in the device-dependent layout that CreateBitmap reads, not the 32-bit
      // image held inside: a 10-pixel monochrome bitmap reports 2 bytes.
      Record.bmWidthBytes = static_cast<LONG>(DeviceRowBytes(Record.bmWidth, B->BitCount));
      Record.bmPlanes = 1;
      Record.bmBitsPixel = B->BitCount;
      return CopyRecord(Record, Size, Buffer);
    }
    case gokRegion: return 0;
  }
  return 0;
}

TGdiObjectKind GetObjectKind(HGDIOBJ Object) { return Object->Kind; }

BOOL DeleteObject(HGDIOBJ Object) {
  // Deleting an object while a context still has it selected would leave that context with a
  // dangling pointer, so it must be deselected first.
  if (Object == nullptr || Object->Stock || Object->SelectCount > 0) return FALSE;
  delete Object;
  return TRUE;
}

HGDIOBJ GetStockObject(int Index) {
  // A function-local static is initialized once, even when several threads make the first call
  // together, so every caller gets the same handles.
  static TStockObjects* const Stock = new TStockObjects;
  if (Index < 0 || Index > DC_PEN) return nullptr;
  return Stock->Objects[Index];
}
