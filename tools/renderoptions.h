// The options of qdrender and how its command line is read into them (commandline.h): no
// printing, no exiting and no change to the process, so that the fuzz target reads the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <qd/jpeg.h>
#include <qd/types.h>
#include "commandline.h"

struct TRenderOptions {
  std::vector<std::string> Files;  // as given: bytes, "-" for the standard input
  std::string Output;              // the folder, or "-" for the standard output
  TPageFormat Format = pfJPEG;
  bool Single = false;  // one PDF of all the files
  int Compression = 6;
  int Quality = 90;
  bool Progressive = false;
  double Scale = 0;               // 0: not given (1)
  double Dpi = 0;                 // 0: not given (the screen's)
  int32_t Width = 0, Height = 0;  // 0: not given
  int64_t MaxPixels = 0;          // 0: not given (QD_LIMIT_PAGE_PIXELS or its default)
  TJPEGChromaSubsampling Chroma = jcs420;
  TColor Background = clWhite;
  bool Strict = false;     // a warning fails the file
  bool Recursive = false;  // folders among the files are walked for metafiles
  bool Quiet = false;      // errors only
  bool Verbose = false;    // progress even when the standard error is no terminal
  size_t Jobs = 0;         // 0: not given (the machine's cores, or QD_THREADS)
};

// The command line read: what it asks for, the options, and the usage error (one line; empty
// when there is none).
struct TRenderCommand {
  TCommandAction Action = caRun;
  TRenderOptions Options;
  std::string Error;
};

// Reads qdrender's arguments (without the program's name).
TRenderCommand ReadRenderCommand(const std::vector<std::string>& Arguments);
