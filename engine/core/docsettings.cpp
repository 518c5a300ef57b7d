/*
 * Keeps one set of document settings for several engines and passes changes on to them. An engine
 * being attached receives the whole set through AddEngineToList. After that, a new colour, display
 * type or unit reaches only the engines whose value still equals the component's old one, while a
 * new background image goes to all of them.
 */
#include <qd/docsettings.h>

#include <algorithm>

#include <qd/engine.h>
#include <qd/qdDocUtils.h>

TqdDocSettings::TqdDocSettings(TComponent* AOwner)
    : TqdBaseComponent(AOwner),
      FDocInfo(std::make_unique<TqdDocInfo>(this)),
      FPreferences(std::make_unique<TqdPreferences>(this)),
      FBackgroundImage(std::make_unique<TPicture>()),
      FPage(std::make_unique<TqdPageSettings>(this)) {}

TqdDocSettings::~TqdDocSettings() {
  // The engines still attached forget this component before any of it is gone.
  for (TqdCustomDocumentEngine* Engine : FEngineList) {
    // The field is cleared directly because SetSettings would call RemoveEngineFromList and erase
    // from the list this loop is walking.
    Engine->FSettings = nullptr;
    RemoveFreeNotification(Engine);
  }
}

void TqdDocSettings::SetBackgroundColor(TColor Value) {
  for (TqdCustomDocumentEngine* Engine : FEngineList)
    if (Engine->FBackgroundColor == FBackgroundColor) Engine->FBackgroundColor = Value;
  // Stored after the loop, which compares with the old value: going from white to blue turns a
  // white engine blue and leaves a red one red.
  FBackgroundColor = Value;
}

void TqdDocSettings::SetBackgroundImageDisplayType(TqdBackgroundDisplayType Value) {
  for (TqdCustomDocumentEngine* Engine : FEngineList)
    if (Engine->FBackgroundDisplayType == FBackgroundDisplayType)
      Engine->FBackgroundDisplayType = Value;
  FBackgroundDisplayType = Value;
}

void TqdDocSettings::SetBackgroundImage(TPicture* Value) {
  for (TqdCustomDocumentEngine* Engine : FEngineList) Engine->SetBackgroundImage(Value);
  FBackgroundImage->Assign(Value);
}

void TqdDocSettings::SetMeasurementUnit(TqdUnitType Value) {
  for (TqdCustomDocumentEngine* Engine : FEngineList)
    if (Engine->GetMeasurementUnit() == FMeasurementUnit) Engine->SetMeasurementUnit(Value);
  FMeasurementUnit = Value;
  FNativeConversionFactor = CalculateNativeUnitFactor(Value);
  FPage->SetNativeFactor(FNativeConversionFactor);
}

void TqdDocSettings::AddEngineToList(TqdCustomDocumentEngine* AEngine) {
  FEngineList.push_back(AEngine);
  AEngine->SetBackgroundColor(FBackgroundColor);
  AEngine->SetBackgroundImage(FBackgroundImage.get());
  AEngine->SetBackgroundDisplayType(FBackgroundDisplayType);
  AEngine->SetDocInfo(FDocInfo.get());
  AEngine->SetPage(FPage.get());
  AEngine->SetPreferences(FPreferences.get());
  AEngine->SetMeasurementUnit(FMeasurementUnit);
}

void TqdDocSettings::RemoveEngineFromList(TqdCustomDocumentEngine* AEngine) {
  // Removes every entry for the engine, and does nothing when it is not in the list.
  FEngineList.erase(std::remove(FEngineList.begin(), FEngineList.end(), AEngine),
                    FEngineList.end());
}
