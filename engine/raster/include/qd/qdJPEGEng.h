// The JPEG engine: each finished page, drawn into a bitmap of the chosen scale and pixel format,
// compressed as a baseline or progressive JPEG and written as the raster file engines write
// (qdRasterFileEng).
#pragma once

#include <qd/jpeg.h>
#include <qd/qdRasterFileEng.h>

class TqdJPEGEngine : public TqdRasterFileEngine {
 public:
  // 24-bit colour, quality 100, sequential, extension "jpg", description "JPEG File
  // Interchange Format". AOwner may be null.
  explicit TqdJPEGEngine(TComponent* AOwner);
  const char* ClassName() const override { return "TqdJPEGEngine"; }

  // Progressive (several scans) instead of sequential JPEG; False by default.
  bool GetProgressiveEncoding() const { return FProgressiveEncoding; }
  void SetProgressiveEncoding(bool Value) { FProgressiveEncoding = Value; }
  // Compression quality 1 .. 100 (100 by default); other values are clamped when a page is
  // compressed.
  TJPEGQualityRange GetQuality() const { return FQuality; }
  void SetQuality(TJPEGQualityRange Value) { FQuality = Value; }
  // How finely colour is kept against brightness: jcs420 (the default, the smallest files)
  // shares one colour sample among 2 x 2 pixels, which turns thin coloured lines and small
  // coloured text on a coloured background towards grey; jcs444 keeps the colour of every
  // pixel, jcs422 of every pair of pixels side by side.
  TJPEGChromaSubsampling GetChromaSubsampling() const { return FChromaSubsampling; }
  void SetChromaSubsampling(TJPEGChromaSubsampling Value) { FChromaSubsampling = Value; }

 protected:
  // The modal result of the setup dialog (ShowFileSetupDialog).
  Word ShowSetupModal() override { return ShowFileSetupDialog(); }
  // The page bitmap converted to 24 bits and compressed at the engine's quality, progression
  // and chroma sampling.
  std::vector<Byte> EncodePage(TBitmap& ABitmap) override;

 private:
  bool FProgressiveEncoding = false;
  TJPEGQualityRange FQuality = 100;
  TJPEGChromaSubsampling FChromaSubsampling = jcs420;
};
