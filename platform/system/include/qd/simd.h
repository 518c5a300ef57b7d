// The instruction-set extensions that code with a choice of paths (the JPEG encoder, the bitmap
// row packers) may use beyond the build's baseline: those the processor has, held to at most a
// level, so that every path can be run and compared on one machine.
#pragma once

// In order: each level includes the ones before it. On x86-64 the baseline is SSE2.
enum class TSimdLevel { Baseline, Ssse3, Avx2 };

// Whether code for Level may run: the processor has it and the limit allows it.
bool CanUseSimd(TSimdLevel Level);

// Holds the code to Level and below from now on (a higher limit than the processor's has no
// effect). The limit starts as the environment variable QD_SIMD names it ("sse2" for the
// baseline, "ssse3", "avx2"), without it at the highest level.
void LimitSimd(TSimdLevel Level);
