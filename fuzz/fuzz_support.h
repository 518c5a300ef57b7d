// Helpers shared by the fuzz targets: the fuzzer's bytes as a stream or as UTF-16 text, and a
// check that stops the run with a finding when a property the code promises does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <qd/classes.h>

// The bytes in a memory stream, positioned at the start.
inline void FuzzFillStream(TMemoryStream& Stream, const uint8_t* Data, size_t Size) {
  Stream.WriteBuffer(Data, static_cast<int64_t>(Size));
  Stream.SetPosition(0);
}

// The bytes as UTF-16 text: each byte is one character of U+0000 to U+00FF, except that 0xFF
// takes the next two bytes as one code unit (little-endian), so that lone surrogates, right-
// to-left letters and every other code unit can be reached while ASCII stays easy to mutate.
inline std::u16string FuzzText(const uint8_t* Data, size_t Size) {
  std::u16string Text;
  Text.reserve(Size);
  for (size_t I = 0; I < Size; ++I) {
    if (Data[I] == 0xFF && I + 2 < Size) {
      Text.push_back(static_cast<char16_t>(Data[I + 1] | (Data[I + 2] << 8)));
      I += 2;
    } else {
      Text.push_back(static_cast<char16_t>(Data[I]));
    }
  }
  return Text;
}

// A broken promise is a finding: it is reported and the process aborts, which libFuzzer and
// the replay tests both catch.
#define FUZZ_CHECK(Condition)                                                          \
  do {                                                                                 \
    if (!(Condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #Condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)
