/*
 * Opens an enhanced metafile and hands out its records one at a time, each checked before a caller
 * sees it. TEnhMetaFile takes over the bytes, checks the header and settles the size of the
 * reference device; TEmfReader then walks the records in order and runs ValidateRecord on each.
 * The free Read functions turn a record's variable parts into vectors or pointers, and they reach
 * the data through the range-checked accessors of TEmfRecord, whose Fail names the record in the
 * error. The table QD_EMF_RECORDS generates the type names, minimum sizes and checks, so they
 * cover the same set of records. Records and TEmfDib values point into the metafile's bytes and
 * must not outlive them.
 */
#include <qd/emf_reader.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <climits>
#include <limits>

#include <qd/dib.h>
#include <qd/enhmetafile.h>

// =============================================================================================
// The table's users: names, sizes, known types
// =============================================================================================

bool IsKnownEmrType(DWORD Type) {
  // The table expands to one case label per record, so a number entered twice there stops the
  // build.
  switch (Type) {
#define QD_EMR_KNOWN(Name, Number, Fixed) case Number:
    QD_EMF_RECORDS(QD_EMR_KNOWN)
#undef QD_EMR_KNOWN
    return true;
    default:
      return false;
  }
}

// Returns a string literal that callers need not free, and a name even for unknown types, so that
// the result can go straight into a message.
const char* EmrTypeName(DWORD Type) {
  switch (Type) {
#define QD_EMR_NAME(Name, Number, Fixed) \
  case Number:                           \
    return #Name;
    QD_EMF_RECORDS(QD_EMR_NAME)
#undef QD_EMR_NAME
    default:
      return "EMR_UNKNOWN";
  }
}

// Leads from a type known only at run time to the size computed per type at compile time. An
// unknown type needs just the 8 bytes of its type and size fields.
size_t EmrMinimumSize(DWORD Type) {
  switch (Type) {
#define QD_EMR_SIZE(Name, Number, Fixed) \
  case Number:                           \
    return EmrMinimumSize<Name>();
    QD_EMF_RECORDS(QD_EMR_SIZE)
#undef QD_EMR_SIZE
    default:
      return 8;
  }
}

// =============================================================================================
// TEmfRecord
// =============================================================================================

namespace {

// Kept per thread, so that threads working on different metafiles do not see each other's place.
thread_local TEmfRecordPlace GCurrent;

}  // namespace

// Returns the place it replaces. A caller that hands this value back afterwards restores the outer
// place, which lets uses nest.
TEmfRecordPlace ExchangeCurrentEmfRecord(const TEmfRecordPlace& Place) {
  const TEmfRecordPlace Previous = GCurrent;
  GCurrent = Place;
  return Previous;
}

// Takes the length from nSize, so the pointer must not be null and that many bytes must be
// readable behind it. Index and offset are known only when the pointer is the very one last set
// through ExchangeCurrentEmfRecord; otherwise both are reported as 0.
TEmfRecord TEmfRecord::FromRecord(const ENHMETARECORD* Record) {
  const bool Current = Record == GCurrent.Record;
  return TEmfRecord(reinterpret_cast<const Byte*>(Record), Record->nSize,
                    Current ? GCurrent.Index : 0, Current ? GCurrent.Offset : 0);
}

std::u16string TEmfRecord::Place() const {
  // The size test prevents endless recursion: on a record below 4 bytes ReadDword would call Fail,
  // which calls Place again.
  const DWORD T = FSize >= 4 ? ReadDword(0) : 0;
  return u"record " + IntToStr(static_cast<int64_t>(FIndex)) + u" (" +
         Utf8ToWide(EmrTypeName(T)) + u") at byte offset " +
         IntToStr(static_cast<int64_t>(FOffset));
}

// Does not return: callers such as ReadMaskDib end on this call without a return value.
void TEmfRecord::Fail(const std::string& What) const {
  RaiseError(EInvalidMetafile(u"Invalid metafile " + Place() + u": " + Utf8ToWide(What)));
}

// Offset counts from the start of the record, its type and size fields included. The result points
// into the record and carries no alignment promise, so callers copy from it with memcpy.
const Byte* TEmfRecord::Block(size_t Offset, size_t Count, size_t ItemSize,
                              const char* What) const {
  // An empty part is valid whatever its offset says, and yields null. Callers must therefore be
  // ready for null when their count is 0.
  if (Count == 0) return nullptr;
  // Count and ItemSize come from 32-bit fields: their product fits in 64 bits.
  const uint64_t Bytes = static_cast<uint64_t>(Count) * ItemSize;
  // Offsets below 8 would overlap the type and size fields. Offset is compared with FSize before
  // the subtraction, which would otherwise wrap. In a record of 40 bytes with Offset 32, two items
  // of 4 bytes just fit (8 of 8), while three need 12 and fail.
  if (Offset < 8 || Offset > FSize || Bytes > FSize - Offset)
    Fail("no room in the record for " + std::string(What));
  return FData + Offset;
}

// Unlike Block this accepts offsets below 8, which ReadDword(0) relies on to fetch the type.
void TEmfRecord::CopyOut(void* Dest, size_t Offset, size_t Size) const {
  if (Offset > FSize || Size > FSize - Offset) Fail("the record is too short");
  std::memcpy(Dest, FData + Offset, Size);
}

DWORD TEmfRecord::ReadDword(size_t Offset) const {
  DWORD V;
  CopyOut(&V, Offset, 4);
  return V;
}

std::vector<POINT> TEmfRecord::Points(size_t Offset, size_t Count, bool Short) const {
  // The range check comes before the allocation, so a damaged count fails here instead of asking
  // for gigabytes. With Count 0 the pointer is null and the loop below does not run.
  const Byte* P = Block(Offset, Count, Short ? 4 : 8, "the point array");
  std::vector<POINT> Result(Count);
  for (size_t I = 0; I < Count; ++I) {
    if (Short) {
      // The 16-bit coordinates are signed and widen with their sign: the bytes FF FF become -1,
      // not 65535.
      int16_t XY[2];
      std::memcpy(XY, P + I * 4, 4);
      Result[I] = POINT{XY[0], XY[1]};
    } else {
      std::memcpy(&Result[I], P + I * 8, 8);
    }
  }
  return Result;
}

std::vector<DWORD> TEmfRecord::Dwords(size_t Offset, size_t Count, const char* What) const {
  const Byte* P = Block(Offset, Count, 4, What);
  std::vector<DWORD> Result(Count);
  // For an empty array P is null, and memcpy must not be given a null pointer even for 0 bytes.
  if (Count > 0) std::memcpy(Result.data(), P, Count * 4);
  return Result;
}

// =============================================================================================
// Variable parts
// =============================================================================================

namespace {

// Relies on the 16-bit point records having consecutive numbers. The range also takes in the
// poly-polyline, poly-polygon and poly-draw forms, so every point reader here can use it.
bool IsShortPointType(DWORD Type) {
  return (Type >= EMR_POLYBEZIER16 && Type <= EMR_POLYDRAW16);
}

}  // namespace

// Accepts the 32-bit and the 16-bit forms alike. Both share one fixed part with the points
// directly behind it; only the width of a point differs, and the result always holds 32-bit
// points.
TEmfPoly ReadPoly(const TEmfRecord& R) {
  const DWORD T = R.Type();
  if (!((T >= EMR_POLYBEZIER && T <= EMR_POLYLINETO) ||
        (T >= EMR_POLYBEZIER16 && T <= EMR_POLYLINETO16)))
    R.Fail("not a point-list record");
  const auto F = R.As<TEmrPoly>();
  return TEmfPoly{F.Bounds, R.Points(8 + sizeof(TEmrPoly), F.Count, IsShortPointType(T))};
}

TEmfPolyPoly ReadPolyPoly(const TEmfRecord& R) {
  const DWORD T = R.Type();
  if (T != EMR_POLYPOLYLINE && T != EMR_POLYPOLYGON && T != EMR_POLYPOLYLINE16 &&
      T != EMR_POLYPOLYGON16)
    R.Fail("not a poly-figure record");
  const auto F = R.As<TEmrPolyPoly>();
  TEmfPolyPoly Result;
  Result.Bounds = F.Bounds;
  const size_t CountsAt = 8 + sizeof(TEmrPolyPoly);
  Result.Counts = R.Dwords(CountsAt, F.NumPolys, "the figure counts");
  // Summed in 64 bits, because in 32 bits the counts 4294967295 and 2 would wrap to 1 and pass.
  // Once this holds, a caller can step through Points by Counts without running off the end. A sum
  // below the point count is accepted, and the surplus points stay in the result.
  uint64_t Sum = 0;
  for (DWORD C : Result.Counts) Sum += C;
  if (Sum > F.Count) R.Fail("the figure counts exceed the point count");
  // The points follow the array of counts: with three figures they start 12 bytes after CountsAt.
  // The widening to size_t keeps the product from being computed in 32 bits.
  Result.Points = R.Points(CountsAt + size_t{F.NumPolys} * 4, F.Count, IsShortPointType(T));
  return Result;
}

TEmfPolyDraw ReadPolyDraw(const TEmfRecord& R) {
  const DWORD T = R.Type();
  if (T != EMR_POLYDRAW && T != EMR_POLYDRAW16) R.Fail("not a poly-draw record");
  const auto F = R.As<TEmrPolyDraw>();
  const bool Short = T == EMR_POLYDRAW16;
  TEmfPolyDraw Result;
  Result.Bounds = F.Bounds;
  const size_t PointsAt = 8 + sizeof(TEmrPolyDraw);
  Result.Points = R.Points(PointsAt, F.Count, Short);
  // One type byte per point follows the point array, so five 16-bit points put the types 20 bytes
  // after PointsAt.
  const Byte* Types =
      R.Block(PointsAt + size_t{F.Count} * (Short ? 4 : 8), F.Count, 1, "the point types");
  // With no points Types is null, and the conditional makes the range empty.
  Result.Types.assign(Types, Types + (Types ? F.Count : 0));
  return Result;
}

namespace {

// The offsets in Text count from the start of the whole record, also for the strings of a
// poly-text record. Depending on the flag either Wide or Ansi is filled, and the other stays
// empty.
TEmfTextRun ReadTextRun(const TEmfRecord& R, const TEmrText& Text, bool Wide) {
  TEmfTextRun Run;
  Run.Text = Text;
  const size_t N = Text.NumChars;
  // An empty string returns before its offsets are looked at, so they may hold anything.
  if (N == 0) return Run;
  const Byte* S = R.Block(Text.OffString, N, Wide ? 2 : 1, "the string");
  if (Wide) {
    Run.Wide.resize(N);
    std::memcpy(Run.Wide.data(), S, N * 2);
  } else {
    Run.Ansi.assign(reinterpret_cast<const char*>(S), N);
  }
  // Offset 0 means the record stores no advances; Dx then stays empty, which callers must allow
  // for.
  if (Text.OffDx != 0) {
    // With ETO_PDY each character has a horizontal and a vertical advance, so 5 characters take 10
    // entries, or 40 bytes.
    const size_t Entries = (Text.Options & ETO_PDY) ? N * 2 : N;
    const Byte* D = R.Block(Text.OffDx, Entries, 4, "the character advances");
    Run.Dx.resize(Entries);
    std::memcpy(Run.Dx.data(), D, Entries * 4);
  }
  return Run;
}

}  // namespace

TEmfExtTextOut ReadExtTextOut(const TEmfRecord& R) {
  const DWORD T = R.Type();
  if (T != EMR_EXTTEXTOUTW && T != EMR_EXTTEXTOUTA) R.Fail("not a text record");
  TEmfExtTextOut Result;
  Result.Fixed = R.As<TEmrExtTextOut>();
  // Both text records are read through the same fixed layout; the type alone decides whether a
  // character takes two bytes or one.
  Result.Run = ReadTextRun(R, Result.Fixed.Text, T == EMR_EXTTEXTOUTW);
  return Result;
}

// Brings the compact text record into the same form as the other text records. The string always
// arrives in Wide, and Dx stays empty.
TEmfTextRun ReadSmallTextOut(const TEmfRecord& R) {
  if (R.Type() != EMR_SMALLTEXTOUT) R.Fail("not a small text record");
  const auto F = R.Fixed<EMR_SMALLTEXTOUT>();
  TEmfTextRun Run;
  Run.Text.Reference = F.Reference;
  Run.Text.NumChars = F.NumChars;
  // These two flags only describe how this record is stored. Since the result no longer has that
  // form, they are taken out of the options.
  Run.Text.Options = F.Options & ~(ETO_NO_RECT | ETO_SMALL_CHARS);
  // Right below left and bottom below top mark an empty rectangle, which remains when the record
  // stores none.
  Run.Text.Rect = RECT{0, 0, -1, -1};
  size_t At = 8 + sizeof(TEmrSmallTextOut);
  // The optional rectangle sits between the fixed part and the string, so At moves past it only
  // when it is there.
  if ((F.Options & ETO_NO_RECT) == 0) {
    R.CopyOut(&Run.Text.Rect, At, sizeof(RECT));
    At += sizeof(RECT);
  }
  const size_t N = F.NumChars;
  if (N == 0) return Run;
  // With ETO_SMALL_CHARS each character is stored as one byte and widened on copying: 41 hex
  // becomes 0041 hex.
  const bool Bytes = (F.Options & ETO_SMALL_CHARS) != 0;
  const Byte* S = R.Block(At, N, Bytes ? 1 : 2, "the string");
  Run.Wide.resize(N);
  if (Bytes)
    std::copy(S, S + N, Run.Wide.begin());
  else
    std::memcpy(Run.Wide.data(), S, N * 2);
  return Run;
}

std::vector<TEmfTextRun> ReadPolyTextOut(const TEmfRecord& R) {
  const DWORD T = R.Type();
  if (T != EMR_POLYTEXTOUTW && T != EMR_POLYTEXTOUTA) R.Fail("not a poly-text record");
  const auto F = R.As<TEmrPolyTextOut>();
  // Must come before the conversion to size_t, which would turn -1 into an enormous count.
  if (F.NumStrings < 0) R.Fail("the string count is negative");
  const size_t At = 8 + sizeof(TEmrPolyTextOut);
  // Checks the whole array of string headers at once, before reserve allocates memory for that
  // many runs.
  R.Block(At, static_cast<size_t>(F.NumStrings), sizeof(TEmrText), "the strings");
  std::vector<TEmfTextRun> Runs;
  Runs.reserve(static_cast<size_t>(F.NumStrings));
  for (size_t I = 0; I < static_cast<size_t>(F.NumStrings); ++I) {
    TEmrText Text;
    R.CopyOut(&Text, At + I * sizeof(TEmrText), sizeof(TEmrText));
    Runs.push_back(ReadTextRun(R, Text, T == EMR_POLYTEXTOUTW));
  }
  return Runs;
}

// Fills a TEmfDib with pointers into the record, without copying. Each non-empty block must lie
// inside the record even if the other one is empty.
TEmfDib ReadDib(const TEmfRecord& R, DWORD OffBmi, DWORD CbBmi, DWORD OffBits, DWORD CbBits,
                UINT Usage) {
  TEmfDib Dib;
  const Byte* Info = R.Block(OffBmi, CbBmi, 1, "the bitmap-info block");
  const Byte* Bits = R.Block(OffBits, CbBits, 1, "the bitmap bits");
  // A bitmap record may come without a bitmap, so this is no failure. Callers ask Present() before
  // they use the result.
  if (Info == nullptr || Bits == nullptr) return Dib;
  // 12 bytes is the length of the oldest bitmap header, BITMAPCOREHEADER. The check also
  // guarantees the 4 bytes of header size that DecodeRecordDib reads first.
  if (CbBmi < 12) R.Fail("the bitmap-info block is shorter than a bitmap header");
  Dib.Info = Info;
  Dib.InfoSize = CbBmi;
  Dib.Bits = Bits;
  Dib.BitsSize = CbBits;
  Dib.Usage = Usage;
  return Dib;
}

TEmfDib ReadSourceDib(const TEmfRecord& R) {
  switch (R.Type()) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
      // These five records are read through the layout of TEmrBitBlt, so the source bitmap's
      // fields must stay at the same offsets in each of them.
      const auto F = R.As<TEmrBitBlt>();
      return ReadDib(R, F.OffBmiSrc, F.CbBmiSrc, F.OffBitsSrc, F.CbBitsSrc, F.UsageSrc);
    }
    case EMR_PLGBLT: {
      const auto F = R.Fixed<EMR_PLGBLT>();
      return ReadDib(R, F.OffBmiSrc, F.CbBmiSrc, F.OffBitsSrc, F.CbBitsSrc, F.UsageSrc);
    }
    case EMR_SETDIBITSTODEVICE: {
      const auto F = R.Fixed<EMR_SETDIBITSTODEVICE>();
      return ReadDib(R, F.OffBmiSrc, F.CbBmiSrc, F.OffBitsSrc, F.CbBitsSrc, F.UsageSrc);
    }
    case EMR_STRETCHDIBITS: {
      const auto F = R.Fixed<EMR_STRETCHDIBITS>();
      return ReadDib(R, F.OffBmiSrc, F.CbBmiSrc, F.OffBitsSrc, F.CbBitsSrc, F.UsageSrc);
    }
    default:
      R.Fail("not a bitmap record");
  }
}

TEmfDib ReadMaskDib(const TEmfRecord& R) {
  if (R.Type() == EMR_MASKBLT) {
    const auto F = R.Fixed<EMR_MASKBLT>();
    return ReadDib(R, F.OffBmiMask, F.CbBmiMask, F.OffBitsMask, F.CbBitsMask, F.UsageMask);
  }
  if (R.Type() == EMR_PLGBLT) {
    const auto F = R.Fixed<EMR_PLGBLT>();
    return ReadDib(R, F.OffBmiMask, F.CbBmiMask, F.OffBitsMask, F.CbBitsMask, F.UsageMask);
  }
  R.Fail("not a masked bitmap record");
}

TEmfDib ReadBrushDib(const TEmfRecord& R) {
  switch (R.Type()) {
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      const auto F = R.As<TEmrCreateDibBrush>();
      return ReadDib(R, F.OffBmi, F.CbBmi, F.OffBits, F.CbBits, F.Usage);
    }
    case EMR_EXTCREATEPEN: {
      const auto F = R.Fixed<EMR_EXTCREATEPEN>();
      return ReadDib(R, F.OffBmi, F.CbBmi, F.OffBits, F.CbBits, DIB_RGB_COLORS);
    }
    default:
      R.Fail("not a pattern record");
  }
}

// Fails on a record without a bitmap and on one DecodeDib rejects, but returns a null image with a
// warning when an embedded JPEG or PNG cannot be read. Callers must test for isNull. Warnings may
// be null.
QImage DecodeRecordDib(const TEmfRecord& R, const TEmfDib& Dib, int* Warnings) {
  if (!Dib.Present()) R.Fail("the record carries no bitmap");
  const Byte* Info = Dib.Info;
  size_t InfoSize = Dib.InfoSize;
  std::vector<Byte> Padded;
  BITMAPINFOHEADER H;
  // Only the size field is read at first, because a 12-byte header is shorter than H. The rest of
  // H is filled only if both the block and the declared size can hold it; shorter headers go to
  // DecodeDib as they are.
  std::memcpy(&H.biSize, Info, 4);
  if (InfoSize >= sizeof(H) && H.biSize >= sizeof(H)) {
    std::memcpy(&H, Info, sizeof(H));
    // Qt takes the length as an int, hence the clamp on the data size below.
    if (H.biCompression == BI_JPEG || H.biCompression == BI_PNG) {
      // The bits are a whole JPEG or PNG file.
      QImage Image = QImage::fromData(Dib.Bits, static_cast<int>(std::min<size_t>(Dib.BitsSize, INT32_MAX)),
                                      H.biCompression == BI_PNG ? "PNG" : "JPEG");
      if (Image.isNull()) {
        if (Warnings) ++*Warnings;
        return Image;
      }
      return Image.convertToFormat(QImage::Format_RGB32);
    }
    // Some producers cut the colour table of a palette bitmap short: the missing entries
    // read as black, and the record counts a warning.
    const uint64_t Needed = uint64_t{H.biSize} + DibColorTableSize(H, Dib.Usage);
    // With a 40-byte header and a full table of 1024 bytes, Needed is 1064; a block of 840 bytes
    // then gets 224 zero bytes, or 56 black entries. The limit of 1024 is 256 entries of 4 bytes,
    // and it also bounds the allocation.
    if (H.biBitCount <= 8 && H.biSize <= InfoSize && Needed > InfoSize && Needed <= H.biSize + 1024) {
      Padded.assign(Info, Info + InfoSize);
      Padded.resize(static_cast<size_t>(Needed), 0);
      // Info now points into Padded, which therefore lives outside this block until DecodeDib has
      // run.
      Info = Padded.data();
      InfoSize = Padded.size();
      if (Warnings) ++*Warnings;
    }
  }
  std::u16string Error;
  QImage Image = DecodeDib(Info, InfoSize, Dib.Bits, Dib.BitsSize, Dib.Usage, Error);
  if (Image.isNull()) R.Fail("the bitmap does not decode: " + WideToUtf8(Error));
  return Image;
}

TEmfExtPen ReadExtPen(const TEmfRecord& R) {
  TEmfExtPen Result;
  Result.Fixed = R.Fixed<EMR_EXTCREATEPEN>();
  Result.StyleEntries = R.Dwords(8 + sizeof(TEmrExtCreatePen), Result.Fixed.Pen.NumEntries,
                                 "the pen's style entries");
  // Called for its checks alone: a pen whose pattern bitmap lies outside the record fails here,
  // and the bitmap itself is not part of the result.
  ReadBrushDib(R);
  return Result;
}

TEmfRegion ReadRegion(const TEmfRecord& R) {
  size_t At = 0;
  DWORD Size = 0;
  switch (R.Type()) {
    case EMR_FILLRGN:
      At = 8 + sizeof(TEmrFillRgn);
      Size = R.Fixed<EMR_FILLRGN>().RgnDataSize;
      break;
    case EMR_FRAMERGN:
      At = 8 + sizeof(TEmrFrameRgn);
      Size = R.Fixed<EMR_FRAMERGN>().RgnDataSize;
      break;
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
      At = 8 + sizeof(TEmrPaintRgn);
      Size = R.As<TEmrPaintRgn>().RgnDataSize;
      break;
    case EMR_EXTSELECTCLIPRGN:
      At = 8 + sizeof(TEmrExtSelectClipRgn);
      Size = R.Fixed<EMR_EXTSELECTCLIPRGN>().RgnDataSize;
      break;
    default:
      R.Fail("not a region record");
  }
  TEmfRegion Region;
  // No data at all leaves the region not Present, which differs from a region that is Present but
  // has no rectangles.
  if (Size == 0) return Region;
  R.Block(At, Size, 1, "the region data");
  // Must precede the subtraction of the header size below, which would wrap for a shorter block.
  if (Size < sizeof(TEmrRgnDataHeader)) R.Fail("the region data is shorter than its header");
  TEmrRgnDataHeader H;
  R.CopyOut(&H, At, sizeof(H));
  // The product is formed in 64 bits: 268435456 rectangles of 16 bytes are 2 to the power of 32,
  // which would be 0 in 32 bits. The check also comes before resize, so the allocation never
  // exceeds the data present.
  if (uint64_t{H.Count} * sizeof(RECT) > Size - sizeof(H))
    R.Fail("the region's rectangle count exceeds its data");
  Region.Present = true;
  Region.Bounds = H.Bounds;
  Region.Rects.resize(H.Count);
  if (H.Count > 0) R.CopyOut(Region.Rects.data(), At + sizeof(H), size_t{H.Count} * sizeof(RECT));
  return Region;
}

std::vector<RGBQUAD> ReadPaletteEntries(const TEmfRecord& R) {
  size_t At = 0, Count = 0;
  if (R.Type() == EMR_CREATEPALETTE) {
    At = 8 + sizeof(TEmrCreatePalette);
    Count = R.Fixed<EMR_CREATEPALETTE>().NumEntries;
  } else if (R.Type() == EMR_SETPALETTEENTRIES) {
    At = 8 + sizeof(TEmrSetPaletteEntries);
    Count = R.Fixed<EMR_SETPALETTEENTRIES>().NumEntries;
  } else {
    R.Fail("not a palette record");
  }
  // Both record types end in an array of 4-byte entries; only its start and the field with the
  // count differ.
  const Byte* P = R.Block(At, Count, 4, "the palette entries");
  std::vector<RGBQUAD> Entries(Count);
  if (Count > 0) std::memcpy(Entries.data(), P, Count * 4);
  return Entries;
}

std::vector<Byte> ReadComment(const TEmfRecord& R) {
  const DWORD Size = R.Fixed<EMR_GDICOMMENT>().DataSize;
  const Byte* P = R.Block(8 + sizeof(TEmrComment), Size, 1, "the comment data");
  // An empty comment gives a null P and so an empty vector.
  return std::vector<Byte>(P, P + (P ? Size : 0));
}

// =============================================================================================
// Validation, generated from the table: one check per fixed layout
// =============================================================================================

namespace {

// Layouts without a variable part need nothing beyond their minimum size.
template <typename Fixed>
void CheckParts(const TEmfRecord&, const Fixed*) {}

// The pointer is always null and only selects the overload. An exact non-template match wins over
// the template above, but a layout merely derived from a listed one would pick the template, so
// each needs its own line. A new layout with variable parts but no overload compiles and goes
// unchecked. The readers' results are dropped; they run for their failures.
void CheckParts(const TEmfRecord& R, const TEmrPoly*) { ReadPoly(R); }
void CheckParts(const TEmfRecord& R, const TEmrPoly16*) { ReadPoly(R); }
void CheckParts(const TEmfRecord& R, const TEmrPolyPoly*) { ReadPolyPoly(R); }
void CheckParts(const TEmfRecord& R, const TEmrPolyPoly16*) { ReadPolyPoly(R); }
void CheckParts(const TEmfRecord& R, const TEmrPolyDraw*) { ReadPolyDraw(R); }
void CheckParts(const TEmfRecord& R, const TEmrPolyDraw16*) { ReadPolyDraw(R); }
void CheckParts(const TEmfRecord& R, const TEmrExtTextOut*) { ReadExtTextOut(R); }
void CheckParts(const TEmfRecord& R, const TEmrExtTextOutA*) { ReadExtTextOut(R); }
void CheckParts(const TEmfRecord& R, const TEmrSmallTextOut*) { ReadSmallTextOut(R); }
void CheckParts(const TEmfRecord& R, const TEmrPolyTextOut*) { ReadPolyTextOut(R); }
void CheckParts(const TEmfRecord& R, const TEmrPolyTextOutA*) { ReadPolyTextOut(R); }
void CheckParts(const TEmfRecord& R, const TEmrFillRgn*) { ReadRegion(R); }
void CheckParts(const TEmfRecord& R, const TEmrFrameRgn*) { ReadRegion(R); }
void CheckParts(const TEmfRecord& R, const TEmrPaintRgn*) { ReadRegion(R); }
void CheckParts(const TEmfRecord& R, const TEmrInvertRgn*) { ReadRegion(R); }
void CheckParts(const TEmfRecord& R, const TEmrExtSelectClipRgn*) { ReadRegion(R); }
void CheckParts(const TEmfRecord& R, const TEmrBitBlt*) { ReadSourceDib(R); }
void CheckParts(const TEmfRecord& R, const TEmrStretchBlt*) { ReadSourceDib(R); }
void CheckParts(const TEmfRecord& R, const TEmrSetDIBitsToDevice*) { ReadSourceDib(R); }
void CheckParts(const TEmfRecord& R, const TEmrStretchDIBits*) { ReadSourceDib(R); }
void CheckParts(const TEmfRecord& R, const TEmrMaskBlt*) {
  ReadSourceDib(R);
  ReadMaskDib(R);
}
void CheckParts(const TEmfRecord& R, const TEmrPlgBlt*) {
  ReadSourceDib(R);
  ReadMaskDib(R);
}
void CheckParts(const TEmfRecord& R, const TEmrCreateDibBrush*) { ReadBrushDib(R); }
void CheckParts(const TEmfRecord& R, const TEmrCreateMonoBrush*) { ReadBrushDib(R); }
void CheckParts(const TEmfRecord& R, const TEmrExtCreatePen*) { ReadExtPen(R); }
void CheckParts(const TEmfRecord& R, const TEmrCreatePalette*) { ReadPaletteEntries(R); }
void CheckParts(const TEmfRecord& R, const TEmrSetPaletteEntries*) { ReadPaletteEntries(R); }
void CheckParts(const TEmfRecord& R, const TEmrComment*) {
  // Checks the range directly, which spares the copy ReadComment would make.
  R.Block(8 + sizeof(TEmrComment), R.Fixed<EMR_GDICOMMENT>().DataSize, 1, "the comment data");
}
void CheckParts(const TEmfRecord& R, const TEmrEof*) {
  const auto F = R.Fixed<EMR_EOF>();
  // The palette's place comes from a field of the record; with no entries that offset is ignored.
  R.Block(F.OffPalEntries, F.NumPalEntries, 4, "the palette entries");
}

}  // namespace

// The minimum size is tested first, since the readers behind CheckParts start with the fixed part.
// Bitmaps are checked only for their position and least header size, not decoded, so
// DecodeRecordDib can still fail on a record that passed.
void ValidateRecord(const TEmfRecord& R) {
  switch (R.Type()) {
#define QD_EMR_VALIDATE(Name, Number, Fixed)            \
  case Number:                                          \
    if (R.Size() < EmrMinimumSize<Name>())              \
      R.Fail("the record is shorter than its type needs"); \
    CheckParts(R, static_cast<const Fixed*>(nullptr));  \
    break;
    QD_EMF_RECORDS(QD_EMR_VALIDATE)
#undef QD_EMR_VALIDATE
    default:
      break;  // unknown types are skipped by their size
  }
}

// =============================================================================================
// TEnhMetaFile
// =============================================================================================

namespace {

// Faults in the header raise EInvalidGraphic, while faults in single records raise
// EInvalidMetafile through TEmfRecord::Fail.
[[noreturn]] void InvalidMetafile(const char16_t* Why) {
  RaiseError(EInvalidGraphic(std::u16string(u"Metafile is not valid: ") + Why));
}

LONG RoundToLong(double V) {
  // Converting a double outside the range of LONG is undefined, so the value is clamped first. The
  // negated comparison also catches NaN, which compares false with everything and comes out as the
  // minimum.
  if (!(V > -2147483648.0)) return std::numeric_limits<LONG>::min();
  if (!(V < 2147483647.0)) return std::numeric_limits<LONG>::max();
  return static_cast<LONG>(std::nearbyint(V));
}

}  // namespace

TEnhMetaFile::TEnhMetaFile(std::vector<Byte> Bytes) : FBytes(std::move(Bytes)) {
  // Has to come before the copies below, which read this many bytes without further checks.
  if (FBytes.size() < 8 + sizeof(TEmrHeader)) InvalidMetafile(u"the data is shorter than a header");
  DWORD Type, Size;
  std::memcpy(&Type, FBytes.data(), 4);
  std::memcpy(&Size, FBytes.data() + 4, 4);
  if (Type != EMR_HEADER) InvalidMetafile(u"the first record is not EMR_HEADER");
  std::memcpy(&FHeader, FBytes.data() + 8, sizeof(FHeader));
  if (FHeader.Signature != EmfSignature) InvalidMetafile(u"the signature is not \" EMF\"");
  if (Size < 8 + sizeof(TEmrHeader) || Size % 4 != 0 || Size > FBytes.size())
    InvalidMetafile(u"the header's size is wrong");
  // The description must lie behind the fixed header and inside the header record. Its length is
  // in 16-bit characters, so 20 of them need 40 bytes.
  if (FHeader.DescriptionChars > 0 &&
      (FHeader.DescriptionOffset < 8 + sizeof(TEmrHeader) || FHeader.DescriptionOffset > Size ||
       uint64_t{FHeader.DescriptionChars} * 2 > Size - FHeader.DescriptionOffset))
    InvalidMetafile(u"the description lies outside the header");
  // A length that differs from the header's is tolerated and only counted.
  if (FHeader.Bytes != FBytes.size()) ++FWarnings;

  const SIZE Px = FHeader.DevicePixels, Mm = FHeader.DeviceMillimeters;
  FMicronsX = Mm.cx * 1000.0;
  FMicronsY = Mm.cy * 1000.0;
  // The micrometre extension, when the header holds it (and the description does not sit
  // where it would be).
  constexpr size_t Ext2At = 8 + sizeof(TEmrHeader) + sizeof(TEmrHeaderExtension1);
  // The header record has to be long enough to hold the second extension, and a description that
  // starts before the end of these 8 bytes means they are text.
  if (Size >= Ext2At + sizeof(TEmrHeaderExtension2) &&
      (FHeader.DescriptionChars == 0 || FHeader.DescriptionOffset >= Ext2At + 8)) {
    TEmrHeaderExtension2 Ext;
    std::memcpy(&Ext, FBytes.data() + Ext2At, sizeof(Ext));
    const SIZE Um = Ext.DeviceMicrometers;
    // The finer size is used only if it agrees with the millimetres to within 1 on both axes:
    // 508400 micrometres fit 508 mm, 600000 do not, and the rounded size then stays.
    if (Um.cx > 0 && Um.cy > 0 && std::abs(Um.cx / 1000.0 - Mm.cx) <= 1 &&
        std::abs(Um.cy / 1000.0 - Mm.cy) <= 1) {
      FMicronsX = Um.cx;
      FMicronsY = Um.cy;
    }
  }
  // FramePixels and FrameInches divide by these values, so none may be zero. All are replaced
  // together to keep pixels and lengths consistent.
  if (Px.cx <= 0 || Px.cy <= 0 || FMicronsX <= 0 || FMicronsY <= 0) {
    // A reference device without a size: take a 96 dpi screen of 20 x 15 inches.
    ++FWarnings;
    FHeader.DevicePixels = SIZE{1920, 1440};
    FHeader.DeviceMillimeters = SIZE{508, 381};
    FMicronsX = 508000;
    FMicronsY = 381000;
  }
}

// Tries the frame, then the bounds, then a single pixel, so the result is never empty. On a device
// of 1920 pixels and 508000 micrometres, a frame 2540 units wide is 25.4 mm and gives 96 pixels.
RECT TEnhMetaFile::FramePixels() const {
  const RECT& F = FHeader.Frame;
  if (F.Right > F.Left && F.Bottom > F.Top) {
    // .01 mm is 10 micrometres.
    const double Kx = 10.0 * FHeader.DevicePixels.cx / FMicronsX;
    const double Ky = 10.0 * FHeader.DevicePixels.cy / FMicronsY;
    const RECT R{RoundToLong(F.Left * Kx), RoundToLong(F.Top * Ky), RoundToLong(F.Right * Kx),
                 RoundToLong(F.Bottom * Ky)};
    // A very small frame can round to no pixels at all; then the bounds decide.
    if (R.Right > R.Left && R.Bottom > R.Top) return R;
  }
  // The bounds include their last pixel, hence the added 1: 0 to 99 is 100 pixels wide. The tests
  // against the maximum keep that addition from overflowing.
  const RECT& B = FHeader.Bounds;
  if (B.Right >= B.Left && B.Bottom >= B.Top && B.Right < std::numeric_limits<LONG>::max() &&
      B.Bottom < std::numeric_limits<LONG>::max())
    return RECT{B.Left, B.Top, B.Right + 1, B.Bottom + 1};
  return RECT{0, 0, 1, 1};
}

TEnhMetaFile::TInches TEnhMetaFile::FrameInches() const {
  const RECT& F = FHeader.Frame;
  // An inch has 2540 units of .01 mm. The subtraction is done in double, as the difference of two
  // extreme LONG values would overflow.
  if (F.Right > F.Left && F.Bottom > F.Top)
    return TInches{(double(F.Right) - F.Left) / 2540.0, (double(F.Bottom) - F.Top) / 2540.0};
  // Without a usable frame the pixel size is converted back through the device: 192 pixels of 1920
  // on 508000 micrometres are 50800 micrometres, or 2 inches.
  const RECT P = FramePixels();
  return TInches{(double(P.Right) - P.Left) * FMicronsX / FHeader.DevicePixels.cx / 25400.0,
                 (double(P.Bottom) - P.Top) * FMicronsY / FHeader.DevicePixels.cy / 25400.0};
}

// =============================================================================================
// TEmfReader
// =============================================================================================

TEmfReader::TEmfReader(const TEnhMetaFile& File) : FBytes(File.Bytes()), FTruncated(File.Truncated()) {}

// Returns false at the end and raises an error on a bad record. Record is assigned only after all
// checks, so it keeps its former value in both cases.
bool TEmfReader::Next(TEmfRecord& Record) {
  // Fewer than 8 bytes cannot hold another type and size, so the walk ends quietly there, even
  // without an EMR_EOF.
  if (FDone || FOffset + 8 > FBytes.size()) {
    FDone = true;
    return false;
  }
  // Until this record is checked, a failure leaves the reader finished.
  FDone = true;
  DWORD Type, Size;
  std::memcpy(&Type, FBytes.data() + FOffset, 4);
  std::memcpy(&Size, FBytes.data() + FOffset + 4, 4);
  // The candidate shows at least its type and size, so that a failure can name it.
  const TEmfRecord Candidate(FBytes.data() + FOffset,
                             std::max<size_t>(8, std::min<size_t>(Size, FBytes.size() - FOffset)),
                             FIndex, FOffset);
  // A size of 0 would keep the reader on the same record forever.
  if (Size < 8) Candidate.Fail("the record size is below 8");
  // Together with the start at offset 0 this keeps every record on a multiple of 4.
  if (Size % 4 != 0) Candidate.Fail("the record size is not a multiple of 4");
  if (Size > FBytes.size() - FOffset) {
    // Where the file was cut short, its end comes before the end its header gives.
    if (FTruncated) return false;
    Candidate.Fail("the record runs past the end of the data");
  }
  if (FIndex == 0 && Type != EMR_HEADER) Candidate.Fail("the first record is not EMR_HEADER");
  ValidateRecord(Candidate);
  Record = Candidate;
  FOffset += Size;
  ++FIndex;
  // Opens the reader for the next call again, unless this was EMR_EOF; bytes behind that record
  // are not read.
  FDone = Type == EMR_EOF;
  return true;
}

// Writes one line per record, such as "#0 @0 EMR_HEADER 108". A bad record raises its error out of
// this function, and the text collected so far is lost.
std::string DumpEmf(const TEnhMetaFile& File) {
  std::string Out;
  TEmfReader Reader(File);
  // An empty placeholder that must not be read until Next has filled it.
  TEmfRecord R(nullptr, 0, 0, 0);
  while (Reader.Next(R)) {
    Out += "#" + std::to_string(R.Index()) + " @" + std::to_string(R.Offset()) + " " +
           EmrTypeName(R.Type()) + " " + std::to_string(R.Size()) + "\n";
  }
  return Out;
}
