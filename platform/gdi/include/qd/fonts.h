// Fonts: a logical font (LOGFONTW) resolved to an installed face through the substitution
// table and fontconfig, at the size the platform gives it, with the platform's metrics
// (ascent and descent from the OS/2 table's usWinAscent and usWinDescent, cell height their
// sum, internal leading the cell height less the em height), string extents that match what
// is drawn, characters the face lacks drawn with a fallback face that has them, and the
// character sets of installed faces. Internal to the platform layer.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <QTransform>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <qd/gdi.h>

// The installed family a face name resolves to: the substitution table first ("Comic Sans MS"
// -> "Comic Neue", "Arial" and "Helvetica" -> "Liberation Sans", "Times New Roman" ->
// "Liberation Serif", "Courier New" -> "Liberation Mono", "Tahoma", "Verdana", "MS Sans Serif"
// and "Segoe UI" -> "DejaVu Sans"), then fontconfig's best match.
QString ResolveFamilyName(const QString& FaceName);
// The face name of a logical font: up to its terminating zero, at most LF_FACESIZE units.
QString FaceNameOf(const LOGFONTW& Log);

// The values of a face's OpenType tables (head, hhea, OS/2, post) that the metrics use, in
// font units. Defined in fonts.cpp.
struct TFaceTables;

// A logical font realised at a resolution: the font to draw with and its metrics in device
// pixels. Immutable, and shared within one thread: Resolve caches recent results for each
// thread, since the Qt font engine a font holds serves one thread.
//
// Glyph space: device pixels along the text (x to the right, y down, the origin on the
// baseline at the start of the text), before any rotation or stretch of the drawing. Every
// measurement and every drawing use the same unhinted glyph advances, each rounded to a whole
// pixel, so extents match the drawn text at any resolution.
//
// Faces: a character the selected face has no glyph for is drawn and measured with a fallback
// face that has it, at the same em height and on the same baseline (the line's ascent and
// descent stay the selected face's). Face 0 is the selected face, 1 and up the fallback faces
// in the order the text first needed them.
class TResolvedFont {
 public:
  // Scale: device pixels per logical unit of the context's vertical mapping (1 for MM_TEXT
  // with no transform), so that the em height is |lfHeight| x Scale device pixels.
  static std::shared_ptr<const TResolvedFont> Resolve(const LOGFONTW& Log, double Scale = 1.0);

  const LOGFONTW& Log() const { return FLog; }
  const QFont& Font() const { return FFont; }
  // The face a glyph's Face names; the selected face for 0 or an unknown number.
  const QRawFont& RawFont(int Face = 0) const;
  QString Family() const { return FFont.family(); }
  double EmHeight() const { return FEmHeight; }      // device pixels
  double Ascent() const { return FAscent; }          // device pixels, usWinAscent scaled
  double Descent() const { return FDescent; }        // device pixels, usWinDescent scaled
  double CellHeight() const { return FAscent + FDescent; }
  // The ascent as whole pixels, as TextMetrics reports it: where text drawn from the top of
  // its cell puts the baseline.
  int RoundedAscent() const;
  int RoundedDescent() const;
  // Horizontal stretch of the glyphs asked for by a nonzero lfWidth (1 otherwise); advances
  // already include it, glyph outlines are drawn stretched by it.
  double HorizontalStretch() const { return FStretch; }

  // One UTF-16 code unit of a text: the glyph that draws it, the face it belongs to and its
  // advance. The second unit of a surrogate pair has Drawn false and advance 0 (its glyph
  // belongs to the first unit). A character no installed face has gets the selected face's
  // missing-glyph box.
  struct TGlyph {
    quint32 Index = 0;
    int Advance = 0;
    bool Drawn = true;
    int Face = 0;
  };
  std::vector<TGlyph> Glyphs(const char16_t* Text, int Count) const;
  // The advance of a glyph of the selected face given by its index (text drawn with
  // ETO_GLYPH_INDEX).
  int GlyphAdvance(quint32 Glyph) const;

  // The advance of each UTF-16 code unit of Text in device pixels, rounded as the platform
  // rounds advances (each a whole pixel); the second unit of a surrogate pair gets 0.
  std::vector<int> Advances(const char16_t* Text, int Count) const;
  // Width: sum of the advances; height: the cell height (rounded).
  SIZE Extent(const char16_t* Text, int Count) const;
  // The widths Extent gives for each prefix of Text, Text[0 .. I] at I, in one pass.
  std::vector<LONG> PrefixWidths(const char16_t* Text, int Count) const;
  TEXTMETRICW TextMetrics() const;
  OUTLINETEXTMETRICW OutlineMetrics() const;

  // Underline and strike-out bars in glyph space: the top of the bar relative to the baseline
  // (y down, so the underline's is positive and the strike-out's negative) and its thickness,
  // at least one pixel.
  double UnderlineTop() const;
  double UnderlineThickness() const;
  double StrikeOutTop() const;
  double StrikeOutThickness() const;

 private:
  TResolvedFont() = default;
  void Realise(const LOGFONTW& Log, double Scale);
  TGlyph GlyphOf(char32_t CodePoint) const;
  TGlyph Latin1Glyph(char16_t C) const;
  TGlyph FallbackGlyph(char32_t CodePoint) const;
  // The glyph of a code of the Symbol encoding: the face's own when it has the encoding, else
  // that of the character the code stands for; Drawn false when the code stands for none.
  TGlyph SymbolGlyph(char16_t Code) const;
  int FallbackFace(const QString& Family) const;
  int AdvanceIn(const QRawFont& Raw, quint32 Glyph) const;
  int ScaledAdvance(double DesignAdvance) const;
  double ToPixels(double FontUnits) const;

  LOGFONTW FLog;
  QFont FFont;
  QRawFont FRaw;
  double FEmHeight = 0;
  double FAscent = 0;
  double FDescent = 0;
  int FAveCharWidth = 0;
  int FMaxCharWidth = 0;
  double FStretch = 1;
  Byte FCharSet = ANSI_CHARSET;
  // The logical font asks for the Symbol face in the symbol character set: its text holds
  // codes of the Symbol encoding.
  bool FSymbolCodes = false;
  std::shared_ptr<const TFaceTables> FTables;
  // The glyphs of U+0000 .. U+00FF, looked up once; their advances on first use (each costs a
  // glyph load, and a text uses few of them), -1 until then.
  std::array<quint32, 256> FLatin1Index = {};
  mutable std::array<std::atomic<int>, 256> FLatin1Advance;
  // The fallback faces and the glyphs of the characters the selected face lacks, found on first
  // use. Faces are only ever added, so references to them stay valid.
  struct TFallbackFace {
    QString Family;
    QRawFont Raw;
  };
  mutable std::mutex FFallbackLock;
  mutable std::deque<TFallbackFace> FFallbackFaces;
  mutable std::unordered_map<char32_t, TGlyph> FFallbackGlyphs;
};

// The character that a code of the Symbol face's encoding stands for, the code given as a byte
// (0x20 .. 0xFF) or in the symbol area U+F020 .. U+F0FF; 0 for a code the encoding leaves
// undefined and for any other character.
char16_t SymbolEncodingCharacter(char16_t Code);

// The character sets (lfCharSet values) in which the installed family FaceName can be used,
// in the platform's order of preference; empty when no such family is installed. A face name
// of the substitution table counts as installed when its substitute is.
std::vector<Byte> CharSetsOfFamily(const QString& FaceName);
// Every installed family name, for enumeration with an empty face name.
std::vector<QString> InstalledFamilies();

// Device pixels per logical unit along the vertical axis of a logical-to-device mapping: the
// scale at which a context's fonts are realised (1 when the mapping is degenerate).
double FontScale(const QTransform& LogicalToDevice);
// The font selected into DC (the platform's default font when none is), realised at the
// context's current scale.
std::shared_ptr<const TResolvedFont> SelectedFont(const TDeviceContext& DC);
