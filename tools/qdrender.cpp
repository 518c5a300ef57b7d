// qdrender: enhanced metafiles to JPEG pages through the document engine. Each metafile is
// converted into the items of a page of its own size and written as OUT/NAME.jpg; a file that
// cannot be read is reported with the reason and the others are still rendered.
#include <QColor>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "emf_reader.h"
#include "qdJPEGEng.h"
#include "sysutils.h"

namespace {

constexpr const char* Usage =
    "Usage: qdrender [options] FILE.emf... -o OUT\n"
    "\n"
    "Renders each enhanced metafile on a page of its own size and writes the page as a JPEG\n"
    "file in the folder OUT (created when missing), named after the metafile: OUT/NAME.jpg.\n"
    "\n"
    "  -o, --output OUT      the folder that receives the pages (required)\n"
    "  --quality N           JPEG quality from 1 to 100; default 90\n"
    "  --progressive         write progressive JPEG files\n"
    "  --chroma 444|422|420  colour kept for every pixel (444), every pair of pixels side by\n"
    "                        side (422) or every 2 x 2 pixels (420, the smallest files);\n"
    "                        default 420. Use 444 for thin coloured lines and small coloured\n"
    "                        text, which 420 turns towards grey\n"
    "  --scale F             scale the pages by F (greater than 0); default 1\n"
    "  --background COLOUR   page colour: a name (white, black, ...) or #RRGGBB; default white\n"
    "  --help                show this text\n"
    "\n"
    "The exit status is 0 when every file was rendered, 1 when some failed, 2 for a usage error.\n"
    "\n"
    "Examples:\n"
    "  qdrender drawing.emf -o pages\n"
    "  qdrender --scale 2 --quality 80 charts/*.emf -o /tmp/charts\n"
    "  qdrender --chroma 444 diagram.emf -o pages\n";

// A page larger than this (in output pixels) is refused rather than allocated.
constexpr double MaxPagePixels = 200e6;

struct TOptions {
  std::vector<std::string> Files;
  std::string Output;
  int Quality = 90;
  bool Progressive = false;
  TJPEGChromaSubsampling Chroma = jcs420;
  double Scale = 1.0;
  TColor Background = clWhite;
};

int UsageError(const std::string& Message) {
  std::fprintf(stderr, "qdrender: %s\n\n%s", Message.c_str(), Usage);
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
      std::fputs(Usage, stdout);
      return 0;
    } else if (Arg == "--progressive") {
      Options.Progressive = true;
    } else if ((Arg == "-o" || Arg == "--output") && HasValue) {
      Options.Output = argv[++I];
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

// Renders one metafile; returns the name written, or raises with the reason.
std::u16string RenderFile(const TOptions& Options, const std::u16string& File,
                          const std::u16string& PageBase) {
  TMetafile Metafile;
  Metafile.LoadFromFile(File);
  const int32_t Width = Metafile.GetWidth(), Height = Metafile.GetHeight();
  if (Width <= 0 || Height <= 0) RaiseError(EInvalidGraphic(u"the picture has no size"));
  if (double(Width) * Height * Options.Scale * Options.Scale > MaxPagePixels)
    RaiseError(EInvalidGraphic(u"the page would be too large (" + IntToStr(Width) + u" x " +
                               IntToStr(Height) + u" pixels)"));

  TqdJPEGEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muPixels);
  TqdPageSettings* Page = Engine.GetPage();
  Page->SetPaperSize(Custom);
  Page->SetWidth(Width);
  Page->SetHeight(Height);
  Page->SetLeftMargin(0);
  Page->SetTopMargin(0);
  Page->SetRightMargin(0);
  Page->SetBottomMargin(0);
  Engine.SetBackgroundColor(Options.Background);
  Engine.SetQuality(static_cast<TJPEGQualityRange>(Options.Quality));
  Engine.SetProgressiveEncoding(Options.Progressive);
  Engine.SetChromaSubsampling(Options.Chroma);
  Engine.SetScaleX(Options.Scale);
  Engine.SetScaleY(Options.Scale);
  Engine.SetOnNeedFileName([&PageBase](TqdCustomDocumentEngine*, std::u16string& FileName,
                                       int32_t) { FileName = PageBase; });
  Engine.BeginDoc();
  // The picture's frame becomes the page: its top-left corner goes to the page's origin.
  const RECT Frame = Metafile.GetHandle()->FramePixels();
  Engine.PlayMetafile(-Frame.Left, -Frame.Top, &Metafile);
  Engine.EndDoc();
  return PageBase + u"." + Engine.GetFileExtension();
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
      const std::u16string Written = RenderFile(Options, Utf8ToWide(File), PageBase);
      std::printf("%s\n", WideToUtf8(Written).c_str());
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
