/*
 * Checks the way from a logical font to measured and drawn text. A face name is mapped to an
 * installed family, TResolvedFont::Resolve combines it with height, width, weight and scale, and
 * the resulting font supplies metrics, glyphs and advances. Expected values come from known font
 * tables, from fontconfig's command-line tool, from other methods of the same font, or from pixels
 * drawn into an image. The tests need particular fonts installed. Name lookups and resolved fonts
 * are kept between calls, so tests in one process can affect each other through the names and
 * sizes they use.
 */
#include <qd/fonts.h>

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <climits>
#include <cmath>

#include <qd/screen.h>
#include "programs.h"

namespace {

// Copies at most LF_FACESIZE - 1 characters and writes no terminator, so it relies on a new
// LOGFONTW starting out with a zeroed name. The fields not set here keep their defaults as well.
LOGFONTW LogFont(const char16_t* Face, LONG Height, LONG Weight = FW_NORMAL) {
  LOGFONTW Log;
  Log.lfHeight = Height;
  Log.lfWeight = Weight;
  for (int I = 0; Face[I] != 0 && I < LF_FACESIZE - 1; ++I) Log.lfFaceName[I] = Face[I];
  return Log;
}

// The bounding box of every pixel that is not white.
QRect InkBounds(const QImage& Image) {
  // Uniting a null rectangle with another gives the other, so the first ink pixel starts the box
  // and an all-white image returns an empty one. The comparison with white is exact: the faintest
  // antialiased edge pixel counts as ink.
  QRect Bounds;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (Image.pixel(X, Y) != qRgb(255, 255, 255)) Bounds |= QRect(X, Y, 1, 1);
  return Bounds;
}

// Draws Text with the font's glyphs and advances, its cell's top-left corner at Origin.
void DrawGlyphs(QImage& Image, const TResolvedFont& Font, const std::u16string& Text,
                QPoint Origin) {
  QVector<quint32> Indexes;
  QVector<QPointF> Positions;
  // The pen position is kept apart from the glyph list, because entries that are not drawn add no
  // position but still pass through the advance below.
  double X = Origin.x();
  for (const TResolvedFont::TGlyph& G : Font.Glyphs(Text.data(), static_cast<int>(Text.size()))) {
    // The second half of a surrogate pair has an entry of its own that must not be drawn. Skipping
    // it in both vectors keeps indexes and positions paired.
    if (G.Drawn) {
      Indexes.push_back(G.Index);
      // Glyph runs are positioned on the baseline, while Origin is the top of the cell, so the
      // rounded ascent is added.
      Positions.push_back(QPointF(X, Origin.y() + Font.RoundedAscent()));
    }
    X += G.Advance;
  }
  QGlyphRun Run;
  // The run carries the selected face alone. Glyph indexes have meaning within one face, so text
  // passed here must not need a fallback face, or wrong shapes would be drawn.
  Run.setRawFont(Font.RawFont());
  Run.setGlyphIndexes(Indexes);
  Run.setPositions(Positions);
  QPainter Painter(&Image);
  Painter.setRenderHint(QPainter::TextAntialiasing);
  Painter.setPen(Qt::black);
  Painter.drawGlyphRun(QPointF(0, 0), Run);
}

}  // namespace

// Besides the substitutions, the cases show that letter case is ignored and that an installed
// family maps to itself in its proper spelling: "liberation mono" gives "Liberation Mono".
TEST(ResolveFamilyName, SubstitutesThePlatformFaces) {
  const struct {
    const char* Face;
    const char* Family;
  } Cases[] = {
      {"Comic Sans MS", "Comic Neue"},      {"Arial", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},     {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},   {"Tahoma", "DejaVu Sans"},
      {"Verdana", "DejaVu Sans"},           {"MS Sans Serif", "DejaVu Sans"},
      {"Segoe UI", "DejaVu Sans"},          {"arial", "Liberation Sans"},
      {"COMIC SANS MS", "Comic Neue"},      {"DejaVu Serif", "DejaVu Serif"},
      {"liberation mono", "Liberation Mono"},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(ResolveFamilyName(QString::fromLatin1(Case.Face)), QString::fromLatin1(Case.Family))
        << Case.Face;
}

TEST(ResolveFamilyName, UnknownFaceGetsAnInstalledFamily) {
  const QString Family = ResolveFamilyName(QStringLiteral("No Such Face 42"));
  EXPECT_FALSE(Family.isEmpty());
  EXPECT_TRUE(QFontDatabase::families().contains(Family)) << Family.toStdString();
}

namespace {

// fontconfig's own answer for a pattern, from its command-line tool.
std::string FcMatchFamily(const std::string& Pattern) {
  // The format prints the first family name without a line break, so the output can be compared as
  // it stands. Quoting keeps a pattern with spaces as one argument. A failed run gives an empty
  // string, which the test below takes as a reason to skip.
  const qdtest::TRun Run = qdtest::RunProgram("fc-match", "-f '%{family[0]}' " + qdtest::Quoted(Pattern));
  return Run.Status == 0 ? Run.Out : std::string();
}

}  // namespace

TEST(ResolveFamilyName, UnknownNamesTakeFontconfigsMatchUpToTheLookupBoundThenTheGenericOne) {
  if (FcMatchFamily(":scalable=true").empty()) GTEST_SKIP() << "no fc-match";
  // Names fontconfig's configuration knows something about, and one it does not.
  for (const char* Name : {"Cambria", "Consolas", "Times", "No Such Face 42"})
    EXPECT_EQ(ResolveFamilyName(QString::fromLatin1(Name)).toStdString(),
              FcMatchFamily(std::string(Name) + ":scalable=true"))
        << Name;
  // Thousands of distinct unknown names cost one lookup each up to the bound; beyond it a name
  // takes the best match of its generic family, as if it named none.
  for (int I = 0; I < 2048; ++I) ResolveFamilyName(QStringLiteral("Unknown Face %1").arg(I));
  // Cambria was resolved before the flood of names, so its answer must still be the specific match
  // although the bound has been reached.
  EXPECT_EQ(ResolveFamilyName(QStringLiteral("Cambria")).toStdString(), FcMatchFamily("Cambria:scalable=true"))
      << "looked up before";
  // Georgia must be new to the process at this point. If an earlier test resolved it, the
  // remembered specific match would come back instead of the generic one.
  EXPECT_EQ(ResolveFamilyName(QStringLiteral("Georgia")).toStdString(), FcMatchFamily(":scalable=true"));
}

TEST(TResolvedFont, DrawsWithTheSubstitutedFace) {
  const auto Font = TResolvedFont::Resolve(LogFont(u"Comic Sans MS", -20));
  // Family() tells which family was chosen, the raw font's name which face was really loaded.
  // Checking both reveals a silent replacement by the font system.
  EXPECT_EQ(Font->Family(), QStringLiteral("Comic Neue"));
  ASSERT_TRUE(Font->RawFont().isValid());
  EXPECT_EQ(Font->RawFont().familyName(), QStringLiteral("Comic Neue"));
}

TEST(TResolvedFont, PitchAndFamilyChooseTheFaceWhenNoneIsNamed) {
  // The low bits of the byte hold the pitch and the high half the family. FIXED_PITCH without a
  // family still selects the monospaced face, and FF_DONTCARE without a pitch ends at the default
  // one.
  const struct {
    Byte PitchAndFamily;
    const char* Family;
  } Cases[] = {
      {FF_ROMAN | VARIABLE_PITCH, "Liberation Serif"},
      {FF_MODERN | FIXED_PITCH, "Liberation Mono"},
      {FF_SWISS, "Liberation Sans"},
      {FF_SCRIPT, "Comic Neue"},
      {FIXED_PITCH, "Liberation Mono"},
      {FF_DONTCARE, "DejaVu Sans"},
  };
  for (const auto& Case : Cases) {
    LOGFONTW Log = LogFont(u"", -12);
    Log.lfPitchAndFamily = Case.PitchAndFamily;
    EXPECT_EQ(TResolvedFont::Resolve(Log)->Family(), QString::fromLatin1(Case.Family))
        << int(Case.PitchAndFamily);
  }
}

TEST(TResolvedFont, NegativeHeightIsTheEmHeightAndPositiveTheCellHeight) {
  const auto Em = TResolvedFont::Resolve(LogFont(u"Arial", -11));
  EXPECT_DOUBLE_EQ(Em->EmHeight(), 11.0);
  const TEXTMETRICW EmMetrics = Em->TextMetrics();
  // The cell height less the internal leading is the em height, so this recovers the 11 that was
  // asked for.
  EXPECT_EQ(EmMetrics.tmHeight - EmMetrics.tmInternalLeading, 11);

  for (LONG Height : {12, 20, 37, 100}) {
    const auto Cell = TResolvedFont::Resolve(LogFont(u"Arial", Height));
    EXPECT_NEAR(Cell->CellHeight(), Height, 1e-9);
    // CellHeight() is exact, but tmHeight is the sum of a whole ascent and a whole descent, so
    // rounding may move it one pixel from the request.
    EXPECT_NEAR(Cell->TextMetrics().tmHeight, Height, 1) << Height;
    // A positive height includes the internal leading, which leaves less for the em than the
    // number requested.
    EXPECT_LT(Cell->EmHeight(), Height);
  }

  // The scale of the context multiplies the size; height 0 gets a default size.
  EXPECT_DOUBLE_EQ(TResolvedFont::Resolve(LogFont(u"Arial", -11), 2.5)->EmHeight(), 27.5);
  const double DefaultEm = TResolvedFont::Resolve(LogFont(u"Arial", 0))->EmHeight();
  EXPECT_GT(DefaultEm, 6);
  EXPECT_LT(DefaultEm, 30);
}

TEST(TResolvedFont, MetricsComeFromTheWindowsAscentAndDescent) {
  // DejaVu Sans: 2048 units per em, usWinAscent 1901, usWinDescent 483.
  const auto Font = TResolvedFont::Resolve(LogFont(u"DejaVu Sans", -40));
  // At an em of 40 the ascent is 40 * 1901 / 2048, about 37.13. These values stay fractional; the
  // text metrics checked below round them, here to a tmAscent of 37.
  EXPECT_NEAR(Font->Ascent(), 40.0 * 1901 / 2048, 1e-9);
  EXPECT_NEAR(Font->Descent(), 40.0 * 483 / 2048, 1e-9);

  for (const char16_t* Face : {u"DejaVu Sans", u"Arial", u"Times New Roman", u"Comic Sans MS",
                               u"Courier New"}) {
    for (LONG Height : {-8, -11, -13, -40, 15, 33}) {
      const auto F = TResolvedFont::Resolve(LogFont(Face, Height));
      const TEXTMETRICW M = F->TextMetrics();
      EXPECT_EQ(M.tmHeight, M.tmAscent + M.tmDescent);
      EXPECT_EQ(M.tmInternalLeading, M.tmHeight - std::lround(F->EmHeight()));
      EXPECT_EQ(M.tmAscent, std::lround(F->Ascent()));
      // The extent's height is that of the whole cell, whatever the text: a lone "x" is as tall as
      // a line.
      EXPECT_EQ(F->Extent(u"x", 1).cy, M.tmHeight);
      EXPECT_TRUE(M.tmPitchAndFamily & 0x04) << "outline fonts are reported as TrueType";
    }
  }
}

TEST(TResolvedFont, WeightItalicUnderlineAndStrikeOut) {
  LOGFONTW Log = LogFont(u"Arial", -20, FW_BOLD);
  Log.lfItalic = 1;
  Log.lfUnderline = 1;
  Log.lfStrikeOut = 1;
  const auto Font = TResolvedFont::Resolve(Log);
  EXPECT_GE(Font->RawFont().weight(), QFont::Bold);
  EXPECT_NE(Font->RawFont().style(), QFont::StyleNormal);
  const TEXTMETRICW M = Font->TextMetrics();
  EXPECT_EQ(M.tmWeight, FW_BOLD);
  EXPECT_NE(M.tmItalic, 0);
  EXPECT_NE(M.tmUnderlined, 0);
  EXPECT_NE(M.tmStruckOut, 0);
  // Offsets are measured downwards from the baseline, so the underline is positive and the
  // strike-out line negative.
  EXPECT_GT(Font->UnderlineTop(), 0) << "below the baseline";
  EXPECT_LT(Font->UnderlineTop(), Font->Descent() + 1);
  EXPECT_LT(Font->StrikeOutTop(), 0) << "above the baseline";
  EXPECT_GT(Font->StrikeOutTop(), -Font->Ascent());
  EXPECT_GE(Font->UnderlineThickness(), 1);

  const auto Regular = TResolvedFont::Resolve(LogFont(u"Arial", -20));
  EXPECT_LT(Regular->RawFont().weight(), QFont::Bold);
  EXPECT_EQ(Regular->TextMetrics().tmWeight, FW_NORMAL);
  EXPECT_GT(Font->Extent(u"Bold", 4).cx, Regular->Extent(u"Bold", 4).cx);
}

TEST(TResolvedFont, WidthStretchesToTheAverageCharacterWidth) {
  const auto Natural = TResolvedFont::Resolve(LogFont(u"Arial", -20));
  LOGFONTW Log = LogFont(u"Arial", -20);
  // The request is twice a rounded average. If a true average of 8.8 is reported as 9, asking for
  // 18 stretches by about 2.05, hence the tolerance of 0.2 around 2.
  Log.lfWidth = Natural->TextMetrics().tmAveCharWidth * 2;
  const auto Wide = TResolvedFont::Resolve(Log);
  EXPECT_NEAR(Wide->HorizontalStretch(), 2.0, 0.2);
  EXPECT_EQ(Wide->TextMetrics().tmAveCharWidth, Log.lfWidth);
  EXPECT_EQ(Wide->TextMetrics().tmHeight, Natural->TextMetrics().tmHeight);
  const int NaturalWidth = Natural->Extent(u"Stretch", 7).cx;
  // Advances are rounded one by one after stretching, so the seven characters are allowed a pixel
  // each.
  EXPECT_NEAR(Wide->Extent(u"Stretch", 7).cx, NaturalWidth * Wide->HorizontalStretch(), 7);
}

TEST(TResolvedFont, AdvancesAreWholePixelsIndependentOfResolution) {
  const std::u16string Text = u"The quick brown fox jumps over the lazy dog";
  const int Count = static_cast<int>(Text.size());
  const auto One = TResolvedFont::Resolve(LogFont(u"Times New Roman", -13));
  // Scale 4 turns the em of 13 into 52. Rounding an advance at scale 1 loses up to half a pixel,
  // which is 2 pixels once multiplied by 4, and that gives the tolerance of 2 per character at the
  // end of this test.
  const auto Four = TResolvedFont::Resolve(LogFont(u"Times New Roman", -13), 4.0);
  const std::vector<int> Advances = One->Advances(Text.data(), Count);
  ASSERT_EQ(static_cast<int>(Advances.size()), Count);
  int Sum = 0;
  for (int A : Advances) Sum += A;
  // The extent is the plain sum of the advances, so no kerning or other adjustment between
  // characters may enter it.
  EXPECT_EQ(One->Extent(Text.data(), Count).cx, Sum);
  // Unhinted advances scale with the resolution, up to the rounding of each one.
  EXPECT_NEAR(Four->Extent(Text.data(), Count).cx, 4.0 * Sum, 2.0 * Count);
}

TEST(TResolvedFont, SurrogatePairsAdvanceOnce) {
  const std::u16string Text = u"a\U0001D11Eb";  // a, musical G clef, b
  const auto Font = TResolvedFont::Resolve(LogFont(u"DejaVu Sans", -20));
  const auto Glyphs = Font->Glyphs(Text.data(), static_cast<int>(Text.size()));
  // There is one entry for each UTF-16 unit: a, the two halves of the clef, and b. Entries
  // therefore line up with text positions.
  ASSERT_EQ(Glyphs.size(), 4u);
  EXPECT_TRUE(Glyphs[1].Drawn);
  EXPECT_FALSE(Glyphs[2].Drawn);
  EXPECT_EQ(Glyphs[2].Advance, 0);
  // The b after the pair must get the same glyph as a b alone, which shows that the pair did not
  // shift the entries behind it.
  EXPECT_EQ(Glyphs[3].Index, Font->Glyphs(u"b", 1)[0].Index);
  // A lone surrogate is measured as one character, not read past the end.
  EXPECT_EQ(Font->Advances(u"\xD834", 1).size(), 1u);
  // A character beyond the first plane that the face has is its own glyph, not the box.
  const std::u16string Smile = u"\U0001F600";
  const auto Own = Font->Glyphs(Smile.data(), 2);
  // Face 0 is the selected face, and glyph index 0 is its missing-glyph box.
  EXPECT_EQ(Own[0].Face, 0);
  EXPECT_NE(Own[0].Index, 0u);
  EXPECT_GT(Own[0].Advance, 0);
}

TEST(TResolvedFont, MeasuredExtentMatchesTheDrawnInk) {
  const struct {
    const char16_t* Face;
    LONG Height;
    const char16_t* Text;
  } Cases[] = {
      {u"Arial", -11, u"Hello World"},
      {u"Comic Sans MS", -24, u"Mississippi"},
      {u"Times New Roman", -16, u"Minimum"},
      {u"Courier New", -13, u"HIH IHI"},
  };
  for (const auto& Case : Cases) {
    const auto Font = TResolvedFont::Resolve(LogFont(Case.Face, Case.Height));
    const std::u16string Text = Case.Text;
    const SIZE Extent = Font->Extent(Text.data(), static_cast<int>(Text.size()));
    // A margin of 20 pixels on each side keeps ink that strays outside the extent in the image,
    // where the bounds below can detect it instead of having it clipped.
    QImage Image(Extent.cx + 40, Extent.cy + 40, QImage::Format_RGB32);
    Image.fill(Qt::white);
    const QPoint Origin(20, 20);
    DrawGlyphs(Image, *Font, Text, Origin);
    const QRect Ink = InkBounds(Image);
    ASSERT_FALSE(Ink.isEmpty());
    // The blank space beside the first and last glyph makes the ink differ from the extent, and it
    // grows with the font. At an em of 24 the allowance is 2 + 2.4 = 4.4 pixels.
    EXPECT_NEAR(Ink.width(), Extent.cx, 2 + Font->EmHeight() / 10) << QString::fromStdU16String(Text).toStdString();
    EXPECT_GE(Ink.left(), Origin.x() - 1);
    EXPECT_LE(Ink.right(), Origin.x() + Extent.cx + 1);
    EXPECT_GE(Ink.top(), Origin.y());
    EXPECT_LE(Ink.bottom(), Origin.y() + Extent.cy);
  }
}

// A character the face lacks takes the glyph and advance of a face that has it, at the weight,
// slant and em height of the selected font; a character no face has keeps the selected face's
// missing-glyph box; Latin text never leaves the selected face.
TEST(TResolvedFont, CharactersTheFaceLacksComeFromAFallbackFace) {
  const struct {
    LONG Weight;
    bool Italic;
    const char16_t* Text;  // its second character is not in "Comic Neue"
  } Cases[] = {
      {FW_NORMAL, false, u"A\u03B2"},
      {FW_BOLD, false, u"Z\u0434"},
      {FW_NORMAL, true, u"a\u03A9"},
      {FW_NORMAL, false, u"x\U0001F600"},  // a surrogate pair
  };
  for (const auto& Case : Cases) {
    const std::u16string Text = Case.Text;
    SCOPED_TRACE(QString::fromStdU16String(Text).toStdString());
    LOGFONTW Log = LogFont(u"Comic Sans MS", -29, Case.Weight);
    Log.lfItalic = Case.Italic;
    const auto Font = TResolvedFont::Resolve(Log);
    const auto Glyphs = Font->Glyphs(Text.data(), static_cast<int>(Text.size()));
    ASSERT_EQ(Glyphs.size(), Text.size());
    EXPECT_EQ(Glyphs[0].Face, 0);
    const TResolvedFont::TGlyph& Fallback = Glyphs[1];
    // Tested against 0 and not for a fixed number: two cases share the same logical font, so the
    // cached object may already hold a fallback face from the earlier one.
    ASSERT_NE(Fallback.Face, 0);
    const QRawFont& Face = Font->RawFont(Fallback.Face);
    EXPECT_NE(Face.familyName(), Font->RawFont().familyName());
    EXPECT_NE(Fallback.Index, 0u);
    // Everything after the first character, so both halves of a surrogate pair stay together.
    const QString Character = QString::fromStdU16String(Text.substr(1));
    // The index must belong to the fallback face. Looking the character up there directly catches
    // an index taken from the wrong face.
    EXPECT_EQ(Face.glyphIndexesForString(Character).value(0), Fallback.Index);
    EXPECT_DOUBLE_EQ(Face.pixelSize(), Font->EmHeight());
    // Fallback advances follow the same rule as the selected face's: the unhinted design width,
    // rounded to a whole pixel.
    EXPECT_EQ(Fallback.Advance, std::lround(Face.advancesForGlyphIndexes({Fallback.Index},
                                                                         QRawFont::UseDesignMetrics)
                                                 .value(0)
                                                 .x()));
    // Compares two yes-or-no answers, so a bold fallback for a regular font fails just as a
    // regular one for a bold font does.
    EXPECT_EQ(Face.weight() >= QFont::Bold, Case.Weight >= FW_BOLD);
    if (Case.Italic) EXPECT_NE(Face.style(), QFont::StyleNormal);
    if (Text.size() == 3) EXPECT_FALSE(Glyphs[2].Drawn);
    EXPECT_EQ(Font->Extent(Text.data(), static_cast<int>(Text.size())).cx,
              Glyphs[0].Advance + Fallback.Advance);
  }

  // A code point no installed face has.
  const auto Font = TResolvedFont::Resolve(LogFont(u"Comic Sans MS", -31));
  const std::u16string Nowhere = u"\U0003FFFD";
  const auto Box = Font->Glyphs(Nowhere.data(), 2);
  // When the search for a fallback finds nothing, the character returns to the selected face as
  // glyph 0 with that glyph's own advance.
  EXPECT_EQ(Box[0].Face, 0);
  EXPECT_EQ(Box[0].Index, 0u);
  EXPECT_EQ(Box[0].Advance, Font->GlyphAdvance(0));

  // Latin text only: every glyph the selected face's, and no fallback face made for it.
  const auto Latin = TResolvedFont::Resolve(LogFont(u"Comic Sans MS", -33));
  const std::u16string Text = u"Collect all of them. \u00C0\u00E9\u00FF";
  for (const TResolvedFont::TGlyph& G : Latin->Glyphs(Text.data(), static_cast<int>(Text.size()))) {
    EXPECT_EQ(G.Face, 0);
    EXPECT_NE(G.Index, 0u);
  }
  // Asking for a fallback face that was not made returns the selected face's object, so equal
  // addresses prove that none exists. This needs a font no other test has filled: the height -33
  // is used with this face nowhere else in these tests, and changing it to a shared height could
  // break the check.
  EXPECT_EQ(&Latin->RawFont(1), &Latin->RawFont(0));
}

TEST(TResolvedFont, CachesByLogicalFontAndScale) {
  const LOGFONTW Log = LogFont(u"Arial", -14);
  // The returned pointers are compared, so equal requests must yield the same object, not merely
  // an equal font. A different scale or a single changed field must yield another.
  EXPECT_EQ(TResolvedFont::Resolve(Log), TResolvedFont::Resolve(Log));
  EXPECT_NE(TResolvedFont::Resolve(Log), TResolvedFont::Resolve(Log, 2.0));
  LOGFONTW Other = Log;
  Other.lfItalic = 1;
  EXPECT_NE(TResolvedFont::Resolve(Log), TResolvedFont::Resolve(Other));
}

TEST(TResolvedFont, HostileLogicalFontsStayUsable) {
  LOGFONTW Log;
  for (char16_t& C : Log.lfFaceName) C = u'W';  // no terminating zero
  // INT_MIN is the hard case, since its negation does not fit in an int. The same value also goes
  // into width and weight, so those are driven to their extremes too.
  for (LONG Height : {LONG{INT_MIN}, LONG{INT_MAX}, LONG{0}, LONG{-1}}) {
    Log.lfHeight = Height;
    Log.lfWidth = Height;
    Log.lfWeight = Height;
    // This scale shrinks even INT_MAX to about 2e-21 of a pixel, yet the em height must stay above
    // 0 and at most 16384, and measuring must still work.
    const auto Font = TResolvedFont::Resolve(Log, 1e-30);
    EXPECT_GT(Font->EmHeight(), 0);
    EXPECT_LE(Font->EmHeight(), 16384);
    EXPECT_GE(Font->Extent(u"abc", 3).cx, 0);
  }
}

TEST(TResolvedFont, OutlineMetricsAgreeWithTextMetrics) {
  const auto Font = TResolvedFont::Resolve(LogFont(u"Arial", -32));
  const OUTLINETEXTMETRICW M = Font->OutlineMetrics();
  EXPECT_EQ(M.otmSize, sizeof(OUTLINETEXTMETRICW));
  EXPECT_EQ(M.otmTextMetrics.tmHeight, Font->TextMetrics().tmHeight);
  EXPECT_EQ(M.otmEMSquare, 2048u);
  EXPECT_GT(M.otmAscent, 0);
  // Outline metrics count upwards from the baseline, so descent and underline are negative here,
  // the opposite of UnderlineTop() and StrikeOutTop().
  EXPECT_LT(M.otmDescent, 0);
  EXPECT_LT(M.otmsUnderscorePosition, 0);
  EXPECT_GT(M.otmsStrikeoutPosition, 0);
  EXPECT_GT(M.otmsXHeight, 0u);
  EXPECT_GT(M.otmsCapEmHeight, M.otmsXHeight);
}

TEST(CharSetsOfFamily, ListsEachCharacterSetOnce) {
  const std::vector<Byte> CharSets = CharSetsOfFamily(QStringLiteral("DejaVu Sans"));
  for (Byte Expected : {ANSI_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET,
                        TURKISH_CHARSET, BALTIC_CHARSET})
    EXPECT_EQ(std::count(CharSets.begin(), CharSets.end(), Expected), 1) << int(Expected);
  EXPECT_EQ(std::count(CharSets.begin(), CharSets.end(), SYMBOL_CHARSET), 0);
  EXPECT_EQ(CharSets.front(), ANSI_CHARSET);

  // Substituted names are accepted here as well, and give the list of the family that replaces
  // them.
  EXPECT_EQ(CharSetsOfFamily(QStringLiteral("Comic Sans MS")),
            CharSetsOfFamily(QStringLiteral("Comic Neue")));
  // Unlike ResolveFamilyName, which finds some installed family for an unknown name, this lookup
  // returns an empty list.
  EXPECT_TRUE(CharSetsOfFamily(QStringLiteral("No Such Face 42")).empty());
}

TEST(InstalledFamilies, ContainsTheProjectFonts) {
  // The substitution tests above expect these five families as results, so a failure here points
  // to missing fonts and not to a wrong mapping.
  const std::vector<QString> Families = InstalledFamilies();
  for (const char* Family : {"Comic Neue", "Liberation Sans", "Liberation Serif",
                             "Liberation Mono", "DejaVu Sans"})
    EXPECT_NE(std::find(Families.begin(), Families.end(), QString::fromLatin1(Family)),
              Families.end())
        << Family;
}
