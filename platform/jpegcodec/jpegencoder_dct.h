// Inside the progressive JPEG encoder: the accurate integer DCT and quantisation in SSE2 and
// AVX2 vectors, shared by jpegencoder_dct.cpp (SSE2 and SSSE3) and jpegencoder_dct_avx2.cpp
// (compiled for AVX2). Everything here has internal linkage, so each file has its own copy
// compiled for its own instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jpegencoder_p.h"

#if defined(__SSE2__)
#include <immintrin.h>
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

// The transform is written once over a vector of 16-bit lanes V: __m128i holds a row of one
// block, __m256i (in the file compiled for AVX2) the same row of two blocks side by side, one in
// each 128-bit half (the AVX2 instructions used here all work within halves). The operations
// below are the only ones the transform uses.
inline __m128i Add16(__m128i A, __m128i B) { return _mm_add_epi16(A, B); }
inline __m128i Sub16(__m128i A, __m128i B) { return _mm_sub_epi16(A, B); }
inline __m128i Add32(__m128i A, __m128i B) { return _mm_add_epi32(A, B); }
inline __m128i Xor(__m128i A, __m128i B) { return _mm_xor_si128(A, B); }
inline __m128i Or(__m128i A, __m128i B) { return _mm_or_si128(A, B); }
inline __m128i MultiplyAdd16(__m128i A, __m128i B) { return _mm_madd_epi16(A, B); }
inline __m128i MultiplyHigh16(__m128i A, __m128i B) { return _mm_mulhi_epu16(A, B); }
inline __m128i Pack32(__m128i A, __m128i B) { return _mm_packs_epi32(A, B); }
inline __m128i Low16(__m128i A, __m128i B) { return _mm_unpacklo_epi16(A, B); }
inline __m128i High16(__m128i A, __m128i B) { return _mm_unpackhi_epi16(A, B); }
inline __m128i Low32(__m128i A, __m128i B) { return _mm_unpacklo_epi32(A, B); }
inline __m128i High32(__m128i A, __m128i B) { return _mm_unpackhi_epi32(A, B); }
inline __m128i Low64(__m128i A, __m128i B) { return _mm_unpacklo_epi64(A, B); }
inline __m128i High64(__m128i A, __m128i B) { return _mm_unpackhi_epi64(A, B); }
template <int N>
inline __m128i ShiftLeft16(__m128i A) {
  return _mm_slli_epi16(A, N);
}
template <int N>
inline __m128i ShiftRight16(__m128i A) {
  return _mm_srai_epi16(A, N);
}
template <int N>
inline __m128i ShiftRight32(__m128i A) {
  return _mm_srai_epi32(A, N);
}
inline void Splat16(__m128i& Out, int16_t X) { Out = _mm_set1_epi16(X); }
inline void Splat32(__m128i& Out, int32_t X) { Out = _mm_set1_epi32(X); }

#if defined(__AVX2__)
inline __m256i Add16(__m256i A, __m256i B) { return _mm256_add_epi16(A, B); }
inline __m256i Sub16(__m256i A, __m256i B) { return _mm256_sub_epi16(A, B); }
inline __m256i Add32(__m256i A, __m256i B) { return _mm256_add_epi32(A, B); }
inline __m256i Xor(__m256i A, __m256i B) { return _mm256_xor_si256(A, B); }
inline __m256i Or(__m256i A, __m256i B) { return _mm256_or_si256(A, B); }
inline __m256i MultiplyAdd16(__m256i A, __m256i B) { return _mm256_madd_epi16(A, B); }
inline __m256i MultiplyHigh16(__m256i A, __m256i B) { return _mm256_mulhi_epu16(A, B); }
inline __m256i Pack32(__m256i A, __m256i B) { return _mm256_packs_epi32(A, B); }
inline __m256i Low16(__m256i A, __m256i B) { return _mm256_unpacklo_epi16(A, B); }
inline __m256i High16(__m256i A, __m256i B) { return _mm256_unpackhi_epi16(A, B); }
inline __m256i Low32(__m256i A, __m256i B) { return _mm256_unpacklo_epi32(A, B); }
inline __m256i High32(__m256i A, __m256i B) { return _mm256_unpackhi_epi32(A, B); }
inline __m256i Low64(__m256i A, __m256i B) { return _mm256_unpacklo_epi64(A, B); }
inline __m256i High64(__m256i A, __m256i B) { return _mm256_unpackhi_epi64(A, B); }
template <int N>
inline __m256i ShiftLeft16(__m256i A) {
  return _mm256_slli_epi16(A, N);
}
template <int N>
inline __m256i ShiftRight16(__m256i A) {
  return _mm256_srai_epi16(A, N);
}
template <int N>
inline __m256i ShiftRight32(__m256i A) {
  return _mm256_srai_epi32(A, N);
}
inline void Splat16(__m256i& Out, int16_t X) { Out = _mm256_set1_epi16(X); }
inline void Splat32(__m256i& Out, int32_t X) { Out = _mm256_set1_epi32(X); }
#endif

// Sixteen bytes of a table for every 128-bit half.
inline void TableRow(__m128i& Out, const void* Row) { Out = _mm_load_si128(static_cast<const __m128i*>(Row)); }
#if defined(__AVX2__)
inline void TableRow(__m256i& Out, const void* Row) {
  Out = _mm256_broadcastsi128_si256(_mm_load_si128(static_cast<const __m128i*>(Row)));
}
#endif

// The bytes of A in the order Order gives for each 128-bit half.
__attribute__((target("ssse3"))) inline __m128i Shuffle8(__m128i A, __m128i Order) { return _mm_shuffle_epi8(A, Order); }
#if defined(__AVX2__)
inline __m256i Shuffle8(__m256i A, __m256i Order) { return _mm256_shuffle_epi8(A, Order); }
#endif

template <typename V>
struct TWide {
  V Low, High;  // lanes 0-3 and 4-7 of a row of eight, as 32-bit numbers
};

// A * Ca + B * Cb in each lane, in 32 bits.
template <typename V>
inline TWide<V> MultiplyAdd(const V& A, const V& B, int16_t Ca, int16_t Cb) {
  V Constants;
  Splat32(Constants, int32_t(uint32_t(uint16_t(Cb)) << 16 | uint16_t(Ca)));
  return {MultiplyAdd16(Low16(A, B), Constants), MultiplyAdd16(High16(A, B), Constants)};
}

template <typename V>
inline TWide<V> Add(const TWide<V>& A, const TWide<V>& B) {
  return {Add32(A.Low, B.Low), Add32(A.High, B.High)};
}

// X rounded and shifted down by Shift, back in 16 bits, into Out.
template <int Shift, typename V>
inline void Descale(const TWide<V>& X, V& Out) {
  V Round;
  Splat32(Round, 1 << (Shift - 1));
  Out = Pack32(ShiftRight32<Shift>(Add32(X.Low, Round)), ShiftRight32<Shift>(Add32(X.High, Round)));
}

template <typename V>
inline void Transpose(V (&R)[8]) {
  const V A0 = Low16(R[0], R[1]), A1 = High16(R[0], R[1]);
  const V A2 = Low16(R[2], R[3]), A3 = High16(R[2], R[3]);
  const V A4 = Low16(R[4], R[5]), A5 = High16(R[4], R[5]);
  const V A6 = Low16(R[6], R[7]), A7 = High16(R[6], R[7]);
  const V B0 = Low32(A0, A2), B1 = High32(A0, A2);
  const V B2 = Low32(A1, A3), B3 = High32(A1, A3);
  const V B4 = Low32(A4, A6), B5 = High32(A4, A6);
  const V B6 = Low32(A5, A7), B7 = High32(A5, A7);
  R[0] = Low64(B0, B4);
  R[1] = High64(B0, B4);
  R[2] = Low64(B1, B5);
  R[3] = High64(B1, B5);
  R[4] = Low64(B2, B6);
  R[5] = High64(B2, B6);
  R[6] = Low64(B3, B7);
  R[7] = High64(B3, B7);
}

// Eight 8-point transforms at once: input K of transform L is lane L of D[K]; the outputs
// replace the inputs.
template <bool FirstPass, typename V>
inline void Transform8x8(V (&D)[8]) {
  constexpr int Shift = FirstPass ? ConstBits - Pass1Bits : ConstBits + Pass1Bits;
  const V Tmp0 = Add16(D[0], D[7]), Tmp7 = Sub16(D[0], D[7]);
  const V Tmp1 = Add16(D[1], D[6]), Tmp6 = Sub16(D[1], D[6]);
  const V Tmp2 = Add16(D[2], D[5]), Tmp5 = Sub16(D[2], D[5]);
  const V Tmp3 = Add16(D[3], D[4]), Tmp4 = Sub16(D[3], D[4]);
  const V Tmp10 = Add16(Tmp0, Tmp3), Tmp13 = Sub16(Tmp0, Tmp3);
  const V Tmp11 = Add16(Tmp1, Tmp2), Tmp12 = Sub16(Tmp1, Tmp2);
  if constexpr (FirstPass) {
    D[0] = ShiftLeft16<Pass1Bits>(Add16(Tmp10, Tmp11));
    D[4] = ShiftLeft16<Pass1Bits>(Sub16(Tmp10, Tmp11));
  } else {
    V Round;
    Splat16(Round, 1 << (Pass1Bits - 1));
    D[0] = ShiftRight16<Pass1Bits>(Add16(Add16(Tmp10, Tmp11), Round));
    D[4] = ShiftRight16<Pass1Bits>(Add16(Sub16(Tmp10, Tmp11), Round));
  }
  Descale<Shift>(MultiplyAdd(Tmp13, Tmp12, F0765P, F0541), D[2]);
  Descale<Shift>(MultiplyAdd(Tmp13, Tmp12, F0541, F1847M), D[6]);

  const V Z3 = Add16(Tmp4, Tmp6), Z4 = Add16(Tmp5, Tmp7);
  const TWide<V> Z3R = MultiplyAdd(Z3, Z4, F1961M, F1175);
  const TWide<V> Z4R = MultiplyAdd(Z3, Z4, F1175, F0390M);
  Descale<Shift>(Add(MultiplyAdd(Tmp4, Tmp7, F0298M, F0899), Z3R), D[7]);
  Descale<Shift>(Add(MultiplyAdd(Tmp4, Tmp7, F0899, F1501M), Z4R), D[1]);
  Descale<Shift>(Add(MultiplyAdd(Tmp5, Tmp6, F2053M, F2562), Z4R), D[5]);
  Descale<Shift>(Add(MultiplyAdd(Tmp5, Tmp6, F2562, F3072M), Z3R), D[3]);
}

// The samples in D (row Y in D[Y], less 128) transformed and quantised: row U of the
// coefficients (natural order) in D[U].
template <typename V>
inline void TransformAndQuantiseRows(const TQuantiser& Q, V (&D)[8]) {
  Transpose(D);
  Transform8x8<true>(D);
  Transpose(D);
  Transform8x8<false>(D);
  for (int U = 0; U < 8; ++U) {
    V Correction, Reciprocal, Scale;
    TableRow(Correction, Q.Correction + 8 * U);
    TableRow(Reciprocal, Q.Reciprocal + 8 * U);
    TableRow(Scale, Q.Scale + 8 * U);
    const V Sign = ShiftRight16<15>(D[U]);
    const V Magnitude = MultiplyHigh16(MultiplyHigh16(Add16(Sub16(Xor(D[U], Sign), Sign), Correction), Reciprocal), Scale);
    D[U] = Sub16(Xor(Magnitude, Sign), Sign);
  }
}

// The 8x8 samples at Samples, less 128, row Y in D[Y].
inline void LoadBlock(const uint8_t* Samples, size_t Stride, __m128i (&D)[8]) {
  const __m128i Zero = _mm_setzero_si128(), Centre = _mm_set1_epi16(128);
  for (int Y = 0; Y < 8; ++Y)
    D[Y] = _mm_sub_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Samples + size_t(Y) * Stride)), Zero),
        Centre);
}

// Whether the AC coefficients of the rows D are all zero.
inline bool AcIsZero(const __m128i (&D)[8]) {
  __m128i Any = _mm_and_si128(D[0], _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
  for (int U = 1; U < 8; ++U) Any = _mm_or_si128(Any, D[U]);
  return _mm_movemask_epi8(_mm_cmpeq_epi16(Any, _mm_setzero_si128())) == 0xFFFF;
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

// Zigzag positions 8 G to 8 G + 7 of the coefficient rows D. G is meant to be a constant, so
// that the rows that have none of them are skipped without a test.
template <typename V>
inline void ZigzagGroup(const V (&D)[8], int G, V& Group) {
  Splat16(Group, 0);
#pragma GCC unroll 8
  for (int U = 0; U < 8; ++U)
    if (ZigzagShuffles.Uses[G][U]) {
      V Order;
      TableRow(Order, ZigzagShuffles.Order[G][U]);
      Group = Or(Group, Shuffle8(D[U], Order));
    }
}

// The transform and quantisation of one block with the coefficients put in zigzag order by
// byte shuffles; compiled once for SSSE3 and once for AVX2.
inline bool TransformAndQuantiseZigzag(const uint8_t* Samples, size_t Stride, const TQuantiser& Q, int16_t* Out) {
  __m128i D[8];
  LoadBlock(Samples, Stride, D);
  TransformAndQuantiseRows(Q, D);
#pragma GCC unroll 8
  for (int G = 0; G < 8; ++G) {
    __m128i Group;
    ZigzagGroup(D, G, Group);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 8 * G), Group);
  }
  return AcIsZero(D);
}

#endif

}  // namespace

#if defined(__SSE2__)
// One block, and two blocks side by side (at Samples and Samples + 8, into Out and Out + 64,
// AcZero[0] and AcZero[1] set as for one), transformed and quantised in AVX2 instructions;
// only for processors that have them (CanUseSimd).
bool TransformAndQuantiseAvx2(const uint8_t* Samples, size_t Stride, const TQuantiser& Q, int16_t* Out);
void TransformAndQuantisePairAvx2(const uint8_t* Samples, size_t Stride, const TQuantiser& Q, int16_t* Out,
                                  bool* AcZero);
#endif
