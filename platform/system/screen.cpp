#include <qd/screen.h>

#include <QByteArray>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fontconfig/fontconfig.h>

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

// One piece of work on a thread of its own, waited for at the latest when the object goes (at
// exit, for the static ones below).
class TBackgroundWork {
 public:
  explicit TBackgroundWork(std::function<void()> Work) : FThread(std::move(Work)) {}
  ~TBackgroundWork() { Wait(); }

  void Wait() {
    std::lock_guard<std::mutex> Guard(FLock);
    if (FThread.joinable()) FThread.join();
  }

 private:
  std::mutex FLock;
  std::thread FThread;
};

// fontconfig reading its configuration and its cache of installed fonts, the larger part of
// what filling Qt's font list costs; it needs no Qt application, so it can begin before one
// exists. Qt must not read the configuration meanwhile (it would read it a second time), so
// whoever fills the font list waits for it first. Set once started; lives until the process ends.
TBackgroundWork* GConfigurationReader = nullptr;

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

void StartReadingFontConfiguration() {
  static const bool Started = [] {
    if (ParallelThreadCount() == 1) return false;
    // Before the first thread of the process: under an address-space limit threads share heaps.
    FitThreadsToAddressSpace();
    try {
      static TBackgroundWork Configuration([] { FcInit(); });
      GConfigurationReader = &Configuration;
    } catch (const std::system_error&) {
      return false;  // no thread to spare: Qt reads the configuration with the font list
    }
    return true;
  }();
  (void)Started;
}

void PrepareFontsInBackground() {
  static const bool Started = [] {
    if (ParallelThreadCount() == 1) return false;
    StartReadingFontConfiguration();
    EnsureGuiApplication();
    // Text measured from here on fills the font list if the reader below has not yet: the
    // configuration must be read by then.
    if (GConfigurationReader != nullptr) GConfigurationReader->Wait();
    // Makes Qt's font database and its lock now, without filling it, so that they are destroyed
    // after the reader below, which waits for its thread.
    QFontDatabase::applicationFontFamilies(-1);
    try {
      // Fills Qt's font database on a thread of its own. Qt serialises the users of its font
      // database, so that text measured meanwhile waits for the list instead of reading it a
      // second time; at exit the reading ends before the database goes away.
      static TBackgroundWork FontList([] { QFontDatabase::families(); });
    } catch (const std::system_error&) {
      return false;  // no thread to spare: the first text reads the list itself
    }
    return true;
  }();
  (void)Started;
}
