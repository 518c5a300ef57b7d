// Files half done when a signal ends the process: temporary files removed, older files put
// back under their names.
#include <qd/signalcleanup.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "files.h"

namespace fs = std::filesystem;
using namespace qdtest;

namespace {

void WriteText(const fs::path& File, const std::string& Text) {
  std::ofstream(File) << Text;
}

}  // namespace

// A process that registers its files and is then stopped by SIGTERM, as a job is on Ctrl-C.
TEST(UndoOnSignal, AStopSignalRemovesTemporaryFilesAndPutsOlderFilesBack) {
  TTempDir Temp;
  const fs::path Dir = Temp.Path();
  // A temporary file not yet renamed into place.
  WriteText(Dir / ".a.jpg.1.tmp", "half");
  // An older page kept aside as a second link, its new page not yet in place.
  WriteText(Dir / "b.jpg", "old b");
  fs::create_hard_link(Dir / "b.jpg", Dir / ".b.jpg.2.old");
  // An older page kept aside whose new page already stands: the older one goes back.
  WriteText(Dir / ".c.jpg.3.old", "old c");
  WriteText(Dir / "c.jpg", "new c");
  // A temporary file whose registration was reset (it has become a whole page).
  WriteText(Dir / "d.jpg", "whole d");

  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    UndoFilesOnSignals();
    TUndoOnSignal A = TUndoOnSignal::Removing((Dir / ".a.jpg.1.tmp").u16string());
    TUndoOnSignal B = TUndoOnSignal::PuttingBack((Dir / ".b.jpg.2.old").u16string(),
                                                 (Dir / "b.jpg").u16string());
    TUndoOnSignal C = TUndoOnSignal::PuttingBack((Dir / ".c.jpg.3.old").u16string(),
                                                 (Dir / "c.jpg").u16string());
    TUndoOnSignal D = TUndoOnSignal::Removing((Dir / "d.jpg").u16string());
    D.Reset();
    std::raise(SIGTERM);
    _exit(0);  // not reached: the signal ends the process
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status)) << "status " << Status;
  EXPECT_EQ(WTERMSIG(Status), SIGTERM);
  EXPECT_EQ(FilesIn(Dir), (std::vector<std::string>{"b.jpg", "c.jpg", "d.jpg"}));
  EXPECT_EQ(ReadText(Dir / "b.jpg"), "old b");
  EXPECT_EQ(ReadText(Dir / "c.jpg"), "old c");
  EXPECT_EQ(ReadText(Dir / "d.jpg"), "whole d");
}

// Entries are reused once forgotten, whatever the length of the names, and files registered
// and forgotten by the thousand leave nothing armed.
TEST(UndoOnSignal, ForgottenFilesAreLeftAlone) {
  TTempDir Temp;
  for (int I = 0; I < 1000; ++I) {
    const std::string Name = std::string(size_t(I % 200) + 1, 'x') + ".jpg";
    WriteText(Temp.Path() / Name, "page");
    TUndoOnSignal Undo = TUndoOnSignal::Removing((Temp.Path() / Name).u16string());
    TUndoOnSignal Moved = std::move(Undo);
  }
  UndoRegisteredFiles();
  EXPECT_EQ(FilesIn(Temp.Path()).size(), 200u);
}
