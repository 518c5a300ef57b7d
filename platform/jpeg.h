// JPEG images over libjpeg: loading (baseline, progressive, greyscale, CMYK) with width and
// height known from the header and the pixels decoded only when needed, copying from a bitmap,
// and compressing at a quality of 1 to 100, baseline or progressive.
#pragma once

#include <memory>
#include <vector>

#include "graphics.h"

using TJPEGQualityRange = int32_t;  // 1 .. 100
enum TJPEGPixelFormat { jf24Bit, jf8Bit };

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  const char* ClassName() const override { return "TJPEGImage"; }
  // From a TJPEGImage (the compressed data is shared in effect: copied), a TBitmap (its pixels;
  // compressed on the next Compress or save) or any other TGraphic drawn onto a bitmap.
  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  // A JPEG image cannot be resized: EInvalidGraphicOperation "Cannot change the size of a JPEG image".
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  TGraphic* NewEmpty() const override { return new TJPEGImage; }
  // Reads a whole JPEG datastream from the stream's position; a stream that is not a JPEG, or
  // is corrupt or truncated, raises EInvalidGraphic with the decoder's message. An image whose
  // header asks for more than 2^28 pixels is refused before any pixel memory is allocated.
  void LoadFromStream(TStream* Stream) override;
  // Writes the compressed data, compressing first when the pixels came from a bitmap.
  void SaveToStream(TStream* Stream) override;

  TJPEGQualityRange GetCompressionQuality() const { return FQuality; }
  void SetCompressionQuality(TJPEGQualityRange Value);  // clamped to 1 .. 100
  bool GetProgressiveEncoding() const { return FProgressive; }
  void SetProgressiveEncoding(bool Value) { FProgressive = Value; }
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value);
  TJPEGPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat Value) { FPixelFormat = Value; }
  // Encodes the held bitmap with jpeg_set_defaults, jpeg_set_quality (baseline-compatible
  // tables) and, when progressive, jpeg_simple_progression.
  void Compress();
  // Decodes the compressed data into the held bitmap if not done yet.
  void DIBNeeded();
  // The decoded pixels (decoding on first use).
  TBitmap* GetBitmap();
  const std::vector<Byte>& Data() const { return FData; }

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  std::vector<Byte> FData;            // compressed datastream, when there is one
  std::unique_ptr<TBitmap> FBitmap;   // decoded pixels, when decoded or assigned
  bool FDataCurrent = false;          // FData matches FBitmap
  int32_t FWidth = 0, FHeight = 0;
  TJPEGQualityRange FQuality = 90;
  bool FProgressive = false;
  bool FGrayscale = false;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
};
