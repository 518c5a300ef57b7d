// Tables: rows and their heights, cell text and images, columns that widen with their text, the
// distribution of the rows over pages, the title row, the columns drawn within the band,
// OnCellDraw, and the freeing of each table with the last page that draws its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "layout_engine.h"

namespace {

// A cell item that counts live instances, to see when its table is freed.
class TTrackedCell : public TqdDocumentItem {
 public:
  explicit TTrackedCell(int& AAlive) : FAlive(AAlive) { ++FAlive; }
  ~TTrackedCell() override { --FAlive; }

 private:
  int& FAlive;
};

// A page of 400 x 300 pixels whose content band runs from 30 to 270 (240 high).
class Tables : public ::testing::Test {
 protected:
  Tables() {
    Engine.SetMargins(0, 20, 0, 20);
    Engine.GetPage()->SetHeaderHeight(10);
    Engine.GetPage()->SetFooterHeight(10);
    Engine.GetTableSettings()->SetColumnWidth(50);
    RowHeight = Engine.LineHeight() + 4;
  }
  // Rows of RowHeight with the text "rN" in column 0.
  void AddRows(int First, int Count) {
    for (int I = First; I < First + Count; ++I) {
      Engine.NewRow(RowHeight);
      Engine.TextOut(0, u"r" + IntToStr(I));
    }
  }
  TqdTableItem* LastTable() { return dynamic_cast<TqdTableItem*>(Engine.Items().back()); }
  TLayoutEngine Engine;
  double RowHeight = 0;
};

TEST_F(Tables, RowsAreDistributedOverAsManyPagesAsTheyNeed) {
  Engine.BeginDoc();
  ASSERT_NE(Engine.BeginTable(0, 0, 2), nullptr);
  AddRows(0, 100);
  Engine.EndTable();
  const int PerPage = static_cast<int>(240 / RowHeight);
  const int Pages = (100 + PerPage - 1) / PerPage;
  EXPECT_EQ(Engine.GetPageCount(), Pages);
  Engine.EndDoc();
  int Row = 0;
  for (int32_t Page = 1; Page <= Pages; ++Page) {
    const auto Drawn = Engine.TextsOn(Page);
    const size_t Expected = Page < Pages ? PerPage : 100 - PerPage * (Pages - 1);
    ASSERT_EQ(Drawn.size(), Expected) << "page " << Page;
    for (size_t I = 0; I < Drawn.size(); ++I, ++Row) {
      EXPECT_EQ(Drawn[I].Text, u"r" + IntToStr(Row));
      EXPECT_DOUBLE_EQ(Drawn[I].Y, 30 + I * RowHeight) << "page " << Page;
    }
    // Every cell gets its background, two cells a row.
    EXPECT_EQ(Engine.RectsOn(Page).size(), 2 * Expected);
  }
}

TEST_F(Tables, TheTitleRowIsDrawnOnTheFirstPageOnly) {
  Engine.GetTableSettings()->SetEnableTitle(true);
  Engine.GetTableSettings()->SetTitleHeight(25);
  Engine.GetTableSettings()->SetColumnWidth(100);
  Engine.BeginDoc();
  std::vector<TqdColumn*>* Columns = Engine.BeginTable(0, 0, 2);
  ASSERT_NE(Columns, nullptr);
  ASSERT_EQ(Columns->size(), 2u);
  (*Columns)[0]->SetTitle(u"Name");
  (*Columns)[1]->SetTitle(u"Page <%Pg#%>");
  AddRows(0, 30);
  Engine.EndTable();
  Engine.EndDoc();
  const double TitleHeight = std::max(25.0, static_cast<double>(Engine.LineHeight()));
  const auto First = Engine.TextsOn(1);
  ASSERT_GE(First.size(), 3u);
  EXPECT_EQ(First[0].Text, u"Name");
  EXPECT_EQ(First[1].Text, u"Page 1");
  EXPECT_EQ(First[0].Y, 30);
  EXPECT_EQ(First[2].Text, u"r0");
  EXPECT_DOUBLE_EQ(First[2].Y, 30 + TitleHeight);
  const int OnFirstPage = static_cast<int>((240 - 25) / RowHeight);
  EXPECT_EQ(First.size(), 2u + OnFirstPage);
  const auto Second = Engine.TextsOn(2);
  ASSERT_FALSE(Second.empty());
  EXPECT_EQ(Second[0].Text, u"r" + IntToStr(OnFirstPage));
  EXPECT_EQ(Second[0].Y, 30);
}

TEST_F(Tables, ATableWithTitlesAndNoRowsDrawsTheTitleRow) {
  Engine.GetTableSettings()->SetEnableTitle(true);
  Engine.BeginDoc();
  (*Engine.BeginTable(10, 10, 3))[2]->SetTitle(u"Total");
  Engine.EndTable();
  Engine.EndDoc();
  EXPECT_EQ(Engine.Rects.size(), 3u);
  ASSERT_EQ(Engine.Texts.size(), 1u);
  EXPECT_EQ(Engine.Texts[0].Text, u"Total");
  // The title row is as high as its text.
  EXPECT_EQ(Engine.Rects[0].Y2 - Engine.Rects[0].Y1, Engine.LineHeight());
}

TEST_F(Tables, AutoAdjustedColumnsWidenWithTheirTextAndNeverNarrow) {
  Engine.GetTableSettings()->SetAutoAdjustColumnWidth(true);
  Engine.GetTableSettings()->SetInternalMargin(qdRect(2, 1, 3, 1));
  Engine.BeginDoc();
  std::vector<TqdColumn*>* Columns = Engine.BeginTable(0, 0, 2);
  Engine.NewRow(5);
  Engine.TextOut(0, u"a long cell text");
  const double Wide = Engine.Width(u"a long cell text ") + 2 * 1 + 2 + 3;
  EXPECT_EQ((*Columns)[0]->GetWidth(), Wide);
  Engine.NewRow(5);
  Engine.TextOut(0, u"x");
  EXPECT_EQ((*Columns)[0]->GetWidth(), Wide);
  EXPECT_EQ((*Columns)[1]->GetWidth(), 50);
  Engine.EndTable();
  // The text stays on one line and the row grows to hold it.
  auto* Table = LastTable();
  EXPECT_EQ(Table->GetRowHeights()[0], Engine.LineHeight() + 2);
  Engine.EndDoc();
  ASSERT_EQ(Engine.Texts.size(), 2u);
  EXPECT_EQ(Engine.Texts[0].Text, u"a long cell text");
}

TEST_F(Tables, OnlyTheFirstTextOfACellIsDrawn) {
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 1);
  Engine.NewRow(RowHeight);
  Engine.TextOut(0, u"first");
  Engine.TextOut(0, u"second");
  Engine.TextOut(5, u"no such column");
  Engine.EndTable();
  Engine.EndDoc();
  ASSERT_EQ(Engine.Texts.size(), 1u);
  EXPECT_EQ(Engine.Texts[0].Text, u"first");
}

TEST_F(Tables, AColumnThatStartsBeyondTheBandIsNotDrawn) {
  Engine.GetTableSettings()->SetColumnWidth(120);
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 4);  // columns start at 0, 120, 240 and 360; the band ends at 400
  Engine.NewRow(RowHeight);
  Engine.EndTable();
  Engine.GetPage()->SetWidth(300);
  Engine.NewPage();
  Engine.BeginTable(0, 0, 4);  // here the band ends at 300
  Engine.NewRow(RowHeight);
  Engine.EndTable();
  Engine.EndDoc();
  ASSERT_EQ(Engine.RectsOn(1).size(), 4u);
  const auto Second = Engine.RectsOn(2);
  ASSERT_EQ(Second.size(), 3u);
  EXPECT_EQ(Second.back().X1, 240);
  EXPECT_EQ(Second.back().X2, 360) << "a column that starts inside is drawn whole";
}

TEST_F(Tables, OnCellDrawCanDrawTheGridWithoutDuplicatedLines) {
  Engine.GetTableSettings()->SetEnableTitle(true);
  Engine.GetTableSettings()->SetTitleHeight(20);
  std::set<std::pair<int32_t, int32_t>> Cells;
  Engine.SetOnCellDraw([&](TqdCustomDocumentEngine*, int32_t Row, int32_t Column, TPen*,
                           TBrush* Brush, TFont*, TqdFrame* Frame, TqdHAlignment& Align) {
    Cells.insert({Row, Column});
    Frame->SetIsLeft(Column == 0);
    Frame->SetIsTop(Row == -1);
    if (Row == 1) Brush->SetColor(clYellow);
    if (Column == 1) Align = haRight;
  });
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 3);
  AddRows(0, 3);
  Engine.TextOut(1, u"right");
  Engine.EndTable();
  Engine.EndDoc();
  // The title row and three rows of three cells.
  EXPECT_EQ(Cells.size(), 12u);
  EXPECT_TRUE(Cells.count({-1, 2}));
  using TSegment = std::tuple<double, double, double, double>;
  std::set<TSegment> Segments;
  for (const auto& L : Engine.Lines) Segments.insert({L.X1, L.Y1, L.X2, L.Y2});
  EXPECT_EQ(Segments.size(), Engine.Lines.size()) << "no line drawn twice";
  EXPECT_EQ(Engine.Lines.size(), 2u * 12 + 4 + 3);
  ASSERT_EQ(Engine.Rects.size(), 12u);
  EXPECT_EQ(Engine.Rects[3 + 3].BrushColor, clYellow);
  const auto Right = std::find_if(Engine.Texts.begin(), Engine.Texts.end(),
                                  [](const auto& T) { return T.Text == u"right"; });
  ASSERT_NE(Right, Engine.Texts.end());
  EXPECT_DOUBLE_EQ(Right->X, 100 - Engine.Width(u"right"));
}

TEST_F(Tables, ACellWithMarginsWiderThanItsColumnShowsNoContent) {
  Engine.GetTableSettings()->SetInternalMargin(qdRect(30, 0, 30, 0));
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 1);
  Engine.NewRow(RowHeight);
  Engine.TextOut(0, u"hidden");
  Engine.EndTable();
  Engine.EndDoc();
  EXPECT_EQ(Engine.Rects.size(), 1u);
  EXPECT_EQ(Engine.Lines.size(), 4u);
  EXPECT_TRUE(Engine.Texts.empty());
}

TEST_F(Tables, NewRowCutsRowsToThePageAndReportsTheRoomLeft) {
  Engine.BeginDoc();
  EXPECT_EQ(Engine.NewRow(10), -1);
  Engine.BeginTable(0, 10, 1);  // at 40 on the page; the band ends at 270
  EXPECT_DOUBLE_EQ(Engine.NewRow(20), 270 - 40 - 20);
  EXPECT_DOUBLE_EQ(Engine.NewRow(1000), 270 - 40 - 20 - 240);
  Engine.GetTableSettings()->SetRowHeight(500);
  Engine.EndTable();
  Engine.BeginTable(0, 10, 1);
  // The table's own settings took the row height of 500 when it began; it is lowered to the
  // content height less one for every row.
  EXPECT_DOUBLE_EQ(Engine.NewRow(), 270 - 40 - 239);
  Engine.EndTable();
  auto* Table = LastTable();
  EXPECT_EQ(Table->GetSettings()->GetRowHeight(), 239);
  EXPECT_EQ(Table->GetRowHeights(), std::vector<int32_t>({239}));
  Engine.EndDoc();
}

TEST_F(Tables, CellImagesSizeTheirRowAndKeepTheirProportions) {
  Engine.GetTableSettings()->SetInternalMargin(qdRect(2, 2, 2, 2));
  TBitmap Picture;
  Picture.SetSize(40, 20);
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 2);
  Engine.NewRow(5);
  Engine.DrawImage(0, 100, 60, &Picture);  // wider than the column of 50
  Engine.DrawImage(1, 20, 10, &Picture);
  Engine.EndTable();
  auto* Table = LastTable();
  // Limited to the column (50 wide), the asked size keeps its proportions: 46 x 27.6 inside
  // the margins.
  EXPECT_EQ(Table->GetRowHeights()[0], 32);
  Engine.EndDoc();
  ASSERT_EQ(Engine.Images.size(), 2u);
  EXPECT_EQ(Engine.Images[0].X, 2);
  EXPECT_EQ(Engine.Images[0].Y, 32);
  EXPECT_EQ(Engine.Images[0].Width, 46);
  EXPECT_EQ(Engine.Images[0].Height, 28);
  EXPECT_EQ(Engine.Images[1].X, 52);
  EXPECT_EQ(Engine.Images[1].Width, 20);
  EXPECT_EQ(Engine.Images[1].Height, 10);
}

TEST_F(Tables, WithoutPaginationOnlyTheFirstPageOfRowsIsDrawn) {
  Engine.SetAutoPaginate(false);
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 1);
  AddRows(0, 100);
  Engine.EndTable();
  EXPECT_EQ(Engine.GetPageCount(), 1);
  Engine.EndDoc();
  EXPECT_EQ(Engine.Texts.size(), static_cast<size_t>(240 / RowHeight));
}

TEST_F(Tables, TablesSharingAPageKeepTheirRowsAndAreFreedWithTheirLastPage) {
  Engine.GetPreferences()->SetProcessAfterEachPage(true);
  const int PerPage = static_cast<int>(240 / RowHeight);
  int AliveA = 0, AliveB = 0;
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 1);
  AddRows(0, PerPage + 2);  // two rows on page 2
  Engine.EndTable();
  ASSERT_EQ(Engine.GetCurrentPage(), 2);
  LastTable()->GetRowItemsList(0)->push_back(new TTrackedCell(AliveA));
  // Page 1 was drawn when page 2 began; the first table still stands on page 2.
  EXPECT_EQ(AliveA, 1);
  Engine.BeginTable(0, 3 * RowHeight, 1);
  AddRows(100, PerPage);
  Engine.EndTable();
  LastTable()->GetRowItemsList(0)->push_back(new TTrackedCell(AliveB));
  // Page 2 was drawn when the second table began page 3: the first table ended on page 2 and
  // was freed with it, the second goes on.
  ASSERT_EQ(Engine.GetCurrentPage(), 3);
  EXPECT_EQ(AliveA, 0);
  EXPECT_EQ(AliveB, 1);
  Engine.EndDoc();
  EXPECT_EQ(AliveB, 0);

  const auto Second = Engine.TextsOn(2);
  ASSERT_EQ(Second.size(), 2u + (PerPage - 3));
  EXPECT_EQ(Second[0].Text, u"r" + IntToStr(PerPage));
  EXPECT_EQ(Second[1].Text, u"r" + IntToStr(PerPage + 1));
  EXPECT_EQ(Second[2].Text, u"r100");
  EXPECT_DOUBLE_EQ(Second[2].Y, 30 + 3 * RowHeight);
  const auto Third = Engine.TextsOn(3);
  ASSERT_EQ(Third.size(), 3u);
  EXPECT_EQ(Third[0].Text, u"r" + IntToStr(100 + PerPage - 3));
  EXPECT_EQ(Third[0].Y, 30);
}

TEST_F(Tables, ATableBegunOnAnEarlierPageContinuesOnThePagesThatFollowIt) {
  const int PerPage = static_cast<int>(240 / RowHeight);
  Engine.BeginDoc();
  Engine.NewPage();
  Engine.NewPage();
  Engine.SetWorkingPage(1);
  Engine.BeginTable(0, 0, 1);
  AddRows(0, PerPage + 1);
  Engine.EndTable();
  EXPECT_EQ(Engine.GetPageCount(), 3);
  EXPECT_EQ(Engine.GetCurrentPage(), 2);
  Engine.EndDoc();
  EXPECT_EQ(Engine.TextsOn(1).size(), static_cast<size_t>(PerPage));
  ASSERT_EQ(Engine.TextsOn(2).size(), 1u);
  EXPECT_EQ(Engine.TextsOn(2)[0].Text, u"r" + IntToStr(PerPage));
  EXPECT_TRUE(Engine.TextsOn(3).empty());
}

TEST_F(Tables, TableSettingsAreTakenInTheMeasurementUnit) {
  Engine.SetMeasurementUnit(muInches);
  TqdTableSettings Given;
  Given.SetColumnWidth(1.5);
  Given.SetInternalMargin(qdRect(0.25, 0, 0, 0));
  Given.SetEnableTitle(true);
  Given.SetRepeatTitleRow(true);
  Engine.SetTableSettings(&Given);
  EXPECT_DOUBLE_EQ(Engine.GetTableSettings()->GetColumnWidth(), 1.5);
  EXPECT_DOUBLE_EQ(Engine.GetTableSettings()->GetInternalMargin().Left, 0.25);
  EXPECT_TRUE(Engine.GetTableSettings()->GetEnableTitle());
  EXPECT_TRUE(Engine.GetTableSettings()->GetRepeatTitleRow());
  Engine.SetMeasurementUnit(muPixels);
  EXPECT_DOUBLE_EQ(Engine.GetTableSettings()->GetColumnWidth(), 144);
}

TEST_F(Tables, AnOpenTableIsReleasedWithTheDocument) {
  Engine.BeginDoc();
  Engine.BeginTable(0, 0, 2);
  AddRows(0, 3);
  Engine.EndDoc();
  EXPECT_TRUE(Engine.Texts.empty());
}

}  // namespace
