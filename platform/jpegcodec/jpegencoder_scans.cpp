// The scan coder of the progressive JPEG encoder: every scan of the script is cut into pieces
// that are coded side by side on the cores, gets Huffman tables fitted to its own symbols (the
// procedure of the JPEG standard's annex K.2, as libjpeg runs it), and its pieces are joined into
// its bytes; the markers and the scans then make the datastream. A large image's scans go a
// batch at a time, each scan coded twice (counted, then written), so that its memory stays
// close to that of its coefficients.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <qd/parallel.h>
#include <qd/sysutils.h>
#include "jpegencoder_p.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Huffman tables
// ---------------------------------------------------------------------------------------------

using TFrequencies = std::array<int64_t, 257>;

// A table as the DHT marker holds it: code counts per length and the symbols by length.
struct THuffmanTable {
  std::array<uint8_t, 17> Bits{};  // Bits[L]: codes of L bits
  std::vector<uint8_t> Values;
};

// Fits a table of codes of at most 16 bits to the frequencies; one code point of all ones is
// kept out of use, as the standard requires.
THuffmanTable OptimalTable(TFrequencies Freq) {
  constexpr int MaxLength = 32;
  std::array<int, 257> CodeSize{};
  std::array<int, 257> Others;
  Others.fill(-1);
  Freq[256] = 1;
  // The symbols that occur, in order, and of them those not yet merged into another.
  std::array<int, 257> Occurring;
  int Occurs = 0;
  for (int I = 0; I <= 256; ++I)
    if (Freq[I] != 0) Occurring[size_t(Occurs++)] = I;
  std::array<int, 257> Left = Occurring;
  int Count = Occurs;
  for (;;) {
    // The least frequent symbol (the highest one of equal frequency), then the next.
    int P1 = -1, P2 = -1;
    int64_t V = INT64_MAX;
    for (int P = 0; P < Count; ++P)
      if (Freq[size_t(Left[size_t(P)])] <= V) V = Freq[size_t(Left[size_t(P)])], P1 = P;
    V = INT64_MAX;
    for (int P = 0; P < Count; ++P)
      if (Freq[size_t(Left[size_t(P)])] <= V && P != P1) V = Freq[size_t(Left[size_t(P)])], P2 = P;
    if (P2 < 0) break;
    int C1 = Left[size_t(P1)], C2 = Left[size_t(P2)];  // followed along their codes below
    std::copy(Left.begin() + P2 + 1, Left.begin() + Count, Left.begin() + P2);
    --Count;
    Freq[size_t(C1)] += Freq[size_t(C2)];
    Freq[size_t(C2)] = 0;
    ++CodeSize[C1];
    while (Others[C1] >= 0) ++CodeSize[C1 = Others[C1]];
    Others[C1] = C2;
    ++CodeSize[C2];
    while (Others[C2] >= 0) ++CodeSize[C2 = Others[C2]];
  }
  std::array<int, MaxLength + 1> Bits{};
  for (int I = 0; I <= 256; ++I)
    if (CodeSize[I] != 0) {
      if (CodeSize[I] > MaxLength) RaiseError(EInvalidGraphic(u"Huffman code size table overflow"));
      ++Bits[CodeSize[I]];
    }
  // Lengths above 16: a pair of codes of the longest length gives way to one code a bit
  // shorter, and a shorter code splits into two.
  for (int I = MaxLength; I > 16; --I)
    while (Bits[I] > 0) {
      int J = I - 2;
      while (Bits[J] == 0) --J;
      Bits[I] -= 2;
      ++Bits[I - 1];
      Bits[J + 1] += 2;
      --Bits[J];
    }
  int Longest = 16;
  while (Bits[Longest] == 0) --Longest;
  --Bits[Longest];  // the reserved code point
  THuffmanTable Table;
  for (int L = 1; L <= 16; ++L) Table.Bits[L] = static_cast<uint8_t>(Bits[L]);
  for (int L = 1; L <= MaxLength; ++L)
    for (int S : std::span(Occurring).first(size_t(Occurs)))
      if (S <= 255 && CodeSize[size_t(S)] == L) Table.Values.push_back(static_cast<uint8_t>(S));
  return Table;
}

// The codes of a scan's tables, by table and symbol (Table * 256 + Symbol): each code above
// its length in 5 bits. The fifth table, RawTable, holds codes of no bits, for the bits that
// follow no symbol.
constexpr int RawTable = 4;
using TCodes = std::array<uint32_t, (RawTable + 1) * 256>;

// Sets the codes of Table, canonical order, to those of Huffman.
void SetCodes(TCodes& Codes, int Table, const THuffmanTable& Huffman) {
  uint32_t Code = 0;
  size_t P = 0;
  for (int L = 1; L <= 16; ++L) {
    for (int I = 0; I < Huffman.Bits[L]; ++I, ++P)
      Codes[size_t(Table) * 256 + Huffman.Values[P]] = Code++ << 5 | uint32_t(L);
    Code <<= 1;
  }
}

// The code of Entry (a symbol's in TCodes) and the Count (at most 16) low bits of Extra after it,
// and their number of bits.
inline uint64_t CodeAndBits(uint32_t Entry, uint32_t Extra, int Count) {
  return uint64_t(Entry >> 5) << Count | Extra;
}
inline int LengthOf(uint32_t Entry, int Count) { return int(Entry & 31) + Count; }

// ---------------------------------------------------------------------------------------------
// The two passes over a scan: counting its symbols, then writing them
// ---------------------------------------------------------------------------------------------

// Words appended without a check each: room is made beforehand for as many as may come. They
// are held in chunks, each twice the size of the one before, so that making room neither
// moves nor clears a word.
class TWords {
 public:
  void MakeRoom(size_t More) {
    if (size_t(End - Next) < More) Grow(More);
  }
  void Append(uint32_t Word) { *Next++ = Word; }
  // Whether the chunk being filled holds a word, and its last word.
  bool HasLast() const { return !Chunks.empty() && Next != Chunks.back().Data.get(); }
  uint32_t& Last() { return Next[-1]; }

  size_t Size() const {
    size_t Count = 0;
    for (const std::span<const uint32_t> Part : Parts()) Count += Part.size();
    return Count;
  }
  // The words in order, a chunk at a time.
  std::vector<std::span<const uint32_t>> Parts() const {
    std::vector<std::span<const uint32_t>> Out;
    for (size_t I = 0; I < Chunks.size(); ++I) {
      const uint32_t* First = Chunks[I].Data.get();
      Out.emplace_back(First, I + 1 < Chunks.size() ? Chunks[I].Count : size_t(Next - First));
    }
    return Out;
  }

 private:
  struct TChunk {
    std::unique_ptr<uint32_t[]> Data;
    size_t Count;  // the words it holds, once it is not the last one
  };
  // Starts a chunk of room for More words at least.
  void Grow(size_t More) {
    const size_t Size = std::max({More, 2 * Capacity, size_t(4096)});
    if (!Chunks.empty()) Chunks.back().Count = size_t(Next - Chunks.back().Data.get());
    Chunks.push_back({std::make_unique_for_overwrite<uint32_t[]>(Size), 0});
    Capacity = Size;
    Next = Chunks.back().Data.get();
    End = Next + Size;
  }

  std::vector<TChunk> Chunks;
  size_t Capacity = 0;  // the last chunk's
  uint32_t* Next = nullptr;
  uint32_t* End = nullptr;
};

// What coding a piece of a scan produced: how often each table's symbols occur, and the
// symbols and bits themselves in order, as tokens of 32 bits: the symbol (8 bits), its table
// (3 bits), the number of bits that follow its code (5 bits) and those bits (up to 16). Bits
// that follow no code (refinement and correction bits) are tokens of RawTable's symbol 0.
// Once the tables are fitted to the counts of the whole scan, the tokens become codes without
// looking at a block again.
struct TRecorder {
  static constexpr int MaxRawBits = 16;
  // More tokens than coding one block of an AC scan (with the end-of-band run it writes first
  // and last) or one MCU of a DC scan makes.
  static constexpr size_t TokensABlock = 512;

  std::array<TFrequencies, 4> Freq{};
  TWords Tokens;

  // Makes room for the tokens of one block (one MCU of a DC scan).
  void MakeRoom() { Tokens.MakeRoom(TokensABlock); }

  static uint32_t Token(int Table, int Value, uint32_t Extra, int Count) {
    return uint32_t(Value) | uint32_t(Table) << 8 | uint32_t(Count) << 11 |
           (Extra & ((uint32_t(1) << Count) - 1)) << 16;
  }

  void SymbolAndBits(int Table, int Value, uint32_t Extra, int Count) {
    ++Freq[size_t(Table)][size_t(Value)];
    Tokens.Append(Token(Table, Value, Extra, Count));
  }
  // Count is at most MaxRawBits.
  void Bits(uint32_t Value, int Count) {
    constexpr uint32_t Raw = uint32_t(RawTable) << 8;
    if (Tokens.HasLast() && (Tokens.Last() & 0x7FF) == Raw) {
      uint32_t& Last = Tokens.Last();
      const int Held = int(Last >> 11 & 31);
      if (Held + Count <= MaxRawBits) {
        Last = Token(RawTable, 0, Last >> 16 << Count | (Value & ((uint32_t(1) << Count) - 1)), Held + Count);
        return;
      }
    }
    Tokens.Append(Token(RawTable, 0, Value, Count));
  }
};

// Counts the symbols of a piece and keeps nothing else: the first of two passes over a scan
// of a large image, which codes its blocks twice rather than hold their tokens.
struct TCounter {
  std::array<TFrequencies, 4>& Freq;

  void MakeRoom() {}
  void SymbolAndBits(int Table, int Value, uint32_t, int) { ++Freq[size_t(Table)][size_t(Value)]; }
  void Bits(uint32_t, int) {}
};

// Bits as they are coded, most significant first, whole 32-bit words and a partial one; the
// zero bytes after each 0xFF are stuffed when the pieces of a scan are joined.
struct TBitStream {
  TWords Words;       // room is made for them before the Puts
  uint64_t Held = 0;  // the last Count bits at the bottom, bits already written above them
  int Count = 0;

  uint64_t Partial() const { return Held & ((uint64_t(1) << Count) - 1); }

  // Value holds Size (at most 32) significant bits.
  void Put(uint64_t Value, int Size) {
    Held = (Held << Size) | Value;
    Count += Size;
    if (Count >= 32) {
      Count -= 32;
      Words.Append(static_cast<uint32_t>(Held >> Count));
    }
  }
};

// Writes the codes of a piece straight away with the scan's tables: the second pass.
struct TCodeWriter {
  const TCodes& Codes;
  TBitStream& Out;

  void MakeRoom() { Out.Words.MakeRoom(TRecorder::TokensABlock); }
  // Count is at most 16.
  void SymbolAndBits(int Table, int Value, uint32_t Extra, int Count) {
    const uint32_t Entry = Codes[size_t(Table) * 256 + size_t(Value)];
    Out.Put(CodeAndBits(Entry, Extra & ((uint32_t(1) << Count) - 1), Count), LengthOf(Entry, Count));
  }
  void Bits(uint32_t Value, int Count) { Out.Put(Value & ((uint32_t(1) << Count) - 1), Count); }
};

// Hands the Count (at most 64) low bits of Value to Sink, most significant first, as many at a
// time as a raw token holds.
template <typename TSink>
void PutBits(TSink& Sink, uint64_t Value, int Count) {
  while (Count > 0) {
    const int Chunk = std::min(Count, TRecorder::MaxRawBits);
    Count -= Chunk;
    Sink.Bits(uint32_t(Value >> Count), Chunk);
  }
}

// Turns a piece's tokens into codes and bits with the scan's tables. A token makes at most a
// word of bits.
void WriteTokens(const TWords& Tokens, const TCodes& Codes, TBitStream& Out) {
  Out.Words.MakeRoom(Tokens.Size());
  for (const std::span<const uint32_t> Part : Tokens.Parts())
    for (uint32_t Token : Part) {
      const uint32_t Entry = Codes[Token & 0x7FF];
      const int Count = int(Token >> 11 & 31);
      Out.Put(CodeAndBits(Entry, Token >> 16, Count), LengthOf(Entry, Count));
    }
}

// Appends bit streams to a datastream: bytes out as they fill, a zero byte after every 0xFF.
class TStuffer {
 public:
  explicit TStuffer(std::vector<Byte>& AOut) : Out(AOut), Used(AOut.size()) {}

  void Append(const TBitStream& Bits) {
    // Room for every byte stuffed, and for those held.
    Out.resize(Used + 8 * (Bits.Words.Size() + 2));
    for (const std::span<const uint32_t> Part : Bits.Words.Parts())
      for (uint32_t Word : Part) Put(Word, 32);
    if (Bits.Count > 0) Put(Bits.Partial(), Bits.Count);
  }
  // Pads the last byte with one bits; the scan's data then ends on a byte.
  void Finish() {
    Out.resize(Used + 8);
    const int Pad = -Count & 7;
    Held = Held << Pad | ((uint64_t(1) << Pad) - 1);
    for (Count += Pad; Count >= 8;) {
      Count -= 8;
      PutByte(static_cast<Byte>(Held >> Count));
    }
    Out.resize(Used);
  }

 private:
  // Value holds Size (at most 32) significant bits; the bytes of each whole word go out.
  void Put(uint64_t Value, int Size) {
    Held = (Held << Size) | Value;
    Count += Size;
    if (Count < 32) return;
    Count -= 32;
    const uint32_t Word = static_cast<uint32_t>(Held >> Count);
    // A byte is 0xFF when its low seven bits carry into its top one, which is set.
    if ((((Word & 0x7F7F7F7F) + 0x01010101) & Word & 0x80808080) == 0) {
      const uint32_t Big = std::endian::native == std::endian::little ? __builtin_bswap32(Word) : Word;
      std::memcpy(Out.data() + Used, &Big, 4);
      Used += 4;
    } else {
      for (int Shift = 24; Shift >= 0; Shift -= 8) PutByte(static_cast<Byte>(Word >> Shift));
    }
  }
  void PutByte(Byte B) {
    Out[Used++] = B;
    if (B == 0xFF) Out[Used++] = 0;
  }

  std::vector<Byte>& Out;
  size_t Used;        // the bytes of Out written
  uint64_t Held = 0;  // the last Count bits at the bottom, bits already written above them
  int Count = 0;
};

inline int BitLength(uint32_t Value) { return Value == 0 ? 0 : std::bit_width(Value); }

// Bit K set for each zigzag coefficient K of the block whose magnitude is at least Threshold
// (at most 2^14).
uint64_t MagnitudesAtLeast(const int16_t* Block, int32_t Threshold) {
#if defined(__SSE2__)
  const __m128i Limit = _mm_set1_epi16(static_cast<int16_t>(Threshold - 1));
  const __m128i Zero = _mm_setzero_si128();
  uint64_t Mask = 0;
  for (int I = 0; I < 64; I += 16) {
    __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + I));
    __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + I + 8));
    A = _mm_cmpgt_epi16(_mm_max_epi16(A, _mm_sub_epi16(Zero, A)), Limit);
    B = _mm_cmpgt_epi16(_mm_max_epi16(B, _mm_sub_epi16(Zero, B)), Limit);
    Mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(A, B)))) << I;
  }
  return Mask;
#else
  uint64_t Mask = 0;
  for (int K = 0; K < 64; ++K) {
    const int32_t C = Block[K];
    Mask |= uint64_t((C < 0 ? -C : C) >= Threshold) << K;
  }
  return Mask;
#endif
}

// What a refinement scan of bit Al needs of a block, bit K for zigzag coefficient K: the
// coefficients nonzero after this scan (magnitude at least 2^Al), those nonzero before it (at
// least 2^(Al + 1)), and bit Al of each magnitude.
struct TRefinementMasks {
  uint64_t Nonzero = 0, Older = 0, NextBit = 0;
};

TRefinementMasks RefinementMasksOf(const int16_t* Block, int Al) {
  TRefinementMasks Masks;
#if defined(__SSE2__)
  const __m128i Low = _mm_set1_epi16(static_cast<int16_t>((1 << Al) - 1));
  const __m128i High = _mm_set1_epi16(static_cast<int16_t>((2 << Al) - 1));
  const __m128i Bit = _mm_set1_epi16(static_cast<int16_t>(1 << Al));
  const __m128i Zero = _mm_setzero_si128();
  auto MaskOf = [](__m128i A, __m128i B) { return uint64_t(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(A, B)))); };
  for (int I = 0; I < 64; I += 16) {
    __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + I));
    __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + I + 8));
    A = _mm_max_epi16(A, _mm_sub_epi16(Zero, A));
    B = _mm_max_epi16(B, _mm_sub_epi16(Zero, B));
    Masks.Nonzero |= MaskOf(_mm_cmpgt_epi16(A, Low), _mm_cmpgt_epi16(B, Low)) << I;
    Masks.Older |= MaskOf(_mm_cmpgt_epi16(A, High), _mm_cmpgt_epi16(B, High)) << I;
    Masks.NextBit |= MaskOf(_mm_cmpeq_epi16(_mm_and_si128(A, Bit), Bit), _mm_cmpeq_epi16(_mm_and_si128(B, Bit), Bit))
                     << I;
  }
#else
  for (int K = 0; K < 64; ++K) {
    const int32_t C = Block[K] < 0 ? -Block[K] : Block[K];
    Masks.Nonzero |= uint64_t(C >= 1 << Al) << K;
    Masks.Older |= uint64_t(C >= 2 << Al) << K;
    Masks.NextBit |= uint64_t(C >> Al & 1) << K;
  }
#endif
  return Masks;
}

// Bits Ss .. Se of a scan.
uint64_t BandOf(const TJPEGScanPlan& Scan) {
  const uint64_t UpToSe = Scan.Se == 63 ? ~uint64_t(0) : (uint64_t(1) << (Scan.Se + 1)) - 1;
  return UpToSe & ~((uint64_t(1) << Scan.Ss) - 1);
}

// The most correction bits held back for one end-of-band run before the run is written out.
constexpr int MaxCorrectionBits = 1000;

// Correction bits held back for an end-of-band run, most significant first, 64 to a word.
class TCorrectionBits {
 public:
  int Count() const { return Held; }

  // Appends the Count (at most 63) low bits of Value.
  void Append(uint64_t Value, int Count) {
    if (Count == 0) return;
    const uint64_t Aligned = Value << (64 - Count);
    const int Word = Held >> 6, Used = Held & 63;
    if (Used == 0) {
      Words[size_t(Word)] = Aligned;
    } else {
      Words[size_t(Word)] |= Aligned >> Used;
      if (Used + Count > 64) Words[size_t(Word) + 1] = Aligned << (64 - Used);
    }
    Held += Count;
  }

  // Hands every held bit to Sink and holds none.
  template <typename TSink>
  void PutTo(TSink& Sink) {
    for (int Word = 0; Word * 64 < Held; ++Word) {
      const int Count = std::min(64, Held - Word * 64);
      PutBits(Sink, Words[size_t(Word)] >> (64 - Count), Count);
    }
    Held = 0;
  }

 private:
  std::array<uint64_t, MaxCorrectionBits / 64 + 2> Words;
  int Held = 0;
};

// The blocks a scan visits, in its order: whole MCUs of every component of an interleaved scan,
// the component's own blocks row by row otherwise. A unit is an MCU or a block.
struct TScanLayout {
  const TJPEGEncodePlan& Plan;
  const std::vector<TCoefficientPlane>& Planes;
  const TJPEGScanPlan& Scan;

  bool Interleaved() const { return Scan.Components.size() > 1; }
  const TCoefficientPlane& Plane(size_t S) const { return Planes[Scan.Components[S]]; }
  const TJPEGComponentPlan& Component(size_t S) const { return Plan.Components[Scan.Components[S]]; }
  int32_t UnitsWide() const {
    return Interleaved() ? Plane(0).GridWide / Component(0).H : Plane(0).BlocksWide;
  }
  int64_t Units() const {
    return int64_t(UnitsWide()) * (Interleaved() ? Plane(0).GridHigh / Component(0).V : Plane(0).BlocksHigh);
  }
  // The block of a single-component scan's unit, and whether its AC coefficients are zero.
  const int16_t* BlockOf(int64_t Unit) const {
    return Plane(0).Block(int32_t(Unit % UnitsWide()), int32_t(Unit / UnitsWide()));
  }
  bool AcZeroOf(int64_t Unit) const { return Plane(0).AcZeroAt(int32_t(Unit % UnitsWide()), int32_t(Unit / UnitsWide())); }
};

// Codes a run of units of one scan into Sink (a TRecorder, TCounter or TCodeWriter), with the
// end-of-band runs libjpeg uses.
template <typename TSink>
class TScanCoder {
 public:
  TScanCoder(const TScanLayout& ALayout, TSink& ASink)
      : Layout(ALayout), Scan(ALayout.Scan), Sink(ASink), Band(BandOf(ALayout.Scan)),
        AcTable(ALayout.Component(0).AcTable) {
    for (size_t S = 0; S < Scan.Components.size(); ++S) DcTables[S] = Layout.Component(S).DcTable;
  }

  // Codes units First .. Last - 1 and writes the end-of-band run pending after them.
  void Run(int64_t First, int64_t Last) {
    if (Scan.Ss == 0)
      RunDc(First, Last);
    else
      RunAc(First, Last);
    Sink.MakeRoom();
    WriteEndOfBands();
  }

 private:
  // A DC scan's units are MCUs of one block of each of its components or, interleaved, of
  // H x V blocks of each.
  void RunDc(int64_t First, int64_t Last) {
    struct TMcuBlock {
      size_t S;       // the scan's component
      size_t Offset;  // from the MCU's first block of that component
    };
    const bool Interleaved = Layout.Interleaved();
    std::vector<TMcuBlock> Blocks;
    for (size_t S = 0; S < Scan.Components.size(); ++S) {
      const TJPEGComponentPlan& C = Layout.Component(S);
      for (int32_t V = 0; V < (Interleaved ? C.V : 1); ++V)
        for (int32_t H = 0; H < (Interleaved ? C.H : 1); ++H)
          Blocks.push_back({S, (size_t(V) * size_t(Layout.Plane(S).GridWide) + size_t(H)) * 64});
    }
    const int32_t UnitsWide = Layout.UnitsWide();
    int32_t Mx = int32_t(First % UnitsWide), My = int32_t(First / UnitsWide);
    std::array<const int16_t*, 4> Firsts{};  // the MCU's first block of each component
    for (int64_t Unit = First; Unit < Last; ++Unit) {
      for (size_t S = 0; S < Scan.Components.size(); ++S) {
        const TJPEGComponentPlan& C = Layout.Component(S);
        Firsts[S] = Interleaved ? Layout.Plane(S).Block(Mx * C.H, My * C.V) : Layout.Plane(S).Block(Mx, My);
      }
      Sink.MakeRoom();
      for (const TMcuBlock& B : Blocks) {
        const int16_t Dc = Firsts[B.S][B.Offset];
        if (Scan.Ah == 0)
          CodeDcFirst(B.S, Dc);
        else
          Sink.Bits(uint32_t(Dc >> Scan.Al), 1);
      }
      if (++Mx == UnitsWide) Mx = 0, ++My;
    }
  }

  // An AC scan's units are the blocks of its one component, row by row. A row's blocks with
  // nothing in the band (their AC coefficients all zero) only lengthen the run, a stretch of
  // them at a time.
  void RunAc(int64_t First, int64_t Last) {
    const TCoefficientPlane& P = Layout.Plane(0);
    const int32_t Wide = P.BlocksWide;
    for (int64_t Unit = First; Unit < Last;) {
      const int32_t Row = int32_t(Unit / Wide), Column = int32_t(Unit % Wide);
      const int32_t End = int32_t(std::min<int64_t>(Last - int64_t(Row) * Wide, Wide));
      const bool* AcZero = P.AcZero.get() + size_t(Row) * size_t(P.GridWide);
      for (int32_t X = Column; X < End;) {
        if (!AcZero[X]) {
          Sink.MakeRoom();
          if (Scan.Ah == 0)
            CodeAcFirst(P.Block(X, Row));
          else
            CodeAcRefinement(P.Block(X, Row));
          ++X;
          continue;
        }
        const int32_t Start = X;
        while (X < End && AcZero[X]) ++X;
        LengthenRun(X - Start);
      }
      Unit += End - Column;
    }
  }

  // Adds Count blocks to the end-of-band run, writing it each time it is full.
  void LengthenRun(int32_t Count) {
    while (Count > 0) {
      const int32_t Added = std::min(Count, 0x7FFF - EndOfBands);
      EndOfBands += Added;
      Count -= Added;
      if (EndOfBands == 0x7FFF) {
        Sink.MakeRoom();
        WriteEndOfBands();
      }
    }
  }

  void CodeDcFirst(size_t S, int16_t Coefficient) {
    const int32_t Value = int32_t(Coefficient) >> Scan.Al;
    int32_t Difference = Value - LastDc[S];
    LastDc[S] = Value;
    int32_t Bits = Difference;
    if (Difference < 0) {
      Difference = -Difference;
      --Bits;
    }
    const int Length = BitLength(uint32_t(Difference));
    Sink.SymbolAndBits(DcTables[S], Length, uint32_t(Bits), Length);
  }

  void CodeAcFirst(const int16_t* Block) {
    const uint64_t Coded = MagnitudesAtLeast(Block, 1 << Scan.Al) & Band;
    if (Coded != 0) WriteEndOfBands();
    int Prev = Scan.Ss - 1;  // the last coefficient coded
    for (uint64_t Left = Coded; Left != 0; Left &= Left - 1) {
      const int K = std::countr_zero(Left);
      int Run = K - Prev - 1;
      Prev = K;
      const int32_t Coefficient = Block[K];
      const int32_t Magnitude = (Coefficient < 0 ? -Coefficient : Coefficient) >> Scan.Al;
      const int32_t Bits = Coefficient < 0 ? ~Magnitude : Magnitude;
      for (; Run > 15; Run -= 16) Sink.SymbolAndBits(AcTable, 0xF0, 0, 0);
      const int Length = BitLength(uint32_t(Magnitude));
      Sink.SymbolAndBits(AcTable, (Run << 4) + Length, uint32_t(Bits), Length);
    }
    if (Prev < Scan.Se && ++EndOfBands == 0x7FFF) WriteEndOfBands();
  }

  // Each coefficient nonzero before this scan adds its next bit, a correction bit, to the bits
  // that follow the next symbol (or to those held for the end-of-band run, after the last
  // newly nonzero one). A run of 16 zeros is written as a ZRL symbol once a nonzero
  // coefficient ends it, as long as a newly nonzero one is still to come.
  void CodeAcRefinement(const int16_t* Block) {
    const TRefinementMasks Masks = RefinementMasksOf(Block, Scan.Al);
    const uint64_t Newly = Masks.Nonzero & ~Masks.Older & Band;
    uint64_t Older = Masks.Older & Band;  // those not yet passed
    // Appends the correction bits of the older coefficients in Among to Bits.
    auto Corrections = [&](uint64_t Among, uint64_t& Bits, int& Count) {
      for (; Among != 0; Among &= Among - 1, ++Count) Bits = Bits << 1 | (Masks.NextBit >> std::countr_zero(Among) & 1);
    };
    if (Newly != 0) WriteEndOfBands();
    int Prev = Scan.Ss - 1;  // the last newly nonzero coefficient
    for (uint64_t Left = Newly; Left != 0; Left &= Left - 1) {
      const int K = std::countr_zero(Left);
      const uint64_t Before = Older & ((uint64_t(1) << K) - 1);
      Older &= ~Before;
      uint64_t Bits = 0;  // the correction bits since the last symbol
      int Count = 0, Run = 0;
      if (K - Prev - 1 < 16) {
        Corrections(Before, Bits, Count);
        Run = K - Prev - 1 - Count;
      } else {
        // Zeros enough for a ZRL: each older coefficient in turn, as it may end one.
        int At = Prev;
        for (uint64_t Ahead = Before;; Ahead &= Ahead - 1) {
          const int Next = Ahead != 0 ? std::countr_zero(Ahead) : K;
          Run += Next - At - 1;
          At = Next;
          for (; Run > 15; Run -= 16, Bits = 0, Count = 0) SymbolAndCorrections(0xF0, Bits, Count);
          if (Ahead == 0) break;
          Bits = Bits << 1 | (Masks.NextBit >> Next & 1);
          ++Count;
        }
      }
      SymbolAndCorrections((Run << 4) + 1, uint64_t(Block[K] < 0 ? 0 : 1) << Count | Bits, Count + 1);
      Prev = K;
    }
    if (Prev < Scan.Se) {
      // The block ends the run: its correction bits follow those held for the run.
      uint64_t Bits = 0;
      int Count = 0;
      Corrections(Older, Bits, Count);
      ++EndOfBands;
      Held.Append(Bits, Count);
      if (EndOfBands == 0x7FFF || Held.Count() > MaxCorrectionBits - 64 + 1) WriteEndOfBands();
    }
  }

  // A symbol of the AC table and the Count (at most 63) low bits of Bits after it.
  void SymbolAndCorrections(int Symbol, uint64_t Bits, int Count) {
    const int First = std::min(Count, 16);
    Sink.SymbolAndBits(AcTable, Symbol, uint32_t(Bits >> (Count - First)), First);
    PutBits(Sink, Bits, Count - First);
  }

  // Writes the pending run of blocks that end early, and the correction bits held back for it.
  void WriteEndOfBands() {
    if (EndOfBands == 0) return;
    const int Length = BitLength(uint32_t(EndOfBands)) - 1;
    Sink.SymbolAndBits(AcTable, Length << 4, uint32_t(EndOfBands), Length);
    EndOfBands = 0;
    Held.PutTo(Sink);
  }

  const TScanLayout& Layout;
  const TJPEGScanPlan& Scan;
  TSink& Sink;
  const uint64_t Band;  // the scan's coefficients Ss .. Se
  const int AcTable;    // the table of a single-component scan's AC symbols
  std::array<int, 4> DcTables{};
  std::array<int32_t, 4> LastDc{};
  int32_t EndOfBands = 0;
  TCorrectionBits Held;  // the correction bits of the pending run
};

// True when coding Block begins by writing out whatever run is pending: it holds a coefficient
// that is coded with a symbol of its own (nonzero in a first scan, newly nonzero in a
// refinement). Nothing of the blocks before it reaches the bits after that point, so a scan
// can be coded in pieces that start at such blocks, side by side, and be joined.
bool StartsAfresh(const TJPEGScanPlan& Scan, const int16_t* Block) {
  if (Scan.Ah == 0) return (MagnitudesAtLeast(Block, 1 << Scan.Al) & BandOf(Scan)) != 0;
  const TRefinementMasks Masks = RefinementMasksOf(Block, Scan.Al);
  return (Masks.Nonzero & ~Masks.Older & BandOf(Scan)) != 0;
}

// ---------------------------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------------------------

void PutWord(std::vector<Byte>& Out, uint32_t Value) {
  Out.push_back(static_cast<Byte>(Value >> 8));
  Out.push_back(static_cast<Byte>(Value));
}

void PutMarker(std::vector<Byte>& Out, Byte Code, size_t Length) {
  Out.push_back(0xFF);
  Out.push_back(Code);
  PutWord(Out, uint32_t(Length));
}

void PutHuffmanTable(std::vector<Byte>& Out, int Index, bool Ac, const THuffmanTable& Table) {
  PutMarker(Out, 0xC4, 2 + 1 + 16 + Table.Values.size());
  Out.push_back(static_cast<Byte>(Index + (Ac ? 0x10 : 0)));
  Out.insert(Out.end(), Table.Bits.begin() + 1, Table.Bits.end());
  Out.insert(Out.end(), Table.Values.begin(), Table.Values.end());
}

void PutFileHeader(std::vector<Byte>& Out, const TJPEGEncodePlan& Plan) {
  Out.push_back(0xFF);
  Out.push_back(0xD8);
  PutMarker(Out, 0xE0, 16);
  for (char C : {'J', 'F', 'I', 'F', '\0'}) Out.push_back(static_cast<Byte>(C));
  Out.push_back(Plan.JfifMajor);
  Out.push_back(Plan.JfifMinor);
  Out.push_back(Plan.DensityUnit);
  PutWord(Out, Plan.XDensity);
  PutWord(Out, Plan.YDensity);
  Out.push_back(0);  // no thumbnail
  Out.push_back(0);
  bool Sent[4] = {};
  for (const TJPEGComponentPlan& C : Plan.Components) {
    if (Sent[C.QuantTable]) continue;
    Sent[C.QuantTable] = true;
    PutMarker(Out, 0xDB, 2 + 1 + 64);
    Out.push_back(C.QuantTable);
    for (int I = 0; I < 64; ++I) Out.push_back(static_cast<Byte>(Plan.QuantTables[C.QuantTable][NaturalOfZigzag[I]]));
  }
  PutMarker(Out, 0xC2, 8 + 3 * Plan.Components.size());  // progressive DCT, Huffman coding
  Out.push_back(8);
  PutWord(Out, uint32_t(Plan.Height));
  PutWord(Out, uint32_t(Plan.Width));
  Out.push_back(static_cast<Byte>(Plan.Components.size()));
  for (const TJPEGComponentPlan& C : Plan.Components) {
    Out.push_back(C.Id);
    Out.push_back(static_cast<Byte>((C.H << 4) + C.V));
    Out.push_back(C.QuantTable);
  }
}

// A piece of a scan: units First .. Last - 1, their counts and their bits.
struct TPiece {
  int64_t First = 0, Last = 0;
  TRecorder Coded;
  TBitStream Bits;
};

// One scan of the script on its way: its pieces, its tables and at last its bytes.
struct TScanJob {
  TScanLayout Layout;
  bool NeedsTables = false;  // DC refinements code raw bits
  int64_t Cost = 0;          // roughly the coefficients it reads
  bool TwoPasses = false;    // counts, then codes again, instead of holding tokens
  std::vector<TPiece> Pieces;
  TCodes Codes{};
  std::vector<Byte> Out;  // its tables, its header and its data

  TScanJob(const TJPEGEncodePlan& Plan, const std::vector<TCoefficientPlane>& Planes, const TJPEGScanPlan& Scan)
      : Layout{Plan, Planes, Scan} {
    NeedsTables = !(Scan.Ss == 0 && Scan.Ah != 0);
    int64_t Blocks = 0;
    for (uint8_t Index : Scan.Components) Blocks += int64_t(Planes[Index].BlocksWide) * Planes[Index].BlocksHigh;
    Cost = Blocks * (Scan.Se - Scan.Ss + 1);
  }

  // Cuts an AC scan into about Count pieces, each starting at a block that starts afresh (never
  // one whose AC coefficients are all zero, which is passed without reading it). DC scans carry
  // predictions from block to block and are cheap: they stay whole.
  void Cut(int64_t Count) {
    const int64_t Units = Layout.Units();
    int64_t Start = 0;
    if (Layout.Scan.Ss != 0)
      for (int64_t I = 1; I < Count; ++I) {
        const int64_t Next = Units * (I + 1) / Count;
        int64_t Unit = std::max(Units * I / Count, Start + 1);
        while (Unit < Next && (Layout.AcZeroOf(Unit) || !StartsAfresh(Layout.Scan, Layout.BlockOf(Unit)))) ++Unit;
        if (Unit >= Next) continue;
        Pieces.push_back(TPiece{Start, Unit, {}, {}});
        Start = Unit;
      }
    Pieces.push_back(TPiece{Start, Units, {}, {}});
  }

  // Fits the tables to the counts of all pieces and writes them and the scan header.
  void MakeTables() {
    const TJPEGScanPlan& Scan = Layout.Scan;
    const bool Dc = Scan.Ss == 0;
    if (NeedsTables) {
      std::array<bool, 4> Made{};
      for (uint8_t Index : Scan.Components) {
        const TJPEGComponentPlan& C = Layout.Plan.Components[Index];
        const int Table = Dc ? C.DcTable : C.AcTable;
        if (Made[size_t(Table)]) continue;
        Made[size_t(Table)] = true;
        TFrequencies Freq{};
        for (const TPiece& Piece : Pieces)
          for (size_t S = 0; S < Freq.size(); ++S) Freq[S] += Piece.Coded.Freq[size_t(Table)][S];
        const THuffmanTable Huffman = OptimalTable(Freq);
        PutHuffmanTable(Out, Table, !Dc, Huffman);
        SetCodes(Codes, Table, Huffman);
      }
    }
    PutMarker(Out, 0xDA, 6 + 2 * Scan.Components.size());
    Out.push_back(static_cast<Byte>(Scan.Components.size()));
    for (uint8_t Index : Scan.Components) {
      const TJPEGComponentPlan& C = Layout.Plan.Components[Index];
      Out.push_back(C.Id);
      const int Td = Dc && Scan.Ah == 0 ? C.DcTable : 0;
      const int Ta = Scan.Se != 0 ? C.AcTable : 0;
      Out.push_back(static_cast<Byte>((Td << 4) + Ta));
    }
    Out.push_back(Scan.Ss);
    Out.push_back(Scan.Se);
    Out.push_back(static_cast<Byte>((Scan.Ah << 4) + Scan.Al));
  }

  void Code(TPiece& Piece) const {
    if (TwoPasses) {
      TCounter Counter{Piece.Coded.Freq};
      TScanCoder(Layout, Counter).Run(Piece.First, Piece.Last);
    } else {
      TScanCoder(Layout, Piece.Coded).Run(Piece.First, Piece.Last);
    }
  }

  void Write(TPiece& Piece) const {
    if (TwoPasses) {
      TCodeWriter Writer{Codes, Piece.Bits};
      TScanCoder(Layout, Writer).Run(Piece.First, Piece.Last);
    } else {
      WriteTokens(Piece.Coded.Tokens, Codes, Piece.Bits);
      Piece.Coded.Tokens = {};
    }
  }

  void Join() {
    TStuffer Stuffer(Out);
    for (const TPiece& Piece : Pieces) Stuffer.Append(Piece.Bits);
    Stuffer.Finish();
    Pieces.clear();
  }
};

// Codes a run of consecutive scans, of Cost in all, in pieces side by side and appends their
// bytes to Out; only this batch's tokens and bits are held meanwhile.
void EncodeBatch(std::span<TScanJob> Jobs, int64_t Cost, std::vector<Byte>& Out) {
  // Only as many threads as the coefficients are worth, since waking a thread for a small page
  // costs more than it saves; pieces of about a third of a thread's share, the costliest first,
  // so that no long one starts last.
  constexpr int64_t CoefficientsWorthAThread = 256 * 1024;
  const size_t Threads = ThreadsWorthUsing(Cost, CoefficientsWorthAThread);
  const int64_t PieceCost = std::max<int64_t>(Cost / int64_t(3 * Threads), 1);
  std::vector<std::pair<TScanJob*, TPiece*>> Work;
  for (TScanJob& Job : Jobs) {
    Job.Cut(std::clamp<int64_t>(Job.Cost / PieceCost, 1, Job.Layout.Units()));
    for (TPiece& Piece : Job.Pieces) Work.emplace_back(&Job, &Piece);
  }
  auto CostOf = [](const std::pair<TScanJob*, TPiece*>& W) {
    return W.first->Cost * (W.second->Last - W.second->First) / std::max<int64_t>(W.first->Layout.Units(), 1);
  };
  std::stable_sort(Work.begin(), Work.end(), [&](const auto& A, const auto& B) { return CostOf(A) > CostOf(B); });
  ParallelFor(Work.size(), [&](size_t I) { Work[I].first->Code(*Work[I].second); }, Threads);
  for (TScanJob& Job : Jobs) Job.MakeTables();
  ParallelFor(Work.size(), [&](size_t I) { Work[I].first->Write(*Work[I].second); }, Threads);
  ParallelFor(Jobs.size(), [&](size_t I) { Jobs[I].Join(); }, Threads);
  size_t Size = Out.size() + 2;  // room for the end-of-image marker too
  for (const TScanJob& Job : Jobs) Size += Job.Out.size();
  Out.reserve(Size);
  for (TScanJob& Job : Jobs) {
    Out.insert(Out.end(), Job.Out.begin(), Job.Out.end());
    Job.Out = {};
  }
}

// The datastream of the planes. The scans are coded in batches of consecutive scans, each
// batch in pieces side by side. A small image is one batch whose symbols are recorded as tokens
// and written from them; a large one is coded a quarter of its work at a time, each scan twice
// (counted, then written), so that beyond its coefficients it holds little more than the bits
// of one batch.
std::vector<Byte> EncodeScans(const TJPEGEncodePlan& Plan, const std::vector<TCoefficientPlane>& Planes) {
  std::vector<TScanJob> Jobs;
  Jobs.reserve(Plan.Scans.size());
  int64_t Total = 0;
  for (const TJPEGScanPlan& Scan : Plan.Scans) Total += Jobs.emplace_back(Plan, Planes, Scan).Cost;
  constexpr int64_t SmallImageCost = int64_t(1) << 24;  // about 4 megapixels of 4:2:0
  const bool Small = Total <= SmallImageCost;
  const int64_t BatchCost = Small ? Total : Total / 4;
  for (TScanJob& Job : Jobs) Job.TwoPasses = !Small;

  std::vector<Byte> Out;
  PutFileHeader(Out, Plan);
  for (size_t First = 0; First < Jobs.size();) {
    size_t Last = First + 1;
    int64_t Cost = Jobs[First].Cost;
    for (; Last < Jobs.size() && Cost + Jobs[Last].Cost <= BatchCost; ++Last) Cost += Jobs[Last].Cost;
    EncodeBatch(std::span(Jobs).subspan(First, Last - First), Cost, Out);
    First = Last;
  }
  Out.push_back(0xFF);
  Out.push_back(0xD9);
  return Out;
}

}  // namespace

bool CanEncodeInParallel(const TJPEGEncodePlan& Plan) {
  // Larger images are libjpeg's to refuse, with its message.
  constexpr int32_t MaxDimension = 65500;
  if (Plan.Width <= 0 || Plan.Height <= 0 || Plan.Width > MaxDimension || Plan.Height > MaxDimension)
    return false;
  const size_t Count = Plan.Components.size();
  if (Count != (Plan.Grayscale ? 1u : 3u)) return false;
  const int32_t HMax = MaxH(Plan), VMax = MaxV(Plan);
  for (const TJPEGComponentPlan& C : Plan.Components) {
    const bool Full = C.H == HMax && C.V == VMax;
    const bool Halved = C.H * 2 == HMax && C.V * 2 == VMax;
    if (!(Full || Halved) || C.QuantTable > 3 || C.DcTable > 3 || C.AcTable > 3) return false;
    for (uint16_t Q : Plan.QuantTables[C.QuantTable])
      if (Q == 0 || Q > 255) return false;
  }
  // Every coefficient band must start with a first scan and be refined a bit at a time.
  std::vector<std::array<int, 64>> Known(Count);
  for (auto& K : Known) K.fill(-1);
  if (Plan.Scans.empty()) return false;
  for (const TJPEGScanPlan& Scan : Plan.Scans) {
    if (Scan.Components.empty() || Scan.Components.size() > 4 || Scan.Se > 63 || Scan.Ss > Scan.Se ||
        Scan.Al > 13 || Scan.Ah > 13)
      return false;
    if ((Scan.Ss == 0) != (Scan.Se == 0) || (Scan.Ss != 0 && Scan.Components.size() != 1)) return false;
    for (uint8_t Index : Scan.Components) {
      if (Index >= Count) return false;
      for (int K = Scan.Ss; K <= Scan.Se; ++K) {
        int& Bit = Known[Index][size_t(K)];
        if (Scan.Ss != 0 && Known[Index][0] < 0) return false;
        if (Bit < 0 ? Scan.Ah != 0 : (Scan.Ah != Bit || Scan.Al != Bit - 1)) return false;
        Bit = Scan.Al;
      }
    }
  }
  return true;
}

std::vector<Byte> EncodeJPEGInParallel(const QImage& Image, const TJPEGEncodePlan& Plan) {
  try {
    return EncodeScans(Plan, MakeCoefficientPlanes(Image, Plan));
  } catch (const std::bad_alloc&) {
    RaiseError(EOutOfResources(u"Not enough memory to encode a JPEG image of " + IntToStr(Plan.Width) +
                               u" x " + IntToStr(Plan.Height) + u" pixels"));
  }
}
