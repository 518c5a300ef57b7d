// Construction and destruction of the engine, its unit conversions and its plain properties.
#include <qd/engine.h>

#include <qd/docsettings.h>
#include <qd/qdConsts3.h>
#include <qd/qdDocUtils.h>
#include <qd/states.h>
#include <qd/sysutils.h>

TqdCustomDocumentEngine::TqdCustomDocumentEngine(TComponent* AOwner)
    : TqdBaseComponent(AOwner), FInputXRes(CPixelsPerInch), FInputYRes(CPixelsPerInch) {
  // GetPreferencesClassName returns a factory; the second pair of parentheses calls it, and
  // FPreferences takes ownership of the new object.
  FPreferences.reset(GetPreferencesClassName()());
  FFont = std::make_unique<TFont>();
  FDefaultFont = std::make_unique<TFont>();
  FPen = std::make_unique<TPen>();
  FBrush = std::make_unique<TBrush>();
  FTextEffects = std::make_unique<TqdTextEffects>();
  FFrame = std::make_unique<TqdFrame>(this);
  FPage = std::make_unique<TqdPageSettings>(this);
  FPageBorder = std::make_unique<TqdBorder>();
  FImageSettings = std::make_unique<TqdImageSettings>(this);
  FTextFormatting = std::make_unique<TqdTextFormatting>();
  FTableSettings = std::make_unique<TqdTableSettings>();
  FBackgroundImage = std::make_unique<TPicture>();
  FDocInfo = std::make_unique<TqdDocInfo>();
  // Comes last because it hands the conversion factor to FPage, FTextFormatting and
  // FTableSettings, which must exist by then.
  SetMeasurementUnit(muInches);
}

TqdCustomDocumentEngine::~TqdCustomDocumentEngine() {
  // Detaching comes first, so that the settings component drops this engine from its list and does
  // not push later changes into a destroyed object.
  SetSettings(nullptr);
  SetSetupDialog(nullptr);
  // A document still open is released while the fonts, pens and settings below still exist.
  if (FIsDocumentStarted) ReleaseDocument();
  FreeAndNil(FFont);
  FreeAndNil(FDefaultFont);
  FreeAndNil(FPen);
  FreeAndNil(FBrush);
  FreeAndNil(FTextEffects);
  FreeAndNil(FFrame);
  FreeAndNil(FBackgroundImage);
  FreeAndNil(FPage);
  FreeAndNil(FPageBorder);
  FreeAndNil(FImageSettings);
  FreeAndNil(FTableSettings);
  FreeAndNil(FTextFormatting);
  FreeAndNil(FDocInfo);
  FreeAndNil(FPreferences);
}

// ---------------------------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::SetMeasurementUnit(TqdUnitType Value) {
  FMeasurementUnit = Value;
  FNativeConversionFactor = CalculateNativeUnitFactor(Value);
  FPage->SetNativeFactor(FNativeConversionFactor);
  FTextFormatting->SetNativeFactor(FNativeConversionFactor);
  FTableSettings->SetNativeFactor(FNativeConversionFactor);
}

void TqdCustomDocumentEngine::SetInputXRes(int32_t Value) {
  // Zero and negative values are ignored and the old resolution stays, because NativeXPos divides
  // by it.
  if (Value > 0) FInputXRes = Value;
}

void TqdCustomDocumentEngine::SetInputYRes(int32_t Value) {
  if (Value > 0) FInputYRes = Value;
}

double TqdCustomDocumentEngine::NativeXPos(double AX) const {
  double Result = AX * FNativeConversionFactor;
  // The input resolution counts only when the unit factor is exactly 1. With FInputXRes at twice
  // CPixelsPerInch, 100 becomes 50; with another factor the resolution has no effect.
  if (FNativeConversionFactor == 1.0) Result *= static_cast<double>(CPixelsPerInch) / FInputXRes;
  return Result;
}

double TqdCustomDocumentEngine::NativeYPos(double AY) const {
  double Result = AY * FNativeConversionFactor;
  if (FNativeConversionFactor == 1.0) Result *= static_cast<double>(CPixelsPerInch) / FInputYRes;
  return Result;
}

TqdRect TqdCustomDocumentEngine::NativeRect(const TqdRect& ARect) const {
  return qdRect(NativeXPos(ARect.Left), NativeYPos(ARect.Top), NativeXPos(ARect.Right),
                NativeYPos(ARect.Bottom));
}

// ---------------------------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::SetFileName(const std::u16string& Value) {
  // The name is fixed once a document has started; later changes are silently dropped.
  if (FIsDocumentStarted) return;
  // Only the engine's own extension is cut off, in upper or lower case: with FFileExtension "jpg",
  // "Poster.JPG" is kept as "Poster", while "Poster.png" stays whole.
  if (SameText(ExtractFileExt(Value), u"." + FFileExtension))
    FFileName = ChangeFileExt(Value, u"");
  else
    FFileName = Value;
}

void TqdCustomDocumentEngine::SetUserStream(TStream* Value) {
  if (!FIsDocumentStarted) FUserStream = Value;
}

void TqdCustomDocumentEngine::SetSettings(TqdDocSettings* Value) {
  // Attaching the component already attached copies its shared values again.
  if (FSettings != nullptr) {
    // Leaving the old list first keeps the engine from being listed twice when the same component
    // is attached again.
    FSettings->RemoveEngineFromList(this);
    FSettings->RemoveFreeNotification(this);
  }
  FSettings = Value;
  if (FSettings != nullptr) {
    FSettings->FreeNotification(this);
    // Calls back into this engine's setters, so the colour, background, document info, page,
    // preferences and unit set here before are replaced by the component's.
    FSettings->AddEngineToList(this);
  }
}

void TqdCustomDocumentEngine::SetSetupDialog(TqdBaseDlg* Value) {
  if (FSetupDialog == Value) return;
  if (FSetupDialog != nullptr) FSetupDialog->RemoveFreeNotification(this);
  FSetupDialog = Value;
  if (FSetupDialog != nullptr) FSetupDialog->FreeNotification(this);
}

void TqdCustomDocumentEngine::Notification(TComponent* AComponent, TOperation Operation) {
  TqdBaseComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Clears the pointer to a dialog that is going away, so that it cannot dangle.
  if (AComponent == FSetupDialog) FSetupDialog = nullptr;
  // A settings component that is freed has detached its engines already; this one is only
  // leaving its owner, and stays alive.
  if (AComponent == FSettings) {
    // The component lives on, so it must also forget this engine, or its setters would go on
    // changing it.
    FSettings->RemoveEngineFromList(this);
    FSettings = nullptr;
  }
}

TqdPageItem* TqdCustomDocumentEngine::GetPages(int32_t Index) const {
  // Callers pass FCurrentPage - 1 unchecked and rely on nullptr when there is no such page.
  if (Index < 0 || static_cast<size_t>(Index) >= FPages.size()) return nullptr;
  return FPages[Index].get();
}

// The base engine accepts any format and leaves the string untouched.
bool TqdCustomDocumentEngine::CheckOutputImageFormat(TqdOutputImageFormat, std::u16string&) {
  return true;
}

// Returns 1 without showing anything.
Word TqdCustomDocumentEngine::ShowSetupModal() { return 1; }

TqdPreferencesClass TqdCustomDocumentEngine::GetPreferencesClassName() {
  return []() { return new TqdPreferences; };
}
