/*
 * Reports the screen resolution, taken from an environment variable rather than from the display,
 * and creates a QGuiApplication if none exists, choosing the Qt platform first because Qt reads
 * QT_QPA_PLATFORM during construction.
 */
#include "screen.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "parallel.h"

namespace {

int ReadPixelsPerInch() {
  const char* Value = std::getenv("QD_SCREEN_PPI");
  if (Value == nullptr || *Value == '\0') return 96;
  char* End = nullptr;
  const long Parsed = std::strtol(Value, &End, 10);
  // Text after the number rejects the whole value: "120" gives 120, but "120dpi", "47" and "601"
  // give 96.
  if (*End != '\0' || Parsed < 48 || Parsed > 600) return 96;
  return static_cast<int>(Parsed);
}

TScreen GScreen;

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
  // QGuiApplication keeps references to argc and argv, so both have to outlive it.
  static int Argc = 1;
  static char Name[] = "qd";
  static char* Argv[] = {Name, nullptr};
  // Lives until the process ends; fonts and images are used from static objects up to then.
  static QGuiApplication* Application = new QGuiApplication(Argc, Argv);
  (void)Application;
}
