// Font linking: for a character the selected face has no glyph for, the installed face that has
// one and comes closest to the selected face's family, weight and slant, as fontconfig matches
// them. Internal to the platform layer.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>

// The pixel size faces are loaded at before they are scaled to a font's em height.
constexpr int WorkingPixelSize = 32;

// The font that draws with the installed family Family at the weight and slant of Style, at the
// working size; outlines preferred, no hinting and no kerning, as all text is drawn.
QFont FaceFont(const QFont& Style, const QString& Family);

// Whether a character the selected face lacks is worth a fallback lookup: controls, lone
// surrogates and noncharacters have a glyph in no face and keep the selected face's box.
bool MayFallBack(char32_t CodePoint);

// The installed family, other than Style's own, whose face at Style's weight and slant has a
// glyph for CodePoint: the first such face in fontconfig's order of closeness to Style. Empty
// when no installed face has one. Installed faces are sorted once per face (family, weight and
// slant) and picks are cached per face and block of characters, so a text costs no more than
// its distinct characters and characters the selected face has cost nothing.
QString FallbackFamily(const QFont& Style, char32_t CodePoint);

// fontconfig's best match for a family name that is not installed, steered by a generic family
// the way Qt's font database steers its own fallbacks (serif, sans-serif, monospace, cursive,
// fantasy); empty when fontconfig matches nothing.
QString BestMatchFamily(const QString& Name, QFont::StyleHint Hint);
