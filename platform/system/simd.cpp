/*
 * Decides whether code may use a level of vector instructions: the level must fit both the
 * processor and a limit. The limit is read from the QD_SIMD environment variable on first use, and
 * LimitSimd can replace it at run time.
 */
#include <qd/simd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

TSimdLevel ProcessorLevel() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3")) return TSimdLevel::Avx2;
  if (__builtin_cpu_supports("ssse3")) return TSimdLevel::Ssse3;
#endif
  return TSimdLevel::Baseline;
}

TSimdLevel LimitFromEnvironment() {
  const char* Value = std::getenv("QD_SIMD");
  if (Value != nullptr && std::strcmp(Value, "sse2") == 0) return TSimdLevel::Baseline;
  if (Value != nullptr && std::strcmp(Value, "ssse3") == 0) return TSimdLevel::Ssse3;
  // An unset or unknown value gives Avx2, leaving the choice to the processor.
  return TSimdLevel::Avx2;
}

std::atomic<TSimdLevel>& Limit() {
  static std::atomic<TSimdLevel> Value{LimitFromEnvironment()};
  return Value;
}

}  // namespace

bool CanUseSimd(TSimdLevel Level) {
  static const TSimdLevel Processor = ProcessorLevel();
  return Level <= Processor && Level <= Limit().load(std::memory_order_relaxed);
}

void LimitSimd(TSimdLevel Level) { Limit().store(Level, std::memory_order_relaxed); }
