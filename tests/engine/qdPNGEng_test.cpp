// The PNG engine: its defaults, pages stored without loss at the scale and pixel format, the
// colour types of grey and black and white pages, the compression level, the names of the page
// files, output to a stream, and what a page that cannot be written leaves behind.
#include <gtest/gtest.h>

#include <png.h>

#include <QImage>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <qd/qdJPEGEng.h>
#include <qd/qdPNGEng.h>
#include "gfxtesting.h"
#include "pictures.h"

namespace fs = std::filesystem;
using qdtest::FilesIn;
using qdtest::ReadBytes;
using qdtest::TTempDir;

namespace {

std::unique_ptr<TqdPNGEngine> MakeEngine(double Width, double Height) {
  auto Engine = std::make_unique<TqdPNGEngine>(nullptr);
  SetUpPixelPage(*Engine, Width, Height);
  return Engine;
}

// A JPEG engine that keeps each page bitmap it was handed to compress.
class TBitmapKeepingJPEGEngine : public TqdJPEGEngine {
 public:
  TBitmapKeepingJPEGEngine() : TqdJPEGEngine(nullptr) {}
  std::vector<QImage> Pages;

 protected:
  std::vector<Byte> EncodePage(TBitmap& ABitmap) override {
    Pages.push_back(ABitmap.Image().convertToFormat(QImage::Format_RGB32));
    return TqdJPEGEngine::EncodePage(ABitmap);
  }
};

// The header fields of a PNG file: size, bit depth and colour type (0 grey, 2 RGB).
struct THeader {
  uint32_t Width = 0, Height = 0;
  int BitDepth = -1, ColorType = -1;
};

uint32_t BigEndian(const std::vector<Byte>& Data, size_t At) {
  return (uint32_t{Data[At]} << 24) | (uint32_t{Data[At + 1]} << 16) |
         (uint32_t{Data[At + 2]} << 8) | Data[At + 3];
}

THeader ReadHeader(const std::vector<Byte>& Data) {
  static const Byte Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (Data.size() < 33 || !std::equal(Signature, Signature + 8, Data.begin()) ||
      std::string(Data.begin() + 12, Data.begin() + 16) != "IHDR")
    return {};
  return {BigEndian(Data, 16), BigEndian(Data, 20), Data[24], Data[25]};
}

QImage DecodePNG(const std::vector<Byte>& Data) {
  return QImage::fromData(Data.data(), static_cast<int>(Data.size()), "PNG")
      .convertToFormat(QImage::Format_RGB32);
}

// Shapes and text on a 200 x 150 page with margins (left 20, top 10, right 15, bottom 5).
void DrawShapesAndText(TqdCustomGraphicsEngine& Engine) {
  SetUpPixelPage(Engine, 200, 150);
  SetMargins(Engine, 20, 10, 15, 5);
  Engine.SetScaleX(1.5);
  Engine.SetScaleY(1.5);
  Engine.BeginDoc();
  Engine.GetPen()->SetColor(clBlack);
  Engine.GetBrush()->SetColor(clRed);
  Engine.Rectangle(10, 10, 60, 40, true);
  Engine.GetBrush()->SetColor(clBlue);
  Engine.Ellipse(80, 20, 140, 70, true);
  Engine.Line(0, 100, 150, 130);
  Engine.GetFont()->SetName(u"Liberation Sans");
  Engine.GetFont()->SetSize(12);
  Engine.TextOut(10, 60, u"Lossless text");
  Engine.EndDoc();
}

// Reads the Rows rows of the 8-bit RGB file File with libpng, without its default limits on the
// size, and leaves the last one in ARow; false when libpng cannot read it.
bool ReadLastRow(const fs::path& File, int Rows, std::vector<Byte>& ARow) {
  std::FILE* In = std::fopen(File.c_str(), "rb");
  if (In == nullptr) return false;
  png_structp Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png)) != 0) {
    png_destroy_read_struct(&Png, &Info, nullptr);
    std::fclose(In);
    return false;
  }
  png_init_io(Png, In);
  png_set_user_limits(Png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(Png, Info);
  for (int Y = 0; Y < Rows; ++Y) png_read_row(Png, ARow.data(), nullptr);
  png_destroy_read_struct(&Png, &Info, nullptr);
  std::fclose(In);
  return true;
}

// 0.299 R + 0.587 G + 0.114 B, rounded halves up: exactly, in thousandths.
int Luma(QRgb P) { return (299 * qRed(P) + 587 * qGreen(P) + 114 * qBlue(P) + 500) / 1000; }

}  // namespace

TEST(TqdPNGEngine, Defaults) {
  TqdPNGEngine Engine(nullptr);
  EXPECT_EQ(Engine.GetPixelFormat(), pf24bit);
  EXPECT_FALSE(Engine.GetMonochrome());
  EXPECT_FALSE(Engine.GetGrayscale());
  EXPECT_EQ(Engine.GetCompressionLevel(), 6);
  EXPECT_EQ(Engine.GetFileExtension(), u"png");
  EXPECT_EQ(Engine.GetFileDescription(), u"Portable Network Graphics");
}

TEST(TqdPNGEngine, PageEqualsTheJPEGEnginesPageBitmapExactly) {
  TBitmapKeepingJPEGEngine JPEG;
  TTempDir Dir;
  JPEG.SetFileName(Dir.U16("Page.jpg"));
  DrawShapesAndText(JPEG);
  ASSERT_EQ(JPEG.Pages.size(), 1u);

  TqdPNGEngine PNG(nullptr);
  PNG.SetFileName(Dir.U16("Page.png"));
  DrawShapesAndText(PNG);
  const std::vector<Byte> Data = ReadBytes(Dir.Path() / "Page1.png");
  const THeader Header = ReadHeader(Data);
  EXPECT_EQ(Header.Width, 300u);
  EXPECT_EQ(Header.Height, 225u);
  EXPECT_EQ(Header.BitDepth, 8);
  EXPECT_EQ(Header.ColorType, 2);
  const QImage Page = DecodePNG(Data);
  ASSERT_EQ(Page.size(), QSize(300, 225));
  EXPECT_EQ(Page, JPEG.Pages[0]);

  // From the geometry: the rectangle (10, 10) - (60, 40) stands at (30, 20) - (80, 50) on the
  // page, (45, 30) - (120, 75) at scale 1.5; red inside its outline, white around it.
  for (int Y = 33; Y < 72; ++Y)
    for (int X = 48; X < 117; ++X) ASSERT_EQ(Page.pixel(X, Y), qRgb(255, 0, 0)) << X << "," << Y;
  for (int X = 0; X < 300; ++X) {
    ASSERT_EQ(Page.pixel(X, 27), qRgb(255, 255, 255)) << X;
  }
  // Left of the rectangle, down to the line at the bottom.
  for (int Y = 0; Y < 150; ++Y) ASSERT_EQ(Page.pixel(42, Y), qRgb(255, 255, 255)) << Y;
  // Ink of the text below the shapes, left of the ellipse.
  int Ink = 0;
  for (int Y = 100; Y < 135; ++Y)
    for (int X = 45; X < 200; ++X) Ink += qGray(Page.pixel(X, Y)) < 80;
  EXPECT_GT(Ink, 100);
}

TEST(TqdPNGEngine, GreyAndBlackWhitePagesGetTheirColourTypes) {
  struct TRow {
    bool Grayscale, Monochrome;
    TPixelFormat Format;
    int BitDepth, ColorType;
  };
  const TRow Rows[] = {{false, false, pf24bit, 8, 2},
                       {true, false, pf24bit, 8, 0},
                       {false, true, pf24bit, 1, 0},
                       {true, true, pf8bit, 1, 0},
                       {false, false, pf1bit, 1, 0}};
  // The page in colour, as the bitmap of the JPEG engine holds it.
  TBitmapKeepingJPEGEngine JPEG;
  TTempDir JPEGDir;
  JPEG.SetFileName(JPEGDir.U16("Page"));
  DrawShapesAndText(JPEG);
  ASSERT_EQ(JPEG.Pages.size(), 1u);
  const QImage& Colour = JPEG.Pages[0];
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(std::to_string(Row.BitDepth) + " bits, colour type " +
                 std::to_string(Row.ColorType));
    TTempDir Dir;
    TqdPNGEngine PNG(nullptr);
    PNG.SetGrayscale(Row.Grayscale);
    PNG.SetMonochrome(Row.Monochrome);
    PNG.SetPixelFormat(Row.Format);
    PNG.SetFileName(Dir.U16("Page"));
    DrawShapesAndText(PNG);
    const std::vector<Byte> Data = ReadBytes(Dir.Path() / "Page1.png");
    const THeader Header = ReadHeader(Data);
    EXPECT_EQ(Header.BitDepth, Row.BitDepth);
    EXPECT_EQ(Header.ColorType, Row.ColorType);
    const QImage Page = DecodePNG(Data);
    ASSERT_EQ(Page.size(), Colour.size());
    if (Row.BitDepth == 8 && Row.ColorType == 0) {
      // Every pixel the BT.601 luma of the colour page's pixel.
      for (int Y = 0; Y < Page.height(); ++Y)
        for (int X = 0; X < Page.width(); ++X)
          ASSERT_EQ(qRed(Page.pixel(X, Y)), Luma(Colour.pixel(X, Y))) << X << "," << Y;
    }
    if (Row.BitDepth == 1) {
      // Black and white only: the white page and the black outline of the rectangle stay, the
      // red inside turns black.
      for (int Y = 0; Y < Page.height(); ++Y)
        for (int X = 0; X < Page.width(); ++X) {
          const QRgb P = Page.pixel(X, Y);
          ASSERT_TRUE(P == qRgb(0, 0, 0) || P == qRgb(255, 255, 255)) << X << "," << Y;
        }
      EXPECT_EQ(Page.pixel(80, 50), qRgb(0, 0, 0));
      EXPECT_EQ(Page.pixel(10, 10), qRgb(255, 255, 255));
      EXPECT_EQ(Page.pixel(45, 50), qRgb(0, 0, 0));
    }
  }
}

TEST(TqdPNGEngine, CompressionLevelChangesTheFileNotThePixels) {
  std::vector<std::vector<Byte>> Files;
  for (const int Level : {0, 9, 42}) {
    TTempDir Dir;
    TqdPNGEngine PNG(nullptr);
    PNG.SetCompressionLevel(Level);
    PNG.SetFileName(Dir.U16("Page"));
    DrawShapesAndText(PNG);
    Files.push_back(ReadBytes(Dir.Path() / "Page1.png"));
  }
  // Stored, the file holds every byte of the 300 x 225 RGB rows.
  EXPECT_GT(Files[0].size(), 300u * 225u * 3u);
  EXPECT_LT(Files[1].size() * 10, Files[0].size());
  EXPECT_EQ(DecodePNG(Files[0]), DecodePNG(Files[1]));
  // A level above 9 is 9.
  EXPECT_EQ(Files[2], Files[1]);
}

TEST(TqdPNGEngine, PageFilesAreNamedAfterFileNameAndPageNumber) {
  struct TRow {
    const char16_t* FileName;
    std::vector<std::string> Files;
  };
  const TRow Rows[] = {
      {u"Report", {"Report1.png", "Report2.png", "Report3.png"}},
      {u"Report.PNG", {"Report1.png", "Report2.png", "Report3.png"}},
      {u"Report.jpg", {"Report.jpg1.png", "Report.jpg2.png", "Report.jpg3.png"}},
  };
  for (const TRow& Row : Rows) {
    TTempDir Dir;
    auto Engine = MakeEngine(20, 10);
    Engine->SetFileName(Dir.U16() + Row.FileName);
    WritePages(Engine.get(), 3);
    EXPECT_EQ(FilesIn(Dir.Path()), Row.Files);
  }
  // A naming handler's name gets the extension too.
  TTempDir Dir;
  auto Engine = MakeEngine(20, 10);
  Engine->SetFileName(Dir.U16("Report"));
  Engine->SetOnNeedFileName([&](TqdCustomDocumentEngine*, std::u16string& FileName, int32_t PageNo) {
    if (PageNo == 2) FileName = Dir.U16("second");
  });
  WritePages(Engine.get(), 2);
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Report1.png", "second.png"}));
}

TEST(TqdPNGEngine, UserStreamReceivesEveryPageAndNoFileIsMade) {
  TTempDir Dir;
  auto Engine = MakeEngine(30, 20);
  Engine->SetFileName(Dir.U16("Stream"));
  Engine->SetBackgroundColor(clLime);
  Engine->GetPreferences()->SetOutputToUserStream(true);
  TMemoryStream Stream;
  Engine->SetUserStream(&Stream);
  WritePages(Engine.get(), 2);
  EXPECT_TRUE(FilesIn(Dir.Path()).empty());
  // Two complete files one after the other, each ending with its IEND chunk and its CRC.
  const std::vector<Byte> All(Stream.GetMemory(), Stream.GetMemory() + Stream.GetSize());
  const std::string Text(All.begin(), All.end());
  const size_t FirstEnd = Text.find("IEND");
  ASSERT_NE(FirstEnd, std::string::npos);
  const std::vector<Byte> First(All.begin(), All.begin() + static_cast<long>(FirstEnd) + 8);
  const std::vector<Byte> Second(All.begin() + static_cast<long>(First.size()), All.end());
  EXPECT_EQ(Text.find("IEND", FirstEnd + 4), All.size() - 8);
  for (const auto* Data : {&First, &Second}) {
    const QImage Page = DecodePNG(*Data);
    ASSERT_EQ(Page.size(), QSize(30, 20));
    EXPECT_EQ(Page.pixel(15, 10), qRgb(0, 255, 0));
  }
}

TEST(TqdPNGEngine, PageThatCannotBeWrittenLeavesNothingHalfWrittenAndRestoresOlderFiles) {
  TTempDir Dir;
  // An older page 1 of another document, and page 3's name taken by a folder.
  const std::vector<Byte> Older = {'o', 'l', 'd'};
  qdtest::WriteBytes(Dir.Path() / "Report1.png", Older);
  fs::create_directory(Dir.Path() / "Report3.png");
  auto Engine = MakeEngine(30, 20);
  Engine->SetFileName(Dir.U16("Report"));
  Engine->BeginDoc();
  Engine->NewPage();
  Engine->NewPage();
  EXPECT_THROW(Engine->EndDoc(), EFileCreateError);
  EXPECT_FALSE(Engine->GetIsDocumentStarted());
  // Page 2 is gone again, page 1 is the older file, and no temporary file is left.
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Report1.png", "Report3.png"}));
  EXPECT_EQ(ReadBytes(Dir.Path() / "Report1.png"), Older);
}

TEST(TqdPNGEngine, ScaleThatLeavesNoPixelsWritesNoPage) {
  TTempDir Dir;
  auto Engine = MakeEngine(30, 20);
  Engine->SetFileName(Dir.U16("Empty"));
  Engine->SetScaleY(0.01);
  WritePages(Engine.get(), 1);
  EXPECT_TRUE(FilesIn(Dir.Path()).empty());
}

// libpng's readers stop at a million pixels a side unless told otherwise, as Qt's does: the
// file is read by libpng with the limits of the format itself.
TEST(TqdPNGEngine, PageWiderThanAMillionPixelsIsWritten) {
  TTempDir Dir;
  auto Engine = MakeEngine(1000100, 2);
  Engine->SetBackgroundColor(clBlue);
  Engine->SetFileName(Dir.U16("Wide"));
  WritePages(Engine.get(), 1);
  const fs::path File = Dir.Path() / "Wide1.png";
  ASSERT_TRUE(fs::exists(File));
  const THeader Header = ReadHeader(ReadBytes(File));
  EXPECT_EQ(Header.Width, 1000100u);
  EXPECT_EQ(Header.Height, 2u);

  std::vector<Byte> Row(1000100 * 3);
  ASSERT_TRUE(ReadLastRow(File, 2, Row));
  // The last row, blue from its first pixel to its last.
  for (const size_t X : {size_t{0}, size_t{1000099}}) {
    EXPECT_EQ(Row[3 * X], 0) << X;
    EXPECT_EQ(Row[3 * X + 1], 0) << X;
    EXPECT_EQ(Row[3 * X + 2], 255) << X;
  }
}
