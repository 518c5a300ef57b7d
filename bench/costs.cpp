// Micro benchmarks of the inputs whose cost once ran out of proportion to their size: figures
// far larger than the page, pies covering the page over and over, fonts of ever new face names,
// and rich text of empty paragraphs. Each should cost what it shows (visible pixels, distinct
// names, paragraphs), which the numbers per argument make plain.
#include <benchmark/benchmark.h>

#include <QTextDocument>
#include <string>

#include <qd/platform.h>
#include <qd/rtfreader.h>

namespace {

constexpr int Width = 800, Height = 600;

// A page metafile of Count figures drawn by Draw(Canvas, I), played onto a bitmap.
template <typename TDraw>
void PlayFigures(benchmark::State& State, TDraw Draw) {
  TMetafile Page;
  Page.SetWidth(Width);
  Page.SetHeight(Height);
  {
    TMetafileCanvas Canvas(&Page, nullptr);
    for (int I = 0; I < State.range(0); ++I) Draw(Canvas, I);
  }
  TBitmap Target(Width, Height);
  for (auto _ : State) Target.GetCanvas()->StretchDraw(Rect(0, 0, Width, Height), &Page);
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

// Pies that cover most of the page, outlined and filled.
void PagePies(benchmark::State& State) {
  PlayFigures(State, [](TCanvas& Canvas, int) { Canvas.Pie(10, 10, Width - 10, Height - 10, Width - 10, 300, 10, 300); });
}
BENCHMARK(PagePies)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Ellipse outlines a hundred times the page: only their arcs across the page are drawn.
void HugeEllipseOutlines(benchmark::State& State) {
  PlayFigures(State, [](TCanvas& Canvas, int I) {
    Canvas.GetBrush()->SetStyle(bsClear);
    Canvas.Ellipse(-40000 - I, -30000 - I, 40800 + I, 30600 + I);
  });
}
BENCHMARK(HugeEllipseOutlines)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Text in fonts of distinct face names that are not installed.
void UnknownFaces(benchmark::State& State) {
  TBitmap Target(Width, Height);
  TCanvas* Canvas = Target.GetCanvas();
  int Next = 0;
  for (auto _ : State) {
    for (int I = 0; I < State.range(0); ++I) {
      Canvas->GetFont()->SetName(u"No Such Face " + IntToStr(Next++ % 1024));
      Canvas->TextOut(10, 10 + I % 500, u"Hello");
    }
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(UnknownFaces)->Arg(100)->Unit(benchmark::kMillisecond);

// RTF of nothing but paragraph ends.
void EmptyRtfParagraphs(benchmark::State& State) {
  std::string Rtf = "{\\rtf1 ";
  for (int I = 0; I < State.range(0); ++I) Rtf += "\\par ";
  Rtf += "}";
  for (auto _ : State) benchmark::DoNotOptimize(ReadRtf(Rtf.data(), Rtf.size()));
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(EmptyRtfParagraphs)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
