// The standard paper sizes and their conversion to native units (the engine's own unit
// conversions are methods of TqdCustomDocumentEngine).
#pragma once

#include <qd/doctypes.h>

enum TqdPaperSize {
  Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4, A4Small, A5, B4,
  B5, Folio, Quarto, ps10X14, ps11X17, Note, Env10, Env11, Env12, Env14, CSheet, DSheet,
  ESheet, EnvDL, EnvC5, EnvC3, EnvC4, EnvC6, EnvC65, EnvB4, EnvB5, EnvB6, EnvItaly,
  EnvMonarch, EnvPersonal, FanfoldUS, FanfoldStdGerman, ISOB4, Custom
};
constexpr int32_t CPaperSizeCount = Custom + 1;

// Width and height in inches, portrait, as stored (not every row is taller than wide).
struct TqdPaperDimension {
  double Width;
  double Height;
};
extern const TqdPaperDimension CPaperDimensions[CPaperSizeCount];

// The size of APaperSize in native units (inches x 72 x CPointsToPixels), width and height
// exchanged for poLandscape.
TqdPaperDimension PaperSizeToNative(TqdPaperSize APaperSize, TPrinterOrientation AOrientation);
