#include <qd/types.h>

#include <QString>
#include <string_view>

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

namespace {

// The length of the valid UTF-8 sequence at the start of Rest (1 to 4), or 0 when it is not
// one: a bad lead or continuation byte, an overlong form, a surrogate or a code point past
// U+10FFFF. Code receives the code point.
size_t Utf8Sequence(std::string_view Rest, char32_t& Code) {
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Rest[I]); };
  const unsigned char Lead = Byte(0);
  size_t Length;
  char32_t Min;
  if (Lead < 0x80) {
    Code = Lead;
    return 1;
  } else if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2, Min = 0x80, Code = Lead & 0x1F;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3, Min = 0x800, Code = Lead & 0x0F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4, Min = 0x10000, Code = Lead & 0x07;
  } else {
    return 0;
  }
  if (Rest.size() < Length) return 0;
  for (size_t I = 1; I < Length; ++I) {
    if ((Byte(I) & 0xC0) != 0x80) return 0;
    Code = (Code << 6) | (Byte(I) & 0x3F);
  }
  if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
  return Length;
}

}  // namespace

std::u16string FileNameFromBytes(const std::string& Bytes) {
  std::u16string Name;
  Name.reserve(Bytes.size());
  std::string_view Rest(Bytes);
  while (!Rest.empty()) {
    char32_t Code = 0;
    const size_t Length = Utf8Sequence(Rest, Code);
    if (Length == 0) {
      Name.push_back(char16_t(0xDC00 + static_cast<unsigned char>(Rest[0])));
      Rest.remove_prefix(1);
      continue;
    }
    if (Code >= 0x10000) {
      Name.push_back(char16_t(0xD800 + ((Code - 0x10000) >> 10)));
      Name.push_back(char16_t(0xDC00 + ((Code - 0x10000) & 0x3FF)));
    } else {
      Name.push_back(char16_t(Code));
    }
    Rest.remove_prefix(Length);
  }
  return Name;
}

std::string FileNameToBytes(const std::u16string& Name) {
  std::string Bytes;
  Bytes.reserve(Name.size());
  const auto Put = [&](char32_t Code) {
    if (Code < 0x80) {
      Bytes.push_back(char(Code));
    } else if (Code < 0x800) {
      Bytes.push_back(char(0xC0 | (Code >> 6)));
      Bytes.push_back(char(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
      Bytes.push_back(char(0xE0 | (Code >> 12)));
      Bytes.push_back(char(0x80 | ((Code >> 6) & 0x3F)));
      Bytes.push_back(char(0x80 | (Code & 0x3F)));
    } else {
      Bytes.push_back(char(0xF0 | (Code >> 18)));
      Bytes.push_back(char(0x80 | ((Code >> 12) & 0x3F)));
      Bytes.push_back(char(0x80 | ((Code >> 6) & 0x3F)));
      Bytes.push_back(char(0x80 | (Code & 0x3F)));
    }
  };
  for (size_t I = 0; I < Name.size(); ++I) {
    const char16_t C = Name[I];
    if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Name.size() && Name[I + 1] >= 0xDC00 &&
        Name[I + 1] <= 0xDFFF) {
      Put(0x10000 + ((char32_t(C) - 0xD800) << 10) + (Name[I + 1] - 0xDC00));
      ++I;
    } else if (C >= 0xDC80 && C <= 0xDCFF) {
      Bytes.push_back(char(C - 0xDC00));  // a byte that was not UTF-8
    } else if (C >= 0xD800 && C <= 0xDFFF) {
      Put(0xFFFD);  // a lone surrogate that no name's bytes gave
    } else {
      Put(C);
    }
  }
  return Bytes;
}
