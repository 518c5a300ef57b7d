// Saving, restoring and clearing engine states, and the restore at the end of a document.
#include <gtest/gtest.h>

#include "recording_engine.h"

namespace {

TEST(EngineStates, IdentifiersStartAtOneAfterBeginDoc) {
  TRecordingEngine Engine;
  EXPECT_EQ(Engine.SaveEngineState(), -1);  // no document
  Engine.BeginDoc();
  // Identifier 0 is taken by the default state that BeginDoc saves, so the application's first
  // state is 1.
  EXPECT_EQ(Engine.SaveEngineState(), 1);
  EXPECT_EQ(Engine.SaveEngineState(), 2);
  Engine.EndDoc();
  EXPECT_EQ(Engine.SaveEngineState(), -1);
}

TEST(EngineStates, RestoreIsNotPop) {
  TRecordingEngine Engine;
  Engine.BeginDoc();
  Engine.GetFont()->SetColor(clRed);
  Engine.GetPen()->SetWidth(3);
  Engine.GetImageSettings()->SetStretch(true);
  Engine.SaveEngineState();
  Engine.GetFont()->SetColor(clBlue);
  Engine.GetPen()->SetWidth(5);
  Engine.GetImageSettings()->SetStretch(false);
  // -1 stands for the state saved last. It stays on the list: the second restore below brings red
  // back again without another save.
  Engine.RestoreEngineState(-1);
  EXPECT_EQ(Engine.GetFont()->GetColor(), clRed);
  EXPECT_EQ(Engine.GetPen()->GetWidth(), 3);
  EXPECT_TRUE(Engine.GetImageSettings()->GetStretch());
  Engine.GetFont()->SetColor(clBlue);
  Engine.RestoreEngineState(-1);
  EXPECT_EQ(Engine.GetFont()->GetColor(), clRed);
  Engine.EndDoc();
}

TEST(EngineStates, UnknownIdentifiersAreReported) {
  TRecordingEngine Engine;
  Engine.BeginDoc();
  Engine.SaveEngineState();
  Engine.SaveEngineState();  // three states with the default one
  Engine.GetFont()->SetColor(clGreen);
  // The valid identifiers are 0, 1 and 2, so 3 is the first past the end; -2 shows that -1 is the
  // one negative value with a meaning.
  for (int32_t Bad : {3, 5, -2}) {
    try {
      Engine.RestoreEngineState(Bad);
      // FAIL leaves the test at once, so the catch is reached by a thrown error alone.
      FAIL() << Bad << " accepted";
    } catch (const EInvalidEngineState& E) {
      EXPECT_EQ(E.Message(), u"Not a valid Engine State identifier");
    }
  }
  // The refused restores must leave the current attributes as they were.
  EXPECT_EQ(Engine.GetFont()->GetColor(), clGreen);

  std::vector<std::u16string> Reported;
  std::vector<std::string> Classes;
  // With a handler set, the error goes to it instead of being thrown, with its class and message
  // intact.
  Engine.SetOnErrorMessage([&](TqdCustomDocumentEngine* Sender, const Exception& E) {
    EXPECT_EQ(Sender, &Engine);
    Reported.push_back(E.Message());
    Classes.push_back(E.ClassName());
  });
  EXPECT_NO_THROW(Engine.RestoreEngineState(5));
  EXPECT_EQ(Reported, (std::vector<std::u16string>{u"Not a valid Engine State identifier"}));
  EXPECT_EQ(Classes, (std::vector<std::string>{"EInvalidEngineState"}));
  Engine.EndDoc();
}

TEST(EngineStates, CallsWithoutADocumentDoNothing) {
  TRecordingEngine Engine;
  EXPECT_NO_THROW(Engine.RestoreEngineState(7));
  EXPECT_NO_THROW(Engine.ClearEngineStates());
}

// The attributes set before BeginDoc come back at EndDoc, and so do values never set by the test:
// text rise, rotation and alignment return to their defaults.
TEST(EngineStates, EndDocRestoresTheAttributesOfBeginDoc) {
  TRecordingEngine Engine;
  Engine.GetFont()->SetSize(12);
  Engine.GetBrush()->SetColor(clYellow);
  Engine.GetPage()->SetLeftMargin(1);
  Engine.BeginDoc();
  Engine.GetFont()->SetSize(30);
  Engine.GetBrush()->SetColor(clNavy);
  Engine.GetPage()->SetLeftMargin(2);
  Engine.GetTextEffects()->SetTextRise(trSubscript);
  Engine.SetTextRotation(45);
  Engine.SetTextAlignment(haRight);
  Engine.EndDoc();
  EXPECT_EQ(Engine.GetFont()->GetSize(), 12);
  EXPECT_EQ(Engine.GetBrush()->GetColor(), clYellow);
  EXPECT_DOUBLE_EQ(Engine.GetPage()->GetLeftMargin(), 1);
  EXPECT_EQ(Engine.GetTextEffects()->GetTextRise(), trNormal);
  EXPECT_EQ(Engine.GetTextRotationAngle(), 0);
  EXPECT_EQ(Engine.GetTextAlignment(), haLeft);
}

TEST(EngineStates, TextRotationKeepsTheSignOfTheAngle) {
  TRecordingEngine Engine;
  struct Case {
    int32_t Angle, Stored;
  } Cases[] = {{5, 5}, {365, 5}, {370, 10}, {-30, -30}, {-400, -40}, {360, 0}, {720, 0}};
  for (const Case& C : Cases) {
    Engine.SetTextRotation(C.Angle);
    EXPECT_EQ(Engine.GetTextRotationAngle(), C.Stored) << C.Angle;
  }
}

// EndDoc restores the default state of BeginDoc, which ClearEngineStates removes together with the
// rest. The document must still end normally, and then leaves the attributes as they are.
TEST(EngineStates, ClearingDuringADocumentStillEndsIt) {
  TRecordingEngine Engine;
  Engine.GetFont()->SetSize(12);
  Engine.BeginDoc();
  Engine.SaveEngineState();
  Engine.ClearEngineStates();
  // Nothing is left to restore: -1 is reported like any unknown identifier.
  EXPECT_THROW(Engine.RestoreEngineState(-1), EInvalidEngineState);
  Engine.GetFont()->SetSize(30);
  // Size 30 is saved under the identifier the default state had. If EndDoc took whatever stands at
  // 0, the size would end as 30; the 40 expected below shows that it doesn't.
  EXPECT_EQ(Engine.SaveEngineState(), 0);  // an application state, not the default one
  Engine.GetFont()->SetSize(40);
  EXPECT_NO_THROW(Engine.EndDoc());
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
  EXPECT_EQ(Engine.GetEngineStatus(), esFinished);
  EXPECT_EQ(Engine.GetFont()->GetSize(), 40);  // the default state was dropped
  Engine.BeginDoc();  // the next document has its own default state again
  // 1 again, because the new BeginDoc has put a default state at 0.
  EXPECT_EQ(Engine.SaveEngineState(), 1);
  Engine.EndDoc();
}

}  // namespace
