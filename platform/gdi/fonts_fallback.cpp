#include "fonts_fallback.h"

#include <fontconfig/fontconfig.h>

#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// fontconfig
// ---------------------------------------------------------------------------------------------

struct TPatternDeleter {
  void operator()(FcPattern* P) const { FcPatternDestroy(P); }
};
struct TFontSetDeleter {
  void operator()(FcFontSet* S) const { FcFontSetDestroy(S); }
};

// The installed outline faces in fontconfig's order of closeness to Style's family, weight and
// slant. The faces that have a given character stand in the same order among themselves as
// they would in a match for that character, so one sort serves every character.
std::unique_ptr<FcFontSet, TFontSetDeleter> SortedFaces(const QFont& Style) {
  const std::unique_ptr<FcPattern, TPatternDeleter> Pattern(FcPatternCreate());
  if (!Pattern) return nullptr;
  const QByteArray Family = Style.family().toUtf8();
  FcPatternAddString(Pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.constData()));
  FcPatternAddDouble(Pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(Style.weight()));
  FcPatternAddInteger(Pattern.get(), FC_SLANT, Style.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(Pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, Pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(Pattern.get());
  FcResult Result = FcResultNoMatch;
  return std::unique_ptr<FcFontSet, TFontSetDeleter>(
      FcFontSort(nullptr, Pattern.get(), FcFalse, nullptr, &Result));
}

bool HasCharacter(FcPattern* Face, char32_t CodePoint) {
  FcCharSet* Chars = nullptr;
  return FcPatternGetCharSet(Face, FC_CHARSET, 0, &Chars) == FcResultMatch &&
         FcCharSetHasChar(Chars, CodePoint);
}

bool IsScalable(FcPattern* Face) {
  FcBool Scalable = FcFalse;
  return FcPatternGetBool(Face, FC_SCALABLE, 0, &Scalable) == FcResultMatch && Scalable;
}

QStringList FamiliesOf(FcPattern* Face) {
  QStringList Families;
  FcChar8* Name = nullptr;
  for (int I = 0; FcPatternGetString(Face, FC_FAMILY, I, &Name) == FcResultMatch; ++I)
    Families.push_back(QString::fromUtf8(reinterpret_cast<const char*>(Name)));
  return Families;
}

const char* GenericFamilyOf(QFont::StyleHint Hint) {
  switch (Hint) {
    case QFont::Serif: return "serif";
    case QFont::SansSerif: return "sans-serif";
    case QFont::Monospace:
    case QFont::TypeWriter: return "monospace";
    case QFont::Cursive: return "cursive";
    case QFont::Fantasy: return "fantasy";
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The cache of picks
// ---------------------------------------------------------------------------------------------

// What one face (family, weight and slant) falls back on: the installed faces in order,
// sorted on first need; the faces Qt gives for their families, at the face's weight and
// slant (invalid when Qt gives another family for the name: the names of fontconfig and Qt's
// font database can differ, and only a face Qt really draws may be picked); and for each
// block of 256 characters looked into, the pick of each of its characters.
struct TFacePicks {
  static constexpr int BlockSize = 256;
  static constexpr int16_t NotLookedUp = -2;
  static constexpr int16_t NoFallback = -1;
  using TBlock = std::array<int16_t, BlockSize>;  // indexes into TFallbackCache::Families

  bool Sorted = false;
  std::unique_ptr<FcFontSet, TFontSetDeleter> Faces;
  std::map<QString, QRawFont> QtFaces;
  std::unordered_map<char32_t, std::unique_ptr<TBlock>> Blocks;

  const QRawFont& QtFace(const QFont& Style, const QString& Family) {
    const auto It = QtFaces.find(Family);
    if (It != QtFaces.end()) return It->second;
    QRawFont Raw = QRawFont::fromFont(FaceFont(Style, Family));
    if (Raw.familyName().compare(Family, Qt::CaseInsensitive) != 0) Raw = QRawFont();
    return QtFaces.emplace(Family, Raw).first->second;
  }

  // The first family, other than Style's own, whose face has CodePoint both in fontconfig's
  // character set and in the face Qt draws.
  QString Pick(const QFont& Style, char32_t CodePoint) {
    if (!Sorted) {
      Faces = SortedFaces(Style);
      Sorted = true;
    }
    if (!Faces) return {};
    for (int I = 0; I < Faces->nfont; ++I) {
      FcPattern* Face = Faces->fonts[I];
      if (!HasCharacter(Face, CodePoint) || !IsScalable(Face)) continue;
      for (const QString& Family : FamiliesOf(Face)) {
        if (Family.compare(Style.family(), Qt::CaseInsensitive) == 0) continue;
        const QRawFont& Raw = QtFace(Style, Family);
        if (Raw.isValid() && Raw.supportsCharacter(static_cast<uint>(CodePoint))) return Family;
      }
    }
    return {};
  }
};

struct TFallbackCache {
  std::mutex Lock;
  std::vector<QString> Families;
  std::map<std::tuple<QString, int, bool>, TFacePicks> Faces;

  int16_t FamilyIndex(const QString& Family) {
    const auto It = std::find(Families.begin(), Families.end(), Family);
    if (It != Families.end()) return static_cast<int16_t>(It - Families.begin());
    Families.push_back(Family);
    return static_cast<int16_t>(Families.size() - 1);
  }
};

// Never destroyed, like the cache of fonts: its faces hold Qt font engines, which must not
// outlive Qt's font database at exit.
TFallbackCache& FallbackCache() {
  static TFallbackCache* Cache = new TFallbackCache;
  return *Cache;
}

}  // namespace

QFont FaceFont(const QFont& Style, const QString& Family) {
  QFont Font = Style;
  Font.setFamilies({Family});
  Font.setStyleStrategy(QFont::PreferOutline);
  Font.setHintingPreference(QFont::PreferNoHinting);
  Font.setKerning(false);
  Font.setPixelSize(WorkingPixelSize);
  return Font;
}

bool MayFallBack(char32_t CodePoint) {
  if (CodePoint > 0x10FFFF || QChar::isNonCharacter(CodePoint)) return false;
  const QChar::Category Category = QChar::category(CodePoint);
  return Category != QChar::Other_Control && Category != QChar::Other_Surrogate;
}

QString FallbackFamily(const QFont& Style, char32_t CodePoint) {
  if (!MayFallBack(CodePoint)) return {};
  // Weights go by hundreds, as faces come: the faces to fall back on are sorted once for each
  // family, weight class and slant, however many weights the logical fonts ask for.
  QFont Face = Style;
  const int WeightClass = std::clamp((Style.weight() + 50) / 100 * 100, 100, 900);
  Face.setWeight(static_cast<QFont::Weight>(WeightClass));
  TFallbackCache& Cache = FallbackCache();
  std::lock_guard<std::mutex> Guard(Cache.Lock);
  TFacePicks& Picks = Cache.Faces[{Face.family(), Face.weight(), Face.italic()}];
  std::unique_ptr<TFacePicks::TBlock>& Block = Picks.Blocks[CodePoint / TFacePicks::BlockSize];
  if (!Block) {
    Block = std::make_unique<TFacePicks::TBlock>();
    Block->fill(TFacePicks::NotLookedUp);
  }
  int16_t& Pick = (*Block)[CodePoint % TFacePicks::BlockSize];
  if (Pick == TFacePicks::NotLookedUp) {
    const QString Family = Picks.Pick(Face, CodePoint);
    Pick = Family.isEmpty() ? TFacePicks::NoFallback : Cache.FamilyIndex(Family);
  }
  return Pick == TFacePicks::NoFallback ? QString() : Cache.Families[static_cast<size_t>(Pick)];
}

QString BestMatchFamily(const QString& Name, QFont::StyleHint Hint) {
  const std::unique_ptr<FcPattern, TPatternDeleter> Pattern(FcPatternCreate());
  if (!Pattern) return {};
  const QByteArray Family = Name.toUtf8();
  FcPatternAddString(Pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.constData()));
  if (const char* Generic = GenericFamilyOf(Hint)) {
    FcValue Value;
    Value.type = FcTypeString;
    Value.u.s = reinterpret_cast<const FcChar8*>(Generic);
    FcPatternAddWeak(Pattern.get(), FC_FAMILY, Value, FcTrue);
  }
  FcPatternAddBool(Pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, Pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(Pattern.get());
  FcResult Result = FcResultNoMatch;
  const std::unique_ptr<FcPattern, TPatternDeleter> Match(FcFontMatch(nullptr, Pattern.get(), &Result));
  if (!Match) return {};
  const QStringList Families = FamiliesOf(Match.get());
  return Families.isEmpty() ? QString() : Families.front();
}
