// The command-line tools tell their version: "--version" prints the program's name and the
// project's version on one line and exits with 0; the help lists the option.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <qd/qdVersion.h>
#include "programs.h"

using namespace qdtest;

TEST(Tools, VersionPrintsTheProgramAndTheProjectsVersion) {
  EXPECT_TRUE(std::regex_match(QD_VERSION, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << QD_VERSION;
  const struct {
    const char* Name;
    const char* Path;
  } Programs[] = {{"qdrender", QDRENDER_PATH}, {"qdposter", QDPOSTER_PATH}};
  for (const auto& Program : Programs) {
    SCOPED_TRACE(Program.Name);
    const TRun Version = RunProgram(Program.Path, "--version");
    EXPECT_EQ(Version.Status, 0);
    EXPECT_EQ(Version.Out, std::string(Program.Name) + " " + QD_VERSION + "\n");
    EXPECT_EQ(Version.Err, "");
    // It answers at once: what follows it is not looked at.
    EXPECT_EQ(RunProgram(Program.Path, "--version --no-such-option").Out, Version.Out);
    const TRun Help = RunProgram(Program.Path, "--help");
    EXPECT_NE(Help.Out.find("--version"), std::string::npos);
  }
}
