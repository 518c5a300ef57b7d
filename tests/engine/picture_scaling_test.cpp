// Pictures drawn at another size than their own: colour photographs and bitmaps are resampled
// smoothly on every way the engine puts a picture on a page (image items, table cells, JPEG
// items, the background of a scaled page), checked against Pillow's resampling of the same
// pixels, and page after page as a picture changes between them; one-bit bitmaps and the
// stretch mode a metafile asks for keep their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <qd/qdJPEGEng.h>
#include "gfxtesting.h"
#include "metafile_testing.h"
#include "pictures.h"
#include "resampling.h"

namespace fs = std::filesystem;
using qdtest::MeanDifference;
using qdtest::PillowResize;
using qdtest::TTempDir;

namespace {

constexpr int LeftMargin = 30, TopMargin = 20;  // the page's margins
constexpr int ItemX = 11, ItemY = 7;            // where the pictures go inside them

// The most a smooth resampler may lie from Pillow's, per channel on average.
constexpr double MostDifference = 3.0;

// The captured pages of a graphics engine, with the picture calls at hand.
class TPictureEngine : public TCapturingEngine {
 public:
  TPictureEngine() : TCapturingEngine(1, 1) {}
  using TqdCustomDocumentEngine::BeginTable;
  using TqdCustomDocumentEngine::DrawImage;
  using TqdCustomDocumentEngine::DrawJPEGDirect;
  using TqdCustomDocumentEngine::EndTable;
  using TqdCustomDocumentEngine::GetImageSettings;
  using TqdCustomDocumentEngine::GetTableSettings;
  using TqdCustomDocumentEngine::NewRow;
  using TqdCustomDocumentEngine::PlayMetafile;
};

// A test picture: the pixels Pillow is given and the graphic the engine is given (a bitmap
// of those pixels, or a decoded JPEG file whose decoded pixels they are).
struct TTestPicture {
  std::string Name;
  QImage Pixels;
  std::unique_ptr<TGraphic> Graphic;
};

TTestPicture BitmapPicture(const std::string& Name, const QImage& Pixels) {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(Pixels.width(), Pixels.height());
  Bitmap->Image() = Pixels.convertToFormat(QImage::Format_RGB32);
  return {Name, Pixels, std::move(Bitmap)};
}

TTestPicture JpegPicture(const std::string& Name, const fs::path& File) {
  auto Jpeg = std::make_unique<TJPEGImage>();
  Jpeg->LoadFromFile(File.u16string());
  return {Name, qdtest::DecodeFile(File), std::move(Jpeg)};
}

// The synthetic picture as a bitmap and as a JPEG file, and the real photograph when the
// shared folder has it.
std::vector<TTestPicture> TestPictures(const TTempDir& Dir) {
  std::vector<TTestPicture> Pictures;
  const QImage Detailed = qdtest::DetailedPhoto(160, 120);
  Pictures.push_back(BitmapPicture("detailed bitmap", Detailed));
  qdtest::WriteJPEG(Detailed, Dir.Path() / "detailed.jpg");
  Pictures.push_back(JpegPicture("detailed JPEG", Dir.Path() / "detailed.jpg"));
  if (const auto Photos = qdtest::SharedPhotos()) {
    const fs::path Photo = *Photos / "small-640x427-falcon9-rocket-SpaceX-PD.jpg";
    if (fs::exists(Photo)) Pictures.push_back(JpegPicture("photograph", Photo));
  }
  return Pictures;
}

QSize ScaledSize(const QImage& Pixels, double Scale) {
  return QSize(static_cast<int>(std::lround(Pixels.width() * Scale)),
               static_cast<int>(std::lround(Pixels.height() * Scale)));
}

// A page with margins that holds Size at (ItemX, ItemY) inside them, with room around it.
void SetUpPage(TqdCustomGraphicsEngine& Engine, QSize Size) {
  SetUpPixelPage(Engine, LeftMargin + ItemX + Size.width() + 40, TopMargin + ItemY + Size.height() + 40);
  Engine.GetPage()->SetLeftMargin(LeftMargin);
  Engine.GetPage()->SetTopMargin(TopMargin);
}

template <typename TEngine>
void DrawStretched(TEngine& Engine, QSize Size, TGraphic* Graphic) {
  Engine.GetImageSettings()->SetStretch(true);
  Engine.DrawImage(qdRect(ItemX, ItemY, ItemX + Size.width(), ItemY + Size.height()), Graphic);
}

#define SKIP_WITHOUT_PILLOW()                                                     \
  if (qdtest::PillowPython().empty()) GTEST_SKIP() << "python3 with Pillow (python3-pil) is not installed"

}  // namespace

TEST(PictureScaling, ImageItemsMatchAGoodResamplerAtEveryScale) {
  SKIP_WITHOUT_PILLOW();
  TTempDir Dir;
  for (const TTestPicture& Picture : TestPictures(Dir))
    for (const double Scale : {0.25, 0.5, 0.94, 1.5}) {
      const QSize Size = ScaledSize(Picture.Pixels, Scale);
      const QImage Reference =
          PillowResize(Picture.Pixels, Size.width(), Size.height(), qdtest::ReferenceFilter(Scale));
      ASSERT_FALSE(Reference.isNull());
      TPictureEngine Engine;
      SetUpPage(Engine, Size);
      const QImage Page = Engine.Render([&] { DrawStretched(Engine, Size, Picture.Graphic.get()); });
      const auto D = MeanDifference(Page, LeftMargin + ItemX, TopMargin + ItemY, Reference);
      EXPECT_LE(D.Largest(), MostDifference) << Picture.Name << " at " << Scale << ": " << D;
      // Nothing beyond the picture's rectangle.
      EXPECT_EQ(Page.pixel(LeftMargin + ItemX - 1, TopMargin + ItemY + 3), qRgb(255, 255, 255)) << Picture.Name;
      EXPECT_EQ(Page.pixel(LeftMargin + ItemX + Size.width(), TopMargin + ItemY + Size.height() - 1),
                qRgb(255, 255, 255))
          << Picture.Name;
    }
}

TEST(PictureScaling, DecodedJpegPagesShowThePhotographSmooth) {
  SKIP_WITHOUT_PILLOW();
  TTempDir Dir;
  for (const TTestPicture& Picture : TestPictures(Dir)) {
    if (Picture.Name != "photograph") continue;
    for (const double Scale : {0.25, 0.5, 0.94, 1.5}) {
      const QSize Size = ScaledSize(Picture.Pixels, Scale);
      const QImage Reference =
          PillowResize(Picture.Pixels, Size.width(), Size.height(), qdtest::ReferenceFilter(Scale));
      TqdJPEGEngine Engine(nullptr);
      SetUpPage(Engine, Size);
      Engine.SetQuality(100);
      Engine.SetFileName(Dir.U16("Page"));
      Engine.BeginDoc();
      DrawStretched(Engine, Size, Picture.Graphic.get());
      Engine.EndDoc();
      const QImage Page = qdtest::DecodeFile(Dir.Path() / "Page1.jpg");
      const QImage Expected = qdtest::PillowJpegPage(Reference, Page.width(), Page.height(), LeftMargin + ItemX,
                                                     TopMargin + ItemY, 100);
      ASSERT_FALSE(Expected.isNull());
      const auto D = MeanDifference(Page, 0, 0, Expected);
      EXPECT_LE(D.Largest(), MostDifference) << Picture.Name << " at " << Scale << ": " << D;
    }
  }
}

TEST(PictureScaling, TableCellsJpegItemsAndScaledPagesResampleSmoothly) {
  SKIP_WITHOUT_PILLOW();
  TTempDir Dir;
  const QImage Detailed = qdtest::DetailedPhoto(160, 120);
  qdtest::WriteJPEG(Detailed, Dir.Path() / "detailed.jpg");
  const TTestPicture Jpeg = JpegPicture("JPEG", Dir.Path() / "detailed.jpg");
  const QImage Half = PillowResize(Jpeg.Pixels, 80, 60, "BOX");
  ASSERT_FALSE(Half.isNull());

  // A table cell 84 pixels wide holding the picture inside margins of 2, which keeps its
  // proportions: 80 x 60.
  {
    TPictureEngine Engine;
    SetUpPage(Engine, QSize(100, 100));
    Engine.GetTableSettings()->SetInternalMargin(qdRect(2, 2, 2, 2));
    Engine.GetTableSettings()->SetAutoAdjustColumnWidth(false);
    const QImage Page = Engine.Render([&] {
      (*Engine.BeginTable(ItemX, ItemY, 1))[0]->SetWidth(84);
      Engine.NewRow(64);
      Engine.GetImageSettings()->SetStretch(true);
      Engine.DrawImage(0, 160, 120, Jpeg.Graphic.get());
      Engine.EndTable();
    });
    const auto D = MeanDifference(Page, LeftMargin + ItemX + 2, TopMargin + ItemY + 2, Half);
    EXPECT_LE(D.Largest(), MostDifference) << "table cell: " << D;
  }
  // A JPEG item drawn straight from its file's bytes.
  {
    TPictureEngine Engine;
    SetUpPage(Engine, QSize(80, 60));
    const QImage Page = Engine.Render([&] {
      const double Left = LeftMargin + ItemX, Top = TopMargin + ItemY;
      Engine.DrawJPEGDirect(qdRect(Left, Top, Left + 80, Top + 60), Jpeg.Graphic.get());
    });
    const auto D = MeanDifference(Page, LeftMargin + ItemX, TopMargin + ItemY, Half);
    EXPECT_LE(D.Largest(), MostDifference) << "JPEG item: " << D;
  }
  // The background picture of a page the JPEG engine writes at half its size.
  {
    TqdJPEGEngine Engine(nullptr);
    SetUpPixelPage(Engine, 320, 240);
    Engine.SetQuality(100);
    Engine.SetScaleX(0.5);
    Engine.SetScaleY(0.5);
    Engine.SetFileName(Dir.U16("Page"));
    Engine.GetBackgroundImage()->SetGraphic(Jpeg.Graphic.get());
    Engine.SetBackgroundDisplayType(dtTopLeft);
    Engine.BeginDoc();
    Engine.EndDoc();
    const QImage Page = qdtest::DecodeFile(Dir.Path() / "Page1.jpg");
    ASSERT_EQ(Page.size(), QSize(160, 120));
    const auto D = MeanDifference(Page, 0, 0, qdtest::PillowJpegPage(Half, 160, 120, 0, 0, 100));
    EXPECT_LE(D.Largest(), MostDifference) << "background of a scaled page: " << D;
  }
}

TEST(PictureScaling, EachPageShowsThePictureAsItWasWhenDrawnThere) {
  // The same bitmap and the same JPEG image object on four pages, the bitmap at two sizes on
  // each: pages one and two show them unchanged; before page three the bitmap's pixels are
  // overwritten in place and the JPEG image loads another file of its size; before page four
  // a quarter of the bitmap is painted blue through its canvas.
  SKIP_WITHOUT_PILLOW();
  TTempDir Dir;
  const QImage First = qdtest::DetailedPhoto(160, 120);
  const QImage Second = First.mirrored(true, true);
  QImage Third = Second;
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 80; ++X) Third.setPixel(X, Y, qRgb(0, 0, 255));
  qdtest::WriteJPEG(First, Dir.Path() / "first.jpg");
  qdtest::WriteJPEG(Second, Dir.Path() / "second.jpg");

  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(160, 120);
  Bitmap.Image() = First;
  TJPEGImage Jpeg;
  Jpeg.LoadFromFile((Dir.Path() / "first.jpg").u16string());

  // Where each picture goes inside the margins, and its size there.
  const QRect Half(ItemX, ItemY, 80, 60), Quarter(ItemX + 90, ItemY, 40, 30), JpegHalf(ItemX, ItemY + 70, 80, 60);
  TPictureEngine Engine;
  SetUpPage(Engine, QSize(140, 140));
  Engine.GetImageSettings()->SetStretch(true);
  const auto DrawAt = [&](const QRect& Place, TGraphic* Graphic) {
    Engine.DrawImage(qdRect(Place.left(), Place.top(), Place.left() + Place.width(), Place.top() + Place.height()),
                     Graphic);
  };
  const auto DrawPage = [&] {
    DrawAt(Half, &Bitmap);
    DrawAt(Quarter, &Bitmap);
    DrawAt(JpegHalf, &Jpeg);
  };
  Engine.Render([&] {
    DrawPage();
    Engine.NewPage();
    DrawPage();
    Engine.NewPage();
    QImage& Pixels = Bitmap.Image();
    for (int Y = 0; Y < 120; ++Y) std::memcpy(Pixels.scanLine(Y), Second.constScanLine(Y), 160 * sizeof(QRgb));
    Jpeg.LoadFromFile((Dir.Path() / "second.jpg").u16string());
    DrawPage();
    Engine.NewPage();
    Bitmap.GetCanvas()->GetBrush()->SetColor(clBlue);
    Bitmap.GetCanvas()->FillRect(Rect(0, 0, 80, 60));
    DrawPage();
  });
  ASSERT_EQ(Engine.Pages.size(), 4u);

  const QImage FirstDecoded = qdtest::DecodeFile(Dir.Path() / "first.jpg");
  const QImage SecondDecoded = qdtest::DecodeFile(Dir.Path() / "second.jpg");
  const QImage* const BitmapOf[] = {&First, &First, &Second, &Third};
  const QImage* const JpegOf[] = {&FirstDecoded, &FirstDecoded, &SecondDecoded, &SecondDecoded};
  for (int Page = 0; Page < 4; ++Page) {
    const QImage& Shown = Engine.Pages[Page];
    for (const auto& [Place, Pixels] : {std::pair{Half, BitmapOf[Page]}, std::pair{Quarter, BitmapOf[Page]},
                                        std::pair{JpegHalf, JpegOf[Page]}}) {
      const QImage Reference = PillowResize(*Pixels, Place.width(), Place.height(), "BOX");
      ASSERT_FALSE(Reference.isNull());
      const auto D = MeanDifference(Shown, LeftMargin + Place.left(), TopMargin + Place.top(), Reference);
      EXPECT_LE(D.Largest(), MostDifference) << "page " << Page + 1 << ", picture at " << Place.left() << ","
                                             << Place.top() << ": " << D;
    }
  }
  // The blue quarter of page four is blue through and through at both sizes.
  EXPECT_EQ(Engine.Pages[3].pixel(LeftMargin + Half.left() + 20, TopMargin + Half.top() + 15), qRgb(0, 0, 255));
  EXPECT_EQ(Engine.Pages[3].pixel(LeftMargin + Quarter.left() + 10, TopMargin + Quarter.top() + 7), qRgb(0, 0, 255));
}

TEST(PictureScaling, OneBitBitmapsAndAMetafilesOwnStretchModeKeepTheirPixels) {
  // One-pixel black lines on white, every other column: shrunk to half width the lines are
  // combined with AND, so that they stay black instead of turning grey.
  const auto Lines = [](TBitmap& B) {
    B.SetSize(40, 20);
    B.GetCanvas()->GetBrush()->SetColor(clWhite);
    B.GetCanvas()->FillRect(Rect(0, 0, 40, 20));
    for (int X = 0; X < 40; X += 2)
      for (int Y = 0; Y < 20; ++Y) B.GetCanvas()->SetPixels(X, Y, clBlack);
  };
  // The share of black pixels in the rectangle around all that is not white.
  const auto BlackShare = [](const QImage& Page) {
    const qdtest::TBox Drawn = qdtest::FindPixels(Page, [](int, int, QRgb P) { return P != qRgb(255, 255, 255); });
    return qdtest::ShareNear(Page, Drawn.Left, Drawn.Top, Drawn.Right + 1, Drawn.Bottom + 1, qRgb(0, 0, 0), 0);
  };
  TBitmap Mask;
  Mask.SetPixelFormat(pf1bit);
  Lines(Mask);
  TPictureEngine Engine;
  SetUpPage(Engine, QSize(20, 20));
  const QImage Page = Engine.Render([&] { DrawStretched(Engine, QSize(20, 20), &Mask); });
  EXPECT_EQ(BlackShare(Page), 1.0) << "one-bit bitmap";

  // A colour bitmap of the same lines in a metafile that asks for BLACKONWHITE, as producers
  // that state their stretch mode write it.
  BITMAPINFOHEADER Header{};
  Header.biSize = sizeof(Header);
  Header.biWidth = 40;
  Header.biHeight = 20;
  Header.biPlanes = 1;
  Header.biBitCount = 24;
  std::vector<Byte> Bits(120 * 20, 0xFF);
  for (size_t I = 0; I < Bits.size(); I += 6) Bits[I] = Bits[I + 1] = Bits[I + 2] = 0;  // even columns black
  TEmrStretchDIBits F{};
  F.Bounds = RECT{10, 10, 29, 29};
  F.XDest = F.YDest = 10;
  F.CxSrc = 40, F.CySrc = 20, F.CxDest = 20, F.CyDest = 20;
  F.OffBmiSrc = TEmfWriter::PartOffset<EMR_STRETCHDIBITS>();
  F.CbBmiSrc = sizeof(Header);
  F.OffBitsSrc = TEmfWriter::PartOffset<EMR_STRETCHDIBITS>({sizeof(Header)});
  F.CbBitsSrc = static_cast<DWORD>(Bits.size());
  F.UsageSrc = DIB_RGB_COLORS;
  F.Rop = SRCCOPY;
  const auto Metafile = TEmfBuilder()
                            .Add<EMR_SETSTRETCHBLTMODE>(TEmrDword{BLACKONWHITE})
                            .Add<EMR_STRETCHDIBITS>(F, {{&Header, sizeof(Header)}, {Bits.data(), Bits.size()}})
                            .Finish();
  TPictureEngine Importer;
  SetUpPage(Importer, QSize(60, 60));
  const QImage Imported = Importer.Render([&] { Importer.PlayMetafile(0, 0, Metafile.get()); });
  EXPECT_EQ(BlackShare(Imported), 1.0) << "imported metafile";
  // Played on a bitmap whose own stretch mode is HALFTONE, the metafile's mode still counts.
  TBitmap Played(100, 100);
  SetStretchBltMode(Played.GetCanvas()->GetHandle(), HALFTONE);
  Played.GetCanvas()->StretchDraw(Rect(0, 0, 100, 100), Metafile.get());
  EXPECT_EQ(BlackShare(Played.Image()), 1.0) << "played metafile";
}
