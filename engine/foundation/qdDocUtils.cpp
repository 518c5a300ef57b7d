/*
 * Computes unit factors by way of the point and reverses or trims strings.
 */
#include <qd/qdDocUtils.h>

#include <algorithm>

#include <qd/qdConsts3.h>

double CalculateNativeUnitFactor(TqdUnitType UnitType) {
  switch (UnitType) {
    case muInches:
      // At 96 pixels per inch CPointsToPixels is 1.3333, so an inch gives 96 and a twip 0.0667.
      return CPointsToPixels * 72.0;
    case muMM:
      return CPointsToPixels * CMMToPoints;
    case muPoints:
      return CPointsToPixels;
    case muTwips:
      return CPointsToPixels * CTwipsToPoints;
    case muPixels:
      return 1.0;
  }
  return 1.0;
}

std::u16string ReverseString(const std::u16string& AText) {
  return std::u16string(AText.rbegin(), AText.rend());
}

namespace {

template <typename S>
S WithoutTerminalCRLF(const S& AString) {
  const size_t N = AString.size();
  // The length is tested first because N - 2 would wrap around for a shorter text. Only one pair
  // goes: "a\r\n\r\n" becomes "a\r\n".
  if (N > 1 && AString[N - 2] == '\r' && AString[N - 1] == '\n') return AString.substr(0, N - 2);
  return AString;
}

}  // namespace

std::string RemoveTerminalCRLF(const std::string& AString) { return WithoutTerminalCRLF(AString); }

std::u16string RemoveTerminalCRLF(const std::u16string& AString) {
  return WithoutTerminalCRLF(AString);
}
