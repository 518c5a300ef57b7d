// Text measurement of every device context: the selected font realised at the context's scale,
// its extents and metrics converted from device pixels back to logical units.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <qd/devicecontext.h>
#include <qd/fonts.h>
#include <qd/gdiobjects.h>

namespace {

// Scale must be above 0, which FontScale ensures. Halves round away from zero: 15 pixels at scale
// 2 give 8.
LONG ToLogical(double DevicePixels, double Scale) {
  return static_cast<LONG>(std::lround(DevicePixels / Scale));
}

}  // namespace

// The length of the mapped vertical unit vector, which a rotation does not change: a quarter turn
// at scale 2 has m21 = -2 and m22 = 0 and still gives 2. A zero or non-finite length becomes 1, so
// callers can divide by it.
double FontScale(const QTransform& LogicalToDevice) {
  const double Scale = std::hypot(LogicalToDevice.m21(), LogicalToDevice.m22());
  return std::isfinite(Scale) && Scale > 0 ? Scale : 1.0;
}

std::shared_ptr<const TResolvedFont> SelectedFont(const TDeviceContext& DC) {
  const TGdiFont* Font = AsFont(DC.State().Font);
  return TResolvedFont::Resolve(Font != nullptr ? Font->Log : LOGFONTW{},
                                FontScale(DC.LogicalToDevice()));
}

BOOL TDeviceContext::GetTextExtentPoint32W(const char16_t* Text, int Count, SIZE* Size) {
  if (Size == nullptr || Count < 0 || (Text == nullptr && Count > 0)) return 0;
  const double Scale = FontScale(LogicalToDevice());
  const SIZE Device = SelectedFont(*this)->Extent(Text, Count);
  // The extra spacing is already in logical units and is added after every character, the last
  // included: 3 characters with an extra of 2 add 6.
  Size->cx = ToLogical(Device.cx, Scale) + FState.CharExtra * Count;
  Size->cy = ToLogical(Device.cy, Scale);
  return 1;
}

std::vector<LONG> TDeviceContext::GetTextPrefixWidths(const char16_t* Text, int Count) {
  // No text measures nothing, as GetTextExtentPoint32W refuses it.
  if (Text == nullptr || Count <= 0) return std::vector<LONG>(static_cast<size_t>(std::max(Count, 0)), 0);
  const double Scale = FontScale(LogicalToDevice());
  // Running widths are converted, not single advances, so rounding errors do not add up. Advances
  // of 5, 5, 5 pixels at scale 2 run 5, 10, 15 and give 3, 5, 8; converted one by one they would
  // reach 9.
  std::vector<LONG> Widths = SelectedFont(*this)->PrefixWidths(Text, Count);
  for (size_t I = 0; I < Widths.size(); ++I)
    Widths[I] = ToLogical(Widths[I], Scale) + FState.CharExtra * static_cast<LONG>(I + 1);
  return Widths;
}

BOOL TDeviceContext::GetTextMetricsW(TEXTMETRICW* Metrics) {
  if (Metrics == nullptr) return 0;
  const double Scale = FontScale(LogicalToDevice());
  const auto Font = SelectedFont(*this);
  TEXTMETRICW M = Font->TextMetrics();
  // Ascent and descent are converted on their own and the height is their sum, so the cell
  // stays consistent in logical units.
  M.tmAscent = ToLogical(M.tmAscent, Scale);
  M.tmDescent = ToLogical(M.tmDescent, Scale);
  M.tmHeight = M.tmAscent + M.tmDescent;
  // Each term is rounded separately, so the difference could fall below 0 and is held there.
  M.tmInternalLeading = std::max<LONG>(0, M.tmHeight - ToLogical(Font->EmHeight(), Scale));
  M.tmExternalLeading = ToLogical(M.tmExternalLeading, Scale);
  M.tmAveCharWidth = ToLogical(M.tmAveCharWidth, Scale);
  M.tmMaxCharWidth = ToLogical(M.tmMaxCharWidth, Scale);
  M.tmOverhang = ToLogical(M.tmOverhang, Scale);
  // These are resolutions, not lengths, so they are not divided by the scale.
  M.tmDigitizedAspectX = LogPixels();
  M.tmDigitizedAspectY = LogPixels();
  *Metrics = M;
  return 1;
}

UINT TDeviceContext::GetOutlineTextMetricsW(UINT Size, OUTLINETEXTMETRICW* Metrics) {
  // A null buffer asks for the size to allocate.
  if (Metrics == nullptr) return sizeof(OUTLINETEXTMETRICW);
  if (Size < sizeof(UINT)) return 0;
  const double Scale = FontScale(LogicalToDevice());
  OUTLINETEXTMETRICW M = SelectedFont(*this)->OutlineMetrics();
  // Replaces the nested metrics with ones already in logical units; converting them again below
  // would apply the scale twice.
  if (!GetTextMetricsW(&M.otmTextMetrics)) return 0;
  // Converts a field in place and casts back to its own type, since the fields differ in width.
  const auto L = [Scale](auto& Value) {
    Value = static_cast<std::remove_reference_t<decltype(Value)>>(
        ToLogical(static_cast<double>(Value), Scale));
  };
  const auto LP = [&L](POINT& P) {
    L(P.X);
    L(P.Y);
  };
  L(M.otmAscent);
  L(M.otmDescent);
  L(M.otmLineGap);
  L(M.otmsCapEmHeight);
  L(M.otmsXHeight);
  L(M.otmrcFontBox.Left);
  L(M.otmrcFontBox.Top);
  L(M.otmrcFontBox.Right);
  L(M.otmrcFontBox.Bottom);
  L(M.otmMacAscent);
  L(M.otmMacDescent);
  L(M.otmMacLineGap);
  LP(M.otmptSubscriptSize);
  LP(M.otmptSubscriptOffset);
  LP(M.otmptSuperscriptSize);
  LP(M.otmptSuperscriptOffset);
  L(M.otmsStrikeoutSize);
  L(M.otmsStrikeoutPosition);
  L(M.otmsUnderscoreSize);
  L(M.otmsUnderscorePosition);
  // A smaller buffer gets the leading part of the record, as on the platform.
  const UINT Copied = std::min<UINT>(Size, sizeof(OUTLINETEXTMETRICW));
  // The record is completed in M first, so a short buffer receives finished values up to the cut.
  std::memcpy(Metrics, &M, Copied);
  return Copied;
}
