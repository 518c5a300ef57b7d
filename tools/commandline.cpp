/*
 * Turns a program's arguments into calls on its option rules and into the text and exit status
 * that answer them. ReadCommandLine walks the arguments once, left to right, and hands each value
 * to its rule or operand callback; an empty string means success and any other string is the error
 * that stopped the walk. AnswerCommandLine then takes that error and the action, and prints what
 * is due. The number and format readers turn option text into values and leave their output
 * untouched on failure.
 */
#include "commandline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <qd/qdVersion.h>

namespace {

const TOptionRule* FindLong(const std::vector<TOptionRule>& Rules, const std::string& Name) {
  for (const TOptionRule& Rule : Rules)
    if (Name == Rule.Long) return &Rule;
  return nullptr;
}

// A rule whose Short is 0 has no short form, so it is passed over even if the argument holds a
// zero byte.
const TOptionRule* FindShort(const std::vector<TOptionRule>& Rules, char Letter) {
  for (const TOptionRule& Rule : Rules)
    if (Rule.Short != 0 && Rule.Short == Letter) return &Rule;
  return nullptr;
}

// An argument as it may be shown in a message: the bytes below a space as '?', so that a
// message stays one line whatever the argument holds.
std::string Shown(const std::string& Text) {
  std::string Result;
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise
  // count as negative and become '?'.
  for (const char C : Text) Result += static_cast<unsigned char>(C) < 0x20 ? '?' : C;
  return Result;
}

}  // namespace

// Rules and operands take effect as they are met, so those before an error, or before a help or
// version request, have already been applied when this returns.
std::string ReadCommandLine(const std::vector<std::string>& Arguments,
                            const std::vector<TOptionRule>& Rules,
                            const std::function<std::string(const std::string& Operand)>& Operand,
                            TCommandAction& Action) {
  Action = caRun;
  auto Applied = [](const TOptionRule& Rule, const std::string& Name, const std::string& Value) {
    const std::string Error = Rule.Apply(Value);
    return Error.empty() ? Error : Shown(Name) + ": " + Shown(Error);
  };
  bool OptionsEnded = false;
  for (size_t I = 0; I < Arguments.size(); ++I) {
    const std::string& Arg = Arguments[I];
    // An empty argument and a lone "-" are operands too, as is everything after "--".
    if (OptionsEnded || Arg.size() < 2 || Arg[0] != '-') {
      if (const std::string Error = Operand(Arg); !Error.empty()) return Shown(Error);
      continue;
    }
    if (Arg == "--") {
      OptionsEnded = true;
      continue;
    }
    if (Arg == "--help") {
      Action = caHelp;
      return {};
    }
    if (Arg == "--version") {
      Action = caVersion;
      return {};
    }
    if (Arg[1] == '-') {
      const size_t Equals = Arg.find('=');
      const std::string Name = Arg.substr(2, Equals == std::string::npos ? std::string::npos : Equals - 2);
      const TOptionRule* Rule = FindLong(Rules, Name);
      if (Rule == nullptr) return "unknown option '" + Shown(Arg.substr(0, Equals)) + "'";
      const std::string LongName = "--" + Name;
      if (!Rule->TakesValue) {
        if (Equals != std::string::npos) return LongName + " takes no value";
        if (std::string Error = Applied(*Rule, LongName, ""); !Error.empty()) return Error;
        continue;
      }
      if (Equals == std::string::npos && I + 1 >= Arguments.size()) return LongName + " needs a value";
      // Only the first '=' splits, so "--a=b=c" gives "b=c" and "--a=" gives an empty value.
      // Without '=' the next argument is consumed, even if it starts with a dash.
      const std::string Value = Equals != std::string::npos ? Arg.substr(Equals + 1) : Arguments[++I];
      if (std::string Error = Applied(*Rule, LongName, Value); !Error.empty()) return Error;
      continue;
    }
    // One or more short options behind one dash; one that takes a value takes the rest of the
    // argument, or the next argument.
    for (size_t At = 1; At < Arg.size(); ++At) {
      // Tested before the rules, so a rule with the letter 'h' is never reached.
      if (Arg[At] == 'h') {
        Action = caHelp;
        return {};
      }
      const TOptionRule* Rule = FindShort(Rules, Arg[At]);
      const std::string Name = std::string("-") + Arg[At];
      if (Rule == nullptr) return "unknown option '" + Shown(Name) + "'";
      if (!Rule->TakesValue) {
        if (std::string Error = Applied(*Rule, Name, ""); !Error.empty()) return Error;
        continue;
      }
      if (At + 1 == Arg.size() && I + 1 >= Arguments.size()) return Name + " needs a value";
      const std::string Value = At + 1 < Arg.size() ? Arg.substr(At + 1) : Arguments[++I];
      if (std::string Error = Applied(*Rule, Name, Value); !Error.empty()) return Error;
      // The value used up the rest of the argument, so no letters are left to read.
      break;
    }
  }
  return {};
}

// Accepts digits with an optional leading '+'; a minus sign, a space or no digits at all fails.
bool ParseWholeNumber(const std::string& Text, long long Low, long long High, long long& Value) {
  size_t At = Text.size() > 0 && Text[0] == '+' ? 1 : 0;
  if (At == Text.size()) return false;
  long long Number = 0;
  for (; At < Text.size(); ++At) {
    if (Text[At] < '0' || Text[At] > '9') return false;
    const int Digit = Text[At] - '0';
    // Tested before the multiplication so that Number cannot overflow. With High 255 and "256",
    // Number is 25 at the last digit, and 250 > 249 rejects it.
    if (Number > High / 10 || Number * 10 > High - Digit) return false;  // past High
    Number = Number * 10 + Digit;
  }
  // Low can be checked only at the end, since the leading digits of a valid number may be below
  // it.
  if (Number < Low) return false;
  Value = Number;
  return true;
}

bool ParseRealNumber(const std::string& Text, double& Value) {
  // strtod stops at a zero byte, so text after one would go unnoticed.
  if (Text.empty() || Text.find('\0') != std::string::npos) return false;
  char* End = nullptr;
  const double Number = std::strtod(Text.c_str(), &End);
  // The whole text must be consumed; "inf", "nan" and overflowing values such as "1e999" fail as
  // not finite.
  if (End == Text.c_str() || *End != '\0' || !std::isfinite(Number)) return false;
  Value = Number;
  return true;
}

std::string UsageErrorText(const std::string& Program, const std::string& Error) {
  return Program + ": " + Error + "\nTry '" + Program + " --help' for more information.\n";
}

// Returns the exit status, or -1 when nothing was asked for and the program should go on. An error
// outranks the action.
int AnswerCommandLine(const std::string& Program, const std::string& Error, TCommandAction Action,
                      const std::string& Help) {
  if (!Error.empty()) {
    std::fputs(UsageErrorText(Program, Error).c_str(), stderr);
    return 2;
  }
  if (Action == caVersion) {
    std::printf("%s %s\n", Program.c_str(), QD_VERSION);
    return 0;
  }
  if (Action == caHelp) {
    std::fputs(Help.c_str(), stdout);
    return 0;
  }
  return -1;
}

std::string ReadPageFormat(const std::string& Text, TPageFormat& Format) {
  static constexpr struct {
    const char* Name;
    TPageFormat Format;
  } Formats[] = {{"jpeg", pfJPEG}, {"png", pfPNG}, {"pdf", pfPDF}};
  for (const auto& Row : Formats)
    if (Text == Row.Name) {
      Format = Row.Format;
      return std::string();
    }
  return "unknown format '" + Text + "' (jpeg, png or pdf)";
}
