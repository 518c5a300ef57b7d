/*
 * Checks that memory and file streams agree on position, size, short reads and errors, and that
 * both cope with sources that have no known end. File contents are read back with the standard
 * library, so a mistake in the streams cannot hide itself. Blocks around the file streams matter:
 * a stream has to be closed before its file is read back or opened again. Tests that need files
 * take them from the fixture's temporary folder.
 */
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qd/classes.h>
#include "scopedlimit.h"
#include "zerostream.h"

namespace {

// Reads the raw bytes without the stream classes. A file that cannot be opened also gives an empty
// string.
std::string ReadAll(const std::u16string& Name) {
  std::ifstream In(WideToUtf8(Name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

class StreamsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  std::u16string PathOf(const char16_t* Name) const { return FromQString(FDir.path()) + u"/" + Name; }
  QTemporaryDir FDir;
};

}  // namespace

TEST(TMemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream S;
  EXPECT_EQ(S.GetSize(), 0);
  S.WriteBuffer("hello", 5);
  EXPECT_EQ(S.GetPosition(), 5);
  EXPECT_EQ(S.GetSize(), 5);
  S.SetPosition(1);
  S.WriteBuffer("EL", 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.GetMemory()), 5), "hELlo");

  char Buffer[8] = {};
  // Two back from the end of five bytes is position 3, so the next read of 8 finds just 2 bytes.
  EXPECT_EQ(S.Seek(-2, soEnd), 3);
  EXPECT_EQ(S.Read(Buffer, 8), 2);  // a read stops at the end
  EXPECT_EQ(std::string(Buffer, 2), "lo");
  EXPECT_EQ(S.Read(Buffer, 8), 0);
  S.SetPosition(0);
  // ReadBuffer wants the whole count: 6 bytes of a 5-byte stream raise, where Read would return a
  // short count.
  EXPECT_THROW(S.ReadBuffer(Buffer, 6), EReadError);

  // Writing past the end fills the gap with zeros.
  S.SetPosition(7);
  // The size was 5 and the write lands at position 7, so the size becomes 8 and bytes 5 and 6 are
  // the gap.
  S.WriteBuffer("!", 1);
  EXPECT_EQ(S.GetSize(), 8);
  EXPECT_EQ(S.GetMemory()[5], 0);

  // Shrinking pulls the position back from 8 to 2. From there a seek by -3 would land at -1, and
  // INT64_MAX from the end would overflow; both must raise.
  S.SetSize(2);
  EXPECT_EQ(S.GetPosition(), 2);
  EXPECT_THROW(S.Seek(-3, soCurrent), EStreamError);
  EXPECT_THROW(S.Seek(INT64_MAX, soEnd), EStreamError);
  S.Clear();
  EXPECT_EQ(S.GetSize(), 0);
  EXPECT_EQ(S.GetPosition(), 0);
}

TEST(TMemoryStream, ReadBufferMessagesAndCopyFrom) {
  TMemoryStream Source;
  Source.WriteBuffer("0123456789", 10);
  TMemoryStream Dest;
  EXPECT_EQ(Dest.CopyFrom(&Source, 0), 10);  // 0: all of the source from its beginning
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Dest.GetMemory()), 10), "0123456789");
  Source.SetPosition(4);
  TMemoryStream Part;
  // A count other than 0 copies from the current position: 3 bytes from position 4 are "456".
  // Three bytes are then left, so the request for 100 below fails.
  EXPECT_EQ(Part.CopyFrom(&Source, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Part.GetMemory()), 3), "456");
  try {
    Part.CopyFrom(&Source, 100);
    FAIL();
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), u"Stream read error");
  }
}

TEST_F(StreamsTest, FileStreamCreatesReadsAndTruncates) {
  const std::u16string Name = PathOf(u"data.bin");
  {
    TFileStream S(Name, fmCreate);
    S.WriteBuffer("abcdef", 6);
    EXPECT_EQ(S.GetSize(), 6);
    EXPECT_EQ(S.GetPosition(), 6);
    // Cutting the file from 6 to 4 bytes also moves the position, which would otherwise lie past
    // the end.
    S.SetSize(4);
    EXPECT_EQ(S.GetPosition(), 4);
    EXPECT_EQ(S.GetFileName(), Name);
  }
  EXPECT_EQ(ReadAll(Name), "abcd");
  {
    // This mode keeps the old content: "XY" goes to positions 4 and 5, and a read from position 1
    // on the same stream gives "bcd".
    TFileStream S(Name, fmOpenReadWrite | fmShareExclusive);
    S.Seek(0, soEnd);
    S.WriteBuffer("XY", 2);
    S.SetPosition(1);
    char Buffer[3];
    S.ReadBuffer(Buffer, 3);
    EXPECT_EQ(std::string(Buffer, 3), "bcd");
  }
  EXPECT_EQ(ReadAll(Name), "abcdXY");
  {
    TFileStream S(Name, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(S.WriteBuffer("z", 1), EWriteError);  // opened for reading only
  }
  {
    TFileStream S(Name, fmCreate);  // fmCreate empties an existing file
  }
  EXPECT_EQ(ReadAll(Name), "");
}

TEST_F(StreamsTest, MemoryStreamFilesRoundTrip) {
  const std::u16string Name = PathOf(u"\u00e4 mem.bin");
  TMemoryStream S;
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end.
  const std::string Bytes("\0\1\2\xff", 4);
  S.WriteBuffer(Bytes.data(), 4);
  S.SaveToFile(Name);
  TMemoryStream Back;
  Back.LoadFromFile(Name);
  EXPECT_EQ(Back.GetPosition(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Back.GetMemory()), 4), Bytes);
}

// Only a regular file knows where it ends; a device or a pipe ends where a read ends it.
TEST_F(StreamsTest, OnlyRegularFilesKnowTheirSize) {
  const std::u16string File = PathOf(u"file"), Fifo = PathOf(u"fifo");
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is opened for reading.
  TFileStream(File, fmCreate).WriteBuffer("abc", 3);
  ASSERT_EQ(mkfifo(WideToUtf8(Fifo).c_str(), 0600), 0);
  EXPECT_TRUE(TFileStream(File, fmOpenRead).HasKnownSize());
  EXPECT_FALSE(TFileStream(u"/dev/zero", fmOpenRead).HasKnownSize());
  // The FIFO has no writer, so this open must return at once or the test would hang.
  EXPECT_FALSE(TFileStream(Fifo, fmOpenRead).HasKnownSize());
}

// A memory stream loads a stream without a size (a pipe) to its end, and refuses one longer
// than the limit on bytes of a file, keeping what it held.
TEST(TMemoryStream, LoadsPipesToTheirEndAndNoMoreThanTheLimit) {
  const qdtest::TScopedLimit Limit(rlFileBytes, 100000);
  const std::vector<Byte> Head = {'p', 'i', 'p', 'e'};
  qdtest::TZeroStream Pipe(Head, 100000, false);
  TMemoryStream Loaded;
  Loaded.LoadFromStream(&Pipe);
  // A source of exactly the limit, 100000 bytes, is still accepted.
  ASSERT_EQ(Loaded.GetSize(), 100000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Loaded.GetMemory()), 4), "pipe");

  qdtest::TZeroStream Endless(Head, INT64_MAX, false);
  EXPECT_THROW(Loaded.LoadFromStream(&Endless), EOutOfResources);
  // One byte past the limit is enough to learn that the source is too long, so no more than 100001
  // bytes may be taken from it.
  EXPECT_LE(Endless.BytesRead(), 100001);
  EXPECT_EQ(Loaded.GetSize(), 100000);
  // The limit must hold for a device opened by name too, and the failed load again leaves the
  // 100000 bytes in place.
  EXPECT_THROW(Loaded.LoadFromFile(u"/dev/zero"), EOutOfResources);
  EXPECT_EQ(Loaded.GetSize(), 100000);
}

TEST_F(StreamsTest, OpeningErrorsNameTheFileAndTheReason) {
  const std::u16string Missing = PathOf(u"missing.jpg");
  try {
    TFileStream S(Missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), u"Cannot open file \"" + Missing + u"\". No such file or directory");
  }
  const std::u16string InMissingFolder = PathOf(u"no/such/out.jpg");
  try {
    // The file cannot be made because its folder is missing. Creating raises another type and
    // wording than opening, with the same reason from the system.
    TFileStream S(InMissingFolder, fmCreate);
    FAIL();
  } catch (const EFCreateError& E) {
    EXPECT_EQ(E.Message(), u"Cannot create file \"" + InMissingFolder + u"\". No such file or directory");
  }
  EXPECT_THROW(TFileStream(FromQString(FDir.path()), fmOpenRead), EFOpenError);  // a folder
  EXPECT_THROW(TFileStream(FromQString(FDir.path()), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(u"", fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(PathOf(u"x"), 3), EFOpenError);  // no such access mode

  // A FIFO with no writer does not block the open.
  const std::u16string Fifo = PathOf(u"fifo");
  ASSERT_EQ(::mkfifo(WideToUtf8(Fifo).c_str(), 0600), 0);
  TFileStream S(Fifo, fmOpenRead);
  char C;
  // A FIFO without a writer reads as ended, so the result is 0 and the read does not wait.
  EXPECT_EQ(S.Read(&C, 1), 0);
}

TEST(TFileStream, WriteToAFullDiskRaises) {
  // On Linux each write to /dev/full fails with "no space left", which tests a full disk without
  // filling one. Systems without the device skip the test.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
  TFileStream S(u"/dev/full", fmOpenWrite);
  const std::vector<char> Block(4096, 'x');
  try {
    // Write itself must raise here; a short count could be overlooked by the caller.
    S.Write(Block.data(), static_cast<int64_t>(Block.size()));
    FAIL() << "a write to a full disk reported success";
  } catch (const EWriteError& E) {
    EXPECT_EQ(E.Message(), u"Stream write error. No space left on device");
  }
  EXPECT_THROW(S.WriteBuffer(Block.data(), 1), EWriteError);
  TMemoryStream Source;
  Source.WriteBuffer(Block.data(), 10);
  // Count 0 copies all 10 bytes of the source, and the error of the destination must come through
  // CopyFrom.
  EXPECT_THROW(S.CopyFrom(&Source, 0), EWriteError);
}
