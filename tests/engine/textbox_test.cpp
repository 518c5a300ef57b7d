// Text boxes: what TextBox records (the box moved by the band origin and cut at the band, the
// text wrapped inside the frame's margin), how a box is drawn (frame sides, background, lines
// with a clear brush), every horizontal and vertical alignment, and page information in a box
// of a band drawn on many pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "layout_engine.h"

namespace {

std::vector<std::u16string> LinesOf(TqdTextItem* AItem) {
  std::vector<std::u16string> Lines;
  for (int32_t I = 0; I < AItem->GetLines()->Count(); ++I)
    Lines.push_back(AItem->GetLines()->Get(I));
  return Lines;
}

TEST(TextBox, RecordsTheBoxInTheBandWithItsTextWrappedInsideTheMargin) {
  TLayoutEngine Engine;
  Engine.SetMargins(10, 20, 10, 20);
  Engine.GetFrame()->SetInternalMargin(qdRect(4, 2, 6, 2));
  Engine.GetPen()->SetColor(clRed);
  Engine.BeginDoc();
  const double Inner = std::max(Engine.Width(u"first "), Engine.Width(u"second")) + 1;
  Engine.TextBox(qdRect(5, 5, 5 + Inner + 10, 60), u"first second", haCenter, vaBottom);
  // Right and bottom are cut at the band (the content band ends at 400 - 10, 300 - 20).
  Engine.TextBox(qdRect(300, 200, 500, 400), u"", haLeft, vaTop);
  Engine.TextBox(qdRect(380, 5, 390, 10), u"outside", haLeft, vaTop);
  ASSERT_EQ(Engine.Items().size(), 2u);
  auto* Box = Engine.Item<TqdTextBoxItem>(0);
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->GetX(), 15);
  EXPECT_EQ(Box->GetY(), 25);
  EXPECT_EQ(Box->GetBoxWidth(), Inner + 10);
  EXPECT_EQ(Box->GetBoxheight(), 55);
  EXPECT_EQ(Box->GetHAlign(), haCenter);
  EXPECT_EQ(Box->GetVAlign(), vaBottom);
  EXPECT_EQ(Box->GetPen()->GetColor(), clRed);
  ASSERT_EQ(Box->GetLines()->Count(), 2);
  EXPECT_EQ(Box->GetLines()->Get(0), u"first ");
  EXPECT_EQ(Box->GetLines()->Get(1), u"second");
  auto* Cut = Engine.Item<TqdTextBoxItem>(1);
  EXPECT_EQ(Cut->GetBoxWidth(), 390 - 310);
  EXPECT_EQ(Cut->GetBoxheight(), 280 - 220);
  EXPECT_EQ(Cut->GetLines()->Count(), 0);
  Engine.EndDoc();
}

TEST(TextBox, IsDrawnAsFrameSidesBackgroundAndClearLines) {
  TLayoutEngine Engine;
  Engine.GetFrame()->SetIsTop(false);
  Engine.GetBrush()->SetColor(clYellow);
  Engine.BeginDoc();
  Engine.TextBox(qdRect(10, 20, 110, 70), u"text\r\n", haLeft, vaTop);
  Engine.EndDoc();
  // The background first, so that it does not hide frame lines; then left, right and bottom
  // (the top side was switched off) and the text.
  EXPECT_EQ(Engine.Order, "RLLLT");
  ASSERT_EQ(Engine.Lines.size(), 3u);
  EXPECT_EQ(Engine.Lines[0].X1, 10);
  EXPECT_EQ(Engine.Lines[0].Y2, 70);
  EXPECT_EQ(Engine.Lines[1].X1, 110);
  EXPECT_EQ(Engine.Lines[1].Y1, 20);
  EXPECT_EQ(Engine.Lines[2].Y1, 70);
  EXPECT_EQ(Engine.Lines[2].X2, 110);
  ASSERT_EQ(Engine.Rects.size(), 1u);
  EXPECT_EQ(Engine.Rects[0].PenStyle, psClear);
  EXPECT_EQ(Engine.Rects[0].BrushColor, clYellow);
  ASSERT_EQ(Engine.Texts.size(), 1u);
  EXPECT_EQ(Engine.Texts[0].Text, u"text") << "the line break is not drawn";
  EXPECT_EQ(Engine.Texts[0].BrushStyle, bsClear);
  EXPECT_EQ(Engine.Texts[0].X, 10);
  EXPECT_EQ(Engine.Texts[0].Y, 20);
}

TEST(TextBox, AlignsEachLineInsideTheMargin) {
  struct Case {
    TqdHAlignment HAlign;
    TqdVAlignment VAlign;
  } Cases[] = {{haLeft, vaTop},
               {haRight, vaTop},
               {haCenter, vaCenter},
               {haGeneral, vaBottom},
               {haJustify, vaTop}};
  for (const Case& C : Cases) {
    TLayoutEngine Engine;
    Engine.GetFrame()->SetInternalMargin(qdRect(5, 3, 7, 4));
    Engine.BeginDoc();
    const double X = 20, Y = 30, W = 200, H = 100;
    const std::u16string Text = u"one two three four five six seven eight nine ten eleven";
    Engine.TextBox(qdRect(X, Y, X + W, Y + H), Text, C.HAlign, C.VAlign);
    const std::vector<std::u16string> BoxLines = LinesOf(Engine.Item<TqdTextBoxItem>(0));
    const auto Count = static_cast<int32_t>(BoxLines.size());
    ASSERT_GE(Count, 2);
    Engine.EndDoc();
    ASSERT_EQ(Engine.Texts.size(), static_cast<size_t>(Count));
    const double Inner = W - 12, InnerHeight = H - 7, LH = Engine.LineHeight();
    const double Top = C.VAlign == vaCenter   ? Y + (InnerHeight - Count * LH) / 2
                       : C.VAlign == vaBottom ? Y + InnerHeight - Count * LH
                                              : Y + 3;
    for (int32_t I = 0; I < Count; ++I) {
      const auto& Drawn = Engine.Texts[I];
      const std::u16string& Line = BoxLines[I];
      const double Width = Engine.Width(Line);
      const double Left = C.HAlign == haRight    ? X + 5 + Inner - Width
                          : C.HAlign == haCenter ? X + 5 + (Inner - Width) / 2
                                                 : X + 5;
      EXPECT_DOUBLE_EQ(Drawn.X, Left) << C.HAlign << " line " << I;
      EXPECT_DOUBLE_EQ(Drawn.Y, Top + I * LH) << C.VAlign << " line " << I;
      if (C.HAlign == haJustify) {
        // Every line but the last is widened with blanks; the last stays as it is.
        if (I < Count - 1)
          EXPECT_GT(Drawn.Text.size(), Line.size());
        else
          EXPECT_EQ(Drawn.Text, Line);
      } else {
        EXPECT_EQ(Drawn.Text, Line);
      }
    }
  }
}

TEST(TextBox, DrawsOnlyTheLinesThatFitFromTheFirst) {
  TLayoutEngine Engine;
  Engine.BeginDoc();
  const double LH = Engine.LineHeight();
  // Room for 2.4 lines: two are drawn (rounded), bottom-aligned.
  Engine.TextBox(qdRect(0, 0, 60, 2.4 * LH), u"aa bb cc dd ee ff gg hh ii", haLeft, vaBottom);
  const std::vector<std::u16string> BoxLines = LinesOf(Engine.Item<TqdTextBoxItem>(0));
  ASSERT_GT(BoxLines.size(), 3u);
  Engine.EndDoc();
  ASSERT_EQ(Engine.Texts.size(), 2u);
  EXPECT_EQ(Engine.Texts[0].Text, BoxLines[0]);
  EXPECT_EQ(Engine.Texts[1].Text, BoxLines[1]);
  EXPECT_DOUBLE_EQ(Engine.Texts[0].Y, 2.4 * LH - 2 * LH);
}

TEST(TextBox, JustifiesTheLastDrawnLineUnlessItIsTheLastLine) {
  TLayoutEngine Engine;
  Engine.BeginDoc();
  const double LH = Engine.LineHeight();
  Engine.TextBox(qdRect(0, 0, 60, 2 * LH), u"aa bb cc dd ee ff gg hh", haJustify, vaTop);
  const std::vector<std::u16string> BoxLines = LinesOf(Engine.Item<TqdTextBoxItem>(0));
  ASSERT_GT(BoxLines.size(), 2u);
  Engine.EndDoc();
  ASSERT_EQ(Engine.Texts.size(), 2u);
  EXPECT_GT(Engine.Texts[1].Text.size(), BoxLines[1].size());
}

TEST(TextBox, AHeaderBoxShowsThePageNumberAndCountOfEveryPage) {
  TLayoutEngine Engine;
  Engine.GetPage()->SetHeaderHeight(40);
  Engine.BeginDoc();
  Engine.BeginHeader();
  Engine.TextBox(qdRect(0, 0, 300, 40), u"Page <%Pg#%> of <%PgCnt%>", haRight, vaTop);
  Engine.EndHeader();
  for (int I = 0; I < 6; ++I) Engine.NewPage();
  Engine.EndDoc();
  ASSERT_EQ(Engine.Texts.size(), 7u);
  for (int32_t Page = 1; Page <= 7; ++Page) {
    const auto Drawn = Engine.TextsOn(Page);
    ASSERT_EQ(Drawn.size(), 1u);
    EXPECT_EQ(Drawn[0].Band, btHeader);
    EXPECT_EQ(Drawn[0].Text, u"Page " + IntToStr(Page) + u" of 7");
    // Aligned as drawn, with the page information in place.
    EXPECT_EQ(Drawn[0].X + Engine.Width(Drawn[0].Text), 300);
  }
  // The same frame on every page.
  EXPECT_EQ(Engine.Lines.size(), 7u * 4u);
}

}  // namespace
