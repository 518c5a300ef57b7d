#include "types.h"

#include <QString>

COLORREF ColorToRGB(TColor Color) {
  if (Color == clNone) return 0x000000;
  if (Color == clDefault) return 0xFFFFFF;
  if ((static_cast<uint32_t>(Color) & 0xFF000000u) == 0xFF000000u) {
    // The system colours of a light desktop theme.
    static const COLORREF SystemColors[] = {
        0xC8C8C8,  // clScrollBar
        0x000000,  // clBackground
        0xD1B499,  // clActiveCaption
        0xDBCDBF,  // clInactiveCaption
        0xF0F0F0,  // clMenu
        0xFFFFFF,  // clWindow
        0x646464,  // clWindowFrame
        0x000000,  // clMenuText
        0x000000,  // clWindowText
        0x000000,  // clCaptionText
        0xB4B4B4,  // clActiveBorder
        0xFCF7F4,  // clInactiveBorder
        0xABABAB,  // clAppWorkSpace
        0xFF9933,  // clHighlight
        0xFFFFFF,  // clHighlightText
        0xF0F0F0,  // clBtnFace
        0xA0A0A0,  // clBtnShadow
        0x6D6D6D,  // clGrayText
        0x000000,  // clBtnText
        0x000000,  // clInactiveCaptionText
        0xFFFFFF,  // clBtnHighlight
        0x696969,  // cl3DDkShadow
        0xE3E3E3,  // cl3DLight
        0x000000,  // clInfoText
        0xE1FFFF,  // clInfoBk
    };
    const uint32_t Index = static_cast<uint32_t>(Color) & 0xFFu;
    if (Index < sizeof(SystemColors) / sizeof(SystemColors[0])) return SystemColors[Index];
    return 0x000000;
  }
  return static_cast<COLORREF>(Color) & 0x00FFFFFFu;
}

QString ToQString(const std::u16string& S) { return QString::fromStdU16String(S); }

std::u16string FromQString(const QString& S) { return S.toStdU16String(); }

namespace {
// Windows-1252 code points of the bytes 0x80 .. 0x9F; the five undefined bytes map to
// themselves (C1 controls), as the platform's conversion does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

std::u16string AnsiToWide(const std::string& S) {
  std::u16string R;
  R.reserve(S.size());
  for (unsigned char C : S) R.push_back(C >= 0x80 && C < 0xA0 ? Cp1252High[C - 0x80] : C);
  return R;
}

std::string WideToAnsi(const std::u16string& S) {
  std::string R;
  R.reserve(S.size());
  for (char16_t C : S) {
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) {
      R.push_back(static_cast<char>(C));
      continue;
    }
    char Mapped = '?';
    for (int I = 0; I < 32; ++I)
      if (Cp1252High[I] == C) Mapped = static_cast<char>(0x80 + I);
    R.push_back(Mapped);
  }
  return R;
}

std::string WideToUtf8(const std::u16string& S) { return ToQString(S).toStdString(); }

std::u16string Utf8ToWide(const std::string& S) {
  return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())).toStdU16String();
}
