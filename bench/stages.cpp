// Micro benchmarks of the stages of the poster job, as the JPEG engine runs them for one page:
// decoding the photograph, drawing an image item, measuring and drawing text, recording the
// page metafile and playing it onto the page bitmap, handing the bitmap to the encoder, and the
// progressive encode; whole documents of 10 and 100 pages, to show that the cost of a page
// does not grow with the number of pages; and a photograph of 640 x 427 drawn at half its size,
// alone and on a report page. The photograph is QD_BENCH_PHOTO when set, else a landscape of
// 1920 x 1280 made here; the small one is QD_BENCH_SMALL_PHOTO when set, else a landscape of
// 640 x 427.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <qd/jpegcodec.h>
#include <qd/platform.h>
#include <qd/qdJPEGEng.h>
#include "benchphoto.h"

namespace {

const std::vector<Byte>& PhotoBytes() {
  static const std::vector<Byte> Bytes = [] {
    if (const char* File = std::getenv("QD_BENCH_PHOTO")) {
      std::ifstream In(File, std::ios::binary);
      return std::vector<Byte>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    return EncodeJPEG(qdbench::Landscape(1920, 1280), TJPEGEncodeOptions{85, false, false});
  }();
  return Bytes;
}

const std::vector<Byte>& SmallPhotoBytes() {
  static const std::vector<Byte> Bytes = [] {
    if (const char* File = std::getenv("QD_BENCH_SMALL_PHOTO")) {
      std::ifstream In(File, std::ios::binary);
      return std::vector<Byte>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    return EncodeJPEG(qdbench::Landscape(640, 427), TJPEGEncodeOptions{85, false, false});
  }();
  return Bytes;
}

// A fresh TJPEGImage of a photograph's bytes: nothing of it decoded yet.
std::unique_ptr<TJPEGImage> LoadPhoto(const std::vector<Byte>& Bytes = PhotoBytes()) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
  auto Photo = std::make_unique<TJPEGImage>();
  Photo->LoadFromStream(&Stream);
  return Photo;
}

// The poster's font: "Comic Sans MS", 40 point, red, turned by 5 degrees.
void SetPosterFont(TFont* Font) {
  Font->SetName(u"Comic Sans MS");
  Font->SetSize(40);
  Font->SetColor(clRed);
  Font->SetOrientation(50);
}

// The part of the photograph the poster shows, as the image item's bitmap.
std::unique_ptr<TBitmap> PosterPicture() {
  auto Photo = LoadPhoto();
  auto Picture = std::make_unique<TBitmap>(640, 480);
  Picture->SetPixelFormat(pf24bit);
  Picture->GetCanvas()->Draw(0, 0, Photo.get());
  return Picture;
}

// The poster page as the graphics engine records it: background, picture, three lines.
std::unique_ptr<TMetafile> RecordPosterPage(TBitmap* APicture, int Width, int Height) {
  auto Page = std::make_unique<TMetafile>();
  Page->SetWidth(Width);
  Page->SetHeight(Height);
  TMetafileCanvas Canvas(Page.get(), nullptr);
  Canvas.GetBrush()->SetColor(clWhite);
  Canvas.FillRect(Rect(0, 0, Width, Height));
  Canvas.Draw(0, 0, APicture);
  SetPosterFont(Canvas.GetFont());
  Canvas.GetBrush()->SetStyle(bsClear);
  Canvas.TextOut(250, 100, u"Stop");
  Canvas.TextOut(225, 200, u"Cartoon");
  Canvas.TextOut(225, 300, u"Violence");
  return Page;
}

int PageWidth() { return LoadPhoto()->GetWidth(); }
int PageHeight() { return LoadPhoto()->GetHeight(); }

// ---------------------------------------------------------------------------------------------
// Stages
// ---------------------------------------------------------------------------------------------

void DecodePhoto(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(DecodeJPEG(PhotoBytes().data(), PhotoBytes().size(), false));
}
BENCHMARK(DecodePhoto)->Unit(benchmark::kMillisecond);

// What the poster decodes: the top-left 640 x 480 pixels.
void DecodePhotoPart(benchmark::State& State) {
  QImage Part(std::min(640, PageWidth()), std::min(480, PageHeight()), QImage::Format_RGB32);
  for (auto _ : State)
    DecodeJPEGRegion(PhotoBytes().data(), PhotoBytes().size(), Part.rect(), Part, false);
}
BENCHMARK(DecodePhotoPart)->Unit(benchmark::kMillisecond);

// An image item: the photograph drawn onto the item's 640 x 480 bitmap, which is drawn onto
// the page metafile canvas.
void DrawImageItem(benchmark::State& State) {
  for (auto _ : State) {
    auto Photo = LoadPhoto();
    TBitmap Picture(640, 480);
    Picture.SetPixelFormat(pf24bit);
    Picture.GetCanvas()->Draw(0, 0, Photo.get());
    TMetafile Page;
    Page.SetWidth(640);
    Page.SetHeight(480);
    TMetafileCanvas Canvas(&Page, nullptr);
    Canvas.Draw(0, 0, &Picture);
  }
}
BENCHMARK(DrawImageItem)->Unit(benchmark::kMillisecond);

void TextMeasure(benchmark::State& State) {
  TBitmap Target(8, 8);
  SetPosterFont(Target.GetCanvas()->GetFont());
  for (auto _ : State) benchmark::DoNotOptimize(Target.GetCanvas()->TextExtent(u"Collect all of them."));
}
BENCHMARK(TextMeasure)->Unit(benchmark::kMicrosecond);

void TextDraw(benchmark::State& State) {
  TBitmap Target(640, 480);
  TCanvas* Canvas = Target.GetCanvas();
  SetPosterFont(Canvas->GetFont());
  Canvas->GetBrush()->SetStyle(bsClear);
  for (auto _ : State) Canvas->TextOut(165, 320, u"Collect all of them.");
}
BENCHMARK(TextDraw)->Unit(benchmark::kMicrosecond);

void RecordPage(benchmark::State& State) {
  const auto Picture = PosterPicture();
  for (auto _ : State) benchmark::DoNotOptimize(RecordPosterPage(Picture.get(), PageWidth(), PageHeight()));
}
BENCHMARK(RecordPage)->Unit(benchmark::kMillisecond);

void PlayPage(benchmark::State& State) {
  const auto Picture = PosterPicture();
  const auto Page = RecordPosterPage(Picture.get(), PageWidth(), PageHeight());
  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(Page->GetWidth(), Page->GetHeight());
  for (auto _ : State) Bitmap.GetCanvas()->StretchDraw(Rect(0, 0, Page->GetWidth(), Page->GetHeight()), Page.get());
}
BENCHMARK(PlayPage)->Unit(benchmark::kMillisecond);

// The page bitmap handed to the encoder and read as the pixels it compresses.
void PageToEncoder(benchmark::State& State) {
  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(PageWidth(), PageHeight());
  Bitmap.GetCanvas()->Draw(0, 0, PosterPicture().get());
  for (auto _ : State) {
    TJPEGImage Encoder;
    Encoder.Assign(&Bitmap);
    benchmark::DoNotOptimize(std::as_const(*Encoder.GetBitmap()).Image().constBits());
  }
}
BENCHMARK(PageToEncoder)->Unit(benchmark::kMicrosecond);

void EncodePage(benchmark::State& State) {
  const auto Page = RecordPosterPage(PosterPicture().get(), PageWidth(), PageHeight());
  TBitmap Bitmap;
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(Page->GetWidth(), Page->GetHeight());
  Bitmap.GetCanvas()->StretchDraw(Rect(0, 0, Page->GetWidth(), Page->GetHeight()), Page.get());
  const QImage& Pixels = std::as_const(Bitmap).Image();
  for (auto _ : State) benchmark::DoNotOptimize(EncodeJPEG(Pixels, TJPEGEncodeOptions{80, true, false}));
}
BENCHMARK(EncodePage)->Unit(benchmark::kMillisecond);

// The small photograph, decoded, drawn at half its size onto a bitmap in the stretch mode
// State.range(0): BLACKONWHITE (the platform's default) or HALFTONE (smooth, what the engine
// asks for).
void PhotoAtHalfSize(benchmark::State& State) {
  auto Photo = LoadPhoto(SmallPhotoBytes());
  TBitmap Decoded;
  Decoded.Assign(Photo.get());
  TBitmap Target;
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(Decoded.GetWidth() / 2, Decoded.GetHeight() / 2);
  SetStretchBltMode(Target.GetCanvas()->GetHandle(), static_cast<int>(State.range(0)));
  for (auto _ : State) Target.GetCanvas()->StretchDraw(Rect(0, 0, Target.GetWidth(), Target.GetHeight()), &Decoded);
}
BENCHMARK(PhotoAtHalfSize)->ArgName("mode")->Arg(BLACKONWHITE)->Arg(HALFTONE)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------------------------

// A progressive, quality 80 JPEG engine for Width x Height pixel pages written into Output,
// with no dialog and nothing opened.
void SetUpStreamDocument(TqdJPEGEngine& Engine, TMemoryStream& Output, double Width, double Height) {
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.GetPreferences()->SetOutputToUserStream(true);
  Engine.SetUserStream(&Output);
  Engine.SetMeasurementUnit(muPixels);
  Engine.SetProgressiveEncoding(true);
  Engine.SetQuality(80);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(Width);
  Engine.GetPage()->SetHeight(Height);
}

// Reports the time per page of a document of Pages pages made in each iteration.
void CountPerPage(benchmark::State& State, int64_t Pages) {
  State.counters["per_page"] =
      benchmark::Counter(static_cast<double>(Pages), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// A document of State.range(0) pages of 640 x 480, each with a line of text, the photograph
// and two shapes, written as progressive JPEG pages into a stream. Reports the time per page.
void Document(benchmark::State& State) {
  const int64_t Pages = State.range(0);
  auto Photo = LoadPhoto();
  for (auto _ : State) {
    TMemoryStream Output;
    TqdJPEGEngine Engine(nullptr);
    SetUpStreamDocument(Engine, Output, 640, 480);
    Engine.GetFont()->SetName(u"Comic Sans MS");
    Engine.GetFont()->SetSize(28);
    Engine.BeginDoc();
    for (int64_t Page = 0; Page < Pages; ++Page) {
      if (Page > 0) Engine.NewPage();
      Engine.DrawImage(qdRect(20, 60, 340, 300), Photo.get());
      Engine.TextOut(20, 10, u"Page " + IntToStr(static_cast<int32_t>(Page + 1)));
      Engine.Rectangle(360, 60, 620, 300, true);
      Engine.Ellipse(360, 320, 620, 460, false);
    }
    Engine.EndDoc();
    benchmark::DoNotOptimize(Output.GetSize());
  }
  CountPerPage(State, Pages);
}
BENCHMARK(Document)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A document of 10 A4 report pages (96 pixels per inch, margins of 48), each with a title,
// twenty lines of text and, when State.range(0) is 1, the small photograph drawn at half its
// size; progressive pages written into a stream. The difference of the two is what drawing
// the photograph costs. Reports the time per page.
void ReportPage(benchmark::State& State) {
  constexpr int64_t Pages = 10;
  auto Photo = LoadPhoto(SmallPhotoBytes());
  const double W = Photo->GetWidth() / 2.0, H = Photo->GetHeight() / 2.0;
  for (auto _ : State) {
    TMemoryStream Output;
    TqdJPEGEngine Engine(nullptr);
    SetUpStreamDocument(Engine, Output, 794, 1123);
    Engine.GetPage()->SetLeftMargin(48);
    Engine.GetPage()->SetTopMargin(48);
    Engine.GetPage()->SetRightMargin(48);
    Engine.GetPage()->SetBottomMargin(48);
    Engine.GetFont()->SetName(u"Arial");
    Engine.GetFont()->SetSize(11);
    Engine.BeginDoc();
    for (int64_t Page = 0; Page < Pages; ++Page) {
      if (Page > 0) Engine.NewPage();
      Engine.TextOut(0, 0, u"Quarterly report, page " + IntToStr(static_cast<int32_t>(Page + 1)));
      for (int Line = 0; Line < 20; ++Line)
        Engine.TextOut(0, 300 + Line * 20, u"A line of the report's text, as long as a line of a page usually is.");
      if (State.range(0) == 1) {
        Engine.GetImageSettings()->SetStretch(true);
        Engine.DrawImage(qdRect(0, 30, W, 30 + H), Photo.get());
      }
    }
    Engine.EndDoc();
    benchmark::DoNotOptimize(Output.GetSize());
  }
  CountPerPage(State, Pages);
}
BENCHMARK(ReportPage)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
