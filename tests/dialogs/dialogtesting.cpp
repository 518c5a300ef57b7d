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

const testing::Environment* const GEnvironment =
    testing::AddGlobalTestEnvironment(new TDialogsEnvironment);

constexpr int CPollMilliseconds = 5;
constexpr int CPollTries = 2000;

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

std::unique_ptr<TqdJPEGEngine> MakeDialogEngine(double Width, double Height) {
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->GetPreferences()->SetOpenAfterCreate(false);
  Engine->SetMeasurementUnit(muPixels);
  Engine->GetPage()->SetPaperSize(Custom);
  Engine->GetPage()->SetWidth(Width);
  Engine->GetPage()->SetHeight(Height);
  return Engine;
}

}  // namespace qdtest
