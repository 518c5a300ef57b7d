// qdrender: enhanced metafiles to JPEG, PNG or PDF pages through the document engine. Each
// metafile is converted into the items of a page of its picture frame's size and written as
// OUT/NAME.jpg (or .png, .pdf); a
// file that cannot be read is reported with the reason and the others are still rendered.
// Several files are rendered at once in worker processes (renderjobs.h).
#include <QColor>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

#include <qd/emf_reader.h>
#include <qd/heap.h>
#include <qd/parallel.h>
#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>
#include <qd/qdVersion.h>
#include <qd/resourcelimits.h>
#include <qd/screen.h>
#include <qd/sysutils.h>
#include "inputfiles.h"
#include "outputfolder.h"
#include "pagenames.h"
#include "renderjobs.h"
#include "renderoptions.h"
#include "toolkitmessages.h"

namespace {

// The help text; the limits' defaults are filled in where %1, %2 and %3 stand.
constexpr const char* UsageTemplate =
    "Usage: qdrender [options] FILE.emf... -o OUT\n"
    "\n"
    "Renders each enhanced metafile on a page the size of its picture frame and writes the page\n"
    "as a JPEG (or PNG, or PDF) file in the folder OUT (created when missing), named after the\n"
    "metafile: OUT/NAME.jpg (OUT/NAME.png, OUT/NAME.pdf), and prints each page's name. The frame is measured\n"
    "at the screen's resolution (96 pixels per inch, or QD_SCREEN_PPI) unless another size is\n"
    "chosen. FILE '-' reads a metafile from the standard input (its page is named stdin).\n"
    "\n"
    "  -o, --output OUT      the folder that receives the pages (required); '-' writes the page\n"
    "                        to the standard output (one metafile only)\n"
    "  -r, --recursive       walk the folders given for metafiles (*.emf in any case, sorted by\n"
    "                        name; a folder reached again through a link is walked once)\n"
    "  --dpi N               measure the frame at N pixels per inch (from 1 to 10000)\n"
    "  --scale F             scale the pages by F (greater than 0, at most 100); default 1\n"
    "  --width W             pages W pixels wide, their height keeping the frame's aspect\n"
    "  --height H            pages H pixels high, likewise; with --width, exactly W x H\n"
    "  --max-pixels N        refuse pages of more than N pixels (overrides QD_LIMIT_PAGE_PIXELS)\n"
    "  --format jpeg|png|pdf the pages' file format; default jpeg. A PDF page keeps text,\n"
    "                        shapes and pictures as they are drawn, at the frame's size\n"
    "  --single              with --format pdf: one PDF of all the metafiles, a page each,\n"
    "                        named after the first (OUT/NAME.pdf)\n"
    "  --compression N       PNG compression level from 0 (fastest) to 9 (smallest); default 6\n"
    "  --quality N           JPEG quality from 1 to 100; default 90\n"
    "  --progressive         write progressive JPEG files\n"
    "  --chroma 444|422|420  colour kept for every pixel (444), every pair of pixels side by\n"
    "                        side (422) or every 2 x 2 pixels (420, the smallest files);\n"
    "                        default 420. Use 444 for thin coloured lines and small coloured\n"
    "                        text, which 420 turns towards grey\n"
    "  --background COLOUR   page colour: a name (white, black, ...) or #RRGGBB; default white\n"
    "  --strict              treat a warning as an error: a file with one is not rendered\n"
    "  -j, --jobs N          render N files at once, each in a process of its own (from 1 to\n"
    "                        1024); default the machine's cores, or QD_THREADS\n"
    "  -q, --quiet           print errors only: no page names, warnings or progress\n"
    "  -v, --verbose         show the progress also when the standard error is no terminal\n"
    "  -h, --help            show this text\n"
    "  --version             show the version\n"
    "\n"
    "Options take their value as '--option VALUE' or '--option=VALUE' (short ones as '-j 4' or\n"
    "'-j4'); '--' ends the options, so a file named '-x.emf' is given as '-- -x.emf'. While\n"
    "several files are rendered, progress ([2/5] NAME) goes to the standard error when it is a\n"
    "terminal (or with --verbose).\n"
    "\n"
    "Pages whose names would clash - the same file given twice, files of one name in different\n"
    "folders, or names that differ in case only - are told apart in the order of the files: the\n"
    "first keeps its name, the next get -2, -3, ... (a.jpg, a-2.jpg). An existing page of the\n"
    "same name in OUT is replaced.\n"
    "\n"
    "A page larger than the limit on pixels of a page (%1 unless the environment variable\n"
    "QD_LIMIT_PAGE_PIXELS or --max-pixels sets another) is refused and nothing is written for\n"
    "its file. A file with a bad record gets a page of what the records before the bad one draw;\n"
    "the record (its number, type and byte offset) is reported. A file cut short (its header\n"
    "counts more bytes than it has) is rendered as far as its records are whole, with a warning.\n"
    "A bitmap inside it that does not decode is left out of the page, with a warning.\n"
    "A file is read by the sizes its records give and no further than its first bad record.\n"
    "\n"
    "Other limits keep any input from taking the machine, each set by an environment variable:\n"
    "QD_LIMIT_FILE_BYTES, the bytes of a metafile (default %2), and QD_LIMIT_IMAGE_PIXELS, the\n"
    "pixels of a bitmap inside one (default %3; a larger bitmap is a bad record).\n"
    "\n"
    "Files rendered at once share the memory: together their pages take at most half of the\n"
    "memory available when the run starts (8 bytes a pixel: the bitmap and the encoder's peak);\n"
    "a page that would go past it waits until others are done, and a page larger than that share\n"
    "is rendered alone. The pages, their names and the messages are those of -j 1, in the order\n"
    "of the files. Ctrl-C ends every worker; the folder keeps only whole pages.\n"
    "\n"
    "The exit status is 0 when every file was rendered (warnings included, unless --strict),\n"
    "1 when a file could not be rendered, was refused or held a bad record, or the output\n"
    "folder cannot be made or written (the message gives the system's reason), 2 for a usage\n"
    "error: a bad option, which is reported in one line, or a QD_LIMIT_ variable that holds no\n"
    "whole number.\n"
    "\n"
    "Examples:\n"
    "  qdrender drawing.emf -o pages\n"
    "  qdrender --dpi 300 --quality 80 charts/*.emf -o /tmp/charts\n"
    "  qdrender --width 800 scans/*.emf -o thumbnails\n"
    "  qdrender --chroma 444 diagram.emf -o pages\n"
    "  qdrender --format png diagram.emf -o pages\n"
    "  qdrender -r -q drawings -o pages\n"
    "  some-program | qdrender - -o - > page.jpg\n";

std::string Usage() {
  std::string Text = UsageTemplate;
  Text.replace(Text.find("%1"), 2, std::to_string(ResourceLimitInfo(rlPagePixels).Default));
  Text.replace(Text.find("%2"), 2, std::to_string(ResourceLimitInfo(rlFileBytes).Default));
  Text.replace(Text.find("%3"), 2, std::to_string(ResourceLimitInfo(rlImagePixels).Default));
  return Text;
}

// The message for a terminal: the platform's line breaks as plain new lines.
std::string ForTerminal(const std::u16string& Message) {
  std::string Result;
  for (char C : WideToUtf8(Message))
    if (C != '\r') Result += C;
  return Result;
}

// The page's size in pixels: the box of --width and --height (one alone keeps the frame's
// aspect), or the frame at the resolution asked for (the screen's unless --dpi gives one) times
// the scale. Each side is from one pixel to the largest int, whatever the frame claims.
struct TPageSize {
  int64_t Width, Height;
};
TPageSize PageSize(const TRenderOptions& Options, const TEnhMetaFile::TInches& Frame) {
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

// The pixels of File's page as its header tells, read without the records; 0 when the header
// cannot be read (rendering the file then says why).
int64_t PagePixelsFromHeader(const TRenderOptions& Options, const std::string& File) {
  if (File == "-") return 0;
  std::ifstream Stream(File, std::ios::binary);
  std::vector<Byte> Bytes(8);
  if (!Stream.read(reinterpret_cast<char*>(Bytes.data()), 8)) return 0;
  uint32_t Size = 0;
  std::memcpy(&Size, Bytes.data() + 4, 4);
  if (Size <= 8 || Size > (1u << 20)) return 0;
  Bytes.resize(Size);
  if (!Stream.read(reinterpret_cast<char*>(Bytes.data()) + 8, Size - 8)) return 0;
  try {
    const TEnhMetaFile Header(std::move(Bytes));
    const TEnhMetaFile::TInches Frame = Header.FrameInches();
    if (!(Frame.Width > 0) || !(Frame.Height > 0)) return 0;
    const TPageSize Page = PageSize(Options, Frame);
    return Page.Width * Page.Height;
  } catch (const Exception&) {
    return 0;
  }
}

// How one file went: the page written (empty when none), a bad record that ended the
// conversion (the page then holds what the records before it drew), the warnings.
struct TOutcome {
  std::u16string Written;
  std::u16string BadRecord;
  std::vector<std::u16string> Warnings;
};

// The engine of the format asked for, with its format's settings.
std::unique_ptr<TqdCustomGraphicsEngine> MakeEngine(const TRenderOptions& Options) {
  if (Options.Format == pfPDF) return std::make_unique<TqdPDFEngine>(nullptr);
  if (Options.Format == pfPNG) {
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

// A metafile read for its page, with its picture frame in the pixels of the device it was
// drawn for and the size of its page.
struct TPageSource {
  TMetafile Metafile;
  RECT Device{};
  TPageSize Size{};
  std::u16string Cut;  // why the file is short, when it is
};

// Reads one metafile for its page, or raises with the reason when no page can be made. Admit is
// called with the page's pixels before the page is drawn.
std::unique_ptr<TPageSource> ReadPageSource(const TRenderOptions& Options, const std::u16string& File,
                                            const std::vector<Byte>& StandardInput,
                                            const TAdmission& Admit) {
  auto Source = std::make_unique<TPageSource>();
  if (File == u"-") {
    TMemoryStream Stream;
    Stream.WriteBuffer(StandardInput.data(), int64_t(StandardInput.size()));
    Stream.SetPosition(0);
    Source->Metafile.LoadFromStream(&Stream);
  } else {
    Source->Metafile.LoadFromFile(File);
  }
  const TEnhMetaFile& Data = *Source->Metafile.GetHandle();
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
  Source->Device = Data.FramePixels();
  Source->Size = Size;
  if (Data.Truncated())
    Source->Cut = u"the file ends after " + IntToStr(int64_t(Data.Bytes().size())) + u" of the " +
                  IntToStr(int64_t(Data.Header().Bytes)) + u" bytes its header counts";
  if (!Source->Cut.empty() && Options.Strict) RaiseError(EInvalidGraphic(Source->Cut));
  Admit(Pixels);
  return Source;
}

// The engine's settings for the pages of every file: no dialog, nothing opened, pixels, no
// margins, the background; all pages named Name.
void SetUpEngine(TqdCustomGraphicsEngine& Engine, const TRenderOptions& Options, const std::u16string& Name) {
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.SetMeasurementUnit(muPixels);
  TqdPageSettings* Page = Engine.GetPage();
  Page->SetPaperSize(Custom);
  Page->SetLeftMargin(0);
  Page->SetTopMargin(0);
  Page->SetRightMargin(0);
  Page->SetBottomMargin(0);
  Engine.SetBackgroundColor(Options.Background);
  Engine.SetOnNeedFileName([Name](TqdCustomDocumentEngine*, std::u16string& FileName, int32_t) { FileName = Name; });
}

// The items are made in pixels of the device the metafile was drawn for, on a page of its
// frame there; the engine's scale then brings that page to the size chosen. Sets the page that
// the next BeginDoc or NewPage starts.
void SetUpPage(TqdCustomGraphicsEngine& Engine, const TPageSource& Source) {
  const double DeviceWidth = std::max(double(Source.Device.Right) - Source.Device.Left, 1.0);
  const double DeviceHeight = std::max(double(Source.Device.Bottom) - Source.Device.Top, 1.0);
  Engine.GetPage()->SetWidth(DeviceWidth);
  Engine.GetPage()->SetHeight(DeviceHeight);
  Engine.SetScaleX(double(Source.Size.Width) / DeviceWidth);
  Engine.SetScaleY(double(Source.Size.Height) / DeviceHeight);
}

// What the import passed over in the document so far (a bitmap left out), as one warning;
// empty when nothing.
std::u16string ImportDamage(TqdCustomGraphicsEngine& Engine) {
  const int32_t Count = Engine.GetImportWarnings();
  if (Count == 0) return u"";
  return Engine.GetImportWarning() + (Count > 1 ? u" (" + IntToStr(Count) + u" warnings in all)" : u"");
}

// Plays the metafile on the engine's current page. The picture's frame becomes the page: its
// top-left corner goes to the page's origin. A bad record ends the conversion; what the records
// before it made stays on the page.
void PlaySource(TqdCustomGraphicsEngine& Engine, TPageSource& Source, TOutcome& Outcome) {
  try {
    Engine.PlayMetafile(-double(Source.Device.Left), -double(Source.Device.Top), &Source.Metafile);
  } catch (const Exception& E) {
    Outcome.BadRecord = E.Message();
  }
  // A file is read no further than its first bad record, so only a file without one is cut.
  if (!Source.Cut.empty() && Outcome.BadRecord.empty())
    Outcome.Warnings.push_back(Source.Cut + u"; rendered as far as its records are whole");
}

// Renders one metafile, or raises with the reason when no page can be made. Admit is called
// with the page's pixels before the page is drawn.
TOutcome RenderFile(const TRenderOptions& Options, const std::u16string& File,
                    const std::vector<Byte>& StandardInput, const std::u16string& PageBase,
                    const TAdmission& Admit) {
  const std::unique_ptr<TPageSource> Source = ReadPageSource(Options, File, StandardInput, Admit);
  const std::unique_ptr<TqdCustomGraphicsEngine> EnginePtr = MakeEngine(Options);
  TqdCustomGraphicsEngine& Engine = *EnginePtr;
  SetUpEngine(Engine, Options, PageBase);
  SetUpPage(Engine, *Source);
  TOutcome Outcome;
  Engine.BeginDoc();
  PlaySource(Engine, *Source, Outcome);
  // Damage the import passed over (a bitmap left out); with --strict it fails the file, and
  // the page is not written.
  if (const std::u16string Damage = ImportDamage(Engine); !Damage.empty()) {
    if (Options.Strict) {
      Engine.SetAbortCreation(true);
      Engine.EndDoc();
      RaiseError(EInvalidGraphic(Damage));
    }
    Outcome.Warnings.push_back(Damage);
  }
  Engine.EndDoc();
  Outcome.Written = PageBase + u"." + Engine.GetFileExtension();
  return Outcome;
}

// The start of each message about File.
std::string MessagePrefix(const std::string& File) {
  return "qdrender: " + (File == "-" ? "standard input" : File) + ": ";
}

// The lines that tell how a file went: its warnings (none with --quiet) and its bad record.
std::string OutcomeMessages(const TRenderOptions& Options, const std::string& Prefix,
                            const TOutcome& Outcome) {
  std::string Lines;
  if (!Options.Quiet)
    for (const std::u16string& Warning : Outcome.Warnings)
      Lines += Prefix + "warning: " + ForTerminal(Warning) + "\n";
  if (!Outcome.BadRecord.empty())
    Lines += Prefix + ForTerminal(Outcome.BadRecord) + "; the page shows what the records before it draw\n";
  return Lines;
}

// Renders one metafile and says how it went, in lines for the terminal.
TJobResult ConvertFile(const TRenderOptions& Options, const std::string& File,
                       const std::vector<Byte>& StandardInput, const std::u16string& PageBase,
                       const TAdmission& Admit) {
  TJobResult Result;
  const std::string Prefix = MessagePrefix(File);
  try {
    const TOutcome Outcome =
        RenderFile(Options, FileNameFromBytes(File), StandardInput, PageBase, Admit);
    Result.Err = OutcomeMessages(Options, Prefix, Outcome);
    Result.Failed = !Outcome.BadRecord.empty();
    if (!Options.Quiet) Result.Out = FileNameToBytes(Outcome.Written) + "\n";
  } catch (const Exception& E) {
    Result.Failed = true;
    // A page that could not be written: first what the folder tells of the reason.
    const std::string Folder = dynamic_cast<const EFileCreateError*>(&E) != nullptr
                                   ? OutputFolderProblem(FileNameToBytes(ExtractFilePath(PageBase)))
                                   : "";
    Result.Err = Prefix + (Folder.empty() ? "" : Folder + "; ") + ForTerminal(E.Message()) + "\n";
  } catch (const std::exception& E) {
    Result.Failed = true;
    Result.Err = Prefix + E.what() + "\n";
  }
  return Result;
}

// With --single: each metafile a page of one PDF named Name; a file that cannot be read is
// reported and left out, as are its messages when it is rendered separately.
int RenderSingle(const TRenderOptions& Options, const std::vector<Byte>& StandardInput,
                 const std::u16string& Name) {
  TqdPDFEngine Engine(nullptr);
  SetUpEngine(Engine, Options, Name);
  // Each page is processed when the next begins, with its own page size and scale.
  Engine.GetPreferences()->SetProcessAfterEachPage(true);
  size_t Failed = 0;
  bool Started = false;
  for (const std::string& File : Options.Files) {
    const std::string Prefix = MessagePrefix(File);
    try {
      const std::unique_ptr<TPageSource> Source =
          ReadPageSource(Options, FileNameFromBytes(File), StandardInput, [](int64_t) {});
      SetUpPage(Engine, *Source);
      if (Started)
        Engine.NewPage();
      else
        Engine.BeginDoc();
      Started = true;
      TOutcome Outcome;
      const int32_t WarningsBefore = Engine.GetImportWarnings();
      PlaySource(Engine, *Source, Outcome);
      // The import's warnings count over the whole document: this file's are those it added.
      if (const int32_t Added = Engine.GetImportWarnings() - WarningsBefore; Added > 0) {
        Outcome.Warnings.push_back(WarningsBefore == 0 ? ImportDamage(Engine)
                                   : Added == 1        ? u"a bitmap that does not decode is left out"
                                                       : IntToStr(Added) + u" bitmaps that do not decode are left out");
        if (Options.Strict) ++Failed;
      }
      std::fputs(OutcomeMessages(Options, Prefix, Outcome).c_str(), stderr);
      if (!Outcome.BadRecord.empty()) ++Failed;
    } catch (const Exception& E) {
      ++Failed;
      std::fprintf(stderr, "%s%s\n", Prefix.c_str(), ForTerminal(E.Message()).c_str());
    }
  }
  if (!Started) return 1;
  try {
    Engine.EndDoc();
  } catch (const Exception& E) {
    std::fprintf(stderr, "qdrender: %s\n", ForTerminal(E.Message()).c_str());
    return 1;
  }
  if (!Options.Quiet) std::printf("%s\n", FileNameToBytes(Name + u"." + Engine.GetFileExtension()).c_str());
  return Failed == 0 ? 0 : 1;
}

// What a page pixel takes while the page is drawn and written: its bitmap and the encoder's
// peak (the progressive encoder's; a baseline page takes some 5 bytes).
constexpr int64_t BytesPerPagePixel = 8;

// The standard input whole, as a file is read: no more than the limit on the bytes of a file.
// Raises with the reason when it cannot be read or goes past the limit.
std::vector<Byte> ReadStandardInput() {
  const int64_t Limit = GetResourceLimit(rlFileBytes);
  std::vector<Byte> Data;
  Byte Block[65536];
  for (;;) {
    const ssize_t Read = ::read(STDIN_FILENO, Block, sizeof Block);
    if (Read < 0 && errno == EINTR) continue;
    if (Read < 0) RaiseError(EReadError(Utf8ToWide(std::strerror(errno))));
    if (Read == 0) return Data;
    if (int64_t(Data.size()) + Read > Limit)
      RaiseError(EOutOfResources(LimitMessage(
          rlFileBytes, u"the data goes on beyond " + IntToStr(Limit) + u" bytes")));
    Data.insert(Data.end(), Block, Block + Read);
  }
}

// Copies the page File to the standard output; the reason when it cannot.
std::string CopyToStandardOutput(const std::string& File) {
  std::ifstream Page(File, std::ios::binary);
  std::string Bytes{std::istreambuf_iterator<char>(Page), std::istreambuf_iterator<char>()};
  if (!Page.eof() && Page.fail()) return "cannot read the page '" + File + "'";
  if (std::fwrite(Bytes.data(), 1, Bytes.size(), stdout) != Bytes.size() || std::fflush(stdout) != 0)
    return std::string("cannot write the standard output: ") + std::strerror(errno);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // File after file, page after page: each reuses the memory of the one before (worker
  // processes inherit the policy).
  KeepFreedMemoryForReuse();
  QuietToolkitMessages("qdrender");
  const TRenderCommand Command = ReadRenderCommand(std::vector<std::string>(argv + 1, argv + argc));
  if (const int Status = AnswerCommandLine("qdrender", Command.Error, Command.Action, Usage());
      Status >= 0)
    return Status;
  TRenderOptions Options = Command.Options;
  if (Options.MaxPixels > 0) SetResourceLimit(rlPagePixels, Options.MaxPixels);
  // A limit's variable that holds no number is a usage error, unless an option replaced it.
  try {
    CheckResourceLimits();
  } catch (const ELimitError& E) {
    std::fprintf(stderr, "qdrender: %s\n", WideToUtf8(E.Message()).c_str());
    return 2;
  }
  if (Options.Recursive) Options.Files = WalkFolders(Options.Files);
  if (Options.Files.empty()) {
    std::fputs(UsageErrorText("qdrender", "no metafile in the folders given").c_str(), stderr);
    return 2;
  }
  const bool ToStandardOutput = Options.Output == "-";
  if (ToStandardOutput && Options.Files.size() > 1) {
    std::fputs(UsageErrorText("qdrender", "-o - writes one page to the standard output: the "
                                          "folders hold " + std::to_string(Options.Files.size()) +
                                          " metafiles").c_str(),
               stderr);
    return 2;
  }
  std::vector<Byte> StandardInput;
  if (std::find(Options.Files.begin(), Options.Files.end(), "-") != Options.Files.end()) {
    try {
      StandardInput = ReadStandardInput();
    } catch (const Exception& E) {
      std::fprintf(stderr, "qdrender: standard input: %s\n", ForTerminal(E.Message()).c_str());
      return 1;
    }
  }
  // A page for the standard output is written in a folder of its own first, as any page.
  std::string Folder = Options.Output;
  if (ToStandardOutput) {
    const char* Temporary = std::getenv("TMPDIR");
    std::string Template = std::string(Temporary != nullptr && *Temporary ? Temporary : "/tmp") +
                           "/qdrender-XXXXXX";
    if (::mkdtemp(Template.data()) == nullptr) {
      std::fprintf(stderr, "qdrender: cannot create a temporary folder in '%s': %s\n",
                   Template.substr(0, Template.rfind('/')).c_str(), std::strerror(errno));
      return 1;
    }
    Folder = Template;
  } else if (const std::string Error = PrepareOutputFolder(Folder, true); !Error.empty()) {
    std::fprintf(stderr, "qdrender: %s\n", Error.c_str());
    return 1;
  }
  // The page names are chosen here, in the order of the files, whichever worker renders them.
  const size_t Count = Options.Files.size();
  std::vector<std::u16string> Files;
  for (const std::string& File : Options.Files) Files.push_back(FileNameFromBytes(File));
  const std::vector<std::u16string> PageBases = PageNames(FileNameFromBytes(Folder), Files);
  const bool ShowProgress = !Options.Quiet && (Options.Verbose || ::isatty(STDERR_FILENO));

  if (Options.Single) return RenderSingle(Options, StandardInput, PageBases[0]);

  size_t Failed = 0;
  TJobs Jobs;
  Jobs.Count = Count;
  Jobs.Workers = Options.Jobs > 0 ? Options.Jobs : WantedThreadCount();
  Jobs.PixelBudget = MemoryForPages() / BytesPerPagePixel;
  // The largest pages are handed out first, so that the last to end is not one begun late.
  if (Jobs.Workers > 1 && Count > 1) {
    std::vector<int64_t> Pixels;
    for (const std::string& File : Options.Files) Pixels.push_back(PagePixelsFromHeader(Options, File));
    Jobs.Order.resize(Count);
    std::iota(Jobs.Order.begin(), Jobs.Order.end(), size_t{0});
    std::stable_sort(Jobs.Order.begin(), Jobs.Order.end(),
                     [&](size_t A, size_t B) { return Pixels[A] > Pixels[B]; });
  }
  Jobs.Run = [&](size_t I, const TAdmission& Admit) {
    return ConvertFile(Options, Options.Files[I], StandardInput, PageBases[I], Admit);
  };
  Jobs.Lost = [&](size_t I, const std::string& Reason) {
    return TJobResult{"", "qdrender: " + Options.Files[I] + ": not rendered: " + Reason + "\n", true};
  };
  Jobs.Begin = [&](size_t I) {
    if (ShowProgress && Count > 1)
      std::fprintf(stderr, "qdrender: [%zu/%zu] %s\n", I + 1, Count, Options.Files[I].c_str());
  };
  Jobs.End = [&](size_t, const TJobResult& Result) {
    std::fputs(Result.Err.c_str(), stderr);
    if (!ToStandardOutput) {
      std::fputs(Result.Out.c_str(), stdout);
      std::fflush(stdout);
    }
    if (Result.Failed) ++Failed;
  };
  if (const int Signal = RunJobs(Jobs); Signal != 0) {
    // The workers have ended and undone their unfinished files: end as the signal ends a
    // program.
    std::fflush(nullptr);
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
  }
  if (Count > 1 && Failed > 0)
    std::fprintf(stderr, "qdrender: %zu of %zu files failed\n", Failed, Count);
  if (ToStandardOutput) {
    std::string Error;
    std::error_code Ignored;
    for (const std::filesystem::directory_entry& Page : std::filesystem::directory_iterator(Folder, Ignored))
      if (Error.empty()) Error = CopyToStandardOutput(Page.path().string());
    std::filesystem::remove_all(Folder, Ignored);
    if (!Error.empty()) {
      std::fprintf(stderr, "qdrender: %s\n", Error.c_str());
      return 1;
    }
  }
  return Failed == 0 ? 0 : 1;
}
