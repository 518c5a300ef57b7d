#include <qd/fonts.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <unordered_map>

#include <qd/screen.h>
#include "fonts_fallback.h"

struct TFaceTables {
  double UnitsPerEm = 2048;
  // head
  int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int LowestRecPPEM = 0;
  // hhea
  int HheaAscender = 0, HheaDescender = 0, HheaLineGap = 0;
  int AdvanceWidthMax = 0;
  int CaretSlopeRise = 1, CaretSlopeRun = 0;
  // OS/2 (Os2Version -1 when the table is missing)
  int Os2Version = -1;
  int AvgCharWidth = 0;
  int WeightClass = 400;
  int FsType = 0;
  int SubscriptXSize = 0, SubscriptYSize = 0, SubscriptXOffset = 0, SubscriptYOffset = 0;
  int SuperscriptXSize = 0, SuperscriptYSize = 0, SuperscriptXOffset = 0, SuperscriptYOffset = 0;
  int StrikeoutSize = 0, StrikeoutPosition = 0;
  int FamilyClass = 0;
  PANOSE Panose;
  int FsSelection = 0;
  int FirstChar = 0x20, LastChar = 0xFFFC;
  int TypoAscender = 0, TypoDescender = 0, TypoLineGap = 0;
  int WinAscent = 0, WinDescent = 0;
  bool HasCodePages = false;
  uint32_t CodePages1 = 0;
  int XHeight = 0, CapHeight = 0;
  int DefaultChar = 0, BreakChar = 0x20;
  // post
  double ItalicAngle = 0;  // degrees, counterclockwise from vertical (negative leans right)
  int UnderlinePosition = 0, UnderlineThickness = 0;
  bool FixedPitch = false;
};

namespace {

// ---------------------------------------------------------------------------------------------
// OpenType tables
// ---------------------------------------------------------------------------------------------

// Big-endian fields of one table; a field that lies outside the table reads as 0, so a short
// or damaged table gives default metrics rather than a read past its end.
class TTableReader {
 public:
  explicit TTableReader(QByteArray Data) : FData(std::move(Data)) {}
  bool Covers(int Offset, int Size) const { return Offset >= 0 && Offset + Size <= FData.size(); }
  bool Empty() const { return FData.isEmpty(); }
  Byte U8(int Offset) const {
    return Covers(Offset, 1) ? static_cast<Byte>(FData[Offset]) : Byte{0};
  }
  uint16_t U16(int Offset) const {
    if (!Covers(Offset, 2)) return 0;
    return static_cast<uint16_t>((U8(Offset) << 8) | U8(Offset + 1));
  }
  int16_t S16(int Offset) const { return static_cast<int16_t>(U16(Offset)); }
  uint32_t U32(int Offset) const {
    if (!Covers(Offset, 4)) return 0;
    return (static_cast<uint32_t>(U16(Offset)) << 16) | U16(Offset + 2);
  }

 private:
  QByteArray FData;
};

TFaceTables ReadFaceTables(const QRawFont& Raw) {
  TFaceTables T;
  const TTableReader Head(Raw.fontTable("head"));
  const int UnitsPerEm = Head.U16(18);
  T.UnitsPerEm = UnitsPerEm >= 16 ? UnitsPerEm : std::max(16.0, Raw.unitsPerEm());
  T.XMin = Head.S16(36);
  T.YMin = Head.S16(38);
  T.XMax = Head.S16(40);
  T.YMax = Head.S16(42);
  T.LowestRecPPEM = Head.U16(46);

  const TTableReader Hhea(Raw.fontTable("hhea"));
  T.HheaAscender = Hhea.S16(4);
  T.HheaDescender = Hhea.S16(6);
  T.HheaLineGap = Hhea.S16(8);
  T.AdvanceWidthMax = Hhea.U16(10);
  T.CaretSlopeRise = Hhea.S16(18);
  T.CaretSlopeRun = Hhea.S16(20);

  const TTableReader Os2(Raw.fontTable("OS/2"));
  if (Os2.Covers(0, 78)) {
    T.Os2Version = Os2.U16(0);
    T.AvgCharWidth = Os2.S16(2);
    T.WeightClass = Os2.U16(4);
    T.FsType = Os2.U16(8);
    T.SubscriptXSize = Os2.S16(10);
    T.SubscriptYSize = Os2.S16(12);
    T.SubscriptXOffset = Os2.S16(14);
    T.SubscriptYOffset = Os2.S16(16);
    T.SuperscriptXSize = Os2.S16(18);
    T.SuperscriptYSize = Os2.S16(20);
    T.SuperscriptXOffset = Os2.S16(22);
    T.SuperscriptYOffset = Os2.S16(24);
    T.StrikeoutSize = Os2.S16(26);
    T.StrikeoutPosition = Os2.S16(28);
    T.FamilyClass = Os2.S16(30);
    Byte* Panose = &T.Panose.bFamilyType;
    for (int I = 0; I < 10; ++I) Panose[I] = Os2.U8(32 + I);
    T.FsSelection = Os2.U16(62);
    T.FirstChar = Os2.U16(64);
    T.LastChar = Os2.U16(66);
    T.TypoAscender = Os2.S16(68);
    T.TypoDescender = Os2.S16(70);
    T.TypoLineGap = Os2.S16(72);
    T.WinAscent = Os2.U16(74);
    T.WinDescent = Os2.U16(76);
    if (T.Os2Version >= 1 && Os2.Covers(78, 8)) {
      T.HasCodePages = true;
      T.CodePages1 = Os2.U32(78);
    }
    if (T.Os2Version >= 2 && Os2.Covers(86, 10)) {
      T.XHeight = Os2.S16(86);
      T.CapHeight = Os2.S16(88);
      T.DefaultChar = Os2.U16(90);
      T.BreakChar = Os2.U16(92);
    }
  }
  if (T.WinAscent + T.WinDescent <= 0) {
    // No usable OS/2 table: the horizontal header, or failing that what the font engine says.
    T.WinAscent = std::max(0, T.HheaAscender);
    T.WinDescent = std::max(0, -T.HheaDescender);
    if (T.WinAscent + T.WinDescent <= 0 && Raw.pixelSize() > 0) {
      T.WinAscent = static_cast<int>(Raw.ascent() * T.UnitsPerEm / Raw.pixelSize());
      T.WinDescent = static_cast<int>(Raw.descent() * T.UnitsPerEm / Raw.pixelSize());
    }
    if (T.WinAscent + T.WinDescent <= 0) T.WinAscent = static_cast<int>(T.UnitsPerEm);
  }
  if (T.TypoAscender == 0 && T.TypoDescender == 0) {
    T.TypoAscender = T.HheaAscender;
    T.TypoDescender = T.HheaDescender;
  }

  const TTableReader Post(Raw.fontTable("post"));
  T.ItalicAngle = static_cast<int32_t>(Post.U32(4)) / 65536.0;
  T.UnderlinePosition = Post.S16(8);
  T.UnderlineThickness = Post.S16(10);
  T.FixedPitch = Post.U32(12) != 0;
  return T;
}

// ---------------------------------------------------------------------------------------------
// Character sets
// ---------------------------------------------------------------------------------------------

// The code-page bits of the OS/2 table and the character set each stands for, in the order
// the platform lists them.
struct TCodePageCharSet {
  int Bit;
  Byte CharSet;
};
constexpr TCodePageCharSet CodePageCharSets[] = {
    {0, ANSI_CHARSET},       {1, EASTEUROPE_CHARSET},   {2, RUSSIAN_CHARSET},
    {3, GREEK_CHARSET},      {4, TURKISH_CHARSET},      {5, HEBREW_CHARSET},
    {6, ARABIC_CHARSET},     {7, BALTIC_CHARSET},       {8, VIETNAMESE_CHARSET},
    {16, THAI_CHARSET},      {17, SHIFTJIS_CHARSET},    {18, GB2312_CHARSET},
    {19, HANGEUL_CHARSET},   {20, CHINESEBIG5_CHARSET}, {21, JOHAB_CHARSET},
};
constexpr int SymbolCodePageBit = 31;

void AddCharSet(std::vector<Byte>& CharSets, Byte CharSet) {
  if (std::find(CharSets.begin(), CharSets.end(), CharSet) == CharSets.end())
    CharSets.push_back(CharSet);
}

// Without code-page bits in the font, the writing systems fontconfig reports for the family.
std::vector<Byte> CharSetsOfWritingSystems(const QString& Family) {
  std::vector<Byte> CharSets;
  const QList<QFontDatabase::WritingSystem> Systems = QFontDatabase::writingSystems(Family);
  if (Systems.contains(QFontDatabase::Symbol)) return {SYMBOL_CHARSET};
  for (QFontDatabase::WritingSystem System : Systems) {
    switch (System) {
      case QFontDatabase::Latin:
        for (Byte C : {ANSI_CHARSET, EASTEUROPE_CHARSET, TURKISH_CHARSET, BALTIC_CHARSET})
          AddCharSet(CharSets, C);
        break;
      case QFontDatabase::Greek: AddCharSet(CharSets, GREEK_CHARSET); break;
      case QFontDatabase::Cyrillic: AddCharSet(CharSets, RUSSIAN_CHARSET); break;
      case QFontDatabase::Hebrew: AddCharSet(CharSets, HEBREW_CHARSET); break;
      case QFontDatabase::Arabic: AddCharSet(CharSets, ARABIC_CHARSET); break;
      case QFontDatabase::Thai: AddCharSet(CharSets, THAI_CHARSET); break;
      case QFontDatabase::Vietnamese: AddCharSet(CharSets, VIETNAMESE_CHARSET); break;
      case QFontDatabase::Japanese: AddCharSet(CharSets, SHIFTJIS_CHARSET); break;
      case QFontDatabase::SimplifiedChinese: AddCharSet(CharSets, GB2312_CHARSET); break;
      case QFontDatabase::TraditionalChinese: AddCharSet(CharSets, CHINESEBIG5_CHARSET); break;
      case QFontDatabase::Korean: AddCharSet(CharSets, HANGEUL_CHARSET); break;
      default: break;
    }
  }
  return CharSets;
}

// The character sets of a face: its OS/2 code-page bits as the platform reads them (a symbol
// font has the symbol set only), or its writing systems when the font has no such bits.
std::vector<Byte> CharSetsOfFace(const TFaceTables& Tables, const QString& Family) {
  if (!Tables.HasCodePages || Tables.CodePages1 == 0) return CharSetsOfWritingSystems(Family);
  if (Tables.CodePages1 & (1u << SymbolCodePageBit)) return {SYMBOL_CHARSET};
  std::vector<Byte> CharSets;
  for (const TCodePageCharSet& Entry : CodePageCharSets)
    if (Tables.CodePages1 & (1u << Entry.Bit)) CharSets.push_back(Entry.CharSet);
  return CharSets;
}

// The family nibble of tmPitchAndFamily from the face's IBM family class, or its PANOSE
// classification when the class is not given.
Byte FontFamilyBits(const TFaceTables& T) {
  if (T.FixedPitch || T.Panose.bProportion == 9) return FF_MODERN;
  switch (T.FamilyClass >> 8) {
    case 1: case 2: case 3: case 4: case 5: case 7: return FF_ROMAN;
    case 8: return FF_SWISS;
    case 9: case 12: return FF_DECORATIVE;
    case 10: return FF_SCRIPT;
    default: break;
  }
  switch (T.Panose.bFamilyType) {
    case 2: return T.Panose.bSerifStyle >= 11 && T.Panose.bSerifStyle <= 13 ? FF_SWISS : FF_ROMAN;
    case 3: return FF_SCRIPT;
    case 4: case 5: return FF_DECORATIVE;
    default: return FF_DONTCARE;
  }
}

// ---------------------------------------------------------------------------------------------
// Family names
// ---------------------------------------------------------------------------------------------

struct TSubstitution {
  const char* Face;
  const char* Family;
};
constexpr TSubstitution Substitutions[] = {
    {"Comic Sans MS", "Comic Neue"},     {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},  {"Tahoma", "DejaVu Sans"},
    {"Verdana", "DejaVu Sans"},          {"MS Sans Serif", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
};

QString SubstituteOf(const QString& FaceName) {
  for (const TSubstitution& S : Substitutions)
    if (FaceName.compare(QLatin1String(S.Face), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(S.Family);
  return {};
}

// The installed family spelled as the font database spells it; empty when none has that name.
QString InstalledFamily(const QString& Name) {
  const QStringList Families = QFontDatabase::families();
  for (const QString& Family : Families)
    if (Family.compare(Name, Qt::CaseInsensitive) == 0) return Family;
  return {};
}

// The face name the platform picks when a logical font names none: by its family and pitch.
QString DefaultFaceName(Byte PitchAndFamily) {
  switch (PitchAndFamily & 0xF0) {
    case FF_ROMAN: return QStringLiteral("Times New Roman");
    case FF_MODERN: return QStringLiteral("Courier New");
    case FF_SCRIPT: return QStringLiteral("Comic Sans MS");
    case FF_SWISS: return QStringLiteral("Arial");
    default: break;
  }
  if ((PitchAndFamily & 0x03) == FIXED_PITCH) return QStringLiteral("Courier New");
  return QStringLiteral("Tahoma");
}

QFont::StyleHint StyleHintOf(Byte PitchAndFamily) {
  switch (PitchAndFamily & 0xF0) {
    case FF_ROMAN: return QFont::Serif;
    case FF_MODERN: return QFont::Monospace;
    case FF_SCRIPT: return QFont::Cursive;
    case FF_SWISS: return QFont::SansSerif;
    case FF_DECORATIVE: return QFont::Decorative;
    default: break;
  }
  return (PitchAndFamily & 0x03) == FIXED_PITCH ? QFont::Monospace : QFont::AnyStyle;
}

// The families found for face names and their generic families, so that each name costs one
// fontconfig match (a fifth of a millisecond) however many fonts ask for it. A document that
// names ever new faces is held to Capacity such matches: names beyond them that are not
// installed take the best match of their generic family, found once per family.
struct TFamilyCache {
  static constexpr size_t Capacity = 2048;
  std::mutex Lock;
  std::unordered_map<QString, QString> Families;  // key: folded name, a tab, the style hint
  std::unordered_map<int, QString> Generic;       // key: the style hint
};

TFamilyCache& FamilyCache() {
  static TFamilyCache* Cache = new TFamilyCache;
  return *Cache;
}

// fontconfig's best match for a name (empty: for the generic family alone), which the generic
// family steers, when it is installed; else what Qt's font database gives for the name.
QString BestInstalledMatch(const QString& Face, QFont::StyleHint Hint) {
  if (QString Installed = InstalledFamily(BestMatchFamily(Face, Hint)); !Installed.isEmpty()) return Installed;
  QFont Probe(Face);
  Probe.setStyleHint(Hint);
  return QFontInfo(Probe).family();
}

// Substitution table, then an installed family of that name, then fontconfig's best match.
QString ResolveFamily(const QString& FaceName, Byte PitchAndFamily) {
  EnsureGuiApplication();
  const QString Face = FaceName.trimmed().isEmpty() ? DefaultFaceName(PitchAndFamily) : FaceName;
  if (QString Substitute = SubstituteOf(Face); !Substitute.isEmpty()) return Substitute;
  if (QString Installed = InstalledFamily(Face); !Installed.isEmpty()) return Installed;
  const QFont::StyleHint Hint = StyleHintOf(PitchAndFamily);
  const QString Key = Face.toCaseFolded() + QLatin1Char('\t') + QString::number(Hint);
  TFamilyCache& Cache = FamilyCache();
  bool Full;
  {
    std::lock_guard<std::mutex> Guard(Cache.Lock);
    if (auto It = Cache.Families.find(Key); It != Cache.Families.end()) return It->second;
    Full = Cache.Families.size() >= TFamilyCache::Capacity;
    if (Full)
      if (auto It = Cache.Generic.find(Hint); It != Cache.Generic.end()) return It->second;
  }
  const QString Family = BestInstalledMatch(Full ? QString() : Face, Hint);
  std::lock_guard<std::mutex> Guard(Cache.Lock);
  (Full ? Cache.Generic[Hint] : Cache.Families[Key]) = Family;
  return Family;
}

// The font as the font database would give it for a family name, at a working size.
QRawFont RawFontOfFamily(const QString& Family) {
  QFont Font(Family);
  Font.setPixelSize(WorkingPixelSize);
  Font.setHintingPreference(QFont::PreferNoHinting);
  return QRawFont::fromFont(Font);
}

// ---------------------------------------------------------------------------------------------
// The cache of resolved fonts
// ---------------------------------------------------------------------------------------------

bool SameFaceName(const LOGFONTW& A, const LOGFONTW& B) {
  for (int I = 0; I < LF_FACESIZE; ++I) {
    if (A.lfFaceName[I] != B.lfFaceName[I]) return false;
    if (A.lfFaceName[I] == 0) return true;
  }
  return true;
}

bool SameLogFont(const LOGFONTW& A, const LOGFONTW& B) {
  return A.lfHeight == B.lfHeight && A.lfWidth == B.lfWidth &&
         A.lfEscapement == B.lfEscapement && A.lfOrientation == B.lfOrientation &&
         A.lfWeight == B.lfWeight && A.lfItalic == B.lfItalic &&
         A.lfUnderline == B.lfUnderline && A.lfStrikeOut == B.lfStrikeOut &&
         A.lfCharSet == B.lfCharSet && A.lfOutPrecision == B.lfOutPrecision &&
         A.lfClipPrecision == B.lfClipPrecision && A.lfQuality == B.lfQuality &&
         A.lfPitchAndFamily == B.lfPitchAndFamily && SameFaceName(A, B);
}

struct TFontCache {
  struct TEntry {
    LOGFONTW Log;
    double Scale;
    std::shared_ptr<const TResolvedFont> Font;
  };
  static constexpr size_t Capacity = 64;
  std::list<TEntry> Entries;  // most recently used first
};

// Each thread keeps fonts of its own: the Qt font engine in a font caches glyphs without a lock,
// so that documents drawn on two threads at once must not share one. A thread's fonts go with
// it; the main thread's before Qt's font database at exit.
TFontCache& FontCache() {
  thread_local TFontCache Cache;
  return Cache;
}

// A logical font's em height: the largest a font engine is asked for.
constexpr double MaxEmHeight = 16384;
constexpr double MinEmHeight = 0.25;
// The em height of a logical font with height 0, in device pixels.
constexpr double DefaultEmHeight = 12;

int RoundPixels(double Value) { return static_cast<int>(std::floor(Value + 0.5)); }

// The glyph of a character in a face, 0 when the face has none. The glyph array is as long as
// the character's code units, which is what the face asks for even when it gives one glyph.
quint32 GlyphIndexIn(const QRawFont& Raw, char32_t CodePoint) {
  QChar Units[2];
  int Length = 1;
  if (QChar::requiresSurrogates(CodePoint)) {
    Units[0] = QChar(QChar::highSurrogate(CodePoint));
    Units[1] = QChar(QChar::lowSurrogate(CodePoint));
    Length = 2;
  } else {
    Units[0] = QChar(static_cast<char16_t>(CodePoint));
  }
  quint32 Indexes[2] = {0, 0};
  int Found = Length;
  if (!Raw.glyphIndexesForChars(Units, Length, Indexes, &Found) || Found != 1) return 0;
  return Indexes[0];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public functions
// ---------------------------------------------------------------------------------------------

QString ResolveFamilyName(const QString& FaceName) { return ResolveFamily(FaceName, 0); }

QString FaceNameOf(const LOGFONTW& Log) {
  int Length = 0;
  while (Length < LF_FACESIZE && Log.lfFaceName[Length] != 0) ++Length;
  return QString::fromUtf16(Log.lfFaceName, Length);
}

std::vector<Byte> CharSetsOfFamily(const QString& FaceName) {
  EnsureGuiApplication();
  QString Family = SubstituteOf(FaceName);
  if (Family.isEmpty() || InstalledFamily(Family).isEmpty()) Family = InstalledFamily(FaceName);
  if (Family.isEmpty()) return {};
  const QRawFont Raw = RawFontOfFamily(Family);
  if (!Raw.isValid()) return CharSetsOfWritingSystems(Family);
  return CharSetsOfFace(ReadFaceTables(Raw), Family);
}

std::vector<QString> InstalledFamilies() {
  EnsureGuiApplication();
  std::vector<QString> Result;
  const QStringList Families = QFontDatabase::families();
  for (const QString& Family : Families)
    if (!QFontDatabase::isPrivateFamily(Family)) Result.push_back(Family);
  return Result;
}

std::shared_ptr<const TResolvedFont> TResolvedFont::Resolve(const LOGFONTW& Log, double Scale) {
  if (!std::isfinite(Scale) || Scale <= 0) Scale = 1.0;
  TFontCache& Cache = FontCache();
  for (auto It = Cache.Entries.begin(); It != Cache.Entries.end(); ++It) {
    if (It->Scale == Scale && SameLogFont(It->Log, Log)) {
      Cache.Entries.splice(Cache.Entries.begin(), Cache.Entries, It);
      return It->Font;
    }
  }
  std::shared_ptr<TResolvedFont> Font(new TResolvedFont);
  Font->Realise(Log, Scale);
  Cache.Entries.push_front({Log, Scale, Font});
  if (Cache.Entries.size() > TFontCache::Capacity) Cache.Entries.pop_back();
  return Font;
}

// ---------------------------------------------------------------------------------------------
// TResolvedFont
// ---------------------------------------------------------------------------------------------

void TResolvedFont::Realise(const LOGFONTW& Log, double Scale) {
  EnsureGuiApplication();
  FLog = Log;
  const QString Family = ResolveFamily(FaceNameOf(Log), Log.lfPitchAndFamily);
  FFont = FaceFont(QFont(), Family);
  const LONG Weight = Log.lfWeight == FW_DONTCARE ? FW_NORMAL : Log.lfWeight;
  FFont.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(Weight, 1, 1000)));
  FFont.setItalic(Log.lfItalic != 0);
  FFont.setUnderline(Log.lfUnderline != 0);
  FFont.setStrikeOut(Log.lfStrikeOut != 0);
  FRaw = QRawFont::fromFont(FFont);
  auto Tables = std::make_shared<TFaceTables>(ReadFaceTables(FRaw));
  FTables = Tables;

  // Negative heights give the em height, positive ones the cell height.
  const double Height = static_cast<double>(Log.lfHeight) * Scale;
  double Em = DefaultEmHeight;
  if (Log.lfHeight < 0)
    Em = -Height;
  else if (Log.lfHeight > 0)
    Em = Height * Tables->UnitsPerEm / (Tables->WinAscent + Tables->WinDescent);
  FEmHeight = std::clamp(Em, MinEmHeight, MaxEmHeight);
  FRaw.setPixelSize(FEmHeight);
  FFont.setPixelSize(std::max(1, RoundPixels(FEmHeight)));
  FAscent = ToPixels(Tables->WinAscent);
  FDescent = ToPixels(Tables->WinDescent);

  // A nonzero width asks for that average character width: stretch the glyphs to it.
  const double NaturalAverage = ToPixels(Tables->AvgCharWidth);
  if (Log.lfWidth != 0 && NaturalAverage > 0)
    FStretch = std::clamp(std::fabs(static_cast<double>(Log.lfWidth)) * Scale / NaturalAverage,
                          0.01, 100.0);
  FAveCharWidth = RoundPixels(NaturalAverage * FStretch);
  FMaxCharWidth = RoundPixels(ToPixels(Tables->AdvanceWidthMax) * FStretch);

  FSymbolCodes = Log.lfCharSet == SYMBOL_CHARSET &&
                 FaceNameOf(Log).compare(QStringLiteral("Symbol"), Qt::CaseInsensitive) == 0;
  const std::vector<Byte> CharSets = CharSetsOfFace(*Tables, Family);
  if (std::find(CharSets.begin(), CharSets.end(), Log.lfCharSet) != CharSets.end())
    FCharSet = Log.lfCharSet;
  else
    FCharSet = CharSets.empty() ? ANSI_CHARSET : CharSets.front();

  QChar Chars[256];
  for (int I = 0; I < 256; ++I) Chars[I] = QChar(static_cast<char16_t>(I));
  int Found = 256;
  const bool Mapped =
      FRaw.glyphIndexesForChars(Chars, 256, FLatin1Index.data(), &Found) && Found == 256;
  if (!Mapped) FLatin1Index.fill(0);
  for (std::atomic<int>& Advance : FLatin1Advance)
    Advance.store(Mapped ? -1 : 0, std::memory_order_relaxed);
}

double TResolvedFont::ToPixels(double FontUnits) const {
  return FontUnits * FEmHeight / FTables->UnitsPerEm;
}

int TResolvedFont::ScaledAdvance(double DesignAdvance) const {
  return RoundPixels(DesignAdvance * FStretch);
}

int TResolvedFont::RoundedAscent() const { return RoundPixels(FAscent); }
int TResolvedFont::RoundedDescent() const { return RoundPixels(FDescent); }

const QRawFont& TResolvedFont::RawFont(int Face) const {
  if (Face <= 0) return FRaw;
  std::lock_guard<std::mutex> Guard(FFallbackLock);
  if (static_cast<size_t>(Face) > FFallbackFaces.size()) return FRaw;
  return FFallbackFaces[static_cast<size_t>(Face) - 1].Raw;
}

TResolvedFont::TGlyph TResolvedFont::GlyphOf(char32_t CodePoint) const {
  const quint32 Index = GlyphIndexIn(FRaw, CodePoint);
  if (Index == 0) return FallbackGlyph(CodePoint);
  return {Index, GlyphAdvance(Index), true};
}

// A character the selected face lacks: the glyph of the fallback face that has it, looked up
// once per character, or the selected face's missing-glyph box when no installed face has it.
TResolvedFont::TGlyph TResolvedFont::FallbackGlyph(char32_t CodePoint) const {
  const TGlyph Box{0, GlyphAdvance(0), true, 0};
  if (!MayFallBack(CodePoint)) return Box;
  std::lock_guard<std::mutex> Guard(FFallbackLock);
  if (const auto It = FFallbackGlyphs.find(CodePoint); It != FFallbackGlyphs.end())
    return It->second;
  const QString Family = FallbackFamily(FFont, CodePoint);
  if (Family.isEmpty()) return Box;
  const int Face = FallbackFace(Family);
  const QRawFont& Raw = FFallbackFaces[static_cast<size_t>(Face) - 1].Raw;
  const quint32 Index = GlyphIndexIn(Raw, CodePoint);
  if (Index == 0) return Box;
  const TGlyph Glyph{Index, AdvanceIn(Raw, Index), true, Face};
  FFallbackGlyphs.emplace(CodePoint, Glyph);
  return Glyph;
}

// The number of the fallback face of Family, realised at the selected face's em height on first
// use. Called with the fallback lock held.
int TResolvedFont::FallbackFace(const QString& Family) const {
  for (size_t I = 0; I < FFallbackFaces.size(); ++I)
    if (FFallbackFaces[I].Family == Family) return static_cast<int>(I) + 1;
  QRawFont Raw = QRawFont::fromFont(FaceFont(FFont, Family));
  Raw.setPixelSize(FEmHeight);
  FFallbackFaces.push_back({Family, Raw});
  return static_cast<int>(FFallbackFaces.size());
}

int TResolvedFont::GlyphAdvance(quint32 Glyph) const { return AdvanceIn(FRaw, Glyph); }

int TResolvedFont::AdvanceIn(const QRawFont& Raw, quint32 Glyph) const {
  QPointF Advance;
  if (!Raw.advancesForGlyphIndexes(&Glyph, &Advance, 1, QRawFont::UseDesignMetrics)) return 0;
  return ScaledAdvance(Advance.x());
}

TResolvedFont::TGlyph TResolvedFont::Latin1Glyph(char16_t C) const {
  if (FLatin1Index[C] == 0) return FallbackGlyph(C);
  int Advance = FLatin1Advance[C].load(std::memory_order_relaxed);
  if (Advance < 0) {
    Advance = GlyphAdvance(FLatin1Index[C]);
    FLatin1Advance[C].store(Advance, std::memory_order_relaxed);
  }
  return {FLatin1Index[C], Advance, true};
}

TResolvedFont::TGlyph TResolvedFont::SymbolGlyph(char16_t Code) const {
  const char16_t Character = SymbolEncodingCharacter(Code);
  if (Character == 0) return {0, 0, false};
  // A face with the encoding holds its glyphs in the symbol area.
  const char16_t InArea = Code >= 0xF000 ? Code : static_cast<char16_t>(0xF000 | Code);
  if (const quint32 Index = GlyphIndexIn(FRaw, InArea); Index != 0)
    return {Index, GlyphAdvance(Index), true};
  return GlyphOf(Character);
}

std::vector<TResolvedFont::TGlyph> TResolvedFont::Glyphs(const char16_t* Text, int Count) const {
  std::vector<TGlyph> Result(static_cast<size_t>(std::max(Count, 0)));
  for (int I = 0; I < Count; ++I) {
    const char16_t C = Text[I];
    if (FSymbolCodes) {
      if (const TGlyph Symbol = SymbolGlyph(C); Symbol.Drawn) {
        Result[I] = Symbol;
        continue;
      }
    }
    if (C < 256) {
      Result[I] = Latin1Glyph(C);
    } else if (QChar::isHighSurrogate(C) && I + 1 < Count && QChar::isLowSurrogate(Text[I + 1])) {
      Result[I] = GlyphOf(QChar::surrogateToUcs4(C, Text[I + 1]));
      Result[++I] = {0, 0, false};
    } else {
      Result[I] = GlyphOf(C);
    }
  }
  return Result;
}

std::vector<int> TResolvedFont::Advances(const char16_t* Text, int Count) const {
  std::vector<int> Result;
  for (const TGlyph& G : Glyphs(Text, Count)) Result.push_back(G.Advance);
  return Result;
}

SIZE TResolvedFont::Extent(const char16_t* Text, int Count) const {
  LONG Width = 0;
  for (const TGlyph& G : Glyphs(Text, Count)) Width += G.Advance;
  return SIZE{Width, RoundedAscent() + RoundedDescent()};
}

std::vector<LONG> TResolvedFont::PrefixWidths(const char16_t* Text, int Count) const {
  const std::vector<TGlyph> Whole = Glyphs(Text, Count);
  std::vector<LONG> Result(Whole.size());
  LONG Width = 0;
  for (int I = 0; I < Count; ++I) {
    // A prefix that ends between the halves of a surrogate pair measures its high half alone;
    // every other prefix has the glyphs of the whole text up to its end.
    const bool SplitsPair = I + 1 < Count && QChar::isHighSurrogate(Text[I]) && QChar::isLowSurrogate(Text[I + 1]);
    Result[I] = Width + (SplitsPair ? Glyphs(Text + I, 1)[0].Advance : Whole[I].Advance);
    Width += Whole[I].Advance;
  }
  return Result;
}

double TResolvedFont::UnderlineTop() const {
  const TFaceTables& T = *FTables;
  // The bar always starts below the baseline, as the platform draws it.
  const double Top = T.UnderlinePosition == 0 ? FEmHeight * 0.1 : ToPixels(-T.UnderlinePosition);
  return std::max(1, RoundPixels(Top));
}

double TResolvedFont::UnderlineThickness() const {
  const int Units = FTables->UnderlineThickness > 0 ? FTables->UnderlineThickness
                                                   : static_cast<int>(FTables->UnitsPerEm / 14);
  return std::max(1, RoundPixels(ToPixels(Units)));
}

double TResolvedFont::StrikeOutTop() const {
  const TFaceTables& T = *FTables;
  if (T.StrikeoutPosition <= 0) return -RoundPixels(FEmHeight * 0.25 + StrikeOutThickness() / 2);
  return -RoundPixels(ToPixels(T.StrikeoutPosition));
}

double TResolvedFont::StrikeOutThickness() const {
  const int Units = FTables->StrikeoutSize > 0 ? FTables->StrikeoutSize
                                              : static_cast<int>(FTables->UnitsPerEm / 14);
  return std::max(1, RoundPixels(ToPixels(Units)));
}

TEXTMETRICW TResolvedFont::TextMetrics() const {
  const TFaceTables& T = *FTables;
  TEXTMETRICW M;
  M.tmAscent = RoundedAscent();
  M.tmDescent = RoundedDescent();
  M.tmHeight = M.tmAscent + M.tmDescent;
  M.tmInternalLeading = std::max(0, M.tmHeight - RoundPixels(FEmHeight));
  // The line gap the horizontal header asks for beyond the Windows ascent and descent.
  const int HheaHeight = T.HheaAscender - T.HheaDescender + T.HheaLineGap;
  M.tmExternalLeading =
      std::max(0, RoundPixels(ToPixels(HheaHeight - (T.WinAscent + T.WinDescent))));
  M.tmAveCharWidth = FAveCharWidth;
  M.tmMaxCharWidth = FMaxCharWidth;
  M.tmWeight = T.Os2Version >= 0 ? T.WeightClass : (FFont.bold() ? FW_BOLD : FW_NORMAL);
  M.tmDigitizedAspectX = 96;
  M.tmDigitizedAspectY = 96;
  M.tmFirstChar = static_cast<char16_t>(T.FirstChar);
  M.tmLastChar = static_cast<char16_t>(T.LastChar);
  M.tmDefaultChar = static_cast<char16_t>(T.DefaultChar != 0 ? T.DefaultChar : T.FirstChar);
  M.tmBreakChar = static_cast<char16_t>(T.BreakChar != 0 ? T.BreakChar : 0x20);
  M.tmItalic = FLog.lfItalic != 0 ? 255 : 0;
  M.tmUnderlined = FLog.lfUnderline != 0 ? 255 : 0;
  M.tmStruckOut = FLog.lfStrikeOut != 0 ? 255 : 0;
  // The low bits as the platform defines them: 1 means variable pitch, 2 a vector font,
  // 4 a TrueType (outline) font.
  constexpr Byte VariablePitchBit = 0x01, VectorBit = 0x02, TrueTypeBit = 0x04;
  M.tmPitchAndFamily = static_cast<Byte>(FontFamilyBits(T) | VectorBit | TrueTypeBit |
                                         (T.FixedPitch ? 0 : VariablePitchBit));
  M.tmCharSet = FCharSet;
  return M;
}

OUTLINETEXTMETRICW TResolvedFont::OutlineMetrics() const {
  const TFaceTables& T = *FTables;
  const auto X = [this](double Units) { return RoundPixels(ToPixels(Units) * FStretch); };
  const auto Y = [this](double Units) { return RoundPixels(ToPixels(Units)); };
  OUTLINETEXTMETRICW M;
  M.otmSize = sizeof(OUTLINETEXTMETRICW);
  M.otmTextMetrics = TextMetrics();
  M.otmPanoseNumber = T.Panose;
  constexpr UINT UnderscoreBit = 0x02, StrikeOutBit = 0x10;
  M.otmfsSelection = static_cast<UINT>(T.FsSelection & 0x7F) |
                     (FLog.lfUnderline != 0 ? UnderscoreBit : 0) |
                     (FLog.lfStrikeOut != 0 ? StrikeOutBit : 0);
  M.otmfsType = static_cast<UINT>(T.FsType);
  M.otmsCharSlopeRise = T.CaretSlopeRise;
  M.otmsCharSlopeRun = T.CaretSlopeRun;
  M.otmItalicAngle = static_cast<int32_t>(std::lround(T.ItalicAngle * 10));
  M.otmEMSquare = static_cast<UINT>(T.UnitsPerEm);
  M.otmAscent = Y(T.TypoAscender);
  M.otmDescent = Y(T.TypoDescender);
  M.otmLineGap = static_cast<UINT>(std::max(0, Y(T.TypoLineGap)));
  M.otmsCapEmHeight = static_cast<UINT>(std::max(0, Y(T.CapHeight)));
  M.otmsXHeight = static_cast<UINT>(std::max(0, Y(T.XHeight)));
  M.otmrcFontBox = RECT{X(T.XMin), Y(T.YMax), X(T.XMax), Y(T.YMin)};
  M.otmMacAscent = Y(T.HheaAscender);
  M.otmMacDescent = Y(T.HheaDescender);
  M.otmMacLineGap = static_cast<UINT>(std::max(0, Y(T.HheaLineGap)));
  M.otmusMinimumPPEM = static_cast<UINT>(T.LowestRecPPEM);
  M.otmptSubscriptSize = POINT{X(T.SubscriptXSize), Y(T.SubscriptYSize)};
  M.otmptSubscriptOffset = POINT{X(T.SubscriptXOffset), Y(T.SubscriptYOffset)};
  M.otmptSuperscriptSize = POINT{X(T.SuperscriptXSize), Y(T.SuperscriptYSize)};
  M.otmptSuperscriptOffset = POINT{X(T.SuperscriptXOffset), Y(T.SuperscriptYOffset)};
  M.otmsStrikeoutSize = static_cast<UINT>(StrikeOutThickness());
  M.otmsStrikeoutPosition = static_cast<int32_t>(-StrikeOutTop());
  M.otmsUnderscoreSize = static_cast<int32_t>(UnderlineThickness());
  M.otmsUnderscorePosition = static_cast<int32_t>(-UnderlineTop());
  return M;
}
