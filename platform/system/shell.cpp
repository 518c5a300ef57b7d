/*
 * Opens a file in the desktop's viewer and reports the outcome as one of the platform's numbers. A
 * hook, when set, takes every request that names a file, before verb, path or display is looked
 * at. Otherwise the path is made absolute and must exist before a display is sought and Qt asked
 * to open it.
 */
#include <qd/shell.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <utility>

#include <qd/screen.h>
#include <qd/sysutils.h>

namespace {

// The platform's results: above 32 is success.
constexpr intptr_t ShellSuccess = 42;
constexpr intptr_t ShellFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr intptr_t ShellNoAssociation = 31;  // SE_ERR_NOASSOC

TShellOpenHook& OpenHook() {
  static TShellOpenHook Hook;
  return Hook;
}

// Headless programs (no display, or the offscreen platform) never start a viewer.
bool HasDisplay() {
  const QByteArray Platform = qgetenv("QT_QPA_PLATFORM");
  if (Platform.startsWith("offscreen") || Platform.startsWith("minimal")) return false;
  const auto* App = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // A running application may have got its platform from its command line, so the variable alone
  // does not settle it.
  if (App != nullptr && (QGuiApplication::platformName() == QLatin1String("offscreen") ||
                         QGuiApplication::platformName() == QLatin1String("minimal")))
    return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

intptr_t ShellExecuteW(void* Window, const char16_t* Operation, const char16_t* File,
                       const char16_t* Parameters, const char16_t* Directory, int ShowCmd) {
  if (File == nullptr || *File == u'\0') return ShellFileNotFound;
  const std::u16string Verb = Operation != nullptr ? Operation : u"";
  const std::u16string FileName = File;
  if (OpenHook()) return OpenHook()(Verb, FileName) ? ShellSuccess : ShellNoAssociation;

  if (!SameText(Verb, u"Open")) return ShellNoAssociation;
  QString Path = ToQString(FileName);
  // An absolute File comes back unchanged, so Directory counts only for relative names.
  if (Directory != nullptr && *Directory != u'\0')
    Path = QDir(ToQString(Directory)).absoluteFilePath(Path);
  Path = QDir::current().absoluteFilePath(Path);
  if (!QFileInfo::exists(Path)) return ShellFileNotFound;
  // Asked before EnsureGuiApplication, so that a headless process makes no application merely to
  // be refused.
  if (!HasDisplay()) return ShellNoAssociation;
  EnsureGuiApplication();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(Path)) ? ShellSuccess : ShellNoAssociation;
}

// Hands back the previous hook for the caller to restore; an empty one brings back the desktop
// route.
TShellOpenHook SetShellOpenHook(TShellOpenHook Hook) { return std::exchange(OpenHook(), std::move(Hook)); }
