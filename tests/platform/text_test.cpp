/*
 * Checks text drawing and measuring by painting on in-memory pages and comparing the pixels that
 * are no longer white with the extents and metrics the same context reports. A test typically
 * describes a logical font, builds a page that selects it, adjusts the context, draws, and then
 * scans the image for ink. Glyph shapes overhang or fall short of their advances and edges are
 * antialiased, so many comparisons allow a few pixels, while background fills and advance sums are
 * compared exactly. The enumeration test paints nothing: it gathers faces and character sets from
 * a screen context through a callback.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QRawFont>
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include <qd/gdi.h>
#include <qd/rasterdc.h>
#include <qd/screendc.h>

namespace {

// An RGB32 image reports full alpha for its pixels, so white can be compared as one whole value.
constexpr QRgb White = 0xFFFFFFFF;

LOGFONTW LogFont(const char16_t* Face, LONG Height) {
  LOGFONTW Log;
  // A negative height asks for the em height, a positive one for the height of the whole cell
  // including internal leading.
  Log.lfHeight = Height;
  Log.lfWeight = FW_NORMAL;
  // At most LF_FACESIZE - 1 characters are copied, so a longer name is cut instead of running past
  // the array.
  for (int I = 0; Face[I] != 0 && I < LF_FACESIZE - 1; ++I) Log.lfFaceName[I] = Face[I];
  return Log;
}

// A white page with a raster context on it and one font selected, black text, transparent
// background.
class TTextPage {
 public:
  explicit TTextPage(const LOGFONTW& Log, int Width = 400, int Height = 300)
      : FImage(Width, Height, QImage::Format_RGB32), FDC(&FImage, 96) {
    FImage.fill(White);
    FFont = CreateFontIndirectW(&Log);
    FOldFont = SelectObject(&FDC, FFont);
    SetBkMode(&FDC, TRANSPARENT);
    SetTextColor(&FDC, RGB(0, 0, 0));
  }
  ~TTextPage() {
    // The old font goes back in first, because a font should not be deleted while a context still
    // has it selected.
    SelectObject(&FDC, FOldFont);
    DeleteObject(FFont);
  }
  HDC DC() { return &FDC; }
  QImage& Image() { return FImage; }

  SIZE Extent(const std::u16string& Text) {
    SIZE Size;
    EXPECT_TRUE(GetTextExtentPoint32W(&FDC, Text.data(), static_cast<int>(Text.size()), &Size));
    return Size;
  }
  TEXTMETRICW Metrics() {
    TEXTMETRICW M;
    EXPECT_TRUE(GetTextMetricsW(&FDC, &M));
    return M;
  }
  void Draw(int X, int Y, const std::u16string& Text) {
    EXPECT_TRUE(TextOutW(&FDC, X, Y, Text.data(), static_cast<int>(Text.size())));
  }
  // The bounding box of every pixel that is not white (within Area when given).
  QRect Ink(QRect Area = QRect()) const {
    // A default QRect is null, which stands for the whole page. A given area has to lie within the
    // image, as its pixels are read without clamping.
    if (Area.isNull()) Area = FImage.rect();
    // Uniting a null rectangle with a pixel gives that pixel, so the first ink starts the box.
    // With no ink the result stays null and isEmpty() holds. QRect's right() and bottom() are the
    // last inked column and row, hence the + 1 where tests compare them with an extent.
    QRect Bounds;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
      for (int X = Area.left(); X <= Area.right(); ++X)
        if (FImage.pixel(X, Y) != White) Bounds |= QRect(X, Y, 1, 1);
    return Bounds;
  }
  // Only exact matches count, so antialiased blends of this colour with another are left out.
  int CountPixels(QRgb Colour) const {
    int N = 0;
    for (int Y = 0; Y < FImage.height(); ++Y)
      for (int X = 0; X < FImage.width(); ++X) N += FImage.pixel(X, Y) == Colour;
    return N;
  }

 private:
  QImage FImage;
  TRasterDC FDC;
  HFONT FFont = nullptr;
  HGDIOBJ FOldFont = nullptr;
};

}  // namespace

TEST(TextOut, MeasuredExtentMatchesTheInk) {
  const struct {
    const char16_t* Face;
    LONG Height;
    const char16_t* Text;
  } Cases[] = {
      {u"Tahoma", -11, u"Hello World"},
      {u"Comic Sans MS", -32, u"Mississippi"},
      {u"Times New Roman", 20, u"Minimum"},
      {u"Courier New", -13, u"HIH IHI"},
  };
  for (const auto& Case : Cases) {
    TTextPage Page(LogFont(Case.Face, Case.Height));
    const SIZE Extent = Page.Extent(Case.Text);
    Page.Draw(20, 30, Case.Text);
    // The width tolerance below grows with the font: 2 + 11 / 10 = 3 pixels at height -11, and 2 +
    // 32 / 10 = 5 at height -32.
    const QRect Ink = Page.Ink();
    ASSERT_FALSE(Ink.isEmpty());
    // Ink and advance differ by the side bearings of the first and last letters.
    EXPECT_NEAR(Ink.width(), Extent.cx, 2 + std::abs(Case.Height) / 10);
    // The text starts at column 20, so a glyph may overhang its origin by one pixel on the left.
    EXPECT_GE(Ink.left(), 19);
    EXPECT_LE(Ink.right(), 20 + Extent.cx);
    EXPECT_GE(Ink.top(), 30);
    EXPECT_LE(Ink.bottom(), 30 + Extent.cy);
  }
}

TEST(TextOut, AlignmentFlagsPlaceTheReferencePoint) {
  const std::u16string Text = u"HIH";  // no descenders, nearly no side bearings
  const int RefX = 200, RefY = 150;
  const struct {
    UINT Align;
    int Horizontal;  // -1: ink starts at the point, 0: centred on it, 1: ends at it
    int Vertical;    // -1: cell top at the point, 0: baseline at it, 1: cell bottom at it
  } Cases[] = {
      {TA_LEFT | TA_TOP, -1, -1},      {TA_RIGHT | TA_TOP, 1, -1},
      {TA_CENTER | TA_TOP, 0, -1},     {TA_LEFT | TA_BASELINE, -1, 0},
      {TA_RIGHT | TA_BOTTOM, 1, 1},    {TA_CENTER | TA_BASELINE, 0, 0},
  };
  for (const auto& Case : Cases) {
    TTextPage Page(LogFont(u"Arial", -40));
    const SIZE Extent = Page.Extent(Text);
    const TEXTMETRICW M = Page.Metrics();
    SetTextAlign(Page.DC(), Case.Align);
    Page.Draw(RefX, RefY, Text);
    const QRect Ink = Page.Ink();
    ASSERT_FALSE(Ink.isEmpty()) << Case.Align;
    // Turns the reference point into the left end of the text. With an extent of 80, the values
    // -1, 0 and 1 give 200 - 0 = 200, 200 - 40 = 160 and 200 - 80 = 120.
    const int Start = RefX - (Case.Horizontal + 1) * Extent.cx / 2;
    EXPECT_NEAR(Ink.left(), Start, 5) << Case.Align;
    EXPECT_NEAR(Ink.right() + 1, Start + Extent.cx, 5) << Case.Align;
    const int Baseline = Case.Vertical < 0   ? RefY + M.tmAscent
                         : Case.Vertical > 0 ? RefY - M.tmDescent
                                             : RefY;
    EXPECT_NEAR(Ink.bottom() + 1, Baseline, 1) << Case.Align;
  }
}

TEST(TextOut, UpdateCurrentPositionContinuesTheLine) {
  TTextPage Page(LogFont(u"Arial", -20));
  SetTextAlign(Page.DC(), TA_UPDATECP);
  MoveToEx(Page.DC(), 10, 40, nullptr);
  const SIZE First = Page.Extent(u"AB");
  Page.Draw(999, 999, u"AB");  // the position given is not used
  POINT P;
  ASSERT_TRUE(GetCurrentPositionEx(Page.DC(), &P));
  // Only X advances; Y stays at 40, since the text runs horizontally.
  EXPECT_EQ(P, (POINT{10 + First.cx, 40}));
  Page.Draw(0, 0, u"CD");
  ASSERT_TRUE(GetCurrentPositionEx(Page.DC(), &P));
  // Two separate draws must end exactly where one measurement of the joined string ends, so no
  // rounding may build up between them.
  EXPECT_EQ(P.X, 10 + Page.Extent(u"ABCD").cx);
  EXPECT_NEAR(Page.Ink().right() + 1, P.X, 3);

  // Right-aligned text moves the position to its left end.
  SetTextAlign(Page.DC(), TA_UPDATECP | TA_RIGHT);
  // The text now ends at the current position, so the point moves back by the extent of "AB",
  // which was measured before the alignment changed.
  Page.Draw(0, 0, u"AB");
  ASSERT_TRUE(GetCurrentPositionEx(Page.DC(), &P));
  EXPECT_EQ(P.X, 10 + Page.Extent(u"ABCD").cx - First.cx);
}

TEST(TextOut, EscapementTurnsTheTextCounterclockwise) {
  LOGFONTW Log = LogFont(u"Arial", -30);
  // Escapement counts tenths of a degree counterclockwise, so 900 is a quarter turn.
  Log.lfEscapement = 900;
  Log.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  TTextPage Page(Log);
  const SIZE Extent = Page.Extent(u"HHHH");
  Page.Draw(100, 250, u"HHHH");
  const QRect Ink = Page.Ink();
  ASSERT_FALSE(Ink.isEmpty());
  // Upward text: tall and narrow, rising from the reference point, its cell to the right.
  EXPECT_GT(Ink.height(), 2 * Ink.width());
  // After the quarter turn the advance runs along Y and the cell height along X, so the extent's
  // cx bounds the ink's height and its cy the ink's width.
  EXPECT_NEAR(Ink.height(), Extent.cx, 6);
  EXPECT_LE(Ink.bottom(), 250);
  EXPECT_GE(Ink.top(), 250 - Extent.cx - 1);
  EXPECT_GE(Ink.left(), 100);
  EXPECT_LE(Ink.right(), 100 + Extent.cy);

  LOGFONTW Small = LogFont(u"Arial", -30);
  Small.lfEscapement = 50;  // 5 degrees: the line rises to the right
  TTextPage Tilted(Small, 600, 300);
  Tilted.Draw(20, 150, u"HHHHHHHHHHHH");
  // At 5 degrees the line rises about 0.087 pixels per column, roughly 17 over the 200 columns
  // between the starts of the two strips. Y grows downwards, so the right strip must have the
  // smaller top.
  const QRect Left = Tilted.Ink(QRect(0, 0, 100, 300));
  const QRect Right = Tilted.Ink(QRect(200, 0, 80, 300));
  ASSERT_FALSE(Left.isEmpty());
  ASSERT_FALSE(Right.isEmpty());
  EXPECT_LT(Right.top(), Left.top() - 10);
}

TEST(TextOut, ClippedTextStaysInsideItsRectangle) {
  TTextPage Page(LogFont(u"Arial", -30));
  // The text begins at column 20, left of the rectangle, and ten wide letters run past its right
  // edge, so both sides really have to be cut.
  const RECT Clip{40, 20, 120, 60};
  const std::u16string Text = u"WWWWWWWWWW";
  ASSERT_TRUE(ExtTextOutW(Page.DC(), 20, 25, ETO_CLIPPED, &Clip, Text.data(),
                          static_cast<UINT>(Text.size()), nullptr));
  const QRect Ink = Page.Ink();
  ASSERT_FALSE(Ink.isEmpty());
  EXPECT_GE(Ink.left(), Clip.Left);
  // The right and bottom edges of a RECT are exclusive: with Right at 120 the last column allowed
  // is 119.
  EXPECT_LE(Ink.right(), Clip.Right - 1);
  EXPECT_GE(Ink.top(), Clip.Top);
  EXPECT_LE(Ink.bottom(), Clip.Bottom - 1);
  // The rectangle is 80 wide, so this rules out clipping that removes far more than it should.
  EXPECT_GT(Ink.width(), 70);
}

TEST(TextOut, OpaqueBackgroundFillsTheTextCell) {
  const std::u16string Text = u"Cell";
  const QRgb Yellow = qRgb(255, 255, 0);
  {
    TTextPage Page(LogFont(u"Arial", -20));
    SetBkMode(Page.DC(), OPAQUE);
    SetBkColor(Page.DC(), RGB(255, 255, 0));
    const SIZE Extent = Page.Extent(Text);
    Page.Draw(30, 40, Text);
    // In opaque mode the background colour covers the whole cell, so the box is exact here and
    // needs no allowance for side bearings.
    EXPECT_EQ(Page.Ink(), QRect(30, 40, Extent.cx, Extent.cy));
    for (int Y = 40; Y < 40 + Extent.cy; ++Y)
      for (int X = 30; X < 30 + Extent.cx; ++X)
        ASSERT_NE(Page.Image().pixel(X, Y), White) << X << "," << Y;
    // The letters cover less than half of the cell, so the plain background colour must hold the
    // majority of its pixels.
    EXPECT_GT(Page.CountPixels(Yellow), Extent.cx * Extent.cy / 2);
  }
  {
    TTextPage Page(LogFont(u"Arial", -20));
    // The page's constructor left the mode transparent, so setting a background colour alone must
    // not paint anything with it.
    SetBkColor(Page.DC(), RGB(255, 255, 0));
    Page.Draw(30, 40, Text);
    EXPECT_EQ(Page.CountPixels(Yellow), 0);
  }
  {
    // ETO_OPAQUE fills the rectangle in any background mode, even without text.
    TTextPage Page(LogFont(u"Arial", -20));
    SetBkColor(Page.DC(), RGB(255, 255, 0));
    const RECT Box{10, 10, 60, 30};
    // A null string with count 0 leaves just the rectangle to fill, 50 by 20 pixels because its
    // right and bottom edges are exclusive.
    ASSERT_TRUE(ExtTextOutW(Page.DC(), 0, 0, ETO_OPAQUE, &Box, nullptr, 0, nullptr));
    EXPECT_EQ(Page.CountPixels(Yellow), 50 * 20);
    EXPECT_EQ(Page.Ink(), QRect(10, 10, 50, 20));
  }
}

TEST(TextOut, CharacterAdvancesAndSpacing) {
  TTextPage Page(LogFont(u"Courier New", -20));
  // These advances replace the font's own, which puts the three letters at 20, 80 and 140.
  const int Dx[] = {60, 60, 60};
  ASSERT_TRUE(ExtTextOutW(Page.DC(), 20, 20, 0, nullptr, u"III", 3, Dx));
  // Each window holds a single letter: columns 0 to 69 the first, 130 to 199 the third. The same
  // glyph has the same side bearing, so their left edges differ by exactly 2 * 60 = 120.
  const QRect First = Page.Ink(QRect(0, 0, 70, 100));
  const QRect Third = Page.Ink(QRect(130, 0, 70, 100));
  ASSERT_FALSE(First.isEmpty());
  ASSERT_FALSE(Third.isEmpty());
  EXPECT_EQ(Third.left() - First.left(), 120);

  const SIZE Plain = Page.Extent(u"abcd");
  SetTextCharacterExtra(Page.DC(), 3);
  // The extra space follows every character, the last one included: 4 * 3 = 12.
  EXPECT_EQ(Page.Extent(u"abcd").cx, Plain.cx + 12);
}

TEST(TextOut, UnderlineRunsUnderTheWholeText) {
  LOGFONTW Log = LogFont(u"Arial", -30);
  Log.lfUnderline = 1;
  TTextPage Page(Log);
  // The space in the middle makes the underline bridge a gap between words, not just run beneath
  // glyphs.
  const SIZE Extent = Page.Extent(u"HH HH");
  const TEXTMETRICW M = Page.Metrics();
  Page.Draw(20, 20, u"HH HH");
  // Below the baseline there is only the underline, across the full advance.
  const QRect Bar = Page.Ink(QRect(0, 20 + M.tmAscent, 400, M.tmDescent));
  ASSERT_FALSE(Bar.isEmpty());
  EXPECT_NEAR(Bar.left(), 20, 1);
  EXPECT_NEAR(Bar.width(), Extent.cx, 1);
}

TEST(TextOut, MappingModeScalesTextAndKeepsLogicalExtents) {
  TTextPage Page(LogFont(u"Arial", -20), 600, 300);
  const SIZE AtOne = Page.Extent(u"Scaled");
  // The mode has to be set before the extents, because the fixed mapping modes ignore extents.
  SetMapMode(Page.DC(), MM_ANISOTROPIC);
  SetWindowExtEx(Page.DC(), 1, 1, nullptr);
  SetViewportExtEx(Page.DC(), 2, 2, nullptr);
  // Extents come back in logical units, so doubling the scale should leave them nearly alone. The
  // tolerance covers advances that round differently at the larger size.
  const SIZE AtTwo = Page.Extent(u"Scaled");
  EXPECT_NEAR(AtTwo.cx, AtOne.cx, 3);
  EXPECT_NEAR(AtTwo.cy, AtOne.cy, 1);
  Page.Draw(10, 10, u"Scaled");
  const QRect Ink = Page.Ink();
  // Logical 10 lands on device column 20, and the ink is measured in device pixels, so the logical
  // width has to be doubled as well.
  EXPECT_NEAR(Ink.left(), 20, 4);
  EXPECT_NEAR(Ink.width(), 2 * AtTwo.cx, 8);
}

// The glyph rasteriser fails on glyphs below half a pixel or thousands of pixels high (a
// fuzzed metafile squeezed its text to a thin line): the context refuses such text and paints
// nothing of it, whoever calls it.
TEST(TextOut, GlyphsOfNoDrawableSizeAreRefused) {
  struct TCase {
    const char* Name;
    LONG Height;
    SIZE WindowExt, ViewportExt;
  };
  // The device height is Height times viewport over window extent. The first row gives 199 * 48 /
  // 16777639, about 0.0006 pixels; the second 20 * 1000 = 20000; the third 40 * 10000 = 400000,
  // with the horizontal scale left at 1.
  const TCase Cases[] = {
      {"squeezed to a thousandth of a pixel high", -199, {564, 16777639}, {64, 48}},
      {"twenty thousand pixels high", -20, {1, 1}, {1000, 1000}},
      {"flattened to a line", -40, {1, 1}, {1, 10000}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTextPage Page(LogFont(u"Arial", C.Height), 64, 48);
    // With an opaque background, even a refused call that only filled its text cell would leave
    // ink on the page.
    SetBkMode(Page.DC(), OPAQUE);
    SetBkColor(Page.DC(), RGB(255, 255, 0));
    SetMapMode(Page.DC(), MM_ANISOTROPIC);
    SetWindowExtEx(Page.DC(), C.WindowExt.cx, C.WindowExt.cy, nullptr);
    SetViewportExtEx(Page.DC(), C.ViewportExt.cx, C.ViewportExt.cy, nullptr);
    // Drawing through the current position shows whether a refused call still advances it; it has
    // to stay at its initial (0, 0).
    SetTextAlign(Page.DC(), TA_UPDATECP);
    EXPECT_FALSE(ExtTextOutW(Page.DC(), 0, 0, 0, nullptr, u"Test", 4, nullptr));
    EXPECT_TRUE(Page.Ink().isEmpty());
    POINT Position;
    GetCurrentPositionEx(Page.DC(), &Position);
    EXPECT_EQ(Position, Point(0, 0));
  }
}

// Between BeginPath and EndPath text adds its outlines to the path instead of painting them:
// filled, or made the clip, the path covers what the text paints, underline included.
TEST(TextOut, TextInsideAPathBracketJoinsThePath) {
  LOGFONTW Log = LogFont(u"Arial", -40);
  Log.lfUnderline = 1;
  TTextPage Painted(Log);
  Painted.Draw(20, 30, u"Hop");
  const QRect Ink = Painted.Ink();
  ASSERT_FALSE(Ink.isEmpty());

  const QRgb Red = qRgb(255, 0, 0);
  HBRUSH RedBrush = CreateSolidBrush(RGB(255, 0, 0));
  // The ASSERT macros need a function returning void, and a failure in here leaves only the
  // lambda, not the test.
  const auto OutlineOf = [](TTextPage& Page) {
    ASSERT_TRUE(BeginPath(Page.DC()));
    Page.Draw(20, 30, u"Hop");
    ASSERT_TRUE(EndPath(Page.DC()));
    EXPECT_TRUE(Page.Ink().isEmpty());  // nothing painted yet
  };
  TTextPage Filled(Log);
  OutlineOf(Filled);
  SelectObject(Filled.DC(), GetStockObject(NULL_PEN));
  HGDIOBJ Old = SelectObject(Filled.DC(), RedBrush);
  ASSERT_TRUE(FillPath(Filled.DC()));
  // The old brush is put back because RedBrush is used once more for the second page and then
  // deleted, and it must not be selected anywhere by then.
  SelectObject(Filled.DC(), Old);
  TTextPage Clipped(Log);
  OutlineOf(Clipped);
  // The path becomes the clip region, so filling the entire page below colours nothing but the
  // shapes of the text.
  ASSERT_TRUE(SelectClipPath(Clipped.DC(), RGN_COPY));
  const RECT All{0, 0, 400, 300};
  FillRect(Clipped.DC(), &All, RedBrush);
  DeleteObject(RedBrush);

  for (TTextPage* Page : {&Filled, &Clipped}) {
    SCOPED_TRACE(Page == &Filled ? "filled" : "clip");
    const QRect PathInk = Page->Ink();
    EXPECT_NEAR(PathInk.left(), Ink.left(), 1);
    EXPECT_NEAR(PathInk.right(), Ink.right(), 1);
    EXPECT_NEAR(PathInk.top(), Ink.top(), 1);
    EXPECT_NEAR(PathInk.bottom(), Ink.bottom(), 1);
    // The pixels the text paints dark are the path's, but for some of the antialiased edges.
    int Dark = 0, Differ = 0;
    for (int Y = Ink.top(); Y <= Ink.bottom(); ++Y)
      for (int X = Ink.left(); X <= Ink.right(); ++X) {
        // Mid grey splits the antialiased text into inside and outside, since a path pixel is
        // judged simply by being red or not.
        const bool Text = qGray(Painted.Image().pixel(X, Y)) < 128;
        Dark += Text;
        Differ += Text != (Page->Image().pixel(X, Y) == Red);
      }
    EXPECT_LT(Differ, Dark / 10);
  }
}

// ---------------------------------------------------------------------------------------------
// Characters the selected face lacks
// ---------------------------------------------------------------------------------------------

namespace {

// Pixels of Area that are inked in exactly one of A and B.
int DifferingInk(const QImage& A, const QImage& B, QRect Area) {
  // Both inner comparisons yield a bool, so a pixel counts when one image has ink there and the
  // other is white, whatever the shades are.
  int N = 0;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      N += (A.pixel(X, Y) != White) != (B.pixel(X, Y) != White);
  return N;
}

int InkCount(const QImage& Image, QRect Area) {
  int N = 0;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X) N += Image.pixel(X, Y) != White;
  return N;
}

// QRawFont stands for one physical font, so no substitute face can answer for a character it
// lacks, as could happen when drawing through QFont.
bool FaceHas(const QString& Family, char32_t C) {
  QFont Font(Family);
  Font.setPixelSize(32);
  return QRawFont::fromFont(Font).supportsCharacter(static_cast<uint>(C));
}

}  // namespace

// Greek, Cyrillic and CJK are not in "Comic Neue": they are drawn and measured with a face that
// has them, beside the Latin letters drawn with the selected face itself.
TEST(TextOut, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
  const struct {
    const char16_t* Text;  // a Latin letter, then characters "Comic Neue" lacks
    QFontDatabase::WritingSystem Needs;
  } Cases[] = {
      {u"A\u03B2\u03B3", QFontDatabase::Greek},
      {u"Z\u0434\u0436", QFontDatabase::Cyrillic},
      {u"H\u4E2D\u6587", QFontDatabase::SimplifiedChinese},
  };
  const LOGFONTW Log = LogFont(u"Comic Sans MS", -40);
  const QPoint Origin(20, 30);
  // The face's own missing-glyph box: a noncharacter no face has.
  TTextPage BoxPage(Log);
  BoxPage.Draw(Origin.x(), Origin.y(), u"\uFFFF");

  for (const auto& Case : Cases) {
    const std::u16string Text = Case.Text;
    SCOPED_TRACE(QString::fromStdU16String(Text).toStdString());
    // Without an installed face for the script there is nothing to fall back to, so the row is
    // skipped, not failed.
    if (QFontDatabase::families(Case.Needs).isEmpty()) {
      std::cout << "no installed face for " << QString::fromStdU16String(Text).toStdString()
                << ": row skipped\n";
      continue;
    }
    TTextPage Page(Log);
    // The extent is the sum of the advances, one character at a time.
    std::vector<int> Starts{Origin.x()};
    for (char16_t C : Text) {
      // Checks the premise of the row: every character but the first must be missing from the
      // face, or no fallback would be exercised.
      ASSERT_FALSE(FaceHas(QStringLiteral("Comic Neue"), C) && C != Text[0]);
      Starts.push_back(Starts.back() + Page.Extent(std::u16string(1, C)).cx);
    }
    const SIZE Extent = Page.Extent(Text);
    EXPECT_EQ(Starts.back() - Origin.x(), Extent.cx);
    EXPECT_EQ(Extent.cy, Page.Metrics().tmHeight);

    Page.Draw(Origin.x(), Origin.y(), Text);
    const QRect Ink = Page.Ink();
    ASSERT_FALSE(Ink.isEmpty());
    EXPECT_NEAR(Ink.width(), Extent.cx, 2 + 40 / 10);
    EXPECT_GE(Ink.left(), Origin.x() - 1);
    EXPECT_LE(Ink.right(), Origin.x() + Extent.cx + 1);
    EXPECT_GE(Ink.top(), Origin.y());
    EXPECT_LE(Ink.bottom(), Origin.y() + Extent.cy);
    // A strip of full page width and one cell height. It suits the pages with a lone character as
    // well, since they draw at the same origin.
    const QRect Cell(0, Origin.y(), Page.Image().width(), Extent.cy);
    // Starts at 1 because the first character is the Latin one. The span drops one pixel at each
    // end of the advance, so a neighbour's overhang is not counted, and the ink must exceed what a
    // single full column of pixels would give.
    for (size_t I = 1; I < Text.size(); ++I) {
      // Each fallback character inks its own advance, and not with the box.
      const QRect Span(QPoint(Starts[I] + 1, Cell.top()), QPoint(Starts[I + 1] - 2, Cell.bottom()));
      EXPECT_GT(InkCount(Page.Image(), Span), Span.height()) << I;
      // Drawn alone at the box's origin, the two shapes overlap, and differing in more than a
      // third of the character's ink shows it is another glyph.
      TTextPage Alone(Log);
      Alone.Draw(Origin.x(), Origin.y(), Text.substr(I, 1));
      const int Inked = InkCount(Alone.Image(), Cell);
      EXPECT_GT(Inked, 40) << I;
      EXPECT_GT(DifferingInk(Alone.Image(), BoxPage.Image(), Cell), Inked / 3) << I;
    }
    // The Latin letter is drawn as it is alone.
    TTextPage Latin(Log);
    // The comparison with the full text stops a little before the second character, whose left
    // overhang could otherwise count as a difference.
    Latin.Draw(Origin.x(), Origin.y(), Text.substr(0, 1));
    EXPECT_EQ(DifferingInk(Latin.Image(), Page.Image(),
                           QRect(QPoint(0, 0), QPoint(Starts[1] - 3, Cell.bottom()))),
              0);
  }
}

// Everything that works from the advances works for text in two faces: the caller's advances,
// escapement, underline and the glyph outlines of a path bracket.
TEST(TextOut, MixedFacesKeepAdvancesEscapementUnderlineAndPaths) {
  const std::u16string Text = u"A\u03B2\u0434";
  const UINT Count = static_cast<UINT>(Text.size());
  LOGFONTW Log = LogFont(u"Comic Sans MS", -30);
  {
    TTextPage Page(Log);
    const int Dx[] = {80, 80, 80};
    ASSERT_TRUE(ExtTextOutW(Page.DC(), 20, 20, 0, nullptr, Text.data(), Count, Dx));
    for (int I = 0; I < 3; ++I) {
      // The windows start 4 pixels before each origin, at 16, 96 and 176. For the second
      // character, drawn at 100, the ink must begin before column 112 and end before 140.
      const QRect Ink = Page.Ink(QRect(20 + 80 * I - 4, 0, 80, 100));
      ASSERT_FALSE(Ink.isEmpty()) << I;
      EXPECT_LT(Ink.left(), 20 + 80 * I + 12) << I;
      EXPECT_LT(Ink.right(), 20 + 80 * I + 40) << I;
    }
  }
  {
    // The turn is made on a copy, because Log is used upright again for the underline and path
    // checks.
    LOGFONTW Turned = Log;
    Turned.lfEscapement = 900;
    TTextPage Page(Turned);
    const SIZE Extent = Page.Extent(Text);
    Page.Draw(100, 250, Text);
    const QRect Ink = Page.Ink();
    ASSERT_FALSE(Ink.isEmpty());
    EXPECT_NEAR(Ink.height(), Extent.cx, 6);
    EXPECT_LE(Ink.bottom(), 250 + 1);
    EXPECT_LE(Ink.right(), 100 + Extent.cy);
  }
  Log.lfUnderline = 1;
  TTextPage Painted(Log);
  const SIZE Extent = Painted.Extent(Text);
  const TEXTMETRICW M = Painted.Metrics();
  Painted.Draw(20, 30, Text);
  // Only the horizontal reach matters here, so descenders within the strip do no harm as long as
  // they stay between the ends of the underline.
  const QRect Bar = Painted.Ink(QRect(0, 30 + M.tmAscent + 2, 400, M.tmDescent - 2));
  EXPECT_NEAR(Bar.left(), 20, 1);
  EXPECT_NEAR(Bar.width(), Extent.cx, 1);

  // Filled, the path of the text covers what the text paints.
  TTextPage Filled(Log);
  ASSERT_TRUE(BeginPath(Filled.DC()));
  Filled.Draw(20, 30, Text);
  ASSERT_TRUE(EndPath(Filled.DC()));
  SelectObject(Filled.DC(), GetStockObject(NULL_PEN));
  // A black fill lets both images go through the same darkness threshold.
  SelectObject(Filled.DC(), GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FillPath(Filled.DC()));
  int Dark = 0, Differ = 0;
  const QRect Ink = Painted.Ink();
  for (int Y = Ink.top(); Y <= Ink.bottom(); ++Y)
    for (int X = Ink.left(); X <= Ink.right(); ++X) {
      const bool Text = qGray(Painted.Image().pixel(X, Y)) < 128;
      Dark += Text;
      Differ += Text != (qGray(Filled.Image().pixel(X, Y)) < 128);
    }
  // Makes sure there is enough dark text for the one-tenth ratio below to mean something.
  EXPECT_GT(Dark, 200);
  EXPECT_LT(Differ, Dark / 10);
}

TEST(TextMeasurement, AnsiTextMeasuresAsItsUnicode) {
  TTextPage Page(LogFont(u"Arial", -16));
  // In Windows-1252 byte 0xE9 is e acute and 0x80 the euro sign. Latin-1 has a control code at
  // 0x80, so the last byte tells the two encodings apart.
  const std::string Ansi = "caf\xe9 \x80";
  SIZE A, W;
  ASSERT_TRUE(GetTextExtentPoint32A(Page.DC(), Ansi.data(), static_cast<int>(Ansi.size()), &A));
  const std::u16string Wide = u"caf\u00e9 \u20ac";
  ASSERT_TRUE(GetTextExtentPoint32W(Page.DC(), Wide.data(), static_cast<int>(Wide.size()), &W));
  EXPECT_EQ(A, W);
  EXPECT_GT(A.cx, 0);
}

TEST(TextMeasurement, MetricsOfTheSelectedFont) {
  TTextPage Page(LogFont(u"Arial", -11));
  const TEXTMETRICW M = Page.Metrics();
  EXPECT_EQ(M.tmHeight, M.tmAscent + M.tmDescent);
  // The cell height less the internal leading is the em height, which is what lfHeight -11 asked
  // for.
  EXPECT_EQ(M.tmHeight - M.tmInternalLeading, 11);
  // An empty string has no width to speak of but still reports the height of a line.
  EXPECT_EQ(Page.Extent(u"").cy, M.tmHeight);
  // A null buffer asks for the size needed, which the second call then passes along with a real
  // buffer.
  EXPECT_EQ(GetOutlineTextMetricsW(Page.DC(), 0, nullptr), sizeof(OUTLINETEXTMETRICW));
  OUTLINETEXTMETRICW O;
  ASSERT_NE(GetOutlineTextMetricsW(Page.DC(), sizeof(O), &O), 0u);
  EXPECT_EQ(O.otmTextMetrics.tmHeight, M.tmHeight);
  char16_t Face[LF_FACESIZE];
  ASSERT_GT(GetTextFaceW(Page.DC(), LF_FACESIZE, Face), 0);
  // The name reported is that of the face in use, not the "Arial" requested, so this needs
  // Liberation Sans to be installed as the substitute.
  EXPECT_EQ(std::u16string(Face), u"Liberation Sans");
}

TEST(TextMeasurement, NullContextsFail) {
  // Neither structure is read afterwards; only the failure results count.
  SIZE Size;
  TEXTMETRICW M;
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &Size));
  EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "a", 1, &Size));
  EXPECT_FALSE(GetTextMetricsW(nullptr, &M));
  EXPECT_FALSE(TextOutW(nullptr, 0, 0, u"a", 1));
  EXPECT_FALSE(ExtTextOutW(nullptr, 0, 0, 0, nullptr, u"a", 1, nullptr));
  EXPECT_EQ(GetOutlineTextMetricsW(nullptr, 0, nullptr), 0u);
}

namespace {

// Faces and CharSets grow together, one entry per callback, so equal indexes describe the same
// font.
struct TEnumerated {
  std::vector<std::u16string> Faces;
  std::vector<Byte> CharSets;
  // No size equals -1, so by default the enumeration runs to its end.
  int StopAfter = -1;
};

int CollectFont(const LOGFONTW* Log, const TEXTMETRICW* Metrics, DWORD FontType, intptr_t Param) {
  // The enumeration hands Param through as an integer, so the object it points to must outlive the
  // call.
  auto* Result = reinterpret_cast<TEnumerated*>(Param);
  Result->Faces.push_back(Log->lfFaceName);
  Result->CharSets.push_back(Log->lfCharSet);
  EXPECT_EQ(Metrics->tmCharSet, Log->lfCharSet);
  EXPECT_EQ(FontType, TRUETYPE_FONTTYPE);
  // The entry is recorded before the decision, so StopAfter = 2 leaves exactly two entries and
  // returns 0 on the second call.
  return static_cast<int>(Result->CharSets.size()) == Result->StopAfter ? 0 : 1;
}

}  // namespace

TEST(EnumFontFamiliesExW, ListsTheCharacterSetsOfAFaceOnceEach) {
  HDC DC = GetDC(nullptr);
  ASSERT_NE(DC, nullptr);
  LOGFONTW Log = LogFont(u"DejaVu Sans", 0);
  Log.lfCharSet = DEFAULT_CHARSET;
  TEnumerated Found;
  // The function returns the callback's last value, which is 1 when nothing stopped it.
  EXPECT_EQ(EnumFontFamiliesExW(DC, &Log, CollectFont, reinterpret_cast<intptr_t>(&Found), 0), 1);
  // A count of exactly one also fails if the face's several styles each repeat the same character
  // set.
  for (Byte CharSet : {ANSI_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET,
                       TURKISH_CHARSET, BALTIC_CHARSET})
    EXPECT_EQ(std::count(Found.CharSets.begin(), Found.CharSets.end(), CharSet), 1) << int(CharSet);
  EXPECT_EQ(std::count(Found.CharSets.begin(), Found.CharSets.end(), SYMBOL_CHARSET), 0);
  for (const std::u16string& Face : Found.Faces) EXPECT_EQ(Face, u"DejaVu Sans");

  // One character set asked for: only that one.
  Log.lfCharSet = GREEK_CHARSET;
  TEnumerated Greek;
  EnumFontFamiliesExW(DC, &Log, CollectFont, reinterpret_cast<intptr_t>(&Greek), 0);
  EXPECT_EQ(Greek.CharSets, std::vector<Byte>{GREEK_CHARSET});

  // The callback's 0 stops the enumeration.
  Log.lfCharSet = DEFAULT_CHARSET;
  TEnumerated Stopped;
  Stopped.StopAfter = 2;
  EXPECT_EQ(EnumFontFamiliesExW(DC, &Log, CollectFont, reinterpret_cast<intptr_t>(&Stopped), 0), 0);
  EXPECT_EQ(Stopped.CharSets.size(), 2u);

  // A face that is not installed lists nothing.
  LOGFONTW Missing = LogFont(u"No Such Face 42", 0);
  Missing.lfCharSet = DEFAULT_CHARSET;
  TEnumerated None;
  EnumFontFamiliesExW(DC, &Missing, CollectFont, reinterpret_cast<intptr_t>(&None), 0);
  EXPECT_TRUE(None.CharSets.empty());
  ReleaseDC(nullptr, DC);
}
