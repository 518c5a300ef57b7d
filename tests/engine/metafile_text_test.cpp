// Font and text records of the metafile import: sizes and styles, where text items stand for
// each alignment and rotation, runs at the current position, and the character rules.
#include <gtest/gtest.h>

#include "metafile_testing.h"

namespace {

TEmrExtCreateFont Font(DWORD Index, LONG Height, const std::u16string& Face, LONG Weight = 400,
                       LONG Escapement = 0) {
  TEmrExtCreateFont F{};
  F.Index = Index;
  F.Font.Height = Height;
  F.Font.Weight = Weight;
  F.Font.Escapement = Escapement;
  F.Font.CharSet = DEFAULT_CHARSET;
  std::copy(Face.begin(), Face.end(), F.Font.FaceName);
  return F;
}

// An EMR_EXTTEXTOUTW of Text at (X, Y) with one advance of Advance per character (none when 0).
struct TTextRecord {
  std::u16string Text;
  std::vector<int32_t> Dx;
  TEmrExtTextOut Fixed{};
  TTextRecord(const std::u16string& AText, LONG X, LONG Y, int32_t Advance, DWORD Options = 0)
      : Text(AText) {
    Fixed.Text.Reference = POINT{X, Y};
    Fixed.Text.NumChars = static_cast<DWORD>(Text.size());
    Fixed.Text.Options = Options;
    Fixed.Text.Rect = RECT{0, 0, -1, -1};
    Fixed.Text.OffString = TEmfWriter::PartOffset<EMR_EXTTEXTOUTW>();
    if (Advance != 0) {
      Dx.assign(Text.size(), Advance);
      Fixed.Text.OffDx = TEmfWriter::PartOffset<EMR_EXTTEXTOUTW>({Text.size() * 2});
    }
  }
  void AddTo(TEmfBuilder& Builder) const {
    Builder.Add<EMR_EXTTEXTOUTW>(Fixed, {{Text.data(), Text.size() * 2}, {Dx.data(), Dx.size() * 4}});
  }
};

// The text items of a metafile that selects a 12-point Liberation Sans (escapement in tenths
// of a degree), sets Align and draws the records.
std::vector<TqdTextItem*> PlayText(TImportEngine& Engine, UINT Align,
                                   std::initializer_list<TTextRecord> Records, LONG Escapement = 0,
                                   const std::u16string& Face = u"Liberation Sans") {
  TEmfBuilder Builder;
  Builder.Add<EMR_EXTCREATEFONTINDIRECTW>(Font(1, -16, Face, 400, Escapement))
      .Add<EMR_SELECTOBJECT>(TEmrObject{1})
      .Add<EMR_SETTEXTALIGN>(TEmrDword{Align})
      .Add<EMR_MOVETOEX>(TEmrPoint{POINT{10, 10}});
  for (const TTextRecord& R : Records) R.AddTo(Builder);
  Engine.PlayMetafile(Builder.Finish().get());
  return Engine.ItemsOf<TqdTextItem>();
}

}  // namespace

TEST(MetafileText, TopLeftTextStandsAtItsReferencePoint) {
  TImportEngine Engine;
  auto Texts = PlayText(Engine, TA_TOP | TA_LEFT, {TTextRecord(u"Hello", 100, 50, 8)});
  ASSERT_EQ(Texts.size(), 1u);
  TqdTextItem* Item = Texts[0];
  EXPECT_DOUBLE_EQ(Item->GetX(), 100);
  EXPECT_DOUBLE_EQ(Item->GetY(), 50);
  EXPECT_EQ(Item->GetLines()->Count(), 1);
  EXPECT_EQ(Item->GetLines()->Get(0), u"Hello");
  EXPECT_EQ(Item->GetCharSpaceArray(), (std::vector<double>{8, 8, 8, 8, 8}));
  EXPECT_TRUE(Item->GetIsFromMetafile());
  EXPECT_EQ(Item->GetFont()->GetName(), u"Liberation Sans");
  EXPECT_EQ(Item->GetFont()->GetSize(), 12);
}

TEST(MetafileText, AlignmentMovesTheItemToItsTopLeftCorner) {
  // 12 points on the 96-dpi screen stand 16 pixels above the baseline; the run is 40 wide.
  struct TCase {
    const char* Name;
    UINT Align;
    LONG Escapement;
    double X, Y;
  };
  const TCase Cases[] = {
      {"baseline", TA_BASELINE | TA_LEFT, 0, 100, 34},
      {"centre", TA_TOP | TA_CENTER, 0, 80, 50},
      {"right", TA_TOP | TA_RIGHT, 0, 60, 50},
      {"baseline at 90 degrees", TA_BASELINE | TA_LEFT, 900, 84, 50},
  };
  for (const TCase& C : Cases) {
    TImportEngine Engine;
    auto Texts = PlayText(Engine, C.Align, {TTextRecord(u"Hello", 100, 50, 8)}, C.Escapement);
    ASSERT_EQ(Texts.size(), 1u) << C.Name;
    EXPECT_NEAR(Texts[0]->GetX(), C.X, 1e-9) << C.Name;
    EXPECT_NEAR(Texts[0]->GetY(), C.Y, 1e-9) << C.Name;
    EXPECT_EQ(Texts[0]->GetRotationAngle(), C.Escapement / 10) << C.Name;
  }
}

TEST(MetafileText, BaselineOfAFontBeyondAnySizeIsFound) {
  // A font two thousand million pixels high: its height above the baseline is no integer.
  TImportEngine Engine;
  TEmfBuilder Builder;
  Builder.Add<EMR_EXTCREATEFONTINDIRECTW>(Font(1, -2000000000, u"Liberation Sans"))
      .Add<EMR_SELECTOBJECT>(TEmrObject{1})
      .Add<EMR_SETTEXTALIGN>(TEmrDword{TA_BASELINE | TA_LEFT});
  TTextRecord(u"a", 100, 50, 8).AddTo(Builder);
  Engine.PlayMetafile(Builder.Finish().get());
  auto Texts = Engine.ItemsOf<TqdTextItem>();
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_LT(Texts[0]->GetY(), -1e9);
}

TEST(MetafileText, BottomAlignmentMovesUpByTheTextHeight) {
  TImportEngine Engine;
  auto Texts = PlayText(Engine, TA_BOTTOM, {TTextRecord(u"Hello", 100, 50, 8)});
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_DOUBLE_EQ(Texts[0]->GetY(), 50 - TextSize(u"Hello", Texts[0]->GetFont()).cy);
}

TEST(MetafileText, UpdatePositionRunsFollowOneAnother) {
  TImportEngine Engine;
  auto Texts = PlayText(Engine, TA_UPDATECP,
                        {TTextRecord(u"ab", 0, 0, 9), TTextRecord(u"cd", 0, 0, 9)});
  ASSERT_EQ(Texts.size(), 2u);
  EXPECT_DOUBLE_EQ(Texts[0]->GetX(), 10);
  EXPECT_DOUBLE_EQ(Texts[0]->GetY(), 10);
  EXPECT_DOUBLE_EQ(Texts[1]->GetX(), 10 + TextSize(u"ab", Texts[0]->GetFont()).cx);
  EXPECT_DOUBLE_EQ(Texts[1]->GetY(), 10);
}

TEST(MetafileText, RightSingleQuoteBecomesAnApostrophe) {
  TImportEngine Engine;
  auto Texts = PlayText(Engine, 0, {TTextRecord(u"it\u2019s \u20AC", 0, 0, 0)});
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0]->GetLines()->Get(0), u"it's \u20AC");
  EXPECT_TRUE(Texts[0]->GetIsWideString());
}

// A face that exists in the symbol character set only takes the low byte of each code of the
// symbol area; any other face keeps the codes, which the drawing maps for the Symbol face.
// Which faces are symbol-only depends on what is installed (OpenSymbol comes with LibreOffice),
// so each face's case follows from what the platform reports for it; Liberation Sans never is.
TEST(MetafileText, SymbolFontsTakeTheLowByteOfTheirCodes) {
  for (const char16_t* Face : {u"OpenSymbol", u"Standard Symbols PS", u"Liberation Sans"}) {
    SCOPED_TRACE(WideToUtf8(Face));
    std::vector<Byte> CharSets;
    GetSupportedCharSets(Face, CharSets);
    const bool SymbolOnly = CharSets.size() == 1 && CharSets[0] == SYMBOL_CHARSET;
    TImportEngine Engine;
    auto Texts = PlayText(Engine, 0, {TTextRecord(u"\uF041\uF062", 0, 0, 0)}, 0, Face);
    ASSERT_EQ(Texts.size(), 1u);
    EXPECT_EQ(Texts[0]->GetLines()->Get(0), SymbolOnly ? u"Ab" : u"\uF041\uF062");
    EXPECT_EQ(Texts[0]->GetIsWideString(), !SymbolOnly);
  }
}

TEST(MetafileText, OnlyWeightSevenHundredIsBold) {
  TImportEngine Engine;
  TEmfBuilder Builder;
  Builder.Add<EMR_EXTCREATEFONTINDIRECTW>(Font(1, -16, u"Liberation Sans", FW_SEMIBOLD))
      .Add<EMR_EXTCREATEFONTINDIRECTW>(Font(2, -16, u"Liberation Sans", FW_BOLD))
      .Add<EMR_SELECTOBJECT>(TEmrObject{1});
  TTextRecord(u"a", 0, 0, 0).AddTo(Builder);
  Builder.Add<EMR_SELECTOBJECT>(TEmrObject{2});
  TTextRecord(u"b", 0, 0, 0).AddTo(Builder);
  Engine.PlayMetafile(Builder.Finish().get());
  auto Texts = Engine.ItemsOf<TqdTextItem>();
  ASSERT_EQ(Texts.size(), 2u);
  EXPECT_FALSE(Texts[0]->GetFont()->GetStyle().Contains(fsBold));
  EXPECT_TRUE(Texts[1]->GetFont()->GetStyle().Contains(fsBold));
}

TEST(MetafileText, OpaqueRecordWithoutCharactersGivesOnlyItsBackground) {
  TEmrExtTextOutA F{};
  F.Text.Options = ETO_OPAQUE;
  F.Text.Rect = RECT{10, 10, 50, 30};
  TImportEngine Engine;
  Engine.PlayMetafile(TEmfBuilder()
                          .Add<EMR_SETBKCOLOR>(TEmrColor{0x00FFFF})
                          .Add<EMR_EXTTEXTOUTA>(F)
                          .Finish()
                          .get());
  ASSERT_EQ(Engine.Items().size(), 2u);  // the background and the end-of-file item
  auto* Background = Engine.Item<TqdShapeItem>(0);
  ASSERT_NE(Background, nullptr);
  EXPECT_EQ(Background->GetShapeType(), stPolygon);
  EXPECT_EQ(Background->GetBrush()->GetColor(), 0x00FFFF);
  EXPECT_EQ(Background->GetPen()->GetStyle(), psClear);
}

TEST(MetafileText, TransparentBackgroundClearsTheItemBrush) {
  TImportEngine Engine;
  TEmfBuilder Builder;
  Builder.Add<EMR_SETBKMODE>(TEmrDword{TRANSPARENT})
      .Add<EMR_SETBKCOLOR>(TEmrColor{0x000000})
      .Add<EMR_SETTEXTCOLOR>(TEmrColor{0x0000FF});
  TTextRecord(u"x", 3, 4, 0, ETO_CLIPPED).AddTo(Builder);
  Engine.PlayMetafile(Builder.Finish().get());
  auto Texts = Engine.ItemsOf<TqdTextItem>();
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0]->GetBrush()->GetStyle(), bsClear);
  // No background cell, whatever the background colour.
  EXPECT_EQ(ColorToRGB(Texts[0]->GetBrush()->GetColor()), ColorToRGB(clWindow));
  EXPECT_EQ(Texts[0]->GetFont()->GetColor(), 0x0000FF);
  EXPECT_TRUE(Texts[0]->GetIsClipRect());
}
