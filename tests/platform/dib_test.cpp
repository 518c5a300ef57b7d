/*
 * Checks the reading and writing of device-independent bitmaps, both as bare header and pixel
 * blocks and as whole BMP files. Small helpers build headers, colour tables and pixel data byte by
 * byte, so the decoders are tested against bytes that the encoders had no part in. Other tests
 * send a picture through an encoder and back and compare pixels. A failed decode shows as a null
 * image with a message, while the encoder throws for a depth it does not support. The malformed
 * cases each spoil one thing in otherwise plausible data.
 */
#include <qd/dib.h>

#include <gtest/gtest.h>

#include <cstring>

#include <qd/graphics.h>
#include <qd/sysutils.h>
#include "scopedlimit.h"
#include "simdlevels.h"

namespace {

// Writes the low byte first whatever the host's byte order: 0x07E0 becomes E0 07.
void Put16(std::vector<Byte>& Out, uint32_t V) {
  for (int I = 0; I < 2; ++I) Out.push_back(static_cast<Byte>(V >> (8 * I)));
}
void Put32(std::vector<Byte>& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<Byte>(V >> (8 * I)));
}

// A 40-byte bitmap-info header written byte by byte, as files and metafile records hold it.
std::vector<Byte> InfoHeader(int32_t Width, int32_t Height, uint16_t Bits, uint32_t Compression = BI_RGB,
                             uint32_t ClrUsed = 0, uint32_t SizeImage = 0) {
  // The fields must be appended in exactly this order, since later tests patch them by offset.
  // Colour tables and masks are put directly behind the 40 bytes by the caller.
  std::vector<Byte> H;
  Put32(H, 40);
  Put32(H, static_cast<uint32_t>(Width));
  // A negative height, meaning rows from the top down, goes in as two's complement: -2 becomes FE
  // FF FF FF.
  Put32(H, static_cast<uint32_t>(Height));
  Put16(H, 1);
  Put16(H, Bits);
  Put32(H, Compression);
  Put32(H, SizeImage);
  Put32(H, 0);
  Put32(H, 0);
  Put32(H, ClrUsed);
  Put32(H, 0);
  return H;
}

// Colour table entries hold blue first and end in a zero byte, while the arguments come in the
// usual red, green, blue order.
void PutColor(std::vector<Byte>& Out, Byte R, Byte G, Byte B) {
  Out.insert(Out.end(), {B, G, R, 0});
}

// For data that must decode: a null image fails the test with the decoder's message, and a valid
// image must leave that message empty. The failure does not stop the test, so the caller may still
// get a null image.
QImage Decode(const std::vector<Byte>& Info, const std::vector<Byte>& Bits, UINT Usage = DIB_RGB_COLORS) {
  std::u16string Error;
  QImage Image = DecodeDib(Info.data(), Info.size(), Bits.data(), Bits.size(), Usage, Error);
  EXPECT_FALSE(Image.isNull()) << QString::fromStdU16String(Error).toStdString();
  EXPECT_TRUE(Image.isNull() || Error.empty());
  return Image;
}

// Forces the alpha byte to opaque, as qRgb makes it, so comparisons look at colour alone.
QRgb At(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) | 0xFF000000u; }

// A small picture of distinct colours, each one a colour the given depth holds.
QImage TestPattern(Word BitCount) {
  std::vector<QRgb> Colors;
  // Depths with a palette take their colours from the standard one, so each pixel has an exact
  // index and a round trip loses nothing.
  if (BitCount <= 8) {
    for (const RGBQUAD& Q : StandardPalette(BitCount)) Colors.push_back(qRgb(Q.rgbRed, Q.rgbGreen, Q.rgbBlue));
  } else {
    // The last two colours are not exact at 15 or 16 bits, so the list is rounded to the depth's
    // own steps first; otherwise the round trip would differ through rounding alone.
    for (QRgb C : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255),
                   qRgb(0, 0, 0), qRgb(18, 200, 97), qRgb(250, 128, 3)})
      Colors.push_back(BitCount == 15 ? QuantizeRgb(C, 5, 5, 5) : BitCount == 16 ? QuantizeRgb(C, 5, 6, 5) : C);
  }
  QImage Image(13, 5, QImage::Format_RGB32);  // an odd width exercises row padding
  // Each row starts three colours further on than the one above, so neighbouring rows differ and a
  // row read from the wrong place is noticed.
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) Image.setPixel(X, Y, Colors[(X + 3 * Y) % Colors.size()]);
  return Image;
}

}  // namespace

TEST(DibColorTableSize, CountsEntriesMasksAndOptionalTables) {
  // With no count given, a table has two to the power of the depth entries: 16 * 4 = 64 bytes for
  // 4 bits. Palette indexes take two bytes each, so 8 bits need 256 * 2 = 512. Bit fields add
  // three masks of four bytes, and a 24-bit image has a table only if it names a count.
  struct Case {
    Word Bits;
    DWORD Compression, ClrUsed;
    UINT Usage;
    size_t Expected;
  } Cases[] = {
      {1, BI_RGB, 0, DIB_RGB_COLORS, 8},     {4, BI_RGB, 0, DIB_RGB_COLORS, 64},
      {4, BI_RLE4, 5, DIB_RGB_COLORS, 20},   {8, BI_RGB, 0, DIB_PAL_COLORS, 512},
      {24, BI_RGB, 0, DIB_RGB_COLORS, 0},    {24, BI_RGB, 3, DIB_RGB_COLORS, 12},
      {16, BI_BITFIELDS, 0, DIB_RGB_COLORS, 12}, {32, BI_RGB, 0, DIB_RGB_COLORS, 0},
  };
  for (const Case& C : Cases) {
    BITMAPINFOHEADER H;
    H.biBitCount = C.Bits;
    H.biCompression = C.Compression;
    H.biClrUsed = C.ClrUsed;
    EXPECT_EQ(DibColorTableSize(H, C.Usage), C.Expected) << C.Bits << " bits, " << C.ClrUsed << " used";
  }
  // Rows are rounded up to four bytes: 13 pixels of 1 bit need 2 bytes and take 4, 13 of 24 bits
  // need 39 and take 40, and 3 of 16 bits need 6 and take 8.
  EXPECT_EQ(DibRowStride(13, 1), 4u);
  EXPECT_EQ(DibRowStride(13, 24), 40u);
  EXPECT_EQ(DibRowStride(3, 16), 8u);
}

TEST(StandardPalette, HoldsThePlatformsColoursInOrder) {
  ASSERT_EQ(StandardPalette(1).size(), 2u);
  ASSERT_EQ(StandardPalette(4).size(), 16u);
  ASSERT_EQ(StandardPalette(8).size(), 256u);
  // Depths above 8 bits store colours directly and have no palette.
  EXPECT_TRUE(StandardPalette(24).empty());
  const auto Rgb = [](const RGBQUAD& Q) { return RGB(Q.rgbRed, Q.rgbGreen, Q.rgbBlue); };
  const std::vector<RGBQUAD>& Vga = StandardPalette(4);
  const COLORREF VgaOrder[] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clSilver,
                               clGray,  clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
  for (int I = 0; I < 16; ++I) EXPECT_EQ(Rgb(Vga[I]), VgaOrder[I]) << "index " << I;
  const std::vector<RGBQUAD>& Halftone = StandardPalette(8);
  // The sixteen basic colours are split in the 256-entry palette: the first eight sit at the start
  // and the other eight at the end, so grey, index 8 among sixteen, is 248 here.
  for (int I = 0; I < 8; ++I) EXPECT_EQ(Rgb(Halftone[I]), VgaOrder[I]) << "index " << I;
  EXPECT_EQ(Rgb(Halftone[248]), clGray);
  EXPECT_EQ(Rgb(Halftone[249]), clRed);
  EXPECT_EQ(Rgb(Halftone[255]), clWhite);
  EXPECT_NE(NearestPaletteIndex(Halftone, RGB(51, 102, 153)), -1);
  // The colour must be present exactly, not just approximated, so the nearest entry has to equal
  // what was asked for.
  EXPECT_EQ(Rgb(Halftone[NearestPaletteIndex(Halftone, RGB(51, 102, 153))]), RGB(51, 102, 153));
}

TEST(NearestPaletteIndex, PicksTheClosestAndTheFirstOfEquals) {
  const std::vector<RGBQUAD>& Vga = StandardPalette(4);
  EXPECT_EQ(NearestPaletteIndex(Vga, RGB(250, 10, 5)), 9);      // red
  // Each channel is 28 away from grey at 128 but 100 away from black.
  EXPECT_EQ(NearestPaletteIndex(Vga, RGB(100, 100, 100)), 8);   // grey
  // A close call: 220 is 28 above silver's 192 and 35 below white's 255.
  EXPECT_EQ(NearestPaletteIndex(Vga, RGB(220, 220, 220)), 7);   // silver
  // Pure red differs from black in one channel and from white in two, so it becomes black; yellow
  // is the other way round.
  EXPECT_EQ(NearestPaletteIndex(StandardPalette(1), RGB(255, 0, 0)), 0);
  EXPECT_EQ(NearestPaletteIndex(StandardPalette(1), RGB(255, 255, 0)), 1);
  // Both entries are red, since the fields run blue, green, red. The lower index has to win so
  // that encoding gives the same bytes each time.
  const std::vector<RGBQUAD> Twice = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 0, 255, 0}};
  EXPECT_EQ(NearestPaletteIndex(Twice, RGB(255, 0, 0)), 0);
  // With no entries there is no nearest one; -1 must be checked for before it is used as an index.
  EXPECT_EQ(NearestPaletteIndex({}, RGB(1, 2, 3)), -1);
}

TEST(QuantizeRgb, KeepsTheEndsAndIsStable) {
  EXPECT_EQ(QuantizeRgb(qRgb(255, 255, 255), 5, 5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(QuantizeRgb(qRgb(0, 0, 0), 5, 6, 5), qRgb(0, 0, 0));
  const QRgb Once = QuantizeRgb(qRgb(18, 200, 97), 5, 6, 5);
  EXPECT_NE(Once, qRgb(18, 200, 97));
  // Rounding a colour that is already rounded must not move it again. TestPattern depends on this
  // for its 15-bit and 16-bit pictures.
  EXPECT_EQ(QuantizeRgb(Once, 5, 6, 5), Once);
}

TEST(BmpFile, RoundTripKeepsSizeColoursAndDepth) {
  // 15 and 16 are separate depths here, with 5 and 6 bits of green, and the decoder has to report
  // which one it found.
  for (Word Bits : {Word(1), Word(4), Word(8), Word(15), Word(16), Word(24), Word(32)}) {
    SCOPED_TRACE(Bits);
    const QImage Source = TestPattern(Bits);
    const std::vector<Byte> File = EncodeBmpFile(Source, Bits);
    std::u16string Error;
    Word ReadBits = 0;
    std::vector<RGBQUAD> Palette;
    const QImage Image = DecodeBmpFile(File.data(), File.size(), Error, &ReadBits, &Palette);
    // Stops this test on a null image, since the size and pixel comparisons below would mean
    // nothing.
    ASSERT_FALSE(Image.isNull()) << QString::fromStdU16String(Error).toStdString();
    EXPECT_EQ(ReadBits, Bits);
    // The palette comes back at full length, 2, 16 or 256 entries, even if the picture uses fewer
    // colours, and empty for direct-colour depths.
    EXPECT_EQ(Palette.size(), Bits <= 8 ? size_t{1} << Bits : 0u);
    ASSERT_EQ(Image.size(), Source.size());
    for (int Y = 0; Y < Source.height(); ++Y)
      for (int X = 0; X < Source.width(); ++X)
        ASSERT_EQ(At(Image, X, Y), At(Source, X, Y)) << "pixel " << X << ", " << Y;
  }
}

TEST(BmpFile, EncodingMapsColoursToTheNearestEntryOfTheGivenPalette) {
  QImage Source(2, 1, QImage::Format_RGB32);
  Source.setPixel(0, 0, qRgb(250, 20, 20));
  Source.setPixel(1, 0, qRgb(10, 10, 200));
  const std::vector<RGBQUAD> Palette = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}};  // red, blue
  const std::vector<Byte> File = EncodeBmpFile(Source, 1, Palette);
  std::u16string Error;
  // The depth and palette outputs are optional; here neither is asked for.
  const QImage Image = DecodeBmpFile(File.data(), File.size(), Error, nullptr);
  ASSERT_FALSE(Image.isNull());
  EXPECT_EQ(At(Image, 0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(At(Image, 1, 0), qRgb(0, 0, 255));
}

TEST(BmpFile, HeaderFieldsFollowTheFileFormat) {
  const std::vector<Byte> File = EncodeBmpFile(TestPattern(8), 8);
  // Copies the bytes instead of casting a pointer, because offsets such as 2 and 10 are not
  // multiples of four.
  auto U32 = [&](size_t At) {
    uint32_t V;
    std::memcpy(&V, File.data() + At, 4);
    return V;
  };
  EXPECT_EQ(File[0], 'B');
  EXPECT_EQ(File[1], 'M');
  EXPECT_EQ(U32(2), File.size());
  // Pixels start after the 14-byte file header, the 40-byte info header and 256 entries of four
  // bytes, at 1078.
  EXPECT_EQ(U32(10), 14u + 40u + 1024u);
  EXPECT_EQ(U32(14), 40u);
  EXPECT_EQ(U32(18), 13u);
  EXPECT_EQ(U32(22), 5u);  // positive: bottom-up rows
  // The count of colours used is at 14 + 32 = 46 and is written out even though a full table could
  // be left implied by 0.
  EXPECT_EQ(U32(46), 256u);
  EXPECT_THROW(EncodeBmpFile(TestPattern(24), 12), EInvalidGraphic);
}

TEST(DecodeDib, TopDownRowsAndBottomUpRows) {
  std::vector<Byte> Bits;
  for (QRgb C : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {  // two rows of one pixel, padded to four bytes
    Bits.insert(Bits.end(), {static_cast<Byte>(qBlue(C)), static_cast<Byte>(qGreen(C)), static_cast<Byte>(qRed(C)), 0});
  }
  // The red row comes first in the data, so it is the lower row with a positive height and the
  // upper one with a negative height.
  const QImage BottomUp = Decode(InfoHeader(1, 2, 24), Bits);
  EXPECT_EQ(At(BottomUp, 0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(At(BottomUp, 0, 1), qRgb(255, 0, 0));
  const QImage TopDown = Decode(InfoHeader(1, -2, 24), Bits);
  EXPECT_EQ(At(TopDown, 0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(At(TopDown, 0, 1), qRgb(0, 0, 255));
}

// Direct-colour rows are blue, green, red per pixel (and a zero with 32 bits), rows padded to
// four bytes; a row that ends exactly where the data ends is read to its last pixel, not past.
// Widths below, at and beyond the groups of four pixels rows are converted in, with every
// remainder, on every SIMD path.
TEST(Dib, DirectColourRowsByteByByte) {
  const QRgb Colors[] = {qRgb(1, 2, 3), qRgb(40, 50, 60), qRgb(255, 0, 128), qRgb(7, 8, 9),
                         qRgb(200, 100, 0)};
  for (const TSimdLevel Level : qdtest::SimdLevels)
    for (const int Width : {1, 4, 5, 6, 7, 8, 9, 10, 33}) {
      // The limit lives for one pass of the loop, so both the encoding and the decoding in it run
      // at the same level.
      const qdtest::TSimdLimit Limit(Level);
      SCOPED_TRACE(qdtest::NameOf(Level));
      QImage Image(Width, 2, QImage::Format_RGB32);
      // Five colours shifted by one in the second row keep the two rows different and stop the
      // pattern from lining up with groups of four pixels.
      for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < Width; ++X) Image.setPixel(X, Y, Colors[(X + Y) % 5]);
      for (const Word Bits : {Word(24), Word(32)}) {
        SCOPED_TRACE(testing::Message() << Bits << " bits, width " << Width);
        const TEncodedDib Dib = EncodeDib(Image, Bits);
        const size_t Stride = DibRowStride(Width, Bits);
        ASSERT_EQ(Dib.Bits.size(), 2 * Stride);
        std::vector<Byte> Expected;
        // The expected bytes start with row 1, as the positive height used for reading means that
        // the bottom row is stored first.
        for (int Y = 1; Y >= 0; --Y) {
          for (int X = 0; X < Width; ++X) {
            const QRgb C = Colors[(X + Y) % 5];
            Expected.insert(Expected.end(), {static_cast<Byte>(qBlue(C)), static_cast<Byte>(qGreen(C)),
                                             static_cast<Byte>(qRed(C))});
            if (Bits == 32) Expected.push_back(0);
          }
          // Fills the row with zeros up to the stride: 5 pixels of 24 bits are 15 bytes and get
          // one more, while 4 pixels are 12 bytes and get none.
          Expected.resize(Expected.size() + Stride - Width * Bits / 8, 0);
        }
        EXPECT_EQ(Dib.Bits, Expected);
        // Read back from a buffer of exactly the pixel data.
        const QImage Read = Decode(InfoHeader(Width, 2, Bits), Expected);
        // Compared without the alpha mask of At, so pixels must read as opaque even though the
        // fourth byte of the 32-bit data is zero.
        for (int Y = 0; Y < 2; ++Y)
          for (int X = 0; X < Width; ++X)
            EXPECT_EQ(Read.pixel(X, Y), Colors[(X + Y) % 5]) << "pixel " << X << ", " << Y;
      }
    }
}

TEST(DecodeDib, BitFieldMasks) {
  std::vector<Byte> Info = InfoHeader(2, 1, 16, BI_BITFIELDS);
  Put32(Info, 0xF800);
  Put32(Info, 0x07E0);
  Put32(Info, 0x001F);
  std::vector<Byte> Bits;
  // A field with all its bits set has to become 255: five bits of red hold 31, and just shifting
  // them up would give 248.
  Put16(Bits, 0xF800);  // full red
  Put16(Bits, 0x07E0);  // full green
  const QImage Image = Decode(Info, Bits);
  EXPECT_EQ(At(Image, 0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(At(Image, 1, 0), qRgb(0, 255, 0));

  std::vector<Byte> Info32 = InfoHeader(1, 1, 32, BI_BITFIELDS);
  Put32(Info32, 0x000000FF);  // red in the low byte
  Put32(Info32, 0x0000FF00);
  Put32(Info32, 0x00FF0000);
  std::vector<Byte> Bits32;
  // The masks put red in the lowest byte, so 0x11 is red. Read in the default order it would be
  // taken for blue.
  Put32(Bits32, 0x00332211);
  EXPECT_EQ(At(Decode(Info32, Bits32), 0, 0), qRgb(0x11, 0x22, 0x33));
}

TEST(DecodeDib, ShortColourTableAndPaletteIndexes) {
  std::vector<Byte> Info = InfoHeader(3, 1, 4, BI_RGB, 2);
  PutColor(Info, 10, 20, 30);
  PutColor(Info, 200, 100, 0);
  // The high half of a byte is the left pixel, so 0x01 holds indexes 0 and 1 and 0x50 starts with
  // 5. The table has two entries, and an index past it reads as black instead of failing.
  const QImage Image = Decode(Info, {0x01, 0x50, 0, 0});  // indexes 0, 1, 5 (beyond the table)
  EXPECT_EQ(At(Image, 0, 0), qRgb(10, 20, 30));
  EXPECT_EQ(At(Image, 1, 0), qRgb(200, 100, 0));
  EXPECT_EQ(At(Image, 2, 0), qRgb(0, 0, 0));

  // With palette colours the table holds 16-bit indexes, not colours: pixel value 0 picks the
  // first entry, that entry says 249, and the halftone palette gives red there.
  std::vector<Byte> PalInfo = InfoHeader(1, 1, 8, BI_RGB, 1);
  Put16(PalInfo, 249);  // the halftone palette's red
  EXPECT_EQ(At(Decode(PalInfo, {0, 0, 0, 0}, DIB_PAL_COLORS), 0, 0), qRgb(255, 0, 0));
}

TEST(DecodeDib, RunLengthEncodings) {
  std::vector<Byte> Info = InfoHeader(4, 2, 8, BI_RLE8, 3);
  PutColor(Info, 0, 0, 0);
  PutColor(Info, 255, 0, 0);
  PutColor(Info, 0, 0, 255);
  // Bottom row: two red, then literal blue, red; end of line; top row: delta to x 3, one blue.
  const std::vector<Byte> Bits = {2, 1, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 3, 0, 1, 2, 0, 1};
  const QImage Image = Decode(Info, Bits);
  EXPECT_EQ(At(Image, 0, 1), qRgb(255, 0, 0));
  EXPECT_EQ(At(Image, 1, 1), qRgb(255, 0, 0));
  EXPECT_EQ(At(Image, 2, 1), qRgb(0, 0, 255));
  EXPECT_EQ(At(Image, 3, 1), qRgb(255, 0, 0));
  // Had the surplus index of the literal run spilled over, this pixel would be blue.
  EXPECT_EQ(At(Image, 0, 0), qRgb(0, 0, 0));  // skipped pixels keep colour 0
  EXPECT_EQ(At(Image, 3, 0), qRgb(0, 0, 255));

  std::vector<Byte> Info4 = InfoHeader(5, 1, 4, BI_RLE4, 2);
  PutColor(Info4, 0, 255, 0);
  PutColor(Info4, 0, 0, 255);
  // A run of two pixels alternating 0, 1; then a literal run of three: 1, 0, 1; end of bitmap.
  const QImage Image4 = Decode(Info4, {2, 0x01, 0, 3, 0x10, 0x10, 0, 1});
  // The literal run takes its indexes from the half-bytes of 0x10 0x10 and ignores the fourth one;
  // two bytes are already even, so no padding follows.
  const QRgb Expected[] = {qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(0, 0, 255)};
  for (int X = 0; X < 5; ++X) EXPECT_EQ(At(Image4, X, 0), Expected[X]) << X;
}

TEST(DecodeDib, RunsLeavingTheBitmapOrTruncatedAreCutOff) {
  std::vector<Byte> Info = InfoHeader(2, 2, 8, BI_RLE8, 2);
  PutColor(Info, 0, 0, 0);
  PutColor(Info, 255, 255, 255);
  // A run longer than the row, then an end of line and a literal run cut short by the data.
  const QImage Cut = Decode(Info, {200, 1, 0, 0, 0, 5, 1});
  // The run claims 200 pixels in a row of two, so it fills the row and the rest is discarded.
  EXPECT_EQ(At(Cut, 0, 1), qRgb(255, 255, 255));
  EXPECT_EQ(At(Cut, 1, 1), qRgb(255, 255, 255));
  // The literal run claims five indexes with one byte left, and even that one is not drawn. Short
  // run-length data still gives an image, whereas uncompressed pixels cut short are refused in a
  // later test.
  EXPECT_EQ(At(Cut, 0, 0), qRgb(0, 0, 0));
  // A move far above the top ends the bitmap.
  const QImage Moved = Decode(Info, {0, 2, 0, 250, 2, 1});
  // The run after the move would paint two white pixels if it were still read, so a picture of
  // index 0 alone shows that decoding stopped.
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 2; ++X) EXPECT_EQ(At(Moved, X, Y), qRgb(0, 0, 0));
}

TEST(DecodePackedDib, BitsFollowTheColourTable) {
  std::vector<Byte> Packed = InfoHeader(1, 1, 1);
  PutColor(Packed, 0, 0, 0);
  PutColor(Packed, 1, 2, 3);
  // The top bit is the leftmost pixel, so 0x80 selects entry 1.
  Packed.insert(Packed.end(), {0x80, 0, 0, 0});
  std::u16string Error;
  const QImage Image = DecodePackedDib(Packed.data(), Packed.size(), DIB_RGB_COLORS, Error);
  ASSERT_FALSE(Image.isNull());
  EXPECT_EQ(At(Image, 0, 0), qRgb(1, 2, 3));
  // A 1-bit image needs two entries, 8 bytes; only the first is left, so the table runs past the
  // end of the block.
  Packed.resize(40 + 4);  // the colour table cut in half
  EXPECT_TRUE(DecodePackedDib(Packed.data(), Packed.size(), DIB_RGB_COLORS, Error).isNull());
  EXPECT_FALSE(Error.empty());
}

TEST(DecodeDib, MalformedInfoIsRefused) {
  struct Case {
    const char* Name;
    std::vector<Byte> Info;
    // The number of pixel bytes the decoder is told it has, which may be fewer than the shared
    // buffer below really holds.
    size_t BitsSize;
  };
  std::vector<Byte> ShortHeader = InfoHeader(1, 1, 24);
  // Overwrites the low byte of the header's own size field; the block itself stays 40 bytes long.
  ShortHeader[0] = 12;
  std::vector<Byte> LongHeader = InfoHeader(1, 1, 24);
  LongHeader[0] = 124;
  std::vector<Byte> MasksMissing = InfoHeader(1, 1, 16, BI_BITFIELDS);
  Put32(MasksMissing, 0xF800);
  // Some cases sit right at an edge. Four rows of 4 pixels at 24 bits need 4 * 12 = 48 bytes and
  // get 47. The lowest integer has no positive counterpart, so that height cannot simply be
  // negated. A size of 100000 by 100000 needs about 30 billion bytes, more than 32 bits can count.
  const Case Cases[] = {
      {"empty", {}, 4},
      {"header size below 40", ShortHeader, 4},
      {"header longer than the block", LongHeader, 4},
      {"bit count 3", InfoHeader(1, 1, 3), 4},
      {"bit count 0", InfoHeader(1, 1, 0), 4},
      {"RLE8 with 24 bits", InfoHeader(1, 1, 24, BI_RLE8), 4},
      {"bit fields with 8 bits", InfoHeader(1, 1, 8, BI_BITFIELDS), 4},
      {"JPEG compression", InfoHeader(1, 1, 24, BI_JPEG), 4},
      {"unknown compression", InfoHeader(1, 1, 24, 77), 4},
      {"width 0", InfoHeader(0, 1, 24), 4},
      {"negative width", InfoHeader(-5, 1, 24), 4},
      {"height 0", InfoHeader(1, 0, 24), 4},
      {"height of the lowest integer", InfoHeader(1, INT32_MIN, 24), 4},
      {"huge size", InfoHeader(100000, 100000, 24), 1 << 20},
      {"huge top-down size", InfoHeader(1 << 20, -(1 << 20), 1), 1 << 20},
      {"colour table missing", InfoHeader(1, 1, 8), 4},
      {"colour masks cut short", MasksMissing, 4},
      {"top-down RLE", InfoHeader(1, -1, 8, BI_RLE8, 1), 4},
      {"pixels cut short", InfoHeader(4, 4, 24), 47},
  };
  // As large as the biggest BitsSize in the table, so what a case claims to have is really there
  // to read.
  const std::vector<Byte> Bits(1 << 20, 0);
  for (const Case& C : Cases) {
    std::u16string Error;
    const QImage Image = DecodeDib(C.Info.data(), C.Info.size(), Bits.data(), C.BitsSize, DIB_RGB_COLORS, Error);
    EXPECT_TRUE(Image.isNull()) << C.Name;
    // Finding the prefix at position 0 means the message starts with it; the wording after it is
    // left open.
    EXPECT_EQ(Error.rfind(u"Bitmap image is not valid: ", 0), 0u) << C.Name;
  }
}

// A run-length bitmap that claims 8192 x 8192 pixels (256 MiB as 32-bit pixels) in a few bytes
// of runs is refused before its pixels are allocated, when decoded and when drawn straight
// through a device context, which shows nothing of it.
TEST(DecodeDib, RunLengthBitmapsLargerThanTheirDataAreRefused) {
  std::vector<Byte> Info = InfoHeader(8192, 8192, 8, BI_RLE8, 2);
  PutColor(Info, 0, 0, 0);
  PutColor(Info, 255, 255, 255);
  std::vector<Byte> Bits;
  // Forty runs of 255 pixels cover 10200 of the 67 million claimed. They take 80 bytes, and the
  // end mark below brings the data to the 82 named in the message.
  for (int Run = 0; Run < 40; ++Run) Bits.insert(Bits.end(), {255, 0});
  Bits.insert(Bits.end(), {0, 1});
  std::u16string Error;
  EXPECT_TRUE(DecodeDib(Info.data(), Info.size(), Bits.data(), Bits.size(), DIB_RGB_COLORS, Error).isNull());
  EXPECT_EQ(Error, u"Bitmap image is not valid: the run-length bitmap of 8192 x 8192 pixels is too "
                   u"large for its 82 bytes of data");

  // The page is painted red first, so a stray black or white pixel from the refused bitmap would
  // stand out.
  TBitmap Page(60, 40);
  Page.GetCanvas()->GetBrush()->SetColor(clRed);
  Page.GetCanvas()->FillRect(Rect(0, 0, 60, 40));
  // Header, colour table and runs lie in one block here, with the pixel pointer set just behind
  // the table.
  std::vector<Byte> Block = Info;
  Block.insert(Block.end(), Bits.begin(), Bits.end());
  EXPECT_EQ(StretchDIBits(Page.GetCanvas()->GetHandle(), 0, 0, 60, 40, 0, 0, 8192, 8192,
                          Block.data() + Info.size(), reinterpret_cast<const BITMAPINFO*>(Block.data()),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
  for (const QPoint P : {QPoint(0, 0), QPoint(30, 20), QPoint(59, 39)})
    EXPECT_EQ(At(Page.Image(), P.x(), P.y()), qRgb(255, 0, 0)) << P.x() << "," << P.y();
}

// A bitmap of more pixels than the limit on pixels of an image is refused with the limit's
// name; one at the limit decodes.
TEST(DecodeDib, BitmapsBeyondThePixelLimitAreRefusedNamingIt) {
  const qdtest::TScopedLimit Limit(rlImagePixels, 12);
  // Enough data for both bitmaps: 3 rows of 12 bytes are 36, and one row of 13 pixels is padded to
  // 40. The refusal can then come only from the pixel count.
  const std::vector<Byte> Bits(64, 0x80);
  std::u16string Error;
  const std::vector<Byte> AtLimit = InfoHeader(4, 3, 24), Beyond = InfoHeader(13, 1, 24);
  const QImage Image = DecodeDib(AtLimit.data(), AtLimit.size(), Bits.data(), Bits.size(), DIB_RGB_COLORS, Error);
  ASSERT_FALSE(Image.isNull());
  EXPECT_EQ(At(Image, 3, 2), qRgb(128, 128, 128));
  EXPECT_TRUE(DecodeDib(Beyond.data(), Beyond.size(), Bits.data(), Bits.size(), DIB_RGB_COLORS, Error).isNull());
  EXPECT_EQ(Error, u"Bitmap image is not valid: the bitmap would have 13 x 1 = 13 pixels, more than "
                   u"the limit of 12 pixels of an image; raise it with QD_LIMIT_IMAGE_PIXELS=N");
}

TEST(DecodeBmpFile, MalformedFilesAreRefused) {
  const std::vector<Byte> Good = EncodeBmpFile(TestPattern(8), 8);
  // Gives a copy of the good file with the four bytes at one offset replaced, so each case differs
  // from a readable file in a single field.
  auto With = [&](size_t At, uint32_t Value) {
    std::vector<Byte> F = Good;
    std::memcpy(F.data() + At, &Value, 4);
    return F;
  };
  // A row of 13 pixels is padded to 16 bytes, so the three bytes removed are only padding of the
  // last row; the file is refused all the same.
  std::vector<Byte> Truncated(Good.begin(), Good.end() - 3);
  // 30 bytes hold the file header and just 16 of the info header's 40.
  std::vector<Byte> HeaderOnly(Good.begin(), Good.begin() + 30);
  std::vector<Byte> NotBm = Good;
  NotBm[0] = 'X';
  // Offset 34 is the size of the pixel data, and offset 30, changed next, is the compression. The
  // claimed size must be checked against the file before any run is read.
  std::vector<Byte> RleTooLong = With(34, 0x7FFFFFFFu);
  RleTooLong[30] = BI_RLE8;
  // The pixel offsets probe different borders: 20 falls within the 54 bytes of headers, and 154
  // lies beyond them but inside the 1024-byte colour table. The huge height gives 2^28 rows of 16
  // bytes, exactly 2^32, which would wrap to 0 in 32-bit arithmetic and look as if it fitted.
  const struct Case {
    const char* Name;
    std::vector<Byte> File;
  } Cases[] = {
      {"truncated pixels", Truncated},
      {"only part of the headers", HeaderOnly},
      {"no BM signature", NotBm},
      {"pixel offset beyond the end", With(10, static_cast<uint32_t>(Good.size() + 1))},
      {"pixel offset of 2^32 - 1", With(10, 0xFFFFFFFFu)},
      {"pixel offset inside the headers", With(10, 20)},
      {"pixel offset cutting the colour table", With(10, 14 + 40 + 100)},
      {"width 2^31 - 1", With(18, 0x7FFFFFFFu)},
      {"height -2^31", With(22, 0x80000000u)},
      {"huge height", With(22, 0x10000000u)},
      {"colour count of 2^32 - 1", With(46, 0xFFFFFFFFu)},
      {"RLE data longer than the file", RleTooLong},
  };
  for (const Case& C : Cases) {
    std::u16string Error;
    const QImage Image = DecodeBmpFile(C.File.data(), C.File.size(), Error, nullptr);
    EXPECT_TRUE(Image.isNull()) << C.Name;
    // Only the presence of a message is required, since the causes differ from case to case.
    EXPECT_FALSE(Error.empty()) << C.Name;
  }
}
