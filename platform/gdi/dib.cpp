/*
 * Converts device-independent bitmaps and BMP files to and from QImage, and matches colours to
 * palettes. Decoding runs in two stages: the info block is checked and turned into a TDibFormat,
 * then the pixel data is read through that format into an RGB32 image; a failure gives a null
 * image and a message in Error. Encoding builds the info block and the pixel bytes separately, and
 * the file writer puts a file header before them. The standard palettes serve both ways, as the
 * colours behind palette indexes when decoding and as the default colour table when encoding.
 */
#include <qd/dib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include <qd/resourcelimits.h>
#include <qd/simd.h>
#include <qd/sysutils.h>

namespace {

// =============================================================================================
// Reading little-endian fields from unaligned bytes
// =============================================================================================

uint16_t ReadU16(const Byte* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
// Each byte is widened to unsigned before its shift, because a promoted int shifted left by 24
// would reach the sign bit for bytes of 0x80 and above.
uint32_t ReadU32(const Byte* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) |
         (static_cast<uint32_t>(P[2]) << 16) | (static_cast<uint32_t>(P[3]) << 24);
}
int32_t ReadI32(const Byte* P) { return static_cast<int32_t>(ReadU32(P)); }

void PutU16(std::vector<Byte>& Out, uint16_t V) {
  Out.push_back(static_cast<Byte>(V));
  Out.push_back(static_cast<Byte>(V >> 8));
}
// Low byte first whatever the host's byte order: 0xF800 goes out as 00 F8 00 00.
void PutU32(std::vector<Byte>& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<Byte>(V >> (8 * I)));
}

// The shortest header ParseInfo accepts, and the length EncodeDib writes. ReadInfoHeader reads
// exactly this many bytes.
constexpr size_t InfoHeaderSize = 40;
constexpr size_t FileHeaderSize = 14;
// Headers of 52 bytes and more (the V2 to V5 headers) hold the colour masks themselves.
constexpr size_t HeaderWithMasksSize = 52;

std::u16string Invalid(const std::u16string& Reason) { return u"Bitmap image is not valid: " + Reason; }

// =============================================================================================
// Colour channels of 16- and 32-bit pixels
// =============================================================================================

struct TChannel {
  uint32_t Mask = 0;
  // Position of the mask's lowest set bit.
  int Shift = 0;
  // Length of the run of ones that starts at Shift; 0 for an empty mask, which ExpandChannel turns
  // into a channel value of 0.
  int Bits = 0;
};

// Finds where a channel sits from its mask alone. For 0x07E0 there are 5 trailing zeros, and the
// mask shifted down is 0x3F, so Shift is 5 and Bits is 6. An empty mask returns early, since its
// 32 trailing zeros would make the shift below undefined.
TChannel MakeChannel(uint32_t Mask) {
  TChannel C;
  C.Mask = Mask;
  if (Mask == 0) return C;
  C.Shift = std::countr_zero(Mask);
  C.Bits = std::countr_one(Mask >> C.Shift);
  return C;
}

// A channel value of Bits bits widened to eight, rounding to the nearest.
int ExpandChannel(uint32_t Value, int Bits) {
  // Without this, Max below would be 0 and the division would fail for a channel with an empty
  // mask.
  if (Bits == 0) return 0;
  // Wider channels keep their top eight bits: a ten-bit 1023 is shifted right by 2 and gives 255.
  if (Bits >= 8) return static_cast<int>(Value >> (Bits - 8)) & 0xFF;
  const uint32_t Max = (1u << Bits) - 1;
  // Adding half the divisor before dividing rounds to the nearest. A five-bit 16 gives (4080 + 15)
  // / 31 = 132, and the full value 31 gives exactly 255.
  return static_cast<int>((Value * 255 + Max / 2) / Max);
}

// An eight-bit channel value reduced to Bits bits, rounding to the nearest.
uint32_t ReduceChannel(int Value, int Bits) {
  // The inverse scaling of ExpandChannel: 128 in five bits gives (128 * 31 + 127) / 255 = 16.
  // Value must lie in 0 to 255.
  const uint32_t Max = (1u << Bits) - 1;
  return (static_cast<uint32_t>(Value) * Max + 127) / 255;
}

int ReadChannel(uint32_t Pixel, const TChannel& C) {
  return ExpandChannel((Pixel & C.Mask) >> C.Shift, C.Bits);
}

// =============================================================================================
// The parsed bitmap-info block
// =============================================================================================

struct TDibFormat {
  BITMAPINFOHEADER Header;
  // Both sizes are 64 bits wide so that the product of two 31-bit sizes, taken before the pixel
  // limit is applied, cannot overflow.
  int64_t Width = 0;
  int64_t Height = 0;  // rows, always positive
  bool TopDown = false;
  TChannel Red, Green, Blue;      // 16 and 32 bits
  // Sized to the whole index range, so the row and run-length decoders can look up any index the
  // pixel data holds without a bounds check.
  std::vector<QRgb> Colors;       // 1, 4 and 8 bits: 2^bits entries, missing ones black
  // Holds just the entries the block supplies, so it can be shorter than Colors. DecodeBmpFile
  // hands it to its caller as the palette.
  std::vector<RGBQUAD> Table;     // the colour table as it stands in the block (RGB colours)
};

// The caller must have made sure that 40 bytes are readable at P. Fields are read one by one, so
// neither the alignment of P nor the host's byte order matters.
BITMAPINFOHEADER ReadInfoHeader(const Byte* P) {
  BITMAPINFOHEADER H;
  H.biSize = ReadU32(P);
  H.biWidth = ReadI32(P + 4);
  H.biHeight = ReadI32(P + 8);
  H.biPlanes = ReadU16(P + 12);
  H.biBitCount = ReadU16(P + 14);
  H.biCompression = ReadU32(P + 16);
  H.biSizeImage = ReadU32(P + 20);
  H.biXPelsPerMeter = ReadI32(P + 24);
  H.biYPelsPerMeter = ReadI32(P + 28);
  H.biClrUsed = ReadU32(P + 32);
  H.biClrImportant = ReadU32(P + 36);
  return H;
}

// Reads and checks the header, the masks and the colour table of a bitmap-info block.
bool ParseInfo(const Byte* Info, size_t InfoSize, UINT Usage, TDibFormat& F, std::u16string& Error) {
  // Four bytes are enough to read the header's own size, which then decides how much more has to
  // be there.
  if (Info == nullptr || InfoSize < 4) {
    Error = Invalid(u"the bitmap-info header is missing");
    return false;
  }
  const uint32_t HeaderSize = ReadU32(Info);
  if (HeaderSize < InfoHeaderSize) {
    Error = Invalid(u"unsupported bitmap-info header of " + IntToStr(HeaderSize) + u" bytes");
    return false;
  }
  // Together with the lower bound above, this makes all 40 header bytes readable and keeps
  // InfoSize - HeaderSize from wrapping in the colour table check.
  if (HeaderSize > InfoSize) {
    Error = Invalid(u"the bitmap-info header is longer than its data");
    return false;
  }
  F.Header = ReadInfoHeader(Info);
  const BITMAPINFOHEADER& H = F.Header;
  const Word Bits = H.biBitCount;
  if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32) {
    Error = Invalid(u"unsupported bit count " + IntToStr(Bits));
    return false;
  }
  const DWORD C = H.biCompression;
  const bool CompressionFits = C == BI_RGB || (C == BI_BITFIELDS && (Bits == 16 || Bits == 32)) ||
                               (C == BI_RLE8 && Bits == 8) || (C == BI_RLE4 && Bits == 4);
  if (!CompressionFits) {
    Error = C == BI_JPEG || C == BI_PNG
                ? Invalid(u"JPEG and PNG compressed bitmaps are not supported")
                : Invalid(u"compression " + IntToStr(C) + u" does not fit " + IntToStr(Bits) +
                          u" bits per pixel");
    return false;
  }
  // The smallest LONG is refused because its magnitude, 2^31 rows, does not fit the int that
  // QImage sizes and scan line numbers are cast to.
  if (H.biWidth <= 0 || H.biHeight == 0 || H.biHeight == std::numeric_limits<LONG>::min()) {
    Error = Invalid(u"the size " + IntToStr(H.biWidth) + u" x " + IntToStr(H.biHeight) +
                    u" holds no pixels");
    return false;
  }
  F.Width = H.biWidth;
  // The sign of the height gives only the row order: negative means the first stored row is the
  // top one. From here on F.Height is the positive row count, while F.Header.biHeight keeps its
  // sign.
  F.TopDown = H.biHeight < 0;
  F.Height = F.TopDown ? -static_cast<int64_t>(H.biHeight) : H.biHeight;
  // Checked here, before the decoder allocates an image from sizes the header merely claims.
  if (F.Width * F.Height > GetResourceLimit(rlImagePixels)) {
    Error = Invalid(LimitMessage(rlImagePixels, u"the bitmap would have " + IntToStr(F.Width) +
                                                    u" x " + IntToStr(F.Height) + u" = " +
                                                    IntToStr(F.Width * F.Height) + u" pixels"));
    return false;
  }
  // DecodeRunLength counts its rows from the bottom and does not look at TopDown.
  if (F.TopDown && (C == BI_RLE8 || C == BI_RLE4)) {
    Error = Invalid(u"a run-length encoded bitmap cannot be top-down");
    return false;
  }

  if (Bits <= 8) {
    const size_t Capacity = size_t{1} << Bits;
    if (H.biClrUsed > Capacity) {
      Error = Invalid(u"a colour table of " + IntToStr(H.biClrUsed) + u" entries for " +
                      IntToStr(Bits) + u" bits per pixel");
      return false;
    }
    // A count of 0 stands for a full table: 256 entries at 8 bits, which take 1024 bytes as
    // colours or 512 bytes as 16-bit palette indexes.
    const size_t Entries = H.biClrUsed == 0 ? Capacity : H.biClrUsed;
    const size_t EntrySize = Usage == DIB_PAL_COLORS ? 2 : 4;
    if (Entries * EntrySize > InfoSize - HeaderSize) {
      Error = Invalid(u"the colour table lies outside the bitmap-info data");
      return false;
    }
    F.Colors.assign(Capacity, qRgb(0, 0, 0));
    // With DIB_PAL_COLORS the table holds indexes instead of colours, and they are looked up in
    // this palette, as no other palette is passed in.
    const std::vector<RGBQUAD>& Halftone = StandardPalette(8);
    for (size_t I = 0; I < Entries; ++I) {
      const Byte* E = Info + HeaderSize + I * EntrySize;
      RGBQUAD Q;
      if (Usage == DIB_PAL_COLORS) {
        const uint16_t Index = ReadU16(E);
        if (Index < Halftone.size()) Q = Halftone[Index];
      } else {
        // Stored as blue, green, red and a fourth byte, which is dropped and replaced by 0.
        Q = RGBQUAD{E[0], E[1], E[2], 0};
      }
      F.Table.push_back(Q);
      F.Colors[I] = qRgb(Q.rgbRed, Q.rgbGreen, Q.rgbBlue);
    }
  } else if (C == BI_BITFIELDS) {
    // Longer headers carry the masks inside themselves at offset 40; with shorter ones the masks
    // follow the header. A 108-byte header is therefore read at 40, and a 40-byte header also at
    // 40, which is then the first byte after it.
    const size_t MaskOffset = HeaderSize >= HeaderWithMasksSize ? InfoHeaderSize : HeaderSize;
    if (MaskOffset + 12 > InfoSize) {
      Error = Invalid(u"the colour masks lie outside the bitmap-info data");
      return false;
    }
    F.Red = MakeChannel(ReadU32(Info + MaskOffset));
    F.Green = MakeChannel(ReadU32(Info + MaskOffset + 4));
    F.Blue = MakeChannel(ReadU32(Info + MaskOffset + 8));
  } else if (Bits == 16) {
    // Uncompressed 16-bit pixels have five bits a channel, with the top bit unused.
    F.Red = MakeChannel(0x7C00);
    F.Green = MakeChannel(0x03E0);
    F.Blue = MakeChannel(0x001F);
  } else {
    // These serve uncompressed 32-bit pixels. 24-bit images also come through here, but DecodeRow
    // unpacks their bytes directly and does not consult the channels.
    F.Red = MakeChannel(0xFF0000);
    F.Green = MakeChannel(0x00FF00);
    F.Blue = MakeChannel(0x0000FF);
  }
  return true;
}

// The bits per pixel as reported to callers: 15 for 16-bit pixels of five bits a channel.
Word ReportedBitCount(const TDibFormat& F) {
  // Five bits in every channel tells 5-5-5 from 5-6-5, which stays 16. EncodeDib takes the same
  // two numbers, so a reported count can be passed back to it to keep the pixel layout.
  if (F.Header.biBitCount == 16 && F.Red.Bits == 5 && F.Green.Bits == 5 && F.Blue.Bits == 5) return 15;
  return F.Header.biBitCount;
}

// =============================================================================================
// Pixel rows
// =============================================================================================

#if defined(__x86_64__) || defined(__i386__)
// Blue, green, red triples of Count pixels from the B, G, R, A bytes of RGB32 pixels, four at a
// time; returns how many were done. Each store of 16 bytes spills four past the group's 12,
// which the next pixels' bytes overwrite, so it stops while two pixels remain.
__attribute__((target("ssse3"))) int64_t PackBgrShuffled(const QRgb* Src, Byte* Dst, int64_t Count) {
  // Picks the three colour bytes of each pixel and skips its alpha; a selector of -1 writes a zero
  // byte.
  const __m128i Order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int64_t X = 0;
  // The group at X stores 16 bytes from 3 * X, which reaches into the sixth pixel. With Count 10
  // the groups at 0 and 4 run, the second filling bytes 12 to 27 of 30, and 8 is returned; with
  // Count 9 only the first runs.
  for (; X + 6 <= Count; X += 4) {
    const __m128i Pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + X));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + 3 * X), _mm_shuffle_epi8(Pixels, Order));
  }
  return X;
}

// RGB32 pixels (alpha 255) from Count blue, green, red triples, four at a time; returns how
// many were done. Each load of 16 bytes reads four past the group's 12, so it stops while two
// pixels remain.
__attribute__((target("ssse3"))) int64_t UnpackBgrShuffled(const Byte* Src, QRgb* Dst, int64_t Count) {
  // Spreads four triples over four pixels; the -1 selectors leave each alpha byte zero for Opaque
  // to fill.
  const __m128i Order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i Opaque = _mm_set1_epi32(int(0xFF000000u));
  int64_t X = 0;
  for (; X + 6 <= Count; X += 4) {
    const __m128i Triples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 3 * X));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + X), _mm_or_si128(_mm_shuffle_epi8(Triples, Order), Opaque));
  }
  return X;
}
#endif

// The blue, green, red triples of a 24-bit row from RGB32 pixels.
void PackBgrRow(const QRgb* Src, Byte* Dst, int64_t W) {
  int64_t X = 0;
#if defined(__x86_64__) || defined(__i386__)
  // The shuffled version is compiled for SSSE3 whatever the rest of the build targets, so it may
  // run only after this check at run time. The loops below continue from the pixel it stopped at.
  if (CanUseSimd(TSimdLevel::Ssse3)) X = PackBgrShuffled(Src, Dst, W);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // The pixel's 0x??RRGGBB stored as a little-endian word puts blue, green, red in place; the
    // fourth byte is the next pixel's, written after it.
    for (; X + 1 < W; ++X) {
      const uint32_t Word = Src[X] & 0x00FFFFFFu;
      std::memcpy(Dst + 3 * X, &Word, sizeof Word);
    }
  }
  // Finishes the last pixel byte by byte, or all of the row on a big-endian host. A four-byte
  // store for the last pixel could leave the row: at width 4 the stride is 12, and a store at byte
  // 9 would touch byte 12.
  for (; X < W; ++X) {
    Dst[3 * X] = static_cast<Byte>(qBlue(Src[X]));
    Dst[3 * X + 1] = static_cast<Byte>(qGreen(Src[X]));
    Dst[3 * X + 2] = static_cast<Byte>(qRed(Src[X]));
  }
}

// RGB32 pixels from the blue, green, red triples of a 24-bit row.
void UnpackBgrRow(const Byte* Src, QRgb* Dst, int64_t W) {
  int64_t X = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (CanUseSimd(TSimdLevel::Ssse3)) X = UnpackBgrShuffled(Src, Dst, W);
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Blue, green, red in memory read as one little-endian word are the pixel's 0xRRGGBB; the
    // last pixel of a row is read byte by byte, as its word could end past the data.
    for (; X + 1 < W; ++X) {
      uint32_t Word;
      std::memcpy(&Word, Src + 3 * X, sizeof Word);
      Dst[X] = 0xFF000000u | (Word & 0x00FFFFFFu);
    }
  }
  for (; X < W; ++X) {
    const Byte* P = Src + 3 * X;
    Dst[X] = qRgb(P[2], P[1], P[0]);
  }
}

// Src must hold a whole stored row and Dst must have room for F.Width pixels. ParseInfo has
// already refused every bit count without a case here.
void DecodeRow(const TDibFormat& F, const Byte* Src, QRgb* Dst) {
  const int64_t W = F.Width;
  switch (F.Header.biBitCount) {
    case 1:
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5.
      for (int64_t X = 0; X < W; ++X) Dst[X] = F.Colors[(Src[X >> 3] >> (7 - (X & 7))) & 1];
      break;
    case 4:
      // The even pixel of each pair is in the high nibble: pixel 3 is the low nibble of byte 1.
      for (int64_t X = 0; X < W; ++X) Dst[X] = F.Colors[(Src[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xF];
      break;
    case 8:
      for (int64_t X = 0; X < W; ++X) Dst[X] = F.Colors[Src[X]];
      break;
    case 16:
      for (int64_t X = 0; X < W; ++X) {
        const uint32_t P = ReadU16(Src + 2 * X);
        Dst[X] = qRgb(ReadChannel(P, F.Red), ReadChannel(P, F.Green), ReadChannel(P, F.Blue));
      }
      break;
    case 24:
      UnpackBgrRow(Src, Dst, W);
      break;
    case 32:
      for (int64_t X = 0; X < W; ++X) {
        const uint32_t P = ReadU32(Src + 4 * X);
        // Bits outside the three masks are ignored, and qRgb sets alpha to 255, so a stored alpha
        // byte has no effect.
        Dst[X] = qRgb(ReadChannel(P, F.Red), ReadChannel(P, F.Green), ReadChannel(P, F.Blue));
      }
      break;
  }
}

// Run-length encoded pixels: pairs of (count, index), or an escape (0, code): 0 ends the row,
// 1 ends the bitmap, 2 moves by the next two bytes, 3 and more introduce that many literal
// indexes padded to a whole word. Pixels the runs leave out keep the colour of index 0. Data that
// ends early, runs past the right edge and moves past the top are cut off where they leave the
// bitmap.
void DecodeRunLength(const TDibFormat& F, const Byte* Bits, size_t Size, QImage& Image) {
  const bool Nibbles = F.Header.biCompression == BI_RLE4;
  const int64_t W = F.Width, H = F.Height;
  Image.fill(F.Colors[0]);
  int64_t X = 0, Y = 0;  // Y counts rows from the bottom
  auto Put = [&](int Index) {
    // X advances even when the pixel falls outside the image, so literals past the right edge are
    // consumed without being drawn. The index fits Colors, being a byte at 8 bits and a nibble at
    // 4.
    if (X < W && Y < H) reinterpret_cast<QRgb*>(Image.scanLine(static_cast<int>(H - 1 - Y)))[X] = F.Colors[Index];
    ++X;
  };
  size_t Pos = 0;
  // Needs a whole pair, and stops once a row end or a move has taken Y past the top row.
  while (Pos + 2 <= Size && Y < H) {
    const Byte Count = Bits[Pos], Value = Bits[Pos + 1];
    Pos += 2;
    if (Count > 0) {
      // At 4 bits a run alternates the two nibbles of Value, high one first: count 5 with 0x12
      // gives 1 2 1 2 1.
      for (int I = 0; I < Count && X < W; ++I)
        Put(Nibbles ? ((I & 1) ? Value & 0xF : Value >> 4) : Value);
      continue;
    }
    if (Value == 0) {
      X = 0;
      ++Y;
    } else if (Value == 1) {
      break;
    } else if (Value == 2) {
      // The two bytes of a move must be present too; the row count is added upwards, as Y runs
      // from the bottom.
      if (Pos + 2 > Size) break;
      X += Bits[Pos];
      Y += Bits[Pos + 1];
      Pos += 2;
    } else {
      // Five literals at 4 bits take (5 + 1) / 2 = 3 bytes, padded to 4.
      const size_t Bytes = Nibbles ? (Value + 1) / 2 : Value;
      const size_t Padded = (Bytes + 1) & ~size_t{1};
      // Tests the length without padding, so a last run whose pad byte is absent is still drawn.
      // The min below then keeps Pos from passing Size.
      if (Pos + Bytes > Size) break;
      for (int I = 0; I < Value; ++I) {
        const Byte B = Bits[Pos + (Nibbles ? I / 2 : I)];
        Put(Nibbles ? ((I & 1) ? B & 0xF : B >> 4) : B);
      }
      Pos += std::min(Padded, Size - Pos);
    }
  }
}

QImage DecodeParsed(const TDibFormat& F, const Byte* Bits, size_t BitsSize, std::u16string& Error) {
  const DWORD C = F.Header.biCompression;
  const size_t Stride = DibRowStride(static_cast<LONG>(F.Width), F.Header.biBitCount);
  // A null pointer counts as no data. Uncompressed images then fail the length check below, while
  // a run-length image within the size bound comes out filled with colour 0.
  if (Bits == nullptr && BitsSize > 0) BitsSize = 0;
  // Run-length data is exempt, as its length does not follow from the image size.
  if (C != BI_RLE8 && C != BI_RLE4 && Stride * static_cast<size_t>(F.Height) > BitsSize) {
    Error = Invalid(u"the pixel data is shorter than " + IntToStr(F.Width) + u" x " +
                    IntToStr(F.Height) + u" pixels need");
    return QImage();
  }
  // A run-length bitmap can claim any size in a few bytes: before its pixels are allocated they
  // are bounded by its data, at 1024 pixels a byte (and 2^22 pixels at least), far more than
  // real bitmaps pack into a byte.
  const int64_t Pixels = F.Width * F.Height;
  // The 2^22 floor applies up to 4096 bytes of data; above that the data decides, so 8192 bytes
  // allow 2^23 pixels.
  if ((C == BI_RLE8 || C == BI_RLE4) &&
      Pixels > std::max<int64_t>(int64_t{1} << 22, int64_t(BitsSize) * 1024)) {
    Error = Invalid(u"the run-length bitmap of " + IntToStr(F.Width) + u" x " +
                    IntToStr(F.Height) + u" pixels is too large for its " + IntToStr(int64_t(BitsSize)) +
                    u" bytes of data");
    return QImage();
  }
  QImage Image(static_cast<int>(F.Width), static_cast<int>(F.Height), QImage::Format_RGB32);
  if (Image.isNull()) {
    Error = Invalid(u"not enough memory for " + IntToStr(F.Width) + u" x " + IntToStr(F.Height) +
                    u" pixels");
    return QImage();
  }
  if (C == BI_RLE8 || C == BI_RLE4) {
    DecodeRunLength(F, Bits, BitsSize, Image);
    return Image;
  }
  for (int64_t Row = 0; Row < F.Height; ++Row) {
    // In a bottom-up bitmap the first stored row goes to the last scan line.
    const int64_t Target = F.TopDown ? Row : F.Height - 1 - Row;
    DecodeRow(F, Bits + Row * Stride, reinterpret_cast<QRgb*>(Image.scanLine(static_cast<int>(Target))));
  }
  return Image;
}

// =============================================================================================
// The standard palettes
// =============================================================================================

constexpr RGBQUAD Quad(Byte R, Byte G, Byte B) { return RGBQUAD{B, G, R, 0}; }

std::vector<RGBQUAD> MakeVgaPalette() {
  return {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
          Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
          Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
          Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
}

// The halftone palette: the twenty static colours of the system (ten at each end), between
// them the 6 x 6 x 6 colour cube and twenty shades of grey.
std::vector<RGBQUAD> MakeHalftonePalette() {
  // The order is part of the result, because palette-index colour tables refer to entries by
  // position. 10 static colours, 216 of the cube, 20 greys and 10 more static colours make exactly
  // 256.
  std::vector<RGBQUAD> P = {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),
                            Quad(128, 128, 0),   Quad(0, 0, 128),   Quad(128, 0, 128),
                            Quad(0, 128, 128),   Quad(192, 192, 192), Quad(192, 220, 192),
                            Quad(166, 202, 240)};
  // Red varies fastest, so a cube colour is at 10 + 36 * B + 6 * G + R: R 5, G 0, B 1 is entry 51.
  // Steps of 51 run from 0 to 255.
  for (int B = 0; B < 6; ++B)
    for (int G = 0; G < 6; ++G)
      for (int R = 0; R < 6; ++R)
        P.push_back(Quad(static_cast<Byte>(R * 51), static_cast<Byte>(G * 51), static_cast<Byte>(B * 51)));
  for (int I = 1; I <= 20; ++I) {
    // The greys run from 12 to 242, leaving out black and white, which the cube already has.
    const Byte V = static_cast<Byte>(I * 255 / 21);
    P.push_back(Quad(V, V, V));
  }
  const RGBQUAD Last[] = {Quad(255, 251, 240), Quad(160, 160, 164), Quad(128, 128, 128),
                          Quad(255, 0, 0),     Quad(0, 255, 0),     Quad(255, 255, 0),
                          Quad(0, 0, 255),     Quad(255, 0, 255),   Quad(0, 255, 255),
                          Quad(255, 255, 255)};
  P.insert(P.end(), std::begin(Last), std::end(Last));
  return P;
}

// The squared distance is enough for comparing, and its maximum of 3 * 255 * 255 = 195075 fits an
// int easily.
int Distance(const RGBQUAD& Q, int R, int G, int B) {
  const int DR = Q.rgbRed - R, DG = Q.rgbGreen - G, DB = Q.rgbBlue - B;
  return DR * DR + DG * DG + DB * DB;
}

}  // namespace

// =============================================================================================
// Public functions
// =============================================================================================

size_t DibColorTableSize(const BITMAPINFOHEADER& Header, UINT Usage) {
  if (Header.biBitCount <= 8) {
    const size_t Entries = Header.biClrUsed != 0 ? Header.biClrUsed : size_t{1} << Header.biBitCount;
    return Entries * (Usage == DIB_PAL_COLORS ? 2 : 4);
  }
  // Direct-colour bitmaps may still carry a colour table. It is not used for decoding, but it has
  // to be counted to find the pixels behind it, at four bytes an entry whatever Usage says.
  size_t Size = size_t{Header.biClrUsed} * 4;
  // Masks take extra room only when the header is too short to hold them.
  if (Header.biCompression == BI_BITFIELDS && Header.biSize < HeaderWithMasksSize) Size += 12;
  return Size;
}

size_t DibRowStride(LONG Width, Word BitCount) {
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 gives
  // 16 bytes. The product is taken in 64 bits so that wide rows do not overflow, and a negative
  // width counts as 0.
  const uint64_t RowBits = static_cast<uint64_t>(std::max<LONG>(Width, 0)) * BitCount;
  return static_cast<size_t>((RowBits + 31) / 32 * 4);
}

QImage DecodeDib(const void* Info, size_t InfoSize, const void* Bits, size_t BitsSize, UINT Usage,
                 std::u16string& Error) {
  TDibFormat F;
  if (!ParseInfo(static_cast<const Byte*>(Info), InfoSize, Usage, F, Error)) return QImage();
  return DecodeParsed(F, static_cast<const Byte*>(Bits), BitsSize, Error);
}

// The header, colour table and pixels lie in one block, so the header is read first only to find
// where the pixels begin. An 8-bit bitmap with a 40-byte header and a full colour table has them
// at 40 + 1024 = 1064. DecodeDib then parses the header again and makes the remaining checks.
QImage DecodePackedDib(const void* Data, size_t Size, UINT Usage, std::u16string& Error) {
  const Byte* P = static_cast<const Byte*>(Data);
  if (P == nullptr || Size < InfoHeaderSize) {
    Error = Invalid(u"the packed bitmap is shorter than its header");
    return QImage();
  }
  const BITMAPINFOHEADER H = ReadInfoHeader(P);
  if (H.biSize < InfoHeaderSize || H.biSize > Size) {
    Error = Invalid(u"the bitmap-info header does not fit the packed bitmap");
    return QImage();
  }
  const size_t Table = DibColorTableSize(H, Usage);
  if (Table > Size - H.biSize) {
    Error = Invalid(u"the colour table lies outside the packed bitmap");
    return QImage();
  }
  const size_t InfoSize = H.biSize + Table;
  return DecodeDib(P, InfoSize, P + InfoSize, Size - InfoSize, Usage, Error);
}

// BitCount and Palette may be null, and they are written only when decoding succeeds.
QImage DecodeBmpFile(const void* Data, size_t Size, std::u16string& Error, Word* BitCount,
                     std::vector<RGBQUAD>* Palette) {
  const Byte* P = static_cast<const Byte*>(Data);
  if (P == nullptr || Size < FileHeaderSize + InfoHeaderSize) {
    Error = Invalid(u"the file is shorter than a bitmap's headers");
    return QImage();
  }
  if (P[0] != 'B' || P[1] != 'M') {
    Error = Invalid(u"the file does not begin with \"BM\"");
    return QImage();
  }
  const uint32_t OffBits = ReadU32(P + 10);
  if (OffBits > Size) {
    Error = Invalid(u"the pixel offset " + IntToStr(OffBits) + u" lies beyond the end of the file");
    return QImage();
  }
  // Also keeps the subtraction of the file header size below from wrapping.
  if (OffBits < FileHeaderSize + InfoHeaderSize) {
    Error = Invalid(u"the pixel offset " + IntToStr(OffBits) + u" lies inside the headers");
    return QImage();
  }
  TDibFormat F;
  // The info block is taken to end where the pixels start, so a colour table or masks that would
  // run into the pixel data are refused.
  if (!ParseInfo(P + FileHeaderSize, OffBits - FileHeaderSize, DIB_RGB_COLORS, F, Error)) return QImage();
  size_t BitsSize = Size - OffBits;
  const DWORD C = F.Header.biCompression;
  // Run-length data may be followed by other bytes, and a nonzero biSizeImage marks its end. For
  // other formats the stride and height decide how much is read.
  if ((C == BI_RLE8 || C == BI_RLE4) && F.Header.biSizeImage != 0) {
    if (F.Header.biSizeImage > BitsSize) {
      Error = Invalid(u"the compressed pixel data is longer than the file");
      return QImage();
    }
    BitsSize = F.Header.biSizeImage;
  }
  QImage Image = DecodeParsed(F, P + OffBits, BitsSize, Error);
  if (Image.isNull()) return Image;
  if (BitCount != nullptr) *BitCount = ReportedBitCount(F);
  if (Palette != nullptr) *Palette = F.Table;
  return Image;
}

// A bit count outside the list raises EInvalidGraphic, unlike the decoders, which report through
// Error. 15 asks for 5-5-5 pixels and 16 for 5-6-5; both are stored in 16 bits.
TEncodedDib EncodeDib(const QImage& Image, Word BitCount, const std::vector<RGBQUAD>& Palette) {
  if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 15 && BitCount != 16 &&
      BitCount != 24 && BitCount != 32)
    RaiseError(EInvalidGraphic(u"Cannot write a bitmap of " + IntToStr(BitCount) + u" bits per pixel"));
  // The loops below read scan lines as QRgb, so any other format is converted first.
  const QImage Source = Image.format() == QImage::Format_RGB32 || Image.format() == QImage::Format_ARGB32
                            ? Image
                            : Image.convertToFormat(QImage::Format_RGB32);
  const int W = Source.width(), H = Source.height();
  const Word StoredBits = BitCount == 15 ? 16 : BitCount;
  std::vector<RGBQUAD> Table;
  if (BitCount <= 8) {
    Table = Palette.empty() ? StandardPalette(BitCount) : Palette;
    // Surplus entries are cut so that each index the matcher returns fits its pixel. A shorter
    // palette keeps its length, which goes into biClrUsed.
    Table.resize(std::min<size_t>(Table.size(), size_t{1} << BitCount));
  }
  const size_t Stride = DibRowStride(W, StoredBits);

  TEncodedDib Dib;
  PutU32(Dib.Info, InfoHeaderSize);
  PutU32(Dib.Info, static_cast<uint32_t>(W));
  // A positive height declares bottom-up rows, which the row loop below has to match.
  PutU32(Dib.Info, static_cast<uint32_t>(H));
  PutU16(Dib.Info, 1);
  PutU16(Dib.Info, StoredBits);
  // Plain BI_RGB at 16 bits means 5-5-5, so 5-6-5 pixels need explicit masks, written straight
  // after the header where ParseInfo looks for them.
  PutU32(Dib.Info, BitCount == 16 ? BI_BITFIELDS : BI_RGB);
  PutU32(Dib.Info, static_cast<uint32_t>(Stride * H));
  PutU32(Dib.Info, 0);
  PutU32(Dib.Info, 0);
  PutU32(Dib.Info, static_cast<uint32_t>(Table.size()));
  PutU32(Dib.Info, 0);
  if (BitCount == 16) {
    PutU32(Dib.Info, 0xF800);
    PutU32(Dib.Info, 0x07E0);
    PutU32(Dib.Info, 0x001F);
  }
  for (const RGBQUAD& Q : Table) {
    Dib.Info.push_back(Q.rgbBlue);
    Dib.Info.push_back(Q.rgbGreen);
    Dib.Info.push_back(Q.rgbRed);
    Dib.Info.push_back(0);
  }

  // The zero fill is needed: the 1- and 4-bit cases OR their pixels into the bytes, and row
  // padding is not written otherwise.
  Dib.Bits.assign(Stride * H, 0);
  // One matcher serves all rows, so each distinct colour is searched for in the table only once.
  TPaletteMatcher Matcher(Table);
  for (int Row = 0; Row < H; ++Row) {
    const QRgb* Src = reinterpret_cast<const QRgb*>(Source.constScanLine(H - 1 - Row));
    Byte* Dst = Dib.Bits.data() + Row * Stride;
    // Direct colours, the common case, in loops of their own: blue, green, red (and a zero).
    if (BitCount == 24) {
      PackBgrRow(Src, Dst, W);
      continue;
    }
    if (BitCount == 32) {
      for (int X = 0; X < W; ++X) {
        const uint32_t Word = Src[X] & 0x00FFFFFFu;
        std::memcpy(Dst + 4 * X, &Word, sizeof Word);
      }
      continue;
    }
    for (int X = 0; X < W; ++X) {
      const QRgb C = Src[X];
      switch (BitCount) {
        case 1:
          // Pixel 10 sets 0x80 >> 2 = 0x20 in byte 1, the mirror of the shift in DecodeRow.
          if (Matcher.Index(C) & 1) Dst[X >> 3] |= static_cast<Byte>(0x80 >> (X & 7));
          break;
        case 4:
          Dst[X >> 1] |= static_cast<Byte>(Matcher.Index(C) << ((X & 1) ? 0 : 4));
          break;
        case 8:
          Dst[X] = static_cast<Byte>(Matcher.Index(C));
          break;
        case 15: {
          // Red goes to the top: full red is 31 << 10 = 0x7C00, matching the masks ParseInfo
          // assumes for BI_RGB.
          const uint32_t V = (ReduceChannel(qRed(C), 5) << 10) | (ReduceChannel(qGreen(C), 5) << 5) |
                             ReduceChannel(qBlue(C), 5);
          Dst[2 * X] = static_cast<Byte>(V);
          Dst[2 * X + 1] = static_cast<Byte>(V >> 8);
          break;
        }
        case 16: {
          // Green has six bits here, so full green is 63 << 5 = 0x07E0, the second mask written
          // above.
          const uint32_t V = (ReduceChannel(qRed(C), 5) << 11) | (ReduceChannel(qGreen(C), 6) << 5) |
                             ReduceChannel(qBlue(C), 5);
          Dst[2 * X] = static_cast<Byte>(V);
          Dst[2 * X + 1] = static_cast<Byte>(V >> 8);
          break;
        }
      }
    }
  }
  return Dib;
}

std::vector<Byte> EncodeBmpFile(const QImage& Image, Word BitCount, const std::vector<RGBQUAD>& Palette) {
  const TEncodedDib Dib = EncodeDib(Image, BitCount, Palette);
  std::vector<Byte> File;
  File.reserve(FileHeaderSize + Dib.Info.size() + Dib.Bits.size());
  File.push_back('B');
  File.push_back('M');
  PutU32(File, static_cast<uint32_t>(FileHeaderSize + Dib.Info.size() + Dib.Bits.size()));
  PutU32(File, 0);
  // The pixel offset that DecodeBmpFile reads at byte 10. With a 256-entry table it is 14 + 40 +
  // 1024 = 1078.
  PutU32(File, static_cast<uint32_t>(FileHeaderSize + Dib.Info.size()));
  File.insert(File.end(), Dib.Info.begin(), Dib.Info.end());
  File.insert(File.end(), Dib.Bits.begin(), Dib.Bits.end());
  return File;
}

// The palettes are built on the first call and live until the program ends, so the returned
// reference stays valid. A depth other than 1, 4 or 8 gives an empty palette.
const std::vector<RGBQUAD>& StandardPalette(Word BitCount) {
  static const std::vector<RGBQUAD> Mono = {Quad(0, 0, 0), Quad(255, 255, 255)};
  static const std::vector<RGBQUAD> Vga = MakeVgaPalette();
  static const std::vector<RGBQUAD> Halftone = MakeHalftonePalette();
  static const std::vector<RGBQUAD> None;
  switch (BitCount) {
    case 1: return Mono;
    case 4: return Vga;
    case 8: return Halftone;
    default: return None;
  }
}

// Returns -1 for an empty palette. The strict comparison keeps the first of equally near entries,
// so black in the halftone palette is 0 and not the cube's copy at 10.
int NearestPaletteIndex(const std::vector<RGBQUAD>& Palette, COLORREF Color) {
  const int R = GetRValue(Color), G = GetGValue(Color), B = GetBValue(Color);
  int Best = -1, BestDistance = std::numeric_limits<int>::max();
  for (size_t I = 0; I < Palette.size(); ++I) {
    const int D = Distance(Palette[I], R, G, B);
    if (D < BestDistance) {
      Best = static_cast<int>(I);
      BestDistance = D;
      if (D == 0) break;
    }
  }
  return Best;
}

TPaletteMatcher::TPaletteMatcher(const std::vector<RGBQUAD>& Palette) : FPalette(Palette) {}

// Alpha is forced to 255 in the key, so colours that differ only in alpha share one cache entry.
// The cache is changed without a lock, so a matcher must not be used by two threads at once.
int TPaletteMatcher::Index(QRgb Color) {
  const QRgb Key = Color | 0xFF000000u;
  const auto Found = FCache.find(Key);
  if (Found != FCache.end()) return Found->second;
  const int Index = NearestPaletteIndex(FPalette, RGB(qRed(Key), qGreen(Key), qBlue(Key)));
  FCache.emplace(Key, Index);
  return Index;
}

QRgb TPaletteMatcher::Nearest(QRgb Color) {
  const int I = Index(Color);
  // With an empty palette the colour comes back unchanged, alpha included; a matched colour is
  // always opaque.
  if (I < 0) return Color;
  const RGBQUAD& Q = FPalette[static_cast<size_t>(I)];
  return qRgb(Q.rgbRed, Q.rgbGreen, Q.rgbBlue);
}

// Shows a colour as it would look after storage at the given depths: 128 in five bits becomes 16,
// which widens to 132, while eight bits leave a value as it is. The result is opaque.
QRgb QuantizeRgb(QRgb Color, int RedBits, int GreenBits, int BlueBits) {
  return qRgb(ExpandChannel(ReduceChannel(qRed(Color), RedBits), RedBits),
              ExpandChannel(ReduceChannel(qGreen(Color), GreenBits), GreenBits),
              ExpandChannel(ReduceChannel(qBlue(Color), BlueBits), BlueBits));
}
