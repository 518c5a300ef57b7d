// The forward DCT and quantisation of the progressive JPEG encoder in AVX2 instructions: the
// code of jpegencoder_dct.h compiled for AVX2, whose three-operand instructions spare it most
// of its register copies, and which transforms two blocks side by side at once. The build
// compiles this file alone for AVX2; it runs only where the processor has it (CanUseSimd).
#include "jpegencoder_dct.h"

#if defined(__SSE2__) && defined(__AVX2__)

bool TransformAndQuantiseAvx2(const uint8_t* Samples, size_t Stride, const TQuantiser& Q, int16_t* Out) {
  return TransformAndQuantiseZigzag(Samples, Stride, Q, Out);
}

void TransformAndQuantisePairAvx2(const uint8_t* Samples, size_t Stride, const TQuantiser& Q, int16_t* Out,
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

#endif
