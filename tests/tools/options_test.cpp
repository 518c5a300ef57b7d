// The tools' command lines, as a table: the forms an option is given in, the usage errors (one
// line naming what is wrong, then where the help is, exit status 2), the failures that are not
// usage errors (status 1), and what -q and -v change. Each row runs the program in a folder of
// its own that holds a metafile a.emf and a photograph p.jpg.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "emf_test_files.h"
#include "files.h"
#include "pictures.h"
#include "programs.h"

namespace fs = std::filesystem;
using namespace qdtest;

namespace {

struct TToolRow {
  const char* Program;    // "qdrender" or "qdposter"
  std::string Arguments;  // words of the shell
  int Status;
  std::string Out;  // the standard output exactly; "*" for anything
  std::string Err;  // a part of the standard error; for status 2 the usage error's line exactly
};

void RunRow(const TToolRow& Row) {
  SCOPED_TRACE(std::string(Row.Program) + " " + Row.Arguments);
  TTempDir Dir;
  TEmfTestFile Metafile(60, 40);
  Metafile.AddSolidBox(RECT{10, 10, 50, 30}, 0x0000FF);
  WriteBytes(Dir.Path() / "a.emf", Metafile.Bytes());
  WriteBytes(Dir.Path() / "-x.emf", Metafile.Bytes());
  WriteJPEG(QuadrantPhoto(64, 48), Dir.Path() / "p.jpg");
  std::ofstream(Dir.Path() / "plain") << "a file, not a folder";
  const bool Render = std::string(Row.Program) == "qdrender";
  const TRun Run = RunProgram(Render ? QDRENDER_PATH : QDPOSTER_PATH, Row.Arguments, Dir.Path());
  EXPECT_EQ(Run.Status, Row.Status) << Run.Err;
  if (Row.Out != "*") EXPECT_EQ(Run.Out, Row.Out);
  if (Row.Status == 2) {
    // One line saying what is wrong, and where the help is; not the help itself.
    EXPECT_EQ(Run.Err, std::string(Row.Program) + ": " + Row.Err + "\nTry '" + Row.Program +
                           " --help' for more information.\n");
  } else {
    EXPECT_NE(Run.Err.find(Row.Err), std::string::npos) << Run.Err;
  }
}

}  // namespace

TEST(ToolOptions, FormsUsageErrorsAndExitStatus) {
  const TToolRow Rows[] = {
      // The forms of an option and of its value.
      {"qdrender", "a.emf -o out", 0, "out/a.jpg\n", ""},
      {"qdrender", "a.emf --output=out --scale=2 --quality 80", 0, "out/a.jpg\n", ""},
      {"qdrender", "-j2 a.emf a.emf -o out", 0, "out/a.jpg\nout/a-2.jpg\n", ""},
      {"qdrender", "--jobs=1 --format=png a.emf -oout", 0, "out/a.png\n", ""},
      {"qdrender", "-o out -- -x.emf", 0, "out/-x.jpg\n", ""},
      {"qdrender", "-qr . -o out", 0, "", ""},
      {"qdrender", "-v a.emf -o out", 0, "out/a.jpg\n", ""},
      {"qdrender", "- -o out < a.emf", 0, "out/stdin.jpg\n", ""},
      // Usage errors: what is wrong, in one line.
      {"qdrender", "", 2, "", "no metafile given"},
      {"qdrender", "a.emf", 2, "", "no output folder given (-o OUT)"},
      {"qdrender", "-o /tmp", 2, "", "no metafile given"},
      {"qdrender", "a.emf -o", 2, "", "-o needs a value"},
      {"qdrender", "a.emf --output", 2, "", "--output needs a value"},
      {"qdrender", "a.emf -o out --frobnicate", 2, "", "unknown option '--frobnicate'"},
      {"qdrender", "a.emf -o out --frobnicate=3", 2, "", "unknown option '--frobnicate'"},
      {"qdrender", "a.emf -o out -z", 2, "", "unknown option '-z'"},
      {"qdrender", "a.emf -o out --strict=yes", 2, "", "--strict takes no value"},
      {"qdrender", "a.emf -o out --quality 0", 2, "",
       "--quality: '0' is not a JPEG quality (a whole number from 1 to 100)"},
      {"qdrender", "a.emf -o out --quality=101", 2, "",
       "--quality: '101' is not a JPEG quality (a whole number from 1 to 100)"},
      {"qdrender", "a.emf -o out --scale -1", 2, "",
       "--scale: '-1' is no scale (a number greater than 0, at most 100)"},
      {"qdrender", "a.emf -o out --scale=nan", 2, "",
       "--scale: 'nan' is no scale (a number greater than 0, at most 100)"},
      {"qdrender", "a.emf -o out --background nocolour", 2, "",
       "--background: unknown colour 'nocolour' (a name such as white, or #RRGGBB)"},
      {"qdrender", "a.emf -o out --dpi 0", 2, "",
       "--dpi: '0' is no resolution (a number from 1 to 10000 pixels per inch)"},
      {"qdrender", "a.emf -o out --width 0", 2, "",
       "--width: '0' is not a width in pixels (a whole number from 1 to 1000000)"},
      {"qdrender", "a.emf -o out --height 2.5", 2, "",
       "--height: '2.5' is not a height in pixels (a whole number from 1 to 1000000)"},
      {"qdrender", "a.emf -o out --width 100 --dpi 300", 2, "",
       "--width and --height set the size themselves: give no --dpi or --scale with them"},
      {"qdrender", "a.emf -o out --height 100 --scale 2", 2, "",
       "--width and --height set the size themselves: give no --dpi or --scale with them"},
      {"qdrender", "a.emf -o out --max-pixels 0", 2, "",
       "--max-pixels: '0' is no pixel limit (a whole number from 1 to 1099511627776)"},
      {"qdrender", "a.emf -o out --max-pixels lots", 2, "",
       "--max-pixels: 'lots' is no pixel limit (a whole number from 1 to 1099511627776)"},
      {"qdrender", "a.emf -o out --chroma 411", 2, "",
       "--chroma: '411' is no chroma sampling (444, 422 or 420)"},
      {"qdrender", "a.emf -o out --format gif", 2, "",
       "--format: unknown format 'gif' (jpeg, png)"},
      {"qdrender", "a.emf -o out --compression 10", 2, "",
       "--compression: '10' is not a PNG compression level (a whole number from 0 to 9)"},
      {"qdrender", "a.emf -o out -j 0", 2, "",
       "-j: '0' is not a number of jobs (a whole number from 1 to 1024)"},
      {"qdrender", "a.emf -o out --jobs 1025", 2, "",
       "--jobs: '1025' is not a number of jobs (a whole number from 1 to 1024)"},
      {"qdrender", "a.emf -o out -jmany", 2, "",
       "-j: 'many' is not a number of jobs (a whole number from 1 to 1024)"},
      {"qdrender", "a.emf -o out -j", 2, "", "-j needs a value"},
      {"qdrender", "a.emf -o out -q -v", 2, "", "--quiet and --verbose contradict each other"},
      {"qdrender", "- - -o out", 2, "", "the standard input ('-') can be read once only"},
      {"qdrender", "a.emf a.emf -o -", 2, "",
       "-o - writes one page to the standard output: give one metafile"},
      {"qdrender", "-r . -o -", 2, "",
       "-o - writes one page to the standard output: the folders hold 2 metafiles"},
      // Failures that are no usage errors: the file or folder named, and the system's reason.
      {"qdrender", "missing.emf -o out", 1, "", "qdrender: missing.emf: "},
      {"qdrender", "a.emf -o plain", 1, "",
       "qdrender: cannot use the folder 'plain': Not a directory\n"},
      {"qdrender", "a.emf -o plain/pages", 1, "",
       "qdrender: cannot use the folder 'plain/pages': Not a directory\n"},

      {"qdposter", "--photo p.jpg", 0, "Protest11.jpg\nProtest21.jpg\n", ""},
      {"qdposter", "--photo=p.jpg --format=png -q", 0, "", ""},
      {"qdposter", "-v --photo p.jpg --out .", 0, "./Protest11.jpg\n./Protest21.jpg\n",
       "qdposter: reading 'p.jpg', writing the posters in '.'\n"},
      {"qdposter", "--colour", 2, "", "unknown option '--colour'"},
      {"qdposter", "p.jpg", 2, "", "unexpected argument 'p.jpg' (see --photo)"},
      {"qdposter", "-- --photo", 2, "", "unexpected argument '--photo' (see --photo)"},
      {"qdposter", "--photo", 2, "", "--photo needs a value"},
      {"qdposter", "--photo=", 2, "", "--photo: the photograph's name is empty"},
      {"qdposter", "--format gif", 2, "", "--format: unknown format 'gif' (jpeg or png)"},
      {"qdposter", "--open=yes", 2, "", "--open takes no value"},
      {"qdposter", "-qv", 2, "", "--quiet and --verbose contradict each other"},
      {"qdposter", "--photo p.jpg --out plain", 1, "",
       "qdposter: cannot use the folder 'plain': Not a directory\n"},
      {"qdposter", "--photo p.jpg --out missing", 1, "",
       "qdposter: cannot use the folder 'missing': No such file or directory\n"},
  };
  for (const TToolRow& Row : Rows) RunRow(Row);
}

// The help of each tool tells the exit status and the forms the options take.
TEST(ToolOptions, HelpDocumentsTheExitStatusAndTheOptionForms) {
  for (const char* Program : {QDRENDER_PATH, QDPOSTER_PATH}) {
    SCOPED_TRACE(Program);
    const TRun Help = RunProgram(Program, "--help");
    EXPECT_EQ(Help.Status, 0);
    for (const char* Documented : {"2 for a usage", "--option=VALUE", "'--' ends the options",
                                   "-q, --quiet", "-v, --verbose", "-h, --help"})
      EXPECT_NE(Help.Out.find(Documented), std::string::npos) << Documented;
  }
}
