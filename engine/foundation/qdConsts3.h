// Screen resolution and unit constants of the engine, fixed once at program start.
#pragma once

#include <cstdint>

// The screen's logical pixels per inch, read once before any engine exists.
extern const int32_t& CPixelsPerInch;
// CPixelsPerInch / 72.0.
extern const double& CPointsToPixels;

constexpr int32_t CInchesToPoints = 72;
constexpr double CMMToPoints = 2.83464;
constexpr double CMMToInches = 0.03937;
constexpr double CTwipsToPoints = 0.05;
