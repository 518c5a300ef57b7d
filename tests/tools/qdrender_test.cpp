// The qdrender tool: metafiles to JPEG pages, its messages, options and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "metafile.h"
#include "pictures.h"
#include "programs.h"

namespace fs = std::filesystem;
using namespace qdtest;

namespace {

// Runs qdrender with Arguments, headless.
TRun RunRender(const std::string& Arguments) { return RunProgram(QDRENDER_PATH, Arguments); }

// A metafile of Width x Height pixels with a red square at (10, 10) saved as File.
void WriteMetafile(const fs::path& File, int Width, int Height) {
  TMetafile Metafile;
  Metafile.SetWidth(Width);
  Metafile.SetHeight(Height);
  {
    TMetafileCanvas Canvas(&Metafile, nullptr);
    Canvas.GetBrush()->SetColor(clRed);
    Canvas.GetPen()->SetStyle(psClear);
    Canvas.Rectangle(10, 10, 40, 40);
  }
  Metafile.SaveToFile(File.u16string());
}

}  // namespace

TEST(QdRender, WritesOnePageNamedAfterEachMetafile) {
  TTempDir Temp;
  WriteMetafile(Temp.Path() / "first.emf", 120, 80);
  WriteMetafile(Temp.Path() / "second.emf", 60, 50);
  const fs::path Out = Temp.Path() / "pages";
  const TRun Run = RunRender(Quoted(Temp.Path() / "first.emf") + " " +
                             Quoted(Temp.Path() / "second.emf") + " --scale 2 -o " + Quoted(Out));
  ASSERT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(FilesIn(Out), (std::vector<std::string>{"first.jpg", "second.jpg"}));
  EXPECT_NE(Run.Err.find("[2/2]"), std::string::npos) << Run.Err;
  const QImage First = DecodeFile(Out / "first.jpg");
  EXPECT_EQ(First.width(), 240);
  EXPECT_EQ(First.height(), 160);
  EXPECT_GT(ShareNear(First, 24, 24, 76, 76, qRgb(255, 0, 0), 40), 0.95);
  EXPECT_GT(ShareNear(First, 100, 20, 230, 150, qRgb(255, 255, 255), 20), 0.95);
}

TEST(QdRender, BadFilesAreReportedAndTheOthersStillRendered) {
  TTempDir Temp;
  WriteMetafile(Temp.Path() / "good.emf", 50, 50);
  {
    std::ofstream Bad(Temp.Path() / "bad.emf");
    Bad << "not a metafile";
  }
  const fs::path Out = Temp.Path() / "pages";
  const TRun Run = RunRender(Quoted(Temp.Path() / "bad.emf") + " " +
                             Quoted(Temp.Path() / "good.emf") + " --background '#0000ff' -o " +
                             Quoted(Out));
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Err.find("bad.emf: "), std::string::npos) << Run.Err;
  EXPECT_EQ(FilesIn(Out), (std::vector<std::string>{"good.jpg"}));
  EXPECT_TRUE(Near(DecodeFile(Out / "good.jpg").pixel(45, 45), qRgb(0, 0, 255), 40));
}

TEST(QdRender, ChromaKeepsTheHueOfThinLinesAtFullSampling) {
  TTempDir Temp;
  // One-pixel blue lines at x = 11, 17, 23, ... on a yellow page.
  {
    TMetafile Metafile;
    Metafile.SetWidth(80);
    Metafile.SetHeight(40);
    {
      TMetafileCanvas Canvas(&Metafile, nullptr);
      Canvas.GetPen()->SetColor(clBlue);
      for (int X = 11; X < 70; X += 6) {
        Canvas.MoveTo(X, 5);
        Canvas.LineTo(X, 35);
      }
    }
    Metafile.SaveToFile((Temp.Path() / "lines.emf").u16string());
  }
  struct TRow {
    const char* Option;
    Byte LumaSampling;  // the luminance's factors in the frame header, H << 4 | V
    bool BlueLines;
  };
  for (const TRow& Row : {TRow{"--chroma 444", 0x11, true}, TRow{"--chroma 422", 0x21, false},
                          TRow{"--chroma 420", 0x22, false}, TRow{"", 0x22, false}}) {
    SCOPED_TRACE(Row.Option);
    const fs::path Out = Temp.Path() / "pages";
    const TRun Run = RunRender(std::string(Row.Option) + " --background yellow " +
                               Quoted(Temp.Path() / "lines.emf") + " -o " + Quoted(Out));
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    const std::vector<TMarker> Markers = ReadMarkers(ReadBytes(Out / "lines.jpg"));
    const auto Frame = std::find_if(Markers.begin(), Markers.end(),
                                    [](const TMarker& M) { return M.Code == 0xC0; });
    ASSERT_NE(Frame, Markers.end());
    ASSERT_EQ(Frame->Payload.size(), 6u + 3 * 3);
    EXPECT_EQ(Frame->Payload[7], Row.LumaSampling);
    EXPECT_EQ(Frame->Payload[10], 0x11);
    EXPECT_EQ(Frame->Payload[13], 0x11);
    const QImage Page = DecodeFile(Out / "lines.jpg");
    int Blue = 0;
    for (int X = 11; X < 70; X += 6) {
      const QRgb P = Page.pixel(X, 20);
      Blue += qBlue(P) > qRed(P) + 60 && qBlue(P) > qGreen(P) + 60;
    }
    if (Row.BlueLines)
      EXPECT_EQ(Blue, 10);
    else
      EXPECT_LT(Blue, 5);
    // Between the lines the page stays yellow.
    EXPECT_TRUE(Near(Page.pixel(14, 20), qRgb(255, 255, 0), 60));
  }
}

TEST(QdRender, UsageErrorsAndHelp) {
  const TRun Help = RunRender("--help");
  EXPECT_EQ(Help.Status, 0);
  EXPECT_NE(Help.Out.find("Usage: qdrender"), std::string::npos);
  for (const char* Arguments : {"", "a.emf", "-o /tmp", "a.emf -o /tmp --quality 0",
                                "a.emf -o /tmp --scale -1", "a.emf -o /tmp --background nocolour",
                                "a.emf -o /tmp --chroma 411", "a.emf -o /tmp --frobnicate"}) {
    const TRun Run = RunRender(Arguments);
    EXPECT_EQ(Run.Status, 2) << Arguments;
    EXPECT_NE(Run.Err.find("Usage: qdrender"), std::string::npos) << Arguments;
  }
}

// Every damaged sample and every fourth of the others, to keep the run short.
TEST(QdRender, SamplesEndWithAPageOrAMessage) {
  const char* Shared = std::getenv("QD_SHARED");
  const fs::path Samples = Shared ? fs::path(Shared) / "emf-samples" : fs::path();
  if (Samples.empty() || !fs::is_directory(Samples)) GTEST_SKIP() << "no shared samples here";
  TTempDir Temp;
  std::string Arguments = "--scale 0.5 -o " + Quoted(Temp.Path());
  std::vector<std::string> Names;
  size_t Others = 0;
  for (const std::string& Name : FilesIn(Samples))
    if (fs::path(Name).extension() == ".emf" &&
        (Name.find("bad_") != std::string::npos || Others++ % 4 == 0)) {
      Names.push_back(Name);
      Arguments += " " + Quoted(Samples / Name);
    }
  const TRun Run = RunRender(Arguments);
  ASSERT_TRUE(Run.Status == 0 || Run.Status == 1) << "status " << Run.Status << "\n" << Run.Err;
  for (const std::string& Name : Names) {
    const bool Page = fs::exists(Temp.Path() / fs::path(Name).replace_extension(".jpg"));
    const bool Message = Run.Err.find(Name + ": ") != std::string::npos;
    EXPECT_TRUE(Page || Message) << Name;
  }
}

// The first two samples hold a page-wide opaque text cell many times larger than the page, the
// third draws under himetric mapping (y upwards) far from the origin; each page must still come
// out, with the drawing on it.
TEST(QdRender, SamplesWithFiguresFarLargerThanThePageRender) {
  const char* Shared = std::getenv("QD_SHARED");
  const fs::path Samples = Shared ? fs::path(Shared) / "emf-samples" : fs::path();
  if (Samples.empty() || !fs::is_directory(Samples)) GTEST_SKIP() << "no shared samples here";
  for (const std::string Name : {"libemf2svg__tests__resources__emf__test-165",
                                 "libemf2svg__tests__resources__emf__test-166",
                                 "libemf2svg__vendor__libuemf__test_mm_himetric_ref"}) {
    const fs::path Sample = Samples / (Name + ".emf");
    if (!fs::exists(Sample)) continue;
    TTempDir Temp;
    const TRun Run = RunRender(Quoted(Sample) + " -o " + Quoted(Temp.Path()));
    ASSERT_EQ(Run.Status, 0) << Name << "\n" << Run.Err;
    const QImage Page = DecodeFile(Temp.Path() / (Name + ".jpg"));
    ASSERT_FALSE(Page.isNull()) << Name;
    const TBox Drawn =
        FindPixels(Page, [](int, int, QRgb P) { return !Near(P, qRgb(255, 255, 255), 60); });
    EXPECT_GT(Drawn.Count, 0) << Name << ": the page is blank";
  }
}
