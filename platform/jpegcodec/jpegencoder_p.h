// Inside the progressive JPEG encoder: the quantised DCT blocks of one image, shared by the
// block maker (jpegencoder_blocks.cpp), the DCT (jpegencoder_dct.cpp) and the scan coder
// (jpegencoder_scans.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "jpegencoder.h"

// The blocks of one component. Each block holds its 64 quantised coefficients in zigzag order,
// the order the scans read them in. The grid is padded to whole MCUs of an interleaved scan; the
// blocks outside the component's own size are the dummy blocks that only interleaved scans code.
struct TCoefficientPlane {
  int32_t BlocksWide = 0, BlocksHigh = 0;  // the component's own blocks
  int32_t GridWide = 0, GridHigh = 0;      // padded to whole MCUs
  // GridWide * GridHigh blocks of 64, left unset until the block maker writes every one.
  std::unique_ptr<int16_t[]> Coefficients;
  // One flag a block, set when all its AC coefficients are zero (blank paper, dummy blocks):
  // the scans then pass the block without reading it.
  std::unique_ptr<bool[]> AcZero;

  int16_t* Block(int32_t Column, int32_t Row) {
    return Coefficients.get() + (size_t(Row) * size_t(GridWide) + size_t(Column)) * 64;
  }
  const int16_t* Block(int32_t Column, int32_t Row) const {
    return Coefficients.get() + (size_t(Row) * size_t(GridWide) + size_t(Column)) * 64;
  }
  bool& AcZeroAt(int32_t Column, int32_t Row) { return AcZero[size_t(Row) * size_t(GridWide) + size_t(Column)]; }
  bool AcZeroAt(int32_t Column, int32_t Row) const { return AcZero[size_t(Row) * size_t(GridWide) + size_t(Column)]; }
};

// The zigzag position of each natural (row-major) coefficient index, and back.
inline constexpr uint8_t NaturalOfZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

inline constexpr uint8_t ZigzagOfNatural[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// Division by the quantisers of one table (natural order) as multiplications: correction,
// reciprocal and shift, chosen as libjpeg-turbo chooses them (the results differ from exact
// rounding in rare cases, and must differ the same way). Scale is 2^(32 - Shift), for
// dividing in two multiplications that keep the top 16 bits.
struct TQuantiser {
  alignas(16) uint16_t Correction[64];
  alignas(16) uint16_t Reciprocal[64];
  alignas(16) uint16_t Scale[64];
  uint8_t Shift[64];
};

TQuantiser QuantiserFor(const std::array<uint16_t, 64>& Table);

// Transforms the Count blocks of 8x8 samples side by side at Samples (Stride bytes a row) with
// the accurate integer DCT and quantises them into Out, 64 coefficients a block in zigzag
// order. AcZero[X] is set when every AC coefficient of block X came out zero.
void TransformAndQuantiseRow(const uint8_t* Samples, size_t Stride, int32_t Count, const TQuantiser& Quantiser,
                             int16_t* Out, bool* AcZero);

// Converts, samples, transforms and quantises Image into one plane per component of Plan, the
// work spread over the cores. Bit for bit what libjpeg-turbo computes with the integer DCT.
std::vector<TCoefficientPlane> MakeCoefficientPlanes(const QImage& Image, const TJPEGEncodePlan& Plan);

// The MCU layout of an image under Plan.
int32_t MaxH(const TJPEGEncodePlan& Plan);
int32_t MaxV(const TJPEGEncodePlan& Plan);
