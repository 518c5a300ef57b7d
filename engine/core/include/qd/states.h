// A saved set of the engine's drawing attributes and settings (font, pen, brush, image
// settings, text formatting, table settings, page settings, text effects), owned by the
// engine's state list while a document is open.
#pragma once

#include <memory>

#include <qd/classes.h>
#include <qd/formatting.h>
#include <qd/graphics.h>
#include <qd/settings.h>

class TqdEngineState : public TObject {
 public:
  TqdEngineState();
  const char* ClassName() const override { return "TqdEngineState"; }
  TFont* GetFont() const { return FFont.get(); }
  TPen* GetPen() const { return FPen.get(); }
  TBrush* GetBrush() const { return FBrush.get(); }
  TqdImageSettings* GetImageSettings() const { return FImageSettings.get(); }
  TqdTextFormatting* GetTextFormatting() const { return FTextFormatting.get(); }
  TqdTableSettings* GetTableSettings() const { return FTableSettings.get(); }
  TqdPageSettings* GetPage() const { return FPage.get(); }
  TqdTextEffects* GetTextEffects() const { return FTextEffects.get(); }

 private:
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TqdImageSettings> FImageSettings;
  std::unique_ptr<TqdTextFormatting> FTextFormatting;
  std::unique_ptr<TqdTableSettings> FTableSettings;
  std::unique_ptr<TqdPageSettings> FPage;
  std::unique_ptr<TqdTextEffects> FTextEffects;
};
