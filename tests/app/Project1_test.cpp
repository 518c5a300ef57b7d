// The real program in a real window: Project1 runs on a virtual X display, its button is
// clicked with xdotool, both posters appear, and a screenshot of the window is kept as a test
// artefact. Skipped where Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apptesting.h"
#include "xdisplay.h"

namespace fs = std::filesystem;
using namespace qdtest;
using namespace std::chrono_literals;

TEST(Project1, ButtonClickInARealWindowWritesBothPosters) {
  if (FindTool("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  TTempDir Dir;
  const TVirtualDisplay X(Dir.Path());
  if (!X.Started()) GTEST_SKIP() << "Xvfb is not installed or did not start";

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
                 {{"DISPLAY", X.Name()},
                  {"QT_QPA_PLATFORM", "xcb"},
                  {"PATH", Tools.string() + ":" + std::getenv("PATH")}});
  const std::string Id = X.WindowNamed("Dynamische Bilderzeugung", 20);
  ASSERT_FALSE(Id.empty()) << "the window did not appear";
  std::this_thread::sleep_for(300ms);  // let the window paint before it is clicked
  ASSERT_TRUE(X.XDoTool("mousemove --window " + Id + " 148 42 click 1"));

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
    std::system(("DISPLAY=" + X.Name() + " '" + Import + "' -window " + Id + " '" +
                 Shot.string() + "' 2>/dev/null")
                    .c_str());
    EXPECT_TRUE(fs::exists(Shot));
  }
  // Each poster was handed to the viewer once. The viewers run on their own, in either order,
  // so the log is read once both have written to it (or after a while, to report what came).
  auto Opened = [&Log] {
    std::ifstream In(Log);
    std::vector<std::string> Names;
    for (std::string Line; std::getline(In, Line);) Names.push_back(fs::path(Line).filename());
    std::sort(Names.begin(), Names.end());
    return Names;
  };
  WaitFor([&] { return Opened().size() >= 2; }, 10s);
  EXPECT_EQ(Opened(), (std::vector<std::string>{"Protest11.jpg", "Protest21.jpg"}));
}
