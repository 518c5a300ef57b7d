// The containers that recorded items land in: a band (header, footer, watermark, stamp) and a
// page, which adds its own copy of the page settings. Containers never free their items: the
// page processing and the band operations do.
#pragma once

#include <memory>
#include <vector>

#include <qd/classes.h>
#include <qd/settings.h>

class TqdDocumentItem;
class TqdCustomDocumentEngine;

// A list of recorded items, in recording order; the entries are owned as the item model says.
using TqdItemList = std::vector<TqdDocumentItem*>;

class TqdBandItem : public TObject {
 public:
  const char* ClassName() const override { return "TqdBandItem"; }
  TqdItemList& GetDocumentItems() { return FDocumentItems; }
  TqdItemList& GetTextItems() { return FTextItems; }
  double GetOffsetY() const { return FOffsetY; }
  void SetOffsetY(double Value) { FOffsetY = Value; }

 private:
  TqdItemList FDocumentItems;
  TqdItemList FTextItems;  // the text items again, when text lists are sorted apart
  double FOffsetY = 0;     // running paragraph offset, native units
};

class TqdPageItem : public TqdBandItem {
 public:
  // AParent: the engine that made the page; not owned.
  explicit TqdPageItem(TqdCustomDocumentEngine* AParent);
  const char* ClassName() const override { return "TqdPageItem"; }
  TqdCustomDocumentEngine* GetParent() const { return FParent; }
  // The page's own settings: no parent and factor 1.0, so they read native units.
  TqdPageSettings* GetSettings() const { return FSettings.get(); }
  void SetSettings(TqdPageSettings* Value) { FSettings->Assign(Value); }

 private:
  TqdCustomDocumentEngine* FParent;
  std::unique_ptr<TqdPageSettings> FSettings;
};
