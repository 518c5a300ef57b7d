#include <qd/qdUtils3.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <qd/qdConsts3.h>
#include <qd/sysutils.h>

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
  const std::u16string SearchStr = AnsiUpperCase(S);
  const std::u16string Patt = AnsiUpperCase(OldPattern);
  // The text is searched upper-cased and copied from S. Upper-casing may change a text's
  // length, so each of the two moves on by its own match; both only move forwards, so a text
  // with many matches costs no more than one pass.
  size_t Searched = 0;  // where the search goes on in SearchStr
  size_t Copied = 0;    // how much of S is done
  while (Searched < SearchStr.size() && !Patt.empty()) {
    const size_t Found = SearchStr.find(Patt, Searched);
    if (Found == std::u16string::npos) break;
    const size_t Start = Found - Searched;
    Result.append(S, Copied, Start);
    Result += NewPattern;
    Copied = std::min(S.size(), Copied + Start + OldPattern.size());
    Searched = Found + Patt.size();
  }
  if (Copied < S.size()) Result.append(S, Copied, std::u16string::npos);
  return Result;
}
