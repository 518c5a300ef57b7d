#include <qd/screen.h>

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include <qd/parallel.h>

namespace {

int ReadPixelsPerInch() {
  const char* Value = std::getenv("QD_SCREEN_PPI");
  if (Value == nullptr || *Value == '\0') return 96;
  char* End = nullptr;
  const long Parsed = std::strtol(Value, &End, 10);
  if (*End != '\0' || Parsed < 48 || Parsed > 600) return 96;
  return static_cast<int>(Parsed);
}

TScreen GScreen;

// Fills Qt's font database (fontconfig reads its configuration and its list of installed
// fonts) on a thread of its own. Qt serialises the users of its font database, so that text
// measured meanwhile waits for the list instead of reading it a second time.
class TFontListReader {
 public:
  TFontListReader() : FThread([] { QFontDatabase::families(); }) {}
  // At exit: the reading ends before Qt's font database goes away.
  ~TFontListReader() { FThread.join(); }

 private:
  std::thread FThread;
};

}  // namespace

TScreen* Screen = &GScreen;

int TScreen::GetPixelsPerInch() const {
  static const int PixelsPerInch = ReadPixelsPerInch();
  return PixelsPerInch;
}

void ChooseOffscreenWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void EnsureGuiApplication() {
  FitThreadsToAddressSpace();
  if (QGuiApplication::instance() != nullptr) return;
  ChooseOffscreenWithoutDisplay();
  static int Argc = 1;
  static char Name[] = "qd";
  static char* Argv[] = {Name, nullptr};
  // Lives until the process ends; fonts and images are used from static objects up to then.
  static QGuiApplication* Application = new QGuiApplication(Argc, Argv);
  (void)Application;
}

void PrepareFontsInBackground() {
  static const bool Started = [] {
    if (ParallelThreadCount() == 1) return false;
    EnsureGuiApplication();
    // Makes Qt's font database and its lock now, without filling it, so that they are destroyed
    // after the reader below, which waits for its thread.
    QFontDatabase::applicationFontFamilies(-1);
    try {
      static TFontListReader Reader;
    } catch (const std::system_error&) {
      return false;  // no thread to spare: the first text reads the list itself
    }
    return true;
  }();
  (void)Started;
}
