// Text measurement and font enumeration through the screen's device context.
#include <algorithm>

#include <qd/gdi.h>
#include <qd/qdUtils3.h>
#include <qd/screendc.h>

// Both public functions borrow the screen's device context and give it back before returning;
// without one, they return early with the result or list untouched. Text is measured with the
// caller's font selected only for the call. Character sets are gathered by a callback that GDI
// runs synchronously, appending to the caller's vector through a pointer passed as the enumeration
// parameter.
TSize TextSize(const std::u16string& Text, TFont* AFont) {
  TSize Result;
  HDC DC = GetDC(nullptr);
  if (DC == nullptr) return Result;
  HGDIOBJ OldFont = SelectObject(DC, AFont->GetHandle());
  GetTextExtentPoint32W(DC, Text.data(), static_cast<int>(Text.size()), &Result);
  // The font must leave the context before release, since GDI cannot properly delete a font still
  // selected.
  SelectObject(DC, OldFont);
  ReleaseDC(nullptr, DC);
  return Result;
}

namespace {

constexpr Byte KnownCharSets[] = {
    ANSI_CHARSET,       SYMBOL_CHARSET,      MAC_CHARSET,       SHIFTJIS_CHARSET,
    HANGEUL_CHARSET,    JOHAB_CHARSET,       GB2312_CHARSET,    CHINESEBIG5_CHARSET,
    GREEK_CHARSET,      TURKISH_CHARSET,     VIETNAMESE_CHARSET, HEBREW_CHARSET,
    ARABIC_CHARSET,     BALTIC_CHARSET,      RUSSIAN_CHARSET,   THAI_CHARSET,
    EASTEUROPE_CHARSET, OEM_CHARSET};

int EnumFontFamExProc(const LOGFONTW* LogFont, const TEXTMETRICW*, DWORD, intptr_t Param) {
  auto& CharSets = *reinterpret_cast<std::vector<Byte>*>(Param);
  const Byte CharSet = LogFont->lfCharSet;
  const bool Known = std::find(std::begin(KnownCharSets), std::end(KnownCharSets), CharSet) !=
                     std::end(KnownCharSets);
  // GDI reports a character set once per matching style, so repeats are dropped, including values
  // the caller's list already held.
  if (Known && std::find(CharSets.begin(), CharSets.end(), CharSet) == CharSets.end())
    CharSets.push_back(CharSet);
  // Zero would end the enumeration at the first font.
  return 1;
}

}  // namespace

void GetSupportedCharSets(const std::u16string& FaceName, std::vector<Byte>& CharSets) {
  HDC DC = GetDC(nullptr);
  if (DC == nullptr) return;
  LOGFONTW Log;
  // With LF_FACESIZE at 32, a 40-character name is cut to 31.
  const size_t Count = std::min<size_t>(FaceName.size(), LF_FACESIZE - 1);
  std::copy_n(FaceName.begin(), Count, Log.lfFaceName);
  // DEFAULT_CHARSET asks for the face in all its character sets.
  Log.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(DC, &Log, EnumFontFamExProc, reinterpret_cast<intptr_t>(&CharSets), 0);
  ReleaseDC(nullptr, DC);
}
