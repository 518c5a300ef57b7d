// Helpers of the document engine: the unit factor, string reversal and line-end trimming, the
// text justifier, the bitmap rotator, the stretch mode pictures are drawn with, and the
// engine's exception classes.
#pragma once

#include <string>

#include <qd/graphics.h>
#include <qd/qdDocConsts.h>
#include <qd/sysutils.h>

QD_DECLARE_EXCEPTION(EInvalidPageNumber, Exception)
QD_DECLARE_EXCEPTION(EFileCreateError, Exception)
QD_DECLARE_EXCEPTION(EUnsupportedGraphics, Exception)
QD_DECLARE_EXCEPTION(EInvalidEngineState, Exception)

// Native units (screen pixels) per one UnitType; 1.0 for muPixels and any unknown value.
double CalculateNativeUnitFactor(TqdUnitType UnitType);

// The UTF-16 code units of AText in reverse order.
std::u16string ReverseString(const std::u16string& AText);
// AString without one final CR LF pair (only when it is longer than one character).
std::string RemoveTerminalCRLF(const std::string& AString);
std::u16string RemoveTerminalCRLF(const std::u16string& AString);

// AString widened with blanks, between its words or else between its characters, so that it
// fills AWidth screen pixels in AFont; a text already wider is returned unchanged.
std::u16string GetJustifiedText(const std::u16string& AString, TFont* AFont, double AWidth);
// A new bitmap (owned by the caller) holding ABitmap turned counterclockwise by Angle degrees
// on ABackgroundColor; AX, AY move so that the turned picture keeps the source's top-left
// corner where it was.
TBitmap* GetRotatedBitmap(TBitmap* ABitmap, double& AX, double& AY, double Angle,
                          TColor ABackgroundColor);

// The stretch mode of a canvas while the engine draws one picture on it: AMode when the
// picture's source asked for one, else smooth resampling (HALFTONE) for a colour photograph or
// bitmap, so that a picture drawn at another size is neither banded nor speckled. One-bit
// bitmaps, transparent bitmaps (whose mask must stay exact) and metafiles keep the canvas's
// mode. The canvas's mode comes back when the object goes.
class TqdPictureStretchMode {
 public:
  TqdPictureStretchMode(TCanvas* ACanvas, TGraphic* AGraphic, int AMode = 0);
  ~TqdPictureStretchMode();
  TqdPictureStretchMode(const TqdPictureStretchMode&) = delete;
  TqdPictureStretchMode& operator=(const TqdPictureStretchMode&) = delete;

 private:
  HDC FDC = nullptr;
  int FOldMode = 0;
};
