// JPEG images over libjpeg: loading (baseline, progressive, greyscale, CMYK) with width and
// height known from the header and the pixels decoded only when needed (and only the part that
// shows, when drawn unscaled on a bitmap), copying from a bitmap, and compressing at a quality
// of 1 to 100, baseline or progressive. Copies of a JPEG image share its datastream and what has
// been decoded of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <qd/graphics.h>
#include <qd/jpegcodec.h>

using TJPEGQualityRange = int32_t;  // 1 .. 100
enum TJPEGPixelFormat { jf24Bit, jf8Bit };

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  const char* ClassName() const override { return "TJPEGImage"; }
  // From a TJPEGImage (the compressed data and its decoded pixels are shared), a TBitmap (its pixels;
  // compressed on the next Compress or save) or any other TGraphic drawn on white at its size.
  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  // A JPEG image cannot be resized: EInvalidGraphicOperation "Cannot change the size of a JPEG image".
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  TGraphic* NewEmpty() const override { return new TJPEGImage; }
  // Reads the rest of the stream as one JPEG datastream and its header (width and height); the
  // pixels are decoded when first needed. A stream that is not a JPEG, or whose header is corrupt
  // or cut short, raises EInvalidGraphic with the decoder's message and leaves the image as it
  // was; one that does not begin with the start-of-image marker is refused from its first two
  // bytes, and one longer than the limit on bytes of a file (ReadStreamToEnd) raises
  // EOutOfResources. An image whose header asks for more than the limit on pixels of an image
  // is refused before any pixel memory is allocated. Damage further on is found when the pixels
  // are decoded (see DIBNeeded).
  void LoadFromStream(TStream* Stream) override;
  // Writes the compressed data, compressing first when the pixels came from a bitmap.
  void SaveToStream(TStream* Stream) override;

  TJPEGQualityRange GetCompressionQuality() const { return FQuality; }
  void SetCompressionQuality(TJPEGQualityRange Value);  // clamped to 1 .. 100
  bool GetProgressiveEncoding() const { return FProgressive; }
  void SetProgressiveEncoding(bool Value) { FProgressive = Value; }
  // The chroma sampling Compress writes colour images with (default jcs420); grey images have
  // no chroma.
  TJPEGChromaSubsampling GetChromaSubsampling() const { return FChromaSubsampling; }
  void SetChromaSubsampling(TJPEGChromaSubsampling Value) { FChromaSubsampling = Value; }
  // Grey output: the pixels are decoded as grey, and Compress writes a one-component JPEG.
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value);
  // Format of the decoded bitmap: jf24Bit pf24bit, jf8Bit pf8bit (the halftone palette); it
  // applies to the next decode.
  TJPEGPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat Value) { FPixelFormat = Value; }
  // Encodes the held bitmap with jpeg_set_defaults, jpeg_set_quality (baseline-compatible
  // tables), the chroma sampling and, when progressive, jpeg_simple_progression. Without a bitmap the data stays as
  // it is; an empty bitmap gives no data.
  void Compress();
  // Decodes the compressed data into the held bitmap if not done yet. Data that turns out to be
  // corrupt raises EInvalidGraphic, unless libjpeg can still deliver the image: then the corrupt-
  // data warnings are counted (GetDecodeWarnings) and the unreadable part is left grey. A
  // datastream that ends before any pixels could be decoded is an error.
  void DIBNeeded();
  // Decodes the part of the image inside Part (in its pixels) if neither this image nor a copy
  // has yet, as drawing the image at its own size with Part showing would: that drawing then
  // decodes nothing more. Damage inside the part is counted and raised as by DIBNeeded; rows
  // below the part are not read. Nothing once the whole image is decoded.
  void PartNeeded(const TRect& Part);
  // Corrupt-data warnings of the last decode (0 for a sound image) and the text of the first.
  int32_t GetDecodeWarnings() const { return FDecodeWarnings; }
  const std::u16string& GetDecodeWarning() const { return FDecodeWarning; }
  // The decoded pixels (decoding on first use).
  TBitmap* GetBitmap();
  const std::vector<Byte>& Data() const;

 protected:
  // Draws the image stretched into Rect. Drawn at its own size on a bitmap's canvas, only the
  // part inside the canvas's clip is decoded (and kept for the next drawing of any copy).
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  struct TShared;
  // The pixels of Part (inside the image), decoded now or earlier by this image or a copy.
  QImage DecodedPart(const QRect& Part);
  // The part of the image that drawing it into Rect on ACanvas can show, in its pixels.
  QRect VisiblePart(TCanvas* ACanvas, const TRect& Rect) const;
  // Part, in the image's pixels, with the pixel on each side that rounding at the edges of a
  // drawing may reach, within the image.
  QRect WithEdges(const QRect& Part) const;

  std::shared_ptr<TShared> FData;     // compressed datastream, when there is one
  std::unique_ptr<TBitmap> FBitmap;   // decoded pixels, when decoded or assigned
  bool FDataCurrent = false;          // FData matches FBitmap
  int32_t FWidth = 0, FHeight = 0;
  TJPEGQualityRange FQuality = 90;
  bool FProgressive = false;
  TJPEGChromaSubsampling FChromaSubsampling = jcs420;
  bool FGrayscale = false;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
  int32_t FDecodeWarnings = 0;
  std::u16string FDecodeWarning;
};
