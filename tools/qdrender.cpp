// qdrender: enhanced metafiles to JPEG or PNG pages through the document engine. Each metafile
// is converted into the items of a page of its picture frame's size and written as OUT/NAME.jpg
// (or .png); a
// file that cannot be read is reported with the reason and the others are still rendered.
#include <QColor>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emf_reader.h"
#include "qdJPEGEng.h"
#include "qdPNGEng.h"
#include "resourcelimits.h"
#include "screen.h"
#include "sysutils.h"

namespace {

// The help text; the page pixel limit's default is filled in where %1 stands.
constexpr const char* UsageTemplate =
    "Usage: qdrender [options] FILE.emf... -o OUT\n"
    "\n"
    "Renders each enhanced metafile on a page the size of its picture frame and writes the page\n"
    "as a JPEG (or PNG) file in the folder OUT (created when missing), named after the\n"
    "metafile: OUT/NAME.jpg (OUT/NAME.png). The frame is measured at the screen's resolution (96 pixels per inch, or\n"
    "QD_SCREEN_PPI) unless another size is chosen.\n"
    "\n"
    "  -o, --output OUT      the folder that receives the pages (required)\n"
    "  --dpi N               measure the frame at N pixels per inch (from 1 to 10000)\n"
    "  --scale F             scale the pages by F (greater than 0, at most 100); default 1\n"
    "  --width W             pages W pixels wide, their height keeping the frame's aspect\n"
    "  --height H            pages H pixels high, likewise; with --width, exactly W x H\n"
    "  --max-pixels N        refuse pages of more than N pixels (overrides QD_LIMIT_PAGE_PIXELS)\n"
    "  --format jpeg|png     the pages' file format; default jpeg\n"
    "  --compression N       PNG compression level from 0 (fastest) to 9 (smallest); default 6\n"
    "  --quality N           JPEG quality from 1 to 100; default 90\n"
    "  --progressive         write progressive JPEG files\n"
    "  --chroma 444|422|420  colour kept for every pixel (444), every pair of pixels side by\n"
    "                        side (422) or every 2 x 2 pixels (420, the smallest files);\n"
    "                        default 420. Use 444 for thin coloured lines and small coloured\n"
    "                        text, which 420 turns towards grey\n"
    "  --background COLOUR   page colour: a name (white, black, ...) or #RRGGBB; default white\n"
    "  --help                show this text\n"
    "\n"
    "A page larger than the limit on pixels of a page (%1 unless the environment variable\n"
    "QD_LIMIT_PAGE_PIXELS or --max-pixels sets another) is refused and nothing is written for\n"
    "its file. A file with a bad record gets a page of what the records before the bad one draw;\n"
    "the record (its number, type and byte offset) is reported. A file cut short (its header\n"
    "counts more bytes than it has) is rendered as far as its records are whole, with a warning.\n"
    "\n"
    "The exit status is 0 when every file was rendered (warnings included), 1 when a file could\n"
    "not be rendered, was refused or held a bad record, 2 for a usage error (a bad option, or\n"
    "a QD_LIMIT_ variable that holds no whole number).\n"
    "\n"
    "Examples:\n"
    "  qdrender drawing.emf -o pages\n"
    "  qdrender --dpi 300 --quality 80 charts/*.emf -o /tmp/charts\n"
    "  qdrender --width 800 scans/*.emf -o thumbnails\n"
    "  qdrender --chroma 444 diagram.emf -o pages\n"
    "  qdrender --format png diagram.emf -o pages\n";

struct TOptions {
  std::vector<std::string> Files;
  std::string Output;
  bool PNG = false;
  int Compression = 6;
  int Quality = 90;
  bool Progressive = false;
  double Scale = 0;  // 0: not given (1)
  double Dpi = 0;    // 0: not given (the screen's)
  int32_t Width = 0, Height = 0;  // 0: not given
  TJPEGChromaSubsampling Chroma = jcs420;
  TColor Background = clWhite;
};

std::string Usage() {
  std::string Text = UsageTemplate;
  Text.replace(Text.find("%1"), 2, std::to_string(ResourceLimitInfo(rlPagePixels).Default));
  return Text;
}

int UsageError(const std::string& Message) {
  std::fprintf(stderr, "qdrender: %s\n\n%s", Message.c_str(), Usage().c_str());
  return 2;
}

// The message for a terminal: the platform's line breaks as plain new lines.
std::string ForTerminal(const std::u16string& Message) {
  std::string Result;
  for (char C : WideToUtf8(Message))
    if (C != '\r') Result += C;
  return Result;
}

bool ParseNumber(const std::string& Text, double& Value) {
  char* End = nullptr;
  Value = std::strtod(Text.c_str(), &End);
  return !Text.empty() && End != nullptr && *End == '\0';
}

// Fills Options from the command line; returns an exit status to stop with, or -1 to go on.
int ParseOptions(int argc, char** argv, TOptions& Options) {
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    const bool HasValue = I + 1 < argc;
    if (Arg == "--help" || Arg == "-h") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    } else if (Arg == "--progressive") {
      Options.Progressive = true;
    } else if ((Arg == "-o" || Arg == "--output") && HasValue) {
      Options.Output = argv[++I];
    } else if (Arg == "--format" && HasValue) {
      const std::string Value = argv[++I];
      if (Value != "jpeg" && Value != "png")
        return UsageError("unknown format '" + Value + "' (jpeg or png)");
      Options.PNG = Value == "png";
    } else if (Arg == "--compression" && HasValue) {
      double Level = 0;
      if (!ParseNumber(argv[++I], Level) || Level < 0 || Level > 9 || Level != static_cast<int>(Level))
        return UsageError(std::string("bad compression level '") + argv[I] + "' (0 to 9)");
      Options.Compression = static_cast<int>(Level);
    } else if (Arg == "--quality" && HasValue) {
      double Q = 0;
      if (!ParseNumber(argv[++I], Q) || Q < 1 || Q > 100 || Q != static_cast<int>(Q))
        return UsageError("the quality must be a whole number from 1 to 100");
      Options.Quality = static_cast<int>(Q);
    } else if (Arg == "--chroma" && HasValue) {
      const std::string Value = argv[++I];
      if (Value == "444")
        Options.Chroma = jcs444;
      else if (Value == "422")
        Options.Chroma = jcs422;
      else if (Value == "420")
        Options.Chroma = jcs420;
      else
        return UsageError("the chroma sampling must be 444, 422 or 420");
    } else if (Arg == "--scale" && HasValue) {
      if (!ParseNumber(argv[++I], Options.Scale) || !(Options.Scale > 0) || Options.Scale > 100)
        return UsageError("the scale must be a number greater than 0 (at most 100)");
    } else if (Arg == "--dpi" && HasValue) {
      if (!ParseNumber(argv[++I], Options.Dpi) || !(Options.Dpi >= 1) || Options.Dpi > 10000)
        return UsageError("the resolution must be a number from 1 to 10000 (pixels per inch)");
    } else if ((Arg == "--width" || Arg == "--height") && HasValue) {
      double Pixels = 0;
      if (!ParseNumber(argv[++I], Pixels) || Pixels < 1 || Pixels > 1e6 ||
          Pixels != static_cast<int32_t>(Pixels))
        return UsageError("the " + Arg.substr(2) + " must be a whole number of pixels from 1 to 1000000");
      (Arg == "--width" ? Options.Width : Options.Height) = static_cast<int32_t>(Pixels);
    } else if (Arg == "--max-pixels" && HasValue) {
      int64_t Limit = 0;
      if (!ParseResourceLimit(rlPagePixels, argv[++I], Limit))
        return UsageError("the pixel limit must be a whole number from 1 to " +
                          std::to_string(ResourceLimitInfo(rlPagePixels).Maximum));
      SetResourceLimit(rlPagePixels, Limit);
    } else if (Arg == "--background" && HasValue) {
      const QColor Colour(QString::fromUtf8(argv[++I]));
      if (!Colour.isValid()) return UsageError(std::string("unknown colour '") + argv[I] + "'");
      Options.Background = static_cast<TColor>(Colour.red() | (Colour.green() << 8) |
                                               (Colour.blue() << 16));
    } else if (!Arg.empty() && Arg[0] == '-') {
      return UsageError("unknown or incomplete option '" + Arg + "'");
    } else {
      Options.Files.push_back(Arg);
    }
  }
  if (Options.Files.empty()) return UsageError("no metafile given");
  if (Options.Output.empty()) return UsageError("no output folder given (-o OUT)");
  if ((Options.Width > 0 || Options.Height > 0) && (Options.Dpi > 0 || Options.Scale > 0))
    return UsageError("--width and --height set the size themselves: give no --dpi or --scale with them");
  return -1;
}

// The page file's name without extension: the metafile's name in the output folder, made
// unique within one run.
std::u16string PageName(const std::u16string& Folder, const std::u16string& File,
                        std::set<std::u16string>& Used) {
  std::u16string Base = ChangeFileExt(ExtractFileName(File), u"");
  if (Base.empty()) Base = u"page";
  std::u16string Name = Base;
  for (int N = 2; !Used.insert(Name).second; ++N) Name = Base + u"-" + IntToStr(N);
  return Folder + (Folder.back() == u'/' ? u"" : u"/") + Name;
}

// The page's size in pixels: the box of --width and --height (one alone keeps the frame's
// aspect), or the frame at the resolution asked for (the screen's unless --dpi gives one) times
// the scale. Each side is from one pixel to the largest int, whatever the frame claims.
struct TPageSize {
  int64_t Width, Height;
};
TPageSize PageSize(const TOptions& Options, const TEnhMetaFile::TInches& Frame) {
  const double Aspect = Frame.Width / Frame.Height;
  double Width = Options.Width, Height = Options.Height;
  if (Options.Width > 0 || Options.Height > 0) {
    if (Options.Width == 0) Width = Height * Aspect;
    if (Options.Height == 0) Height = Width / Aspect;
  } else {
    const double Dpi = (Options.Dpi > 0 ? Options.Dpi : Screen->GetPixelsPerInch()) *
                       (Options.Scale > 0 ? Options.Scale : 1.0);
    Width = Frame.Width * Dpi;
    Height = Frame.Height * Dpi;
  }
  auto Side = [](double Pixels) {
    return static_cast<int64_t>(std::clamp(std::nearbyint(Pixels), 1.0, double(INT32_MAX)));
  };
  return TPageSize{Side(Width), Side(Height)};
}

// How one file went: the page written (empty when none), a bad record that ended the
// conversion (the page then holds what the records before it drew), a warning.
struct TOutcome {
  std::u16string Written;
  std::u16string BadRecord;
  std::u16string Warning;
};

// The engine of the format asked for, with its format's settings.
std::unique_ptr<TqdRasterFileEngine> MakeEngine(const TOptions& Options) {
  if (Options.PNG) {
    auto Engine = std::make_unique<TqdPNGEngine>(nullptr);
    Engine->SetCompressionLevel(Options.Compression);
    return Engine;
  }
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->SetQuality(static_cast<TJPEGQualityRange>(Options.Quality));
  Engine->SetProgressiveEncoding(Options.Progressive);
  Engine->SetChromaSubsampling(Options.Chroma);
  return Engine;
}

// Renders one metafile, or raises with the reason when no page can be made.
TOutcome RenderFile(const TOptions& Options, const std::u16string& File,
                    const std::u16string& PageBase) {
  TMetafile Metafile;
  Metafile.LoadFromFile(File);
  const TEnhMetaFile& Data = *Metafile.GetHandle();
  const TEnhMetaFile::TInches Frame = Data.FrameInches();
  if (!(Frame.Width > 0) || !(Frame.Height > 0))
    RaiseError(EInvalidGraphic(u"the picture has no size"));
  const TPageSize Size = PageSize(Options, Frame);
  const int64_t Pixels = Size.Width * Size.Height;
  if (Pixels > GetResourceLimit(rlPagePixels))
    RaiseError(EOutOfResources(LimitMessage(
        rlPagePixels,
        u"the page would have " + IntToStr(Size.Width) + u" x " + IntToStr(Size.Height) +
            u" = " + IntToStr(Pixels) + u" pixels",
        u"--max-pixels")));

  // The items are made in pixels of the device the metafile was drawn for, on a page of its
  // frame there; the engine's scale then brings that page to the size chosen.
  const RECT Device = Data.FramePixels();
  const double DeviceWidth = std::max(double(Device.Right) - Device.Left, 1.0);
  const double DeviceHeight = std::max(double(Device.Bottom) - Device.Top, 1.0);
  const std::unique_ptr<TqdRasterFileEngine> EnginePtr = MakeEngine(Options);
  TqdRasterFileEngine& Engine = *EnginePtr;
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muPixels);
  TqdPageSettings* Page = Engine.GetPage();
  Page->SetPaperSize(Custom);
  Page->SetWidth(DeviceWidth);
  Page->SetHeight(DeviceHeight);
  Page->SetLeftMargin(0);
  Page->SetTopMargin(0);
  Page->SetRightMargin(0);
  Page->SetBottomMargin(0);
  Engine.SetBackgroundColor(Options.Background);
  Engine.SetScaleX(double(Size.Width) / DeviceWidth);
  Engine.SetScaleY(double(Size.Height) / DeviceHeight);
  Engine.SetOnNeedFileName([&PageBase](TqdCustomDocumentEngine*, std::u16string& FileName,
                                       int32_t) { FileName = PageBase; });
  TOutcome Outcome;
  if (Data.Truncated())
    Outcome.Warning = u"the file ends after " + IntToStr(int64_t(Data.Bytes().size())) +
                      u" of the " + IntToStr(int64_t(Data.Header().Bytes)) +
                      u" bytes its header counts; rendered as far as its records are whole";
  Engine.BeginDoc();
  // The picture's frame becomes the page: its top-left corner goes to the page's origin. A bad
  // record ends the conversion; what the records before it made is still written.
  try {
    Engine.PlayMetafile(-double(Device.Left), -double(Device.Top), &Metafile);
  } catch (const Exception& E) {
    Outcome.BadRecord = E.Message();
  }
  Engine.EndDoc();
  Outcome.Written = PageBase + u"." + Engine.GetFileExtension();
  return Outcome;
}

// The libraries' own diagnostics (a decoder's complaint about an embedded picture) are not
// the tool's messages; each file's outcome is reported once, by the tool.
void QuietMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtFatalMsg) std::fprintf(stderr, "qdrender: %s\n", Message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietMessages);
  TOptions Options;
  if (const int Status = ParseOptions(argc, argv, Options); Status >= 0) return Status;
  // A limit's variable that holds no number is a usage error, unless an option replaced it.
  try {
    CheckResourceLimits();
  } catch (const ELimitError& E) {
    std::fprintf(stderr, "qdrender: %s\n", WideToUtf8(E.Message()).c_str());
    return 2;
  }
  const std::u16string Folder = Utf8ToWide(Options.Output);
  std::error_code Error;
  if (!DirectoryExists(Folder) && !std::filesystem::create_directories(Options.Output, Error)) {
    std::fprintf(stderr, "qdrender: cannot create the folder '%s'\n", Options.Output.c_str());
    return 1;
  }
  std::set<std::u16string> Used;
  const size_t Count = Options.Files.size();
  size_t Failed = 0;
  for (size_t I = 0; I < Count; ++I) {
    const std::string& File = Options.Files[I];
    if (Count > 1) std::fprintf(stderr, "qdrender: [%zu/%zu] %s\n", I + 1, Count, File.c_str());
    const std::u16string PageBase = PageName(Folder, Utf8ToWide(File), Used);
    try {
      const TOutcome Outcome = RenderFile(Options, Utf8ToWide(File), PageBase);
      if (!Outcome.Warning.empty())
        std::fprintf(stderr, "qdrender: %s: warning: %s\n", File.c_str(),
                     ForTerminal(Outcome.Warning).c_str());
      if (!Outcome.BadRecord.empty()) {
        ++Failed;
        std::fprintf(stderr, "qdrender: %s: %s; the page shows what the records before it draw\n",
                     File.c_str(), ForTerminal(Outcome.BadRecord).c_str());
      }
      std::printf("%s\n", WideToUtf8(Outcome.Written).c_str());
      std::fflush(stdout);
    } catch (const Exception& E) {
      ++Failed;
      std::fprintf(stderr, "qdrender: %s: %s\n", File.c_str(), ForTerminal(E.Message()).c_str());
    } catch (const std::exception& E) {
      ++Failed;
      std::fprintf(stderr, "qdrender: %s: %s\n", File.c_str(), E.what());
    }
  }
  if (Count > 1 && Failed > 0)
    std::fprintf(stderr, "qdrender: %zu of %zu files failed\n", Failed, Count);
  return Failed == 0 ? 0 : 1;
}
