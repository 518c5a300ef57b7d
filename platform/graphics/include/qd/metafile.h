// Enhanced metafiles as graphics: a graphic holding the bytes of an EMF file and the canvas that
// records drawing calls as EMF records. The walk and playback of a metafile's records are in
// enhmetafile.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <qd/enhmetafile.h>
#include <qd/graphics.h>

class TMetafileCanvas;

// A metafile graphic. Width and Height are in pixels of the screen (Screen.PixelsPerInch): the
// picture frame's size at the screen's resolution, whatever the device the metafile was made
// for; Enhanced is always True here (only the enhanced format is read and written).
class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  const char* ClassName() const override { return "TMetafile"; }
  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  TGraphic* NewEmpty() const override { return new TMetafile; }
  // Checks the header (EMR_HEADER first, the " EMF" signature, sizes inside the data) and
  // raises EInvalidGraphic when it is not an enhanced metafile. A stream that ends before the
  // byte count of the header is read to its end (the handle's Truncated() tells). The records
  // are read by the sizes they give: reading stops a block after a record whose size makes no
  // sense (the player reports it), so a header that counts more than its records fill costs no
  // more than what they fill. A metafile of more bytes than the limit on bytes of a file raises
  // EOutOfResources naming the limit before its records are read.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

  bool GetEnhanced() const { return true; }
  void SetEnhanced(bool Value) {}
  // Size in .01 mm.
  int32_t GetMMWidth() const;
  int32_t GetMMHeight() const;
  void SetMMWidth(int32_t Value);
  void SetMMHeight(int32_t Value);
  HENHMETAFILE GetHandle() const;
  // Takes ownership of a metafile made by a recording canvas.
  void SetHandle(std::shared_ptr<const TEnhMetaFile> Value);
  void Clear();

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  friend class TMetafileCanvas;
  std::shared_ptr<const TEnhMetaFile> FData;
  int32_t FWidth = 0, FHeight = 0;  // pixels, used when there is no data yet
};

// A canvas whose drawing calls are recorded as EMF records. The reference device is the
// screen at Screen.PixelsPerInch when ReferenceDevice is null. Freeing the canvas completes the
// metafile (header bounds, frame, counts, handles, EMR_EOF) and hands it to the TMetafile.
class TMetafileCanvas : public TCanvas {
 public:
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice);
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice, const std::u16string& CreatedBy,
                  const std::u16string& Description);
  ~TMetafileCanvas() override;
  const char* ClassName() const override { return "TMetafileCanvas"; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
