// checkpages: the test suite's look at the pages an example wrote. Decodes each JPEG page named
// on the command line and checks its size and the colours of regions of it, with room for JPEG
// loss; prints one line per check and exits with 1 when any check fails.
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <qd/jpegcodec.h>
#include <qd/sysutils.h>

namespace {

// Runs the command line's checks in order against one folder. A check without an equals sign loads
// a page, which stays current for the size, colour, ink and photo checks after it, so the order of
// arguments matters. Results go through TChecker::Report, which prints a line and remembers a
// failure until main turns it into the exit status. A check that cannot be parsed is a usage error
// and ends the run at once.
constexpr const char* Usage =
    "Usage: checkpages FOLDER CHECK...\n"
    "\n"
    "Checks the JPEG pages in FOLDER. A CHECK is one of:\n"
    "  NAME                   page file NAME exists and decodes; the checks after it look at it\n"
    "  size=WxH               the page is W x H pixels\n"
    "  colour=L,T,R,B:RRGGBB  the mean colour of pixels L..R-1, T..B-1 is RRGGBB (+-40 each)\n"
    "  ink=L,T,R,B:RRGGBB     at least 12 pixels of the region are RRGGBB (+-60 each)\n"
    "  photo=L,T,R,B:N:FILE   the region shows the JPEG FILE scaled to its size: its pixels\n"
    "                         differ from FILE averaged over each pixel's area by at most N\n"
    "                         levels in the mean of every channel\n"
    "  missing=NAME           there is no file NAME\n"
    "  files=N                FOLDER holds exactly N files\n"
    "\n"
    "Example:\n"
    "  checkpages pages Page1.jpg size=794x1123 colour=0,0,40,40:FFFFFF missing=Page2.jpg\n"
    "\n"
    "Exit status: 0 all checks hold, 1 a check failed, 2 usage error.\n";

// Right and Bottom are exclusive, so 0,0,40,40 covers 1600 pixels. The photo check fills in the
// rectangle and leaves the colour at zero.
struct TRegion {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Red = 0, Green = 0, Blue = 0;
};

// "L,T,R,B:RRGGBB"; false when the text has another form or the rectangle is empty.
bool ParseRegion(const std::string& Text, TRegion& Region) {
  unsigned Colour = 0;
  // Tail catches text after the colour: a complete match converts exactly five fields, and a
  // seventh hex digit or other trailing character makes it six.
  char Tail = 0;
  if (std::sscanf(Text.c_str(), "%d,%d,%d,%d:%6x%c", &Region.Left, &Region.Top, &Region.Right,
                  &Region.Bottom, &Colour, &Tail) != 5)
    return false;
  // C07030 splits into red 192, green 112 and blue 48.
  Region.Red = int(Colour >> 16) & 255;
  Region.Green = int(Colour >> 8) & 255;
  Region.Blue = int(Colour) & 255;
  return Region.Left < Region.Right && Region.Top < Region.Bottom;
}

// Image scaled to Width x Height by averaging: each new pixel is the mean of the part of the
// picture it covers, partly covered pixels weighted by their share. A reference no resampler
// under test has a hand in.
QImage AreaAverage(const QImage& Image, int Width, int Height) {
  // The weights of the source pixels along one axis for each of Count new pixels.
  auto Weights = [](int Source, int Count) {
    std::vector<std::vector<std::pair<int, double>>> Result(Count);
    // Step is the width of a new pixel in source pixels. Scaling 5 to 2 gives 2.5: the first new
    // pixel takes sources 0, 1 and 2 with weights 0.4, 0.4 and 0.2, the second takes 2, 3 and 4
    // with 0.2, 0.4 and 0.4.
    const double Step = double(Source) / Count;
    for (int I = 0; I < Count; ++I) {
      const double From = I * Step, To = (I + 1) * Step;
      // The bound on Source keeps the index inside the image if rounding puts To slightly past the
      // end.
      for (int S = int(From); S < Source && S < To; ++S)
        Result[I].push_back({S, (std::min(To, S + 1.0) - std::max(From, double(S))) / Step});
    }
    return Result;
  };
  const auto Across = Weights(Image.width(), Width), Down = Weights(Image.height(), Height);
  QImage Result(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      // The weights along each axis add up to about 1, so the products WX * WY do too and the sums
      // need no division afterwards.
      double Red = 0, Green = 0, Blue = 0;
      for (const auto& [SY, WY] : Down[Y])
        for (const auto& [SX, WX] : Across[X]) {
          const QRgb Pixel = Image.pixel(SX, SY);
          Red += WX * WY * qRed(Pixel);
          Green += WX * WY * qGreen(Pixel);
          Blue += WX * WY * qBlue(Pixel);
        }
      Result.setPixel(X, Y, qRgb(int(Red + 0.5), int(Green + 0.5), int(Blue + 0.5)));
    }
  return Result;
}

// The JPEG (or, named .png, PNG) file File decoded; a null image with Problem set when it
// cannot be.
QImage DecodeFile(const std::filesystem::path& File, std::string& Problem) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<Byte> Data{std::istreambuf_iterator<char>(In),
                               std::istreambuf_iterator<char>()};
  // The iterators read the stream's buffer directly, so reaching the end does not set the fail
  // state; a file that did not open does.
  if (!In) {
    Problem = "cannot be read";
    return QImage();
  }
  if (File.extension() == ".png") {
    const QImage Image = QImage::fromData(Data.data(), static_cast<int>(Data.size()), "PNG");
    if (Image.isNull()) Problem = "not a PNG image";
    return Image.convertToFormat(QImage::Format_RGB32);
  }
  try {
    TJPEGWarnings Warnings;
    QImage Image = DecodeJPEG(Data.data(), Data.size(), false, &Warnings);
    // A damaged JPEG yields both a problem and its image: loading the page is reported as failed,
    // yet the later checks can still examine its pixels.
    if (Warnings.Count > 0) Problem = "damaged: " + WideToUtf8(Warnings.First);
    return Image;
  } catch (const Exception& E) {
    Problem = WideToUtf8(E.Message());
  }
  return QImage();
}

bool Near(QRgb Pixel, const TRegion& Region, int Tolerance) {
  return std::abs(qRed(Pixel) - Region.Red) <= Tolerance &&
         std::abs(qGreen(Pixel) - Region.Green) <= Tolerance &&
         std::abs(qBlue(Pixel) - Region.Blue) <= Tolerance;
}

class TChecker {
 public:
  explicit TChecker(std::filesystem::path AFolder) : FFolder(std::move(AFolder)) {}
  bool Failed() const { return FFailed; }

  // Runs one CHECK; false when it is not of a known form.
  bool Run(const std::string& Check) {
    const size_t Equals = Check.find('=');
    // The result says whether the check was understood, not whether it held, so a failed check
    // still returns true and the run goes on.
    if (Equals == std::string::npos) return OpenPage(Check), true;
    const std::string Kind = Check.substr(0, Equals), Value = Check.substr(Equals + 1);
    if (Kind == "missing") return Report(!std::filesystem::exists(FFolder / Value), Check), true;
    if (Kind == "files") return CountFiles(Value, Check);
    // The remaining kinds need a current page, so using one before naming a page is a usage error.
    // A page that failed to load still counts as named.
    if (FPageName.empty()) return false;
    const std::string OnThisPage = FPageName + " " + Check;
    if (Kind == "size") return CheckSize(Value, OnThisPage);
    if (Kind == "photo") return CheckPhoto(Value, OnThisPage);
    TRegion Region;
    if (!ParseRegion(Value, Region)) return false;
    if (Kind == "colour") return Report(MeanIsNear(Region), OnThisPage), true;
    if (Kind == "ink") return Report(CountNear(Region, 60) >= 12, OnThisPage), true;
    return false;
  }

 private:
  void OpenPage(const std::string& Name) {
    FPageName = Name;
    std::string Problem;
    FPage = DecodeFile(FFolder / Name, Problem);
    Report(Problem.empty(), Name + (Problem.empty() ? "" : " (" + Problem + ")"));
  }

  // "L,T,R,B:N:FILE"; false when the check has another form.
  bool CheckPhoto(const std::string& Value, const std::string& Check) {
    TRegion Region;
    // %n stores the offset of the file name and is not counted in sscanf's result. Consumed stays
    // 0 if the colon before the name is missing; for 0,0,40,30:12:a.jpg it is 13.
    int Levels = 0, Consumed = 0;
    if (std::sscanf(Value.c_str(), "%d,%d,%d,%d:%d:%n", &Region.Left, &Region.Top, &Region.Right,
                    &Region.Bottom, &Levels, &Consumed) != 5 ||
        Consumed == 0 || Region.Left >= Region.Right || Region.Top >= Region.Bottom)
      return false;
    std::string Problem;
    // The photo's path is taken as given, not relative to FFolder.
    const QImage Photo = DecodeFile(Value.substr(Consumed), Problem);
    if (Photo.isNull() || !OnPage(Region)) {
      Report(false, Check + " (" + (Problem.empty() ? "off the page" : Problem) + ")");
      return true;
    }
    const QImage Expected =
        AreaAverage(Photo, Region.Right - Region.Left, Region.Bottom - Region.Top);
    double Sums[3] = {0, 0, 0};
    for (int Y = 0; Y < Expected.height(); ++Y)
      for (int X = 0; X < Expected.width(); ++X) {
        const QRgb Is = FPage.pixel(Region.Left + X, Region.Top + Y), Was = Expected.pixel(X, Y);
        Sums[0] += std::abs(qRed(Is) - qRed(Was));
        Sums[1] += std::abs(qGreen(Is) - qGreen(Was));
        Sums[2] += std::abs(qBlue(Is) - qBlue(Was));
      }
    const double Count = double(Expected.width()) * Expected.height();
    char Means[64];
    std::snprintf(Means, sizeof Means, " (means %.1f %.1f %.1f)", Sums[0] / Count,
                  Sums[1] / Count, Sums[2] / Count);
    // The worst channel decides, so a strong shift in one colour cannot hide behind two that
    // match.
    Report(std::max({Sums[0], Sums[1], Sums[2]}) / Count <= Levels, Check + Means);
    return true;
  }

  bool CheckSize(const std::string& Value, const std::string& Check) {
    int Width = 0, Height = 0;
    char Tail = 0;
    if (std::sscanf(Value.c_str(), "%dx%d%c", &Width, &Height, &Tail) != 2) return false;
    // A page that could not be decoded is a null image and shows here as 0x0.
    Report(FPage.width() == Width && FPage.height() == Height,
           Check + " (is " + std::to_string(FPage.width()) + "x" +
               std::to_string(FPage.height()) + ")");
    return true;
  }

  bool CountFiles(const std::string& Value, const std::string& Check) {
    char* End = nullptr;
    const long Expected = std::strtol(Value.c_str(), &End, 10);
    // strtol stops at the first character it cannot use, so End must be at the terminator; empty
    // text would pass that test and is refused separately.
    if (Value.empty() || *End != 0) return false;
    long Count = 0;
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the check then fails. Subfolders are neither counted nor entered.
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator(FFolder, Error))
      if (Entry.is_regular_file()) ++Count;
    Report(!Error && Count == Expected, Check + " (holds " + std::to_string(Count) + ")");
    return true;
  }

  // Pixels of the region that lie on the page; a region partly off the page fails.
  bool OnPage(const TRegion& Region) const {
    // Right and Bottom may equal the page size because they are exclusive.
    return !FPage.isNull() && Region.Left >= 0 && Region.Top >= 0 &&
           Region.Right <= FPage.width() && Region.Bottom <= FPage.height();
  }

  bool MeanIsNear(const TRegion& Region) const {
    if (!OnPage(Region)) return false;
    long long Red = 0, Green = 0, Blue = 0;
    for (int Y = Region.Top; Y < Region.Bottom; ++Y)
      for (int X = Region.Left; X < Region.Right; ++X) {
        const QRgb Pixel = FPage.pixel(X, Y);
        Red += qRed(Pixel);
        Green += qGreen(Pixel);
        Blue += qBlue(Pixel);
      }
    // Widened before multiplying so that a large region cannot overflow int. ParseRegion has
    // refused empty regions, so Count is above zero. The divisions drop the fraction: a mean of
    // 127.9 counts as 127.
    const long long Count =
        static_cast<long long>(Region.Right - Region.Left) * (Region.Bottom - Region.Top);
    return Near(qRgb(int(Red / Count), int(Green / Count), int(Blue / Count)), Region, 40);
  }

  int CountNear(const TRegion& Region, int Tolerance) const {
    // Zero is below the minimum Run asks for, so a region off the page fails the ink check.
    if (!OnPage(Region)) return 0;
    int Count = 0;
    for (int Y = Region.Top; Y < Region.Bottom; ++Y)
      for (int X = Region.Left; X < Region.Right; ++X)
        if (Near(FPage.pixel(X, Y), Region, Tolerance)) ++Count;
    return Count;
  }

  bool Report(bool Holds, const std::string& What) {
    std::printf("%-6s %s\n", Holds ? "ok" : "FAILED", What.c_str());
    // The flag is not cleared by later successes, so one failure decides the exit status.
    if (!Holds) FFailed = true;
    return Holds;
  }

  std::filesystem::path FFolder;
  std::string FPageName;
  QImage FPage;
  bool FFailed = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) == "--help") {
    std::fputs(Usage, argc < 3 ? stderr : stdout);
    return argc < 3 ? 2 : 0;
  }
  TChecker Checker(argv[1]);
  for (int I = 2; I < argc; ++I) {
    // Stops at the first unreadable check with status 2, even if earlier checks failed; those
    // after it do not run.
    if (!Checker.Run(argv[I])) {
      std::fprintf(stderr, "checkpages: cannot read the check '%s'\n\n%s", argv[I], Usage);
      return 2;
    }
  }
  return Checker.Failed() ? 1 : 0;
}
