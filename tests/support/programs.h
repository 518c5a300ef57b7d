// Helpers of the tests that run one of the project's programs as a user would: its exit status
// and what it wrote to standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace qdtest
