/*
 * Builds the table of the poster tool's options and reads a command line through it into one
 * result. Each entry holds a function that writes straight into the options being filled, so the
 * table must not outlive them.
 */
#include "posteroptions.h"

namespace {

std::vector<TOptionRule> PosterRules(TPosterOptions& O) {
  // The returned functions refer to the field inside O, not to these local helpers, so they stay
  // valid after PosterRules returns.
  auto Flag = [](bool& Field) {
    return [&Field](const std::string&) {
      Field = true;
      return std::string();
    };
  };
  auto Name = [](std::string& Field, const char* What) {
    return [&Field, What](const std::string& V) {
      if (V.empty()) return std::string(What) + " is empty";
      Field = V;
      return std::string();
    };
  };
  return {
      {"photo", 0, true, Name(O.Photo, "the photograph's name")},
      {"out", 0, true, Name(O.OutputFolder, "the folder's name")},
      {"format", 0, true,
       [&O](const std::string& V) {
         if (V != "jpeg" && V != "png") return "unknown format '" + V + "' (jpeg or png)";
         // Set both ways, so a later jpeg undoes an earlier png.
         O.PNG = V == "png";
         return std::string();
       }},
      {"open", 0, false, Flag(O.Open)},
      {"setup", 0, false, Flag(O.Setup)},
      {"strict", 0, false, Flag(O.Strict)},
      {"quiet", 'q', false, Flag(O.Quiet)},
      {"verbose", 'v', false, Flag(O.Verbose)},
  };
}

}  // namespace

TPosterCommand ReadPosterCommand(const std::vector<std::string>& Arguments) {
  TPosterCommand Command;
  TPosterOptions& O = Command.Options;
  Command.Error = ReadCommandLine(
      Arguments, PosterRules(O),
      [](const std::string& Operand) { return "unexpected argument '" + Operand + "' (see --photo)"; },
      Command.Action);
  // Looked at after the reading, so the order of the two does not matter, and a request for help
  // is still answered.
  if (Command.Error.empty() && Command.Action == caRun && O.Quiet && O.Verbose)
    Command.Error = "--quiet and --verbose contradict each other";
  return Command;
}
