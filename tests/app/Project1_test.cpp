// The real program in a real window: Project1 runs on a virtual X display, its button is
// clicked with xdotool, both posters appear, and a screenshot of the window is kept as a test
// artefact. Skipped where Xvfb or xdotool is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "apptesting.h"

namespace fs = std::filesystem;
using namespace qdtest;
using namespace std::chrono_literals;

namespace {

std::string FindTool(const std::string& Name) {
  const char* Path = std::getenv("PATH");
  std::stringstream Folders(Path ? Path : "");
  std::string Folder;
  while (std::getline(Folders, Folder, ':'))
    if (!Folder.empty() && access((Folder + "/" + Name).c_str(), X_OK) == 0) return Folder + "/" + Name;
  return "";
}

// A child process, ended (SIGTERM, then waited for) when the guard goes.
class TChild {
 public:
  TChild(const std::vector<std::string>& Argv, const fs::path& Folder,
         const std::vector<std::pair<std::string, std::string>>& Env) {
    FPid = fork();
    if (FPid == 0) {
      if (chdir(Folder.c_str()) != 0) _exit(127);
      for (const auto& [Name, Value] : Env) setenv(Name.c_str(), Value.c_str(), 1);
      std::vector<char*> Args;
      for (const std::string& A : Argv) Args.push_back(const_cast<char*>(A.c_str()));
      Args.push_back(nullptr);
      execv(Args[0], Args.data());
      _exit(127);
    }
  }
  ~TChild() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    int Status = 0;
    waitpid(FPid, &Status, 0);
  }
  bool Running() const { return FPid > 0 && waitpid(FPid, nullptr, WNOHANG) == 0; }

 private:
  pid_t FPid = -1;
};

// Runs a shell command; returns its standard output, or nothing when it failed.
std::string Capture(const std::string& Command) {
  std::string Out;
  FILE* Pipe = popen(Command.c_str(), "r");
  if (Pipe == nullptr) return Out;
  char Buffer[256];
  while (fgets(Buffer, sizeof Buffer, Pipe)) Out += Buffer;
  return pclose(Pipe) == 0 ? Out : std::string();
}

template <typename F>
bool WaitFor(F&& Ready, std::chrono::milliseconds Limit) {
  const auto End = std::chrono::steady_clock::now() + Limit;
  while (std::chrono::steady_clock::now() < End) {
    if (Ready()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return Ready();
}

}  // namespace

TEST(Project1, ButtonClickInARealWindowWritesBothPosters) {
  const std::string Xvfb = FindTool("Xvfb"), XDoTool = FindTool("xdotool");
  if (Xvfb.empty() || XDoTool.empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";

  // A display number nobody uses, from a range of its own.
  int Display = 0;
  for (int N = 140 + getpid() % 50; N < 240; ++N)
    if (!fs::exists("/tmp/.X" + std::to_string(N) + "-lock")) {
      Display = N;
      break;
    }
  ASSERT_NE(Display, 0);
  const std::string DisplayName = ":" + std::to_string(Display);
  TTempDir Dir;
  TChild Server({Xvfb, DisplayName, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, Dir.Path(), {});
  if (!WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(Display)); }, 10s))
    GTEST_SKIP() << "Xvfb did not start";

  // The viewer the program opens the posters with: a stand-in that notes each file.
  const fs::path Tools = Dir.Path() / "tools";
  fs::create_directory(Tools);
  const fs::path Log = Dir.Path() / "opened.log";
  {
    std::ofstream Script(Tools / "xdg-open");
    Script << "#!/bin/sh\necho \"$1\" >> '" << Log.string() << "'\n";
  }
  fs::permissions(Tools / "xdg-open", fs::perms::owner_all);
  const fs::path Work = Dir.Path() / "work";
  fs::create_directory(Work);
  WriteJPEG(QuadrantPhoto(640, 480), Work / "protest.jpg");

  TChild Program({PROJECT1_PATH}, Work,
                 {{"DISPLAY", DisplayName},
                  {"QT_QPA_PLATFORM", "xcb"},
                  {"PATH", Tools.string() + ":" + std::getenv("PATH")}});
  const std::string Window =
      Capture("DISPLAY=" + DisplayName + " timeout 20 '" + XDoTool +
              "' search --sync --onlyvisible --name 'Dynamische Bilderzeugung' 2>/dev/null | head -n 1");
  ASSERT_FALSE(Window.empty()) << "the window did not appear";
  const std::string Id = Window.substr(0, Window.find('\n'));
  std::this_thread::sleep_for(300ms);  // let the window paint before it is clicked
  ASSERT_EQ(std::system(("DISPLAY=" + DisplayName + " '" + XDoTool + "' mousemove --window " + Id +
                         " 148 42 click 1")
                            .c_str()),
            0);

  ASSERT_TRUE(WaitFor([&] { return fs::exists(Work / "Protest21.jpg"); }, 30s))
      << "no posters after the click";
  EXPECT_EQ(DecodeFile(Work / "Protest11.jpg").size(), QSize(640, 480));
  EXPECT_EQ(DecodeFile(Work / "Protest21.jpg").size(), QSize(640, 480));
  EXPECT_TRUE(HasMarker(ReadMarkers(ReadBytes(Work / "Protest21.jpg")), 0xC2));
  EXPECT_TRUE(Program.Running()) << "the program ended after the click";

  // The screenshot, for people to look at.
  const std::string Import = FindTool("import");
  if (!Import.empty()) {
    fs::create_directories(QD_ARTEFACTS_DIR);
    const fs::path Shot = fs::path(QD_ARTEFACTS_DIR) / "Project1-window.png";
    std::system(("DISPLAY=" + DisplayName + " '" + Import + "' -window " + Id + " '" +
                 Shot.string() + "' 2>/dev/null")
                    .c_str());
    EXPECT_TRUE(fs::exists(Shot));
  }
  // Each poster was handed to the viewer once.
  WaitFor([&] { return fs::exists(Log) && fs::file_size(Log) > 0; }, 5s);
  std::ifstream In(Log);
  std::vector<std::string> Opened;
  for (std::string Line; std::getline(In, Line);) Opened.push_back(fs::path(Line).filename());
  EXPECT_EQ(Opened, (std::vector<std::string>{"Protest11.jpg", "Protest21.jpg"}));
}
