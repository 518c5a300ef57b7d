// The libjpeg adapter under TJPEGImage: reads the header of a JPEG datastream held in memory,
// decodes it to RGB32 pixels and encodes RGB pixels to a datastream in memory. Every libjpeg
// failure becomes an EInvalidGraphic carrying the decoder's message; libjpeg never exits.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <qd/types.h>

// How finely the colour (chroma) of a colour JPEG is kept against its brightness: jcs420 one
// colour sample for every 2 x 2 pixels (libjpeg's default, the smallest files), jcs422 one for
// every 2 x 1, jcs444 one for every pixel (thin coloured lines and small coloured text keep
// their hue).
enum TJPEGChromaSubsampling { jcs420, jcs422, jcs444 };

// What the header of a datastream says.
struct TJPEGHeader {
  int32_t Width = 0;
  int32_t Height = 0;
};

// The warnings a decode produced. libjpeg reports corrupt but readable data (bad Huffman codes,
// extraneous bytes, a datastream that ends early) as warnings and goes on; they are counted here
// and the first one's text is kept, so a damaged image is never taken for a sound one.
struct TJPEGWarnings {
  int32_t Count = 0;
  std::u16string First;
};

// Reads the header of Size bytes at Data (markers up to the first scan). A datastream that is not
// a JPEG, ends before its first scan, or asks for more pixels than the limit on pixels of an
// image (resourcelimits.h) raises EInvalidGraphic, the last with the limit's message, before
// any pixel memory is allocated.
TJPEGHeader ReadJPEGHeader(const Byte* Data, size_t Size);

// Decodes the datastream into Target, which the caller has made with the header's width and
// height in QImage::Format_RGB32 (any other size or format raises EInvalidGraphic). Greyscale,
// YCbCr, RGB, CMYK and YCCK images are all delivered as RGB; Grayscale delivers grey pixels
// whatever the image holds.
//
// Policy for damaged data: corrupt-data warnings are counted and the image is still delivered
// (the parts libjpeg could not read are filled as libjpeg fills them). A datastream that ends
// before any pixel data could be decoded (within the first row of blocks of a single-scan image,
// or within the first scan of a multi-scan one) raises EInvalidGraphic "Premature end of JPEG
// file", as does every fatal decoder error.
TJPEGWarnings DecodeJPEG(const Byte* Data, size_t Size, QImage& Target, bool Grayscale);

// Decodes only the part Region (in the image's pixels, inside it, not empty) into Target, which
// the caller has made in the region's size in QImage::Format_RGB32. The pixels are those of the
// same part of a whole decode; rows below the part are not decoded, so damage there goes
// unnoticed. Warnings and errors as for DecodeJPEG.
TJPEGWarnings DecodeJPEGRegion(const Byte* Data, size_t Size, const QRect& Region, QImage& Target,
                               bool Grayscale);

// Reads the header, allocates the image and decodes into it.
QImage DecodeJPEG(const Byte* Data, size_t Size, bool Grayscale,
                  TJPEGWarnings* Warnings = nullptr);

struct TJPEGEncodeOptions {
  int32_t Quality = 90;      // clamped to 1 .. 100
  bool Progressive = false;  // jpeg_simple_progression
  bool Grayscale = false;    // one-component output
  // Sampling factors of the luminance against the two chroma components (1 x 1 each):
  // 2 x 2 for jcs420 (libjpeg's default), 2 x 1 for jcs422, 1 x 1 for jcs444.
  TJPEGChromaSubsampling Chroma = jcs420;
};

// Encodes Image (any format; RGB32, ARGB32 and RGB888 are read without conversion) with
// jpeg_set_defaults (YCbCr, standard Huffman tables, JFIF with no resolution), the chroma
// sampling asked for, jpeg_set_quality with baseline-compatible tables and, when asked,
// jpeg_simple_progression. A progressive image
// is coded by the parallel encoder (jpegencoder.h) from the parameters libjpeg set: the same
// datastream, its scans coded side by side on the machine's cores. An image of zero width or
// height gives no data.
std::vector<Byte> EncodeJPEG(const QImage& Image, const TJPEGEncodeOptions& Options);
