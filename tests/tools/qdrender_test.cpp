// The qdrender tool: metafiles to JPEG pages, its messages, options and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "emf_test_files.h"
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

constexpr QRgb Red = qRgb(255, 0, 0), White = qRgb(255, 255, 255);

// A 96-dpi metafile of 200 x 100 pixels: a red box on the left, then Middle (records or
// nothing), then a blue box on the right. The red box's records end at byte 160, record 5
// follows them.
std::vector<Byte> RedThenBlue(const std::function<void(TEmfTestFile&)>& Middle = {}) {
  TEmfTestFile File(200, 100);
  File.AddSolidBox(RECT{10, 10, 90, 90}, 0x0000FF);
  if (Middle) Middle(File);
  File.AddSolidBox(RECT{110, 10, 190, 90}, 0xFF0000);
  return File.Bytes();
}

// Sets an environment variable for the programs a test runs, and removes it afterwards.
class TEnvironment {
 public:
  TEnvironment(const char* Name, const char* Value) : FName(Name) { setenv(Name, Value, 1); }
  ~TEnvironment() { unsetenv(FName); }

 private:
  const char* FName;
};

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
  for (const std::string Documented :
       {"--dpi N", "--width W", "--height H", "--max-pixels N", "QD_LIMIT_PAGE_PIXELS",
        "bad record", "cut short", "1 when a file"})
    EXPECT_NE(Help.Out.find(Documented), std::string::npos) << Documented;
  for (const char* Arguments :
       {"", "a.emf", "-o /tmp", "a.emf -o /tmp --quality 0", "a.emf -o /tmp --scale -1",
        "a.emf -o /tmp --background nocolour", "a.emf -o /tmp --frobnicate",
        "a.emf -o /tmp --dpi 0", "a.emf -o /tmp --width 0", "a.emf -o /tmp --height 2.5",
        "a.emf -o /tmp --width 100 --dpi 300", "a.emf -o /tmp --height 100 --scale 2",
        "a.emf -o /tmp --max-pixels 0", "a.emf -o /tmp --max-pixels lots",
        "a.emf -o /tmp --chroma 411"}) {
    const TRun Run = RunRender(Arguments);
    EXPECT_EQ(Run.Status, 2) << Arguments;
    EXPECT_NE(Run.Err.find("Usage: qdrender"), std::string::npos) << Arguments;
  }
}

// Pages are the picture frame (.01 mm) at the screen's 96 pixels per inch, or at the size asked
// for, whatever the reference device: here one of 600 dpi, its frame 2 x 1 inches, a red box
// over the frame's top right quarter.
TEST(QdRender, PagesAreTheFrameAtTheResolutionOrSizeAskedFor) {
  TTempDir Temp;
  TEmfTestFile File;
  File.SetDevice(SIZE{12000, 9000}, SIZE{508, 381}).SetFrame(RECT{0, 0, 5080, 2540});
  File.AddSolidBox(RECT{600, 0, 1201, 301}, 0x0000FF);
  WriteBytes(Temp.Path() / "fine.emf", File.Bytes());
  const struct {
    const char* Options;
    int Width, Height;
  } Cases[] = {
      {"", 192, 96},
      {"--dpi 300", 600, 300},
      {"--scale 0.5", 96, 48},
      {"--dpi 300 --scale 2", 1200, 600},
      {"--width 400", 400, 200},
      {"--height 50", 100, 50},
      {"--width 300 --height 300", 300, 300},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Options);
    const fs::path Out = Temp.Path() / "pages";
    fs::remove_all(Out);
    const TRun Run = RunRender(std::string(Case.Options) + " " + Quoted(Temp.Path() / "fine.emf") +
                               " -o " + Quoted(Out));
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    const QImage Page = DecodeFile(Out / "fine.jpg");
    ASSERT_EQ(Page.width(), Case.Width);
    ASSERT_EQ(Page.height(), Case.Height);
    // The box's left edge at the middle of the page, its bottom edge at half its height.
    const int W = Case.Width, H = Case.Height;
    EXPECT_GT(ShareNear(Page, W / 2 + 2, 0, W, H / 2 - 2, Red, 40), 0.95);
    EXPECT_GT(ShareNear(Page, 0, 0, W / 2 - 2, H, White, 30), 0.95);
    EXPECT_GT(ShareNear(Page, W / 2 + 2, H / 2 + 2, W, H, White, 30), 0.95);
  }
}

// A reference device of 1280 x 800 pixels on 320 x 240 mm has pixels taller than wide: a frame
// of 80 x 60 mm is 320 x 200 of them, and 302 x 227 pixels of the screen.
TEST(QdRender, PagesOfADeviceWithoutSquarePixelsKeepTheFramesAspect) {
  TTempDir Temp;
  TEmfTestFile File;
  File.SetDevice(SIZE{1280, 800}, SIZE{320, 240}).SetFrame(RECT{0, 0, 8000, 6000});
  File.AddSolidBox(RECT{0, 0, 161, 201}, 0x0000FF);  // the frame's left half
  WriteBytes(Temp.Path() / "wide.emf", File.Bytes());
  const TRun Run = RunRender(Quoted(Temp.Path() / "wide.emf") + " -o " + Quoted(Temp.Path()));
  ASSERT_EQ(Run.Status, 0) << Run.Err;
  const QImage Page = DecodeFile(Temp.Path() / "wide.jpg");
  ASSERT_EQ(Page.width(), 302);
  ASSERT_EQ(Page.height(), 227);
  EXPECT_GT(ShareNear(Page, 0, 0, 148, 227, Red, 40), 0.95);
  EXPECT_GT(ShareNear(Page, 154, 0, 302, 227, White, 30), 0.95);
}

// A record that cannot be read ends the conversion: the page shows what the records before it
// draw, the record is named with its place, and the status is 1.
TEST(QdRender, ABadRecordLeavesAPageOfTheRecordsBeforeIt) {
  TTempDir Temp;
  // A polygon of 1000 points with room for one.
  WriteBytes(Temp.Path() / "bad.emf", RedThenBlue([](TEmfTestFile& File) {
               File.Add(EMR_POLYGON16, {0, 0, 10, 10, 1000, TEmfTestFile::Pair(5, 5)});
             }));
  const TRun Run = RunRender(Quoted(Temp.Path() / "bad.emf") + " -o " + Quoted(Temp.Path()));
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Err.find("bad.emf: Invalid metafile record 5 (EMR_POLYGON16) at byte offset 160"),
            std::string::npos)
      << Run.Err;
  const QImage Page = DecodeFile(Temp.Path() / "bad.jpg");
  ASSERT_EQ(Page.size(), QSize(200, 100));
  EXPECT_GT(ShareNear(Page, 14, 14, 86, 86, Red, 40), 0.95);
  EXPECT_GT(ShareNear(Page, 100, 0, 200, 100, White, 30), 0.95);
}

// A file cut short is drawn as far as its records are whole, with a warning; that alone is no
// failure.
TEST(QdRender, AFileCutShortIsRenderedAsFarAsItsRecordsAreWhole) {
  const std::vector<Byte> Whole = RedThenBlue();
  const struct {
    size_t Length;
    bool Blue;
  } Cases[] = {
      {Whole.size() - 20 - 12, false},  // inside the blue box's rectangle record
      {Whole.size() - 4, true},         // inside EMR_EOF
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Length);
    TTempDir Temp;
    WriteBytes(Temp.Path() / "cut.emf", std::vector<Byte>(Whole.begin(), Whole.begin() + Case.Length));
    const TRun Run = RunRender(Quoted(Temp.Path() / "cut.emf") + " -o " + Quoted(Temp.Path()));
    EXPECT_EQ(Run.Status, 0) << Run.Err;
    EXPECT_NE(Run.Err.find("cut.emf: warning: the file ends after " + std::to_string(Case.Length) +
                           " of the " + std::to_string(Whole.size()) + " bytes"),
              std::string::npos)
        << Run.Err;
    const QImage Page = DecodeFile(Temp.Path() / "cut.jpg");
    ASSERT_EQ(Page.size(), QSize(200, 100));
    EXPECT_GT(ShareNear(Page, 14, 14, 86, 86, Red, 40), 0.95);
    EXPECT_GT(ShareNear(Page, 114, 14, 186, 86, Case.Blue ? qRgb(0, 0, 255) : White, 40), 0.95);
  }
}

// A page of more pixels than the limit is refused before anything is drawn, with the limit and
// the ways to raise it named; the option outweighs the environment.
TEST(QdRender, PagesOverThePixelLimitAreRefused) {
  TTempDir Temp;
  WriteBytes(Temp.Path() / "big.emf", TEmfTestFile(1000, 1000).Bytes());
  const std::string Files = Quoted(Temp.Path() / "big.emf") + " -o " + Quoted(Temp.Path() / "out");
  const auto Refused = [&](const TRun& Run) {
    EXPECT_EQ(Run.Status, 1) << Run.Err;
    EXPECT_NE(Run.Err.find("big.emf: the page would have 1000 x 1000 = 1000000 pixels, more than "
                           "the limit of 999999 pixels of a page; raise it with --max-pixels N or "
                           "QD_LIMIT_PAGE_PIXELS=N"),
              std::string::npos)
        << Run.Err;
    EXPECT_TRUE(!fs::exists(Temp.Path() / "out") || FilesIn(Temp.Path() / "out").empty());
  };
  Refused(RunRender("--max-pixels 999999 " + Files));
  {
    const TEnvironment Limit("QD_LIMIT_PAGE_PIXELS", "999999");
    Refused(RunRender(Files));
    const TRun Raised = RunRender("--max-pixels 1000000 " + Files);
    EXPECT_EQ(Raised.Status, 0) << Raised.Err;
    EXPECT_EQ(DecodeFile(Temp.Path() / "out" / "big.jpg").size(), QSize(1000, 1000));
  }
  for (const char* Bad : {"many", "-5", "0", "1e6"}) {
    const TEnvironment Limit("QD_LIMIT_PAGE_PIXELS", Bad);
    const TRun Run = RunRender(Files);
    EXPECT_EQ(Run.Status, 2) << Bad;
    EXPECT_NE(Run.Err.find(std::string("QD_LIMIT_PAGE_PIXELS must be a whole number from 1 to "
                                       "1099511627776, not '") + Bad + "'"),
              std::string::npos)
        << Run.Err;
  }
}

// Every damaged sample and every fourth of the others, to keep the run short.
TEST(QdRender, SamplesEndWithAPageOrAMessage) {
  const char* Shared = std::getenv("QD_SHARED");
  const fs::path Samples = Shared ? fs::path(Shared) / "emf-samples" : fs::path();
  if (Samples.empty() || !fs::is_directory(Samples)) GTEST_SKIP() << "no shared samples here";
  TTempDir Temp;
  // Pages beyond ten million pixels are refused, which is one of the ends this test accepts:
  // the few samples of poster size would otherwise take minutes under the sanitizers.
  std::string Arguments = "--scale 0.5 --max-pixels 10000000 -o " + Quoted(Temp.Path());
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

// --format png writes NAME.png, lossless: the boxes' colours exactly, and the page's white
// beside them. The edge columns themselves are left out: where a box's last column falls
// depends on the rounding of the page's scale, which is not the file format's business.
TEST(QdRender, FormatPngWritesLosslessPages) {
  TTempDir Temp;
  WriteBytes(Temp.Path() / "boxes.emf", RedThenBlue());
  const fs::path Out = Temp.Path() / "pages";
  const TRun Run = RunRender(Quoted(Temp.Path() / "boxes.emf") + " --format png --compression 9 -o " +
                             Quoted(Out));
  ASSERT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(FilesIn(Out), (std::vector<std::string>{"boxes.png"}));
  const QImage Page(QString::fromStdString((Out / "boxes.png").string()), "PNG");
  ASSERT_EQ(Page.size(), QSize(200, 100));
  for (int X = 0; X < 200; ++X) {
    if (X % 100 == 9 || X % 100 == 10 || X % 100 == 89 || X % 100 == 90) continue;
    const QRgb Expected = X > 10 && X < 89 ? Red : X > 110 && X < 189 ? qRgb(0, 0, 255) : White;
    EXPECT_EQ(Page.pixel(X, 50), Expected) << X;
  }
  for (const char* Arguments : {"a.emf -o /tmp --format gif", "a.emf -o /tmp --compression 10",
                                "a.emf -o /tmp --compression -1", "a.emf -o /tmp --format"}) {
    const TRun Bad = RunRender(Arguments);
    EXPECT_EQ(Bad.Status, 2) << Arguments;
    EXPECT_NE(Bad.Err.find("Usage: qdrender"), std::string::npos) << Arguments;
  }
}
