// Raster operations: the bitwise combination of pattern (P), source (S) and destination (D)
// pixels that block transfers apply (the 256 ternary codes) and that pens and fills apply (the
// 16 binary codes of SetROP2, which ignore the source). Internal to the raster context.
#pragma once

#include <cstdint>

#include <qd/types.h>

// A ternary operation is its truth table: bit (P << 2 | S << 1 | D) of the index is the result
// for those input bits. SRCCOPY is $CC, PATCOPY $F0, DSTINVERT $55.
constexpr Byte RopPatCopy = 0xF0;
constexpr Byte RopSrcCopy = 0xCC;

// The ternary index of a binary operation (R2_BLACK .. R2_WHITE) of pen P over destination D.
constexpr Byte Rop2ToRop3(int Rop2) {
  const int Table = Rop2 - 1;  // bit (P << 1 | D) is the result
  Byte Index = 0;
  for (int I = 0; I < 8; ++I) {
    const int P = (I >> 2) & 1, D = I & 1;
    if ((Table >> (P * 2 + D)) & 1) Index |= static_cast<Byte>(1 << I);
  }
  return Index;
}

constexpr bool RopUsesSource(Byte Index) { return (((Index >> 2) ^ Index) & 0x33) != 0; }
constexpr bool RopUsesPattern(Byte Index) { return (((Index >> 4) ^ Index) & 0x0F) != 0; }

// Applies operation Index to the 24 colour bits of three pixels; the result is opaque (alpha
// $FF). The common codes take a direct route; every other code is built from its minterms.
inline uint32_t ApplyRop3(Byte Index, uint32_t P, uint32_t S, uint32_t D) {
  uint32_t R;
  switch (Index) {
    case 0x00: R = 0; break;
    case 0xFF: R = 0xFFFFFF; break;
    case 0xF0: R = P; break;
    case 0xCC: R = S; break;
    case 0xAA: R = D; break;
    case 0x55: R = ~D; break;
    case 0x33: R = ~S; break;
    case 0x0F: R = ~P; break;
    case 0x66: R = S ^ D; break;
    case 0x5A: R = P ^ D; break;
    case 0x88: R = S & D; break;
    case 0xEE: R = S | D; break;
    case 0xA0: R = P & D; break;
    case 0xFA: R = P | D; break;
    default: {
      R = 0;
      for (int I = 0; I < 8; ++I) {
        if (!((Index >> I) & 1)) continue;
        R |= ((I & 4) ? P : ~P) & ((I & 2) ? S : ~S) & ((I & 1) ? D : ~D);
      }
    }
  }
  return 0xFF000000u | (R & 0x00FFFFFFu);
}
