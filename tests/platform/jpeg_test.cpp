/*
 * Checks TJPEGImage, which can hold compressed data, decoded pixels or both, and converts between
 * them only when asked. Loading keeps the bytes and reads the header, GetBitmap and drawing
 * decode, and Compress or saving encodes pixels that have no data yet. Most tests send a picture
 * of colour blocks through this path and compare sizes, bytes or pixels at the end. Others feed
 * damaged, endless or oversized input and check which error is raised and what the image holds
 * afterwards. Tests on the shared photographs are skipped where those are not present.
 */
#include <qd/jpeg.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <qd/classes.h>
#include <qd/graphics.h>
#include <qd/jpegcodec.h>
#include <qd/sysutils.h>
#include "jpegtesting.h"
#include "scopedlimit.h"
#include "zerostream.h"

using namespace jpegtesting;

namespace {

// Copies the reference blocks pixel by pixel into a bitmap set to 24 bits, so the encoder gets its
// input through TBitmap and not straight from a QImage.
std::unique_ptr<TBitmap> BlocksBitmap(int Width, int Height) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(Width, Height);
  const QImage Blocks = ColourBlocks(Width, Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) Bitmap->Image().setPixel(X, Y, Blocks.pixel(X, Y));
  return Bitmap;
}

std::vector<uint8_t> StreamBytes(TMemoryStream& Stream) {
  return std::vector<uint8_t>(Stream.GetMemory(), Stream.GetMemory() + Stream.GetSize());
}

void LoadBytes(TJPEGImage& Image, const std::vector<uint8_t>& Data) {
  TMemoryStream Stream;
  // An empty vector may have a null data pointer, so nothing is written for it and the image is
  // loaded from an empty stream.
  if (!Data.empty()) Stream.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
  // Writing leaves the position at the end, and loading starts from the current position; without
  // the rewind there would be nothing to read.
  Stream.SetPosition(0);
  Image.LoadFromStream(&Stream);
}

std::vector<uint8_t> Saved(TJPEGImage& Image) {
  TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  return StreamBytes(Stream);
}


// A JPEG of the colour blocks made through TJPEGImage itself.
std::vector<uint8_t> BlocksJPEG(int Width, int Height, bool Progressive = false) {
  // The settings may follow Assign because nothing is encoded until Saved runs; they then apply to
  // that encoding.
  TJPEGImage Jpeg;
  Jpeg.Assign(BlocksBitmap(Width, Height).get());
  Jpeg.SetProgressiveEncoding(Progressive);
  Jpeg.SetCompressionQuality(90);
  return Saved(Jpeg);
}

std::u16string U16(const std::filesystem::path& Path) { return Path.u16string(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

TEST(TJPEGImage, LoadReadsTheRestOfTheStreamAndItsHeader) {
  const std::vector<uint8_t> Jpeg = BlocksJPEG(120, 60);
  TMemoryStream Stream;
  Stream.WriteBuffer("prefix", 6);
  Stream.WriteBuffer(Jpeg.data(), static_cast<int64_t>(Jpeg.size()));
  // Skips the six bytes of the prefix. The loaded data must equal Jpeg exactly, which shows that
  // reading starts at the current position and not at 0.
  Stream.SetPosition(6);
  TJPEGImage Image;
  int Changes = 0;
  Image.SetOnChange([&](TObject*) { ++Changes; });
  Image.LoadFromStream(&Stream);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
  EXPECT_EQ(Image.Data(), Jpeg);
  EXPECT_EQ(Image.GetWidth(), 120);
  EXPECT_EQ(Image.GetHeight(), 60);
  EXPECT_FALSE(Image.GetEmpty());
  TBitmap* Bitmap = Image.GetBitmap();
  ASSERT_EQ(Bitmap->GetWidth(), 120);
  ASSERT_EQ(Bitmap->GetHeight(), 60);
  ExpectBlocks(Bitmap->Image(), 12);
  EXPECT_EQ(Image.GetDecodeWarnings(), 0);
}

// Saving what was loaded writes the loaded bytes unchanged, whatever the quality says.
TEST(TJPEGImage, SavingALoadedImageKeepsItsData) {
  const std::vector<uint8_t> Jpeg = BlocksJPEG(64, 32, true);
  TJPEGImage Image;
  LoadBytes(Image, Jpeg);
  Image.SetCompressionQuality(10);
  EXPECT_EQ(Saved(Image), Jpeg);
}

TEST(TJPEGImage, BadStreamsRaiseAndKeepTheImage) {
  TJPEGImage Image;
  LoadBytes(Image, BlocksJPEG(40, 20));
  // One image serves the whole loop, so whatever a refused load left behind would also show in the
  // rounds after it. Its size and pixels have to be those of the first good load each time.
  for (const TBadInput& C : BadInputs()) {
    SCOPED_TRACE(C.Name);
    try {
      LoadBytes(Image, C.Data);
      // Records the failure without leaving the test, so the remaining inputs are still tried.
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& E) {
      EXPECT_STREQ(E.what(), C.Message);
    }
    EXPECT_EQ(Image.GetWidth(), 40);
    EXPECT_EQ(Image.GetHeight(), 20);
    ExpectBlocks(Image.GetBitmap()->Image(), 12);
  }
}

TEST(TJPEGImage, LoadsThePhotographsFromFiles) {
  const auto Photos = SharedPhotos();
  if (!Photos) GTEST_SKIP() << "shared photographs not present";
  struct Case {
    const char* File;
    int Width, Height;
  } Cases[] = {
      {"small-640x427-falcon9-rocket-SpaceX-PD.jpg", 640, 427},
      {"variants/progressive-800x600.jpg", 800, 600},
      {"variants/gray-800x600.jpg", 800, 600},
      {"variants/cmyk-plain-adobe-transform0-800x600.jpg", 800, 600},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    TJPEGImage Image;
    Image.LoadFromFile(U16(*Photos / C.File));
    EXPECT_EQ(Image.GetWidth(), C.Width);
    EXPECT_EQ(Image.GetHeight(), C.Height);
    EXPECT_EQ(Image.GetBitmap()->GetWidth(), C.Width);
    EXPECT_EQ(Image.GetBitmap()->GetHeight(), C.Height);
  }
}

// Loading reads with the end in sight: a device that is no JPEG is refused from its first two
// bytes; a stream without an end, or a file larger than the limit on bytes of a file, is
// refused naming the limit, after no more than the limit from a stream and before reading from
// a file.
TEST(TJPEGImage, LoadingReadsNoMoreThanTheFirstBytesOrTheLimit) {
  TJPEGImage Image;
  try {
    // This device never ends, so the load can only come back if the first bytes are checked before
    // the rest is read.
    Image.LoadFromFile(u"/dev/zero");
    FAIL() << "loaded";
  } catch (const EInvalidGraphic& E) {
    EXPECT_STREQ(E.what(), "Not a JPEG file: starts with 0x00 0x00");
  }

  const qdtest::TScopedLimit Limit(rlFileBytes, 1 << 20);
  // A valid beginning gets past the check of the first bytes, so that the refusals below come from
  // the limit.
  const std::vector<Byte> Start = {0xFF, 0xD8, 0xFF, 0xE0};
  qdtest::TZeroStream Endless(Start, INT64_MAX, false);
  try {
    Image.LoadFromStream(&Endless);
    FAIL() << "loaded";
  } catch (const EOutOfResources& E) {
    EXPECT_EQ(E.Message(), u"the data goes on beyond 1048576 bytes, more than the limit of 1048576 "
                           u"bytes of a file; raise it with QD_LIMIT_FILE_BYTES=N");
  }
  // One byte more than the limit may be read, 1048577 in all: only that byte shows that the data
  // goes on.
  EXPECT_LE(Endless.BytesRead(), (1 << 20) + 1);

  // mkstemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char Name[] = "/tmp/qd-sparse-XXXXXX";
  const int File = mkstemp(Name);
  ASSERT_GE(File, 0);
  ASSERT_EQ(write(File, Start.data(), Start.size()), 4);
  // Extends the file to 64 MiB, 67108864 bytes, without writing them. A file's size is known
  // beforehand, so the message names it, whereas for the stream it can only say that the data goes
  // on.
  ASSERT_EQ(ftruncate(File, int64_t{64} << 20), 0);
  close(File);
  try {
    Image.LoadFromFile(Utf8ToWide(Name));
    FAIL() << "loaded";
  } catch (const EOutOfResources& E) {
    EXPECT_EQ(E.Message(), u"the data has 67108864 bytes, more than the limit of 1048576 bytes of "
                           u"a file; raise it with QD_LIMIT_FILE_BYTES=N");
  }
  unlink(Name);
  EXPECT_TRUE(Image.GetEmpty());
}

// A file cut short loads (its header is whole) and decodes to its top part with warnings; one
// that is not a JPEG is refused at load.
TEST(TJPEGImage, DamagedFilesDecodeWithWarningsOrRaise) {
  const auto Photos = SharedPhotos();
  if (!Photos) GTEST_SKIP() << "shared photographs not present";
  TJPEGImage Truncated;
  Truncated.LoadFromFile(U16(*Photos / "variants/truncated-60pct-800x600.jpg"));
  EXPECT_EQ(Truncated.GetBitmap()->GetWidth(), 800);
  EXPECT_GE(Truncated.GetDecodeWarnings(), 1);
  EXPECT_EQ(Truncated.GetDecodeWarning(), u"Premature end of JPEG file");

  // The three files are refused at load, before any decoding, and the new image stays empty.
  for (const char* File : {"variants/png-renamed-160x120.jpg", "variants/empty-0-bytes.jpg",
                           "jpeg-tests/testorig12.jpg"}) {
    SCOPED_TRACE(File);
    TJPEGImage Image;
    EXPECT_THROW(Image.LoadFromFile(U16(*Photos / File)), EInvalidGraphic);
    EXPECT_TRUE(Image.GetEmpty());
  }
}

TEST(TJPEGImage, DataCutAfterTheHeaderRaisesWhenDecoded) {
  const std::vector<uint8_t> Jpeg = BlocksJPEG(64, 64);
  // The offset where the compressed picture data begins, taken from the end of the last segment
  // before it. Keeping two bytes more leaves a whole header with next to no picture behind it.
  const size_t ScanData = SegmentsBeforeScan(Jpeg).back().End;
  TJPEGImage Image;
  LoadBytes(Image, std::vector<uint8_t>(Jpeg.begin(), Jpeg.begin() + ScanData + 2));
  EXPECT_EQ(Image.GetWidth(), 64);
  // Loading succeeded because the header is intact, so the error appears only on decoding, whether
  // that is asked for directly or caused by drawing.
  EXPECT_THROW(Image.DIBNeeded(), EInvalidGraphic);
  TBitmap Target(10, 10);
  EXPECT_THROW(Target.GetCanvas()->StretchDraw(Rect(0, 0, 10, 10), &Image), EInvalidGraphic);
}

// ---------------------------------------------------------------------------------------------
// Compressing
// ---------------------------------------------------------------------------------------------

TEST(TJPEGImage, CompressesAnAssignedBitmapAsAsked) {
  const auto Bitmap = BlocksBitmap(160, 100);
  for (bool Progressive : {false, true}) {
    SCOPED_TRACE(Progressive ? "progressive" : "baseline");
    TJPEGImage Jpeg;
    Jpeg.Assign(Bitmap.get());
    EXPECT_EQ(Jpeg.GetWidth(), 160);
    EXPECT_EQ(Jpeg.GetHeight(), 100);
    EXPECT_TRUE(Jpeg.Data().empty()) << "compressed only when asked";
    Jpeg.SetCompressionQuality(80);
    Jpeg.SetProgressiveEncoding(Progressive);
    Jpeg.Compress();
    const auto Frame = FrameSegment(Jpeg.Data());
    ASSERT_TRUE(Frame);
    // 0xC0 marks a baseline frame and 0xC2 a progressive one.
    EXPECT_EQ(Frame->Marker, Progressive ? 0xC2 : 0xC0);
    // Saving after Compress writes the data already there.
    EXPECT_EQ(Saved(Jpeg), Jpeg.Data());

    TJPEGImage Loaded;
    LoadBytes(Loaded, Jpeg.Data());
    ASSERT_EQ(Loaded.GetBitmap()->GetWidth(), 160);
    ASSERT_EQ(Loaded.GetBitmap()->GetHeight(), 100);
    ExpectBlocks(Loaded.GetBitmap()->Image(), 12);
  }
}

TEST(TJPEGImage, SavingCompressesWhenNeeded) {
  TJPEGImage Jpeg;
  Jpeg.Assign(BlocksBitmap(64, 32).get());
  const std::vector<uint8_t> Data = Saved(Jpeg);
  ASSERT_TRUE(FrameSegment(Data));
  // The data made while saving stays in the image, so Data() is now filled with the same bytes.
  EXPECT_EQ(Data, Jpeg.Data());
}

TEST(TJPEGImage, QualityIsClampedTo1To100) {
  TJPEGImage Jpeg;
  EXPECT_EQ(Jpeg.GetCompressionQuality(), 90);
  for (auto [Given, Kept] : {std::pair{0, 1}, {1, 1}, {55, 55}, {100, 100}, {101, 100}, {-7, 1}}) {
    Jpeg.SetCompressionQuality(Given);
    EXPECT_EQ(Jpeg.GetCompressionQuality(), Kept) << Given;
  }
  // The extremes both give images.
  for (int Quality : {1, 100}) {
    // Assigning again in each round puts uncompressed pixels in place, so that the save encodes
    // them with the quality of that round.
    Jpeg.Assign(BlocksBitmap(48, 24).get());
    Jpeg.SetCompressionQuality(Quality);
    TJPEGImage Loaded;
    LoadBytes(Loaded, Saved(Jpeg));
    EXPECT_EQ(Loaded.GetBitmap()->GetWidth(), 48) << Quality;
  }
}

TEST(TJPEGImage, EmptyImageWritesNothing) {
  TJPEGImage Jpeg;
  EXPECT_TRUE(Jpeg.GetEmpty());
  EXPECT_TRUE(Saved(Jpeg).empty());
  TBitmap Empty;
  // An empty bitmap is a valid source and leaves the image empty; a null source raises an error
  // instead.
  Jpeg.Assign(&Empty);
  EXPECT_TRUE(Jpeg.GetEmpty());
  EXPECT_TRUE(Saved(Jpeg).empty());
  TBitmap Target(4, 4);
  Target.GetCanvas()->StretchDraw(Rect(0, 0, 4, 4), &Jpeg);  // draws nothing, no error
}

TEST(TJPEGImage, FileRoundTrip) {
  const std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("qd-jpeg-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Folder);
  TJPEGImage Jpeg;
  Jpeg.Assign(BlocksBitmap(96, 64).get());
  Jpeg.SetProgressiveEncoding(true);
  Jpeg.SetCompressionQuality(80);
  Jpeg.SaveToFile(U16(Folder / "blocks.jpg"));
  TJPEGImage Loaded;
  Loaded.LoadFromFile(U16(Folder / "blocks.jpg"));
  // Saving compressed the pixels and kept the result, so both images must hold the same bytes.
  EXPECT_EQ(Loaded.Data(), Jpeg.Data());
  EXPECT_EQ(FrameSegment(Loaded.Data())->Marker, 0xC2);
  ExpectBlocks(Loaded.GetBitmap()->Image(), 12);
  std::filesystem::remove_all(Folder);
}

// ---------------------------------------------------------------------------------------------
// Copying, drawing and properties
// ---------------------------------------------------------------------------------------------

TEST(TJPEGImage, AssignFromAJPEGImageCopiesDataSizeAndSettings) {
  TJPEGImage Source;
  LoadBytes(Source, BlocksJPEG(80, 40));
  // Set after loading, these touch only the settings and not the loaded bytes, so the copy has to
  // carry both over separately.
  Source.SetCompressionQuality(33);
  Source.SetProgressiveEncoding(true);
  TJPEGImage Copy;
  Copy.Assign(&Source);
  EXPECT_EQ(Copy.Data(), Source.Data());
  EXPECT_EQ(Copy.GetWidth(), 80);
  EXPECT_EQ(Copy.GetHeight(), 40);
  EXPECT_EQ(Copy.GetCompressionQuality(), 33);
  EXPECT_TRUE(Copy.GetProgressiveEncoding());

  // Pixels not yet compressed are copied too.
  TJPEGImage FromBitmap;
  FromBitmap.Assign(BlocksBitmap(80, 40).get());
  TJPEGImage Second;
  Second.Assign(&FromBitmap);
  EXPECT_EQ(Second.GetWidth(), 80);
  // The copied pixels have never been through JPEG, so they are checked with 0 here, where decoded
  // pictures are checked with 12 or more.
  ExpectBlocks(Second.GetBitmap()->Image(), 0);
  EXPECT_TRUE(FrameSegment(Saved(Second)));
}

TEST(TJPEGImage, AssignFromNothingRaisesTheConversionError) {
  TJPEGImage Jpeg;
  EXPECT_THROW(Jpeg.Assign(nullptr), EConvertError);
}

TEST(TJPEGImage, DrawStretchesTheDecodedPicture) {
  TJPEGImage Jpeg;
  LoadBytes(Jpeg, BlocksJPEG(80, 40));
  // 80 x 40 onto 160 x 120 doubles the width and triples the height: the picture fills the
  // rectangle without keeping its proportions.
  TBitmap Target(160, 120);
  Target.GetCanvas()->StretchDraw(Rect(0, 0, 160, 120), &Jpeg);
  ExpectBlocks(Target.Image(), 16);
}

TEST(TJPEGImage, DrawnUnscaledOnASmallBitmapShowsThePixelsOfTheWholePicture) {
  // Only the part that shows is decoded, once for the image and all its copies; whatever part
  // is asked for, the pixels are those of the whole decoded picture.
  const QImage Picture = Textured(203, 117);
  TJPEGImage Source;
  LoadBytes(Source, EncodeJPEG(Picture, TJPEGEncodeOptions{85, true, false}));
  TJPEGImage Reference;
  Reference.Assign(&Source);
  // The copy keeps the pixels of the fully decoded picture apart from the image they came from.
  const QImage Whole = Reference.GetBitmap()->Image().copy();
  struct TPlace {
    int X, Y, Width, Height;
  };
  // A negative position moves the picture up and left, so an inner part shows: -50, -31 on 40 x 30
  // shows columns 50 to 89 and rows 31 to 60. At -190, -100 only the last 13 columns and 17 rows
  // of the 203 x 117 picture are left, and the last place shows the whole picture with a margin
  // round it.
  for (const TPlace& P : {TPlace{0, 0, 64, 48}, TPlace{-50, -31, 40, 30}, TPlace{-20, -10, 30, 20},
                          TPlace{-190, -100, 40, 40}, TPlace{10, 5, 300, 200}}) {
    SCOPED_TRACE(::testing::Message() << P.X << "," << P.Y << " on " << P.Width << "x" << P.Height);
    for (bool Grey : {false, true}) {
      TJPEGImage Copy;
      Copy.Assign(&Source);
      Copy.SetGrayscale(Grey);
      TBitmap Drawn(P.Width, P.Height), Expected(P.Width, P.Height);
      Drawn.GetCanvas()->Draw(P.X, P.Y, &Copy);
      TJPEGImage WholeCopy;
      WholeCopy.Assign(&Source);
      WholeCopy.SetGrayscale(Grey);
      // Going through GetBitmap draws from a decoded bitmap, while Drawn was painted from the JPEG
      // image directly. The two ways must agree exactly.
      Expected.GetCanvas()->Draw(P.X, P.Y, WholeCopy.GetBitmap());
      EXPECT_TRUE(Drawn.Image() == Expected.Image());
      // Also compares a 5 x 5 corner with the separate full decoding, in case both drawings are
      // wrong in the same way. At X = -50 column 0 of the target is column 50 of the picture; at X
      // = 10 column 10 of the target is column 0.
      if (!Grey) EXPECT_TRUE(Drawn.Image().copy(std::max(P.X, 0), std::max(P.Y, 0), 5, 5) ==
                             Whole.copy(std::max(-P.X, 0), std::max(-P.Y, 0), 5, 5));
    }
  }
}

TEST(TJPEGImage, SizeCannotBeChanged) {
  TJPEGImage Jpeg;
  LoadBytes(Jpeg, BlocksJPEG(16, 8));
  try {
    // The size belongs to the loaded data, so both setters raise an error and the width stays at
    // 16.
    Jpeg.SetWidth(10);
    FAIL() << "no error";
  } catch (const EInvalidGraphicOperation& E) {
    EXPECT_STREQ(E.what(), "Cannot change the size of a JPEG image");
  }
  EXPECT_THROW(Jpeg.SetHeight(10), EInvalidGraphicOperation);
  EXPECT_EQ(Jpeg.GetWidth(), 16);
}

TEST(TJPEGImage, GrayscaleDecodesGreyAndCompressesOneComponent) {
  TJPEGImage Jpeg;
  LoadBytes(Jpeg, BlocksJPEG(80, 40));
  // Makes sure that the picture has colour to begin with; otherwise the equal components below
  // would prove nothing.
  EXPECT_NE(qRed(Jpeg.GetBitmap()->Image().pixel(10, 10)), qGreen(Jpeg.GetBitmap()->Image().pixel(10, 10)));
  // The bitmap has already been decoded in colour by now, so the change has to make the next
  // GetBitmap deliver a grey one.
  Jpeg.SetGrayscale(true);
  const QRgb Red = Jpeg.GetBitmap()->Image().pixel(BlockCentre(0, 80, 40));
  EXPECT_EQ(qRed(Red), qGreen(Red));
  EXPECT_EQ(qGreen(Red), qBlue(Red));
  Jpeg.Compress();
  // A frame header holds the precision in one byte, then height and width in two bytes each, so
  // index 5 is the number of components. It is 1 here, which shows that an explicit Compress
  // replaced the loaded colour data.
  EXPECT_EQ(FrameSegment(Jpeg.Data())->Payload[5], 1);
}

TEST(TJPEGImage, EightBitPixelFormatGivesAPaletteBitmap) {
  TJPEGImage Jpeg;
  LoadBytes(Jpeg, BlocksJPEG(80, 40));
  Jpeg.SetPixelFormat(jf8Bit);
  EXPECT_EQ(Jpeg.GetBitmap()->GetPixelFormat(), pf8bit);
  // Eight bits a pixel allow at most 256 colours, so the blocks are matched less closely: 48 is
  // passed here instead of the 12 used for other decoded pictures.
  ExpectBlocks(Jpeg.GetBitmap()->Image(), 48);
}
