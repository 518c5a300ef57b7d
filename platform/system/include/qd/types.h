// Basic value types of the platform layer: integer aliases, colours, points, rectangles, sizes,
// small enumeration sets, and the conversions between our UTF-16 strings, Qt strings and the
// Windows-1252 ANSI code page.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

class QString;

using Byte = uint8_t;
using Word = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using WideChar = char16_t;
using Cardinal = uint32_t;
using Integer = int32_t;

#ifndef QD_HAVE_BOOL_CONSTANTS
#define QD_HAVE_BOOL_CONSTANTS
constexpr BOOL TRUE = 1, FALSE = 0;
#endif

// ---------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------

// A colour is $00BBGGRR for an explicit RGB value; values with the top byte $FF name a system
// colour (resolved by ColorToRGB); clNone and clDefault are the two special values.
using TColor = int32_t;
using COLORREF = uint32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clWebBlueViolet = 0xE22B8A;

// System colours: clSystemColor or'ed with the platform's colour index.
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The RGB value ($00BBGGRR) of a colour: system colours resolve to their fixed values
// (clWindow white, clWindowText black, clBtnFace $F0F0F0, ...), clNone to black, clDefault to
// white; explicit colours keep their low three bytes.
COLORREF ColorToRGB(TColor Color);

constexpr COLORREF RGB(Byte R, Byte G, Byte B) { return R | (G << 8) | (static_cast<COLORREF>(B) << 16); }
constexpr Byte GetRValue(COLORREF C) { return static_cast<Byte>(C & 0xFF); }
constexpr Byte GetGValue(COLORREF C) { return static_cast<Byte>((C >> 8) & 0xFF); }
constexpr Byte GetBValue(COLORREF C) { return static_cast<Byte>((C >> 16) & 0xFF); }

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

struct TPoint {
  LONG X = 0;
  LONG Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};
using POINT = TPoint;

struct TSize {
  LONG cx = 0;
  LONG cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};
using SIZE = TSize;

// An integer rectangle; as on the platform, Right and Bottom lie just outside it.
struct TRect {
  LONG Left = 0;
  LONG Top = 0;
  LONG Right = 0;
  LONG Bottom = 0;
  LONG Width() const { return Right - Left; }
  LONG Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};
using RECT = TRect;

constexpr TPoint Point(LONG X, LONG Y) { return TPoint{X, Y}; }
constexpr TRect Rect(LONG Left, LONG Top, LONG Right, LONG Bottom) { return TRect{Left, Top, Right, Bottom}; }
constexpr TRect Bounds(LONG Left, LONG Top, LONG Width, LONG Height) {
  return TRect{Left, Top, Left + Width, Top + Height};
}

// ---------------------------------------------------------------------------------------------
// Sets of an enumeration
// ---------------------------------------------------------------------------------------------

// A set of the members of a plain enumeration with at most 64 members, built from an
// initializer list: TSet<TFontStyle>{fsBold, fsItalic}.
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Members) {
    for (E M : Members) Include(M);
  }
  constexpr bool Contains(E M) const { return (FBits >> static_cast<unsigned>(M)) & 1u; }
  constexpr TSet& Include(E M) {
    FBits |= uint64_t{1} << static_cast<unsigned>(M);
    return *this;
  }
  constexpr TSet& Exclude(E M) {
    FBits &= ~(uint64_t{1} << static_cast<unsigned>(M));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr TSet operator+(TSet Other) const { return FromBits(FBits | Other.FBits); }
  constexpr TSet operator-(TSet Other) const { return FromBits(FBits & ~Other.FBits); }
  constexpr TSet operator*(TSet Other) const { return FromBits(FBits & Other.FBits); }
  friend constexpr bool operator==(const TSet&, const TSet&) = default;
  static constexpr TSet FromBits(uint64_t Bits) {
    TSet S;
    S.FBits = Bits;
    return S;
  }

 private:
  uint64_t FBits = 0;
};

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------

// UTF-16 is the string of the platform; AnsiString is Windows-1252 bytes.
using WideString = std::u16string;
using AnsiString = std::string;

QString ToQString(const std::u16string& S);
std::u16string FromQString(const QString& S);
// Windows-1252 <-> UTF-16; characters outside the code page become '?'.
std::u16string AnsiToWide(const std::string& S);
std::string WideToAnsi(const std::u16string& S);
// UTF-8 <-> UTF-16, for messages crossing into the C library.
std::string WideToUtf8(const std::u16string& S);
std::u16string Utf8ToWide(const std::string& S);
// File names are bytes on Linux, mostly but not always UTF-8. A name's bytes become UTF-16 with
// each byte that is not part of valid UTF-8 kept as a lone surrogate U+DC80..U+DCFF, and back,
// so that every name the system gives opens as it is.
std::u16string FileNameFromBytes(const std::string& Bytes);
std::string FileNameToBytes(const std::u16string& Name);
// The character sets of the ANSI code page have no double-byte lead bytes.
inline bool IsDBCSLeadByte(Byte) { return false; }
