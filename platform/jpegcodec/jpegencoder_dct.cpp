// The forward DCT and quantisation of the progressive JPEG encoder: the accurate integer
// transform (13-bit constants, two extra bits of precision between the passes, results scaled
// up by 8) and division by reciprocals, exactly as libjpeg-turbo computes them. On x86-64 the
// eight transforms of a pass run side by side in SSE2 lanes of 16 bits, the products widened
// to 32 bits by multiply-adds, and where the processor has SSSE3 the results are put in zigzag
// order by byte shuffles; elsewhere in plain integers. All give the same numbers.
#include <algorithm>
#include <cstring>

#include "jpegencoder_p.h"

#if defined(__SSE2__)
#include <tmmintrin.h>
#endif

namespace {

constexpr int ConstBits = 13;
constexpr int Pass1Bits = 2;

// The products of the transform, rearranged so that each output is two sums of two products:
// c2 = 4433 + 6270, c6 = 4433 - 15137; the odd part folds 9633 into its neighbours.
constexpr int16_t F0541 = 4433, F0765P = 4433 + 6270, F1847M = 4433 - 15137;
constexpr int16_t F1175 = 9633, F1961M = 9633 - 16069, F0390M = 9633 - 3196;
constexpr int16_t F0298M = 2446 - 7373, F0899 = -7373, F1501M = 12299 - 7373;
constexpr int16_t F2053M = 16819 - 20995, F2562 = -20995, F3072M = 25172 - 20995;

#if defined(__SSE2__)

struct TWide {
  __m128i Low, High;  // lanes 0-3 and 4-7 of a row of eight, as 32-bit numbers
};

// A * Ca + B * Cb in each lane, in 32 bits.
inline TWide MultiplyAdd(__m128i A, __m128i B, int16_t Ca, int16_t Cb) {
  const __m128i Constants = _mm_set1_epi32(int32_t(uint32_t(uint16_t(Cb)) << 16 | uint16_t(Ca)));
  return {_mm_madd_epi16(_mm_unpacklo_epi16(A, B), Constants),
          _mm_madd_epi16(_mm_unpackhi_epi16(A, B), Constants)};
}

inline TWide Add(TWide A, TWide B) { return {_mm_add_epi32(A.Low, B.Low), _mm_add_epi32(A.High, B.High)}; }

template <int Shift>
inline __m128i Descale(TWide X) {
  const __m128i Round = _mm_set1_epi32(1 << (Shift - 1));
  return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(X.Low, Round), Shift),
                         _mm_srai_epi32(_mm_add_epi32(X.High, Round), Shift));
}

inline void Transpose(__m128i (&R)[8]) {
  const __m128i A0 = _mm_unpacklo_epi16(R[0], R[1]), A1 = _mm_unpackhi_epi16(R[0], R[1]);
  const __m128i A2 = _mm_unpacklo_epi16(R[2], R[3]), A3 = _mm_unpackhi_epi16(R[2], R[3]);
  const __m128i A4 = _mm_unpacklo_epi16(R[4], R[5]), A5 = _mm_unpackhi_epi16(R[4], R[5]);
  const __m128i A6 = _mm_unpacklo_epi16(R[6], R[7]), A7 = _mm_unpackhi_epi16(R[6], R[7]);
  const __m128i B0 = _mm_unpacklo_epi32(A0, A2), B1 = _mm_unpackhi_epi32(A0, A2);
  const __m128i B2 = _mm_unpacklo_epi32(A1, A3), B3 = _mm_unpackhi_epi32(A1, A3);
  const __m128i B4 = _mm_unpacklo_epi32(A4, A6), B5 = _mm_unpackhi_epi32(A4, A6);
  const __m128i B6 = _mm_unpacklo_epi32(A5, A7), B7 = _mm_unpackhi_epi32(A5, A7);
  R[0] = _mm_unpacklo_epi64(B0, B4);
  R[1] = _mm_unpackhi_epi64(B0, B4);
  R[2] = _mm_unpacklo_epi64(B1, B5);
  R[3] = _mm_unpackhi_epi64(B1, B5);
  R[4] = _mm_unpacklo_epi64(B2, B6);
  R[5] = _mm_unpackhi_epi64(B2, B6);
  R[6] = _mm_unpacklo_epi64(B3, B7);
  R[7] = _mm_unpackhi_epi64(B3, B7);
}

// Eight 8-point transforms at once: input K of transform L is lane L of D[K]; the outputs
// replace the inputs.
template <bool FirstPass>
inline void Transform8x8(__m128i (&D)[8]) {
  constexpr int Shift = FirstPass ? ConstBits - Pass1Bits : ConstBits + Pass1Bits;
  const __m128i Tmp0 = _mm_add_epi16(D[0], D[7]), Tmp7 = _mm_sub_epi16(D[0], D[7]);
  const __m128i Tmp1 = _mm_add_epi16(D[1], D[6]), Tmp6 = _mm_sub_epi16(D[1], D[6]);
  const __m128i Tmp2 = _mm_add_epi16(D[2], D[5]), Tmp5 = _mm_sub_epi16(D[2], D[5]);
  const __m128i Tmp3 = _mm_add_epi16(D[3], D[4]), Tmp4 = _mm_sub_epi16(D[3], D[4]);
  const __m128i Tmp10 = _mm_add_epi16(Tmp0, Tmp3), Tmp13 = _mm_sub_epi16(Tmp0, Tmp3);
  const __m128i Tmp11 = _mm_add_epi16(Tmp1, Tmp2), Tmp12 = _mm_sub_epi16(Tmp1, Tmp2);
  if constexpr (FirstPass) {
    D[0] = _mm_slli_epi16(_mm_add_epi16(Tmp10, Tmp11), Pass1Bits);
    D[4] = _mm_slli_epi16(_mm_sub_epi16(Tmp10, Tmp11), Pass1Bits);
  } else {
    const __m128i Round = _mm_set1_epi16(1 << (Pass1Bits - 1));
    D[0] = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(Tmp10, Tmp11), Round), Pass1Bits);
    D[4] = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(Tmp10, Tmp11), Round), Pass1Bits);
  }
  D[2] = Descale<Shift>(MultiplyAdd(Tmp13, Tmp12, F0765P, F0541));
  D[6] = Descale<Shift>(MultiplyAdd(Tmp13, Tmp12, F0541, F1847M));

  const __m128i Z3 = _mm_add_epi16(Tmp4, Tmp6), Z4 = _mm_add_epi16(Tmp5, Tmp7);
  const TWide Z3R = MultiplyAdd(Z3, Z4, F1961M, F1175);
  const TWide Z4R = MultiplyAdd(Z3, Z4, F1175, F0390M);
  D[7] = Descale<Shift>(Add(MultiplyAdd(Tmp4, Tmp7, F0298M, F0899), Z3R));
  D[1] = Descale<Shift>(Add(MultiplyAdd(Tmp4, Tmp7, F0899, F1501M), Z4R));
  D[5] = Descale<Shift>(Add(MultiplyAdd(Tmp5, Tmp6, F2053M, F2562), Z4R));
  D[3] = Descale<Shift>(Add(MultiplyAdd(Tmp5, Tmp6, F2562, F3072M), Z3R));
}

// The quantised coefficients of the 8x8 samples at Samples, row U (natural order) in D[U].
inline void TransformAndQuantiseRows(const uint8_t* Samples, size_t Stride, const TQuantiser& Q, __m128i (&D)[8]) {
  const __m128i Zero = _mm_setzero_si128(), Centre = _mm_set1_epi16(128);
  for (int Y = 0; Y < 8; ++Y)
    D[Y] = _mm_sub_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Samples + size_t(Y) * Stride)), Zero),
        Centre);
  Transpose(D);
  Transform8x8<true>(D);
  Transpose(D);
  Transform8x8<false>(D);
  for (int U = 0; U < 8; ++U) {
    const __m128i Sign = _mm_srai_epi16(D[U], 15);
    __m128i Magnitude = _mm_sub_epi16(_mm_xor_si128(D[U], Sign), Sign);
    Magnitude = _mm_add_epi16(Magnitude, _mm_load_si128(reinterpret_cast<const __m128i*>(Q.Correction + 8 * U)));
    Magnitude = _mm_mulhi_epu16(Magnitude, _mm_load_si128(reinterpret_cast<const __m128i*>(Q.Reciprocal + 8 * U)));
    Magnitude = _mm_mulhi_epu16(Magnitude, _mm_load_si128(reinterpret_cast<const __m128i*>(Q.Scale + 8 * U)));
    D[U] = _mm_sub_epi16(_mm_xor_si128(Magnitude, Sign), Sign);
  }
}

// Whether the AC coefficients of the rows D are all zero.
inline bool AcIsZero(const __m128i (&D)[8]) {
  __m128i Any = _mm_and_si128(D[0], _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
  for (int U = 1; U < 8; ++U) Any = _mm_or_si128(Any, D[U]);
  return _mm_movemask_epi8(_mm_cmpeq_epi16(Any, _mm_setzero_si128())) == 0xFFFF;
}

// Whether the processor has SSSE3's byte shuffle, which gathers eight zigzag coefficients from
// the rows they lie in with one shuffle a row. With AVX2 (HasAvx2) the same code runs in
// three-operand instructions, which spare the transform most of its register copies.
bool HasByteShuffle() {
  static const bool Has = __builtin_cpu_supports("ssse3");
  return Has;
}

// For each group G of eight zigzag positions and each row U, the byte shuffle that moves the
// coefficients of row U that belong to group G into their lanes (the others to zero), and
// whether row U has any.
struct TZigzagShuffles {
  alignas(16) int8_t Order[8][8][16];
  bool Uses[8][8];
};

constexpr TZigzagShuffles ZigzagShuffles = [] {
  TZigzagShuffles S{};
  for (int G = 0; G < 8; ++G)
    for (int U = 0; U < 8; ++U)
      for (int Lane = 0; Lane < 8; ++Lane) {
        const int Natural = NaturalOfZigzag[8 * G + Lane];
        const bool Here = Natural / 8 == U;
        S.Order[G][U][2 * Lane] = static_cast<int8_t>(Here ? 2 * (Natural % 8) : -1);
        S.Order[G][U][2 * Lane + 1] = static_cast<int8_t>(Here ? 2 * (Natural % 8) + 1 : -1);
        S.Uses[G][U] = S.Uses[G][U] || Here;
      }
  return S;
}();

// The transform and quantisation with the coefficients put in zigzag order by byte shuffles;
// compiled once for SSSE3 and once for AVX2.
__attribute__((target("ssse3"))) inline bool TransformAndQuantiseZigzag(const uint8_t* Samples, size_t Stride,
                                                                         const TQuantiser& Q, int16_t* Out) {
  __m128i D[8];
  TransformAndQuantiseRows(Samples, Stride, Q, D);
#pragma GCC unroll 8
  for (int G = 0; G < 8; ++G) {
    __m128i Group = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int U = 0; U < 8; ++U)
      if (ZigzagShuffles.Uses[G][U])
        Group = _mm_or_si128(Group, _mm_shuffle_epi8(D[U], _mm_load_si128(reinterpret_cast<const __m128i*>(ZigzagShuffles.Order[G][U]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 8 * G), Group);
  }
  return AcIsZero(D);
}

__attribute__((target("ssse3"), flatten)) bool TransformAndQuantiseSsse3(const uint8_t* Samples, size_t Stride,
                                                                         const TQuantiser& Q, int16_t* Out) {
  return TransformAndQuantiseZigzag(Samples, Stride, Q, Out);
}

__attribute__((target("avx2"), flatten)) bool TransformAndQuantiseAvx2(const uint8_t* Samples, size_t Stride,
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
  TransformAndQuantiseRows(Samples, Stride, Quantiser, D);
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
  const TTransform Transform = HasAvx2()          ? TransformAndQuantiseAvx2
                               : HasByteShuffle() ? TransformAndQuantiseSsse3
                                                  : TransformAndQuantiseReordered;
#else
  const TTransform Transform = TransformAndQuantiseReordered;
#endif
  for (int32_t X = 0; X < Count; ++X, Samples += 8, Out += 64) {
    if (!IsUniform(Samples, Stride)) {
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
