// Helpers of the tests that run one of the project's programs as a user would: its exit status
// and what it wrote to standard output and standard error.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files.h"

namespace qdtest {

// How a program run ended.
struct TRun {
  int Status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string Out, Err;
};

// P as one word of the shell.
inline std::string Quoted(const std::filesystem::path& P) {
  std::string Word = "'";
  for (const char C : P.string()) Word += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Word + "'";
}

// Sets an environment variable for the programs a test runs, and removes it afterwards.
class TEnvironment {
 public:
  TEnvironment(const char* Name, const char* Value) : FName(Name) { setenv(Name, Value, 1); }
  ~TEnvironment() { unsetenv(FName); }
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

 private:
  const char* FName;
};

// Runs Program headless with Arguments (words of the shell, quoted by the caller), in Folder
// when one is given.
inline TRun RunProgram(const std::filesystem::path& Program, const std::string& Arguments,
                       const std::filesystem::path& Folder = {}) {
  TTempDir Logs;
  const std::filesystem::path Out = Logs.Path() / "out", Err = Logs.Path() / "err";
  const std::string Command = (Folder.empty() ? "" : "cd " + Quoted(Folder) + " && ") +
                              "QT_QPA_PLATFORM=offscreen " + Quoted(Program) + " " + Arguments +
                              " >" + Quoted(Out) + " 2>" + Quoted(Err);
  TRun Run;
  const int Raw = std::system(Command.c_str());
  Run.Status = Raw != -1 && WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
  Run.Out = ReadText(Out);
  Run.Err = ReadText(Err);
  return Run;
}

// A program started headless in the background, so that a test can act while it runs; its
// standard output comes through a pipe, its standard error goes to a file.
class TStartedProgram {
 public:
  TStartedProgram(const std::filesystem::path& Program, const std::vector<std::string>& Arguments) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return;
    const std::string ErrName = (FLogs.Path() / "err").string();
    FPid = fork();
    if (FPid == 0) {
      setpgid(0, 0);  // a group of its own, which a test may signal as a terminal would
      dup2(Pipe[1], STDOUT_FILENO);
      close(Pipe[0]);
      close(Pipe[1]);
      std::freopen(ErrName.c_str(), "w", stderr);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      // Stop signals act as in a terminal's foreground, even where the test runs ignoring them.
      for (const int Stop : {SIGINT, SIGTERM, SIGHUP}) signal(Stop, SIG_DFL);
      std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
      for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
      Argv.push_back(nullptr);
      execv(Program.c_str(), Argv.data());
      _exit(127);
    }
    if (FPid > 0) setpgid(FPid, FPid);  // as the child does, whichever comes first
    close(Pipe[1]);
    FOut = Pipe[0];
  }
  TStartedProgram(const TStartedProgram&) = delete;
  TStartedProgram& operator=(const TStartedProgram&) = delete;
  // A program still running is killed.
  ~TStartedProgram() {
    if (FPid > 0 && !FStatus) {
      kill(FPid, SIGKILL);
      Wait();
    }
    if (FOut >= 0) close(FOut);
  }

  pid_t Pid() const { return FPid; }
  // Sends Signal to the program, or to the program and every process it started (its process
  // group, as Ctrl-C in a terminal does).
  void Signal(int Signal, bool Group) { kill(Group ? -FPid : FPid, Signal); }

  // Reads standard output until it holds Lines lines or Seconds have passed; true when it does.
  bool ReadLines(size_t Lines, double Seconds) {
    return ReadUntil(Seconds, [&] {
      return size_t(std::count(FText.begin(), FText.end(), '\n')) >= Lines;
    });
  }
  // Reads standard output to its end (every process that holds it has ended) or until Seconds
  // have passed; true at the end.
  bool ReadToEnd(double Seconds) {
    ReadUntil(Seconds, [] { return false; });
    return FEnded;
  }

  // Waits for the program to end and returns its raw wait status.
  int Wait() {
    if (!FStatus) {
      int Status = 0;
      while (waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
      }
      FStatus = Status;
    }
    return *FStatus;
  }

  const std::string& Out() const { return FText; }
  std::string Err() const { return ReadText(FLogs.Path() / "err"); }

 private:
  template <typename TDone>
  bool ReadUntil(double Seconds, TDone Done) {
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done() && !FEnded) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
          End - std::chrono::steady_clock::now());
      if (Left.count() <= 0) return false;
      pollfd Poll{FOut, POLLIN, 0};
      if (poll(&Poll, 1, int(Left.count())) <= 0) continue;
      char Buffer[4096];
      const ssize_t Read = read(FOut, Buffer, sizeof Buffer);
      if (Read <= 0)
        FEnded = true;
      else
        FText.append(Buffer, size_t(Read));
    }
    return Done();
  }

  TTempDir FLogs;
  pid_t FPid = -1;
  int FOut = -1;
  bool FEnded = false;
  std::string FText;
  std::optional<int> FStatus;
};

}  // namespace qdtest
