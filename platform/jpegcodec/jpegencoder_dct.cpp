// The forward DCT and quantisation of the progressive JPEG encoder: the accurate integer
// transform (13-bit constants, two extra bits of precision between the passes, results scaled
// up by 8) and division by reciprocals, exactly as libjpeg-turbo computes them. On x86-64 the
// eight transforms of a pass run side by side in SSE2 lanes of 16 bits, the products widened
// to 32 bits by multiply-adds (with AVX2, two blocks side by side at once), and where the
// processor has SSSE3 the results are put in zigzag order by byte shuffles; elsewhere in plain
// integers. All give the same numbers.
#include <algorithm>
#include <cstring>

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
// block, __m256i the same row of two blocks side by side, one in each 128-bit half (the AVX2
// instructions used here all work within halves). The operations below are the only ones the
// transform uses; those on __m256i are compiled for AVX2 and are reached only from functions
// compiled for AVX2 that take everything they call inline (flatten). GCC warns that the
// templates made for __m256i would pass it in another way than AVX2 code does; no such call is
// left once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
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

__attribute__((target("avx2"))) inline __m256i Add16(__m256i A, __m256i B) { return _mm256_add_epi16(A, B); }
__attribute__((target("avx2"))) inline __m256i Sub16(__m256i A, __m256i B) { return _mm256_sub_epi16(A, B); }
__attribute__((target("avx2"))) inline __m256i Add32(__m256i A, __m256i B) { return _mm256_add_epi32(A, B); }
__attribute__((target("avx2"))) inline __m256i Xor(__m256i A, __m256i B) { return _mm256_xor_si256(A, B); }
__attribute__((target("avx2"))) inline __m256i Or(__m256i A, __m256i B) { return _mm256_or_si256(A, B); }
__attribute__((target("avx2"))) inline __m256i MultiplyAdd16(__m256i A, __m256i B) { return _mm256_madd_epi16(A, B); }
__attribute__((target("avx2"))) inline __m256i MultiplyHigh16(__m256i A, __m256i B) { return _mm256_mulhi_epu16(A, B); }
__attribute__((target("avx2"))) inline __m256i Pack32(__m256i A, __m256i B) { return _mm256_packs_epi32(A, B); }
__attribute__((target("avx2"))) inline __m256i Low16(__m256i A, __m256i B) { return _mm256_unpacklo_epi16(A, B); }
__attribute__((target("avx2"))) inline __m256i High16(__m256i A, __m256i B) { return _mm256_unpackhi_epi16(A, B); }
__attribute__((target("avx2"))) inline __m256i Low32(__m256i A, __m256i B) { return _mm256_unpacklo_epi32(A, B); }
__attribute__((target("avx2"))) inline __m256i High32(__m256i A, __m256i B) { return _mm256_unpackhi_epi32(A, B); }
__attribute__((target("avx2"))) inline __m256i Low64(__m256i A, __m256i B) { return _mm256_unpacklo_epi64(A, B); }
__attribute__((target("avx2"))) inline __m256i High64(__m256i A, __m256i B) { return _mm256_unpackhi_epi64(A, B); }
template <int N>
__attribute__((target("avx2"))) inline __m256i ShiftLeft16(__m256i A) {
  return _mm256_slli_epi16(A, N);
}
template <int N>
__attribute__((target("avx2"))) inline __m256i ShiftRight16(__m256i A) {
  return _mm256_srai_epi16(A, N);
}
template <int N>
__attribute__((target("avx2"))) inline __m256i ShiftRight32(__m256i A) {
  return _mm256_srai_epi32(A, N);
}
__attribute__((target("avx2"))) inline void Splat16(__m256i& Out, int16_t X) { Out = _mm256_set1_epi16(X); }
__attribute__((target("avx2"))) inline void Splat32(__m256i& Out, int32_t X) { Out = _mm256_set1_epi32(X); }

// Sixteen bytes of a table for every 128-bit half.
inline void TableRow(__m128i& Out, const void* Row) { Out = _mm_load_si128(static_cast<const __m128i*>(Row)); }
__attribute__((target("avx2"))) inline void TableRow(__m256i& Out, const void* Row) {
  Out = _mm256_broadcastsi128_si256(_mm_load_si128(static_cast<const __m128i*>(Row)));
}

// The bytes of A in the order Order gives for each 128-bit half.
__attribute__((target("ssse3"))) inline __m128i Shuffle8(__m128i A, __m128i Order) { return _mm_shuffle_epi8(A, Order); }
__attribute__((target("avx2"))) inline __m256i Shuffle8(__m256i A, __m256i Order) { return _mm256_shuffle_epi8(A, Order); }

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

// Whether the processor has SSSE3's byte shuffle, which gathers eight zigzag coefficients from
// the rows they lie in with one shuffle a row. With AVX2 (HasAvx2) the same code runs in
// three-operand instructions, which spare the transform most of its register copies, and
// two blocks side by side are transformed at once.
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

__attribute__((target("ssse3"), flatten)) bool TransformAndQuantiseSsse3(const uint8_t* Samples, size_t Stride,
                                                                         const TQuantiser& Q, int16_t* Out) {
  return TransformAndQuantiseZigzag(Samples, Stride, Q, Out);
}

__attribute__((target("avx2"), flatten)) bool TransformAndQuantiseAvx2(const uint8_t* Samples, size_t Stride,
                                                                       const TQuantiser& Q, int16_t* Out) {
  return TransformAndQuantiseZigzag(Samples, Stride, Q, Out);
}

// Two blocks side by side (at Samples and Samples + 8) transformed and quantised at once into
// Out and Out + 64; AcZero[0] and AcZero[1] tell whether their AC coefficients are all zero.
__attribute__((target("avx2"), flatten)) void TransformAndQuantisePairAvx2(const uint8_t* Samples, size_t Stride,
                                                                           const TQuantiser& Q, int16_t* Out,
                                                                           bool* AcZero) {
  const __m256i Centre = _mm256_set1_epi16(128);
  __m256i D[8];
  for (int Y = 0; Y < 8; ++Y)
    D[Y] = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Samples + size_t(Y) * Stride))),
        Centre);
  TransformAndQuantiseRows(Q, D);
#pragma GCC unroll 8
  for (int G = 0; G < 8; ++G) {
    __m256i Group;
    ZigzagGroup(D, G, Group);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 8 * G), _mm256_castsi256_si128(Group));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 64 + 8 * G), _mm256_extracti128_si256(Group, 1));
  }
  __m256i Any = _mm256_and_si256(D[0], _mm256_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1, 0));
  for (int U = 1; U < 8; ++U) Any = _mm256_or_si256(Any, D[U]);
  const uint32_t Zero = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(Any, _mm256_setzero_si256())));
  AcZero[0] = (Zero & 0xFFFF) == 0xFFFF;
  AcZero[1] = (Zero >> 16) == 0xFFFF;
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
  const TTransform Transform = HasAvx2()          ? TransformAndQuantiseAvx2
                               : HasByteShuffle() ? TransformAndQuantiseSsse3
                                                  : TransformAndQuantiseReordered;
  const bool Pairs = HasAvx2();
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
