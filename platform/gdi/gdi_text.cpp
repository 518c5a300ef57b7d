// Text output, measurement and font enumeration of the graphics interface: each call checks
// its device context and forwards to it; enumeration lists the installed faces by character
// set.
#include <QString>
#include <algorithm>

#include <qd/devicecontext.h>
#include <qd/fonts.h>

namespace {

// The script name the platform gives each character set in enumeration.
const char16_t* ScriptName(Byte CharSet) {
  switch (CharSet) {
    case ANSI_CHARSET: return u"Western";
    case EASTEUROPE_CHARSET: return u"Central European";
    case RUSSIAN_CHARSET: return u"Cyrillic";
    case GREEK_CHARSET: return u"Greek";
    case TURKISH_CHARSET: return u"Turkish";
    case HEBREW_CHARSET: return u"Hebrew";
    case ARABIC_CHARSET: return u"Arabic";
    case BALTIC_CHARSET: return u"Baltic";
    case VIETNAMESE_CHARSET: return u"Vietnamese";
    case THAI_CHARSET: return u"Thai";
    case SHIFTJIS_CHARSET: return u"Japanese";
    case GB2312_CHARSET: return u"CHINESE_GB2312";
    case HANGEUL_CHARSET: return u"Hangul";
    case CHINESEBIG5_CHARSET: return u"CHINESE_BIG5";
    case JOHAB_CHARSET: return u"Johab";
    case SYMBOL_CHARSET: return u"Symbol";
    default: return u"";
  }
}

// Copies Text into a fixed field, cut to leave room for the terminating zero.
template <size_t N>
void CopyName(char16_t (&Field)[N], const std::u16string& Text) {
  const size_t Length = std::min(Text.size(), N - 1);
  std::copy_n(Text.data(), Length, Field);
  Field[Length] = 0;
}

// The record one enumeration callback receives: the face at its default size in one
// character set. The callback may read it as the platform's extended record.
ENUMLOGFONTEXW EnumRecord(const QString& Face, Byte CharSet, TEXTMETRICW& Metrics) {
  ENUMLOGFONTEXW Record;
  LOGFONTW& Log = Record.elfLogFont;
  CopyName(Log.lfFaceName, Face.toStdU16String());
  Log.lfCharSet = CharSet;
  Metrics = TResolvedFont::Resolve(Log)->TextMetrics();
  Metrics.tmCharSet = CharSet;
  Log.lfHeight = Metrics.tmHeight;
  Log.lfWidth = Metrics.tmAveCharWidth;
  Log.lfWeight = Metrics.tmWeight;
  Log.lfOutPrecision = OUT_STROKE_PRECIS;
  Log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  Log.lfQuality = DRAFT_QUALITY;
  // In the text metrics bit 1 means variable pitch; in the logical font the pitch is a value.
  Log.lfPitchAndFamily = static_cast<Byte>((Metrics.tmPitchAndFamily & 0xF0) |
                                           ((Metrics.tmPitchAndFamily & 1) ? VARIABLE_PITCH
                                                                           : FIXED_PITCH));
  CopyName(Record.elfFullName, Face.toStdU16String());
  CopyName(Record.elfStyle, u"Regular");
  CopyName(Record.elfScript, ScriptName(CharSet));
  return Record;
}

}  // namespace

BOOL ExtTextOutW(HDC DC, int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text,
                 UINT Count, const int* Dx) {
  if (DC == nullptr) return 0;
  return DC->ExtTextOutW(X, Y, Options, Rect, Text, Count, Dx);
}

BOOL TextOutW(HDC DC, int X, int Y, const char16_t* Text, int Count) {
  if (DC == nullptr || Count < 0) return 0;
  return DC->ExtTextOutW(X, Y, 0, nullptr, Text, static_cast<UINT>(Count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC DC, const char16_t* Text, int Count, SIZE* Size) {
  if (DC == nullptr) return 0;
  return DC->GetTextExtentPoint32W(Text, Count, Size);
}

BOOL GetTextExtentPoint32A(HDC DC, const char* Text, int Count, SIZE* Size) {
  if (DC == nullptr || Count < 0 || (Text == nullptr && Count > 0)) return 0;
  const std::u16string Wide = AnsiToWide(std::string(Text, static_cast<size_t>(Count)));
  return DC->GetTextExtentPoint32W(Wide.data(), static_cast<int>(Wide.size()), Size);
}

BOOL GetTextMetricsW(HDC DC, TEXTMETRICW* Metrics) {
  if (DC == nullptr) return 0;
  return DC->GetTextMetricsW(Metrics);
}

UINT GetOutlineTextMetricsW(HDC DC, UINT Size, OUTLINETEXTMETRICW* Metrics) {
  if (DC == nullptr) return 0;
  return DC->GetOutlineTextMetricsW(Size, Metrics);
}

int GetTextFaceW(HDC DC, int Count, char16_t* Name) {
  if (DC == nullptr) return 0;
  const std::u16string Face = SelectedFont(*DC)->Family().toStdU16String();
  const int Needed = static_cast<int>(Face.size()) + 1;
  if (Name == nullptr) return Needed;
  if (Count <= 0) return 0;
  const int Copied = std::min(Count - 1, Needed - 1);
  std::copy_n(Face.data(), Copied, Name);
  Name[Copied] = 0;
  return Copied + 1;
}

int EnumFontFamiliesExW(HDC DC, const LOGFONTW* LogFont, FONTENUMPROCW Proc, intptr_t Param,
                        DWORD Flags) {
  if (DC == nullptr || LogFont == nullptr || Proc == nullptr) return 0;
  const QString Face = FaceNameOf(*LogFont);
  const std::vector<QString> Faces =
      Face.isEmpty() ? InstalledFamilies() : std::vector<QString>{Face};
  int Result = 1;
  for (const QString& Name : Faces) {
    for (Byte CharSet : CharSetsOfFamily(Name)) {
      if (LogFont->lfCharSet != DEFAULT_CHARSET && LogFont->lfCharSet != CharSet) continue;
      TEXTMETRICW Metrics;
      const ENUMLOGFONTEXW Record = EnumRecord(Name, CharSet, Metrics);
      Result = Proc(&Record.elfLogFont, &Metrics, TRUETYPE_FONTTYPE, Param);
      if (Result == 0) return 0;
    }
  }
  return Result;
}
