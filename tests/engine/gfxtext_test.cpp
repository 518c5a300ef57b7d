// Text items drawn by the graphics engine: the background of the text cell for each kind of
// brush, clipped text, rounding of the position and rotation about the cell's top-left corner.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <utility>
#include <vector>

#include "gfxtesting.h"
#include "pictures.h"

using qdtest::FindPixels;
using qdtest::Near;
using qdtest::ShareNear;
using qdtest::TBox;

namespace {

// A text item in DejaVu Sans (Tahoma's stand-in) of Size points, black on the given brush.
TqdTextItem* MakeText(double X, double Y, const std::u16string& Text, TColor BrushColour,
                      TBrushStyle BrushStyle, int32_t Rotation = 0, int32_t Size = 20) {
  auto* Item = new TqdTextItem;
  Item->SetX(X);
  Item->SetY(Y);
  Item->GetLines()->Add(Text);
  Item->GetFont()->SetName(u"Tahoma");
  Item->GetFont()->SetSize(Size);
  Item->GetFont()->SetColor(clBlack);
  Item->GetBrush()->SetColor(BrushColour);
  Item->GetBrush()->SetStyle(BrushStyle);
  Item->SetRotationAngle(Rotation);
  return Item;
}

QImage RenderText(TqdTextItem* Item, TColor Background = clWhite) {
  TCapturingEngine Engine(300, 150);
  Engine.SetBackgroundColor(Background);
  return Engine.Render([&] { Engine.AddDocumentItem(Item); });
}

TSize CellOf(const std::u16string& Text, int32_t Size = 20) {
  TFont Font;
  Font.SetName(u"Tahoma");
  Font.SetSize(Size);
  return TextSize(Text, &Font);
}

bool Dark(QRgb P) { return qRed(P) < 100 && qGreen(P) < 100 && qBlue(P) < 100; }

}  // namespace

TEST(TqdCustomGraphicsEngineText, BrushOfTheWindowColourLeavesTheBackground) {
  const QImage Page = RenderText(MakeText(20, 20, u"Window", clWhite, bsSolid), clLime);
  EXPECT_EQ(FindPixels(Page, [](int, int, QRgb P) { return Near(P, qRgb(255, 255, 255), 30); })
                .Count,
            0);
  EXPECT_GT(FindPixels(Page, [](int, int, QRgb P) { return Dark(P); }).Count, 50);
}

TEST(TqdCustomGraphicsEngineText, OtherBrushColoursFillTheMeasuredCell) {
  // Solid yellow, and a clear brush whose colour is not the window's, both fill the cell.
  for (TBrushStyle Style : {bsSolid, bsClear}) {
    const QImage Page = RenderText(MakeText(20, 30, u"Yellow", clYellow, Style));
    const TSize Cell = CellOf(u"Yellow");
    const TBox Box = FindPixels(Page, [](int, int, QRgb P) { return P == qRgb(255, 255, 0); });
    EXPECT_EQ(Box.Left, 20) << Style;
    EXPECT_EQ(Box.Top, 30) << Style;
    EXPECT_EQ(Box.Right, 20 + Cell.cx - 1) << Style;
    EXPECT_EQ(Box.Bottom, 30 + Cell.cy - 1) << Style;
  }
}

TEST(TqdCustomGraphicsEngineText, HatchedBrushPaintsExactlyTheMeasuredCell) {
  // Spaces at both ends keep the glyphs off the cell's edges.
  const std::u16string Text = u" Hatched ";
  const QImage Page = RenderText(MakeText(20, 30, Text, clBlue, bsCross));
  const TSize Cell = CellOf(Text);
  const int Left = 20, Top = 30, Right = 20 + Cell.cx - 1, Bottom = 30 + Cell.cy - 1;
  auto Blue = [&](int X, int Y) { return Page.pixel(X, Y) == qRgb(0, 0, 255); };
  // Every hatch line runs from edge to edge of the cell: its first and last pixels are the
  // cell's, and the pixels just outside are the page's white.
  int Rows = 0, Columns = 0;
  for (int Y = Top; Y <= Bottom; ++Y) {
    if (!Blue(Left + 2, Y) || !Blue(Left + 3, Y)) continue;  // not a horizontal line
    ++Rows;
    EXPECT_TRUE(Blue(Left, Y) && Blue(Right, Y)) << "row " << Y;
    EXPECT_EQ(Page.pixel(Left - 1, Y), qRgb(255, 255, 255)) << "row " << Y;
    EXPECT_EQ(Page.pixel(Right + 1, Y), qRgb(255, 255, 255)) << "row " << Y;
  }
  for (int X = Left; X <= Right; ++X) {
    if (!Blue(X, Top + 2) || !Blue(X, Top + 3)) continue;  // not a vertical line
    ++Columns;
    EXPECT_TRUE(Blue(X, Top) && Blue(X, Bottom)) << "column " << X;
    EXPECT_EQ(Page.pixel(X, Top - 1), qRgb(255, 255, 255)) << "column " << X;
    EXPECT_EQ(Page.pixel(X, Bottom + 1), qRgb(255, 255, 255)) << "column " << X;
  }
  // Hatch lines stand 8 pixels apart.
  EXPECT_GE(Rows, Cell.cy / 8);
  EXPECT_GE(Columns, Cell.cx / 8);
  // The hatch never passes the cell, and it is a hatch, not a fill: the page's white shows
  // between its lines.
  const TBox Box = FindPixels(Page, [&](int X, int Y, QRgb) { return Blue(X, Y); });
  EXPECT_GE(Box.Left, Left);
  EXPECT_GE(Box.Top, Top);
  EXPECT_LE(Box.Right, Right);
  EXPECT_LE(Box.Bottom, Bottom);
  EXPECT_LT(Box.Count, int64_t(Cell.cx) * Cell.cy / 2);
}

TEST(TqdCustomGraphicsEngineText, TextBoxAndTableCellBackgroundsCoverExactlyTheirCells) {
  // A yellow box and a yellow one-cell table of 48 x 30 at (20, 30), without frame lines, on a
  // page with margins: the yellow covers (20, 30) to (67, 59), no pixel less and none more.
  const std::vector<std::pair<const char*, std::function<void(TCapturingEngine&)>>> Cases = {
      {"text box",
       [](TCapturingEngine& Engine) {
         for (auto Side : {&TqdFrame::SetIsLeft, &TqdFrame::SetIsTop, &TqdFrame::SetIsRight,
                           &TqdFrame::SetIsBottom})
           (Engine.GetFrame()->*Side)(false);
         Engine.TextBox(qdRect(10, 20, 58, 50), u"", haLeft, vaTop);
       }},
      {"table cell",
       [](TCapturingEngine& Engine) {
         Engine.SetOnCellDraw([](TqdCustomDocumentEngine*, int32_t, int32_t, TPen*, TBrush*,
                                 TFont*, TqdFrame* Frame, TqdHAlignment&) {
           Frame->SetIsLeft(false);
           Frame->SetIsTop(false);
           Frame->SetIsRight(false);
           Frame->SetIsBottom(false);
         });
         Engine.GetTableSettings()->SetColumnWidth(48);
         Engine.BeginTable(10, 20, 1);
         Engine.NewRow(30);
         Engine.EndTable();
       }},
  };
  for (const auto& [Name, Draw] : Cases) {
    TCapturingEngine Engine(200, 120);
    Engine.GetPage()->SetLeftMargin(10);
    Engine.GetPage()->SetTopMargin(10);
    Engine.GetBrush()->SetColor(clYellow);
    const QImage Page = Engine.Render([&] { Draw(Engine); });
    const TBox Box = FindPixels(Page, [](int, int, QRgb P) { return P == qRgb(255, 255, 0); });
    EXPECT_EQ(Box.Left, 20) << Name;
    EXPECT_EQ(Box.Top, 30) << Name;
    EXPECT_EQ(Box.Right, 67) << Name;
    EXPECT_EQ(Box.Bottom, 59) << Name;
    EXPECT_EQ(Box.Count, 48 * 30) << Name;
  }
}

TEST(TqdCustomGraphicsEngineText, TurnedTextWithAHatchGetsAnOpaqueCellOfTheBrushColour) {
  const QImage Page = RenderText(MakeText(20, 60, u"Turned", clBlue, bsCross, 10));
  const TSize Cell = CellOf(u"Turned");
  const TBox Box = FindPixels(Page, [](int, int, QRgb P) { return Near(P, qRgb(0, 0, 255), 40); });
  // Solid blue over most of the turned cell.
  EXPECT_GT(Box.Count, int64_t(Cell.cx) * Cell.cy / 2);
  EXPECT_LT(Box.Top, 60);  // the cell rises to the right
}

TEST(TqdCustomGraphicsEngineText, ClippedTextIsUnturnedAndCut) {
  TqdTextItem* Clipped = MakeText(20, 30, u"Clipped text", clWhite, bsSolid, 30);
  Clipped->SetIsClipRect(true);
  Clipped->SetClipRect(qdRect(20, 30, 80, 200));
  const QImage Cut = RenderText(Clipped);
  const QImage Whole = RenderText(MakeText(20, 30, u"Clipped text", clWhite, bsSolid));
  const TBox Ink = FindPixels(Cut, [](int, int, QRgb P) { return Dark(P); });
  ASSERT_FALSE(Ink.Empty());
  EXPECT_LT(Ink.Right, 80);
  // Inside the clip rectangle it is the unturned text, pixel for pixel.
  for (int Y = 30; Y < 150; ++Y)
    for (int X = 20; X < 80; ++X) ASSERT_EQ(Cut.pixel(X, Y), Whole.pixel(X, Y)) << X << "," << Y;
}

TEST(TqdCustomGraphicsEngineText, PositionRoundsHalfToEven) {
  const QImage At10 = RenderText(MakeText(10, 20, u"Round", clWhite, bsSolid));
  const QImage At12 = RenderText(MakeText(12, 20, u"Round", clWhite, bsSolid));
  EXPECT_EQ(RenderText(MakeText(10.5, 20, u"Round", clWhite, bsSolid)), At10);
  EXPECT_EQ(RenderText(MakeText(11.5, 20, u"Round", clWhite, bsSolid)), At12);
  EXPECT_NE(At10, At12);
}

TEST(TqdCustomGraphicsEngineText, RotationTurnsAboutTheTopLeftOfTheCell) {
  const std::u16string Text = u"mmmmmmmmmmmmmmmm";
  const QImage Flat = RenderText(MakeText(30, 60, Text, clWhite, bsSolid, 0, 14));
  const QImage Turned = RenderText(MakeText(30, 60, Text, clWhite, bsSolid, 5, 14));
  auto IsInk = [](int, int, QRgb P) { return Dark(P); };
  EXPECT_NEAR(qdtest::Slope(Flat, IsInk), 0.0, 0.01);
  EXPECT_NEAR(qdtest::Slope(Turned, IsInk), -std::tan(5 * M_PI / 180), 0.015);
  // The first glyph stays where it was: its left edge, and its top within a pixel or two.
  const TBox FlatFirst = FindPixels(Flat, [&](int X, int Y, QRgb P) { return X < 40 && Dark(P); });
  const TBox TurnedFirst =
      FindPixels(Turned, [&](int X, int Y, QRgb P) { return X < 40 && Dark(P); });
  EXPECT_NEAR(TurnedFirst.Left, FlatFirst.Left, 1);
  EXPECT_NEAR(TurnedFirst.Top, FlatFirst.Top, 2);
}

// Documents drawn on two threads at once draw their text as a thread alone does: each thread
// keeps fonts of its own, whose glyph caches no other thread touches (shared, the turned glyphs
// of one size, made at once on both threads, crashed the process).
TEST(TqdCustomGraphicsEngineText, DocumentsOnTwoThreadsAtOnceDrawTheirTextAsAlone) {
  auto Draw = [](int32_t Size) {
    TCapturingEngine Engine(400, 300);
    return Engine.Render([&] {
      Engine.GetFont()->SetName(u"Comic Sans MS");
      Engine.GetFont()->SetSize(Size);
      Engine.SetTextRotation(5);
      for (int Line = 0; Line < 6; ++Line)
        Engine.TextOut(20, 40 + 40 * Line, u"Save the WHALES! Collect all 0123456789");
    });
  };
  for (const int32_t Size : {14, 19, 23, 28}) {
    SCOPED_TRACE(testing::Message() << Size << " points");
    std::future<QImage> Other = std::async(std::launch::async, Draw, Size);
    const QImage Here = Draw(Size);
    const QImage There = Other.get();
    const QImage Alone = Draw(Size);
    EXPECT_GT(FindPixels(Alone, [](int, int, QRgb P) { return qGray(P) < 100; }).Count, 500);
    EXPECT_EQ(Here, Alone);
    EXPECT_EQ(There, Alone);
  }
}
