// Reading enhanced metafiles that nobody vouches for: the bytes of a metafile with its checked
// header (TEnhMetaFile), a walk over its records that validates each record before handing it
// out (TEmfReader), and checked views of the variable parts of a record (points, strings,
// advances, bitmaps, regions). Nothing here reads outside the bytes it was given; the first
// failed check raises EInvalidMetafile naming the record's index, type and byte offset.
#pragma once

#include <QImage>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <qd/emf_records.h>
#include <qd/sysutils.h>

struct ENHMETARECORD;

// ---------------------------------------------------------------------------------------------
// One record
// ---------------------------------------------------------------------------------------------

// A record inside a metafile's bytes (not owned): its place in the file and checked access to
// its fields. Every accessor checks that what it reads lies inside the record and raises the
// record's EInvalidMetafile otherwise.
class TEmfRecord {
 public:
  TEmfRecord(const Byte* Data, size_t Size, size_t Index, size_t Offset)
      : FData(Data), FSize(Size), FIndex(Index), FOffset(Offset) {}
  // A record handed to an enumeration callback (already validated by the walk).
  static TEmfRecord FromRecord(const ENHMETARECORD* Record);

  DWORD Type() const { return ReadDword(0); }
  size_t Size() const { return FSize; }
  size_t Index() const { return FIndex; }
  size_t Offset() const { return FOffset; }
  const Byte* Data() const { return FData; }

  // The fixed part of a record of type T (checked: type and size).
  template <TEmrType T>
  typename TEmrFixed<T>::Type Fixed() const {
    if (Type() != T) Fail("the record is read as another type");
    return As<typename TEmrFixed<T>::Type>();
  }
  // The record's fixed part read as Layout, for types that share a layout (checked: size).
  template <typename Layout>
  Layout As() const {
    Layout Result{};
    if constexpr (!std::is_empty_v<Layout>) CopyOut(&Result, 8, sizeof(Layout));
    return Result;
  }
  // Count items of ItemSize bytes at Offset, as a pointer into the record (null when Count is 0).
  const Byte* Block(size_t Offset, size_t Count, size_t ItemSize, const char* What) const;
  DWORD ReadDword(size_t Offset) const;
  // Points of two 32-bit or two 16-bit coordinates.
  std::vector<POINT> Points(size_t Offset, size_t Count, bool Short) const;
  std::vector<DWORD> Dwords(size_t Offset, size_t Count, const char* What) const;
  void CopyOut(void* Dest, size_t Offset, size_t Size) const;

  // "record I (NAME) at byte offset O", for messages about this record.
  std::u16string Place() const;
  // Raises EInvalidMetafile "Invalid metafile record I (NAME) at byte offset O: WHAT".
  [[noreturn]] void Fail(const std::string& What) const;

 private:
  const Byte* FData;
  size_t FSize;
  size_t FIndex;
  size_t FOffset;
};

// ---------------------------------------------------------------------------------------------
// Variable parts, decoded and checked
// ---------------------------------------------------------------------------------------------

// EMR_POLYBEZIER .. EMR_POLYLINETO and their 16-bit forms.
struct TEmfPoly {
  RECT Bounds;
  std::vector<POINT> Points;
};
TEmfPoly ReadPoly(const TEmfRecord& R);

// EMR_POLYPOLYLINE, EMR_POLYPOLYGON and their 16-bit forms: the counts add up to the points.
struct TEmfPolyPoly {
  RECT Bounds;
  std::vector<DWORD> Counts;
  std::vector<POINT> Points;
};
TEmfPolyPoly ReadPolyPoly(const TEmfRecord& R);

// EMR_POLYDRAW and EMR_POLYDRAW16.
struct TEmfPolyDraw {
  RECT Bounds;
  std::vector<POINT> Points;
  std::vector<Byte> Types;
};
TEmfPolyDraw ReadPolyDraw(const TEmfRecord& R);

// One string of a text record; Wide strings are 16-bit units, the others bytes of the ANSI
// code page (in Ansi). Dx holds one advance per character, or pairs with ETO_PDY; empty when
// the record gives none.
struct TEmfTextRun {
  TEmrText Text;
  std::u16string Wide;
  std::string Ansi;
  std::vector<int> Dx;
};
// EMR_EXTTEXTOUTA and EMR_EXTTEXTOUTW.
struct TEmfExtTextOut {
  TEmrExtTextOut Fixed;
  TEmfTextRun Run;
};
TEmfExtTextOut ReadExtTextOut(const TEmfRecord& R);
// EMR_SMALLTEXTOUT, as the string of an EMR_EXTTEXTOUTW: Wide holds the characters, the
// rectangle (when the record has one) is the text's Rect, the options keep only those of
// EMR_EXTTEXTOUTW; no advances.
TEmfTextRun ReadSmallTextOut(const TEmfRecord& R);
// EMR_POLYTEXTOUTA and EMR_POLYTEXTOUTW.
std::vector<TEmfTextRun> ReadPolyTextOut(const TEmfRecord& R);

// A device-independent bitmap inside a record: the bitmap-info block and the bits, each
// inside the record; both null when the record carries no bitmap (a size of 0).
struct TEmfDib {
  const Byte* Info = nullptr;
  size_t InfoSize = 0;
  const Byte* Bits = nullptr;
  size_t BitsSize = 0;
  UINT Usage = 0;
  bool Present() const { return Info != nullptr && Bits != nullptr; }
};
TEmfDib ReadDib(const TEmfRecord& R, DWORD OffBmi, DWORD CbBmi, DWORD OffBits, DWORD CbBits,
                UINT Usage);
// The source bitmap of EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT, EMR_PLGBLT,
// EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS, EMR_ALPHABLEND and EMR_TRANSPARENTBLT.
TEmfDib ReadSourceDib(const TEmfRecord& R);
// The mask of EMR_MASKBLT and EMR_PLGBLT.
TEmfDib ReadMaskDib(const TEmfRecord& R);
// The pattern of EMR_CREATEMONOBRUSH, EMR_CREATEDIBPATTERNBRUSHPT and EMR_EXTCREATEPEN.
TEmfDib ReadBrushDib(const TEmfRecord& R);
// Decodes a bitmap of a record into an RGB32 image; a bitmap that does not decode raises the
// record's EInvalidMetafile. A colour table cut short is completed with black and counted in
// Warnings (when not null); an embedded JPEG or PNG picture that does not decode gives a null
// image and a warning, as its contents are not the metafile's.
QImage DecodeRecordDib(const TEmfRecord& R, const TEmfDib& Dib, int* Warnings = nullptr);

// EMR_EXTCREATEPEN: the pen and its style entries.
struct TEmfExtPen {
  TEmrExtCreatePen Fixed;
  std::vector<DWORD> StyleEntries;
};
TEmfExtPen ReadExtPen(const TEmfRecord& R);

// The region data of EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN and
// EMR_EXTSELECTCLIPRGN (device units). Present is false when the record has no region data
// (EMR_EXTSELECTCLIPRGN with RGN_COPY resets the clip that way).
struct TEmfRegion {
  bool Present = false;
  RECT Bounds;
  std::vector<RECT> Rects;
};
TEmfRegion ReadRegion(const TEmfRecord& R);

// EMR_CREATEPALETTE and EMR_SETPALETTEENTRIES.
std::vector<RGBQUAD> ReadPaletteEntries(const TEmfRecord& R);
// EMR_GDICOMMENT: the private data.
std::vector<Byte> ReadComment(const TEmfRecord& R);

// Checks every field of a record of a known type that the player or an importer reads (the
// counts, offsets and sizes of its variable parts); unknown types pass.
void ValidateRecord(const TEmfRecord& R);

// ---------------------------------------------------------------------------------------------
// A whole metafile
// ---------------------------------------------------------------------------------------------

// The bytes of an enhanced metafile whose header has been checked: EMR_HEADER first, the
// " EMF" signature, the header inside the data. Immutable; copies of a TMetafile share it.
class TEnhMetaFile {
 public:
  // Checks the header and raises EInvalidGraphic "Metafile is not valid: WHY" otherwise.
  explicit TEnhMetaFile(std::vector<Byte> Bytes);

  const std::vector<Byte>& Bytes() const { return FBytes; }
  const TEmrHeader& Header() const { return FHeader; }
  // The reference device: its size in pixels and in micrometres (from the micrometre
  // extension of the header when present, else from its millimetres).
  SIZE DevicePixels() const { return FHeader.DevicePixels; }
  double DeviceMicronsX() const { return FMicronsX; }
  double DeviceMicronsY() const { return FMicronsY; }
  // The picture frame in pixels of the reference device (left, top, right, bottom; right and
  // bottom outside), rounded to whole pixels; from the bounds when the frame is empty.
  RECT FramePixels() const;
  // The picture frame's width and height in inches: the frame's .01 mm, or the bounds measured
  // on the reference device when the frame is empty.
  struct TInches {
    double Width, Height;
  };
  TInches FrameInches() const;
  // Header fields that disagree with the data (byte count, record count), counted as the
  // header was checked; the walk goes by the records themselves.
  int Warnings() const { return FWarnings; }
  // The data ends before the byte count of the header: the file was cut short. The walk then
  // ends quietly before a record that the end cuts.
  bool Truncated() const { return FHeader.Bytes > FBytes.size(); }

 private:
  std::vector<Byte> FBytes;
  TEmrHeader FHeader{};
  double FMicronsX = 0, FMicronsY = 0;
  int FWarnings = 0;
};

// Walks the records of a metafile in order. Next validates the record (size at least 8, a
// multiple of 4, inside the data, at least the minimum size of its type, and every variable
// part: ValidateRecord) before handing it out, and stops after EMR_EOF or at the end of the
// data; in a truncated file also at the record the end cuts. After its first failure (an
// exception) the reader hands out nothing more.
class TEmfReader {
 public:
  explicit TEmfReader(const TEnhMetaFile& File);
  bool Next(TEmfRecord& Record);

 private:
  const std::vector<Byte>& FBytes;
  const bool FTruncated;
  size_t FOffset = 0;
  size_t FIndex = 0;
  bool FDone = false;
};

// Where the record an enumeration callback is handed lies, so that failures found through
// TEmfRecord::FromRecord name the record. The enumeration sets it and puts the previous one
// back afterwards.
struct TEmfRecordPlace {
  const ENHMETARECORD* Record = nullptr;
  size_t Index = 0;
  size_t Offset = 0;
};
TEmfRecordPlace ExchangeCurrentEmfRecord(const TEmfRecordPlace& Place);

// One line per record: "#index @offset NAME size", for debugging and test failures.
std::string DumpEmf(const TEnhMetaFile& File);
