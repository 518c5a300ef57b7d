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

// Character codes the text helpers test for.
constexpr char16_t NUL = 0;
constexpr char16_t BS = 8;
constexpr char16_t TAB = 9;
constexpr char16_t LF = 10;
constexpr char16_t FF = 12;
constexpr char16_t CR = 13;
constexpr char16_t SP = 32;
constexpr char16_t NBSP = 160;
inline constexpr char16_t CRLF[] = u"\r\n";
