// The device-context calls of the desktop platform's graphics interface, as the engine and the
// metafile code call them: logical objects (pens, brushes, fonts, bitmaps, regions) made from
// their records and selected into a device context, the drawing calls, text output and
// measurement, coordinate mapping and world transforms, clipping and paths, and block transfers.
// Each call forwards to the device context (devicecontext.h); a null context makes a call fail
// with its failure value, as on the platform.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <qd/types.h>

class TDeviceContext;
using HDC = TDeviceContext*;

// ---------------------------------------------------------------------------------------------
// Logical objects
// ---------------------------------------------------------------------------------------------

enum TGdiObjectKind { gokPen, gokBrush, gokFont, gokBitmap, gokRegion, gokPalette };

struct TGdiObject;
using HGDIOBJ = TGdiObject*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;

struct LOGPEN {
  UINT lopnStyle = 0;
  POINT lopnWidth;  // only X is used
  COLORREF lopnColor = 0;
};

struct LOGBRUSH {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  uintptr_t lbHatch = 0;
};

struct EXTLOGPEN {
  DWORD elpPenStyle = 0;
  DWORD elpWidth = 0;
  UINT elpBrushStyle = 0;
  COLORREF elpColor = 0;
  uintptr_t elpHatch = 0;
  DWORD elpNumEntries = 0;
  std::vector<DWORD> elpStyleEntry;
};

constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

struct LOGFONTW {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;   // tenths of a degree, counterclockwise
  LONG lfOrientation = 0;  // tenths of a degree, counterclockwise
  LONG lfWeight = 0;
  Byte lfItalic = 0;
  Byte lfUnderline = 0;
  Byte lfStrikeOut = 0;
  Byte lfCharSet = 0;
  Byte lfOutPrecision = 0;
  Byte lfClipPrecision = 0;
  Byte lfQuality = 0;
  Byte lfPitchAndFamily = 0;
  char16_t lfFaceName[LF_FACESIZE] = {};
};

struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  char16_t elfFullName[LF_FULLFACESIZE] = {};
  char16_t elfStyle[LF_FACESIZE] = {};
  char16_t elfScript[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  LONG tmDigitizedAspectX = 0;
  LONG tmDigitizedAspectY = 0;
  char16_t tmFirstChar = 0;
  char16_t tmLastChar = 0;
  char16_t tmDefaultChar = 0;
  char16_t tmBreakChar = 0;
  Byte tmItalic = 0;
  Byte tmUnderlined = 0;
  Byte tmStruckOut = 0;
  Byte tmPitchAndFamily = 0;
  Byte tmCharSet = 0;
};

struct PANOSE {
  Byte bFamilyType = 0, bSerifStyle = 0, bWeight = 0, bProportion = 0, bContrast = 0;
  Byte bStrokeVariation = 0, bArmStyle = 0, bLetterform = 0, bMidline = 0, bXHeight = 0;
};

struct OUTLINETEXTMETRICW {
  UINT otmSize = 0;
  TEXTMETRICW otmTextMetrics;
  Byte otmFiller = 0;
  PANOSE otmPanoseNumber;
  UINT otmfsSelection = 0;
  UINT otmfsType = 0;
  int32_t otmsCharSlopeRise = 0;
  int32_t otmsCharSlopeRun = 0;
  int32_t otmItalicAngle = 0;
  UINT otmEMSquare = 0;
  int32_t otmAscent = 0;
  int32_t otmDescent = 0;
  UINT otmLineGap = 0;
  UINT otmsCapEmHeight = 0;
  UINT otmsXHeight = 0;
  RECT otmrcFontBox;
  int32_t otmMacAscent = 0;
  int32_t otmMacDescent = 0;
  UINT otmMacLineGap = 0;
  UINT otmusMinimumPPEM = 0;
  POINT otmptSubscriptSize, otmptSubscriptOffset, otmptSuperscriptSize, otmptSuperscriptOffset;
  UINT otmsStrikeoutSize = 0;
  int32_t otmsStrikeoutPosition = 0;
  int32_t otmsUnderscoreSize = 0;
  int32_t otmsUnderscorePosition = 0;
};

struct XFORM {
  float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// A bitmap as GetObjectW describes it. Device bitmaps have rows padded to whole words and
// no addressable bits.
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  Word bmPlanes = 0;
  Word bmBitsPixel = 0;
  void* bmBits = nullptr;
};

struct RGBQUAD {
  Byte rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;
  Word biPlanes = 1;
  Word biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};

// A bitmap-info block as it stands in memory: the header followed by the colour table (or the
// three bit-field masks). StretchDIBits and friends read it together with a bits pointer.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------

// Background modes
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Poly fill modes
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
// Stretch modes
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
// Graphics modes
constexpr int GM_COMPATIBLE = 1, GM_ADVANCED = 2;
// Mapping modes
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
              MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// ModifyWorldTransform modes
constexpr DWORD MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
// Arc directions
constexpr int AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2;

// Text alignment
constexpr UINT TA_NOUPDATECP = 0, TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6;
constexpr UINT TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT TA_MASK = TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING;
// ExtTextOut options
constexpr UINT ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004, ETO_GLYPH_INDEX = 0x0010,
               ETO_RTLREADING = 0x0080, ETO_NUMERICSLOCAL = 0x0400, ETO_NUMERICSLATIN = 0x0800,
               ETO_IGNORELANGUAGE = 0x1000, ETO_PDY = 0x2000;
// Options of EMR_SMALLTEXTOUT only: no rectangle in the record; the string as bytes.
constexpr UINT ETO_NO_RECT = 0x0100, ETO_SMALL_CHARS = 0x0200;

// Pen styles
constexpr UINT PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
               PS_NULL = 5, PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8,
               PS_STYLE_MASK = 0x0000000F;
constexpr UINT PS_ENDCAP_ROUND = 0x00000000, PS_ENDCAP_SQUARE = 0x00000100,
               PS_ENDCAP_FLAT = 0x00000200, PS_ENDCAP_MASK = 0x00000F00;
constexpr UINT PS_JOIN_ROUND = 0x00000000, PS_JOIN_BEVEL = 0x00001000,
               PS_JOIN_MITER = 0x00002000, PS_JOIN_MASK = 0x0000F000;
constexpr UINT PS_COSMETIC = 0x00000000, PS_GEOMETRIC = 0x00010000, PS_TYPE_MASK = 0x000F0000;

// Brush styles and hatches
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3,
               BS_INDEXED = 4, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6, BS_PATTERN8X8 = 7,
               BS_DIBPATTERN8X8 = 8;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
              HS_CROSS = 4, HS_DIAGCROSS = 5;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;

// Binary raster operations of pens (ROP2)
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4,
              R2_MASKPENNOT = 5, R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9,
              R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12, R2_COPYPEN = 13,
              R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;

// Ternary raster operations of block transfers
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                SRCINVERT = 0x00660046, SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008,
                NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226,
                PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// The index (0..255) of a ternary raster operation: its boolean table over (P, S, D).
constexpr Byte RopIndex(DWORD Rop) { return static_cast<Byte>((Rop >> 16) & 0xFF); }

// Stock objects
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
              BLACK_BRUSH = 4, NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7,
              NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12,
              SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15,
              SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19;

// Font weights, character sets, precisions, qualities, pitches and families
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300,
               FW_NORMAL = 400, FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700,
               FW_EXTRABOLD = 800, FW_HEAVY = 900;
constexpr Byte ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, MAC_CHARSET = 77,
               SHIFTJIS_CHARSET = 128, HANGEUL_CHARSET = 129, JOHAB_CHARSET = 130,
               GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161,
               TURKISH_CHARSET = 162, VIETNAMESE_CHARSET = 163, HEBREW_CHARSET = 177,
               ARABIC_CHARSET = 178, BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204,
               THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255;
constexpr Byte OUT_DEFAULT_PRECIS = 0, OUT_STRING_PRECIS = 1, OUT_CHARACTER_PRECIS = 2,
               OUT_STROKE_PRECIS = 3, OUT_TT_PRECIS = 4, OUT_DEVICE_PRECIS = 5,
               OUT_RASTER_PRECIS = 6, OUT_TT_ONLY_PRECIS = 7, OUT_OUTLINE_PRECIS = 8;
constexpr Byte CLIP_DEFAULT_PRECIS = 0;
constexpr Byte DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2,
               NONANTIALIASED_QUALITY = 3, ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5;
constexpr Byte DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
constexpr Byte FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30,
               FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;
// EnumFontFamiliesEx font types
constexpr DWORD RASTER_FONTTYPE = 1, DEVICE_FONTTYPE = 2, TRUETYPE_FONTTYPE = 4;

// GetDeviceCaps indexes
constexpr int HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
              PLANES = 14, NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90;
// RASTERCAPS bits
constexpr int RC_BITBLT = 0x0001, RC_BITMAP64 = 0x0008, RC_DI_BITMAP = 0x0080,
              RC_DIBTODEV = 0x0200, RC_STRETCHBLT = 0x0800, RC_STRETCHDIB = 0x2000;
// Object types of GetCurrentObject
constexpr UINT OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7;

// Region combination and results
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr int RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int ERROR_REGION = 0;

// PolyDraw point types
constexpr Byte PT_CLOSEFIGURE = 0x01, PT_LINETO = 0x02, PT_BEZIERTO = 0x04, PT_MOVETO = 0x06;

// Failure value of calls that return a previous colour.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ---------------------------------------------------------------------------------------------
// Object creation, query and release
// ---------------------------------------------------------------------------------------------

HPEN CreatePen(int Style, int Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN* Pen);
HPEN ExtCreatePen(DWORD PenStyle, DWORD Width, const LOGBRUSH* Brush, DWORD StyleCount,
                  const DWORD* Style);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* Brush);
// The pattern is copied; a monochrome pattern draws its 0 bits in the text colour and its 1
// bits in the background colour of the device context it is used on.
HBRUSH CreatePatternBrush(HBITMAP Bitmap);
// Info is a packed bitmap-info block followed by its bits; it is copied.
HBRUSH CreateDIBPatternBrushPt(const void* PackedDIB, UINT Usage);
HFONT CreateFontIndirectW(const LOGFONTW* LogFont);
// Bits (may be null: black) hold rows top first, each padded to whole words: 1 bit (0 black,
// 1 white), 4 bits (the 16 VGA colours), 8 bits (the halftone palette), 16 bits (5-5-5), 24
// or 32 bits (blue, green, red).
HBITMAP CreateBitmap(int Width, int Height, UINT Planes, UINT BitCount, const void* Bits);
HBITMAP CreateCompatibleBitmap(HDC DC, int Width, int Height);
HRGN CreateRectRgn(int Left, int Top, int Right, int Bottom);
HRGN CreateRectRgnIndirect(const RECT* Rect);
HRGN CreateEllipticRgn(int Left, int Top, int Right, int Bottom);
HRGN CreatePolygonRgn(const POINT* Points, int Count, int FillMode);
int CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, int Mode);
int OffsetRgn(HRGN Rgn, int X, int Y);
int GetRgnBox(HRGN Rgn, RECT* Rect);
BOOL PtInRegion(HRGN Rgn, int X, int Y);
// Fills Buffer with the object's logical record (LOGPEN, EXTLOGPEN, LOGBRUSH, LOGFONTW, BITMAP,
// a palette's WORD count of entries) and returns the number of bytes written; with Buffer
// null, the size needed; 0 on failure and for regions, which have no such record (GetRgnBox
// reads their bounds).
int GetObjectW(HGDIOBJ Object, int Size, void* Buffer);
TGdiObjectKind GetObjectKind(HGDIOBJ Object);
// Frees an object made by one of the Create calls; stock objects and objects selected into a
// device context are not freed (FALSE).
BOOL DeleteObject(HGDIOBJ Object);
HGDIOBJ GetStockObject(int Index);

// ---------------------------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------------------------

// The screen's and memory contexts, which are raster contexts, are made by the calls of
// screendc.h.
int GetDeviceCaps(HDC DC, int Index);

HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object);
// Kind is one of the OBJ_ types; the overload takes the object kind itself.
HGDIOBJ GetCurrentObject(HDC DC, UINT Kind);
HGDIOBJ GetCurrentObject(HDC DC, TGdiObjectKind Kind);
int SaveDC(HDC DC);
// Negative SavedDC counts back from the latest saved state.
BOOL RestoreDC(HDC DC, int SavedDC);

int SetBkMode(HDC DC, int Mode);
int GetBkMode(HDC DC);
COLORREF SetBkColor(HDC DC, COLORREF Color);
COLORREF GetBkColor(HDC DC);
COLORREF SetTextColor(HDC DC, COLORREF Color);
COLORREF GetTextColor(HDC DC);
UINT SetTextAlign(HDC DC, UINT Align);
UINT GetTextAlign(HDC DC);
int SetPolyFillMode(HDC DC, int Mode);
int GetPolyFillMode(HDC DC);
int SetROP2(HDC DC, int Rop2);
int GetROP2(HDC DC);
int SetStretchBltMode(HDC DC, int Mode);
int GetStretchBltMode(HDC DC);
int SetArcDirection(HDC DC, int Direction);
int GetArcDirection(HDC DC);
BOOL SetMiterLimit(HDC DC, float Limit, float* Old);
BOOL SetBrushOrgEx(HDC DC, int X, int Y, POINT* Old);
int SetTextCharacterExtra(HDC DC, int Extra);

// Coordinate mapping
int SetMapMode(HDC DC, int Mode);
int GetMapMode(HDC DC);
BOOL SetWindowOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL SetWindowExtEx(HDC DC, int X, int Y, SIZE* Old);
BOOL SetViewportOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL SetViewportExtEx(HDC DC, int X, int Y, SIZE* Old);
BOOL OffsetWindowOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL OffsetViewportOrgEx(HDC DC, int X, int Y, POINT* Old);
BOOL ScaleWindowExtEx(HDC DC, int XNum, int XDenom, int YNum, int YDenom, SIZE* Old);
BOOL ScaleViewportExtEx(HDC DC, int XNum, int XDenom, int YNum, int YDenom, SIZE* Old);
BOOL GetWindowOrgEx(HDC DC, POINT* P);
BOOL GetWindowExtEx(HDC DC, SIZE* S);
BOOL GetViewportOrgEx(HDC DC, POINT* P);
BOOL GetViewportExtEx(HDC DC, SIZE* S);
int SetGraphicsMode(HDC DC, int Mode);
int GetGraphicsMode(HDC DC);
BOOL SetWorldTransform(HDC DC, const XFORM* Xform);
BOOL ModifyWorldTransform(HDC DC, const XFORM* Xform, DWORD Mode);
BOOL GetWorldTransform(HDC DC, XFORM* Xform);
// Result := First then Second (points are transformed by First, then by Second).
BOOL CombineTransform(XFORM* Result, const XFORM* First, const XFORM* Second);
BOOL LPtoDP(HDC DC, POINT* Points, int Count);
BOOL DPtoLP(HDC DC, POINT* Points, int Count);

// Lines and figures (logical coordinates)
BOOL MoveToEx(HDC DC, int X, int Y, POINT* Old);
BOOL GetCurrentPositionEx(HDC DC, POINT* P);
BOOL LineTo(HDC DC, int X, int Y);
BOOL Rectangle(HDC DC, int Left, int Top, int Right, int Bottom);
BOOL RoundRect(HDC DC, int Left, int Top, int Right, int Bottom, int Width, int Height);
BOOL Ellipse(HDC DC, int Left, int Top, int Right, int Bottom);
BOOL Arc(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
         int YEnd);
BOOL ArcTo(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
           int YEnd);
BOOL AngleArc(HDC DC, int X, int Y, DWORD Radius, float StartAngle, float SweepAngle);
BOOL Pie(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
         int YEnd);
BOOL Chord(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
           int YEnd);
BOOL Polygon(HDC DC, const POINT* Points, int Count);
BOOL Polyline(HDC DC, const POINT* Points, int Count);
BOOL PolylineTo(HDC DC, const POINT* Points, DWORD Count);
BOOL PolyBezier(HDC DC, const POINT* Points, DWORD Count);
BOOL PolyBezierTo(HDC DC, const POINT* Points, DWORD Count);
BOOL PolyPolygon(HDC DC, const POINT* Points, const int* Counts, int PolyCount);
BOOL PolyPolyline(HDC DC, const POINT* Points, const DWORD* Counts, DWORD PolyCount);
BOOL PolyDraw(HDC DC, const POINT* Points, const Byte* Types, int Count);
COLORREF SetPixel(HDC DC, int X, int Y, COLORREF Color);
COLORREF GetPixel(HDC DC, int X, int Y);
int FillRect(HDC DC, const RECT* Rect, HBRUSH Brush);
int FrameRect(HDC DC, const RECT* Rect, HBRUSH Brush);
BOOL FillRgn(HDC DC, HRGN Rgn, HBRUSH Brush);
BOOL FrameRgn(HDC DC, HRGN Rgn, HBRUSH Brush, int Width, int Height);
BOOL PaintRgn(HDC DC, HRGN Rgn);
BOOL InvertRgn(HDC DC, HRGN Rgn);

// Text: positions in logical coordinates; Dx gives each character's advance (with ETO_PDY,
// pairs of x and y advances).
BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text,
                 UINT Count, const int* Dx);
BOOL TextOutW(HDC DC, int X, int Y, const char16_t* Text, int Count);
BOOL GetTextExtentPoint32W(HDC DC, const char16_t* Text, int Count, SIZE* Size);
BOOL GetTextExtentPoint32A(HDC DC, const char* Text, int Count, SIZE* Size);
BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* Metrics);
// Size is the buffer size; with Metrics null, returns the size needed.
UINT GetOutlineTextMetricsW(HDC DC, UINT Size, OUTLINETEXTMETRICW* Metrics);
int GetTextFaceW(HDC DC, int Count, char16_t* Name);
using FONTENUMPROCW = int (*)(const LOGFONTW* LogFont, const TEXTMETRICW* Metrics,
                              DWORD FontType, intptr_t Param);
// Calls Proc for every character set of every installed face matching LogFont's face name
// (all faces when the name is empty), with the character set in lfCharSet; stops when Proc
// returns 0 and returns the last value Proc returned.
int EnumFontFamiliesExW(HDC DC, const LOGFONTW* LogFont, FONTENUMPROCW Proc, intptr_t Param,
                        DWORD Flags);

// Clipping (logical coordinates)
int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom);
int OffsetClipRgn(HDC DC, int X, int Y);
// The region is in device coordinates; null resets the clip.
int SelectClipRgn(HDC DC, HRGN Rgn);
int ExtSelectClipRgn(HDC DC, HRGN Rgn, int Mode);
int GetClipBox(HDC DC, RECT* Rect);
int GetClipRgn(HDC DC, HRGN Rgn);

// Paths
BOOL BeginPath(HDC DC);
BOOL EndPath(HDC DC);
BOOL AbortPath(HDC DC);
BOOL CloseFigure(HDC DC);
BOOL FillPath(HDC DC);
BOOL StrokePath(HDC DC);
BOOL StrokeAndFillPath(HDC DC);
BOOL FlattenPath(HDC DC);
BOOL WidenPath(HDC DC);
BOOL SelectClipPath(HDC DC, int Mode);

// Block transfers. Source may be null for operations that do not use a source.
BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
            DWORD Rop);
BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop);
BOOL PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop);
BOOL MaskBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
             HBITMAP Mask, int XMask, int YMask, DWORD Rop);
// Info: a bitmap-info block (header and colour table); Bits: the pixel rows, bottom-up for a
// positive height. Returns the number of scan lines drawn, 0 on failure.
int StretchDIBits(HDC DC, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc,
                  int YSrc, int SrcWidth, int SrcHeight, const void* Bits,
                  const BITMAPINFO* Info, UINT Usage, DWORD Rop);
int SetDIBitsToDevice(HDC DC, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc,
                      int YSrc, UINT StartScan, UINT Lines, const void* Bits,
                      const BITMAPINFO* Info, UINT Usage);
