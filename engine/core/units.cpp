#include <qd/units.h>

#include <qd/qdConsts3.h>

TqdPoint qdPoint(double X, double Y) { return TqdPoint{X, Y}; }

const TqdPaperDimension CPaperDimensions[CPaperSizeCount] = {
    {8.5, 11.0},         // Letter
    {8.5, 11.0},         // LetterSmall
    {11.0, 17.0},        // Tabloid
    {17.0, 11.0},        // Ledger
    {8.5, 14.0},         // Legal
    {5.5, 8.5},          // Statement
    {7.25, 10.5},        // Executive
    {11.6929, 16.5354},  // A3
    {8.2677, 11.6929},   // A4
    {8.2677, 11.6929},   // A4Small
    {5.8267, 8.2677},    // A5
    {9.8425, 13.8976},   // B4
    {6.9291, 9.8425},    // B5
    {8.5, 13.0},         // Folio
    {8.4645, 10.8267},   // Quarto
    {10.0, 14.0},        // ps10X14
    {10.0, 17.0},        // ps11X17
    {8.5, 11.0},         // Note
    {4.125, 9.5},        // Env10
    {4.5, 10.375},       // Env11
    {4.75, 11.0},        // Env12
    {5.0, 11.5},         // Env14
    {17.0, 22.0},        // CSheet
    {22.0, 34.0},        // DSheet
    {34.0, 44.0},        // ESheet
    {4.3307, 8.6614},    // EnvDL
    {6.3779, 9.0157},    // EnvC5
    {12.7559, 18.0314},  // EnvC3
    {9.1057, 12.7559},   // EnvC4
    {4.4881, 6.3779},    // EnvC6
    {4.4881, 9.0157},    // EnvC65
    {9.8425, 13.8976},   // EnvB4
    {6.9291, 9.8425},    // EnvB5
    {6.9291, 4.9212},    // EnvB6
    {4.3307, 9.0551},    // EnvItaly
    {3.875, 7.5},        // EnvMonarch
    {3.625, 6.5},        // EnvPersonal
    {14.875, 11.0},      // FanfoldUS
    {8.5, 12.0},         // FanfoldStdGerman
    {9.8425, 13.8976},   // ISOB4
    {0.0, 0.0},          // Custom
};

TqdPaperDimension PaperSizeToNative(TqdPaperSize APaperSize, TPrinterOrientation AOrientation) {
  const TqdPaperDimension& Inches = CPaperDimensions[APaperSize];
  const double Width = Inches.Width * 72.0 * CPointsToPixels;
  const double Height = Inches.Height * 72.0 * CPointsToPixels;
  if (AOrientation == poLandscape) return TqdPaperDimension{Height, Width};
  return TqdPaperDimension{Width, Height};
}
