// Preferences, page settings, document information and image settings: defaults, setters and
// copying.
#include <gtest/gtest.h>

#include "recording_engine.h"

namespace {

// Checks that lengths are kept in native pixels and shown in the engine's unit, and what happens
// to them when settings are copied. A settings object owned by an engine multiplies by the unit's
// factor on writing and divides on reading; one built without an engine has the factor 1, so
// copying into it reveals the native numbers. The fixture's tests name exact figures for 96 pixels
// an inch, while the plain tests after it calculate with CPixelsPerInch or use no lengths.
// Settings reached through an engine also obey that engine's format check, on direct writes and on
// Assign.
class PageSettingsAt96 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so on another screen the fixed
    // figures are not compared at all.
    if (CPixelsPerInch != 96) GTEST_SKIP() << "figures are for a 96 PPI screen";
  }
  TRecordingEngine Engine;
  TqdPageSettings* Page() { return Engine.GetPage(); }
};

TEST_F(PageSettingsAt96, NewEngineIsA4InInches) {
  EXPECT_EQ(Page()->GetPaperSize(), A4);
  EXPECT_EQ(Page()->GetOrientation(), poPortrait);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 8.2677);
  EXPECT_DOUBLE_EQ(Page()->GetHeight(), 11.6929);
  // Only the unit changes, not the page: 8.2677 inches * 96 = 793.6992 pixels.
  Engine.SetMeasurementUnit(muPixels);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 793.6992);
  EXPECT_DOUBLE_EQ(Page()->GetHeight(), 1122.5184);
}

TEST_F(PageSettingsAt96, WidthAndHeightOnlyForCustom) {
  Engine.SetMeasurementUnit(muPixels);
  // The paper is still A4 here, so both writes are dropped without an error. The paper size has to
  // become Custom before a width or height takes effect.
  Page()->SetWidth(500);
  Page()->SetHeight(300);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 793.6992);
  Page()->SetPaperSize(Custom);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 793.6992);  // Custom keeps the size it had
  Page()->SetWidth(500);
  Page()->SetHeight(300);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 500);
  EXPECT_DOUBLE_EQ(Page()->GetHeight(), 300);
  // A named paper replaces the custom size: 8.5 inches * 96 = 816.
  Page()->SetPaperSize(Letter);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 816);
}

TEST_F(PageSettingsAt96, Orientation) {
  Page()->SetOrientation(poLandscape);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 11.6929);
  EXPECT_DOUBLE_EQ(Page()->GetHeight(), 8.2677);
  // Setting the orientation it already has must not exchange the sides a second time.
  Page()->SetOrientation(poLandscape);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 11.6929);
  // Choosing a paper while in landscape gives the sides already turned, not the portrait ones.
  Page()->SetPaperSize(A4);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 11.6929);
  EXPECT_DOUBLE_EQ(Page()->GetHeight(), 8.2677);
  Page()->SetLeftMargin(1);
  Page()->SetOrientation(poPortrait);
  EXPECT_DOUBLE_EQ(Page()->GetWidth(), 8.2677);
  EXPECT_DOUBLE_EQ(Page()->GetLeftMargin(), 1);  // margins are not exchanged
}

TEST_F(PageSettingsAt96, LengthsAreStoredUnchecked) {
  Page()->SetTopMargin(-2);
  Page()->SetBottomMargin(100);
  Page()->SetHeaderHeight(0.5);
  Page()->SetFooterHeight(0.25);
  EXPECT_DOUBLE_EQ(Page()->GetTopMargin(), -2);
  EXPECT_DOUBLE_EQ(Page()->GetBottomMargin(), 100);
  EXPECT_DOUBLE_EQ(Page()->GetHeaderHeight(), 0.5);
  EXPECT_DOUBLE_EQ(Page()->GetFooterHeight(), 0.25);
}

TEST_F(PageSettingsAt96, AssignCopiesNativeValuesNotTheFactor) {
  Page()->SetPaperSize(Custom);
  Page()->SetWidth(2);
  Page()->SetRightMargin(0.5);
  Page()->SetBinNumber(3);
  // Turning the page exchanges the custom sides, so the width of 2 inches is the height from here
  // on.
  Page()->SetOrientation(poLandscape);
  TqdPageSettings Copy(nullptr);
  Copy.Assign(Page());
  EXPECT_EQ(Copy.GetPaperSize(), Custom);
  EXPECT_EQ(Copy.GetOrientation(), poLandscape);
  EXPECT_EQ(Copy.GetBinNumber(), 3);
  EXPECT_DOUBLE_EQ(Copy.GetNativeFactor(), 1.0);
  // The copy has no engine and shows native pixels: 0.5 * 96 = 48 for the margin, 2 * 96 = 192 for
  // the height.
  EXPECT_DOUBLE_EQ(Copy.GetRightMargin(), 48);
  EXPECT_DOUBLE_EQ(Copy.GetHeight(), 192);
}

TEST(Preferences, DefaultsAndCopy) {
  TqdPreferences P;
  EXPECT_FALSE(P.GetProcessAfterEachPage());
  EXPECT_FALSE(P.GetOutputToUserStream());
  EXPECT_TRUE(P.GetOpenAfterCreate());
  EXPECT_FALSE(P.GetEmailAfterCreate());
  EXPECT_TRUE(P.GetShowSetupDialog());
  EXPECT_TRUE(P.GetCalculateVariables());
  EXPECT_TRUE(P.GetUseImagesAsResources());
  // Each flag is set to the opposite of its default, so a copy that did nothing would fail.
  P.SetProcessAfterEachPage(true);
  P.SetOpenAfterCreate(false);
  P.SetCalculateVariables(false);
  TqdPreferences Copy;
  Copy.Assign(&P);
  EXPECT_TRUE(Copy.GetProcessAfterEachPage());
  EXPECT_FALSE(Copy.GetOpenAfterCreate());
  EXPECT_FALSE(Copy.GetCalculateVariables());
}

TEST(Settings, AssignFromAnotherClassRaises) {
  TqdPreferences P;
  TqdDocInfo Info;
  EXPECT_THROW(P.Assign(&Info), EConvertError);
  TqdPageSettings Page(nullptr);
  EXPECT_THROW(Page.Assign(&P), EConvertError);
}

TEST(DocInfo, CopiesEveryText) {
  TqdDocInfo Info;
  Info.SetAuthor(u"A");
  Info.SetCreator(u"C");
  Info.SetKeywords(u"K");
  Info.SetSubject(u"S");
  Info.SetTitle(u"T");
  TqdDocInfo Copy;
  Copy.Assign(&Info);
  EXPECT_EQ(Copy.GetAuthor(), u"A");
  EXPECT_EQ(Copy.GetCreator(), u"C");
  EXPECT_EQ(Copy.GetKeywords(), u"K");
  EXPECT_EQ(Copy.GetSubject(), u"S");
  EXPECT_EQ(Copy.GetTitle(), u"T");
}

// An engine that embeds no PNG images.
class TNoPngEngine : public TRecordingEngine {
 public:
  // The text parameter is left unwritten, so the message expected in the test below does not come
  // from this override.
  bool CheckOutputImageFormat(TqdOutputImageFormat Value, std::u16string&) override {
    return Value != ifPNG;
  }
};

TEST(ImageSettings, DefaultsAndTheEnginesFormatCheck) {
  TNoPngEngine Engine;
  TqdImageSettings* S = Engine.GetImageSettings();
  EXPECT_EQ(S->GetOutputImageFormat(), ifJPEG);
  EXPECT_EQ(S->GetImagePixelFormat(), pf24bit);
  EXPECT_EQ(S->GetJPEGQuality(), 100);
  EXPECT_EQ(S->GetSourceDPI(), CPixelsPerInch);
  EXPECT_FALSE(S->GetCenter() || S->GetAutoSize() || S->GetStretch() || S->GetTransparent() ||
               S->GetKeepAspectRatio() || S->GetIsFrame());
  S->SetOutputImageFormat(ifBMP);
  EXPECT_EQ(S->GetOutputImageFormat(), ifBMP);
  try {
    S->SetOutputImageFormat(ifPNG);
    FAIL() << "PNG accepted";
  } catch (const ExInvalidImageFormat& E) {
    EXPECT_EQ(E.Message(), u"Invalid Image Format");
  }
  // A refused format leaves the earlier one in place.
  EXPECT_EQ(S->GetOutputImageFormat(), ifBMP);

  TqdImageSettings Png;  // no engine: every format is taken
  Png.SetOutputImageFormat(ifPNG);
  Png.SetStretch(true);
  Png.SetSourceDPI(-1);
  // Assign puts the format through the target's own check: S belongs to the engine that refuses
  // PNG, while the copy below has no engine and takes it.
  EXPECT_THROW(S->Assign(&Png), ExInvalidImageFormat);
  TqdImageSettings Copy;
  Copy.Assign(&Png);
  EXPECT_TRUE(Copy.GetStretch());
  EXPECT_EQ(Copy.GetSourceDPI(), -1);
  EXPECT_EQ(Copy.GetOutputImageFormat(), ifPNG);
}

TEST(Formatting, FrameMarginFollowsTheEnginesUnit) {
  TRecordingEngine Engine;
  Engine.GetFrame()->SetInternalMargin(qdRect(1, 1, 1, 1));
  EXPECT_EQ(Engine.GetFrame()->GetInternalMargin(), qdRect(1, 1, 1, 1));
  TqdFrame ItemFrame;
  ItemFrame.Assign(Engine.GetFrame());
  const double N = CPixelsPerInch;
  // One inch on each side arrives as CPixelsPerInch, because ItemFrame has no engine to convert it
  // back.
  EXPECT_EQ(ItemFrame.GetInternalMargin(), qdRect(N, N, N, N));
  EXPECT_TRUE(ItemFrame.GetIsLeft() && ItemFrame.GetIsTop() && ItemFrame.GetIsRight() &&
              ItemFrame.GetIsBottom());
}

TEST(Formatting, TextFormattingAndTableSettingsCopyWithoutTheFactor) {
  TRecordingEngine Engine;
  Engine.GetTextFormatting()->SetLeftIndent(1);
  Engine.GetTextFormatting()->SetLineSpacing(1.5);
  Engine.GetTextFormatting()->GetBorder()->SetSpaceFromText(4);
  TqdTextFormatting Copy;
  Copy.Assign(Engine.GetTextFormatting());
  // The indent is a length and is converted; line spacing and the border's distance from the text
  // come through as the same numbers.
  EXPECT_DOUBLE_EQ(Copy.GetLeftIndent(), CPixelsPerInch);
  EXPECT_DOUBLE_EQ(Copy.GetLineSpacing(), 1.5);
  EXPECT_EQ(Copy.GetBorder()->GetSpaceFromText(), 4);

  Engine.GetTableSettings()->SetColumnWidth(2);
  Engine.GetTableSettings()->SetEnableTitle(true);
  // Enabling the title does not by itself make its row repeat; that is a separate switch.
  EXPECT_FALSE(Engine.GetTableSettings()->GetRepeatTitleRow());
  Engine.GetTableSettings()->SetRepeatTitleRow(true);
  TqdTableSettings Table;
  Table.Assign(Engine.GetTableSettings());
  EXPECT_DOUBLE_EQ(Table.GetColumnWidth(), 2 * CPixelsPerInch);
  EXPECT_TRUE(Table.GetEnableTitle());
  EXPECT_TRUE(Table.GetRepeatTitleRow());
}

TEST(BaseComponent, AboutAndVersionIgnoreWrites) {
  TqdBaseComponent C(nullptr);
  // Both setters take the text without raising, yet the getters do not hand it back.
  C.SetAbout(u"x");
  C.SetVersion(u"y");
  EXPECT_EQ(C.GetAbout(), u"");
  EXPECT_EQ(C.GetVersion(), u"");
}

}  // namespace
