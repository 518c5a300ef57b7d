// Running code that has a choice of SIMD paths on each of them in turn: the limit held to a
// level for a scope (a level the processor lacks runs its highest path again).
#pragma once

#include <qd/simd.h>

namespace qdtest {

constexpr TSimdLevel SimdLevels[] = {TSimdLevel::Baseline, TSimdLevel::Ssse3, TSimdLevel::Avx2};

inline const char* NameOf(TSimdLevel Level) {
  switch (Level) {
    case TSimdLevel::Baseline: return "baseline";
    case TSimdLevel::Ssse3: return "SSSE3";
    case TSimdLevel::Avx2: return "AVX2";
  }
  return "?";
}

// Holds the SIMD code to a level while it lives; lifts the limit when it goes.
class TSimdLimit {
 public:
  explicit TSimdLimit(TSimdLevel Level) { LimitSimd(Level); }
  ~TSimdLimit() { LimitSimd(TSimdLevel::Avx2); }
  TSimdLimit(const TSimdLimit&) = delete;
  TSimdLimit& operator=(const TSimdLimit&) = delete;
};

}  // namespace qdtest
