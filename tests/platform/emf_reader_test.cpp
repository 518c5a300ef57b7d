/*
 * Builds enhanced metafiles in memory and checks how the reader walks them, decodes their fields
 * and refuses malformed ones. The bytes come from the word-by-word file builder, go into a
 * TEnhMetaFile, and a TEmfReader then steps through its records into one reused TEmfRecord. Walks
 * are compared by record type name, failures by the text of the exception. Header faults are
 * tested apart, because they are expected from the TEnhMetaFile constructor, before a reader
 * exists.
 */
#include <qd/emf_reader.h>

#include <gtest/gtest.h>

#include <qd/metafile.h>
#include "emf_test_files.h"

namespace {

using F = TEmfTestFile;

// Next overwrites R on every step, so the empty record it starts from carries no meaning. File is
// declared before Reader and so outlives it. The names include EMR_EOF; a malformed record leaves
// the loop as an exception and its partial list is lost.
std::vector<std::string> Walk(const std::vector<Byte>& Bytes) {
  TEnhMetaFile File(Bytes);
  TEmfReader Reader(File);
  TEmfRecord R(nullptr, 0, 0, 0);
  std::vector<std::string> Names;
  while (Reader.Next(R)) Names.push_back(EmrTypeName(R.Type()));
  return Names;
}

// Catches EInvalidMetafile alone, so another exception type ends the test as a failure of its own.
// The text "no error" contains none of the expected messages, which makes a wrongly accepted file
// fail the substring check.
std::string WalkError(const std::vector<Byte>& Bytes) {
  try {
    Walk(Bytes);
  } catch (const EInvalidMetafile& E) {
    return E.what();
  }
  return "no error";
}

}  // namespace

TEST(EmfRecordTable, NamesAndMinimumSizesComeFromTheTable) {
  EXPECT_STREQ(EmrTypeName(EMR_POLYGON16), "EMR_POLYGON16");
  EXPECT_STREQ(EmrTypeName(EMR_EXTTEXTOUTW), "EMR_EXTTEXTOUTW");
  // A number without a table entry still yields a printable name, so callers can build a
  // std::string from the result.
  EXPECT_STREQ(EmrTypeName(69), "EMR_UNKNOWN");
  EXPECT_EQ(EmrMinimumSize(EMR_HEADER), 88u);
  EXPECT_EQ(EmrMinimumSize(EMR_EOF), 20u);
  // The minimum counts the 8 bytes of type and size too: 8 plus four 32-bit edges is 24.
  EXPECT_EQ(EmrMinimumSize(EMR_RECTANGLE), 24u);
  EXPECT_EQ(EmrMinimumSize(EMR_BITBLT), 100u);
  EXPECT_EQ(EmrMinimumSize(EMR_STRETCHBLT), 108u);
  EXPECT_EQ(EmrMinimumSize(EMR_MASKBLT), 128u);
  EXPECT_EQ(EmrMinimumSize(EMR_STRETCHDIBITS), 80u);
  EXPECT_EQ(EmrMinimumSize(EMR_SETDIBITSTODEVICE), 76u);
  EXPECT_EQ(EmrMinimumSize(EMR_EXTTEXTOUTW), 76u);
  EXPECT_EQ(EmrMinimumSize(EMR_EXTCREATEFONTINDIRECTW), 104u);
  EXPECT_EQ(EmrMinimumSize(EMR_EXTCREATEPEN), 52u);
  EXPECT_EQ(EmrMinimumSize(EMR_SAVEDC), 8u);
  EXPECT_FALSE(IsKnownEmrType(69));
  EXPECT_TRUE(IsKnownEmrType(EMR_POLYDRAW16));
}

TEST(EmfReader, WalksEveryRecordInOrderUpToEof) {
  // The header takes bytes 0 to 87, so the added records start at 88, 96 and 120, and EMR_EOF at
  // 132.
  const auto Bytes = F().Add(EMR_SAVEDC, {}).Add(EMR_RECTANGLE, {1, 2, 30, 40}).Add(EMR_RESTOREDC, {DWORD(-1)}).Bytes();
  EXPECT_EQ(Walk(Bytes), (std::vector<std::string>{"EMR_HEADER", "EMR_SAVEDC", "EMR_RECTANGLE",
                                                   "EMR_RESTOREDC", "EMR_EOF"}));
  // Anything after EMR_EOF is not a record of the metafile.
  auto Trailing = Bytes;
  // Four bytes cannot even hold a record's type and size, so a reader that went on past EMR_EOF
  // would fail here instead of returning five names.
  Trailing.insert(Trailing.end(), {1, 2, 3, 4});
  EXPECT_EQ(Walk(Trailing).size(), 5u);
  // A dump line holds index, byte offset, type name and size. The first two lines are 20
  // characters long with their line breaks, hence the 40.
  EXPECT_EQ(DumpEmf(TEnhMetaFile(Bytes)).substr(0, 40), "#0 @0 EMR_HEADER 88\n#1 @88 EMR_SAVEDC 8\n");
}

TEST(EmfReader, SkipsUnknownRecordsBySize) {
  // Three parameter words make the unknown record 8 + 12 = 20 bytes, so the walk must resume at 88
  // + 20 = 108 to find EMR_SAVEDC.
  const auto Bytes = F().Add(200, {7, 7, 7}).Add(EMR_SAVEDC, {}).Bytes();
  EXPECT_EQ(Walk(Bytes), (std::vector<std::string>{"EMR_HEADER", "EMR_UNKNOWN", "EMR_SAVEDC", "EMR_EOF"}));
}

TEST(EmfReader, DecodesSignedShortPointsAndFigureCounts) {
  // After the four bounds words come 2 figures, 4 points in total, the counts 1 and 3, then the
  // packed points. Pair(-5, 7) is 0x0007FFFB: x sits in the low half and needs sign extension, or
  // it would read as 65531.
  const auto Bytes = F().Add(EMR_POLYPOLYGON16, {0, 0, 9, 9, 2, 4, 1, 3, F::Pair(-5, 7), F::Pair(1, 2),
                                                 F::Pair(3, 4), F::Pair(32767, -32768)})
                         .Bytes();
  TEnhMetaFile File(Bytes);
  TEmfReader Reader(File);
  TEmfRecord R(nullptr, 0, 0, 0);
  // The first step yields the header, the second the polygon record that is decoded below.
  ASSERT_TRUE(Reader.Next(R));
  ASSERT_TRUE(Reader.Next(R));
  const TEmfPolyPoly P = ReadPolyPoly(R);
  EXPECT_EQ(P.Counts, (std::vector<DWORD>{1, 3}));
  ASSERT_EQ(P.Points.size(), 4u);
  EXPECT_EQ(P.Points[0], (POINT{-5, 7}));
  EXPECT_EQ(P.Points[3], (POINT{32767, -32768}));
}

// Each malformed record fails once, naming its index, type and byte offset (the header is 88
// bytes, so the first added record is record 1 at offset 88).
struct TBadRecord {
  // Becomes the suffix of the generated test name, so it must be unique and made of letters,
  // digits or underscores.
  const char* Name;
  std::vector<Byte> Bytes;
  // Matched as a substring, which lets a case leave out the record index or the end of the text.
  const char* Message;
};

class EmfReaderRejects : public testing::TestWithParam<TBadRecord> {};

TEST_P(EmfReaderRejects, MalformedRecordWithItsPlace) {
  const std::string Message = WalkError(GetParam().Bytes);
  EXPECT_NE(Message.find(GetParam().Message), std::string::npos) << Message;
}

// Drop must not exceed the size of B, since the unsigned subtraction would wrap to a huge length.
// B is a copy, so the caller's bytes stay whole.
std::vector<Byte> Truncated(std::vector<Byte> B, size_t Drop) {
  B.resize(B.size() - Drop);
  return B;
}

// A third argument to Add stores a false size while the parameters stay as given. The other cases
// mostly keep a true size and put a bad count or offset inside. In AdvancesOutsideRecord, 18 words
// make 80 bytes: the two characters fill 76 to 79, so advances at offset 80 start just past the
// end. In RegionCountBeyondData, 48 bytes of data hold a 32-byte header and one 16-byte rectangle,
// though the count says 9.
INSTANTIATE_TEST_SUITE_P(
    Records, EmfReaderRejects,
    testing::Values(
        TBadRecord{"SizeBelowEight", F().Add(EMR_SAVEDC, {}, 4).Bytes(),
                   "record 1 (EMR_SAVEDC) at byte offset 88: the record size is below 8"},
        TBadRecord{"SizeNotMultipleOfFour", F().Add(EMR_SETBKMODE, {1}, 10).Bytes(),
                   "record 1 (EMR_SETBKMODE) at byte offset 88: the record size is not a multiple of 4"},
        TBadRecord{"RunsPastTheEnd", Truncated(F().Add(EMR_RECTANGLE, {0, 0, 5, 5}, 200).Bytes(), 0),
                   "record 1 (EMR_RECTANGLE) at byte offset 88: the record runs past the end"},
        TBadRecord{"ShorterThanItsType", F().Add(EMR_RECTANGLE, {0, 0}).Bytes(),
                   "(EMR_RECTANGLE) at byte offset 88: the record is shorter than its type needs"},
        TBadRecord{"PointCountBeyondRecord", F().Add(EMR_POLYGON16, {0, 0, 1, 1, 1000, 0}).Bytes(),
                   "(EMR_POLYGON16) at byte offset 88: no room in the record for the point array"},
        TBadRecord{"HugePointCount", F().Add(EMR_POLYLINE, {0, 0, 1, 1, 0xFFFFFFFF}).Bytes(),
                   "(EMR_POLYLINE) at byte offset 88: no room in the record for the point array"},
        TBadRecord{"FigureCountsBeyondPoints",
                   F().Add(EMR_POLYPOLYLINE16, {0, 0, 1, 1, 2, 2, 5, 5, 0, 0}).Bytes(),
                   "(EMR_POLYPOLYLINE16) at byte offset 88: the figure counts exceed the point count"},
        TBadRecord{"StringOutsideRecord",
                   F().Add(EMR_EXTTEXTOUTW, {0, 0, 9, 9, 1, 0, 0, 5, 5, 4, 76, 0, 0, 0, 0, 0, 0}).Bytes(),
                   "(EMR_EXTTEXTOUTW) at byte offset 88: no room in the record for the string"},
        TBadRecord{"SmallTextStringOutsideRecord",
                   F().Add(EMR_SMALLTEXTOUT, {5, 5, 9, ETO_NO_RECT, 1, 0, 0, 0x00410041}).Bytes(),
                   "(EMR_SMALLTEXTOUT) at byte offset 88: no room in the record for the string"},
        TBadRecord{"SmallTextRectangleOutsideRecord",
                   F().Add(EMR_SMALLTEXTOUT, {5, 5, 0, 0, 1, 0, 0, 0, 0}).Bytes(),
                   "(EMR_SMALLTEXTOUT) at byte offset 88: the record is too short"},
        TBadRecord{"AdvancesOutsideRecord",
                   F().Add(EMR_EXTTEXTOUTW, {0, 0, 9, 9, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 80, 0x00410041}).Bytes(),
                   "(EMR_EXTTEXTOUTW) at byte offset 88: no room in the record for the character advances"},
        TBadRecord{"StringOffsetInsideHeaderOfRecord",
                   F().Add(EMR_EXTTEXTOUTW, {0, 0, 9, 9, 1, 0, 0, 5, 5, 1, 4, 0, 0, 0, 0, 0, 0}).Bytes(),
                   "(EMR_EXTTEXTOUTW) at byte offset 88: no room in the record for the string"},
        TBadRecord{"RegionCountBeyondData",
                   F().Add(EMR_EXTSELECTCLIPRGN, {48, 5, 32, 1, 9, 144, 0, 0, 4, 4, 0, 0, 4, 4}).Bytes(),
                   "(EMR_EXTSELECTCLIPRGN) at byte offset 88: the region's rectangle count exceeds"},
        TBadRecord{"RegionDataBeyondRecord", F().Add(EMR_FILLRGN, {0, 0, 1, 1, 64, 1}).Bytes(),
                   "(EMR_FILLRGN) at byte offset 88: no room in the record for the region data"},
        TBadRecord{"BitmapBitsOutsideRecord",
                   F().Add(EMR_STRETCHDIBITS, {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 80, 40, 120, 4000, 0,
                                               SRCCOPY, 1, 1, 40, 1, 1, 0x00180001, 0, 0, 0, 0, 0, 0, 0})
                       .Bytes(),
                   "(EMR_STRETCHDIBITS) at byte offset 88: no room in the record for the bitmap bits"},
        TBadRecord{"PenStyleEntriesOutsideRecord",
                   F().Add(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, PS_USERSTYLE, 1, 0, 0, 0, 50}).Bytes(),
                   "(EMR_EXTCREATEPEN) at byte offset 88: no room in the record for the pen's style entries"},
        TBadRecord{"SecondRecordNamesItsOwnPlace",
                   F().Add(EMR_SAVEDC, {}).Add(EMR_LINETO, {1}).Bytes(),
                   "record 2 (EMR_LINETO) at byte offset 96"}),
    [](const testing::TestParamInfo<TBadRecord>& Info) { return Info.param.Name; });

TEST(EmfHeader, RejectsWhatIsNoEnhancedMetafile) {
  // Bytes arrives by value, so moving it into the file leaves the caller's vector intact.
  // ADD_FAILURE records the failure without throwing.
  auto Expect = [](std::vector<Byte> Bytes, const char* Why) {
    try {
      TEnhMetaFile File(std::move(Bytes));
      ADD_FAILURE() << "accepted: " << Why;
    } catch (const EInvalidGraphic& E) {
      EXPECT_NE(std::string(E.what()).find(Why), std::string::npos) << E.what();
    }
  };
  // The altered cases below each start from a fresh copy of this accepted file and change one
  // byte, so the refusal can be traced to that byte.
  const auto Good = F().Bytes();
  Expect(std::vector<Byte>(Good.begin(), Good.begin() + 40), "shorter than a header");
  auto NotHeader = Good;
  NotHeader[0] = 2;
  Expect(NotHeader, "the first record is not EMR_HEADER");
  auto Signature = Good;
  Signature[40] = 'X';
  Expect(Signature, "signature");
  auto Size = Good;
  // The size word starts at byte 4. Changing its low byte turns 88 into 240, more than the 108
  // bytes of header and EMR_EOF together.
  Size[4] = 0xF0;
  Expect(Size, "header's size");
  auto Description = Good;
  // Byte 60 starts the description's length. Its offset, at byte 64, stays 0, so the text would
  // overlap the header.
  Description[60] = 10;  // ten characters at offset 0
  Expect(Description, "description");
}

TEST(EmfHeader, FrameInReferencePixels) {
  // The frame is stored in whole hundredths of a millimetre: 80 pixels become 80 * 2540 / 96 =
  // 2116. Converting back with 1440 pixels per 381 mm gives about 79.97, so the result must be
  // rounded, not cut off, to reach 80.
  const TEnhMetaFile File(F(120, 80).Bytes());
  EXPECT_EQ(File.FramePixels(), (RECT{0, 0, 120, 80}));
  EXPECT_EQ(File.Warnings(), 0);
}
