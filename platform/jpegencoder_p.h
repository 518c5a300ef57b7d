// Inside the progressive JPEG encoder: the quantised DCT blocks of one image, shared by the
// block maker (jpegencoder_blocks.cpp) and the scan coder (jpegencoder_scans.cpp).
#pragma once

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

  int16_t* Block(int32_t Column, int32_t Row) {
    return Coefficients.get() + (size_t(Row) * size_t(GridWide) + size_t(Column)) * 64;
  }
  const int16_t* Block(int32_t Column, int32_t Row) const {
    return Coefficients.get() + (size_t(Row) * size_t(GridWide) + size_t(Column)) * 64;
  }
};

// The zigzag position of each natural (row-major) coefficient index, and back.
extern const uint8_t ZigzagOfNatural[64];
extern const uint8_t NaturalOfZigzag[64];

// Converts, samples, transforms and quantises Image into one plane per component of Plan, the
// work spread over the cores. Bit for bit what libjpeg-turbo computes with the integer DCT.
std::vector<TCoefficientPlane> MakeCoefficientPlanes(const QImage& Image, const TJPEGEncodePlan& Plan);

// The MCU layout of an image under Plan.
int32_t MaxH(const TJPEGEncodePlan& Plan);
int32_t MaxV(const TJPEGEncodePlan& Plan);
