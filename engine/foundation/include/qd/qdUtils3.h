// Geometry and numeric helpers of the engine (rectangles in Doubles, angle and point
// conversions), ownership release, and the string search, replacement and measurement helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <qd/graphics.h>
#include <qd/types.h>

// A rectangle of Doubles, Y downwards; Right may be less than Left. Whether it holds the
// measurement unit or native units depends on where it is kept.
struct TqdRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  friend bool operator==(const TqdRect&, const TqdRect&) = default;
};

TqdRect qdRect(double Left, double Top, double Right, double Bottom);
// Every field of ARect multiplied by AFactor.
TqdRect qdRect(const TqdRect& ARect, double AFactor);

// The platform's Round: to the nearest integer, halves to even; values beyond the Integer
// range saturate and NaN gives 0.
int32_t qdRound(double Value);

double DegreesToRadians(double Degrees);
// X / CPixelsPerInch * 72.
double PixelsToPoints(double X);
// X * CPointsToPixels.
double PointsToPixels(double X);

// Takes the object out of its owner and frees it; the owner is already empty while the
// object's destructor runs.
template <typename T>
void FreeAndNil(std::unique_ptr<T>& Owner) {
  std::unique_ptr<T> Taken = std::move(Owner);
}
template <typename T>
void FreeAndNil(T*& Owner) {
  T* Taken = Owner;
  Owner = nullptr;
  delete Taken;
}

// Position (from 1) of the first SubStr in S starting at Offset (from 1) or later; 0 when
// there is none, when SubStr is empty or when Offset is 0.
int32_t PosEx(const std::u16string& SubStr, const std::u16string& S, uint32_t Offset = 1);
// Every occurrence of OldPattern in S, found without regard to case, replaced by NewPattern;
// replaced text is not searched again and an empty OldPattern changes nothing.
std::u16string ReplaceString(const std::u16string& S, const std::u16string& OldPattern,
                             const std::u16string& NewPattern);

// The extent of Text in AFont on the screen, in screen pixels.
TSize TextSize(const std::u16string& Text, TFont* AFont);
// Appends to CharSets the character sets in which the family FaceName exists, each once, in
// the order first seen.
void GetSupportedCharSets(const std::u16string& FaceName, std::vector<Byte>& CharSets);
