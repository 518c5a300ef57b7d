/*
 * Owns the Qt application and its forms, and catches any std::exception from a handler in
 * Dispatch, before it can unwind through Qt's event loop, for HandleException to show.
 */
#include "Forms.h"

#include <QMessageBox>

#include <qd/sysutils.h>

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : FQtApplication(argc, argv) {
  Application = this;
}

TApplication::~TApplication() {
  // The forms go while Application still points here; FQtApplication, a member, is destroyed only
  // after them.
  FForms.clear();
  Application = nullptr;
}

int TApplication::Run() {
  // With no window to close, the loop would have nothing to end it.
  if (FMainForm == nullptr) return 0;
  FMainForm->show();
  return FQtApplication.exec();
}

void TApplication::Dispatch(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const std::exception& E) {
    HandleException(E);
  }
}

void TApplication::HandleException(const std::exception& E) {
  const auto* Platform = dynamic_cast<const Exception*>(&E);
  const std::u16string Message =
      Platform != nullptr ? Platform->Message() : Utf8ToWide(E.what());
  if (FOnShowException) {
    FOnShowException(Message);
    return;
  }
  // The caption is the program's name, as the platform's handler shows it.
  QMessageBox::critical(FMainForm, QApplication::applicationName(),
                        QString::fromStdU16String(Message));
}
