#include "qdUtils3.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qdConsts3.h"
#include "sysutils.h"

TqdRect qdRect(double Left, double Top, double Right, double Bottom) {
  return TqdRect{Left, Top, Right, Bottom};
}

TqdRect qdRect(const TqdRect& ARect, double AFactor) {
  return TqdRect{ARect.Left * AFactor, ARect.Top * AFactor, ARect.Right * AFactor,
                 ARect.Bottom * AFactor};
}

int32_t qdRound(double Value) {
  if (std::isnan(Value)) return 0;
  const double Rounded = std::nearbyint(Value);
  return static_cast<int32_t>(std::clamp(Rounded, double(std::numeric_limits<int32_t>::min()),
                                         double(std::numeric_limits<int32_t>::max())));
}

double DegreesToRadians(double Degrees) { return Degrees * 0.017453292519943295769; }

double PixelsToPoints(double X) { return X / CPixelsPerInch * 72; }

double PointsToPixels(double X) { return X * CPointsToPixels; }

int32_t PosEx(const std::u16string& SubStr, const std::u16string& S, uint32_t Offset) {
  if (SubStr.empty() || Offset == 0 || Offset > S.size()) return 0;
  const size_t Found = S.find(SubStr, Offset - 1);
  return Found == std::u16string::npos ? 0 : static_cast<int32_t>(Found + 1);
}

std::u16string ReplaceString(const std::u16string& S, const std::u16string& OldPattern,
                             const std::u16string& NewPattern) {
  std::u16string Result;
  if (S.empty()) return Result;
  std::u16string SearchStr = AnsiUpperCase(S);
  const std::u16string Patt = AnsiUpperCase(OldPattern);
  std::u16string Rest = S;
  while (!SearchStr.empty()) {
    const int32_t Found = Patt.empty() ? 0 : Pos(Patt, SearchStr);
    if (Found == 0) {
      Result += Rest;
      break;
    }
    const size_t Start = static_cast<size_t>(Found - 1);
    Result += Rest.substr(0, Start) + NewPattern;
    // Upper-casing may change a text's length; each copy loses its own match.
    Rest.erase(0, std::min(Rest.size(), Start + OldPattern.size()));
    SearchStr.erase(0, std::min(SearchStr.size(), Start + Patt.size()));
  }
  return Result;
}
