// Writing enhanced metafiles: records appended from the fixed layouts of the record table
// (emf_records.h) and their variable parts, the bounds and object count gathered on the way,
// and the header completed when the metafile is finished. The recording device context
// (emf_recorder.h) decides what to write; this unit only lays out bytes.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <qd/emf_records.h>

class TEmfWriter {
 public:
  // A variable part of a record: Size bytes copied after the fixed part (or after the part
  // before it), padded with zeros to a multiple of four.
  struct TPart {
    const void* Data;
    size_t Size;
  };
  static constexpr size_t Padded(size_t Size) { return (Size + 3) & ~size_t{3}; }

  // PixelsPerInch: the reference device's resolution; Description: the header's description
  // (the creator, a zero, the title, two zeros), empty for none.
  TEmfWriter(int PixelsPerInch, const std::u16string& Description);

  // The offset from the start of a record of type T of the part that follows parts of the
  // given sizes: what the fixed part's offset fields hold.
  template <TEmrType T>
  static DWORD PartOffset(std::initializer_list<size_t> SizesBefore = {}) {
    size_t At = 8 + EmrFixedSize<typename TEmrFixed<T>::Type>();
    for (size_t S : SizesBefore) At += Padded(S);
    return static_cast<DWORD>(At);
  }

  // Appends one record of type T.
  template <TEmrType T>
  void Append(const typename TEmrFixed<T>::Type& Fixed, std::initializer_list<TPart> Parts = {}) {
    using F = typename TEmrFixed<T>::Type;
    size_t Size = 8 + EmrFixedSize<F>();
    for (const TPart& P : Parts) Size += Padded(P.Size);
    const size_t At = FBytes.size();
    FBytes.resize(At + Size, 0);
    const DWORD Head[2] = {static_cast<DWORD>(T), static_cast<DWORD>(Size)};
    std::memcpy(FBytes.data() + At, Head, 8);
    size_t Pos = At + 8;
    if constexpr (!std::is_empty_v<F>) {
      std::memcpy(FBytes.data() + Pos, &Fixed, sizeof(F));
      Pos += sizeof(F);
    }
    for (const TPart& P : Parts) {
      if (P.Size > 0) std::memcpy(FBytes.data() + Pos, P.Data, P.Size);
      Pos += Padded(P.Size);
    }
    ++FRecords;
  }

  // Widens the picture's bounds by a rectangle of device pixels (inclusive).
  void AddBounds(const RECT& Inclusive);
  // The object table has needed Count slots (index 0 is the metafile's own).
  void NoteHandles(size_t Count);

  // Appends EMR_EOF and completes the header: bounds, frame (FramePixels, right and bottom
  // outside, converted to .01 mm; the bounds when null), byte, record and handle counts.
  std::vector<Byte> Finish(const RECT* FramePixels);

 private:
  std::vector<Byte> FBytes;
  int FPixelsPerInch;
  size_t FDescriptionChars = 0;
  size_t FRecords = 0;
  size_t FHandles = 1;
  RECT FBounds{0, 0, -1, -1};
  bool FHasBounds = false;
};
