/*
 * Turns the argument list into a filled set of options or a one-line error. A table of rules ties
 * each option to a small function that checks its value and stores it; an empty string from that
 * function means the value was accepted. The checks that weigh several options against each other
 * come afterwards, and only when the table's pass found no error and the command is to run.
 */
#include "renderoptions.h"

#include <QColor>
#include <QString>
#include <algorithm>

#include <qd/resourcelimits.h>

namespace {

// The rule of a whole-number option: its field, and the range with the message of a value
// outside it.
template <class TField>
std::function<std::string(const std::string&)> Whole(TField& Field, long long Low, long long High,
                                                     const char* What) {
  // The rule holds a reference to the caller's field and the bare pointer What, so both must
  // outlive it; string literals do.
  return [&Field, Low, High, What](const std::string& Value) {
    long long Number = 0;
    if (!ParseWholeNumber(Value, Low, High, Number))
      return "'" + Value + "' is not " + What + " (a whole number from " + std::to_string(Low) +
             " to " + std::to_string(High) + ")";
    // Reached only for a number in range, so a refused value leaves the field as it was. Low and
    // High must fit TField for the cast to keep the number.
    Field = static_cast<TField>(Number);
    return std::string();
  };
}

// The rules write straight into O, which must stay in place for as long as they are used.
std::vector<TOptionRule> RenderRules(TRenderOptions& O) {
  auto Flag = [](bool& Field) {
    // The value is ignored: the option's presence alone sets the field.
    return [&Field](const std::string&) {
      Field = true;
      return std::string();
    };
  };
  return {
      {"output", 'o', true,
       [&O](const std::string& V) {
         if (V.empty()) return std::string("the output folder's name is empty");
         O.Output = V;
         return std::string();
       }},
      {"format", 0, true, [&O](const std::string& V) { return ReadPageFormat(V, O.Format); }},
      {"compression", 0, true, Whole(O.Compression, 0, 9, "a PNG compression level")},
      {"quality", 0, true, Whole(O.Quality, 1, 100, "a JPEG quality")},
      {"progressive", 0, false, Flag(O.Progressive)},
      {"chroma", 0, true,
       [&O](const std::string& V) {
         if (V == "444") O.Chroma = jcs444;
         else if (V == "422") O.Chroma = jcs422;
         else if (V == "420") O.Chroma = jcs420;
         else return "'" + V + "' is no chroma sampling (444, 422 or 420)";
         return std::string();
       }},
      {"scale", 0, true,
       [&O](const std::string& V) {
         // Written as !(Scale > 0) rather than Scale <= 0 so that a NaN, which fails every
         // comparison, would be refused too.
         if (!ParseRealNumber(V, O.Scale) || !(O.Scale > 0) || O.Scale > 100)
           return "'" + V + "' is no scale (a number greater than 0, at most 100)";
         return std::string();
       }},
      {"dpi", 0, true,
       [&O](const std::string& V) {
         if (!ParseRealNumber(V, O.Dpi) || !(O.Dpi >= 1) || O.Dpi > 10000)
           return "'" + V + "' is no resolution (a number from 1 to 10000 pixels per inch)";
         return std::string();
       }},
      {"width", 0, true, Whole(O.Width, 1, 1000000, "a width in pixels")},
      {"height", 0, true, Whole(O.Height, 1, 1000000, "a height in pixels")},
      {"max-pixels", 0, true,
       [&O](const std::string& V) {
         if (!ParseResourceLimit(rlPagePixels, V, O.MaxPixels))
           return "'" + V + "' is no pixel limit (a whole number from 1 to " +
                  std::to_string(ResourceLimitInfo(rlPagePixels).Maximum) + ")";
         return std::string();
       }},
      {"background", 0, true,
       [&O](const std::string& V) {
         const QColor Colour(QString::fromUtf8(V.data(), qsizetype(V.size())));
         if (V.find('\0') != std::string::npos || !Colour.isValid())
           return "unknown colour '" + V + "' (a name such as white, or #RRGGBB)";
         // Red goes into the lowest byte and blue into the third: #FF8000 becomes 0x0080FF.
         O.Background = TColor(Colour.red() | (Colour.green() << 8) | (Colour.blue() << 16));
         return std::string();
       }},
      {"single", 0, false, Flag(O.Single)},
      {"strict", 0, false, Flag(O.Strict)},
      {"recursive", 'r', false, Flag(O.Recursive)},
      {"quiet", 'q', false, Flag(O.Quiet)},
      {"verbose", 'v', false, Flag(O.Verbose)},
      {"jobs", 'j', true, Whole(O.Jobs, 1, 1024, "a number of jobs")},
  };
}

}  // namespace

TRenderCommand ReadRenderCommand(const std::vector<std::string>& Arguments) {
  TRenderCommand Command;
  TRenderOptions& O = Command.Options;
  Command.Error = ReadCommandLine(Arguments, RenderRules(O),
                                  [&O](const std::string& File) {
                                    O.Files.push_back(File);
                                    return std::string();
                                  },
                                  Command.Action);
  // Any other action returns here, so it needs neither files nor an output folder.
  if (!Command.Error.empty() || Command.Action != caRun) return Command;
  auto Fail = [&Command](const std::string& Error) {
    Command.Error = Error;
    return Command;
  };
  if (O.Files.empty()) return Fail("no metafile given");
  if (O.Output.empty()) return Fail("no output folder given (-o OUT)");
  // The format starts as pfJPEG, so --single without --format is refused as well.
  if (O.Single && O.Format != pfPDF) return Fail("--single writes one PDF: it needs --format pdf");
  if (O.Single && O.Output == "-") return Fail("--single writes one PDF into a folder: give -o OUT");
  // Above 0 means given: the rules accept no 0 for these four, and 0 is their starting value.
  if ((O.Width > 0 || O.Height > 0) && (O.Dpi > 0 || O.Scale > 0))
    return Fail("--width and --height set the size themselves: give no --dpi or --scale with them");
  if (O.Quiet && O.Verbose) return Fail("--quiet and --verbose contradict each other");
  // Only "-" is counted; an ordinary file named twice passes.
  if (std::count(O.Files.begin(), O.Files.end(), std::string("-")) > 1)
    return Fail("the standard input ('-') can be read once only");
  if (O.Output == "-" && O.Files.size() > 1)
    return Fail("-o - writes one page to the standard output: give one metafile");
  return Command;
}
