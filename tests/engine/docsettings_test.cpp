// The shared settings component: attaching, passing changes on, and leaving.
#include <gtest/gtest.h>

#include <memory>

#include "recording_engine.h"

namespace {

TEST(DocSettings, AttachingCopiesTheSharedValuesUnitIncluded) {
  TqdDocSettings Shared(nullptr);
  TRecordingEngine Engine;
  // A value of the engine's own, set so that the copy is seen to overwrite it: attaching replaces
  // red with the shared white and inches with the shared pixels.
  Engine.SetBackgroundColor(clRed);
  EXPECT_EQ(Engine.GetMeasurementUnit(), muInches);
  Shared.GetDocInfo()->SetAuthor(u"Ann");
  Engine.SetSettings(&Shared);
  EXPECT_EQ(Engine.GetSettings(), &Shared);
  EXPECT_EQ(Engine.GetMeasurementUnit(), muPixels);
  EXPECT_EQ(Engine.GetBackgroundColor(), clWhite);
  EXPECT_EQ(Engine.GetBackgroundDisplayType(), dtCenter);
  EXPECT_EQ(Engine.GetDocInfo()->GetAuthor(), u"Ann");
  EXPECT_EQ(Shared.GetEngineList().size(), 1u);
  // Detaching takes the engine off the shared list but does not restore the values it had before.
  Engine.SetSettings(nullptr);
  EXPECT_TRUE(Shared.GetEngineList().empty());
  EXPECT_EQ(Engine.GetDocInfo()->GetAuthor(), u"Ann");  // the engine keeps its values
}

TEST(DocSettings, AttachingTheAttachedComponentAgainCopiesTheSharedValuesAgain) {
  TqdDocSettings Shared(nullptr);
  Shared.GetDocInfo()->SetAuthor(u"Ann");
  Shared.GetPage()->SetLeftMargin(30);
  TRecordingEngine Engine, Other;
  Engine.SetSettings(&Shared);
  Other.SetSettings(&Shared);
  // The engine's own values since it was attached.
  Engine.SetMeasurementUnit(muInches);
  Engine.SetBackgroundColor(clRed);
  Engine.GetDocInfo()->SetAuthor(u"Bob");
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  // Setting the component that is already attached is not skipped: it copies everything again and
  // discards the engine's own values.
  Engine.SetSettings(&Shared);
  EXPECT_EQ(Engine.GetMeasurementUnit(), muPixels);
  EXPECT_EQ(Engine.GetBackgroundColor(), clWhite);
  EXPECT_EQ(Engine.GetDocInfo()->GetAuthor(), u"Ann");
  EXPECT_TRUE(Engine.GetPreferences()->GetOpenAfterCreate());
  EXPECT_EQ(Engine.GetPage()->GetLeftMargin(), 30);
  // Still attached once, after the other engine, and still passed changes on.
  ASSERT_EQ(Shared.GetEngineList().size(), 2u);
  // Engine was attached first, at index 0. Attaching it again moves it behind Other, to index 1,
  // without a second entry that would pass each change on twice.
  EXPECT_EQ(Shared.GetEngineList()[1], &Engine);
  Shared.GetDocInfo()->SetAuthor(u"Cy");
  EXPECT_EQ(Engine.GetDocInfo()->GetAuthor(), u"Cy");
}

// A change reaches an engine only if its value still equals the shared value before the change. An
// engine that has set something else keeps it.
TEST(DocSettings, PassesChangesOnOnlyToEnginesWithTheOldValue) {
  TqdDocSettings Shared(nullptr);
  TRecordingEngine Engine1, Engine2;
  Engine1.SetSettings(&Shared);
  Engine2.SetSettings(&Shared);
  ASSERT_TRUE(Engine1.GetPreferences()->GetOpenAfterCreate());
  ASSERT_TRUE(Engine2.GetPreferences()->GetOpenAfterCreate());

  // Engine1 departs from the shared true. When the shared value then turns false, Engine2 still
  // holds the old true and follows.
  Engine1.GetPreferences()->SetOpenAfterCreate(false);
  Shared.GetPreferences()->SetOpenAfterCreate(false);
  EXPECT_FALSE(Engine1.GetPreferences()->GetOpenAfterCreate());
  EXPECT_FALSE(Engine2.GetPreferences()->GetOpenAfterCreate());

  // Engine1 follows again, because its own false now equals the shared false. The comparison looks
  // at values alone, so having been set on the engine itself leaves no lasting mark.
  Shared.GetPreferences()->SetOpenAfterCreate(true);
  EXPECT_TRUE(Engine1.GetPreferences()->GetOpenAfterCreate());
  EXPECT_TRUE(Engine2.GetPreferences()->GetOpenAfterCreate());

  Engine2.GetPreferences()->SetCalculateVariables(true);
  Shared.GetPreferences()->SetCalculateVariables(false);  // never passed on
  EXPECT_TRUE(Engine1.GetPreferences()->GetCalculateVariables());
  EXPECT_TRUE(Engine2.GetPreferences()->GetCalculateVariables());

  // Engine2 is blue when the shared colour goes from white to yellow, so only Engine1, still
  // white, takes the new one.
  Engine2.SetBackgroundColor(clBlue);
  Shared.SetBackgroundColor(clYellow);
  EXPECT_EQ(Engine1.GetBackgroundColor(), clYellow);
  EXPECT_EQ(Engine2.GetBackgroundColor(), clBlue);
}

TEST(DocSettings, PageLengthsPassOnInNativeUnits) {
  TqdDocSettings Shared(nullptr);
  TRecordingEngine Engine1, Engine2;
  Engine1.SetSettings(&Shared);
  Engine2.SetSettings(&Shared);
  // Engine1 still has the old unit and takes inches too, which is why the shared width of 5 reads
  // as 5 there further down.
  Shared.SetMeasurementUnit(muInches);
  Engine2.SetMeasurementUnit(muMM);  // its own unit does not matter
  Engine1.GetPage()->SetLeftMargin(2);  // its own value now
  Shared.GetPage()->SetLeftMargin(1);
  EXPECT_DOUBLE_EQ(Engine1.GetPage()->GetLeftMargin(), 2);
  // Engine2 reads its margin in millimetres, so the value is converted back to native units, where
  // 1 inch is CPixelsPerInch.
  EXPECT_DOUBLE_EQ(Engine2.GetPage()->GetLeftMargin() * Engine2.GetNativeConversionFactor(),
                   CPixelsPerInch);

  Shared.GetPage()->SetPaperSize(Custom);
  EXPECT_EQ(Engine1.GetPage()->GetPaperSize(), Custom);
  Engine2.GetPage()->SetPaperSize(Letter);
  Shared.GetPage()->SetWidth(5);
  EXPECT_DOUBLE_EQ(Engine1.GetPage()->GetWidth(), 5);
  EXPECT_EQ(Engine2.GetPage()->GetPaperSize(), Letter);  // not Custom: width untouched

  // Each setting is compared separately: Engine2 has its own paper size but still the old
  // orientation, so it follows here.
  Shared.GetPage()->SetOrientation(poLandscape);
  EXPECT_EQ(Engine1.GetPage()->GetOrientation(), poLandscape);
  EXPECT_EQ(Engine2.GetPage()->GetOrientation(), poLandscape);
}

TEST(DocSettings, AnEngineDestroyedLeavesTheList) {
  TqdDocSettings Shared(nullptr);
  // Held by pointer so that it can be destroyed while the shared settings are still alive.
  auto Engine = std::make_unique<TRecordingEngine>();
  TRecordingEngine Other;
  Engine->SetSettings(&Shared);
  Other.SetSettings(&Shared);
  // The destructor has to take the engine off the list. Otherwise the changes made below would be
  // passed on through a dangling pointer.
  Engine.reset();
  ASSERT_EQ(Shared.GetEngineList().size(), 1u);
  EXPECT_EQ(Shared.GetEngineList()[0], &Other);
  Shared.GetPreferences()->SetOpenAfterCreate(true);  // reaches only live engines
  Shared.SetBackgroundColor(clRed);
  EXPECT_EQ(Other.GetBackgroundColor(), clRed);
}

TEST(DocSettings, SettingsDestroyedFirstAreForgotten) {
  TRecordingEngine Engine;
  {
    // The inner scope ends the settings before the engine, which must then drop its pointer, or
    // its later use would reach a destroyed object.
    TqdDocSettings Shared(nullptr);
    Engine.SetSettings(&Shared);
  }
  EXPECT_EQ(Engine.GetSettings(), nullptr);
}

TEST(DocSettings, SetupDialogDestroyedFirstIsForgotten) {
  TRecordingEngine Engine;
  {
    // The setup dialog follows the same rule: the engine refers to it without owning it, and its
    // destruction resets the reference to null.
    TqdBaseDlg Dialog(nullptr);
    Engine.SetSetupDialog(&Dialog);
    EXPECT_EQ(Engine.GetSetupDialog(), &Dialog);
  }
  EXPECT_EQ(Engine.GetSetupDialog(), nullptr);
}

}  // namespace
