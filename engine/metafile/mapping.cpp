// The drawing state that only changes: mapping mode, window and viewport, world transform,
// saved states, text alignment and colours; and the mapping of logical coordinates to native
// units of the page.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <qd/devicecontext.h>
#include <qd/emf_player.h>
#include <qd/qdConsts3.h>
#include <qd/qdMetafileProcessor.h>

namespace {

LONG ClampToLong(int64_t Value) {
  return static_cast<LONG>(std::clamp<int64_t>(Value, std::numeric_limits<LONG>::min(),
                                               std::numeric_limits<LONG>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window, viewport and transform
// ---------------------------------------------------------------------------------------------

bool TqdMetafileProcessor::IsScaledMode() const {
  return FMapMode == MM_ISOTROPIC || FMapMode == MM_ANISOTROPIC;
}

bool TqdMetafileProcessor::IsMetricMode() const {
  return FMapMode >= MM_LOMETRIC && FMapMode <= MM_TWIPS;
}

void TqdMetafileProcessor::SetMapMode(Cardinal AMode) {
  FMapMode = AMode;
  if (FMapMode == MM_TEXT) {
    FWindowOrigin = POINT();
    FViewPortOrigin = POINT();
    FWindowExtent = SIZE{1, 1};
    FViewPortExtent = SIZE{1, 1};
    FMapMXmul = FMapMYmul = 1.0;
  } else if (FMetafile != nullptr &&
             MetricModeExtents(*FMetafile, static_cast<int>(AMode), FWindowExtent, FViewPortExtent)) {
    // Measured on the reference device the metafile was made for, as a player measures them:
    // y grows upwards, so the vertical multiplier is negative.
    SetMapModeMultiplier();
  }
}

void TqdMetafileProcessor::SetMappingExtent(SIZE& AExtent, const SIZE& AValue) {
  if (IsMetricMode()) return;
  AExtent = AValue;
  SetMapModeMultiplier();
}

void TqdMetafileProcessor::SetMapModeMultiplier() {
  if (!ScalesByExtents()) return;
  // A zero window extent defines no scale; the multipliers keep their values.
  if (FWindowExtent.cx != 0) FMapMXmul = static_cast<double>(FViewPortExtent.cx) / FWindowExtent.cx;
  if (FWindowExtent.cy != 0) FMapMYmul = static_cast<double>(FViewPortExtent.cy) / FWindowExtent.cy;
}

void TqdMetafileProcessor::ScaleExtent(SIZE& AExtent, const TEmrScaleExtent& AScale) {
  // A zero divisor scales to nothing meaningful; such a record leaves the extent alone, as
  // the fixed metric modes leave theirs.
  if (AScale.XDenom == 0 || AScale.YDenom == 0 || IsMetricMode()) return;
  AExtent.cx = ClampToLong(int64_t{AExtent.cx} * AScale.XNum / AScale.XDenom);
  AExtent.cy = ClampToLong(int64_t{AExtent.cy} * AScale.YNum / AScale.YDenom);
  SetMapModeMultiplier();
}

void TqdMetafileProcessor::ModifyWorldTransform(const TEmrModifyXform& AModify) {
  XFORM Result;
  switch (AModify.Mode) {
    case MWT_IDENTITY:
      break;
    case MWT_LEFTMULTIPLY:
      CombineTransform(&Result, &AModify.Xform, &FXForm);
      break;
    case MWT_RIGHTMULTIPLY:
      CombineTransform(&Result, &FXForm, &AModify.Xform);
      break;
    default:
      Result = AModify.Xform;
      break;
  }
  FXForm = Result;
}

// ---------------------------------------------------------------------------------------------
// Saved states
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::SaveMetaState() {
  // As a device context does, the states stop at a limit, so that a metafile of nothing but
  // save records cannot make the walk grow without end.
  if (FMetaState.size() >= static_cast<size_t>(TDeviceContext::MaxSavedDCs)) return;
  auto State = std::make_unique<TqdMetaState>();
  State->FFont->Assign(FCurrentFont.get());
  State->FBrush->Assign(FCurrentBrush.get());
  State->FPen->Assign(FCurrentPen.get());
  State->FCurrentTextColor = FTextColor;
  State->FBKMode = FBKMode;
  State->FMapMode = FMapMode;
  State->FArcDirection = FArcDirection;
  State->FXForm = FXForm;
  State->FWinExtent = FWindowExtent;
  State->FViewExtent = FViewPortExtent;
  State->FWinOrg = FWindowOrigin;
  State->FViewOrg = FViewPortOrigin;
  State->FTextAlign = FTextAlignment;
  State->FClipped = FClipped;
  State->FClipRegion = FClipRegion;
  State->FClipHasPath = FClipHasPath;
  FMetaState.push_back(std::move(State));
}

void TqdMetafileProcessor::RestoreMetaState(int32_t N) {
  if (FMetaState.empty() || N == 0) return;
  // States are found by their position in the list of states held, counted from 0; a negative
  // N counts back from the end.
  const int64_t Position = N < 0 ? int64_t{N} + static_cast<int64_t>(FMetaState.size()) : N;
  if (Position < 0 || Position >= static_cast<int64_t>(FMetaState.size())) return;
  std::unique_ptr<TqdMetaState> State = std::move(FMetaState[static_cast<size_t>(Position)]);
  FMetaState.erase(FMetaState.begin() + Position);
  FCurrentFont->Assign(State->FFont.get());
  FCurrentBrush->Assign(State->FBrush.get());
  FCurrentPen->Assign(State->FPen.get());
  FTextColor = State->FCurrentTextColor;
  FBKMode = static_cast<Byte>(State->FBKMode);
  FMapMode = State->FMapMode;
  FArcDirection = State->FArcDirection;
  FXForm = State->FXForm;
  FWindowExtent = State->FWinExtent;
  FViewPortExtent = State->FViewExtent;
  FWindowOrigin = State->FWinOrg;
  FViewPortOrigin = State->FViewOrg;
  FTextAlignment = State->FTextAlign;
  FClipped = State->FClipped;
  FClipRegion = State->FClipRegion;
  FClipHasPath = State->FClipHasPath;
  SetMapModeMultiplier();
}

// ---------------------------------------------------------------------------------------------
// Alignment and colours
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::SetAlignment(int32_t AMode, TqdEMFAlignments& AgtAlignment) {
  using A = TqdEMFAlignment;
  AgtAlignment = {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_TOP};
  auto Has = [&AMode](int32_t Bits) { return (AMode & Bits) == Bits; };
  if (Has(TA_BASELINE)) {
    AgtAlignment = {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_BASELINE};
    AMode &= ~static_cast<int32_t>(TA_BASELINE);
  } else if (Has(TA_BOTTOM)) {
    AgtAlignment = {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_BOTTOM};
    AMode &= ~static_cast<int32_t>(TA_BOTTOM);
  }
  if (Has(TA_CENTER)) {
    AgtAlignment.Exclude(A::TA_LEFT).Include(A::TA_CENTER);
    AMode &= ~static_cast<int32_t>(TA_CENTER);
  } else if (Has(TA_RIGHT)) {
    AgtAlignment.Exclude(A::TA_LEFT).Include(A::TA_RIGHT);
    AMode &= ~static_cast<int32_t>(TA_RIGHT);
  }
  if (Has(TA_UPDATECP)) AgtAlignment.Exclude(A::TA_NOUPDATECP).Include(A::TA_UPDATECP);
  if (Has(TA_RTLREADING)) AgtAlignment.Include(A::TA_RTLREADING);
}

bool TqdMetafileProcessor::FillAlternate() const {
  // A metafile that never sets the mode fills with the platform's default, alternate.
  return FPolyFillMode != WINDING;
}

TColor TqdMetafileProcessor::GetColorValue(Cardinal AColor) {
  // Palette indexes and palette-relative colours have no RGB value here: black.
  return AColor < 0x01000000 ? static_cast<TColor>(AColor) : 0;
}

// ---------------------------------------------------------------------------------------------
// Mapping
// ---------------------------------------------------------------------------------------------

TqdPoint TqdMetafileProcessor::WorldTransform(double AX, double AY) const {
  return qdPoint(AX * FXForm.eM11 + AY * FXForm.eM21 + FXForm.eDx,
                 AX * FXForm.eM12 + AY * FXForm.eM22 + FXForm.eDy);
}

TqdPoint TqdMetafileProcessor::ApplyMM(double AX, double AY) const {
  const double Rx = static_cast<double>(CPixelsPerInch) / FEngine->FInputXRes;
  const double Ry = static_cast<double>(CPixelsPerInch) / FEngine->FInputYRes;
  const TqdPoint P = WorldTransform(AX, AY);
  const double Mx = ScalesByExtents() ? FMapMXmul : 1.0;
  const double My = ScalesByExtents() ? FMapMYmul : 1.0;
  return qdPoint((P.X - FWindowOrigin.X) * Mx * Rx, (P.Y - FWindowOrigin.Y) * My * Ry);
}

TqdPoint TqdMetafileProcessor::ApplyMMToExtent(double AX, double AY) const {
  const TqdPoint P = ApplyMM(AX, AY), Origin = ApplyMM(0, 0);
  return qdPoint(P.X - Origin.X, P.Y - Origin.Y);
}

TqdPoint TqdMetafileProcessor::ApplyMMWithOrigin(double AX, double AY) const {
  const TqdPoint P = ApplyMM(AX, AY);
  return qdPoint(P.X + FViewPortOrigin.X, P.Y + FViewPortOrigin.Y);
}

TqdRect TqdMetafileProcessor::ApplyMMToRect(const TqdRect& ARect) const {
  const TqdPoint TopLeft = ApplyMMWithOrigin(ARect.Left, ARect.Top);
  const TqdPoint BottomRight = ApplyMMWithOrigin(ARect.Right, ARect.Bottom);
  return qdRect(TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y);
}

double TqdMetafileProcessor::ApplyMMToPenWidth(double AX) const {
  double W = AX;
  if (ScalesByExtents()) {
    const double Rx = static_cast<double>(CPixelsPerInch) / FEngine->FInputXRes;
    const int32_t V = qdRound(FViewPortExtent.cx / Rx);
    // Without a viewport or window width there is no scale to apply.
    if (V != 0 && FWindowExtent.cx != 0)
      W = qdRound(W / (static_cast<double>(FWindowExtent.cx) / V) * Rx);
  }
  return W * FXForm.eM11;
}

TqdPoint TqdMetafileProcessor::PagePoint(double AX, double AY) const {
  const TqdPoint P = ApplyMMWithOrigin(AX, AY);
  return qdPoint(P.X + FStartX, P.Y + FStartY);
}

TqdPoint TqdMetafileProcessor::MapVector(double AX, double AY) const {
  const double Mx = ScalesByExtents() ? FMapMXmul : 1.0;
  const double My = ScalesByExtents() ? FMapMYmul : 1.0;
  return qdPoint((AX * FXForm.eM11 + AY * FXForm.eM21) * Mx,
                 (AX * FXForm.eM12 + AY * FXForm.eM22) * My);
}

TqdPoint TqdMetafileProcessor::BaselineVector(int32_t AEscapement) const {
  const double Alpha = AEscapement / 10.0 * std::numbers::pi / 180;
  return MapVector(std::cos(Alpha), -std::sin(Alpha));
}

double TqdMetafileProcessor::TextDirection(int32_t AEscapement) const {
  const TqdPoint D = BaselineVector(AEscapement);
  if (!std::isfinite(D.X) || !std::isfinite(D.Y) || (D.X == 0 && D.Y == 0)) return 0;
  double Degrees = std::atan2(-D.Y, D.X) * 180 / std::numbers::pi;
  if (Degrees < 0) Degrees += 360;
  return Degrees >= 360 ? 0 : Degrees;
}

