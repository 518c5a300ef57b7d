// The tools under a limit on the address space (ulimit -v), as on a server that caps what one
// job may take: each run ends by itself, with its pages or with a clear message.
#include <gtest/gtest.h>

#include <filesystem>

#include <qd/metafile.h>
#include "pictures.h"
#include "programs.h"
#include "sanitizers.h"

namespace fs = std::filesystem;
using namespace qdtest;

namespace {

// Runs Program with Arguments under an address-space limit of Kilobytes; a run that would go
// on past a minute is stopped and reported as status 124.
TRun RunLimited(const fs::path& Program, const std::string& Arguments, int Kilobytes) {
  return RunProgram("/bin/sh", "-c " + Quoted("ulimit -v " + std::to_string(Kilobytes) +
                                              " && exec timeout 60 " + Quoted(Program) +
                                              " " + Arguments));
}

// A page large enough that converting it is spread over threads.
void WriteLargeMetafile(const fs::path& File) {
  TMetafile Metafile;
  Metafile.SetWidth(1600);
  Metafile.SetHeight(1200);
  {
    TMetafileCanvas Canvas(&Metafile, nullptr);
    Canvas.GetBrush()->SetColor(clBlue);
    Canvas.Rectangle(100, 100, 1500, 1100);
    Canvas.GetFont()->SetSize(40);
    Canvas.TextOut(200, 200, u"Limited");
  }
  Metafile.SaveToFile(File.u16string());
}

// The limits tried: 300 MB must be enough for either tool; below it a tool may refuse, but it
// must say so and end.
constexpr int Limits[] = {300000, 200000, 120000};

}  // namespace

TEST(AddressSpaceLimit, ToolsEndWithPagesOrAMessage) {
  if (AddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs no address limit";
  TTempDir Temp;
  WriteLargeMetafile(Temp.Path() / "large.emf");
  WriteJPEG(QuadrantPhoto(1920, 1280), Temp.Path() / "photo.jpg");
  for (const int Limit : Limits) {
    SCOPED_TRACE("ulimit -v " + std::to_string(Limit));
    const fs::path Pages = Temp.Path() / ("pages" + std::to_string(Limit));
    fs::create_directory(Pages);
    const TRun Render =
        RunLimited(QDRENDER_PATH, Quoted(Temp.Path() / "large.emf") + " -o " + Quoted(Pages), Limit);
    const TRun Poster = RunLimited(
        QDPOSTER_PATH, "--photo " + Quoted(Temp.Path() / "photo.jpg") + " --out " + Quoted(Pages),
        Limit);
    for (const TRun* Run : {&Render, &Poster}) {
      EXPECT_TRUE(Run->Status == 0 || (Run->Status == 1 && !Run->Err.empty()))
          << "status " << Run->Status << ": " << Run->Err;
      if (Limit >= 300000) EXPECT_EQ(Run->Status, 0) << Run->Err;
    }
    if (Render.Status == 0) {
      const QImage Page = DecodeFile(Pages / "large.jpg");
      EXPECT_GT(ShareNear(Page, 200, 400, 1400, 1000, qRgb(0, 0, 255), 40), 0.95);
    }
    if (Poster.Status == 0) EXPECT_TRUE(fs::exists(Pages / "Protest11.jpg"));
  }
}
