// Fonts: a logical font (LOGFONTW) resolved to an installed face through the substitution
// table and fontconfig, at the size the platform gives it, with the platform's metrics
// (ascent and descent from the OS/2 table's usWinAscent and usWinDescent, cell height their
// sum, internal leading the cell height less the em height), string extents that match what
// is drawn, and the character sets of installed faces. Internal to the platform layer.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <memory>
#include <vector>

#include "gdi.h"

// The installed family a face name resolves to: the substitution table first ("Comic Sans MS"
// -> "Comic Neue", "Arial" and "Helvetica" -> "Liberation Sans", "Times New Roman" ->
// "Liberation Serif", "Courier New" -> "Liberation Mono", "Tahoma", "Verdana", "MS Sans Serif"
// and "Segoe UI" -> "DejaVu Sans"), then fontconfig's best match.
QString ResolveFamilyName(const QString& FaceName);

// A logical font realised at a resolution: the font to draw with and its metrics in device
// pixels. Shared and immutable; Resolve caches recent results.
class TResolvedFont {
 public:
  // Scale: device pixels per logical unit of the context's vertical mapping (1 for MM_TEXT
  // with no transform), so that the em height is |lfHeight| x Scale device pixels.
  static std::shared_ptr<const TResolvedFont> Resolve(const LOGFONTW& Log, double Scale = 1.0);

  const LOGFONTW& Log() const { return FLog; }
  const QFont& Font() const { return FFont; }
  const QRawFont& RawFont() const { return FRaw; }
  QString Family() const { return FFont.family(); }
  double EmHeight() const { return FEmHeight; }      // device pixels
  double Ascent() const { return FAscent; }          // device pixels, usWinAscent scaled
  double Descent() const { return FDescent; }        // device pixels, usWinDescent scaled
  double CellHeight() const { return FAscent + FDescent; }

  // The advance of each UTF-16 code unit of Text in device pixels, rounded as the platform
  // rounds advances (each a whole pixel); the second unit of a surrogate pair gets 0.
  std::vector<int> Advances(const char16_t* Text, int Count) const;
  // Width: sum of the advances; height: the cell height (rounded).
  SIZE Extent(const char16_t* Text, int Count) const;
  TEXTMETRICW TextMetrics() const;
  OUTLINETEXTMETRICW OutlineMetrics() const;

 private:
  TResolvedFont() = default;
  LOGFONTW FLog;
  QFont FFont;
  QRawFont FRaw;
  double FEmHeight = 0;
  double FAscent = 0;
  double FDescent = 0;
  int FAveCharWidth = 0;
  int FMaxCharWidth = 0;
};

// The character sets (lfCharSet values) in which the installed family FaceName can be used,
// in the platform's order of preference; empty when no such family is installed.
std::vector<Byte> CharSetsOfFamily(const QString& FaceName);
// Every installed family name, for enumeration with an empty face name.
std::vector<QString> InstalledFamilies();
