// The poster job: what the two posters show for photographs of every size, how they are
// encoded and named, what is opened, and what a failure leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <qd/qdJPEGEng.h>
#include <qd/shell.h>
#include "Posters.h"
#include "apptesting.h"
#include "pictures.h"

namespace fs = std::filesystem;
using namespace qdtest;

namespace {

// Replaces the shell's open call for the length of a test and keeps what was asked.
class TOpenRecorder {
 public:
  TOpenRecorder() {
    FOld = SetShellOpenHook([this](const std::u16string& Verb, const std::u16string& File) {
      Opened.push_back(WideToUtf8(Verb) + " " + WideToUtf8(File));
      return true;
    });
  }
  ~TOpenRecorder() { SetShellOpenHook(FOld); }
  std::vector<std::string> Opened;

 private:
  TShellOpenHook FOld;
};

// A folder holding protest.jpg of Width x Height, current while the test runs.
class TPosterFolder {
 public:
  TPosterFolder(int Width, int Height) : FCurrent(FDir.Path()) {
    WriteJPEG(QuadrantPhoto(Width, Height), FDir.Path() / "protest.jpg");
  }
  const fs::path& Path() const { return FDir.Path(); }
  QImage Poster(int N) const {
    return DecodeFile(FDir.Path() / ("Protest" + std::to_string(N) + "1.jpg"));
  }

 private:
  TTempDir FDir;
  TCurrentDir FCurrent;
};

double CellHeight(int Size) {
  TFont Font;
  Font.SetName(u"Comic Sans MS");
  Font.SetSize(Size);
  return TextSize(u"Stop", &Font).cy;
}

// Text drawn unturned at the line's anchor in the posters' font, black on white.
QImage Unturned(const TPosterLine& Line, const std::u16string& Text, int Size) {
  TBitmap Bitmap(640, 480);
  Bitmap.SetPixelFormat(pf24bit);
  TCanvas* Canvas = Bitmap.GetCanvas();
  Canvas->FillRect(Rect(0, 0, 640, 480));
  Canvas->GetFont()->SetName(u"Comic Sans MS");
  Canvas->GetFont()->SetSize(Size);
  Canvas->GetFont()->SetColor(clBlack);
  Canvas->GetBrush()->SetStyle(bsClear);
  Canvas->TextOut(qdRound(Line.X), qdRound(Line.Y), Text);
  return Bitmap.Image().copy();
}

// The angle (degrees, counterclockwise on the page) by which the ink turned about the line's
// anchor best matches the unturned text, and the share of the ink that then lands on it.
std::pair<double, double> BestTurn(const QImage& Poster, const TPixelTest& Ink,
                                   const QImage& Flat, const TPosterLine& Line) {
  std::vector<QPointF> Points;
  for (int Y = 0; Y < Poster.height(); ++Y)
    for (int X = 0; X < Poster.width(); ++X)
      if (Ink(X, Y, Poster.pixel(X, Y))) Points.emplace_back(X - Line.X, Y - Line.Y);
  auto OnFlatInk = [&Flat](int X, int Y) {
    for (int DY = -1; DY <= 1; ++DY)
      for (int DX = -1; DX <= 1; ++DX)
        if (Flat.valid(X + DX, Y + DY) && qRed(Flat.pixel(X + DX, Y + DY)) < 160) return true;
    return false;
  };
  std::pair<double, double> Best{0, -1};
  for (double Degrees = 0; Degrees <= 10.001; Degrees += 0.25) {
    // Turning back by Degrees: counterclockwise on the page is clockwise in screen terms.
    const double R = -Degrees * M_PI / 180, C = std::cos(R), S = std::sin(R);
    int Hits = 0;
    for (const QPointF& P : Points) {
      const double X = P.x() * C + P.y() * S, Y = -P.x() * S + P.y() * C;
      if (OnFlatInk(qRound(X + Line.X), qRound(Y + Line.Y))) ++Hits;
    }
    const double Share = Points.empty() ? 0 : double(Hits) / Points.size();
    if (Share > Best.second) Best = {Degrees, Share};
  }
  return Best;
}

// One line of text: ink of the colour right of the anchor, the first glyph's top near the
// anchor's height, and the ink the unturned text turned by 5 degrees counterclockwise about
// the anchor.
void ExpectLine(const QImage& Poster, const TPosterLine& Line, bool (*IsInk)(QRgb),
                const std::u16string& Text, int Size) {
  const std::string Name = WideToUtf8(Text);
  auto Ink = [&](int X, int Y, QRgb P) { return InLine(Line, X, Y) && IsInk(P); };
  const TBox Box = FindPixels(Poster, Ink);
  ASSERT_GT(Box.Count, 150) << Name;
  EXPECT_GE(Box.Left, Line.X) << Name;
  EXPECT_LE(Box.Left, Line.X + 14) << Name;
  const TBox First =
      FindPixels(Poster, [&](int X, int Y, QRgb P) { return X < Box.Left + 8 && Ink(X, Y, P); });
  EXPECT_GE(First.Top, Line.Y) << Name;
  EXPECT_LE(First.Top, Line.Y + Line.CellHeight / 2) << Name;
  const auto [Degrees, Share] = BestTurn(Poster, Ink, Unturned(Line, Text, Size), Line);
  EXPECT_NEAR(Degrees, 5.0, 0.75) << Name;
  EXPECT_GT(Share, 0.9) << Name;
}

}  // namespace

TEST(MakeProtestPosters, PhotographOfThePosterSizeFillsBothPages) {
  TPosterFolder Folder(640, 480);
  TOpenRecorder Open;
  MakeProtestPosters(TPosterJob());
  for (int N : {1, 2}) {
    const QImage Poster = Folder.Poster(N);
    ASSERT_EQ(Poster.size(), QSize(640, 480));
    // The quadrants of the photograph, away from the text.
    EXPECT_GT(ShareNear(Poster, 5, 5, 200, 90, qRgb(60, 60, 60), 12), 0.99) << N;
    EXPECT_GT(ShareNear(Poster, 500, 5, 635, 90, qRgb(150, 150, 150), 12), 0.99) << N;
    EXPECT_GT(ShareNear(Poster, 5, 400, 160, 475, qRgb(100, 100, 100), 12), 0.99) << N;
    EXPECT_GT(ShareNear(Poster, 520, 400, 635, 475, qRgb(200, 200, 200), 12), 0.99) << N;
  }
}

TEST(MakeProtestPosters, LargerPhotographShowsItsTopLeftOnALargerWhitePage) {
  TPosterFolder Folder(800, 600);
  TOpenRecorder Open;
  MakeProtestPosters(TPosterJob());
  const QImage Poster = Folder.Poster(1);
  ASSERT_EQ(Poster.size(), QSize(800, 600));
  // The photograph's quadrants meet at (400, 300): its top-left 640 x 480 pixels, unscaled.
  EXPECT_GT(ShareNear(Poster, 5, 5, 200, 90, qRgb(60, 60, 60), 12), 0.99);
  EXPECT_GT(ShareNear(Poster, 405, 5, 635, 90, qRgb(150, 150, 150), 12), 0.99);
  EXPECT_GT(ShareNear(Poster, 5, 400, 160, 475, qRgb(100, 100, 100), 12), 0.99);
  EXPECT_GT(ShareNear(Poster, 405, 400, 635, 475, qRgb(200, 200, 200), 12), 0.99);
  EXPECT_GT(ShareNear(Poster, 645, 0, 800, 600, qRgb(255, 255, 255), 12), 0.99);
  EXPECT_GT(ShareNear(Poster, 0, 485, 800, 600, qRgb(255, 255, 255), 12), 0.99);
}

TEST(MakeProtestPosters, SmallerPhotographFillsItsPageAndTextIsCut) {
  TPosterFolder Folder(320, 240);
  TOpenRecorder Open;
  MakeProtestPosters(TPosterJob());
  const QImage Poster = Folder.Poster(1);
  ASSERT_EQ(Poster.size(), QSize(320, 240));
  EXPECT_GT(ShareNear(Poster, 5, 5, 150, 90, qRgb(60, 60, 60), 12), 0.99);
  EXPECT_GT(ShareNear(Poster, 5, 125, 155, 235, qRgb(100, 100, 100), 12), 0.99);
  // "Stop" runs past the right edge: its ink reaches the last column.
  EXPECT_GT(FindPixels(Poster, [](int X, int, QRgb P) { return X == 319 && IsRed(P); }).Count, 0);
}

TEST(MakeProtestPosters, TextLinesInTheirColoursTurnedByFiveDegrees) {
  TPosterFolder Folder(640, 480);
  TOpenRecorder Open;
  MakeProtestPosters(TPosterJob());
  struct TRow {
    int Poster;
    bool (*IsInk)(QRgb);
    int Size;
    std::vector<std::pair<TPosterLine, std::u16string>> Lines;
  };
  const double H40 = CellHeight(40), H28 = CellHeight(28);
  const TRow Rows[] = {
      {1, IsRed, 40,
       {{{250, 100, H40}, u"Stop"}, {{225, 200, H40}, u"Cartoon"}, {{225, 300, H40}, u"Violence"}}},
      {2, IsBlueViolet, 28,
       {{{225, 120, H28}, u"Save the"},
        {{230, 220, H28}, u"WHALES!"},
        {{165, 320, H28}, u"Collect all of them."}}},
  };
  for (const TRow& Row : Rows) {
    const QImage Poster = Folder.Poster(Row.Poster);
    for (const auto& [Line, Text] : Row.Lines) ExpectLine(Poster, Line, Row.IsInk, Text, Row.Size);
    // Nothing of the colour outside the three lines.
    const TBox Stray = FindPixels(Poster, [&](int X, int Y, QRgb P) {
      for (const auto& Entry : Row.Lines)
        if (InLine(Entry.first, X, Y)) return false;
      return Row.IsInk(P);
    });
    EXPECT_LT(Stray.Count, 10) << Row.Poster;
  }
  // 28 points against 40.
  EXPECT_LT(H28, H40 * 0.8);
}

TEST(MakeProtestPosters, ProgressiveQualityEightyNamedAndOpenedOncePerPoster) {
  TPosterFolder Folder(640, 480);
  TOpenRecorder Open;
  MakeProtestPosters(TPosterJob());
  EXPECT_EQ(FilesIn(Folder.Path()),
            (std::vector<std::string>{"Protest11.jpg", "Protest21.jpg", "protest.jpg"}));
  for (const char* Name : {"Protest11.jpg", "Protest21.jpg"}) {
    const auto Markers = ReadMarkers(ReadBytes(Folder.Path() / Name));
    EXPECT_TRUE(HasMarker(Markers, 0xC2)) << Name;
    EXPECT_FALSE(HasMarker(Markers, 0xC0)) << Name;
    const auto Tables = QuantTables(Markers);
    EXPECT_EQ(Tables[0], ExpectedQuantTables(80)[0]) << Name;
    EXPECT_EQ(Tables[1], ExpectedQuantTables(80)[1]) << Name;
  }
  EXPECT_EQ(Open.Opened, (std::vector<std::string>{"Open Protest11.jpg", "Open Protest21.jpg"}));
}

TEST(MakeProtestPosters, EveryRunOverwritesBothPosters) {
  TPosterFolder Folder(640, 480);
  TOpenRecorder Open;
  MakeProtestPosters(TPosterJob());
  // The photograph turned upside down: its light quadrant now at the top left.
  WriteJPEG(QuadrantPhoto(640, 480).transformed(QTransform().rotate(180)),
            Folder.Path() / "protest.jpg");
  MakeProtestPosters(TPosterJob());
  EXPECT_GT(ShareNear(Folder.Poster(1), 5, 5, 200, 90, qRgb(200, 200, 200), 12), 0.99);
  EXPECT_GT(ShareNear(Folder.Poster(2), 5, 5, 200, 90, qRgb(200, 200, 200), 12), 0.99);
  EXPECT_EQ(Open.Opened.size(), 4u);
}

TEST(MakeProtestPosters, MissingOrBadPhotographWritesNothing) {
  struct TRow {
    const char* Name;
    std::string Content;  // empty: no file
  };
  for (const TRow& Row : {TRow{"missing", ""}, TRow{"not a JPEG", "P6\n1 1\n255\nabc"},
                          TRow{"header cut short", "\xFF\xD8\xFF"}}) {
    TTempDir Dir;
    TCurrentDir Current(Dir.Path());
    if (!Row.Content.empty()) std::ofstream(Dir.Path() / "protest.jpg", std::ios::binary) << Row.Content;
    TOpenRecorder Open;
    EXPECT_THROW(MakeProtestPosters(TPosterJob()), Exception) << Row.Name;
    EXPECT_FALSE(fs::exists(Dir.Path() / "Protest11.jpg")) << Row.Name;
    EXPECT_FALSE(fs::exists(Dir.Path() / "Protest21.jpg")) << Row.Name;
    EXPECT_TRUE(Open.Opened.empty()) << Row.Name;
  }
}

TEST(MakeProtestPosters, SecondPosterThatCannotBeWrittenLeavesTheFirst) {
  TPosterFolder Folder(640, 480);
  // Protest21.jpg is taken by a folder, which no file can replace.
  fs::create_directory(Folder.Path() / "Protest21.jpg");
  TOpenRecorder Open;
  try {
    MakeProtestPosters(TPosterJob());
    FAIL() << "the second poster was written";
  } catch (const EFileCreateError& E) {
    EXPECT_EQ(E.Message(),
              u"File could not be created!\r\n\r\nPossible cause: It could be in use by some "
              u"other application");
  }
  EXPECT_EQ(Folder.Poster(1).size(), QSize(640, 480));
  EXPECT_EQ(FilesIn(Folder.Path()),
            (std::vector<std::string>{"Protest11.jpg", "Protest21.jpg", "protest.jpg"}));
  EXPECT_EQ(Open.Opened, std::vector<std::string>{"Open Protest11.jpg"});
}

TEST(MakeProtestPosters, OutputFolderAndReportedFiles) {
  TTempDir Photos, Out;
  WriteJPEG(QuadrantPhoto(640, 480), Photos.Path() / "shot.jpg");
  TPosterJob Job;
  Job.Photo = Photos.U16("shot.jpg");
  Job.OutputFolder = Out.U16();
  Job.OpenAfterCreate = false;
  std::vector<std::u16string> Reported;
  Job.OnFileWritten = [&](const std::u16string& Name) { Reported.push_back(Name); };
  TOpenRecorder Open;
  MakeProtestPosters(Job);
  EXPECT_EQ(Reported,
            (std::vector<std::u16string>{Out.U16("Protest11.jpg"), Out.U16("Protest21.jpg")}));
  for (const auto& Name : Reported) EXPECT_TRUE(fs::exists(fs::path(Name)));
  EXPECT_TRUE(Open.Opened.empty());
}
