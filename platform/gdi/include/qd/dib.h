// Device-independent bitmaps: the pixel layout shared by BMP files, the bitmap records of
// metafiles and the block-transfer calls. Reading checks every size and offset against the
// data it is given before touching a pixel.
#pragma once

#include <QImage>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <qd/gdi.h>

// Bytes of the colour table that follows a bitmap-info header: for 1, 4 and 8 bits biClrUsed
// entries (or 2^bits when 0), with DIB_PAL_COLORS two bytes an entry instead of four; for more
// bits the three masks of BI_BITFIELDS after a 40-byte header, then biClrUsed entries of the
// optional colour table that such bitmaps may carry.
size_t DibColorTableSize(const BITMAPINFOHEADER& Header, UINT Usage);
// Bytes of one row of pixels, padded to four bytes.
size_t DibRowStride(LONG Width, Word BitCount);

constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5;

// The largest bitmap the platform layer makes, in pixels.
constexpr int64_t MaxBitmapPixels = int64_t{1} << 28;

// Decodes a bitmap-info block (InfoSize bytes: header, then colour table or masks) and its
// pixel rows (BitsSize bytes) into an RGB32 image, top row first. 1, 4, 8, 16, 24 and 32 bits,
// BI_RGB, BI_BITFIELDS and the two run-length encodings; a negative height means rows top-down.
// With DIB_PAL_COLORS (no palette here) the entries index the halftone palette. Returns a null
// image and sets Error when a size, count or offset lies outside the data.
QImage DecodeDib(const void* Info, size_t InfoSize, const void* Bits, size_t BitsSize,
                 UINT Usage, std::u16string& Error);
// Decodes a packed DIB: the bitmap-info block immediately followed by its bits.
QImage DecodePackedDib(const void* Data, size_t Size, UINT Usage, std::u16string& Error);
// Decodes a BMP file (BITMAPFILEHEADER first). BitCount, when not null, receives the file's
// bits per pixel, 15 for 16-bit pixels of five bits a channel; Palette, when not null, the
// colour table of a file of 1, 4 or 8 bits (empty otherwise).
QImage DecodeBmpFile(const void* Data, size_t Size, std::u16string& Error, Word* BitCount,
                     std::vector<RGBQUAD>* Palette = nullptr);

// Encodes Image as a bitmap-info block and bits of BitCount: 1, 4 or 8 with a colour table,
// 15 (16-bit BI_RGB pixels, five bits a channel), 16 (BI_BITFIELDS, 5-6-5), 24 or 32. For 1, 4
// and 8 bits the colour table is Palette (or the standard one of that depth when empty) and
// each pixel takes its nearest entry. Any other BitCount raises EInvalidGraphic.
struct TEncodedDib {
  std::vector<Byte> Info;  // header and colour table
  std::vector<Byte> Bits;  // rows bottom-up
};
TEncodedDib EncodeDib(const QImage& Image, Word BitCount, const std::vector<RGBQUAD>& Palette = {});
// A whole BMP file.
std::vector<Byte> EncodeBmpFile(const QImage& Image, Word BitCount,
                                const std::vector<RGBQUAD>& Palette = {});

// The standard palettes: 2 colours (black, white), 16 (the VGA colours in the platform's order),
// 256 (the platform's halftone palette).
const std::vector<RGBQUAD>& StandardPalette(Word BitCount);
// The nearest entry of Palette to Color ($00BBGGRR) by distance in RGB, the first of equally
// near ones; -1 for an empty palette.
int NearestPaletteIndex(const std::vector<RGBQUAD>& Palette, COLORREF Color);

// NearestPaletteIndex for many pixels: remembers the colours it has matched.
class TPaletteMatcher {
 public:
  explicit TPaletteMatcher(const std::vector<RGBQUAD>& Palette);  // kept by reference
  int Index(QRgb Color);
  QRgb Nearest(QRgb Color);  // the palette's colour at Index(Color)

 private:
  const std::vector<RGBQUAD>& FPalette;
  std::unordered_map<QRgb, int> FCache;
};

// Color reduced to channels of RedBits, GreenBits and BlueBits bits and widened back to eight,
// exactly as a 16-bit DIB stores and reads it.
QRgb QuantizeRgb(QRgb Color, int RedBits, int GreenBits, int BlueBits);
