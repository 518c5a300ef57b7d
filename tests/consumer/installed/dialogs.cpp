// A program with the setup dialogs of the installed package: installing them makes the widget
// application, which needs the widget libraries that qd::dialogs brings along.
#include <qd/qdDialogs.h>

#include <QApplication>

int main() {
  qdInstallSetupDialogs();
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr ? 0 : 1;
}
