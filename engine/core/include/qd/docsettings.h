// The shared settings component: preferences, page settings, document information, background
// and unit that several engines attach to. A change reaches each attached engine that had not
// been given a value of its own.
#pragma once

#include <memory>
#include <vector>

#include <qd/doctypes.h>
#include <qd/graphics.h>
#include <qd/qdClasses3.h>
#include <qd/settings.h>

class TqdCustomDocumentEngine;

class TqdDocSettings : public TqdBaseComponent {
 public:
  explicit TqdDocSettings(TComponent* AOwner);
  ~TqdDocSettings() override;
  const char* ClassName() const override { return "TqdDocSettings"; }

  TColor GetBackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor Value);  // default clWhite
  TqdBackgroundDisplayType GetBackgroundImageDisplayType() const { return FBackgroundDisplayType; }
  void SetBackgroundImageDisplayType(TqdBackgroundDisplayType Value);  // default dtCenter
  TPicture* GetBackgroundImage() const { return FBackgroundImage.get(); }
  // Copied into every attached engine, whatever its own image.
  void SetBackgroundImage(TPicture* Value);
  TqdUnitType GetMeasurementUnit() const { return FMeasurementUnit; }
  void SetMeasurementUnit(TqdUnitType Value);  // muPixels until written
  // The shared objects, edited in place.
  TqdDocInfo* GetDocInfo() const { return FDocInfo.get(); }
  TqdPageSettings* GetPage() const { return FPage.get(); }
  TqdPreferences* GetPreferences() const { return FPreferences.get(); }

  // The attached engines, in the order they joined; not owned.
  const std::vector<TqdCustomDocumentEngine*>& GetEngineList() const { return FEngineList; }
  // Called by the engine's Settings setter. Adding copies the shared values into the engine,
  // the unit included; removing leaves the engine its values.
  void AddEngineToList(TqdCustomDocumentEngine* AEngine);
  void RemoveEngineFromList(TqdCustomDocumentEngine* AEngine);

 private:
  std::vector<TqdCustomDocumentEngine*> FEngineList;
  TColor FBackgroundColor = clWhite;
  TqdBackgroundDisplayType FBackgroundDisplayType = dtCenter;
  std::unique_ptr<TqdDocInfo> FDocInfo;
  std::unique_ptr<TqdPreferences> FPreferences;
  std::unique_ptr<TPicture> FBackgroundImage;
  std::unique_ptr<TqdPageSettings> FPage;
  TqdUnitType FMeasurementUnit = muPixels;
  double FNativeConversionFactor = 0.0;
};
