// qdposter: the poster job without a window. Reads a photograph (protest.jpg in the current
// folder unless told otherwise), writes Protest11.jpg and Protest21.jpg and prints each file it
// wrote; on failure prints the error and exits with status 1 (2 for a usage error).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <qd/heap.h>
#include <qd/qdVersion.h>
#include <qd/resourcelimits.h>
#include <qd/sysutils.h>
#include <qd/types.h>
#include "Posters.h"
#include "outputfolder.h"
#include "posteroptions.h"
#include "setupmodule.h"
#include "toolkitmessages.h"

namespace {

// Keep %1 and %2 in this text, once each: UsageText replaces the first of each it finds, and
// std::string::replace throws when the position is npos.
constexpr const char* Usage =
    "Usage: qdposter [--photo PATH] [--out DIR] [--format jpeg|png|pdf] [--open] [--setup]\n"
    "                [--strict] [-q|-v] [--help]\n"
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
    "  --setup       show the setup dialog of the format before each poster (needs a\n"
    "                display): JPEG quality, PNG compression level, PDF document\n"
    "                information; Cancel skips that poster\n"
    "  --strict      treat a warning as an error: a damaged photograph fails the job\n"
    "  -q, --quiet   print errors only: not the files written, no warnings\n"
    "  -v, --verbose also say which photograph is read and where the posters go\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n"
    "\n"
    "Options take their value as '--option VALUE' or '--option=VALUE'; '--' ends the options.\n"
    "The files written are printed on the standard output, one a line.\n"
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
    "failed or, with --strict, warned, 2 for a usage error: a bad option, which is reported in\n"
    "one line, or a QD_LIMIT_ variable that holds no whole number.\n";

// The help text with the limits' defaults filled in.
std::string UsageText() {
  std::string Text = Usage;
  // A number holds no percent sign, so filling in %1 cannot make a false %2 for the next line.
  Text.replace(Text.find("%1"), 2, std::to_string(ResourceLimitInfo(rlImagePixels).Default));
  Text.replace(Text.find("%2"), 2, std::to_string(ResourceLimitInfo(rlFileBytes).Default));
  return Text;
}

// The message for a terminal: line breaks of the platform's messages as plain new lines.
std::string ForTerminal(const std::u16string& Message) {
  std::string Text = WideToUtf8(Message);
  std::string Result;
  // Dropping single bytes is sound in UTF-8, where a carriage return is never part of a longer
  // character; "\r\n" becomes "\n".
  for (size_t I = 0; I < Text.size(); ++I)
    if (Text[I] != '\r') Result += Text[I];
  return Result;
}

// Whether a window can be shown and answered: a display is there and Qt is not told to draw
// off screen.
bool HasDisplay() {
  // The variable may be unset, and strcmp must not be given a null pointer.
  const char* Platform = std::getenv("QT_QPA_PLATFORM");
  if (Platform != nullptr &&
      (std::strcmp(Platform, "offscreen") == 0 || std::strcmp(Platform, "minimal") == 0))
    return false;
  // Either variable being set is enough; no connection to the display is tried.
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Returns the status so that main can report and end in one statement. Usage errors do not come
// through here, as they end with 2.
int Fail(const std::string& Message) {
  std::fprintf(stderr, "qdposter: %s\n", Message.c_str());
  return 1;
}

}  // namespace

// Settles everything that can be refused early, in this order: the command line, the output
// folder, the display and the limits. Only then does the job start, so a run refused by one of
// these checks has written no poster. Options lives in Command, and the callbacks refer to it and
// to Job, so both must last until the job returns.
int main(int argc, char** argv) {
  // The second poster reuses the memory of the first.
  KeepFreedMemoryForReuse();
  QuietToolkitMessages("qdposter");
  const TPosterCommand Command = ReadPosterCommand(std::vector<std::string>(argv + 1, argv + argc));
  // Zero ends the program too, after help or the version; only -1 lets the work go on, hence the
  // test for at least zero rather than for nonzero.
  if (const int Status = AnswerCommandLine("qdposter", Command.Error, Command.Action, UsageText());
      Status >= 0)
    return Status;
  const TPosterOptions& Options = Command.Options;
  TPosterJob Job;
  // The job takes its names as UTF-16, while Options keeps the bytes as given, which the folder
  // check and the verbose line use.
  Job.Photo = FileNameFromBytes(Options.Photo);
  Job.OutputFolder = FileNameFromBytes(Options.OutputFolder);
  Job.PNG = Options.Format == pfPNG;
  Job.PDF = Options.Format == pfPDF;
  Job.OpenAfterCreate = Options.Open;
  Job.ShowSetupDialog = Options.Setup;
  Job.Strict = Options.Strict;
  // An empty name stands for the current folder and is left as it is; the call to back() below
  // also needs at least one character.
  if (!Job.OutputFolder.empty()) {
    // With Create false a missing folder is an error here and is not made.
    if (const std::string Error = PrepareOutputFolder(Options.OutputFolder, false); !Error.empty())
      return Fail(Error);
    // "/tmp" becomes "/tmp/", and "/tmp/" stays as it is.
    if (Job.OutputFolder.back() != u'/') Job.OutputFolder += u'/';
  }
  // Tested before any dialog code is loaded, so that the user gets a plain message and status 1.
  if (Job.ShowSetupDialog && !HasDisplay())
    return Fail("--setup shows a dialog and needs a display");
  // A limit's variable that holds no number is a usage error.
  try {
    // Called ahead of the job and outside its try block, because a bad variable has to end with
    // status 2, where Fail would give 1.
    CheckResourceLimits();
  } catch (const ELimitError& E) {
    std::fprintf(stderr, "qdposter: %s\n", WideToUtf8(E.Message()).c_str());
    return 2;
  }
  // This goes to the standard error, so that the standard output holds nothing but the names of
  // the files written. An empty folder is shown as ".".
  if (Options.Verbose)
    std::fprintf(stderr, "qdposter: reading '%s', writing the posters in '%s'\n",
                 Options.Photo.c_str(), Options.OutputFolder.empty() ? "." : Options.OutputFolder.c_str());
  // The function is stored in Job and refers back to that same Job, so a copy of Job would still
  // name the photograph of the first one. Quiet drops only the text; Strict is handed to the job
  // separately.
  Job.OnWarning = [&Job, &Options](const std::u16string& Warning) {
    if (Options.Quiet) return;
    std::fprintf(stderr, "qdposter: %s: warning: %s\n", FileNameToBytes(Job.Photo).c_str(),
                 ForTerminal(Warning).c_str());
  };
  Job.OnFileWritten = [&Options](const std::u16string& FileName) {
    if (Options.Quiet) return;
    std::printf("%s\n", FileNameToBytes(FileName).c_str());
    // Standard output to a pipe or a file is buffered in blocks. Flushing after each name lets a
    // reader see it as soon as it is reported, and ahead of an error that follows.
    std::fflush(stdout);
  };
  try {
    // Loaded only when asked for, before the job that shows the dialogs, and inside the try block
    // so that an exception from loading is reported like any other failure.
    if (Job.ShowSetupDialog) LoadSetupDialogs();
    MakeProtestPosters(Job);
  } catch (const Exception& E) {
    // This message is UTF-16 and may hold carriage returns, so it goes through ForTerminal; the
    // text of what() below is printed as it is.
    return Fail(ForTerminal(E.Message()));
  } catch (const std::exception& E) {
    return Fail(E.what());
  }
  // Warnings alone do not change the status, since OnWarning does no more than print.
  return 0;
}
