// The options of qdposter and how its command line is read into them (commandline.h), without
// printing or exiting.
#pragma once

#include <string>
#include <vector>

#include "commandline.h"

struct TPosterOptions {
  std::string Photo = "protest.jpg";  // bytes, as given
  std::string OutputFolder;           // bytes; empty: the current folder
  bool PNG = false;
  bool Open = false;
  bool Setup = false;
  bool Strict = false;
  bool Quiet = false;    // errors only: no list of the files written, no warnings
  bool Verbose = false;  // also what is read and where the posters go
};

struct TPosterCommand {
  TCommandAction Action = caRun;
  TPosterOptions Options;
  std::string Error;  // the usage error, in one line; empty when there is none
};

// Reads qdposter's arguments (without the program's name).
TPosterCommand ReadPosterCommand(const std::vector<std::string>& Arguments);
