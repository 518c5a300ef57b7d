// qdposter: the poster job without a window. Reads a photograph (protest.jpg in the current
// folder unless told otherwise), writes Protest11.jpg and Protest21.jpg and prints each file it
// wrote; on failure prints the error and exits with status 1 (2 for a usage error).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Posters.h"
#include "qdVersion.h"
#include "resourcelimits.h"
#include "setupmodule.h"
#include "sysutils.h"
#include "types.h"

namespace {

constexpr const char* Usage =
    "Usage: qdposter [--photo PATH] [--out DIR] [--format jpeg|png|pdf] [--open] [--setup] [--strict]\n"
    "                [--help]\n"
    "\n"
    "Composes two posters from a photograph: the photograph at the top left of a page of its\n"
    "own size with three lines of large text over it, written as Protest11.jpg and\n"
    "Protest21.jpg (progressive JPEG, quality 80). Existing posters are overwritten.\n"
    "\n"
    "  --photo PATH  the photograph (a JPEG file); default: protest.jpg in the current folder\n"
    "  --out DIR     the folder that receives the posters; default: the current folder\n"
    "  --format F    jpeg (the default); png: Protest11.png and Protest21.png, lossless; pdf:\n"
    "                Protest1.pdf and Protest2.pdf, the text kept as text\n"
    "  --open        open the first file of each poster in the desktop's image viewer\n"
    "  --setup       show the JPEG setup dialog before each poster (needs a display); Cancel\n"
    "                skips that poster. PNG and PDF posters have no setup dialog\n"
    "  --strict      treat a warning as an error: a damaged photograph fails the job\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "A photograph that is damaged but readable in part (its data ends early or is corrupt) is\n"
    "drawn as far as it reads, with a warning on the standard error. Limits keep any input from\n"
    "taking the machine: a photograph of more than QD_LIMIT_IMAGE_PIXELS pixels (default\n"
    "%1) or a file of more than QD_LIMIT_FILE_BYTES bytes (default %2) is refused;\n"
    "set the environment variable to raise the limit.\n"
    "\n"
    "Examples:\n"
    "  qdposter                                 protest.jpg here -> Protest11.jpg, Protest21.jpg here\n"
    "  qdposter --photo ~/holiday.jpg --out /tmp\n"
    "  qdposter --photo shot.jpg --open\n"
    "\n"
    "The exit status is 0 when both posters were written (warnings included), 1 when the job\n"
    "failed or, with --strict, warned, 2 for a usage error (a bad option, or a QD_LIMIT_\n"
    "variable that holds no whole number).\n";

// The help text with the limits' defaults filled in.
std::string UsageText() {
  std::string Text = Usage;
  Text.replace(Text.find("%1"), 2, std::to_string(ResourceLimitInfo(rlImagePixels).Default));
  Text.replace(Text.find("%2"), 2, std::to_string(ResourceLimitInfo(rlFileBytes).Default));
  return Text;
}

// The message for a terminal: line breaks of the platform's messages as plain new lines.
std::string ForTerminal(const std::u16string& Message) {
  std::string Text = WideToUtf8(Message);
  std::string Result;
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] != '\r') Result += Text[I];
  return Result;
}

// Whether a window can be shown and answered: a display is there and Qt is not told to draw
// off screen.
bool HasDisplay() {
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (Platform != nullptr &&
      (std::strcmp(Platform, "offscreen") == 0 || std::strcmp(Platform, "minimal") == 0))
    return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

int Fail(const std::string& Message) {
  std::fprintf(stderr, "qdposter: %s\n", Message.c_str());
  return 1;
}

// Keeps the large blocks of the job (page bitmaps, the encoder's coefficient buffers, the
// compressed pages) in the heap when freed, so that the second poster reuses the memory of the
// first instead of mapping fresh pages and faulting them in again.
void KeepFreedMemoryForReuse() {
  constexpr int Limit = 512 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, Limit);
  mallopt(M_TRIM_THRESHOLD, Limit);
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemoryForReuse();
  TPosterJob Job;
  Job.OpenAfterCreate = false;
  for (int I = 1; I < argc; ++I) {
    const std::string Arg = argv[I];
    if (Arg == "--version") {
      std::printf("qdposter %s\n", QD_VERSION);
      return 0;
    }
    if (Arg == "--help" || Arg == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    }
    if (Arg == "--open") {
      Job.OpenAfterCreate = true;
    } else if (Arg == "--strict") {
      Job.Strict = true;
    } else if (Arg == "--setup") {
      Job.ShowSetupDialog = true;
    } else if (Arg == "--format" && I + 1 < argc && (std::strcmp(argv[I + 1], "jpeg") == 0 ||
                                                      std::strcmp(argv[I + 1], "png") == 0 ||
                                                      std::strcmp(argv[I + 1], "pdf") == 0)) {
      Job.PNG = std::strcmp(argv[I + 1], "png") == 0;
      Job.PDF = std::strcmp(argv[++I], "pdf") == 0;
    } else if ((Arg == "--photo" || Arg == "--out") && I + 1 < argc) {
      const std::u16string Value = FileNameFromBytes(argv[++I]);
      if (Arg == "--photo") Job.Photo = Value;
      else Job.OutputFolder = Value;
    } else {
      std::fprintf(stderr, "qdposter: unknown or incomplete option '%s'\n\n%s", Arg.c_str(),
                   UsageText().c_str());
      return 2;
    }
  }
  if (!Job.OutputFolder.empty()) {
    if (!DirectoryExists(Job.OutputFolder))
      return Fail("the folder '" + FileNameToBytes(Job.OutputFolder) + "' does not exist");
    if (Job.OutputFolder.back() != u'/') Job.OutputFolder += u'/';
  }
  if (Job.ShowSetupDialog && !HasDisplay())
    return Fail("--setup shows a dialog and needs a display");
  // A limit's variable that holds no number is a usage error.
  try {
    CheckResourceLimits();
  } catch (const ELimitError& E) {
    std::fprintf(stderr, "qdposter: %s\n", WideToUtf8(E.Message()).c_str());
    return 2;
  }
  Job.OnWarning = [&Job](const std::u16string& Warning) {
    std::fprintf(stderr, "qdposter: %s: warning: %s\n", FileNameToBytes(Job.Photo).c_str(),
                 ForTerminal(Warning).c_str());
  };
  Job.OnFileWritten = [](const std::u16string& FileName) {
    std::printf("%s\n", FileNameToBytes(FileName).c_str());
    std::fflush(stdout);
  };
  try {
    if (Job.ShowSetupDialog) LoadSetupDialogs();
    MakeProtestPosters(Job);
  } catch (const Exception& E) {
    return Fail(ForTerminal(E.Message()));
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
  return 0;
}
