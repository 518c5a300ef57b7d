// The parallel progressive encoder against libjpeg's own progressive encoder: for the same
// parameters both must give every block of every component the same quantised coefficients
// (so the same picture, exactly), in a datastream of the same frame and scan script, byte for
// byte the same.
#include <qd/jpegcodec.h>

#include <gtest/gtest.h>

#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <jpeglib.h>

#include <qd/parallel.h>
#include <qd/sysutils.h>
#include "jpegtesting.h"
#include "simdlevels.h"

using namespace jpegtesting;

namespace {

// libjpeg's own progressive encode of Image (Format_RGB32) with the parameters EncodeJPEG uses.
std::vector<uint8_t> LibjpegProgressive(const QImage& Image, int Quality, bool Grayscale,
                                        int LumaH = 2, int LumaV = 2) {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Error{};
  Info.err = jpeg_std_error(&Error);
  jpeg_create_compress(&Info);
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Buffer, &Size);
  Info.image_width = JDIMENSION(Image.width());
  Info.image_height = JDIMENSION(Image.height());
  Info.input_components = 4;
  Info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&Info);
  if (Grayscale) {
    jpeg_set_colorspace(&Info, JCS_GRAYSCALE);
  } else {
    Info.comp_info[0].h_samp_factor = LumaH;
    Info.comp_info[0].v_samp_factor = LumaV;
  }
  jpeg_set_quality(&Info, Quality, TRUE);
  jpeg_simple_progression(&Info);
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(Image.constScanLine(int(Info.next_scanline)));
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  std::vector<uint8_t> Out(Buffer, Buffer + Size);
  std::free(Buffer);
  return Out;
}

// What a decoder reads of a datastream before the pixels: the frame, the number of scans and
// the quantised coefficients of each component's own blocks.
struct TDecoded {
  bool Progressive = false;
  int Scans = 0;
  std::vector<std::string> Components;  // "id HxV table"
  std::vector<std::vector<int16_t>> Coefficients;
};

TDecoded ReadCoefficients(const std::vector<uint8_t>& Data) {
  jpeg_decompress_struct Info{};
  jpeg_error_mgr Error{};
  Info.err = jpeg_std_error(&Error);
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
  jpeg_read_header(&Info, TRUE);
  jvirt_barray_ptr* Arrays = jpeg_read_coefficients(&Info);
  TDecoded Out;
  Out.Progressive = Info.progressive_mode;
  Out.Scans = Info.input_scan_number;
  for (int C = 0; C < Info.num_components; ++C) {
    jpeg_component_info& Component = Info.comp_info[C];
    Out.Components.push_back(std::to_string(Component.component_id) + " " +
                             std::to_string(Component.h_samp_factor) + "x" +
                             std::to_string(Component.v_samp_factor) + " " +
                             std::to_string(Component.quant_tbl_no));
    std::vector<int16_t> Values;
    for (JDIMENSION Row = 0; Row < Component.height_in_blocks; ++Row) {
      JBLOCKARRAY Blocks = (*Info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&Info),
                                                           Arrays[C], Row, 1, FALSE);
      for (JDIMENSION Column = 0; Column < Component.width_in_blocks; ++Column)
        Values.insert(Values.end(), Blocks[0][Column], Blocks[0][Column] + DCTSIZE2);
    }
    Out.Coefficients.push_back(std::move(Values));
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  return Out;
}

// Seeded noise over a gradient: every coefficient band busy, so every kind of symbol, run and
// correction bit turns up.
QImage Noisy(int Width, int Height, unsigned Seed) {
  std::mt19937 Random(Seed);
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      Image.setPixel(X, Y, qRgb((X * 3 + int(Random() % 64)) % 256, (Y * 2 + int(Random() % 32)) % 256,
                                (X + Y + int(Random() % 128)) % 256));
  return Image;
}

// The same coefficients in the same frame and scans, and the same bytes: the same Huffman
// tables, symbols and bits.
void ExpectSameAsLibjpeg(const QImage& Image, int Quality, bool Grayscale,
                         TJPEGChromaSubsampling Chroma = jcs420) {
  const std::vector<uint8_t> OurData = EncodeJPEG(Image, TJPEGEncodeOptions{Quality, true, Grayscale, Chroma});
  const std::vector<uint8_t> TheirData =
      LibjpegProgressive(Image.convertToFormat(QImage::Format_RGB32), Quality, Grayscale,
                         Chroma == jcs444 ? 1 : 2, Chroma == jcs420 ? 2 : 1);
  const TDecoded Ours = ReadCoefficients(OurData);
  const TDecoded Theirs = ReadCoefficients(TheirData);
  EXPECT_TRUE(OurData == TheirData) << "datastreams differ";
  EXPECT_TRUE(Ours.Progressive);
  EXPECT_EQ(Ours.Scans, Theirs.Scans);
  EXPECT_EQ(Ours.Components, Theirs.Components);
  ASSERT_EQ(Ours.Coefficients.size(), Theirs.Coefficients.size());
  for (size_t C = 0; C < Ours.Coefficients.size(); ++C)
    EXPECT_TRUE(Ours.Coefficients[C] == Theirs.Coefficients[C]) << "component " << C;
}

}  // namespace

// Sizes that leave partial blocks and partial MCUs on either edge, the smallest images, and
// qualities from the coarsest to the finest tables, in colour and in grey.
TEST(JPEGEncoder, CodesTheCoefficientsLibjpegCodes) {
  struct TCase {
    int Width, Height, Quality;
    bool Grayscale;
  };
  const TCase Cases[] = {{1, 1, 80, false},   {2, 1, 80, true},     {7, 3, 50, false},
                         {16, 16, 100, false}, {17, 9, 80, false},   {33, 47, 1, false},
                         {33, 47, 80, true},   {257, 129, 100, false}, {257, 129, 95, true},
                         {640, 480, 80, false}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Width) + "x" + std::to_string(Case.Height) + " quality " +
                 std::to_string(Case.Quality) + (Case.Grayscale ? " grey" : " colour"));
    ExpectSameAsLibjpeg(Noisy(Case.Width, Case.Height, unsigned(Case.Width * 31 + Case.Height)),
                        Case.Quality, Case.Grayscale);
  }
}

// Colour kept for every pixel (coded here) and for every pair of pixels (which libjpeg codes),
// on sizes that leave partial blocks and MCUs.
TEST(JPEGEncoder, CodesEveryChromaSamplingAsLibjpegCodesIt) {
  for (TJPEGChromaSubsampling Chroma : {jcs444, jcs422})
    for (const QSize Size : {QSize(1, 1), QSize(17, 9), QSize(257, 129), QSize(640, 480)}) {
      SCOPED_TRACE(std::string(Chroma == jcs444 ? "4:4:4 " : "4:2:2 ") +
                   std::to_string(Size.width()) + "x" + std::to_string(Size.height()));
      ExpectSameAsLibjpeg(Noisy(Size.width(), Size.height(), unsigned(Size.width() + Chroma)), 85,
                          false, Chroma);
    }
}

// The pixel layouts read without conversion give the coefficients of the same pixels in RGB32.
TEST(JPEGEncoder, ReadsEveryDirectPixelLayout) {
  const QImage Image = Noisy(45, 30, 7);
  for (QImage::Format Format : {QImage::Format_ARGB32, QImage::Format_RGB888}) {
    SCOPED_TRACE(int(Format));
    ExpectSameAsLibjpeg(Image.convertToFormat(Format), 80, false);
  }
}

// Long runs of blocks that end early (more than a run count holds: 36,864 blocks of one
// colour) and blocks rich enough to hold back many correction bits, in images large enough to
// be coded in many pieces side by side.
TEST(JPEGEncoder, LongRunsAndManyCorrectionBits) {
  QImage Flat(1536, 1536, QImage::Format_RGB32);
  Flat.fill(qRgb(90, 160, 30));
  ExpectSameAsLibjpeg(Flat, 80, false);
  ExpectSameAsLibjpeg(Noisy(1024, 768, 3), 100, false);
}

// Paper with sparse marks, as on a page of text: long stretches of one colour broken by single
// pixels one level off in a single channel, at every place within a group of sixteen pixels,
// so that blocks with no AC coefficient sit beside blocks with a few.
TEST(JPEGEncoder, SparseMarksOnPaperCodeAsLibjpegCodesThem) {
  QImage Page(211, 97, QImage::Format_RGB32);
  Page.fill(qRgb(255, 255, 255));
  std::mt19937 Random(11);
  const QRgb Marks[] = {qRgb(254, 255, 255), qRgb(255, 254, 255), qRgb(255, 255, 254), qRgb(0, 0, 0)};
  for (int I = 0; I < 120; ++I)
    Page.setPixel(int(Random() % 211), int(Random() % 97), Marks[I % 4]);
  for (int X = 0; X < 16; ++X) Page.setPixel(32 + X * 17, 50, qRgb(10, 20, 30));
  ExpectSameAsLibjpeg(Page, 80, false);
  ExpectSameAsLibjpeg(Page, 100, false);
}

// The real photographs, when the shared folder is there.
TEST(JPEGEncoder, PhotographsCodeAsLibjpegCodesThem) {
  const auto Photos = SharedPhotos();
  if (!Photos) GTEST_SKIP() << "no shared photographs here";
  const auto Photo = *Photos / "large-2560x1440-dandelions-seeding-Engelhardt-CC0.jpg";
  if (!std::filesystem::exists(Photo)) GTEST_SKIP() << "photograph missing";
  const std::vector<uint8_t> Data = ReadBytes(Photo);
  ExpectSameAsLibjpeg(DecodeJPEG(Data.data(), Data.size(), false), 80, false);
}

// Pages large enough to be coded a batch of scans at a time, each scan counted and then coded
// again, give libjpeg's datastream byte for byte: in colour and in grey, and for a photograph
// over its mirror image when the shared folder is there.
TEST(JPEGEncoder, LargePagesCodeAsLibjpegCodesThem) {
  for (bool Grayscale : {false, true}) {
    SCOPED_TRACE(Grayscale ? "grey" : "colour");
    const QImage Image = Noisy(3000, 2000, 11);
    EXPECT_TRUE(EncodeJPEG(Image, TJPEGEncodeOptions{80, true, Grayscale}) ==
                LibjpegProgressive(Image, 80, Grayscale));
  }
  const auto Photos = SharedPhotos();
  if (!Photos) GTEST_SKIP() << "no shared photographs here";
  const auto Photo = *Photos / "large-2560x1440-dandelions-seeding-Engelhardt-CC0.jpg";
  if (!std::filesystem::exists(Photo)) GTEST_SKIP() << "photograph missing";
  const std::vector<uint8_t> Data = ReadBytes(Photo);
  const QImage Top = DecodeJPEG(Data.data(), Data.size(), false);
  QImage Page(Top.width(), 2 * Top.height(), QImage::Format_RGB32);
  QPainter(&Page).drawImage(0, 0, Top);
  QPainter(&Page).drawImage(0, Top.height(), Top.mirrored(false, true));
  EXPECT_TRUE(EncodeJPEG(Page, TJPEGEncodeOptions{90, true, false}) == LibjpegProgressive(Page, 90, false));
}

// Every SIMD path of the block maker and the transform codes what libjpeg codes: photograph-like
// noise with partial blocks and MCUs, in colour and grey, with every chroma sampling, and
// paper with sparse marks (blank blocks, runs of one colour, rows equal to the row above).
TEST(JPEGEncoder, EverySimdPathCodesAsLibjpegCodes) {
  QImage Page(211, 97, QImage::Format_RGB32);
  Page.fill(qRgb(255, 255, 255));
  for (int X = 0; X < 16; ++X) Page.setPixel(32 + X * 17, 50, qRgb(10, 20, 30));
  Page.setPixel(7, 90, qRgb(254, 255, 255));
  for (const TSimdLevel Level : qdtest::SimdLevels) {
    const qdtest::TSimdLimit Limit(Level);
    SCOPED_TRACE(qdtest::NameOf(Level));
    ExpectSameAsLibjpeg(Noisy(17, 9, 5), 80, false);
    ExpectSameAsLibjpeg(Noisy(257, 129, 6), 95, true);
    ExpectSameAsLibjpeg(Noisy(640, 480, 7), 80, false);
    for (TJPEGChromaSubsampling Chroma : {jcs444, jcs422}) ExpectSameAsLibjpeg(Noisy(45, 31, 8), 85, false, Chroma);
    ExpectSameAsLibjpeg(Noisy(45, 30, 9).convertToFormat(QImage::Format_RGB888), 80, false);
    ExpectSameAsLibjpeg(Page, 100, false);
  }
}

// Beyond the largest image libjpeg writes, progressive encoding fails as baseline encoding does.
TEST(JPEGEncoder, RefusesImagesLibjpegRefuses) {
  const QImage Wide(65501, 1, QImage::Format_RGB32);
  for (bool Progressive : {false, true}) {
    SCOPED_TRACE(Progressive ? "progressive" : "baseline");
    try {
      EncodeJPEG(Wide, TJPEGEncodeOptions{80, Progressive, false});
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& E) {
      EXPECT_NE(std::string(E.what()).find("65500"), std::string::npos) << E.what();
    }
  }
}

TEST(ParallelFor, RunsEveryTaskOnceAndPassesOnTheFirstFailure) {
  std::vector<std::atomic<int>> Runs(1000);
  ParallelFor(Runs.size(), [&](size_t I) {
    ++Runs[I];
    // A call from inside a task runs on that task's thread.
    ParallelFor(3, [&](size_t) {});
  });
  for (const std::atomic<int>& R : Runs) EXPECT_EQ(R.load(), 1);

  EXPECT_THROW(ParallelFor(100, [](size_t I) {
                 if (I == 42) throw std::runtime_error("task 42");
               }),
               std::runtime_error);
  // The workers are still there for the next caller.
  std::atomic<int> Sum{0};
  ParallelFor(10, [&](size_t I) { Sum += int(I); });
  EXPECT_EQ(Sum.load(), 45);
}

TEST(ParallelFor, CallersOnTwoThreadsRunTheirBatchesAtOnce) {
  // Each batch's tasks wait for a task of the other batch to begin: batches run one after the
  // other would wait out the deadline. Each caller gets its own batch's failure.
  std::atomic<bool> Began[2] = {false, false};
  auto Batch = [&](int Own) {
    ParallelFor(8, [&, Own](size_t I) {
      Began[Own] = true;
      const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!Began[1 - Own] && std::chrono::steady_clock::now() < Deadline) std::this_thread::yield();
      if (!Began[1 - Own]) throw std::runtime_error("the other batch never began");
      if (Own == 0 && I == 3) throw std::logic_error("task 3 of batch 0");
    });
  };
  std::future<void> Other = std::async(std::launch::async, Batch, 1);
  EXPECT_THROW(Batch(0), std::logic_error);
  EXPECT_NO_THROW(Other.get());
}

TEST(ParallelFor, KeepsToTheThreadsItIsGiven) {
  for (size_t MaxThreads : {size_t(1), size_t(2), size_t(3)}) {
    std::mutex Lock;
    std::set<std::thread::id> Threads;
    std::vector<std::atomic<int>> Runs(48);
    ParallelFor(Runs.size(), [&](size_t I) {
      ++Runs[I];
      // Long enough for every idle worker to join, were it let.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard<std::mutex> Guard(Lock);
      Threads.insert(std::this_thread::get_id());
    }, MaxThreads);
    for (const std::atomic<int>& R : Runs) EXPECT_EQ(R.load(), 1);
    EXPECT_LE(Threads.size(), MaxThreads);
  }
}

TEST(ThreadsWorthUsing, OneThreadPerShareOfWorkUpToTheMachine) {
  const size_t Machine = ParallelThreadCount();
  struct TCase {
    int64_t Work, UnitsWorthAThread;
    size_t Expected;
  };
  const TCase Cases[] = {
      {0, 100, 1},  {99, 100, 1},  {100, 100, 1}, {250, 100, std::min<size_t>(2, Machine)},
      {int64_t(Machine) * 100, 100, Machine}, {int64_t(1) << 40, 100, Machine}, {10, 0, std::min<size_t>(10, Machine)},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(ThreadsWorthUsing(C.Work, C.UnitsWorthAThread), C.Expected) << C.Work << " / " << C.UnitsWorthAThread;
}
