// Helpers of the tests that run a program in a real window: a virtual X display (Xvfb) for the
// length of a test, child processes, the tools found on PATH, and waiting for a condition.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qdtest {

// The full name of a program on PATH; empty when it is not installed.
inline std::string FindTool(const std::string& Name) {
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
  TChild(const std::vector<std::string>& Argv, const std::filesystem::path& Folder,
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
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  ~TChild() {
    if (FPid <= 0 || FExited) return;
    kill(FPid, SIGTERM);
    int Status = 0;
    waitpid(FPid, &Status, 0);
  }
  bool Running() {
    if (FPid <= 0 || FExited) return false;
    int Status = 0;
    if (waitpid(FPid, &Status, WNOHANG) == 0) return true;
    FExited = true;
    FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return false;
  }
  // The exit status once the child has ended (-1 for a signal).
  int Status() const { return FStatus; }

 private:
  pid_t FPid = -1;
  bool FExited = false;
  int FStatus = -1;
};

// Runs a shell command; returns its standard output, or nothing when it failed.
inline std::string Capture(const std::string& Command) {
  std::string Out;
  FILE* Pipe = popen(Command.c_str(), "r");
  if (Pipe == nullptr) return Out;
  char Buffer[256];
  while (fgets(Buffer, sizeof Buffer, Pipe)) Out += Buffer;
  return pclose(Pipe) == 0 ? Out : std::string();
}

template <typename F>
bool WaitFor(F&& Ready, std::chrono::milliseconds Limit) {
  using namespace std::chrono_literals;
  const auto End = std::chrono::steady_clock::now() + Limit;
  while (std::chrono::steady_clock::now() < End) {
    if (Ready()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return Ready();
}

// A virtual X display of 800x600 on a display number nobody uses, from a range of its own;
// ended when the guard goes. Started() is false when Xvfb is not installed or did not start.
class TVirtualDisplay {
 public:
  explicit TVirtualDisplay(const std::filesystem::path& Folder) {
    using namespace std::chrono_literals;
    const std::string Xvfb = FindTool("Xvfb");
    if (Xvfb.empty()) return;
    int Display = 0;
    for (int N = 140 + getpid() % 50; N < 240 && Display == 0; ++N)
      if (!std::filesystem::exists("/tmp/.X" + std::to_string(N) + "-lock")) Display = N;
    if (Display == 0) return;
    FName = ":" + std::to_string(Display);
    FServer = std::make_unique<TChild>(
        std::vector<std::string>{Xvfb, FName, "-screen", "0", "800x600x24", "-nolisten", "tcp"},
        Folder, std::vector<std::pair<std::string, std::string>>{});
    const std::string Socket = "/tmp/.X11-unix/X" + std::to_string(Display);
    FStarted = WaitFor([&] { return std::filesystem::exists(Socket); }, 10s);
  }
  bool Started() const { return FStarted; }
  // The value for DISPLAY.
  const std::string& Name() const { return FName; }
  // The id of the first visible window titled Title, waited for up to Seconds; empty when none
  // appeared.
  std::string WindowNamed(const std::string& Title, int Seconds) const {
    const std::string Found =
        Capture("DISPLAY=" + FName + " timeout " + std::to_string(Seconds) + " '" +
                FindTool("xdotool") + "' search --sync --onlyvisible --name '" + Title +
                "' 2>/dev/null | head -n 1");
    return Found.substr(0, Found.find('\n'));
  }
  // Runs xdotool on the display with Arguments; whether it succeeded.
  bool XDoTool(const std::string& Arguments) const {
    return std::system(("DISPLAY=" + FName + " '" + FindTool("xdotool") + "' " + Arguments).c_str()) == 0;
  }

 private:
  std::string FName;
  std::unique_ptr<TChild> FServer;
  bool FStarted = false;
};

}  // namespace qdtest
