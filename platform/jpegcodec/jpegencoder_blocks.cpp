// The block maker of the progressive JPEG encoder: RGB to YCbCr (or grey), chroma averaged over
// 2x2 pixels, and every block handed to the DCT and quantisation (jpegencoder_dct.cpp), done as
// libjpeg-turbo does them (the same fixed-point constants and rounding, the same replication of
// edge pixels into partial blocks and the same dummy blocks), so the coefficients are the ones
// libjpeg-turbo would code. Strips of MCU rows are made side by side.
#include <algorithm>
#include <cstring>

#include <qd/parallel.h>
#include <qd/simd.h>
#include "jpegencoder_p.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

int32_t MaxH(const TJPEGEncodePlan& Plan) {
  int32_t Max = 1;
  for (const TJPEGComponentPlan& C : Plan.Components) Max = std::max<int32_t>(Max, C.H);
  return Max;
}

int32_t MaxV(const TJPEGEncodePlan& Plan) {
  int32_t Max = 1;
  for (const TJPEGComponentPlan& C : Plan.Components) Max = std::max<int32_t>(Max, C.V);
  return Max;
}

namespace {

int32_t CeilDiv(int64_t A, int64_t B) { return static_cast<int32_t>((A + B - 1) / B); }

// ---------------------------------------------------------------------------------------------
// Colour conversion: 16-bit fixed point, Y rounded to nearest, Cb and Cr with a rounding of
// one half less one so that the largest value stays 255.
// ---------------------------------------------------------------------------------------------

constexpr int32_t Half = 1 << 15;
constexpr int32_t ChromaOffset = (128 << 16) + Half - 1;

inline uint8_t LumaOf(int32_t R, int32_t G, int32_t B) {
  return static_cast<uint8_t>((19595 * R + 38470 * G + 7471 * B + Half) >> 16);
}
inline uint8_t BlueDifferenceOf(int32_t R, int32_t G, int32_t B) {
  return static_cast<uint8_t>((-11059 * R - 21709 * G + 32768 * B + ChromaOffset) >> 16);
}
inline uint8_t RedDifferenceOf(int32_t R, int32_t G, int32_t B) {
  return static_cast<uint8_t>((32768 * R - 27439 * G - 5329 * B + ChromaOffset) >> 16);
}

#if defined(__SSE2__)
// Sixteen pixels of 32 bits (B, G, R, X in memory) converted to YCbCr with the same integer
// sums as the scalar formulas: each sum is split into products of 16-bit pairs that _mm_madd_epi16
// adds exactly (38470 G as 19235 G + 19235 G, 32768 B and 32768 R as twice 16384), so every
// sample is the one LumaOf, BlueDifferenceOf and RedDifferenceOf give.
void ConvertSixteenPixels(const uchar* Line, uint8_t* Luma, uint8_t* Blue, uint8_t* Red) {
  const __m128i LowBytes = _mm_set1_epi32(0x00FF00FF), LowByte = _mm_set1_epi32(0xFF);
  const __m128i LumaOfBR = _mm_set_epi16(19595, 7471, 19595, 7471, 19595, 7471, 19595, 7471);
  const __m128i LumaOfGG = _mm_set1_epi16(19235);
  const __m128i BlueOfBR = _mm_set_epi16(-11059, 16384, -11059, 16384, -11059, 16384, -11059, 16384);
  const __m128i BlueOfBG = _mm_set_epi16(-21709, 16384, -21709, 16384, -21709, 16384, -21709, 16384);
  const __m128i RedOfBR = _mm_set_epi16(16384, -5329, 16384, -5329, 16384, -5329, 16384, -5329);
  const __m128i RedOfRG = _mm_set_epi16(-27439, 16384, -27439, 16384, -27439, 16384, -27439, 16384);
  const __m128i LumaRounding = _mm_set1_epi32(Half), ChromaRounding = _mm_set1_epi32(ChromaOffset);
  __m128i Y[4], Cb[4], Cr[4];
  for (int I = 0; I < 4; ++I) {
    const __m128i Pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Line + 16 * I));
    const __m128i BR = _mm_and_si128(Pixels, LowBytes);  // B, R in the two 16-bit halves
    const __m128i G = _mm_and_si128(_mm_srli_epi32(Pixels, 8), LowByte);
    const __m128i GG = _mm_or_si128(G, _mm_slli_epi32(G, 16));
    const __m128i BG = _mm_or_si128(_mm_and_si128(Pixels, LowByte), _mm_slli_epi32(G, 16));
    const __m128i RG = _mm_or_si128(_mm_srli_epi32(BR, 16), _mm_slli_epi32(G, 16));
    Y[I] = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(BR, LumaOfBR), _mm_madd_epi16(GG, LumaOfGG)), LumaRounding), 16);
    Cb[I] = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(BR, BlueOfBR), _mm_madd_epi16(BG, BlueOfBG)), ChromaRounding), 16);
    Cr[I] = _mm_srli_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(BR, RedOfBR), _mm_madd_epi16(RG, RedOfRG)), ChromaRounding), 16);
  }
  const auto Store = [](uint8_t* Out, const __m128i (&V)[4]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out),
                     _mm_packus_epi16(_mm_packs_epi32(V[0], V[1]), _mm_packs_epi32(V[2], V[3])));
  };
  Store(Luma, Y);
  Store(Blue, Cb);
  Store(Red, Cr);
}

// Sixteen 32-bit samples in two registers of AVX2 stored as bytes. Packing works within each
// half of a register: the quarters come out as samples 0-3, 8-11, 4-7, 12-15 and are put back
// in order before the last pack.
__attribute__((target("avx2"))) inline void StoreSixteenSamples(uint8_t* Out, const __m256i (&V)[2]) {
  const __m256i Words = _mm256_permute4x64_epi64(_mm256_packs_epi32(V[0], V[1]), 0xD8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Out),
                   _mm_packus_epi16(_mm256_castsi256_si128(Words), _mm256_extracti128_si256(Words, 1)));
}

// The same sixteen pixels and the same sums as ConvertSixteenPixels, eight pixels to a register
// of AVX2.
__attribute__((target("avx2"))) void ConvertSixteenPixelsAvx2(const uchar* Line, uint8_t* Luma, uint8_t* Blue,
                                                              uint8_t* Red) {
  const __m256i LowBytes = _mm256_set1_epi32(0x00FF00FF), LowByte = _mm256_set1_epi32(0xFF);
  const __m256i LumaOfBR = _mm256_set1_epi32(19595 << 16 | 7471);
  const __m256i LumaOfGG = _mm256_set1_epi16(19235);
  const __m256i BlueOfBR = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(-11059)) << 16 | 16384));
  const __m256i BlueOfBG = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(-21709)) << 16 | 16384));
  const __m256i RedOfBR = _mm256_set1_epi32(int32_t(16384u << 16 | uint16_t(-5329)));
  const __m256i RedOfRG = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(-27439)) << 16 | 16384));
  const __m256i LumaRounding = _mm256_set1_epi32(Half), ChromaRounding = _mm256_set1_epi32(ChromaOffset);
  __m256i Y[2], Cb[2], Cr[2];
#pragma GCC unroll 2
  for (int I = 0; I < 2; ++I) {
    const __m256i Pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Line + 32 * I));
    const __m256i BR = _mm256_and_si256(Pixels, LowBytes);
    const __m256i G = _mm256_and_si256(_mm256_srli_epi32(Pixels, 8), LowByte);
    const __m256i GG = _mm256_or_si256(G, _mm256_slli_epi32(G, 16));
    const __m256i BG = _mm256_or_si256(_mm256_and_si256(Pixels, LowByte), _mm256_slli_epi32(G, 16));
    const __m256i RG = _mm256_or_si256(_mm256_srli_epi32(BR, 16), _mm256_slli_epi32(G, 16));
    Y[I] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(BR, LumaOfBR),
                                                               _mm256_madd_epi16(GG, LumaOfGG)),
                                              LumaRounding),
                             16);
    Cb[I] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(BR, BlueOfBR),
                                                                _mm256_madd_epi16(BG, BlueOfBG)),
                                               ChromaRounding),
                              16);
    Cr[I] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(BR, RedOfBR),
                                                                _mm256_madd_epi16(RG, RedOfRG)),
                                               ChromaRounding),
                              16);
  }
  StoreSixteenSamples(Luma, Y);
  StoreSixteenSamples(Blue, Cb);
  StoreSixteenSamples(Red, Cr);
}

// The converter of sixteen pixels this processor runs fastest.
using TSixteenPixels = void (*)(const uchar*, uint8_t*, uint8_t*, uint8_t*);
TSixteenPixels SixteenPixelConverter() {
  return CanUseSimd(TSimdLevel::Avx2) ? ConvertSixteenPixelsAvx2 : ConvertSixteenPixels;
}
#endif

// One image row of Width pixels converted into component rows. Templated on the number of
// components and the pixel layout so that the loop holds no test and no reload of its rows.
template <int Planes, bool Packed24>
void ConvertPixels(const uchar* __restrict Line, int32_t Width, uint8_t* __restrict Luma,
                   uint8_t* __restrict Blue, uint8_t* __restrict Red) {
  int32_t X = 0;
#if defined(__SSE2__)
  if constexpr (Planes == 3 && !Packed24) {
    // Groups of sixteen pixels of the colour the last group ended with (blank paper, a filled
    // area) take that pixel's samples without being converted again. The first pixel is looked
    // at alone, so that a photograph pays little for the test.
    const auto SameSixteen = [](const uchar* Pixels, __m128i Colour) {
      __m128i Same = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels)), Colour);
      for (int I = 16; I < 64; I += 16)
        Same = _mm_and_si128(Same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Pixels + I)), Colour));
      return _mm_movemask_epi8(Same) == 0xFFFF;
    };
    const TSixteenPixels Convert = SixteenPixelConverter();
    uint32_t RunPixel = 0;
    bool Run = false;
    for (; X + 16 <= Width; X += 16) {
      const uchar* Pixels = Line + 4 * X;
      uint32_t First;
      std::memcpy(&First, Pixels, 4);
      if (Run && First == RunPixel) {
        const __m128i Colour = _mm_set1_epi32(static_cast<int32_t>(RunPixel));
        if (SameSixteen(Pixels, Colour)) {
          const __m128i RunLuma = _mm_set1_epi8(static_cast<char>(Luma[X - 1]));
          const __m128i RunBlue = _mm_set1_epi8(static_cast<char>(Blue[X - 1]));
          const __m128i RunRed = _mm_set1_epi8(static_cast<char>(Red[X - 1]));
          do {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Luma + X), RunLuma);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Blue + X), RunBlue);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Red + X), RunRed);
            X += 16;
          } while (X + 16 <= Width && SameSixteen(Line + 4 * X, Colour));
          if (X + 16 > Width) break;
        }
      }
      Convert(Line + 4 * X, Luma + X, Blue + X, Red + X);
      std::memcpy(&RunPixel, Line + 4 * X + 60, 4);
      Run = true;
    }
    // The last few pixels as the last sixteen, again converting some already done.
    if (X < Width && Width >= 16) {
      X = Width - 16;
      Convert(Line + 4 * X, Luma + X, Blue + X, Red + X);
      X = Width;
    }
  }
#endif
  for (; X < Width; ++X) {
    int32_t R, G, B;
    if constexpr (Packed24) {
      R = Line[3 * X];
      G = Line[3 * X + 1];
      B = Line[3 * X + 2];
    } else {
      QRgb Pixel;
      std::memcpy(&Pixel, Line + 4 * X, 4);
      R = qRed(Pixel);
      G = qGreen(Pixel);
      B = qBlue(Pixel);
    }
    Luma[X] = LumaOf(R, G, B);
    if constexpr (Planes == 3) {
      Blue[X] = BlueDifferenceOf(R, G, B);
      Red[X] = RedDifferenceOf(R, G, B);
    }
  }
}

// One image row converted into component rows of PaddedWidth samples; the samples right of the
// image repeat its last column. Rows holds one or three row pointers.
void ConvertRow(const QImage& Image, int32_t Y, uint8_t* const* Rows, size_t Planes,
                int32_t PaddedWidth) {
  const int32_t Width = Image.width();
  const uchar* Line = Image.constScanLine(Y);
  const bool Packed24 = Image.format() == QImage::Format_RGB888;
  if (Planes == 3) {
    if (Packed24)
      ConvertPixels<3, true>(Line, Width, Rows[0], Rows[1], Rows[2]);
    else
      ConvertPixels<3, false>(Line, Width, Rows[0], Rows[1], Rows[2]);
  } else {
    if (Packed24)
      ConvertPixels<1, true>(Line, Width, Rows[0], nullptr, nullptr);
    else
      ConvertPixels<1, false>(Line, Width, Rows[0], nullptr, nullptr);
  }
  for (size_t P = 0; P < Planes; ++P) std::memset(Rows[P] + Width, Rows[P][Width - 1], size_t(PaddedWidth - Width));
}

#if defined(__SSE2__)
// The first samples of AverageRows, sixteen at a time with AVX2; returns how many were done.
__attribute__((target("avx2"))) int32_t AverageRowsAvx2(const uint8_t* Upper, const uint8_t* Lower, uint8_t* Out,
                                                        int32_t OutWidth) {
  const __m256i LowByte = _mm256_set1_epi16(0xFF), Bias = _mm256_set1_epi32(2 << 16 | 1);
  int32_t X = 0;
  for (; X + 16 <= OutWidth; X += 16) {
    const __m256i UpperPairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Upper + 2 * X));
    const __m256i LowerPairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Lower + 2 * X));
    const __m256i Sums = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_and_si256(UpperPairs, LowByte), _mm256_srli_epi16(UpperPairs, 8)),
                         _mm256_add_epi16(_mm256_and_si256(LowerPairs, LowByte), _mm256_srli_epi16(LowerPairs, 8))),
        Bias);
    const __m256i Averages = _mm256_srli_epi16(Sums, 2);
    // Packing works within each half of the register: the two halves' eight bytes are joined.
    const __m256i Bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(Averages, Averages), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + X), _mm256_castsi256_si128(Bytes));
  }
  return X;
}
#endif

// Averages two rows over pairs of columns into OutWidth samples, with the alternating bias of
// 1 and 2 that keeps the rounding from drifting one way.
void AverageRows(const uint8_t* Upper, const uint8_t* Lower, uint8_t* Out, int32_t OutWidth) {
  int32_t X = 0;
#if defined(__SSE2__)
  if (CanUseSimd(TSimdLevel::Avx2)) X = AverageRowsAvx2(Upper, Lower, Out, OutWidth);
  // Eight samples at a time: each 16-bit lane of a row's sixteen bytes holds one pair of columns.
  const __m128i LowByte = _mm_set1_epi16(0xFF), Bias = _mm_set_epi16(2, 1, 2, 1, 2, 1, 2, 1);
  const auto PairSums = [&](const uint8_t* Row) {
    const __m128i Pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row));
    return _mm_add_epi16(_mm_and_si128(Pairs, LowByte), _mm_srli_epi16(Pairs, 8));
  };
  for (; X + 8 <= OutWidth; X += 8) {
    const __m128i Sums = _mm_add_epi16(_mm_add_epi16(PairSums(Upper + 2 * X), PairSums(Lower + 2 * X)), Bias);
    const __m128i Averages = _mm_srli_epi16(Sums, 2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + X), _mm_packus_epi16(Averages, Averages));
  }
#endif
  for (; X < OutWidth; ++X) {
    const int32_t Bias = 1 + (X & 1);
    Out[X] = static_cast<uint8_t>(
        (Upper[2 * X] + Upper[2 * X + 1] + Lower[2 * X] + Lower[2 * X + 1] + Bias) >> 2);
  }
}

// ---------------------------------------------------------------------------------------------
// Rows of MCUs
// ---------------------------------------------------------------------------------------------

struct TMaker {
  const QImage& Image;
  const TJPEGEncodePlan& Plan;
  std::vector<TCoefficientPlane>& Planes;
  std::vector<TQuantiser> Quantisers;  // per component
  int32_t MaxH, MaxV, McuRows;
  int32_t FullWidth;  // full-resolution samples of a row: the image padded to whole MCUs

  // Codes the MCU row Row: converts its image rows, samples each component down, codes its
  // blocks and adds the dummy blocks of the right edge (and of the bottom in the last row).
  void MakeRow(int32_t Row, std::vector<uint8_t>& Full, std::vector<uint8_t>& Sampled) const {
    const size_t Count = Plan.Components.size();
    const int32_t Lines = 8 * MaxV;
    Full.resize(size_t(Lines) * size_t(FullWidth) * Count);
    auto FullRow = [&](size_t C, int32_t Line) {
      return Full.data() + (C * size_t(Lines) + size_t(Line)) * size_t(FullWidth);
    };
    const int32_t Height = Image.height();
    // An image row the same as the one above (blank paper, the gaps between lines of text, the
    // rows of a table, the rows repeated below the image) copies that row's samples.
    const size_t RowBytes = size_t(Image.width()) * size_t(Image.depth() / 8);
    for (int32_t Line = 0; Line < Lines; ++Line) {
      const int32_t Y = std::min(Row * Lines + Line, Height - 1);
      if (Line > 0) {
        const int32_t Above = std::min(Row * Lines + Line - 1, Height - 1);
        if (Y == Above || std::memcmp(Image.constScanLine(Y), Image.constScanLine(Above), RowBytes) == 0) {
          for (size_t C = 0; C < Count; ++C) std::memcpy(FullRow(C, Line), FullRow(C, Line - 1), size_t(FullWidth));
          continue;
        }
      }
      uint8_t* Rows[3];
      for (size_t C = 0; C < Count; ++C) Rows[C] = FullRow(C, Line);
      ConvertRow(Image, Y, Rows, Count, FullWidth);
    }
    for (size_t C = 0; C < Count; ++C) {
      const TJPEGComponentPlan& Component = Plan.Components[C];
      TCoefficientPlane& Plane = Planes[C];
      const bool Halved = Component.H < MaxH;
      const int32_t SampledWidth = 8 * Plane.BlocksWide;
      const int32_t SampledLines = 8 * Component.V;
      const uint8_t* Source = FullRow(C, 0);
      size_t Stride = size_t(FullWidth);
      if (Halved) {
        // The last line of the component's own samples; lines below repeat it.
        const int32_t LastLine = CeilDiv(Height, MaxV / Component.V) - 1;
        Sampled.resize(size_t(SampledLines) * size_t(SampledWidth));
        for (int32_t Line = 0; Line < SampledLines; ++Line) {
          const int32_t Own = std::min(Row * SampledLines + Line, LastLine) - Row * SampledLines;
          AverageRows(FullRow(C, 2 * Own), FullRow(C, 2 * Own + 1),
                      Sampled.data() + size_t(Line) * size_t(SampledWidth), SampledWidth);
        }
        Source = Sampled.data();
        Stride = size_t(SampledWidth);
      }
      int32_t BlockRows = Component.V;
      if (Row == McuRows - 1 && Plane.BlocksHigh % Component.V != 0) BlockRows = Plane.BlocksHigh % Component.V;
      for (int32_t BlockRow = 0; BlockRow < BlockRows; ++BlockRow) {
        const int32_t GridRow = Row * Component.V + BlockRow;
        const uint8_t* Line = Source + size_t(BlockRow) * 8 * Stride;
        TransformAndQuantiseRow(Line, Stride, Plane.BlocksWide, Quantisers[C], Plane.Block(0, GridRow),
                                &Plane.AcZeroAt(0, GridRow));
        // Dummy blocks complete the last MCU: no AC, the DC of the last real block.
        for (int32_t X = Plane.BlocksWide; X < Plane.GridWide; ++X) {
          Plane.AcZeroAt(X, GridRow) = true;
          int16_t* Block = Plane.Block(X, GridRow);
          std::fill(Block, Block + 64, int16_t(0));
          Block[0] = Plane.Block(Plane.BlocksWide - 1, GridRow)[0];
        }
      }
      // Dummy block rows of the last MCU row take the DC of the last block above in their MCU.
      for (int32_t BlockRow = BlockRows; BlockRow < Component.V; ++BlockRow) {
        const int32_t GridRow = Row * Component.V + BlockRow;
        for (int32_t Mcu = 0; Mcu < Plane.GridWide / Component.H; ++Mcu) {
          const int16_t Dc = Plane.Block(Mcu * Component.H + Component.H - 1, GridRow - 1)[0];
          for (int32_t I = 0; I < Component.H; ++I) {
            Plane.AcZeroAt(Mcu * Component.H + I, GridRow) = true;
            int16_t* Block = Plane.Block(Mcu * Component.H + I, GridRow);
            std::fill(Block, Block + 64, int16_t(0));
            Block[0] = Dc;
          }
        }
      }
    }
  }
};

}  // namespace

std::vector<TCoefficientPlane> MakeCoefficientPlanes(const QImage& Image, const TJPEGEncodePlan& Plan) {
  const int32_t Width = Image.width(), Height = Image.height();
  const int32_t HMax = MaxH(Plan), VMax = MaxV(Plan);
  const int32_t McusWide = CeilDiv(Width, 8 * HMax), McusHigh = CeilDiv(Height, 8 * VMax);
  std::vector<TCoefficientPlane> Planes(Plan.Components.size());
  TMaker Maker{Image, Plan, Planes, {}, HMax, VMax, McusHigh, McusWide * 8 * HMax};
  for (size_t C = 0; C < Plan.Components.size(); ++C) {
    const TJPEGComponentPlan& Component = Plan.Components[C];
    TCoefficientPlane& Plane = Planes[C];
    Plane.BlocksWide = CeilDiv(int64_t(Width) * Component.H, 8 * HMax);
    Plane.BlocksHigh = CeilDiv(int64_t(Height) * Component.V, 8 * VMax);
    Plane.GridWide = McusWide * Component.H;
    Plane.GridHigh = McusHigh * Component.V;
    Plane.Coefficients = std::make_unique_for_overwrite<int16_t[]>(size_t(Plane.GridWide) * size_t(Plane.GridHigh) * 64);
    Plane.AcZero = std::make_unique_for_overwrite<bool[]>(size_t(Plane.GridWide) * size_t(Plane.GridHigh));
    Maker.Quantisers.push_back(QuantiserFor(Plan.QuantTables[Component.QuantTable]));
  }
  // A few rows of MCUs per task: enough tasks to even out the threads, few enough to keep each
  // task's row buffers warm; only as many threads as the pixels are worth, since waking a thread
  // for a small page costs more than it saves.
  constexpr int64_t PixelsWorthAThread = 128 * 1024;
  const size_t Threads = ThreadsWorthUsing(int64_t(Width) * Height, PixelsWorthAThread);
  const size_t Tasks = std::min<size_t>(size_t(McusHigh), Threads * 4);
  ParallelFor(Tasks, [&](size_t Task) {
    std::vector<uint8_t> Full, Sampled;
    const int32_t First = int32_t(size_t(McusHigh) * Task / Tasks);
    const int32_t Last = int32_t(size_t(McusHigh) * (Task + 1) / Tasks);
    for (int32_t Row = First; Row < Last; ++Row) Maker.MakeRow(Row, Full, Sampled);
  }, Threads);
  return Planes;
}
