// The progressive JPEG encoder: turns RGB pixels into the quantised DCT blocks of a JPEG image
// and codes the scans of a progressive datastream, each scan on its own core. The parameters
// (components, sampling, quantisation tables, scan script) come from libjpeg's own
// jpeg_set_defaults, jpeg_set_quality and jpeg_simple_progression, so the datastream is the one
// libjpeg-turbo writes for them, scan for scan, only made faster.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include <qd/types.h>

struct TJPEGComponentPlan {
  uint8_t Id = 1;
  uint8_t H = 1, V = 1;  // sampling factors
  uint8_t QuantTable = 0, DcTable = 0, AcTable = 0;
};

struct TJPEGScanPlan {
  std::vector<uint8_t> Components;  // indexes into TJPEGEncodePlan::Components
  uint8_t Ss = 0, Se = 63, Ah = 0, Al = 0;
};

struct TJPEGEncodePlan {
  int32_t Width = 0, Height = 0;
  bool Grayscale = false;  // one luminance component instead of YCbCr
  // Quantisation tables in natural (row-major) order; only those the components name are used.
  std::array<std::array<uint16_t, 64>, 4> QuantTables{};
  std::vector<TJPEGComponentPlan> Components;
  std::vector<TJPEGScanPlan> Scans;
  // The JFIF marker.
  uint8_t JfifMajor = 1, JfifMinor = 1, DensityUnit = 0;
  uint16_t XDensity = 1, YDensity = 1;
};

// True when the plan is one this encoder writes: 8-bit quantisation tables, YCbCr with the
// luminance sampled 2x2 (4:2:0) or 1x1 (4:4:4) against 1x1 chroma, or one 1x1 grey component, a valid progressive scan script and a size within the
// JPEG limits. Other plans are left to libjpeg.
bool CanEncodeInParallel(const TJPEGEncodePlan& Plan);

// Encodes Image (Format_RGB32, Format_ARGB32 or Format_RGB888, of the plan's size) as a
// progressive JPEG datastream following Plan, which CanEncodeInParallel accepted.
std::vector<Byte> EncodeJPEGInParallel(const QImage& Image, const TJPEGEncodePlan& Plan);
