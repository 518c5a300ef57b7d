/*
 * Drives the JPEG encoder and decoder through small wrappers that hand over byte vectors and
 * QImages, mostly on synthetic pictures of coloured blocks whose expected pixels are known. Round
 * trips come first, then header fields and the pixel limit, then damaged or cut datastreams, then
 * decoding of a rectangle, and last files from a shared folder that may be absent. Where structure
 * matters, the tests parse the written segments themselves instead of relying on the decoder. For
 * bad input the contract is the same throughout: either an image comes back, with damage counted
 * in TJPEGWarnings, or EInvalidGraphic is raised.
 */
#include <qd/jpegcodec.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include <qd/sysutils.h>
#include "jpegtesting.h"
#include "scopedlimit.h"

using namespace jpegtesting;

namespace {

// Quality goes through unchanged, so tests can hand the encoder values outside 1 .. 100.
std::vector<uint8_t> Encode(const QImage& Image, int Quality, bool Progressive = false,
                            bool Grayscale = false) {
  return EncodeJPEG(Image, TJPEGEncodeOptions{Quality, Progressive, Grayscale});
}

// With Warnings left null a damaged file can still return an image without the test noticing, so
// tests that care about damage pass a struct and check its Count.
QImage Decode(const std::vector<uint8_t>& Data, TJPEGWarnings* Warnings = nullptr,
              bool Grayscale = false) {
  return DecodeJPEG(Data.data(), Data.size(), Grayscale, Warnings);
}

// The EInvalidGraphic message that decoding Data raises, or "no error".
std::string DecodeError(const std::vector<uint8_t>& Data) {
  // Only EInvalidGraphic becomes text. An exception of another type leaves this function and fails
  // the calling test, which is how the tests notice a wrong error type.
  try {
    Decode(Data);
  } catch (const EInvalidGraphic& E) {
    return E.what();
  }
  return "no error";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Round trips
// ---------------------------------------------------------------------------------------------

TEST(JPEGCodec, RoundTripKeepsSizeAndBlockColours) {
  const QImage Blocks = ColourBlocks(320, 200);
  for (bool Progressive : {false, true}) {
    SCOPED_TRACE(Progressive ? "progressive" : "baseline");
    const std::vector<uint8_t> Data = Encode(Blocks, 80, Progressive);
    const QImage Decoded = Decode(Data);
    // Fatal on a mismatch, because the block check that follows reads pixels at places that assume
    // this size.
    ASSERT_EQ(Decoded.size(), Blocks.size());
    ExpectBlocks(Decoded, 12);
  }
}

TEST(JPEGCodec, WritesBaselineOrProgressiveFrameAsAsked) {
  const QImage Blocks = ColourBlocks(64, 48);
  for (bool Progressive : {false, true}) {
    const auto Frame = FrameSegment(Encode(Blocks, 80, Progressive));
    ASSERT_TRUE(Frame);
    EXPECT_EQ(Frame->Marker, Progressive ? 0xC2 : 0xC0);
    // The payload starts after the segment's length field: one byte of precision, two of height,
    // two of width, then the component count at index 5. Six bytes are therefore needed before
    // that index may be read.
    ASSERT_GE(Frame->Payload.size(), 6u);
    EXPECT_EQ(Frame->Payload[5], 3) << "three components (YCbCr)";
  }
}

TEST(JPEGCodec, ReadsEveryInputFormatOfQImage) {
  const QImage Blocks = ColourBlocks(80, 40);
  for (QImage::Format Format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                QImage::Format_ARGB32_Premultiplied, QImage::Format_Indexed8}) {
    SCOPED_TRACE(Format);
    const QImage Decoded = Decode(Encode(Blocks.convertToFormat(Format), 90));
    ASSERT_EQ(Decoded.size(), Blocks.size());
    // Converting to 256 palette entries already changes the colours before the encoder sees them,
    // so this format gets the looser bound of 40 where the others must keep to 12.
    ExpectBlocks(Decoded, Format == QImage::Format_Indexed8 ? 40 : 12);
  }
}

TEST(JPEGCodec, WritesNoResolutionInTheJFIFHeader) {
  const auto Segments = SegmentsBeforeScan(Encode(ColourBlocks(16, 16), 80));
  ASSERT_FALSE(Segments.empty());
  ASSERT_EQ(Segments[0].Marker, 0xE0);  // APP0, JFIF
  const std::vector<uint8_t>& Jfif = Segments[0].Payload;
  // Twelve bytes cover what is read below: the identifier and its terminating zero at 0 to 4, the
  // version at 5 and 6, the density unit at 7, and two big-endian 16-bit densities at 8 and 10.
  ASSERT_GE(Jfif.size(), 12u);
  EXPECT_EQ(std::string(Jfif.begin(), Jfif.begin() + 4), "JFIF");
  EXPECT_EQ(Jfif[7], 0);                            // density unit: none
  EXPECT_EQ((Jfif[8] << 8 | Jfif[9]), 1);           // aspect 1:1
  EXPECT_EQ((Jfif[10] << 8 | Jfif[11]), 1);
}

// Quality 1 gives the coarsest tables, 100 the finest; both stay 8-bit (baseline) tables, and
// values outside 1 .. 100 are clamped.
TEST(JPEGCodec, QualityIsClampedAndTablesStayBaseline) {
  const QImage Blocks = ColourBlocks(64, 32);
  struct Case {
    // The extremes follow from libjpeg's scaling. Quality 1 multiplies the base tables by 50, so
    // even a base value of 10 becomes 500 and is cut to 255, making smallest and largest equal.
    // Quality 100 scales everything to 0, which is raised to 1. The cases -5 and 500 must give the
    // same as 1 and 100.
    int Quality;
    int Smallest, Largest;  // over the quantisation values written
  } Cases[] = {{-5, 255, 255}, {1, 255, 255}, {100, 1, 1}, {500, 1, 1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Quality);
    const std::vector<uint8_t> Data = Encode(Blocks, C.Quality);
    // Both start outside the range of a byte, so a datastream with no quantisation table fails the
    // comparisons below instead of passing by accident.
    int Smallest = 65536, Largest = -1;
    for (const TSegment& S : SegmentsBeforeScan(Data)) {
      if (S.Marker != 0xDB) continue;
      // One DQT segment may hold several tables. Each 8-bit table takes 65 bytes: one whose high
      // half is the precision and low half the table number, then 64 values. The step of 65 is
      // right only while the precision is 0, which the check inside the loop confirms.
      for (size_t At = 0; At + 65 <= S.Payload.size(); At += 65) {
        EXPECT_EQ(S.Payload[At] >> 4, 0) << "8-bit table";
        for (size_t I = 1; I <= 64; ++I) {
          Smallest = std::min<int>(Smallest, S.Payload[At + I]);
          Largest = std::max<int>(Largest, S.Payload[At + I]);
        }
      }
    }
    EXPECT_EQ(Smallest, C.Smallest);
    EXPECT_EQ(Largest, C.Largest);
    EXPECT_EQ(Decode(Data).size(), Blocks.size());
  }
}

TEST(JPEGCodec, GrayscaleEncodingWritesOneComponent) {
  const std::vector<uint8_t> Data = Encode(ColourBlocks(64, 32), 90, false, true);
  const auto Frame = FrameSegment(Data);
  ASSERT_TRUE(Frame);
  EXPECT_EQ(Frame->Payload[5], 1);
  const QImage Decoded = Decode(Data);
  // The file has a single component, so the decoder has to repeat the luma in all three channels.
  // For red that is 0.299 * 255, about 76.
  const QRgb Red = Decoded.pixel(BlockCentre(0, 64, 32));
  EXPECT_EQ(qRed(Red), qGreen(Red));
  EXPECT_EQ(qGreen(Red), qBlue(Red));
  EXPECT_NEAR(qRed(Red), 76, 6);  // the luma of pure red
}

TEST(JPEGCodec, GrayscaleDecodingGivesGreyPixels) {
  // Here the file keeps its three components and only the decoder is asked for grey, the reverse
  // of the test above.
  const QImage Decoded = Decode(Encode(ColourBlocks(64, 32), 90), nullptr, true);
  for (int I = 0; I < 8; ++I) {
    const QRgb P = Decoded.pixel(BlockCentre(I, 64, 32));
    EXPECT_EQ(qRed(P), qGreen(P));
    EXPECT_EQ(qGreen(P), qBlue(P));
    const QRgb C = BlockColours()[I];
    // The expected grey is the usual luma weighting in integers: pure red gives 255 * 299 / 1000 =
    // 76. The margin of 8 leaves room for coding loss and rounding.
    EXPECT_NEAR(qRed(P), (qRed(C) * 299 + qGreen(C) * 587 + qBlue(C) * 114) / 1000, 8)
        << "block " << I;
  }
}

TEST(JPEGCodec, EmptyImageGivesNoData) {
  // Having nothing to encode is reported by an empty vector, not by an exception. A QImage with
  // one side of zero is null as well, whatever its other side.
  EXPECT_TRUE(Encode(QImage(), 80).empty());
  EXPECT_TRUE(Encode(QImage(0, 10, QImage::Format_RGB32), 80).empty());
}

// ---------------------------------------------------------------------------------------------
// Headers and limits
// ---------------------------------------------------------------------------------------------

TEST(JPEGCodec, HeaderGivesSizeWithoutDecoding) {
  // The sides differ so that swapping them would show, since a frame stores height before width. A
  // width of 300 (0x012C) also needs both bytes of its field.
  const std::vector<uint8_t> Data = MinimalHeader(300, 7);
  const TJPEGHeader Header = ReadJPEGHeader(Data.data(), Data.size());
  EXPECT_EQ(Header.Width, 300);
  EXPECT_EQ(Header.Height, 7);
}

// The limit on pixels of an image (2^27 unless set otherwise) is checked from the header.
TEST(JPEGCodec, RefusesMoreThanThePixelLimitBeforeAllocating) {
  // The limit itself is still allowed: 2^14 * 2^13 = 2^27 pixels pass, while the square image
  // below has 2^28 and is refused.
  const std::vector<uint8_t> AtLimit = MinimalHeader(16384, 8192);  // exactly 2^27
  EXPECT_EQ(ReadJPEGHeader(AtLimit.data(), AtLimit.size()).Width, 16384);

  const std::vector<uint8_t> Huge = MinimalHeader(16384, 16384);
  const char* Refusal =
      "the JPEG image would have 16384 x 16384 = 268435456 pixels, more than the limit of "
      "134217728 pixels of an image; raise it with QD_LIMIT_IMAGE_PIXELS=N";
  try {
    ReadJPEGHeader(Huge.data(), Huge.size());
    FAIL() << "no error";
  } catch (const EInvalidGraphic& E) {
    EXPECT_STREQ(E.what(), Refusal);
  }
  // The limit is checked before the decoder looks at its target, so before any pixel memory.
  QImage Unallocated;
  EXPECT_THROW(DecodeJPEG(Huge.data(), Huge.size(), Unallocated, false), EInvalidGraphic);
  // Comparing the text, not just the exception type, shows that the full decode stops at the pixel
  // limit and not at some later complaint about a file that is only a header.
  EXPECT_EQ(DecodeError(Huge), Refusal);

  // A limit set lower refuses smaller images.
  const qdtest::TScopedLimit Lower(rlImagePixels, 9999);
  // 100 x 100 is 10000 pixels, one over the limit of 9999. Raising the limit to exactly 10000 lets
  // the same header through.
  const std::vector<uint8_t> Hundred = MinimalHeader(100, 100);
  EXPECT_THROW(ReadJPEGHeader(Hundred.data(), Hundred.size()), EInvalidGraphic);
  SetResourceLimit(rlImagePixels, 10000);
  EXPECT_EQ(ReadJPEGHeader(Hundred.data(), Hundred.size()).Height, 100);
}

TEST(JPEGCodec, DecodingNeedsATargetOfTheImagesSize) {
  const std::vector<uint8_t> Data = Encode(ColourBlocks(80, 40), 80);
  // This overload writes into the caller's image and does not resize it, so a target with the
  // right height but half the width has to be refused.
  QImage Wrong(40, 40, QImage::Format_RGB32);
  EXPECT_THROW(DecodeJPEG(Data.data(), Data.size(), Wrong, false), EInvalidGraphic);
  QImage Right(80, 40, QImage::Format_RGB32);
  EXPECT_EQ(DecodeJPEG(Data.data(), Data.size(), Right, false).Count, 0);
  ExpectBlocks(Right, 12);
}

// ---------------------------------------------------------------------------------------------
// Bad input
// ---------------------------------------------------------------------------------------------

TEST(JPEGCodec, RejectsWhatIsNotAJPEG) {
  for (const TBadInput& C : BadInputs()) {
    SCOPED_TRACE(C.Name);
    EXPECT_THROW(ReadJPEGHeader(C.Data.data(), C.Data.size()), EInvalidGraphic);
    EXPECT_EQ(DecodeError(C.Data), C.Message);
  }
}

TEST(JPEGCodec, RejectsAFrameWithNoPixels) {
  EXPECT_NE(DecodeError(MinimalHeader(0, 10)), "no error");
  EXPECT_NE(DecodeError(MinimalHeader(10, 0)), "no error");
}

// Offsets of the SOS markers of a datastream (0xFF 0xDA cannot occur inside entropy-coded data).
std::vector<size_t> ScanOffsets(const std::vector<uint8_t>& Data) {
  std::vector<size_t> Offsets;
  // Written as At + 1 < size() because size() - 1 would wrap around for an empty vector.
  for (size_t At = 0; At + 1 < Data.size(); ++At)
    if (Data[At] == 0xFF && Data[At + 1] == 0xDA) Offsets.push_back(At);
  return Offsets;
}

// A damaged datastream either gives an image with its warnings counted, or, when it ends before
// any pixels could be decoded, an error.
TEST(JPEGCodec, TruncatedDataGivesAPartialImageOrAnError) {
  const QImage Blocks = ColourBlocks(256, 256);
  for (bool Progressive : {false, true}) {
    SCOPED_TRACE(Progressive ? "progressive" : "baseline");
    const std::vector<uint8_t> Whole = Encode(Blocks, 90, Progressive);
    TJPEGWarnings Warnings;
    Decode(Whole, &Warnings);
    EXPECT_EQ(Warnings.Count, 0);

    // Cut within the entropy-coded data of the longest scan (after the first of a progressive
    // image, whose loss would leave nothing to show).
    std::vector<size_t> Bounds = ScanOffsets(Whole);
    // The end of the data closes the last scan, so neighbouring entries always bound one scan. A
    // baseline file with one scan gives two bounds and thus one interval.
    Bounds.push_back(Whole.size());
    size_t Cut = 0, Longest = 0;
    for (size_t I = Progressive ? 1 : 0; I + 1 < Bounds.size(); ++I)
      if (Bounds[I + 1] - Bounds[I] > Longest) {
        // Longest must be updated before Cut uses it. A scan starting at 600 and 1000 bytes long
        // is cut at 600 + 1000 * 6 / 10 = 1200. The length runs to the next SOS marker, so it
        // includes any tables in between.
        Longest = Bounds[I + 1] - Bounds[I];
        Cut = Bounds[I] + Longest * 6 / 10;
      }
    const std::vector<uint8_t> Part(Whole.begin(), Whole.begin() + Cut);
    const QImage Partial = Decode(Part, &Warnings);
    ASSERT_EQ(Partial.size(), Blocks.size());
    EXPECT_GE(Warnings.Count, 1);
    EXPECT_EQ(Warnings.First, u"Premature end of JPEG file");
    const QPoint TopLeft = BlockCentre(0, 256, 256);
    // The top left block survives either cut: a baseline scan codes it first, and a progressive
    // image still has its complete first scan. The bound of 40 allows for refinement that was
    // lost.
    EXPECT_LE(ChannelDistance(Partial.pixel(TopLeft), BlockColours()[0]), 40);

    // Only four bytes of scan data are kept. The header still reads normally, but the message that
    // was a warning for the longer cut now has to arrive as an exception.
    const size_t ScanData = SegmentsBeforeScan(Whole).back().End;
    const std::vector<uint8_t> HeaderOnly(Whole.begin(), Whole.begin() + ScanData + 4);
    EXPECT_EQ(ReadJPEGHeader(HeaderOnly.data(), HeaderOnly.size()).Width, 256);
    EXPECT_EQ(DecodeError(HeaderOnly), "Premature end of JPEG file");
  }
}

// Between the scans of a progressive image come their Huffman tables; a table cut in half is
// reported as the premature end it is.
TEST(JPEGCodec, ProgressiveCutInATableOrTheFirstScanIsAnError) {
  const std::vector<uint8_t> Whole = Encode(ColourBlocks(256, 256), 90, true);
  const std::vector<size_t> Scans = ScanOffsets(Whole);
  ASSERT_GT(Scans.size(), 2u);
  // Walks back from the third SOS marker to the nearest DHT marker. The walk stops at the second
  // scan if there is none, and the assertion after it catches that case.
  size_t Table = Scans[2];
  while (Table > Scans[1] && !(Whole[Table] == 0xFF && Whole[Table + 1] == 0xC4)) --Table;
  ASSERT_GT(Table, Scans[1]) << "no DHT before the third scan";
  // Ten bytes are the marker (2), the length (2), the table's class and number (1) and five of its
  // sixteen code length counts, so the cut falls inside the table.
  const std::vector<uint8_t> Part(Whole.begin(), Whole.begin() + Table + 10);
  EXPECT_EQ(DecodeError(Part), "Premature end of JPEG file");
  // Within the first scan, nothing is there to show.
  const std::vector<uint8_t> FirstScan(Whole.begin(), Whole.begin() + (Scans[0] + Scans[1]) / 2);
  EXPECT_EQ(DecodeError(FirstScan), "Premature end of JPEG file");
}

TEST(JPEGCodec, CorruptEntropyDataIsCountedNotFatal) {
  std::vector<uint8_t> Data = Encode(ColourBlocks(256, 256), 90);
  const size_t ScanData = SegmentsBeforeScan(Data).back().End;
  // A stray marker in the middle of the scan ends its data early.
  Data[ScanData + (Data.size() - ScanData) / 2] = 0xFF;
  // 0xD3 is a restart marker. Two bytes are overwritten and none inserted, so the data keeps its
  // length and both lines compute the same middle.
  Data[ScanData + (Data.size() - ScanData) / 2 + 1] = 0xD3;
  TJPEGWarnings Warnings;
  EXPECT_EQ(Decode(Data, &Warnings).size(), QSize(256, 256));
  EXPECT_GE(Warnings.Count, 1);
  // The wording of the warning is left open here, unlike the premature end, whose text is pinned
  // above.
  EXPECT_FALSE(Warnings.First.empty());
}

// Every byte string cut from a valid file either decodes or raises EInvalidGraphic.
TEST(JPEGCodec, EveryPrefixDecodesOrRaises) {
  const std::vector<uint8_t> Whole = Encode(ColourBlocks(48, 32), 75, true);
  // Lengths go up in steps of 7 from 0, so the empty input is among them.
  for (size_t Length = 0; Length <= Whole.size(); Length += 7) {
    const std::vector<uint8_t> Part(Whole.begin(), Whole.begin() + Length);
    try {
      // A prefix that decodes must give the full size, however few of its pixels arrived.
      EXPECT_EQ(Decode(Part).size(), QSize(48, 32));
    } catch (const EInvalidGraphic& E) {
      EXPECT_GT(std::strlen(E.what()), 0u);
    }
  }
}

// Every byte of a small file replaced in turn by a few values: each result decodes or raises.
TEST(JPEGCodec, DamagedBytesDecodeOrRaise) {
  const std::vector<uint8_t> Whole = Encode(ColourBlocks(32, 16), 75, true);
  int Raised = 0;
  for (size_t At = 0; At < Whole.size(); ++At) {
    // The XOR changes the byte whatever it was, while 0x00 or 0xFF may equal the original and
    // leave the file intact.
    for (uint8_t Value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(Whole[At] ^ 0x5A)}) {
      std::vector<uint8_t> Damaged = Whole;
      Damaged[At] = Value;
      try {
        const QImage Image = Decode(Damaged);
        // The size is not checked, because a changed byte in the frame header can alter the
        // dimensions and still leave a file that decodes.
        EXPECT_FALSE(Image.isNull());
      } catch (const EInvalidGraphic&) {
        ++Raised;
      }
    }
  }
  // Shows that the damage did reach the error path and that the loop did not merely decode intact
  // pictures.
  EXPECT_GT(Raised, 0);
}

// ---------------------------------------------------------------------------------------------
// Decoding a part
// ---------------------------------------------------------------------------------------------

namespace {

// Expects every part of a table of parts (corners, the interior at odd places, whole rows and
// columns) to decode to exactly the pixels of that part of a whole decode.
void ExpectPartsAsInTheWhole(const std::vector<uint8_t>& Data, bool Grayscale = false) {
  const QImage Whole = Decode(Data, nullptr, Grayscale);
  const int W = Whole.width(), H = Whole.height();
  // The fixed offsets and sizes need an image of at least 57 x 48 or so: {17, 9, 40, 23} reaches
  // column 57, and the band of 21 rows from H / 2 + 3 must end within H. For 203 x 117 that band
  // covers rows 61 to 81. Offsets such as 17 and 9 fall off the grid of 8 or 16 pixels.
  const QRect Parts[] = {{0, 0, W / 3, H / 3},       {17, 9, 40, 23},         {W - 13, H - 7, 13, 7},
                         {0, H / 2 + 3, W, 21},      {W / 2 - 5, 0, 11, H},   {31, 1, W - 40, H - 2},
                         {0, 0, W, H}};
  for (const QRect& Part : Parts) {
    SCOPED_TRACE(::testing::Message() << Part.x() << "," << Part.y() << " " << Part.width() << "x" << Part.height());
    QImage Target(Part.size(), QImage::Format_RGB32);
    DecodeJPEGRegion(Data.data(), Data.size(), Part, Target, Grayscale);
    // No tolerance is given: pixels at the edge of a part must come out as if their neighbours
    // outside it had been decoded too.
    EXPECT_TRUE(Target == Whole.copy(Part));
  }
}

}  // namespace

TEST(JPEGCodec, APartDecodesToThePixelsOfTheWholeDecode) {
  // Neither side is a multiple of 8 or 16 (203 = 12 * 16 + 11, 117 = 7 * 16 + 5), so the right and
  // bottom edges end in partial blocks.
  const QImage Picture = Textured(203, 117);
  for (bool Progressive : {false, true}) {
    SCOPED_TRACE(Progressive ? "progressive" : "baseline");
    ExpectPartsAsInTheWhole(Encode(Picture, 85, Progressive));
    ExpectPartsAsInTheWhole(Encode(Picture, 85, Progressive), true);
    ExpectPartsAsInTheWhole(Encode(Picture, 85, Progressive, true));
  }
  const auto Photos = SharedPhotos();
  // Returns instead of skipping, since the encoded pictures above have already been tested.
  if (!Photos) return;
  for (const char* File : {"medium-800x600-picos-de-europa-Berasategi-CC-BY-4.0.jpg",
                           "variants/subsampling-444-800x600.jpg", "variants/progressive-800x600.jpg",
                           "variants/cmyk-plain-adobe-transform0-800x600.jpg", "variants/gray-800x600.jpg",
                           "jpeg-tests/testimgint.jpg"}) {
    SCOPED_TRACE(File);
    ExpectPartsAsInTheWhole(ReadBytes(*Photos / File));
  }
}

TEST(JPEGCodec, APartMustLieInsideTheImageAndFitItsTarget) {
  const std::vector<uint8_t> Data = Encode(Textured(40, 30), 80);
  // Each rectangle breaks one rule for the 40 x 30 image: a negative left edge, a right edge at 35
  // + 6 = 41, a bottom edge at 25 + 6 = 31, and a width of zero.
  for (const QRect& Part : {QRect(-1, 0, 10, 10), QRect(35, 0, 6, 10), QRect(0, 25, 10, 6), QRect(5, 5, 0, 4)}) {
    // The target matches the part, so only the rectangle can be at fault. Expanding to at least 1
    // x 1 keeps the target from being a null image for the part with no width.
    QImage Target(Part.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    EXPECT_THROW(DecodeJPEGRegion(Data.data(), Data.size(), Part, Target, false), EInvalidGraphic);
  }
  QImage Wrong(9, 10, QImage::Format_RGB32);
  EXPECT_THROW(DecodeJPEGRegion(Data.data(), Data.size(), QRect(0, 0, 10, 10), Wrong, false), EInvalidGraphic);
}

// ---------------------------------------------------------------------------------------------
// Shared photographs and decoder test files
// ---------------------------------------------------------------------------------------------

TEST(JPEGCodec, DecodesEveryPhotoAtItsHeaderSize) {
  const auto Photos = SharedPhotos();
  if (!Photos) GTEST_SKIP() << "shared photographs not present";
  int Count = 0;
  // This iterator does not descend into subfolders, so the variants and decoder test files, some
  // of them damaged on purpose, stay out of the check for zero warnings.
  for (const auto& Entry : std::filesystem::directory_iterator(*Photos)) {
    if (Entry.path().extension() != ".jpg") continue;
    SCOPED_TRACE(Entry.path().filename().string());
    const std::vector<uint8_t> Data = ReadBytes(Entry.path());
    const TJPEGHeader Header = ReadJPEGHeader(Data.data(), Data.size());
    TJPEGWarnings Warnings;
    const QImage Image = Decode(Data, &Warnings);
    EXPECT_EQ(Image.size(), QSize(Header.Width, Header.Height));
    EXPECT_EQ(Warnings.Count, 0);
    std::smatch Size;
    // Kept in a variable because the match results hold iterators into the string and are read
    // after the search.
    const std::string Name = Entry.path().filename().string();
    // The file name is an independent source for the size: a name containing 800x600 must have a
    // header saying the same. A name without such a pair ends the test.
    ASSERT_TRUE(std::regex_search(Name, Size, std::regex("(\\d+)x(\\d+)")));
    EXPECT_EQ(Header.Width, std::stoi(Size[1]));
    EXPECT_EQ(Header.Height, std::stoi(Size[2]));
    ++Count;
  }
  // Without this a folder holding no .jpg files would pass with nothing tested.
  EXPECT_GT(Count, 0);
}

TEST(JPEGCodec, DecoderTestFilesDecodeOrRaise) {
  const auto Photos = SharedPhotos();
  if (!Photos) GTEST_SKIP() << "shared photographs not present";
  struct Case {
    const char* File;
    int Width, Height;        // 0: rejected
    const char* Message;      // of the rejection
  } Cases[] = {
      {"jpeg-tests/testorig.jpg", 227, 149, nullptr},
      {"jpeg-tests/testimgp.jpg", 227, 149, nullptr},
      {"jpeg-tests/testimgari.jpg", 227, 149, nullptr},
      {"jpeg-tests/testimggray.jpg", 227, 149, nullptr},
      {"jpeg-tests/testimgint.jpg", 227, 149, nullptr},
      {"jpeg-tests/testimgfst100.jpg", 227, 149, nullptr},
      {"jpeg-tests/testimgcrop.jpg", 124, 92, nullptr},
      {"jpeg-tests/testorig12.jpg", 0, 0, "Unsupported JPEG data precision 12"},
      {"jpeg-tests/monkey12.jpg", 0, 0, "Unsupported JPEG data precision 12"},
      {"variants/empty-0-bytes.jpg", 0, 0, "Empty input file"},
      {"variants/png-renamed-160x120.jpg", 0, 0, "Not a JPEG file: starts with 0x89 0x50"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::vector<uint8_t> Data = ReadBytes(*Photos / C.File);
    // A message selects the rejection path, in which the zero width and height of the case are not
    // read.
    if (C.Message) {
      EXPECT_EQ(DecodeError(Data), C.Message);
      continue;
    }
    const QImage Image = Decode(Data);
    EXPECT_EQ(Image.size(), QSize(C.Width, C.Height));
  }
  // The arithmetic-coded and progressive files hold the same picture as the baseline one.
  const QImage Original = Decode(ReadBytes(*Photos / "jpeg-tests/testorig.jpg"));
  EXPECT_LT(MeanDistance(Decode(ReadBytes(*Photos / "jpeg-tests/testimgari.jpg")), Original), 4);
  EXPECT_LT(MeanDistance(Decode(ReadBytes(*Photos / "jpeg-tests/testimgp.jpg")), Original), 4);
}

// The variants of the medium photograph decode to the same picture (grey for the grey one);
// the truncated one gives its top part with a warning.
TEST(JPEGCodec, VariantsShowTheSamePicture) {
  const auto Photos = SharedPhotos();
  if (!Photos) GTEST_SKIP() << "shared photographs not present";
  const QImage Original =
      Decode(ReadBytes(*Photos / "medium-800x600-picos-de-europa-Berasategi-CC-BY-4.0.jpg"));
  for (const char* File : {"variants/progressive-800x600.jpg", "variants/subsampling-444-800x600.jpg",
                           "variants/cmyk-plain-adobe-transform0-800x600.jpg"}) {
    SCOPED_TRACE(File);
    const QImage Image = Decode(ReadBytes(*Photos / File));
    ASSERT_EQ(Image.size(), Original.size());
    EXPECT_LT(MeanDistance(Image, Original), 6);
  }

  const QImage Grey = Decode(ReadBytes(*Photos / "variants/gray-800x600.jpg"));
  ASSERT_EQ(Grey.size(), Original.size());
  // The grey variant is measured against the original decoded as grey, since its distance from the
  // colour picture would mostly reflect the missing colour.
  const QImage OriginalGrey = Decode(
      ReadBytes(*Photos / "medium-800x600-picos-de-europa-Berasategi-CC-BY-4.0.jpg"), nullptr, true);
  EXPECT_LT(MeanDistance(Grey, OriginalGrey), 6);
  const QRgb P = Grey.pixel(400, 300);
  EXPECT_TRUE(qRed(P) == qGreen(P) && qGreen(P) == qBlue(P));

  TJPEGWarnings Warnings;
  const QImage Truncated = Decode(ReadBytes(*Photos / "variants/truncated-60pct-800x600.jpg"), &Warnings);
  ASSERT_EQ(Truncated.size(), Original.size());
  EXPECT_GE(Warnings.Count, 1);
  // Only the top 200 of 600 rows are compared, because the rows after the cut do not hold the
  // picture.
  EXPECT_LT(MeanDistance(Truncated.copy(0, 0, 800, 200), Original.copy(0, 0, 800, 200)), 6);
}
