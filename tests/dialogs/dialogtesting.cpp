// The widget application of the dialog tests and the helper that acts on modal windows.
#include "dialogtesting.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>

#include <qd/qdDialogs.h>

namespace qdtest {

namespace {

// The setup dialogs installed, with the application they need, before the first test.
class TDialogsEnvironment : public testing::Environment {
 public:
  void SetUp() override { qdInstallSetupDialogs(); }
};

// Registered while static objects are built, before main runs the tests. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
const testing::Environment* const GEnvironment =
    testing::AddGlobalTestEnvironment(new TDialogsEnvironment);

constexpr int CPollMilliseconds = 5;
// Retries after the first poll: 2000 more at 5 ms each give up after roughly 10 seconds at the
// earliest.
constexpr int CPollTries = 2000;

// Returns at once; each miss arms another single-shot timer with one try fewer. The timers fire in
// whichever event loop is running, including the nested loop of a modal window. Before is only
// compared, never dereferenced.
void PollForModal(std::function<void(QWidget*)> Action, QWidget* Before, int Tries) {
  QTimer::singleShot(CPollMilliseconds, [Action = std::move(Action), Before, Tries]() mutable {
    QWidget* Modal = QApplication::activeModalWidget();
    if (Modal != nullptr && Modal != Before && Modal->isVisible()) {
      Action(Modal);
    } else if (Tries > 0) {
      PollForModal(std::move(Action), Before, Tries - 1);
    } else {
      ADD_FAILURE() << "no modal window appeared";
    }
  });
}

}  // namespace

// Call this before the code that opens the window: a modal window already up is taken as the old
// one and passed over.
void WhenModal(std::function<void(QWidget* Modal)> Action) {
  PollForModal(std::move(Action), QApplication::activeModalWidget(), CPollTries);
}

void CloseMessageWhenShown(QString& AText) {
  WhenModal([&AText](QWidget* Modal) {
    auto* Box = qobject_cast<QMessageBox*>(Modal);
    if (Box == nullptr) ADD_FAILURE() << "a message box was expected";
    else AText = Box->text();
    Modal->close();
  });
}

void WhenSetupDialogShown(std::function<void(TqdJPEGEngineDlg*)> AAction) {
  WhenModal([AAction](QWidget* Modal) {
    auto* Dialog = dynamic_cast<TqdJPEGEngineDlg*>(Modal);
    if (Dialog == nullptr) {
      Modal->close();
      ADD_FAILURE() << "the setup dialog was expected";
      return;
    }
    // Nothing here closes the expected dialog, so AAction has to end it or its modal loop keeps
    // running.
    AAction(Dialog);
  });
}

void PrepareDialogEngine(TqdCustomGraphicsEngine* AEngine, double Width, double Height) {
  AEngine->GetPreferences()->SetShowSetupDialog(true);
  AEngine->GetPreferences()->SetOpenAfterCreate(false);
  AEngine->SetMeasurementUnit(muPixels);
  AEngine->GetPage()->SetPaperSize(Custom);
  AEngine->GetPage()->SetWidth(Width);
  AEngine->GetPage()->SetHeight(Height);
}

// The caller arranges the cancelling beforehand, as with WhenSetupDialogShown, and passes a folder
// that is still empty.
void ExpectCancelledDocument(TqdCustomGraphicsEngine* AEngine, const std::filesystem::path& AFolder) {
  AEngine->BeginDoc();
  EXPECT_EQ(AEngine->GetEngineStatus(), esCancelled);
  EXPECT_FALSE(AEngine->GetIsDocumentStarted());
  AEngine->TextOut(1, 1, u"x");
  AEngine->EndDoc();
  EXPECT_TRUE(std::filesystem::is_empty(AFolder));
}

// No file name is set here; that is left to the caller.
std::unique_ptr<TqdJPEGEngine> MakeDialogEngine(double Width, double Height) {
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  PrepareDialogEngine(Engine.get(), Width, Height);
  return Engine;
}

}  // namespace qdtest
