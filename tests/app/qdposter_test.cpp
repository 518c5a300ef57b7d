// The qdposter tool: the poster job from the command line, its output, options and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apptesting.h"
#include "programs.h"
#include "xdisplay.h"

namespace fs = std::filesystem;
using namespace qdtest;
using namespace std::chrono_literals;

namespace {

// Runs qdposter with Arguments in Folder, headless.
TRun RunPoster(const fs::path& Folder, const std::string& Arguments) {
  return RunProgram(QDPOSTER_PATH, Arguments, Folder);
}

}  // namespace

TEST(qdposter, ByDefaultReadsProtestJpgHereAndWritesBothPostersHere) {
  TTempDir Dir;
  WriteJPEG(QuadrantPhoto(640, 480), Dir.Path() / "protest.jpg");
  const TRun Run = RunPoster(Dir.Path(), "");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "Protest11.jpg\nProtest21.jpg\n");
  EXPECT_EQ(DecodeFile(Dir.Path() / "Protest11.jpg").size(), QSize(640, 480));
  EXPECT_EQ(DecodeFile(Dir.Path() / "Protest21.jpg").size(), QSize(640, 480));
}

TEST(qdposter, PhotoAndOutputFolderOptions) {
  TTempDir Here, Photos, Out;
  WriteJPEG(QuadrantPhoto(300, 200), Photos.Path() / "shot.jpg");
  const TRun Run = RunPoster(Here.Path(), "--photo '" + (Photos.Path() / "shot.jpg").string() +
                                              "' --out '" + Out.Path().string() + "'");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, (Out.Path() / "Protest11.jpg").string() + "\n" +
                         (Out.Path() / "Protest21.jpg").string() + "\n");
  EXPECT_EQ(DecodeFile(Out.Path() / "Protest21.jpg").size(), QSize(300, 200));
  EXPECT_TRUE(fs::is_empty(Here.Path()));
}

TEST(qdposter, NamesThatAreNotUtf8AreUsedAsTheyAre) {
  TTempDir Here, Photos;
  WriteJPEG(QuadrantPhoto(120, 80), Photos.Path() / "shot.jpg");
  const fs::path Photo = Photos.Path() / "caf\xe9.jpg", Out = Photos.Path() / "\xff out";
  fs::rename(Photos.Path() / "shot.jpg", Photo);
  fs::create_directory(Out);
  const TRun Run =
      RunPoster(Here.Path(), "--photo " + Quoted(Photo) + " --out " + Quoted(Out));
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, (Out / "Protest11.jpg").string() + "\n" + (Out / "Protest21.jpg").string() + "\n");
  EXPECT_EQ(DecodeFile(Out / "Protest11.jpg").size(), QSize(120, 80));
}

TEST(qdposter, FormatPngWritesBothPostersAsPNG) {
  TTempDir Dir;
  WriteJPEG(QuadrantPhoto(320, 240), Dir.Path() / "protest.jpg");
  const TRun Run = RunPoster(Dir.Path(), "--format png");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "Protest11.png\nProtest21.png\n");
  EXPECT_EQ(FilesIn(Dir.Path()),
            (std::vector<std::string>{"Protest11.png", "Protest21.png", "protest.jpg"}));
  for (const char* Name : {"Protest11.png", "Protest21.png"}) {
    const QImage Poster(QString::fromStdString((Dir.Path() / Name).string()), "PNG");
    ASSERT_EQ(Poster.size(), QSize(320, 240)) << Name;
    // The photograph's quarters where no text runs.
    EXPECT_TRUE(Near(Poster.pixel(10, 10), qRgb(60, 60, 60), 4)) << Name;
    EXPECT_TRUE(Near(Poster.pixel(310, 230), qRgb(200, 200, 200), 4)) << Name;
  }
  const TRun Bad = RunPoster(Dir.Path(), "--format gif");
  EXPECT_EQ(Bad.Status, 2);
}

// --format pdf: one PDF per poster, its page the photograph's size in points, the photograph
// as an image under the text, which pdftotext reads back (the turned lines that stay on the
// page; it takes the long third line apart).
TEST(qdposter, FormatPdfWritesEachPosterAsOnePDF) {
  if (std::system("command -v pdftoppm pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils is not installed";
  TTempDir Dir;
  WriteJPEG(QuadrantPhoto(640, 480), Dir.Path() / "protest.jpg");
  const TRun Run = RunPoster(Dir.Path(), "--format pdf");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Out, "Protest1.pdf\nProtest2.pdf\n");
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Protest1.pdf", "Protest2.pdf", "protest.jpg"}));
  const TRun Text = RunProgram("pdftotext", "Protest2.pdf -", Dir.Path());
  for (const char* Word : {"Save the", "WHALES!"}) EXPECT_NE(Text.Out.find(Word), std::string::npos) << Text.Out;
  ASSERT_EQ(RunProgram("pdftoppm", "-png -r 96 -singlefile Protest1.pdf page", Dir.Path()).Status, 0);
  const QImage Poster = QImage(QString::fromStdString((Dir.Path() / "page.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(Poster.size(), QSize(640, 480));
  EXPECT_TRUE(Near(Poster.pixel(10, 10), qRgb(60, 60, 60), 4));
  EXPECT_TRUE(Near(Poster.pixel(630, 470), qRgb(200, 200, 200), 4));
}

TEST(qdposter, HelpShowsTheOptionsWithExamples) {
  TTempDir Dir;
  const TRun Run = RunPoster(Dir.Path(), "--help");
  EXPECT_EQ(Run.Status, 0);
  for (const char* Part : {"--photo PATH", "--out DIR", "--format F", "--open", "Examples:", "exit status"})
    EXPECT_NE(Run.Out.find(Part), std::string::npos) << Part;
  EXPECT_TRUE(fs::is_empty(Dir.Path()));
}

TEST(qdposter, SetupWithoutADisplayFailsBeforeWritingAnything) {
  TTempDir Dir;
  WriteJPEG(QuadrantPhoto(64, 48), Dir.Path() / "protest.jpg");
  const TRun Run = RunPoster(Dir.Path(), "--setup");
  EXPECT_EQ(Run.Status, 1);
  EXPECT_NE(Run.Err.find("needs a display"), std::string::npos) << Run.Err;
  EXPECT_FALSE(fs::exists(Dir.Path() / "Protest11.jpg"));
}

// Under a display the setup dialog of the format comes up before the first poster is written
// (the program loads the dialogs for --setup only), and OK lets the job go on.
TEST(qdposter, SetupUnderADisplayShowsTheFormatsDialogBeforeThePosters) {
  if (FindTool("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  struct TRow {
    const char* Format;
    const char* Caption;
    std::string Written;
  };
  const TRow Rows[] = {{"jpeg", "JPEG Setup", "Protest11.jpg\nProtest21.jpg\n"},
                       {"png", "PNG Setup", "Protest11.png\nProtest21.png\n"},
                       {"pdf", "PDF Setup", "Protest1.pdf\nProtest2.pdf\n"}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Format);
    TTempDir Dir;
    const TVirtualDisplay X(Dir.Path());
    if (!X.Started()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    const fs::path Work = Dir.Path() / "work";
    fs::create_directory(Work);
    WriteJPEG(QuadrantPhoto(64, 48), Work / "protest.jpg");
    const fs::path Out = Dir.Path() / "out", Err = Dir.Path() / "err";
    TChild Program({"/bin/sh", "-c",
                    std::string("exec '") + QDPOSTER_PATH + "' --setup --format " + Row.Format +
                        " >'" + Out.string() + "' 2>'" + Err.string() + "'"},
                   Work, {{"DISPLAY", X.Name()}, {"QT_QPA_PLATFORM", "xcb"}});
    const std::string Id = X.WindowNamed(Row.Caption, 20);
    ASSERT_FALSE(Id.empty()) << "no setup dialog: " << ReadText(Err);
    EXPECT_EQ(FilesIn(Work), std::vector<std::string>({"protest.jpg"})) << "nothing written yet";
    // A key can be lost while the dialog is still being shown (and the window first found can
    // be replaced by the one shown): while a dialog of that name is up, Return is pressed on it
    // again every few seconds.
    bool Ended = false;
    for (int Try = 0; Try < 10 && !Ended; ++Try) {
      const std::string Shown = Try == 0 ? Id : X.WindowNamed(Row.Caption, 1);
      if (Shown.empty()) {
        Ended = WaitFor([&] { return !Program.Running(); }, 30s);
        break;
      }
      X.XDoTool("key --window " + Shown + " Return");
      Ended = WaitFor([&] { return !Program.Running(); }, 3s);
    }
    ASSERT_TRUE(Ended) << "the program did not end";
    EXPECT_EQ(Program.Status(), 0) << ReadText(Err);
    EXPECT_EQ(ReadText(Out), Row.Written);
    if (std::string(Row.Format) == "jpeg") {
      EXPECT_EQ(DecodeFile(Work / "Protest11.jpg").size(), QSize(64, 48));
      EXPECT_EQ(DecodeFile(Work / "Protest21.jpg").size(), QSize(64, 48));
    }
  }
}

TEST(qdposter, FailuresPrintTheErrorExitNonZeroAndWriteNothingFurther) {
  struct TRow {
    const char* Name;
    std::function<void(const fs::path&)> Prepare;
    std::string Arguments;
    std::string Expected;  // part of the message
    int Status;
  };
  const TRow Rows[] = {
      {"missing photograph", [](const fs::path&) {}, "", "protest.jpg", 1},
      {"not a JPEG",
       [](const fs::path& D) { std::ofstream(D / "protest.jpg") << "not a picture"; }, "", "", 1},
      {"second poster blocked",
       [](const fs::path& D) {
         WriteJPEG(QuadrantPhoto(64, 48), D / "protest.jpg");
         fs::create_directory(D / "Protest21.jpg");
       },
       "", "File could not be created!\n\nPossible cause: It could be in use by some other application", 1},
      {"missing output folder", [](const fs::path& D) { WriteJPEG(QuadrantPhoto(64, 48), D / "protest.jpg"); },
       "--out nowhere", "nowhere", 1},
      {"unknown option", [](const fs::path&) {}, "--colour", "--colour", 2},
  };
  for (const TRow& Row : Rows) {
    TTempDir Dir;
    Row.Prepare(Dir.Path());
    const TRun Run = RunPoster(Dir.Path(), Row.Arguments);
    EXPECT_EQ(Run.Status, Row.Status) << Row.Name;
    EXPECT_NE(Run.Err.find("qdposter: "), std::string::npos) << Row.Name;
    EXPECT_NE(Run.Err.find(Row.Expected), std::string::npos) << Row.Name << ": " << Run.Err;
    EXPECT_FALSE(fs::is_regular_file(Dir.Path() / "Protest21.jpg")) << Row.Name;
    // The first poster of a blocked second one is reported: it stays.
    EXPECT_EQ(Run.Out, fs::exists(Dir.Path() / "Protest11.jpg") ? "Protest11.jpg\n" : "")
        << Row.Name;
  }
}

// A photograph whose data ends early makes posters of what it holds, the rest grey, and a
// warning on the standard error; --strict makes the warning an error and writes nothing.
TEST(qdposter, ADamagedPhotographWarnsOrFailsWhenStrict) {
  TTempDir Dir;
  WriteJPEG(QuadrantPhoto(640, 480), Dir.Path() / "whole.jpg");
  std::vector<Byte> Bytes = ReadBytes(Dir.Path() / "whole.jpg");
  Bytes.resize(Bytes.size() * 2 / 5);
  WriteBytes(Dir.Path() / "protest.jpg", Bytes);

  const TRun Strict = RunPoster(Dir.Path(), "--strict");
  EXPECT_EQ(Strict.Status, 1);
  EXPECT_EQ(Strict.Err.rfind("qdposter: the photograph is damaged: Premature end of JPEG file", 0), 0u)
      << Strict.Err;
  EXPECT_FALSE(fs::exists(Dir.Path() / "Protest11.jpg"));

  const TRun Run = RunPoster(Dir.Path(), "");
  EXPECT_EQ(Run.Status, 0) << Run.Err;
  EXPECT_EQ(Run.Err.rfind("qdposter: protest.jpg: warning: the photograph is damaged: Premature "
                          "end of JPEG file",
                          0),
            0u)
      << Run.Err;
  EXPECT_NE(Run.Err.find("; what could not be read is drawn grey\n"), std::string::npos) << Run.Err;
  const QImage Poster = DecodeFile(Dir.Path() / "Protest11.jpg");
  EXPECT_GT(ShareNear(Poster, 5, 5, 150, 60, qRgb(60, 60, 60), 12), 0.98);
  EXPECT_GT(ShareNear(Poster, 330, 5, 635, 60, qRgb(150, 150, 150), 12), 0.98);
  EXPECT_GT(ShareNear(Poster, 5, 420, 150, 475, qRgb(128, 128, 128), 12), 0.98);
  EXPECT_GT(ShareNear(Poster, 480, 420, 635, 475, qRgb(128, 128, 128), 12), 0.98);
}

// A tall photograph cut short far below the 640 x 480 part the posters show: what they show is
// whole, so there is nothing to warn of, and --strict makes them too.
TEST(qdposter, DamageBelowWhatThePostersShowIsNotRead) {
  TTempDir Dir;
  // Noise codes to about as many bytes in every row, so that the cut falls near row 1150.
  QImage Photo(640, 1920, QImage::Format_RGB32);
  uint32_t Seed = 1;
  for (int Y = 0; Y < Photo.height(); ++Y)
    for (int X = 0; X < Photo.width(); ++X) {
      Seed = Seed * 1664525u + 1013904223u;
      Photo.setPixel(X, Y, qRgb(int(Seed >> 24), int(Seed >> 16) & 255, int(Seed >> 8) & 255));
    }
  WriteJPEG(Photo, Dir.Path() / "whole.jpg");
  std::vector<Byte> Bytes = ReadBytes(Dir.Path() / "whole.jpg");
  Bytes.resize(Bytes.size() * 3 / 5);
  WriteBytes(Dir.Path() / "protest.jpg", Bytes);

  const TRun Strict = RunPoster(Dir.Path(), "--strict");
  EXPECT_EQ(Strict.Status, 0) << Strict.Err;
  EXPECT_EQ(Strict.Err, "");
  EXPECT_EQ(DecodeFile(Dir.Path() / "Protest11.jpg").size(), QSize(640, 1920));
  EXPECT_EQ(DecodeFile(Dir.Path() / "Protest21.jpg").size(), QSize(640, 1920));
}

// Devices and endless streams are refused from their first bytes or at the limit on bytes of
// a file, and a photograph of more pixels than the image limit from its header, each with a
// message and exit status 1.
TEST(qdposter, InputsBeyondTheLimitsAreRefusedWithTheLimitNamed) {
  TTempDir Dir;
  const TRun Zero = RunPoster(Dir.Path(), "--photo /dev/zero");
  EXPECT_EQ(Zero.Status, 1);
  EXPECT_EQ(Zero.Err, "qdposter: Not a JPEG file: starts with 0x00 0x00\n");

  WriteJPEG(QuadrantPhoto(64, 48), Dir.Path() / "protest.jpg");
  const TRun Pixels = RunPoster(Dir.Path(), "");
  EXPECT_EQ(Pixels.Status, 0) << Pixels.Err;
  const TEnvironment Limit("QD_LIMIT_IMAGE_PIXELS", "3071");
  fs::remove(Dir.Path() / "Protest11.jpg");
  const TRun Refused = RunPoster(Dir.Path(), "");
  EXPECT_EQ(Refused.Status, 1);
  EXPECT_EQ(Refused.Err, "qdposter: the JPEG image would have 64 x 48 = 3072 pixels, more than the "
                         "limit of 3071 pixels of an image; raise it with QD_LIMIT_IMAGE_PIXELS=N\n");
  EXPECT_FALSE(fs::exists(Dir.Path() / "Protest11.jpg"));
  const TEnvironment Bad("QD_LIMIT_FILE_BYTES", "lots");
  EXPECT_EQ(RunPoster(Dir.Path(), "").Status, 2);
}
