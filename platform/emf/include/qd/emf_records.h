// The enhanced-metafile record table: every record type the platform layer knows, with its
// number, its name and the layout of its fixed part. The record enum, the names, the minimum
// sizes, the validator (emf_reader), the writer (emf_recorder), the player's dispatch
// (emf_player) and the debug dump are all generated from this one list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <qd/gdi.h>

// ---------------------------------------------------------------------------------------------
// Fixed parts of the records, as they stand in the file after the 8-byte type and size
// (little-endian, naturally aligned: every field starts at its own size's multiple). Variable
// parts (point arrays, strings, bitmaps, region data) follow and are reached through the
// counts and offsets of the fixed part; offsets count from the start of the record.
// ---------------------------------------------------------------------------------------------

// A record with no parameters.
struct TEmrEmpty {};

struct TEmrHeader {
  RECT Bounds;   // device units of the reference device, inclusive
  RECT Frame;    // .01 mm, inclusive
  DWORD Signature;
  DWORD Version;
  DWORD Bytes;
  DWORD Records;
  Word Handles;
  Word Reserved;
  DWORD DescriptionChars;
  DWORD DescriptionOffset;
  DWORD PalEntries;
  SIZE DevicePixels;
  SIZE DeviceMillimeters;
};
// The two extensions of the header that later versions of the format appended.
struct TEmrHeaderExtension1 {
  DWORD PixelFormatSize;
  DWORD PixelFormatOffset;
  DWORD OpenGL;
};
struct TEmrHeaderExtension2 {
  SIZE DeviceMicrometers;
};
constexpr DWORD EmfSignature = 0x464D4520;  // " EMF"

// Point lists: Count points of two 32-bit (or, in the 16-bit records, two 16-bit) coordinates.
struct TEmrPoly {
  RECT Bounds;
  DWORD Count;
};
struct TEmrPoly16 {
  RECT Bounds;
  DWORD Count;
};
// Several figures: NumPolys counts, then Count points in all.
struct TEmrPolyPoly {
  RECT Bounds;
  DWORD NumPolys;
  DWORD Count;
};
struct TEmrPolyPoly16 {
  RECT Bounds;
  DWORD NumPolys;
  DWORD Count;
};
// Count points, then Count point-type bytes.
struct TEmrPolyDraw {
  RECT Bounds;
  DWORD Count;
};
struct TEmrPolyDraw16 {
  RECT Bounds;
  DWORD Count;
};

struct TEmrSize {
  SIZE Size;
};
struct TEmrPoint {
  POINT Point;
};
struct TEmrDword {
  DWORD Value;
};
struct TEmrColor {
  COLORREF Color;
};
struct TEmrRect {
  RECT Rect;
};
struct TEmrEof {
  DWORD NumPalEntries;
  DWORD OffPalEntries;
  DWORD SizeLast;
};
struct TEmrSetPixel {
  POINT Point;
  COLORREF Color;
};
struct TEmrColorAdjustment {
  Word Values[12];
};
struct TEmrScaleExtent {
  LONG XNum, XDenom, YNum, YDenom;
};
struct TEmrRestoreDC {
  LONG Relative;
};
struct TEmrXform {
  XFORM Xform;
};
struct TEmrModifyXform {
  XFORM Xform;
  DWORD Mode;
};
struct TEmrObject {
  DWORD Index;
};

struct TEmrLogPen {
  DWORD Style;
  POINT Width;  // only X counts
  COLORREF Color;
};
struct TEmrCreatePen {
  DWORD Index;
  TEmrLogPen Pen;
};
struct TEmrLogBrush {
  DWORD Style;
  COLORREF Color;
  DWORD Hatch;
};
struct TEmrCreateBrush {
  DWORD Index;
  TEmrLogBrush Brush;
};
struct TEmrAngleArc {
  POINT Center;
  DWORD Radius;
  float StartAngle;
  float SweepAngle;
};
struct TEmrBox {
  RECT Box;
};
struct TEmrRoundRect {
  RECT Box;
  SIZE Corner;
};
struct TEmrArc {
  RECT Box;
  POINT Start;
  POINT End;
};
// A logical palette: NumEntries four-byte entries follow.
struct TEmrCreatePalette {
  DWORD Index;
  Word Version;
  Word NumEntries;
};
struct TEmrSetPaletteEntries {
  DWORD Index;
  DWORD Start;
  DWORD NumEntries;
};
struct TEmrResizePalette {
  DWORD Index;
  DWORD NumEntries;
};
struct TEmrExtFloodFill {
  POINT Start;
  COLORREF Color;
  DWORD Mode;
};
struct TEmrMiterLimit {
  float Limit;
};
// DataSize bytes of private data follow.
struct TEmrComment {
  DWORD DataSize;
};

// Region data (a 32-byte header with the rectangle count and bounds, then the rectangles)
// of RgnDataSize bytes follows each of these.
struct TEmrFillRgn {
  RECT Bounds;
  DWORD RgnDataSize;
  DWORD BrushIndex;
};
struct TEmrFrameRgn {
  RECT Bounds;
  DWORD RgnDataSize;
  DWORD BrushIndex;
  SIZE Stroke;
};
struct TEmrPaintRgn {
  RECT Bounds;
  DWORD RgnDataSize;
};
struct TEmrInvertRgn {
  RECT Bounds;
  DWORD RgnDataSize;
};
struct TEmrExtSelectClipRgn {
  DWORD RgnDataSize;
  DWORD Mode;
};
struct TEmrRgnDataHeader {
  DWORD Size;
  DWORD Type;
  DWORD Count;
  DWORD RgnSize;
  RECT Bounds;
};

// Block transfers: a source bitmap (bitmap-info block and bits, each by offset and size) that
// may be absent (sizes 0) when the raster operation uses no source.
struct TEmrBitBlt {
  RECT Bounds;
  LONG XDest, YDest, CxDest, CyDest;
  DWORD Rop;
  LONG XSrc, YSrc;
  XFORM XformSrc;
  COLORREF BkColorSrc;
  DWORD UsageSrc;
  DWORD OffBmiSrc, CbBmiSrc, OffBitsSrc, CbBitsSrc;
};
struct TEmrStretchBlt {
  RECT Bounds;
  LONG XDest, YDest, CxDest, CyDest;
  DWORD Rop;
  LONG XSrc, YSrc;
  XFORM XformSrc;
  COLORREF BkColorSrc;
  DWORD UsageSrc;
  DWORD OffBmiSrc, CbBmiSrc, OffBitsSrc, CbBitsSrc;
  LONG CxSrc, CySrc;
};
struct TEmrMaskBlt {
  RECT Bounds;
  LONG XDest, YDest, CxDest, CyDest;
  DWORD Rop;
  LONG XSrc, YSrc;
  XFORM XformSrc;
  COLORREF BkColorSrc;
  DWORD UsageSrc;
  DWORD OffBmiSrc, CbBmiSrc, OffBitsSrc, CbBitsSrc;
  LONG XMask, YMask;
  DWORD UsageMask;
  DWORD OffBmiMask, CbBmiMask, OffBitsMask, CbBitsMask;
};
struct TEmrPlgBlt {
  RECT Bounds;
  POINT Dest[3];
  LONG XSrc, YSrc, CxSrc, CySrc;
  XFORM XformSrc;
  COLORREF BkColorSrc;
  DWORD UsageSrc;
  DWORD OffBmiSrc, CbBmiSrc, OffBitsSrc, CbBitsSrc;
  LONG XMask, YMask;
  DWORD UsageMask;
  DWORD OffBmiMask, CbBmiMask, OffBitsMask, CbBitsMask;
};
struct TEmrSetDIBitsToDevice {
  RECT Bounds;
  LONG XDest, YDest, XSrc, YSrc, CxSrc, CySrc;
  DWORD OffBmiSrc, CbBmiSrc, OffBitsSrc, CbBitsSrc;
  DWORD UsageSrc;
  DWORD StartScan;
  DWORD NumScans;
};
struct TEmrStretchDIBits {
  RECT Bounds;
  LONG XDest, YDest, XSrc, YSrc, CxSrc, CySrc;
  DWORD OffBmiSrc, CbBmiSrc, OffBitsSrc, CbBitsSrc;
  DWORD UsageSrc;
  DWORD Rop;
  LONG CxDest, CyDest;
};

struct TEmrLogFont {
  LONG Height, Width, Escapement, Orientation, Weight;
  Byte Italic, Underline, StrikeOut, CharSet;
  Byte OutPrecision, ClipPrecision, Quality, PitchAndFamily;
  char16_t FaceName[LF_FACESIZE];
};
// The logical font may be followed by the rest of a larger font description; only the
// logical font is read.
struct TEmrExtCreateFont {
  DWORD Index;
  TEmrLogFont Font;
};

// One string of a text record: NumChars characters (bytes or 16-bit units) at OffString and,
// at OffDx, one 32-bit advance per character (two with ETO_PDY); offsets count from the start
// of the record that holds the string.
struct TEmrText {
  POINT Reference;
  DWORD NumChars;
  DWORD OffString;
  DWORD Options;
  RECT Rect;
  DWORD OffDx;
};
struct TEmrExtTextOut {
  RECT Bounds;
  DWORD GraphicsMode;
  float XScale;
  float YScale;
  TEmrText Text;
};
struct TEmrExtTextOutA {
  RECT Bounds;
  DWORD GraphicsMode;
  float XScale;
  float YScale;
  TEmrText Text;
};
// A rectangle follows unless the options hold ETO_NO_RECT, then NumChars characters: bytes
// (the low bytes of UTF-16 units) with ETO_SMALL_CHARS, else 16-bit units.
struct TEmrSmallTextOut {
  POINT Reference;
  DWORD NumChars;
  DWORD Options;
  DWORD GraphicsMode;
  float XScale;
  float YScale;
};
// NumStrings TEmrText entries follow.
struct TEmrPolyTextOut {
  RECT Bounds;
  DWORD GraphicsMode;
  float XScale;
  float YScale;
  LONG NumStrings;
};
struct TEmrPolyTextOutA {
  RECT Bounds;
  DWORD GraphicsMode;
  float XScale;
  float YScale;
  LONG NumStrings;
};

struct TEmrCreateDibBrush {
  DWORD Index;
  DWORD Usage;
  DWORD OffBmi, CbBmi, OffBits, CbBits;
};
struct TEmrCreateMonoBrush {
  DWORD Index;
  DWORD Usage;
  DWORD OffBmi, CbBmi, OffBits, CbBits;
};
// NumEntries 32-bit style entries follow the pen.
struct TEmrExtLogPen {
  DWORD PenStyle;
  DWORD Width;
  DWORD BrushStyle;
  COLORREF Color;
  DWORD Hatch;
  DWORD NumEntries;
};
struct TEmrExtCreatePen {
  DWORD Index;
  DWORD OffBmi, CbBmi, OffBits, CbBits;
  TEmrExtLogPen Pen;
};

struct TEmrGradientFill {
  RECT Bounds;
  DWORD NumVertices;
  DWORD NumTriangles;
  DWORD Mode;
};

// ---------------------------------------------------------------------------------------------
// The table. M(name, number, fixed part). Records without a layout of interest here keep
// TEmrEmpty: they are checked for their basic size only and skipped by the player.
// ---------------------------------------------------------------------------------------------

#define QD_EMF_RECORDS(M)                                        \
  M(EMR_HEADER, 1, TEmrHeader)                                   \
  M(EMR_POLYBEZIER, 2, TEmrPoly)                                 \
  M(EMR_POLYGON, 3, TEmrPoly)                                    \
  M(EMR_POLYLINE, 4, TEmrPoly)                                   \
  M(EMR_POLYBEZIERTO, 5, TEmrPoly)                               \
  M(EMR_POLYLINETO, 6, TEmrPoly)                                 \
  M(EMR_POLYPOLYLINE, 7, TEmrPolyPoly)                           \
  M(EMR_POLYPOLYGON, 8, TEmrPolyPoly)                            \
  M(EMR_SETWINDOWEXTEX, 9, TEmrSize)                             \
  M(EMR_SETWINDOWORGEX, 10, TEmrPoint)                           \
  M(EMR_SETVIEWPORTEXTEX, 11, TEmrSize)                          \
  M(EMR_SETVIEWPORTORGEX, 12, TEmrPoint)                         \
  M(EMR_SETBRUSHORGEX, 13, TEmrPoint)                            \
  M(EMR_EOF, 14, TEmrEof)                                        \
  M(EMR_SETPIXELV, 15, TEmrSetPixel)                             \
  M(EMR_SETMAPPERFLAGS, 16, TEmrDword)                           \
  M(EMR_SETMAPMODE, 17, TEmrDword)                               \
  M(EMR_SETBKMODE, 18, TEmrDword)                                \
  M(EMR_SETPOLYFILLMODE, 19, TEmrDword)                          \
  M(EMR_SETROP2, 20, TEmrDword)                                  \
  M(EMR_SETSTRETCHBLTMODE, 21, TEmrDword)                        \
  M(EMR_SETTEXTALIGN, 22, TEmrDword)                             \
  M(EMR_SETCOLORADJUSTMENT, 23, TEmrColorAdjustment)             \
  M(EMR_SETTEXTCOLOR, 24, TEmrColor)                             \
  M(EMR_SETBKCOLOR, 25, TEmrColor)                               \
  M(EMR_OFFSETCLIPRGN, 26, TEmrPoint)                            \
  M(EMR_MOVETOEX, 27, TEmrPoint)                                 \
  M(EMR_SETMETARGN, 28, TEmrEmpty)                               \
  M(EMR_EXCLUDECLIPRECT, 29, TEmrRect)                           \
  M(EMR_INTERSECTCLIPRECT, 30, TEmrRect)                         \
  M(EMR_SCALEVIEWPORTEXTEX, 31, TEmrScaleExtent)                 \
  M(EMR_SCALEWINDOWEXTEX, 32, TEmrScaleExtent)                   \
  M(EMR_SAVEDC, 33, TEmrEmpty)                                   \
  M(EMR_RESTOREDC, 34, TEmrRestoreDC)                            \
  M(EMR_SETWORLDTRANSFORM, 35, TEmrXform)                        \
  M(EMR_MODIFYWORLDTRANSFORM, 36, TEmrModifyXform)               \
  M(EMR_SELECTOBJECT, 37, TEmrObject)                            \
  M(EMR_CREATEPEN, 38, TEmrCreatePen)                            \
  M(EMR_CREATEBRUSHINDIRECT, 39, TEmrCreateBrush)                \
  M(EMR_DELETEOBJECT, 40, TEmrObject)                            \
  M(EMR_ANGLEARC, 41, TEmrAngleArc)                              \
  M(EMR_ELLIPSE, 42, TEmrBox)                                    \
  M(EMR_RECTANGLE, 43, TEmrBox)                                  \
  M(EMR_ROUNDRECT, 44, TEmrRoundRect)                            \
  M(EMR_ARC, 45, TEmrArc)                                        \
  M(EMR_CHORD, 46, TEmrArc)                                      \
  M(EMR_PIE, 47, TEmrArc)                                        \
  M(EMR_SELECTPALETTE, 48, TEmrObject)                           \
  M(EMR_CREATEPALETTE, 49, TEmrCreatePalette)                    \
  M(EMR_SETPALETTEENTRIES, 50, TEmrSetPaletteEntries)            \
  M(EMR_RESIZEPALETTE, 51, TEmrResizePalette)                    \
  M(EMR_REALIZEPALETTE, 52, TEmrEmpty)                           \
  M(EMR_EXTFLOODFILL, 53, TEmrExtFloodFill)                      \
  M(EMR_LINETO, 54, TEmrPoint)                                   \
  M(EMR_ARCTO, 55, TEmrArc)                                      \
  M(EMR_POLYDRAW, 56, TEmrPolyDraw)                              \
  M(EMR_SETARCDIRECTION, 57, TEmrDword)                          \
  M(EMR_SETMITERLIMIT, 58, TEmrMiterLimit)                       \
  M(EMR_BEGINPATH, 59, TEmrEmpty)                                \
  M(EMR_ENDPATH, 60, TEmrEmpty)                                  \
  M(EMR_CLOSEFIGURE, 61, TEmrEmpty)                              \
  M(EMR_FILLPATH, 62, TEmrRect)                                  \
  M(EMR_STROKEANDFILLPATH, 63, TEmrRect)                         \
  M(EMR_STROKEPATH, 64, TEmrRect)                                \
  M(EMR_FLATTENPATH, 65, TEmrEmpty)                              \
  M(EMR_WIDENPATH, 66, TEmrEmpty)                                \
  M(EMR_SELECTCLIPPATH, 67, TEmrDword)                           \
  M(EMR_ABORTPATH, 68, TEmrEmpty)                                \
  M(EMR_GDICOMMENT, 70, TEmrComment)                             \
  M(EMR_FILLRGN, 71, TEmrFillRgn)                                \
  M(EMR_FRAMERGN, 72, TEmrFrameRgn)                              \
  M(EMR_INVERTRGN, 73, TEmrInvertRgn)                            \
  M(EMR_PAINTRGN, 74, TEmrPaintRgn)                              \
  M(EMR_EXTSELECTCLIPRGN, 75, TEmrExtSelectClipRgn)              \
  M(EMR_BITBLT, 76, TEmrBitBlt)                                  \
  M(EMR_STRETCHBLT, 77, TEmrStretchBlt)                          \
  M(EMR_MASKBLT, 78, TEmrMaskBlt)                                \
  M(EMR_PLGBLT, 79, TEmrPlgBlt)                                  \
  M(EMR_SETDIBITSTODEVICE, 80, TEmrSetDIBitsToDevice)            \
  M(EMR_STRETCHDIBITS, 81, TEmrStretchDIBits)                    \
  M(EMR_EXTCREATEFONTINDIRECTW, 82, TEmrExtCreateFont)           \
  M(EMR_EXTTEXTOUTA, 83, TEmrExtTextOutA)                        \
  M(EMR_EXTTEXTOUTW, 84, TEmrExtTextOut)                         \
  M(EMR_POLYBEZIER16, 85, TEmrPoly16)                            \
  M(EMR_POLYGON16, 86, TEmrPoly16)                               \
  M(EMR_POLYLINE16, 87, TEmrPoly16)                              \
  M(EMR_POLYBEZIERTO16, 88, TEmrPoly16)                          \
  M(EMR_POLYLINETO16, 89, TEmrPoly16)                            \
  M(EMR_POLYPOLYLINE16, 90, TEmrPolyPoly16)                      \
  M(EMR_POLYPOLYGON16, 91, TEmrPolyPoly16)                       \
  M(EMR_POLYDRAW16, 92, TEmrPolyDraw16)                          \
  M(EMR_CREATEMONOBRUSH, 93, TEmrCreateMonoBrush)                \
  M(EMR_CREATEDIBPATTERNBRUSHPT, 94, TEmrCreateDibBrush)         \
  M(EMR_EXTCREATEPEN, 95, TEmrExtCreatePen)                      \
  M(EMR_POLYTEXTOUTA, 96, TEmrPolyTextOutA)                      \
  M(EMR_POLYTEXTOUTW, 97, TEmrPolyTextOut)                       \
  M(EMR_SETICMMODE, 98, TEmrDword)                               \
  M(EMR_CREATECOLORSPACE, 99, TEmrEmpty)                         \
  M(EMR_SETCOLORSPACE, 100, TEmrEmpty)                           \
  M(EMR_DELETECOLORSPACE, 101, TEmrEmpty)                        \
  M(EMR_GLSRECORD, 102, TEmrEmpty)                               \
  M(EMR_GLSBOUNDEDRECORD, 103, TEmrEmpty)                        \
  M(EMR_PIXELFORMAT, 104, TEmrEmpty)                             \
  M(EMR_DRAWESCAPE, 105, TEmrEmpty)                              \
  M(EMR_EXTESCAPE, 106, TEmrEmpty)                               \
  M(EMR_SMALLTEXTOUT, 108, TEmrSmallTextOut)                     \
  M(EMR_FORCEUFIMAPPING, 109, TEmrEmpty)                         \
  M(EMR_NAMEDESCAPE, 110, TEmrEmpty)                             \
  M(EMR_COLORCORRECTPALETTE, 111, TEmrEmpty)                     \
  M(EMR_SETICMPROFILEA, 112, TEmrEmpty)                          \
  M(EMR_SETICMPROFILEW, 113, TEmrEmpty)                          \
  M(EMR_ALPHABLEND, 114, TEmrStretchBlt)                         \
  M(EMR_SETLAYOUT, 115, TEmrDword)                               \
  M(EMR_TRANSPARENTBLT, 116, TEmrStretchBlt)                     \
  M(EMR_GRADIENTFILL, 118, TEmrGradientFill)                     \
  M(EMR_SETLINKEDUFIS, 119, TEmrEmpty)                           \
  M(EMR_SETTEXTJUSTIFICATION, 120, TEmrEmpty)                    \
  M(EMR_COLORMATCHTOTARGETW, 121, TEmrEmpty)                     \
  M(EMR_CREATECOLORSPACEW, 122, TEmrEmpty)

// The record types. A type read from a file that is not in the table is not one of these
// values: test with IsKnownEmrType before switching over it.
enum TEmrType : DWORD {
#define QD_EMR_ENUM(Name, Number, Fixed) Name = Number,
  QD_EMF_RECORDS(QD_EMR_ENUM)
#undef QD_EMR_ENUM
};

// The fixed part of each record type: TEmrFixed<EMR_RECTANGLE>::Type is TEmrBox.
template <TEmrType T>
struct TEmrFixed;
#define QD_EMR_FIXED(Name, Number, Fixed) \
  template <>                             \
  struct TEmrFixed<Name> {                \
    using Type = Fixed;                   \
  };
QD_EMF_RECORDS(QD_EMR_FIXED)
#undef QD_EMR_FIXED

// Bytes of a fixed part in the file (an empty part has none).
template <typename Fixed>
constexpr size_t EmrFixedSize() {
  return std::is_empty_v<Fixed> ? 0 : sizeof(Fixed);
}
// The smallest valid record of a type: type and size, then the fixed part.
template <TEmrType T>
constexpr size_t EmrMinimumSize() {
  return 8 + EmrFixedSize<typename TEmrFixed<T>::Type>();
}

bool IsKnownEmrType(DWORD Type);
// "EMR_POLYGON16", or "EMR_UNKNOWN" for a type not in the table.
const char* EmrTypeName(DWORD Type);
// The minimum size of a known type; 8 for any other.
size_t EmrMinimumSize(DWORD Type);

// The layouts above are the file's: every field sits where the format puts it.
static_assert(sizeof(POINT) == 8 && sizeof(RECT) == 16 && sizeof(SIZE) == 8 && sizeof(XFORM) == 24);
static_assert(sizeof(TEmrHeader) == 80);
static_assert(sizeof(TEmrBitBlt) == 92 && sizeof(TEmrStretchBlt) == 100 && sizeof(TEmrMaskBlt) == 120);
static_assert(sizeof(TEmrPlgBlt) == 132);
static_assert(sizeof(TEmrSetDIBitsToDevice) == 68 && sizeof(TEmrStretchDIBits) == 72);
static_assert(sizeof(TEmrLogFont) == 92 && sizeof(TEmrExtCreateFont) == 96);
static_assert(sizeof(TEmrText) == 40 && sizeof(TEmrExtTextOut) == 68);
static_assert(sizeof(TEmrExtCreatePen) == 44 && sizeof(TEmrCreatePen) == 20);
static_assert(sizeof(TEmrCreateBrush) == 16 && sizeof(TEmrRgnDataHeader) == 32);
static_assert(sizeof(TEmrColorAdjustment) == 24 && sizeof(TEmrCreatePalette) == 8);
