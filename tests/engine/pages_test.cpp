// The page store and the page loop: the order of bands and items, the band capabilities, the
// page range, the dispatch of every item class and the freeing of items.
#include <gtest/gtest.h>

#include "recording_engine.h"

namespace {

using Log = std::vector<std::string>;

// The engines are locals of the test bodies, so they are destroyed before TearDown runs. A count
// above zero there means that neither the document nor the engine's destructor freed an item, and
// a negative one that an item was freed twice.
class Pages : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(TTrackedItem::Alive, 0) << "items leaked"; }
  // The log from the first BeginPage on.
  static Log PageLog(const TRecordingEngine& E) {
    // Finding the name at position 0 is a prefix test, so BeginPage matches whatever page number
    // follows. Without such an entry First is the end of the log and the result is empty.
    auto First = std::find_if(E.Log.begin(), E.Log.end(),
                              [](const std::string& S) { return S.rfind("BeginPage", 0) == 0; });
    return Log(First, E.Log.end());
  }
  // The item is allocated here and belongs to whoever receives it: an engine through
  // AddDocumentItem, or a test that has to delete it itself.
  static TqdTextItem* Text(const std::u16string& S, double Y = 0) {
    auto* Item = new TqdTextItem;
    Item->GetLines()->Add(S);
    Item->SetY(Y);
    return Item;
  }
};

// The items are added in a jumbled band order on purpose. The log must follow the bands instead,
// as header, watermark, content, footer and stamp, while content items keep the order in which
// they were added.
TEST_F(Pages, BandsAndItemsInTheirOrder) {
  TRecordingEngine Engine;
  Engine.BeginDoc();
  Engine.AddTracked("stamp", btStamp);
  Engine.AddTracked("footer", btFooter);
  Engine.AddTracked("first");
  Engine.AddTracked("watermark", btWatermark);
  Engine.AddTracked("header", btHeader);
  Engine.AddTracked("second");
  Engine.NewPage();
  // The band items were added once, on page one, yet they are logged on page two as well. A
  // content item stays on the page that was current when it was added, so this one is missing from
  // page one.
  Engine.AddTracked("third");
  Engine.EndDoc();
  EXPECT_EQ(PageLog(Engine),
            (Log{"BeginPage 1", "Border 1", "Custom 1 header header", "Custom 1 watermark watermark",
                 "Custom 1 content first", "Custom 1 content second", "Custom 1 footer footer",
                 "Custom 1 stamp stamp", "EndPage 1", "BeginPage 2", "Border 2",
                 "Custom 2 header header", "Custom 2 watermark watermark",
                 "Custom 2 content third", "Custom 2 footer footer", "Custom 2 stamp stamp",
                 "EndPage 2", "Finish"}));
}

TEST_F(Pages, ABackEndThatRepeatsABandGetsItOnPageOneOnly) {
  TRecordingEngine Engine;
  // ckHeader and ckStamp tell the engine that the back end repeats those two bands by itself. The
  // footer has no such entry here, so the engine still has to send it on each page.
  Engine.SetCapabilities(TqdCapabilities{ckText, ckImage, ckShape, ckHeader, ckStamp});
  Engine.BeginDoc();
  Engine.AddTracked("header", btHeader);
  Engine.AddTracked("footer", btFooter);
  Engine.AddTracked("stamp", btStamp);
  Engine.NewPage();
  Engine.EndDoc();
  const Log L = PageLog(Engine);
  auto Count = [&L](const std::string& S) { return std::count(L.begin(), L.end(), S); };
  EXPECT_EQ(Count("Custom 1 header header"), 1);
  EXPECT_EQ(Count("Custom 2 header header"), 0);
  EXPECT_EQ(Count("Custom 2 stamp stamp"), 0);
  EXPECT_EQ(Count("Custom 1 footer footer"), 1);
  EXPECT_EQ(Count("Custom 2 footer footer"), 1);
}

// Pages counts the pages made and Begun lists those that must reach the back end. A range beyond
// the last page selects nothing or is cut off: 2-9 of three pages gives 2 and 3. A range made up
// of malformed items selects no page, unlike the empty range, which selects them all.
TEST_F(Pages, PageRangeSelectsPagesAndEveryPageIsFreed) {
  struct Case {
    std::u16string Range;
    int Pages;
    Log Begun;
  } Cases[] = {
      {u"2,4", 5, {"BeginPage 2", "BeginPage 4"}},
      {u"2", 1, {}},
      {u"", 2, {"BeginPage 1", "BeginPage 2"}},
      {u"-,3-,-3,1-2-3,99999999999,,", 3, {}},
      {u"2-9", 3, {"BeginPage 2", "BeginPage 3"}},
  };
  for (const Case& C : Cases) {
    TRecordingEngine Engine;
    Engine.SetPagesToRender(C.Range);
    Engine.BeginDoc();
    for (int P = 1; P <= C.Pages; ++P) {
      // BeginDoc has already opened page one, so NewPage is needed from the second round on;
      // calling it in the first would leave an empty page in front.
      if (P > 1) Engine.NewPage();
      Engine.AddTracked("item");
    }
    // The pages are kept until EndDoc, so one item per page is alive here. For the range 2,4 of
    // five pages that makes five items, and the three on pages 1, 3 and 5 must be freed below
    // although their pages are never begun.
    EXPECT_EQ(TTrackedItem::Alive, C.Pages);
    Engine.EndDoc();
    Log Begun;
    for (const std::string& S : Engine.Log)
      if (S.rfind("BeginPage", 0) == 0) Begun.push_back(S);
    EXPECT_EQ(Begun, C.Begun) << WideToUtf8(C.Range);
    EXPECT_EQ(TTrackedItem::Alive, 0);
  }
}

// One item of each class goes onto a single content band, so the log shows both the encoder chosen
// and that the order of adding is kept. A class that fell through the dispatch would leave a gap
// in it.
TEST_F(Pages, EveryItemClassReachesItsEncoder) {
  TRecordingEngine Engine;
  Engine.BeginDoc();
  auto* Box = new TqdTextBoxItem;
  Box->GetLines()->Add(u"box");
  Engine.AddDocumentItem(Box);
  Engine.AddDocumentItem(Text(u"text"));
  auto* Stream = new TqdImageStream(qdRect(0, 0, 1, 1));
  Engine.AddDocumentItem(Stream);
  auto* Image = new TqdImageItem;
  // The index comes back at the end of the Image entry, which shows that the encoder received this
  // very item.
  Image->SetIndexNo(7);
  Engine.AddDocumentItem(Image);
  Engine.AddDocumentItem(new TqdTableItem);
  Engine.AddDocumentItem(new TqdParagraphItem);
  Engine.AddDocumentItem(new TqdClipItem);
  Engine.AddDocumentItem(new TqdPathItem);
  Engine.AddDocumentItem(new TqdPolyPolygonItem);
  // An EOF item is dispatched like the others and does not end the page: the two items added after
  // it still appear in the log.
  Engine.AddDocumentItem(new TqdEOFItem);
  Engine.AddDocumentItem(new TqdPolyDrawItem);
  Engine.AddTracked("custom");
  Engine.EndDoc();
  EXPECT_EQ(PageLog(Engine),
            (Log{"BeginPage 1", "Border 1", "TextBox 1 content box", "Text 1 content text",
                 "ImageStream 1 content", "Image 1 content 7", "Table 1 content",
                 "Paragraph 1 content", "Clip 1 content", "Path 1 content",
                 "PolyPolygon 1 content", "EOF 1 content", "PolyDraw 1 content",
                 "Custom 1 content custom", "EndPage 1", "Finish"}));
}

// Thirteen shapes go in and eleven come out. The last two cases, a line without points and an arc
// with two, have too few points for their type and must be dropped without a log entry.
TEST_F(Pages, ShapesGoToTheEncoderOfTheirType) {
  TRecordingEngine Engine;
  Engine.BeginDoc();
  struct Case {
    TqdShapeType Type;
    bool Fill;
    size_t Points;
  } Cases[] = {{stLine, false, 2},    {stRectangle, true, 2}, {stRectangle, false, 2},
               {stRoundRect, true, 3}, {stEllipse, true, 2},  {stPolygon, true, 5},
               {stPolyLine, false, 3}, {stArc, false, 4},     {stChord, true, 4},
               {stPie, true, 4},       {stPolyBezier, false, 4}, {stLine, false, 0},
               {stArc, false, 2}};
  for (const Case& C : Cases) {
    auto* Shape = new TqdShapeItem(C.Fill, C.Type);
    // Just the number of points matters here; the log repeats it for polygons and polylines.
    Shape->SetPoints(TqdPoints(C.Points));
    Shape->SetPenJoinStyle(pjsBevel);
    Engine.AddDocumentItem(Shape);
  }
  // A group is logged as one PolyPolyline, closed for the filled polygon and open for the unfilled
  // polyline.
  auto* Group = new TqdPolyShapeItem;
  Group->GetShapes().push_back(new TqdShapeItem(true, stPolygon));
  Engine.AddDocumentItem(Group);
  auto* Open = new TqdPolyShapeItem;
  Open->GetShapes().push_back(new TqdShapeItem(false, stPolyLine));
  Engine.AddDocumentItem(Open);
  // Neither a group of rectangles nor the empty group below has an entry in the expected log, so
  // both are skipped quietly.
  auto* Rects = new TqdPolyShapeItem;
  Rects->GetShapes().push_back(new TqdShapeItem(false, stRectangle));
  Engine.AddDocumentItem(Rects);
  Engine.AddDocumentItem(new TqdPolyShapeItem);
  Engine.EndDoc();
  EXPECT_EQ(PageLog(Engine),
            (Log{"BeginPage 1", "Border 1", "Line 1 content", "Rect 1 content filled",
                 "Rect 1 content open", "RoundRect 1 content", "Ellipse 1 content",
                 "Polygon 1 content 5", "PolyLine 1 content 3", "Arc 1 content",
                 "Chord 1 content", "Pie 1 content", "PolyBezier 1 content",
                 "PolyPolyline 1 content closed", "PolyPolyline 1 content open", "EndPage 1",
                 "Finish"}));
}

TEST_F(Pages, WorkingPage) {
  TRecordingEngine Engine;
  Engine.BeginDoc();
  Engine.NewPage();
  Engine.NewPage();
  Engine.SetWorkingPage(1);
  EXPECT_EQ(Engine.GetCurrentPage(), 1);
  Engine.AddTracked("late on 1");
  Engine.SetWorkingPage(3);
  Engine.AddTracked("on 3");
  Engine.SetWorkingPage(3);  // the same page again keeps its items
  // GetPages counts from zero while SetWorkingPage counts from one, so index 2 is page 3.
  EXPECT_EQ(Engine.GetPages(2)->GetDocumentItems().size(), 1u);
  // With three pages the valid numbers are 1 to 3; 0 and 4 lie just outside them.
  for (int32_t Bad : {0, 4, -1}) {
    try {
      Engine.SetWorkingPage(Bad);
      FAIL() << Bad;
    } catch (const EInvalidPageNumber& E) {
      EXPECT_EQ(E.Message(), u"Invalid Page Number");
    }
  }
  // A rejected number must leave the working page as it was.
  EXPECT_EQ(Engine.GetCurrentPage(), 3);
  std::vector<std::u16string> Reported;
  // Once a handler is set, the error goes to it instead of being thrown to the caller.
  Engine.SetOnErrorMessage(
      [&](TqdCustomDocumentEngine*, const Exception& E) { Reported.push_back(E.Message()); });
  EXPECT_NO_THROW(Engine.SetWorkingPage(0));
  EXPECT_EQ(Reported, (std::vector<std::u16string>{u"Invalid Page Number"}));
  Engine.EndDoc();
  EXPECT_EQ(PageLog(Engine),
            (Log{"BeginPage 1", "Border 1", "Custom 1 content late on 1", "EndPage 1",
                 "BeginPage 2", "Border 2", "EndPage 2", "BeginPage 3", "Border 3",
                 "Custom 3 content on 3", "EndPage 3", "Finish"}));
}

TEST_F(Pages, ProcessingEachPageAtTheNextNewPage) {
  TRecordingEngine Engine;
  Engine.GetPreferences()->SetProcessAfterEachPage(true);
  Engine.BeginDoc();
  Engine.AddTracked("one");
  Engine.NewPage();
  // NewPage processes page one before it returns. The Metafile entry expected further down is
  // therefore logged later, once work on page two goes on.
  EXPECT_EQ(Engine.Log.back(), "EndPage 1");
  EXPECT_EQ(Engine.GetPages(0), nullptr);  // processed pages are freed
  EXPECT_EQ(TTrackedItem::Alive, 0);
  EXPECT_NO_THROW(Engine.SetWorkingPage(7));  // ignored in this mode
  EXPECT_EQ(Engine.GetCurrentPage(), 2);
  Engine.AddTracked("two");
  Engine.EndDoc();
  EXPECT_EQ(PageLog(Engine),
            (Log{"BeginPage 1", "Border 1", "Custom 1 content one", "EndPage 1",
                 "Metafile 2 794x1123", "BeginPage 2", "Border 2", "Custom 2 content two",
                 "EndPage 2", "Finish"}));
}

TEST_F(Pages, TextListsAreOrderedByY) {
  TRecordingEngine Engine;
  // The second and fourth items share Y 10 and must keep their given order, so the sort has to be
  // stable: b and d at 10, c at 20, a at 30.
  TqdItemList List{Text(u"a", 30), Text(u"b", 10), Text(u"c", 20), Text(u"d", 10)};
  Engine.AdjustTextItemList(List);
  std::u16string Order;
  for (TqdDocumentItem* Item : List) {
    Order += static_cast<TqdTextItem*>(Item)->GetLines()->Get(0);
    // The list was never handed to the engine, so the test frees the items. TearDown would not
    // notice a leak here, because it counts TTrackedItem alone.
    delete Item;
  }
  EXPECT_EQ(Order, u"bdca");
}

// A table item that counts its live instances.
class TTrackedTable : public TqdTableItem {
 public:
  TTrackedTable() { ++Alive; }
  ~TTrackedTable() override { --Alive; }
  // The fixture does not check this counter, so a test that uses the class has to compare it with
  // zero itself.
  static inline int Alive = 0;
};

TEST_F(Pages, ATableIsFreedWithTheLastPageThatHoldsIt) {
  TRecordingEngine Engine;
  Engine.BeginDoc();
  auto* Spanning = new TTrackedTable;
  Engine.AddDocumentItem(Spanning);
  Engine.AddDocumentItem(new TTrackedTable);
  Engine.NewPage();
  // The same pointer is now held by pages one and two, while the other table is on page one alone.
  // Freeing page one must delete that other table and spare this one, and the count must end at
  // zero: a leak leaves it positive, a second delete makes it negative.
  Engine.AddDocumentItem(Spanning);
  Engine.NewPage();
  Engine.EndDoc();
  EXPECT_EQ(TTrackedTable::Alive, 0);
  // The entry for page two shows that the shared table was still drawn there after page one had
  // been dealt with.
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "Table 2 content"), 1);

  Engine.BeginDoc();  // a document ended before its pages were processed
  Spanning = new TTrackedTable;
  Engine.AddDocumentItem(Spanning);
  Engine.NewPage();
  Engine.AddDocumentItem(Spanning);
  // No page has been drawn at this point, so freeing the shared table exactly once cannot depend
  // on the page loop.
  Engine.CancelCreate();
  EXPECT_EQ(TTrackedTable::Alive, 0);
}

TEST_F(Pages, ItemsRecordedWithoutADocumentAreNotKept) {
  TRecordingEngine Engine;
  // AddDocumentItem takes ownership even when it cannot keep the item. The count is checked while
  // the engine still lives, so the item must be freed at once and not by the destructor.
  Engine.AddDocumentItem(new TTrackedItem("stray"));
  EXPECT_EQ(TTrackedItem::Alive, 0);
}

}  // namespace
