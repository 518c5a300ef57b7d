// Installation of the setup dialogs.
#include <qd/qdDialogs.h>

#include <QApplication>

#include <qd/screen.h>

void qdInstallSetupDialogs() {
  if (QCoreApplication::instance() == nullptr) {
    ChooseOffscreenWithoutDisplay();
    static int Argc = 1;
    static char Name[] = "qd";
    static char* Argv[] = {Name, nullptr};
    // Lives until the process ends, like the platform's own application object.
    static QApplication* Application = new QApplication(Argc, Argv);
    // The program runs no main loop of its own: closing one dialog must not end the next.
    Application->setQuitOnLastWindowClosed(false);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    RaiseError(Exception(u"The setup dialogs need a widget application (QApplication); this "
                         u"program has made an application without widgets"));
  }
  TqdCustomGraphicsEngine::SetSetupDialogHook(&ShowFileEngineSetupDialog);
}
