// Block fills drawn on the engine's canvas, through the import of the page metafile to the JPEG
// page: each covers exactly the pixels the fill covers, at any scale of the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <qd/qdJPEGEng.h>
#include "gfxtesting.h"
#include "pictures.h"

using namespace qdtest;

namespace {

constexpr QRgb Black = qRgb(0, 0, 0), White = qRgb(255, 255, 255);
// Black against white at quality 100: far more than JPEG loss, far less than the distance.
constexpr int Tolerance = 64;

bool Within(const TRect& R, int X, int Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

const TRect NoHole{};

// The page of a 24 x 16 pixel document, output at Scale, on which Draw filled in black.
QImage RenderFill(const std::function<void(TCanvas*)>& Draw, double Scale) {
  TTempDir Temp;
  TqdJPEGEngine Engine(nullptr);
  SetUpPixelPage(Engine, 24, 16);
  Engine.SetQuality(100);
  Engine.SetScaleX(Scale);
  Engine.SetScaleY(Scale);
  Engine.SetFileName(Utf8ToWide((Temp.Path() / "fill").string()));
  Engine.BeginDoc();
  Engine.GetCanvas()->GetBrush()->SetColor(clBlack);
  Engine.GetCanvas()->GetBrush()->SetStyle(bsSolid);
  Draw(Engine.GetCanvas());
  Engine.EndDoc();
  return DecodeFile(Temp.Path() / "fill1.jpg");
}

}  // namespace

TEST(MetafilePatterns, BlockFillsCoverEveryPixelOfTheirBoxAndNoOther) {
  const struct {
    const char* Name;
    double Scale;
    std::function<void(TCanvas*)> Draw;
    TRect Filled, Hole;  // in output pixels: the fill covers Filled but not Hole
  } Rows[] = {
      {"whole page", 1, [](TCanvas* C) { C->FillRect(Rect(0, 0, 24, 16)); },
       Rect(0, 0, 24, 16), NoHole},
      {"one-pixel column", 1, [](TCanvas* C) { C->FillRect(Rect(12, 0, 13, 16)); },
       Rect(12, 0, 13, 16), NoHole},
      {"one-pixel row", 1, [](TCanvas* C) { C->FillRect(Rect(0, 7, 24, 8)); },
       Rect(0, 7, 24, 8), NoHole},
      {"inner rectangle", 1, [](TCanvas* C) { C->FillRect(Rect(5, 3, 17, 11)); },
       Rect(5, 3, 17, 11), NoHole},
      {"frame", 1, [](TCanvas* C) { C->FrameRect(Rect(4, 2, 20, 14)); },
       Rect(4, 2, 20, 14), Rect(5, 3, 19, 13)},
      {"pattern blit", 1, [](TCanvas* C) { PatBlt(C->GetHandle(), 3, 4, 6, 5, PATCOPY); },
       Rect(3, 4, 9, 9), NoHole},
      {"region fill", 1,
       [](TCanvas* C) {
         HRGN Region = CreateRectRgn(6, 4, 18, 12);
         FillRgn(C->GetHandle(), Region, C->GetBrush()->GetHandle());
         DeleteObject(Region);
       },
       Rect(6, 4, 18, 12), NoHole},
      {"opaque text box", 1,
       [](TCanvas* C) {
         const RECT Box{2, 5, 14, 12};
         SetBkColor(C->GetHandle(), clBlack);
         ExtTextOutW(C->GetHandle(), 2, 5, ETO_OPAQUE, &Box, u"", 0, nullptr);
       },
       Rect(2, 5, 14, 12), NoHole},
      {"whole page at twice the size", 2, [](TCanvas* C) { C->FillRect(Rect(0, 0, 24, 16)); },
       Rect(0, 0, 48, 32), NoHole},
      {"inner rectangle at twice the size", 2, [](TCanvas* C) { C->FillRect(Rect(5, 3, 17, 11)); },
       Rect(10, 6, 34, 22), NoHole},
      {"frame at twice the size", 2, [](TCanvas* C) { C->FrameRect(Rect(4, 2, 20, 14)); },
       Rect(8, 4, 40, 28), Rect(10, 6, 38, 26)},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const QImage Page = RenderFill(Row.Draw, Row.Scale);
    ASSERT_EQ(Page.size(), QSize(qRound(24 * Row.Scale), qRound(16 * Row.Scale)));
    auto Expected = [&Row](int X, int Y) {
      return Within(Row.Filled, X, Y) && !Within(Row.Hole, X, Y) ? Black : White;
    };
    const TMismatches Wrong = Mismatches(Page, Expected, Tolerance);
    EXPECT_EQ(Wrong.Count, 0) << Wrong.First;
  }
}
