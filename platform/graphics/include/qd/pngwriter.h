// PNG files of bitmaps, through libpng: 8-bit RGB, 8-bit grey or 1-bit grey (black and white),
// non-interlaced, at a zlib compression level of 0 to 9.
#pragma once

#include <cstdint>
#include <vector>

#include <qd/graphics.h>

enum TPNGColorType { pctRGB, pctGray, pctBlackWhite };

// The pixels of ABitmap as a PNG file of AColorType. Grey is the luma of ITU-R BT.601
// (0.299 R + 0.587 G + 0.114 B, rounded halves up); black and white keeps pixels of a luma of
// 128 and above as white, the others as black, which leaves a black and white page as it is.
// ALevel runs from 0 (stored, fastest) to 9 (smallest); other values are clamped. A bitmap
// without pixels gives no data. A failure of the library raises EInvalidGraphicOperation with
// its message.
std::vector<Byte> EncodePNG(const TBitmap& ABitmap, TPNGColorType AColorType, int32_t ALevel);
