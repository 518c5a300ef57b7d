// The forward DCT and quantisation of the progressive JPEG encoder: the accurate integer
// transform (13-bit constants, two extra bits of precision between the passes, results scaled
// up by 8) and division by reciprocals, exactly as libjpeg-turbo computes them. On x86-64 the
// eight transforms of a pass run side by side in SSE2 lanes of 16 bits, the products widened
// to 32 bits by multiply-adds (with AVX2, two blocks side by side at once), and where the
// processor has SSSE3 the results are put in zigzag order by byte shuffles; elsewhere in plain
// integers. All give the same numbers.
#include <algorithm>
#include <cstring>

#include <qd/simd.h>
#include "jpegencoder_dct.h"

namespace {

#if defined(__SSE2__)

__attribute__((target("ssse3"), flatten)) bool TransformAndQuantiseSsse3(const uint8_t* Samples, size_t Stride,
                                                                         const TQuantiser& Q, int16_t* Out) {
  return TransformAndQuantiseZigzag(Samples, Stride, Q, Out);
}

#else

inline int32_t Descale(int32_t X, int N) { return (X + (1 << (N - 1))) >> N; }

// One 8-point transform over Data[0], Data[Stride], ... Data[7 * Stride].
template <bool FirstPass>
inline void Transform8(int32_t* Data, int Stride) {
  constexpr int Shift = FirstPass ? ConstBits - Pass1Bits : ConstBits + Pass1Bits;
  int32_t* const D = Data;
  const int32_t Tmp0 = D[0] + D[7 * Stride], Tmp7 = D[0] - D[7 * Stride];
  const int32_t Tmp1 = D[Stride] + D[6 * Stride], Tmp6 = D[Stride] - D[6 * Stride];
  const int32_t Tmp2 = D[2 * Stride] + D[5 * Stride], Tmp5 = D[2 * Stride] - D[5 * Stride];
  const int32_t Tmp3 = D[3 * Stride] + D[4 * Stride], Tmp4 = D[3 * Stride] - D[4 * Stride];
  const int32_t Tmp10 = Tmp0 + Tmp3, Tmp13 = Tmp0 - Tmp3;
  const int32_t Tmp11 = Tmp1 + Tmp2, Tmp12 = Tmp1 - Tmp2;
  if constexpr (FirstPass) {
    D[0] = (Tmp10 + Tmp11) * (1 << Pass1Bits);
    D[4 * Stride] = (Tmp10 - Tmp11) * (1 << Pass1Bits);
  } else {
    D[0] = Descale(Tmp10 + Tmp11, Pass1Bits);
    D[4 * Stride] = Descale(Tmp10 - Tmp11, Pass1Bits);
  }
  D[2 * Stride] = Descale(Tmp13 * F0765P + Tmp12 * F0541, Shift);
  D[6 * Stride] = Descale(Tmp13 * F0541 + Tmp12 * F1847M, Shift);
  const int32_t Z3 = Tmp4 + Tmp6, Z4 = Tmp5 + Tmp7;
  const int32_t Z3R = Z3 * F1961M + Z4 * F1175, Z4R = Z3 * F1175 + Z4 * F0390M;
  D[7 * Stride] = Descale(Tmp4 * F0298M + Tmp7 * F0899 + Z3R, Shift);
  D[Stride] = Descale(Tmp4 * F0899 + Tmp7 * F1501M + Z4R, Shift);
  D[5 * Stride] = Descale(Tmp5 * F2053M + Tmp6 * F2562 + Z4R, Shift);
  D[3 * Stride] = Descale(Tmp5 * F2562 + Tmp6 * F3072M + Z3R, Shift);
}

void TransformAndQuantiseNatural(const uint8_t* Samples, size_t Stride, const TQuantiser& Q, int16_t* Natural) {
  int32_t Data[64];
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X) Data[Y * 8 + X] = int32_t(Samples[size_t(Y) * Stride + size_t(X)]) - 128;
  for (int Y = 0; Y < 8; ++Y) Transform8<true>(Data + Y * 8, 1);
  for (int X = 0; X < 8; ++X) Transform8<false>(Data + X, 8);
  for (int I = 0; I < 64; ++I) {
    const int32_t Value = Data[I];
    const uint32_t Magnitude = uint32_t(Value < 0 ? -Value : Value) + Q.Correction[I];
    const int32_t Quotient = static_cast<int32_t>((Magnitude * Q.Reciprocal[I]) >> Q.Shift[I]);
    Natural[I] = static_cast<int16_t>(Value < 0 ? -Quotient : Quotient);
  }
}

// Whether the block's AC coefficients (all but index 0) are zero.
bool AcIsZero(const int16_t* Natural) {
  for (int K = 1; K < 64; ++K)
    if (Natural[K] != 0) return false;
  return true;
}

#endif

}  // namespace

TQuantiser QuantiserFor(const std::array<uint16_t, 64>& Table) {
  TQuantiser Q;
  for (size_t I = 0; I < 64; ++I) {
    // Quantisers of the DCT's output, which is scaled up by 8.
    const uint32_t Divisor = uint32_t(Table[I]) * 8;
    int B = 0;
    while ((Divisor >> (B + 1)) != 0) ++B;
    int R = 16 + B;
    uint32_t Fq = (uint32_t(1) << R) / Divisor;
    const uint32_t Fr = (uint32_t(1) << R) % Divisor;
    uint32_t C = Divisor / 2;
    if (Fr == 0) {
      Fq >>= 1;
      --R;
    } else if (Fr <= Divisor / 2) {
      ++C;
    } else {
      ++Fq;
    }
    Q.Correction[I] = static_cast<uint16_t>(C);
    Q.Reciprocal[I] = static_cast<uint16_t>(Fq);
    Q.Scale[I] = static_cast<uint16_t>(uint32_t(1) << (32 - R));
    Q.Shift[I] = static_cast<uint8_t>(R);
  }
  return Q;
}

namespace {

// Whether the 8x8 samples are all the same, as the blocks of a page's blank paper are. The
// first row is looked at alone, so that a busy block pays little for the test.
bool IsUniform(const uint8_t* Samples, size_t Stride) {
  uint64_t First;
  std::memcpy(&First, Samples, 8);
  if (First != 0x0101010101010101u * Samples[0]) return false;
#if defined(__SSE2__)
  const auto RowPair = [&](int Y) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Samples + size_t(Y) * Stride)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Samples + size_t(Y + 1) * Stride)));
  };
  const __m128i Row = _mm_set1_epi64x(static_cast<int64_t>(First));
  __m128i Same = _mm_cmpeq_epi8(RowPair(0), Row);
  for (int Y = 2; Y < 8; Y += 2) Same = _mm_and_si128(Same, _mm_cmpeq_epi8(RowPair(Y), Row));
  return _mm_movemask_epi8(Same) == 0xFFFF;
#else
  for (int Y = 1; Y < 8; ++Y)
    if (std::memcmp(Samples + size_t(Y) * Stride, Samples, 8) != 0) return false;
  return true;
#endif
}

// The transform and quantisation put in zigzag order one coefficient at a time, where the
// processor has no byte shuffle; kept out of line, so that the common paths need no frame.
__attribute__((noinline)) bool TransformAndQuantiseReordered(const uint8_t* Samples, size_t Stride, const TQuantiser& Quantiser,
                                   int16_t* Out) {
  alignas(16) int16_t Natural[64];
#if defined(__SSE2__)
  __m128i D[8];
  LoadBlock(Samples, Stride, D);
  TransformAndQuantiseRows(Quantiser, D);
  for (int U = 0; U < 8; ++U) _mm_store_si128(reinterpret_cast<__m128i*>(Natural + 8 * U), D[U]);
  const bool AcZero = AcIsZero(D);
#else
  TransformAndQuantiseNatural(Samples, Stride, Quantiser, Natural);
  const bool AcZero = AcIsZero(Natural);
#endif
  for (int Z = 0; Z < 64; ++Z) Out[Z] = Natural[NaturalOfZigzag[Z]];
  return AcZero;
}

}  // namespace

void TransformAndQuantiseRow(const uint8_t* Samples, size_t Stride, int32_t Count, const TQuantiser& Quantiser,
                             int16_t* Out, bool* AcZero) {
  using TTransform = bool (*)(const uint8_t*, size_t, const TQuantiser&, int16_t*);
#if defined(__SSE2__)
  // With AVX2 busy blocks go two at a time; SSSE3's byte shuffle gathers eight zigzag
  // coefficients from the rows they lie in with one shuffle a row.
  const bool Pairs = CanUseSimd(TSimdLevel::Avx2);
  const TTransform Transform = Pairs                           ? TransformAndQuantiseAvx2
                               : CanUseSimd(TSimdLevel::Ssse3) ? TransformAndQuantiseSsse3
                                                               : TransformAndQuantiseReordered;
#else
  const TTransform Transform = TransformAndQuantiseReordered;
#endif
  for (int32_t X = 0; X < Count; ++X, Samples += 8, Out += 64) {
    if (!IsUniform(Samples, Stride)) {
#if defined(__SSE2__)
      if (Pairs && X + 1 < Count && !IsUniform(Samples + 8, Stride)) {
        TransformAndQuantisePairAvx2(Samples, Stride, Quantiser, Out, AcZero + X);
        ++X, Samples += 8, Out += 64;
        continue;
      }
#endif
      AcZero[X] = Transform(Samples, Stride, Quantiser, Out);
      continue;
    }
    // The transform of a flat block is exact: 64 (V - 128) in DC, nothing in any AC, whose
    // quantised zero stays zero (the correction is less than half the reciprocal's unit). DC
    // is quantised as the transform's output is: rounded magnitude times the reciprocal.
    const int32_t Value = 64 * (int32_t(Samples[0]) - 128);
    const uint32_t Magnitude = uint32_t(Value < 0 ? -Value : Value) + Quantiser.Correction[0];
    const int32_t Quotient = static_cast<int32_t>((Magnitude * Quantiser.Reciprocal[0]) >> Quantiser.Shift[0]);
    const int16_t Dc = static_cast<int16_t>(Value < 0 ? -Quotient : Quotient);
#if defined(__SSE2__)
    // Stored as vectors, unrolled: the compiler would make a loop of them a string instruction.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_cvtsi32_si128(uint16_t(Dc)));
#pragma GCC unroll 7
    for (int I = 8; I < 64; I += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I), _mm_setzero_si128());
#else
    std::fill(Out, Out + 64, int16_t(0));
    Out[0] = Dc;
#endif
    AcZero[X] = true;
  }
}
