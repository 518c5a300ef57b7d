// The PNG engine: each finished page, drawn into a bitmap of the chosen scale and pixel format,
// stored losslessly as a PNG file and written as the raster file engines write
// (qdRasterFileEng): 8-bit RGB, 8-bit grey when Grayscale is on, 1-bit black and white when the
// page is monochrome or 1 bit a pixel.
#pragma once

#include <qd/pngwriter.h>
#include <qd/qdRasterFileEng.h>

class TqdPNGEngine : public TqdRasterFileEngine {
 public:
  // 24-bit colour, compression level 6, colour pages, extension "png", description "Portable
  // Network Graphics". AOwner may be null.
  explicit TqdPNGEngine(TComponent* AOwner);
  const char* ClassName() const override { return "TqdPNGEngine"; }

  // The zlib compression level, 0 (stored, fastest) .. 9 (smallest files); 6 by default. The
  // pixels are the same at every level; other values are clamped when a page is stored.
  int32_t GetCompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(int32_t Value) { FCompressionLevel = Value; }
  // Pages stored as 8-bit grey (the BT.601 luma of each pixel) instead of RGB; False by default.
  // A monochrome or 1-bit page is stored as 1-bit black and white either way.
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value) { FGrayscale = Value; }

 protected:
  // The modal result of the setup dialog (ShowFileSetupDialog).
  Word ShowSetupModal() override { return ShowFileSetupDialog(); }
  std::vector<Byte> EncodePage(TBitmap& ABitmap) override;

 private:
  // The colour type a page of this engine's settings is stored in.
  TPNGColorType PageColorType() const;

  int32_t FCompressionLevel = 6;
  bool FGrayscale = false;
};
