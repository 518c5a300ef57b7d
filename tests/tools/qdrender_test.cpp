// The qdrender tool: metafiles to JPEG pages, its messages, options and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <qd/metafile.h>
#include "emf_test_files.h"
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
  // No progress when the standard error is no terminal.
  EXPECT_EQ(Run.Err, "");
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
        "bad record", "cut short", "1 when a file", "--strict", "QD_LIMIT_FILE_BYTES",
        "(default 268435456)", "QD_LIMIT_IMAGE_PIXELS", "(default 134217728", "--jobs N"})
    EXPECT_NE(Help.Out.find(Documented), std::string::npos) << Documented;
  // The usage errors themselves are a table in options_test.cpp.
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
  // With --strict the warning is an error, and nothing is written.
  TTempDir Temp;
  WriteBytes(Temp.Path() / "cut.emf", std::vector<Byte>(Whole.begin(), Whole.end() - 4));
  const TRun Strict = RunRender("--strict " + Quoted(Temp.Path() / "cut.emf") + " -o " + Quoted(Temp.Path()));
  EXPECT_EQ(Strict.Status, 1);
  EXPECT_NE(Strict.Err.find("cut.emf: the file ends after " + std::to_string(Whole.size() - 4) + " of the "),
            std::string::npos)
      << Strict.Err;
  EXPECT_FALSE(fs::exists(Temp.Path() / "cut.jpg"));
}

// A bitmap that does not decode (an embedded JPEG picture of bytes that are none) is left out
// of the page, which still shows the rest, with a warning naming its record; with --strict the
// warning is an error, and nothing is written.
TEST(QdRender, ABitmapThatDoesNotDecodeIsLeftOutWithAWarning) {
  TTempDir Temp;
  WriteBytes(Temp.Path() / "bitmap.emf", RedThenBlue([](TEmfTestFile& File) {
               // EMR_STRETCHDIBITS of a 4 x 4 JPEG bitmap onto (92, 10)-(108, 90).
               File.Add(EMR_STRETCHDIBITS,
                        {92, 10, 107, 89, 92, 10, 0, 0, 4, 4, 80, 40, 120, 8, 0 /* DIB_RGB_COLORS */,
                         0x00CC0020 /* SRCCOPY */, 16, 80,
                         40, 4, 4, TEmfTestFile::Pair(1, 0), 4 /* BI_JPEG */, 8, 0, 0, 0, 0,
                         0x61746F6E, 0x65706A61 /* "notajpeg" */});
             }));
  const std::string Warning =
      "the bitmap of record 5 (EMR_STRETCHDIBITS) at byte offset 160 does not decode; it is left out";
  const TRun Run = RunRender(Quoted(Temp.Path() / "bitmap.emf") + " -o " + Quoted(Temp.Path()));
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_NE(Run.Err.find("bitmap.emf: warning: " + Warning + "\n"), std::string::npos) << Run.Err;
  const QImage Page = DecodeFile(Temp.Path() / "bitmap.jpg");
  ASSERT_EQ(Page.size(), QSize(200, 100));
  EXPECT_GT(ShareNear(Page, 14, 14, 86, 86, Red, 40), 0.95);
  EXPECT_GT(ShareNear(Page, 92, 0, 108, 100, White, 30), 0.95);
  EXPECT_GT(ShareNear(Page, 114, 14, 186, 86, qRgb(0, 0, 255), 40), 0.95);

  fs::remove(Temp.Path() / "bitmap.jpg");
  const TRun Strict = RunRender("--strict " + Quoted(Temp.Path() / "bitmap.emf") + " -o " + Quoted(Temp.Path()));
  EXPECT_EQ(Strict.Status, 1);
  EXPECT_NE(Strict.Err.find("bitmap.emf: " + Warning + "\n"), std::string::npos) << Strict.Err;
  EXPECT_FALSE(fs::exists(Temp.Path() / "bitmap.jpg"));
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

TEST(QdRender, APageWhoseDrawingPassesTheWorkLimitEndsWithAMessage) {
  // Fifty pies over a 200 x 100 page: each paints some 20 000 pixels (fill and outline), a
  // million in all.
  TTempDir Temp;
  TEmfTestFile File(200, 100);
  for (int I = 0; I < 50; ++I) File.Add(EMR_PIE, {0, 0, 200, 100, 200, 50, 0, 50});
  WriteBytes(Temp.Path() / "pies.emf", File.Bytes());
  const std::string Files = Quoted(Temp.Path() / "pies.emf") + " -o " + Quoted(Temp.Path() / "out");
  {
    const TEnvironment Limit("QD_LIMIT_PAGE_WORK", "100000");
    const TRun Run = RunRender(Files);
    EXPECT_EQ(Run.Status, 1) << Run.Err;
    EXPECT_NE(Run.Err.find("pies.emf: drawing the page paints "), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("more than the limit of 100000 pixels painted while drawing a page; raise it "
                           "with QD_LIMIT_PAGE_WORK=N"),
              std::string::npos)
        << Run.Err;
  }
  const TRun Whole = RunRender(Files);
  EXPECT_EQ(Whole.Status, 0) << Whole.Err;
  // Without the limit the page is whole: the upper half of the ellipse, its arc in the black pen
  // touching the top edge of the box, filled with the white brush.
  const QImage Page = DecodeFile(Temp.Path() / "out" / "pies.jpg");
  ASSERT_EQ(Page.size(), QSize(200, 100));
  EXPECT_LT(qGray(Page.pixel(100, 0)), 96);
  EXPECT_GT(qGray(Page.pixel(100, 25)), 200);
  EXPECT_GT(qGray(Page.pixel(100, 75)), 200);
}

// ---------------------------------------------------------------------------------------------
// Many files at once (-j)
// ---------------------------------------------------------------------------------------------

namespace {

// Text with every mention of Folder written as OUT, so that runs into two folders compare.
std::string WithoutFolder(std::string Text, const fs::path& Folder) {
  const std::string Name = Folder.string();
  for (size_t At = Text.find(Name); At != std::string::npos; At = Text.find(Name, At))
    Text.replace(At, Name.size(), "OUT");
  return Text;
}

}  // namespace

// Files of several page sizes (the largest, handed out first, ends out of turn), two files of
// one name, a file that is no metafile, one with a bad record and one cut short: -j 4 writes
// the pages of -j 1 under the same names and says the same, in the same order.
TEST(QdRenderJobs, ManyFilesAtOnceGiveThePagesAndMessagesOfOneAtATime) {
  TTempDir Temp;
  const fs::path In = Temp.Path() / "in";
  fs::create_directories(In / "other");
  WriteMetafile(In / "small.emf", 60, 50);
  WriteMetafile(In / "same.emf", 120, 80);
  std::ofstream(In / "bad.emf") << "not a metafile";
  WriteBytes(In / "record.emf", RedThenBlue([](TEmfTestFile& File) {
               File.Add(EMR_POLYGON16, {0, 0, 10, 10, 1000, TEmfTestFile::Pair(5, 5)});
             }));
  WriteMetafile(In / "other" / "same.emf", 90, 70);
  const std::vector<Byte> Whole = RedThenBlue();
  WriteBytes(In / "cut.emf", std::vector<Byte>(Whole.begin(), Whole.end() - 4));
  WriteMetafile(In / "large.emf", 900, 700);
  std::string Files;
  for (const char* Name : {"small", "same", "bad", "record", "other/same", "cut", "large"})
    Files += Quoted(In / (std::string(Name) + ".emf")) + " ";
  const fs::path One = Temp.Path() / "one", Four = Temp.Path() / "four";
  const TRun Serial = RunRender("-v -j 1 --scale 2 " + Files + "-o " + Quoted(One));
  const TRun Parallel = RunRender("-v --scale 2 " + Files + "-j 4 -o " + Quoted(Four));

  EXPECT_EQ(Serial.Status, 1) << Serial.Err;
  EXPECT_EQ(Parallel.Status, 1) << Parallel.Err;
  EXPECT_EQ(WithoutFolder(Parallel.Out, Four), WithoutFolder(Serial.Out, One));
  EXPECT_EQ(WithoutFolder(Parallel.Err, Four), WithoutFolder(Serial.Err, One));
  for (const std::string& Said : std::vector<std::string>{
           "[1/7] " + (In / "small.emf").string(), "[7/7] " + (In / "large.emf").string(),
        (In / "bad.emf").string() + ": ", "record.emf: Invalid metafile record 5",
        "cut.emf: warning: the file ends after", "2 of 7 files failed"})
    EXPECT_NE(Parallel.Err.find(Said), std::string::npos) << Said << "\n" << Parallel.Err;
  EXPECT_LT(Parallel.Err.find("small.emf"), Parallel.Err.find("large.emf"));

  const std::vector<std::string> Pages{"cut.jpg",      "large.jpg", "record.jpg",
                                       "same-2.jpg",   "same.jpg",  "small.jpg"};
  ASSERT_EQ(FilesIn(Four), Pages);
  ASSERT_EQ(FilesIn(One), Pages);
  // The pages of the metafiles drawn here: twice their size, a red square at (20, 20)-(80, 80);
  // the first of the two files named "same" keeps the name.
  const struct {
    const char* Page;
    int Width, Height;
  } Drawn[] = {{"small.jpg", 120, 100}, {"same.jpg", 240, 160}, {"same-2.jpg", 180, 140},
               {"large.jpg", 1800, 1400}};
  for (const auto& Case : Drawn) {
    SCOPED_TRACE(Case.Page);
    const QImage Page = DecodeFile(Four / Case.Page);
    ASSERT_EQ(Page.size(), QSize(Case.Width, Case.Height));
    EXPECT_GT(ShareNear(Page, 24, 24, 76, 76, Red, 40), 0.95);
    EXPECT_GT(ShareNear(Page, 84, 0, Case.Width, Case.Height, White, 30), 0.95);
    EXPECT_GT(ShareNear(Page, 0, 84, 84, Case.Height, White, 30), 0.95);
  }
  // The bad record's page shows the red box before it; the file cut in its EOF record both.
  const QImage Record = DecodeFile(Four / "record.jpg"), Cut = DecodeFile(Four / "cut.jpg");
  ASSERT_EQ(Record.size(), QSize(400, 200));
  ASSERT_EQ(Cut.size(), QSize(400, 200));
  EXPECT_GT(ShareNear(Record, 28, 28, 172, 172, Red, 40), 0.95);
  EXPECT_GT(ShareNear(Record, 200, 0, 400, 200, White, 30), 0.95);
  EXPECT_GT(ShareNear(Cut, 228, 28, 372, 172, qRgb(0, 0, 255), 40), 0.95);
  // And each page is the page -j 1 wrote, pixel for pixel.
  for (const std::string& Name : Pages)
    EXPECT_EQ(DecodeFile(Four / Name), DecodeFile(One / Name)) << Name;
}

// Stopped while its pages are being drawn (SIGINT to the program, or to the program and its
// workers as Ctrl-C sends it), a run ends by the signal with every worker gone; what stays in
// the folder is whole: each page either the older one it found or a whole new page, and no
// temporary or hidden file.
TEST(QdRenderJobs, AnInterruptedRunEndsItsWorkersAndLeavesOnlyWholePages) {
  TTempDir Temp;
  constexpr int Count = 16;
  std::vector<std::string> Arguments{"--scale", "3"};
  for (int I = 0; I < Count; ++I) {
    const fs::path File = Temp.Path() / ("page" + std::to_string(I) + ".emf");
    WriteMetafile(File, 600, 600);
    Arguments.push_back(File.string());
  }
  QImage Older(10, 10, QImage::Format_RGB32);
  Older.fill(qRgb(0, 160, 0));
  const struct {
    const char* Jobs;
    bool Group;
  } Cases[] = {{"1", false}, {"4", false}, {"4", true}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::string("-j ") + Case.Jobs + (Case.Group ? ", the whole group" : ""));
    const fs::path Out = Temp.Path() / "out";
    fs::remove_all(Out);
    fs::create_directory(Out);
    for (int I = 0; I < Count; ++I) WriteJPEG(Older, Out / ("page" + std::to_string(I) + ".jpg"));
    std::vector<std::string> Run = Arguments;
    Run.insert(Run.end(), {"-j", Case.Jobs, "-o", Out.string()});
    TStartedProgram Program(QDRENDER_PATH, Run);
    ASSERT_TRUE(Program.ReadLines(1, 60)) << Program.Err();
    Program.Signal(SIGINT, Case.Group);
    ASSERT_TRUE(Program.ReadToEnd(60)) << "a worker still holds the output";
    const int Status = Program.Wait();
    ASSERT_TRUE(WIFSIGNALED(Status)) << "status " << Status << "\n" << Program.Err();
    EXPECT_EQ(WTERMSIG(Status), SIGINT);

    std::vector<std::string> Pages;
    for (int I = 0; I < Count; ++I) Pages.push_back("page" + std::to_string(I) + ".jpg");
    std::sort(Pages.begin(), Pages.end());
    EXPECT_EQ(FilesIn(Out), Pages);
    int New = 0;
    for (const std::string& Name : Pages) {
      SCOPED_TRACE(Name);
      const QImage Page = DecodeFile(Out / Name);
      const bool Reported = Program.Out().find(Name) != std::string::npos;
      if (Page.size() == QSize(10, 10) && !Reported) {
        EXPECT_GT(ShareNear(Page, 0, 0, 10, 10, qRgb(0, 160, 0), 30), 0.95);
        continue;
      }
      ++New;
      ASSERT_EQ(Page.size(), QSize(1800, 1800));
      EXPECT_GT(ShareNear(Page, 34, 34, 116, 116, Red, 40), 0.95);
      EXPECT_GT(ShareNear(Page, 0, 1700, 1800, 1800, White, 30), 0.95);  // its last rows too
    }
    EXPECT_GE(New, 1);
    EXPECT_LT(New, Count) << "the run ended before the signal came";
  }
}

// A worker killed while it renders (as by the kernel out of memory) costs only its own file:
// that file is reported, every other one gets its page, another worker takes its place.
TEST(QdRenderJobs, AWorkerThatDiesLosesOnlyItsFile) {
  TTempDir Temp;
  constexpr int Count = 12;
  std::vector<std::string> Arguments{"--scale", "3", "-j", "2", "-o", (Temp.Path() / "out").string()};
  for (int I = 0; I < Count; ++I) {
    const fs::path File = Temp.Path() / ("page" + std::to_string(I) + ".emf");
    WriteMetafile(File, 600, 600);
    Arguments.push_back(File.string());
  }
  TStartedProgram Program(QDRENDER_PATH, Arguments);
  ASSERT_TRUE(Program.ReadLines(1, 60)) << Program.Err();
  const std::string Children = ReadText("/proc/" + std::to_string(Program.Pid()) + "/task/" +
                                        std::to_string(Program.Pid()) + "/children");
  const pid_t Worker = std::atoi(Children.c_str());
  ASSERT_GT(Worker, 0) << "no worker to kill";
  kill(Worker, SIGKILL);
  ASSERT_TRUE(Program.ReadToEnd(60));
  const int Status = Program.Wait();
  ASSERT_TRUE(WIFEXITED(Status)) << Status;

  const std::string Err = Program.Err();
  int Lost = 0;
  for (int I = 0; I < Count; ++I) {
    const std::string Name = "page" + std::to_string(I);
    SCOPED_TRACE(Name);
    const bool Written = Program.Out().find("/" + Name + ".jpg\n") != std::string::npos;
    const bool Killed = Err.find(Name + ".emf: not rendered: its worker was killed by signal 9") !=
                        std::string::npos;
    EXPECT_NE(Written, Killed) << Err;
    Lost += Killed;
    if (Written) {
      const QImage Page = DecodeFile(Temp.Path() / "out" / (Name + ".jpg"));
      ASSERT_EQ(Page.size(), QSize(1800, 1800));
      EXPECT_GT(ShareNear(Page, 34, 34, 116, 116, Red, 40), 0.95);
    }
  }
  // The worker may have been between two files when it was killed.
  EXPECT_LE(Lost, 1);
  EXPECT_EQ(WEXITSTATUS(Status), Lost == 1 ? 1 : 0) << Err;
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
    EXPECT_NE(Bad.Err.find("Try 'qdrender --help'"), std::string::npos) << Arguments;
  }
}

namespace {

// A 96-dpi metafile of 40 x 30 pixels filled with Colour (0xBBGGRR).
void WriteFilledMetafile(const fs::path& File, uint32_t Colour) {
  TEmfTestFile Metafile(40, 30);
  Metafile.AddSolidBox(RECT{0, 0, 40, 30}, Colour);
  fs::create_directories(File.parent_path());
  WriteBytes(File, Metafile.Bytes());
}

}  // namespace

// Pages whose names would clash - the same file twice, one name in two folders, names that
// differ in case only - are told apart in the order of the files, and each page shows its own
// metafile.
TEST(QdRender, NameClashesAreToldApartInTheOrderOfTheFiles) {
  TTempDir Temp;
  WriteFilledMetafile(Temp.Path() / "x" / "a.emf", 0x0000FF);
  WriteFilledMetafile(Temp.Path() / "y" / "a.emf", 0xFF0000);
  WriteFilledMetafile(Temp.Path() / "z" / "A.EMF", 0x00FF00);
  const TRun Run = RunProgram(QDRENDER_PATH, "x/a.emf y/a.emf z/A.EMF x/a.emf -j 2 -o out", Temp.Path());
  ASSERT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "out/a.jpg\nout/a-2.jpg\nout/A-3.jpg\nout/a-4.jpg\n");
  const struct {
    const char* Page;
    QRgb Colour;
  } Pages[] = {{"a.jpg", Red}, {"a-2.jpg", qRgb(0, 0, 255)}, {"A-3.jpg", qRgb(0, 255, 0)}, {"a-4.jpg", Red}};
  for (const auto& Page : Pages)
    EXPECT_GT(ShareNear(DecodeFile(Temp.Path() / "out" / Page.Page), 2, 2, 38, 28, Page.Colour, 40), 0.95)
        << Page.Page;
}

// -r walks the folders given for metafiles of any case of ".emf", sorted by name, and walks a
// folder reached again through a link only once; other files are left alone.
TEST(QdRender, RecursiveWalksFoldersSortedAndOnceThroughLinks) {
  TTempDir Temp;
  const fs::path In = Temp.Path() / "in";
  WriteFilledMetafile(In / "b.EMF", 0x0000FF);
  WriteFilledMetafile(In / "a.emf", 0x0000FF);
  WriteFilledMetafile(In / "sub" / "c.Emf", 0x0000FF);
  std::ofstream(In / "notes.txt") << "not a metafile";
  fs::create_directory_symlink("..", In / "sub" / "up");
  const TRun Run = RunProgram(QDRENDER_PATH, "-r in -o out", Temp.Path());
  ASSERT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "out/a.jpg\nout/b.jpg\nout/c.jpg\n");
  EXPECT_EQ(Run.Err, "");
  // Without -r a folder is no metafile.
  EXPECT_EQ(RunProgram(QDRENDER_PATH, "in -o out", Temp.Path()).Status, 1);
}

// "-" reads the metafile from the standard input, a pipe too, within the limit on the bytes of a
// file; "-o -" writes the one page to the standard output and nothing else there.
TEST(QdRender, StandardInputAndOutput) {
  TTempDir Temp;
  WriteFilledMetafile(Temp.Path() / "a.emf", 0x0000FF);
  for (const char* Command : {"- -o - < a.emf", "a.emf -o -", "- --scale 1 --output=- < a.emf"}) {
    SCOPED_TRACE(Command);
    const TRun Run = RunProgram(QDRENDER_PATH, Command, Temp.Path());
    ASSERT_EQ(Run.Status, 0) << Run.Err;
    WriteBytes(Temp.Path() / "page", std::vector<Byte>(Run.Out.begin(), Run.Out.end()));
    const QImage Page = DecodeFile(Temp.Path() / "page");
    ASSERT_EQ(Page.size(), QSize(40, 30));
    EXPECT_GT(ShareNear(Page, 2, 2, 38, 28, Red, 40), 0.95);
  }
  const TRun Piped = RunProgram("/bin/sh", "-c " + Quoted("cat a.emf | " + std::string(QDRENDER_PATH) +
                                                         " - -o pages"), Temp.Path());
  ASSERT_EQ(Piped.Status, 0) << Piped.Err;
  EXPECT_EQ(Piped.Out, "pages/stdin.jpg\n");
  const TEnvironment Small("QD_LIMIT_FILE_BYTES", "100");
  const TRun Refused = RunProgram("/bin/sh", "-c " + Quoted("cat a.emf | " + std::string(QDRENDER_PATH) +
                                                          " - -o pages2"), Temp.Path());
  EXPECT_EQ(Refused.Status, 1);
  EXPECT_NE(Refused.Err.find("qdrender: standard input: "), std::string::npos) << Refused.Err;
  EXPECT_NE(Refused.Err.find("QD_LIMIT_FILE_BYTES"), std::string::npos) << Refused.Err;
  EXPECT_FALSE(fs::exists(Temp.Path() / "pages2"));
}

// Progress goes to the standard error when it is a terminal, or with -v; -q leaves it out.
TEST(QdRender, ProgressOnlyOnATerminalOrWhenVerbose) {
  TTempDir Temp;
  WriteFilledMetafile(Temp.Path() / "a.emf", 0x0000FF);
  WriteFilledMetafile(Temp.Path() / "b.emf", 0x0000FF);
  auto OnTerminal = [&](const std::string& Options) {
    // script(1) runs the program with a terminal for its standard streams.
    return RunProgram("script", "-qec " + Quoted(std::string(QDRENDER_PATH) + " " + Options +
                                                 " a.emf b.emf -o out 2>&1") + " /dev/null",
                      Temp.Path());
  };
  const TRun Terminal = OnTerminal("");
  ASSERT_EQ(Terminal.Status, 0) << Terminal.Out;
  EXPECT_NE(Terminal.Out.find("qdrender: [2/2] b.emf"), std::string::npos) << Terminal.Out;
  const TRun Quiet = OnTerminal("-q");
  EXPECT_EQ(Quiet.Out, "");
  const TRun Verbose = RunProgram(QDRENDER_PATH, "-v a.emf b.emf -o out", Temp.Path());
  EXPECT_EQ(Verbose.Err, "qdrender: [1/2] a.emf\nqdrender: [2/2] b.emf\n");
}

// An output folder that cannot be written in, or in which the folder asked for cannot be made,
// is reported with the system's reason. The superuser writes everywhere, so as the superuser the
// tool runs as the user nobody.
TEST(QdRender, AFolderWithoutWriteAccessIsReportedWithTheReason) {
  TTempDir Temp;
  WriteFilledMetafile(Temp.Path() / "a.emf", 0x0000FF);
  fs::create_directory(Temp.Path() / "locked");
  fs::permissions(Temp.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
  std::string Tool = Quoted(QDRENDER_PATH);
  if (geteuid() == 0) {
    if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv";
    fs::permissions(Temp.Path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(Temp.Path() / "a.emf", fs::perms::others_read, fs::perm_options::add);
    Tool = "--reuid=65534 --regid=65534 --clear-groups " + Tool;
  }
  const fs::path Runner = geteuid() == 0 ? "setpriv" : "/usr/bin/env";
  const TRun Locked = RunProgram(Runner, Tool + " a.emf -o locked", Temp.Path());
  EXPECT_EQ(Locked.Status, 1);
  EXPECT_EQ(Locked.Err, "qdrender: cannot write in the folder 'locked': Permission denied\n");
  const TRun Inside = RunProgram(Runner, Tool + " a.emf -o locked/pages", Temp.Path());
  EXPECT_EQ(Inside.Status, 1);
  EXPECT_EQ(Inside.Err, "qdrender: cannot create the folder 'locked/pages': Permission denied\n");
  fs::permissions(Temp.Path() / "locked", fs::perms::owner_all);
}

// The toolkit's complaints about its runtime folder (missing, or open to others) are not shown
// to a user of the tools, who did nothing wrong.
TEST(Tools, NoToolkitWarningAboutTheRuntimeFolder) {
  TTempDir Temp;
  WriteFilledMetafile(Temp.Path() / "a.emf", 0x0000FF);
  WriteJPEG(QuadrantPhoto(64, 48), Temp.Path() / "protest.jpg");
  fs::create_directory(Temp.Path() / "runtime");
  fs::permissions(Temp.Path() / "runtime", fs::perms::all);
  const std::vector<std::string> Environments = {
      "-u XDG_RUNTIME_DIR", "XDG_RUNTIME_DIR=" + (Temp.Path() / "runtime").string()};
  const std::vector<std::string> Tools = {Quoted(QDRENDER_PATH) + " a.emf -o out", Quoted(QDPOSTER_PATH)};
  for (const std::string& Environment : Environments) {
    for (const std::string& Tool : Tools) {
      SCOPED_TRACE(Environment + " " + Tool);
      const TRun Run = RunProgram("/usr/bin/env", Environment + " " + Tool, Temp.Path());
      EXPECT_EQ(Run.Status, 0);
      EXPECT_EQ(Run.Err, "");
    }
  }
}

namespace {

bool HavePoppler() { return std::system("command -v pdftoppm pdfinfo >/dev/null 2>&1") == 0; }

// Page Page of the PDF file File as pdftoppm renders it at 96 pixels per inch; null when it
// cannot.
QImage PdfPage(const fs::path& File, int Page) {
  TTempDir Dir;
  const std::string N = std::to_string(Page);
  const std::string Command = "pdftoppm -png -r 96 -f " + N + " -l " + N + " -singlefile " + Quoted(File) + " " +
                              Quoted(Dir.Path() / "page");
  if (std::system(Command.c_str()) != 0) return {};
  return QImage(QString::fromStdString((Dir.Path() / "page.png").string())).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// --format pdf writes NAME.pdf: a page of the frame's size in points (200 x 100 pixels at 96
// per inch: 150 x 75 points) whose boxes poppler renders where the PNG page has them.
TEST(QdRender, FormatPdfWritesVectorPages) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TTempDir Temp;
  WriteBytes(Temp.Path() / "boxes.emf", RedThenBlue());
  const fs::path Out = Temp.Path() / "pages";
  const TRun Run = RunRender(Quoted(Temp.Path() / "boxes.emf") + " --format pdf -o " + Quoted(Out));
  ASSERT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, (Out / "boxes.pdf").string() + "\n");
  EXPECT_EQ(FilesIn(Out), (std::vector<std::string>{"boxes.pdf"}));
  const TRun Info = RunProgram("pdfinfo", Quoted(Out / "boxes.pdf"));
  EXPECT_NE(Info.Out.find("Page size:       150 x 75 pts"), std::string::npos) << Info.Out;
  const QImage Page = PdfPage(Out / "boxes.pdf", 1);
  ASSERT_EQ(Page.size(), QSize(200, 100));
  for (int X = 0; X < 200; ++X) {
    if (X % 100 == 9 || X % 100 == 10 || X % 100 == 89 || X % 100 == 90) continue;
    const QRgb Expected = X > 10 && X < 89 ? Red : X > 110 && X < 189 ? qRgb(0, 0, 255) : White;
    EXPECT_EQ(Page.pixel(X, 50), Expected) << X;
  }
}

// --single: one PDF of every metafile that can be read, a page each, named after the first; a
// file that cannot be read is reported, left out, and fails the run.
TEST(QdRender, SingleWritesOnePdfOfAllFiles) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TTempDir Temp;
  WriteBytes(Temp.Path() / "first.emf", RedThenBlue());
  WriteBytes(Temp.Path() / "broken.emf", std::vector<Byte>{'n', 'o', 't'});
  WriteBytes(Temp.Path() / "second.emf", RedThenBlue());
  const fs::path Out = Temp.Path() / "pages";
  const TRun Run = RunRender(Quoted(Temp.Path() / "first.emf") + " " + Quoted(Temp.Path() / "broken.emf") + " " +
                             Quoted(Temp.Path() / "second.emf") + " --format pdf --single -o " + Quoted(Out));
  EXPECT_EQ(Run.Status, 1) << Run.Err;
  EXPECT_EQ(Run.Out, (Out / "first.pdf").string() + "\n");
  EXPECT_NE(Run.Err.find("broken.emf: "), std::string::npos) << Run.Err;
  EXPECT_EQ(FilesIn(Out), (std::vector<std::string>{"first.pdf"}));
  const TRun Info = RunProgram("pdfinfo", Quoted(Out / "first.pdf"));
  EXPECT_NE(Info.Out.find("Pages:           2\n"), std::string::npos) << Info.Out;
  const QImage Page = PdfPage(Out / "first.pdf", 2);
  ASSERT_EQ(Page.size(), QSize(200, 100));
  EXPECT_EQ(Page.pixel(50, 50), Red);
  EXPECT_EQ(Page.pixel(150, 50), qRgb(0, 0, 255));
  // Without --format pdf there is no single file to write.
  EXPECT_EQ(RunRender("a.emf -o /tmp --single").Status, 2);
}
