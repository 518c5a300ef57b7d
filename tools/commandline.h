// The command line of a tool, read against a table of its options without printing or exiting,
// so that the tool, its tests and the fuzz target all read it the same way.
//
// Accepted forms, as Unix tools take them: "--name VALUE" and "--name=VALUE"; "-x VALUE" and
// "-xVALUE"; flags grouped behind one dash ("-qr"); "--" ends the options (what follows is an
// operand even when it begins with a dash); "-" alone is an operand (standard input or output).
// "--help" and "--version" answer at once: nothing after them is looked at.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What the command line asks for.
enum TCommandAction { caRun, caHelp, caVersion };

// One option: its long name (without the dashes), its short letter (0 for none), whether it takes
// a value, and what it does with it: Apply returns a usage error, or an empty string when the
// value is good (a flag's Apply gets an empty value).
struct TOptionRule {
  const char* Long;
  char Short;
  bool TakesValue;
  std::function<std::string(const std::string& Value)> Apply;
};

// Reads Arguments (without the program's name) against Rules: each operand goes to Operand,
// which returns a usage error or an empty string. Returns the first usage error, in one line, or
// an empty string; Action tells whether help or the version was asked for.
std::string ReadCommandLine(const std::vector<std::string>& Arguments,
                            const std::vector<TOptionRule>& Rules,
                            const std::function<std::string(const std::string& Operand)>& Operand,
                            TCommandAction& Action);

// A whole number from Low to High written in Text, in decimal ("+" and leading zeros allowed,
// nothing after the digits).
bool ParseWholeNumber(const std::string& Text, long long Low, long long High, long long& Value);
// A finite number in Text with nothing after it.
bool ParseRealNumber(const std::string& Text, double& Value);

// The one-line report of a usage error and where the help is.
std::string UsageErrorText(const std::string& Program, const std::string& Error);

// What a tool does before its work when the command line asks for no work or is wrong: prints
// the usage error (UsageErrorText, on the standard error), the version ("Program VERSION") or
// Help, and returns the exit status (2 for a usage error, else 0). Returns -1 when the work is
// to be done.
int AnswerCommandLine(const std::string& Program, const std::string& Error, TCommandAction Action,
                      const std::string& Help);
