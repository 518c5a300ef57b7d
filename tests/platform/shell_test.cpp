/*
 * Exercises ShellExecuteW with a hook that takes or refuses the request, in a headless process
 * without a hook, and with requests that fail. Each test gets a fresh temporary folder holding an
 * empty page1.jpg. The open hook outlives a single call, so the fixture clears it after each test
 * to keep one test's lambda from being called in the next. Changes to the environment are tied to
 * scoped objects, which undo them in reverse order.
 */
#include <qd/shell.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qd/sysutils.h>

namespace {

// Sets an environment variable for the life of the object, then restores it.
class TScopedEnv {
 public:
  // FHad and FOld are read before the body changes the variable. A null Value means unset, which
  // differs from an empty one. Only the pointer to the name is kept, so the name must outlive the
  // object.
  TScopedEnv(const char* Name, const QByteArray& Value)
      : FName(Name), FHad(qEnvironmentVariableIsSet(Name)), FOld(qgetenv(Name)) {
    if (Value.isNull()) qunsetenv(Name);
    else qputenv(Name, Value);
  }
  // FHad tells a variable that was absent from one that was set but empty.
  ~TScopedEnv() {
    if (FHad) qputenv(FName, FOld);
    else qunsetenv(FName);
  }

 private:
  const char* FName;
  bool FHad;
  QByteArray FOld;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FFile = FromQString(FDir.path()) + u"/page1.jpg";
    QFile F(ToQString(FFile));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
  }
  void TearDown() override { SetShellOpenHook(nullptr); }
  QTemporaryDir FDir;
  std::u16string FFile;
};

}  // namespace

TEST_F(ShellTest, TheHookReceivesVerbAndFile) {
  std::u16string Verb, File;
  SetShellOpenHook([&](const std::u16string& V, const std::u16string& F) {
    Verb = V;
    File = F;
    return true;
  });
  EXPECT_GT(ShellExecuteW(nullptr, u"Open", FFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
  EXPECT_EQ(Verb, u"Open");
  EXPECT_EQ(File, FFile);

  // Setting a hook returns the one it replaces, so Previous holds the first lambda. A hook that
  // returns false must give a result of 32 or less.
  const TShellOpenHook Previous = SetShellOpenHook([](const std::u16string&, const std::u16string&) { return false; });
  EXPECT_TRUE(static_cast<bool>(Previous));
  EXPECT_LE(ShellExecuteW(nullptr, u"Open", FFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 32);
}

// A stand-in xdg-open on the PATH records any attempt to start a viewer.
TEST_F(ShellTest, HeadlessWithoutAHookOpensNothing) {
  const QString Marker = FDir.path() + "/opened";
  const QString Script = FDir.path() + "/xdg-open";
  {
    QFile F(Script);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(("#!/bin/sh\ntouch '" + Marker + "'\n").toUtf8());
  }
  QFile::setPermissions(Script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The folder goes in front of the old PATH, so this xdg-open is found before an installed one.
  const TScopedEnv Path("PATH", (FDir.path() + ":").toUtf8() + qgetenv("PATH"));
  const TScopedEnv Platform("QT_QPA_PLATFORM", "offscreen");

  EXPECT_EQ(ShellExecuteW(nullptr, u"open", FFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 31);
  {
    // These objects end with the block, so "offscreen" is back before Platform restores the value
    // from outside the test.
    const TScopedEnv NoPlatform("QT_QPA_PLATFORM", QByteArray());
    const TScopedEnv NoDisplay("DISPLAY", QByteArray());
    const TScopedEnv NoWayland("WAYLAND_DISPLAY", QByteArray());
    EXPECT_EQ(ShellExecuteW(nullptr, u"Open", FFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 31);
  }
  EXPECT_FALSE(QFile::exists(Marker));
}

TEST_F(ShellTest, MissingFilesAndOtherVerbsFail) {
  const std::u16string Missing = FFile + u".gone";
  EXPECT_EQ(ShellExecuteW(nullptr, u"Open", Missing.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 2);
  EXPECT_EQ(ShellExecuteW(nullptr, u"Open", nullptr, nullptr, nullptr, SW_SHOWNORMAL), 2);
  // The file exists, so the result is 31 and not the 2 of a missing file.
  EXPECT_EQ(ShellExecuteW(nullptr, u"print", FFile.c_str(), nullptr, nullptr, SW_SHOWNORMAL), 31);
  // A relative name is looked up in the given folder.
  const std::u16string Folder = FromQString(FDir.path());
  EXPECT_EQ(ShellExecuteW(nullptr, u"Open", u"page1.jpg.gone", nullptr, Folder.c_str(), SW_SHOWNORMAL), 2);
  EXPECT_EQ(ShellExecuteW(nullptr, u"Open", u"page1.jpg", nullptr, Folder.c_str(), SW_SHOWNORMAL), 31);
}
