// Figure, pen, path and clip records of the metafile import.
#include <gtest/gtest.h>

#include "gfxtesting.h"
#include "metafile_testing.h"
#include "pictures.h"

namespace {

// Value initialisation zeroes every field not set here, so the record carries no colour, hatch or
// dash data. Index is the handle number that a later EMR_SELECTOBJECT must name to put the pen to
// use.
TEmrExtCreatePen ExtPen(DWORD Index, DWORD Style, DWORD Width) {
  TEmrExtCreatePen F{};
  F.Index = Index;
  F.Pen.PenStyle = Style;
  F.Pen.Width = Width;
  return F;
}

// Region data: the header (with the bounds) and the rectangles.
struct TRegionData {
  // The whole block as 32-bit words: eight of header, then four for each rectangle.
  std::vector<DWORD> Words;
  // The list must hold at least one rectangle, because the first one is read before the loop.
  explicit TRegionData(std::initializer_list<RECT> Rects) {
    // Starting from the first rectangle rather than from zeros keeps the bounds tight for a region
    // that lies away from the origin: for (2, 3, 12, 13) alone they are that same rectangle, not
    // one stretched to (0, 0).
    RECT Bounds = *Rects.begin();
    for (const RECT& R : Rects) {
      Bounds.Left = std::min(Bounds.Left, R.Left);
      Bounds.Top = std::min(Bounds.Top, R.Top);
      Bounds.Right = std::max(Bounds.Right, R.Right);
      Bounds.Bottom = std::max(Bounds.Bottom, R.Bottom);
    }
    // The first word is the header's own size in bytes, eight words of four, and the fourth is the
    // size of the rectangles alone at 16 bytes each. Three rectangles give 32, 1, 3, 48 and then
    // the bounds.
    Words = {32, 1, DWORD(Rects.size()), DWORD(Rects.size() * 16), DWORD(Bounds.Left),
             DWORD(Bounds.Top), DWORD(Bounds.Right), DWORD(Bounds.Bottom)};
    for (const RECT& R : Rects)
      Words.insert(Words.end(), {DWORD(R.Left), DWORD(R.Top), DWORD(R.Right), DWORD(R.Bottom)});
  }
  // Bytes, not words, as the records' size fields want it: one rectangle makes 12 words, so 48.
  DWORD Size() const { return DWORD(Words.size() * 4); }
  // The part points into Words and owns nothing, so the region must stay alive and unchanged while
  // the part is in use.
  TEmfWriter::TPart Part() const { return {Words.data(), Words.size() * 4}; }
};

}  // namespace

TEST(MetafileFigures, PolylineIsShiftedByTheStartPosition) {
  // The numbers are x and y in turn, so these six make the three points (0, 0), (10, 5) and (20,
  // 0).
  const TPoints16 Points{{0, 0, 10, 5, 20, 0}};
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SETMAPMODE>(TEmrDword{MM_TEXT})
                      .Add<EMR_POLYLINE16>(Poly16(Points), {Points.Part()})
                      .Finish();
  TImportEngine Engine;
  Engine.ProcessMetafile(10, 20, Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 1u);
  EXPECT_EQ(Shapes[0]->GetShapeType(), stPolyLine);
  // The start position (10, 20) is added to every point: (10, 5) becomes (20, 25).
  EXPECT_EQ(Shapes[0]->GetPoints(), (TqdPoints{{10, 20}, {20, 25}, {30, 20}}));
}

TEST(MetafileFigures, TheThirtyTwoBitPolylineIsConvertedToo) {
  // Two points of two 32-bit coordinates take the 16 bytes given for the part below, twice what
  // the 16-bit record would need.
  const std::vector<LONG> Points{1, 2, 3, 4};
  auto Metafile = TEmfBuilder()
                      .Add<EMR_POLYLINE>(TEmrPoly{RECT{}, 2}, {{Points.data(), 16}})
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 1u);
  EXPECT_EQ(Shapes[0]->GetPoints(), (TqdPoints{{1, 2}, {3, 4}}));
}

TEST(MetafileFigures, MoveAndLineMakeALineAndMoveThePosition) {
  auto Metafile = TEmfBuilder()
                      .Add<EMR_MOVETOEX>(TEmrPoint{POINT{5, 5}})
                      .Add<EMR_LINETO>(TEmrPoint{POINT{15, 5}})
                      .Add<EMR_LINETO>(TEmrPoint{POINT{15, 25}})
                      .Finish();
  TImportEngine Engine;
  Engine.ProcessMetafile(100, 0, Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 2u);
  EXPECT_EQ(Shapes[0]->GetShapeType(), stLine);
  // Both ends are shifted by 100 across. The start comes from the move record, which makes no item
  // of its own.
  EXPECT_EQ(Shapes[0]->GetPoints(), (TqdPoints{{105, 5}, {115, 5}}));
  // The second line starts where the first one ended.
  EXPECT_EQ(Shapes[1]->GetPoints(), (TqdPoints{{115, 5}, {115, 25}}));
}

// With shapes left out of the items to render, the line, the rectangle and the polyline-to give no
// items, while both Bezier records still do. A plain Bezier carries its own start point, but the
// "to" form begins at the current position, which is how the test sees that position.
TEST(MetafileFigures, ExcludedShapesKeepThePositionButNotTheBeziers) {
  const TPoints16 Bezier{{0, 0, 1, 1, 2, 2, 3, 3}};
  const TPoints16 LineTo{{40, 40}};
  auto Metafile = TEmfBuilder()
                      .Add<EMR_MOVETOEX>(TEmrPoint{POINT{5, 5}})
                      .Add<EMR_LINETO>(TEmrPoint{POINT{15, 5}})
                      .Add<EMR_RECTANGLE>(TEmrBox{RECT{0, 0, 9, 9}})
                      .Add<EMR_POLYLINETO16>(Poly16(LineTo), {LineTo.Part()})
                      .Add<EMR_POLYBEZIER16>(Poly16(Bezier), {Bezier.Part()})
                      .Add<EMR_POLYBEZIERTO16>(Poly16(TPoints16{{7, 7, 8, 8, 9, 9}}),
                                               {TPoints16{{7, 7, 8, 8, 9, 9}}.Part()})
                      .Finish();
  TImportEngine Engine;
  Engine.SetItemsToRender({irText, irImage});
  Engine.PlayMetafile(Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  // The two items are the Beziers; any of the three excluded figures coming through would raise
  // the count.
  ASSERT_EQ(Shapes.size(), 2u);
  EXPECT_EQ(Shapes[0]->GetShapeType(), stPolyBezier);
  EXPECT_EQ(Shapes[0]->GetNoPoints(), 4);
  // The skipped line did not move the position: the Bezier starts at (5, 5).
  EXPECT_EQ(Shapes[1]->GetPoints().front(), qdPoint(5, 5));
}

TEST(MetafileFigures, PolyPolygonKeepsItsCountsAndFillRule) {
  const TPoints16 Points{{0, 0, 10, 0, 5, 8, 20, 0, 30, 0, 25, 8}};
  const DWORD Counts[] = {3, 3};
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SETPOLYFILLMODE>(TEmrDword{ALTERNATE})
                      .Add<EMR_POLYPOLYGON16>(TEmrPolyPoly16{RECT{}, 2, 6},
                                              {{Counts, sizeof(Counts)}, Points.Part()})
                      .Finish();
  TImportEngine Engine;
  Engine.ProcessMetafile(1, 1, Metafile.get());
  auto Polys = Engine.ItemsOf<TqdPolyPolygonItem>();
  ASSERT_EQ(Polys.size(), 1u);
  EXPECT_EQ(Polys[0]->GetNoPoly(), 2);
  // The total comes first and the count of each polygon after it: 6, then 3 and 3.
  EXPECT_EQ(Polys[0]->GetNoPoints(), (std::vector<int32_t>{6, 3, 3}));
  // Index 4 is the second point of the second polygon, (30, 0), shifted by (1, 1).
  EXPECT_EQ(Polys[0]->GetPointArray()[4], qdPoint(31, 1));
  EXPECT_TRUE(Polys[0]->GetFillAlternate());
}

TEST(MetafileFigures, PolyPolylineBecomesOneGroupOfPolylines) {
  const TPoints16 Points{{0, 0, 10, 0, 0, 5, 10, 5, 20, 5}};
  const DWORD Counts[] = {2, 3};
  auto Metafile = TEmfBuilder()
                      .Add<EMR_POLYPOLYLINE16>(TEmrPolyPoly16{RECT{}, 2, 5},
                                               {{Counts, sizeof(Counts)}, Points.Part()})
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  auto Groups = Engine.ItemsOf<TqdPolyShapeItem>();
  ASSERT_EQ(Groups.size(), 1u);
  ASSERT_EQ(Groups[0]->GetShapes().size(), 2u);
  // The second polyline takes its points from where the first one's count of 2 ends, so it begins
  // at the third point, (0, 5).
  EXPECT_EQ(Groups[0]->GetShapes()[1]->GetPoints(), (TqdPoints{{0, 5}, {10, 5}, {20, 5}}));
  EXPECT_FALSE(Groups[0]->GetFillAlternate());
}

TEST(MetafileFigures, PolyDrawKeepsItsPointTypes) {
  const TPoints16 Points{{0, 0, 10, 0, 10, 10}};
  const Byte Types[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  auto Metafile = TEmfBuilder()
                      .Add<EMR_POLYDRAW16>(TEmrPolyDraw16{RECT{}, 3}, {Points.Part(), {Types, 3}})
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  auto Draws = Engine.ItemsOf<TqdPolyDrawItem>();
  ASSERT_EQ(Draws.size(), 1u);
  EXPECT_EQ(Draws[0]->GetNoPoints(), 3);
  // The type bytes pass through unchanged: PT_MOVETO is 6, PT_LINETO is 2, and the close flag adds
  // 1 to give 3.
  EXPECT_EQ(Draws[0]->GetOperations(), (std::vector<Byte>{6, 2, 3}));
  EXPECT_EQ(Draws[0]->GetPoints()[2], qdPoint(10, 10));
}

TEST(MetafilePens, ExtendedPensGiveJoinAndCapToTheNextLine) {
  auto Metafile =
      TEmfBuilder()
          .Add<EMR_EXTCREATEPEN>(ExtPen(1, PS_COSMETIC | PS_SOLID, 1))
          .Add<EMR_LINETO>(TEmrPoint{POINT{5, 0}})
          .Add<EMR_EXTCREATEPEN>(
              ExtPen(2, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL | PS_DASH, 3))
          .Add<EMR_SELECTOBJECT>(TEmrObject{2})
          .Add<EMR_LINETO>(TEmrPoint{POINT{9, 0}})
          // Another object made after the pen: the line no longer gets the pen's style.
          .Add<EMR_CREATEBRUSHINDIRECT>(TEmrCreateBrush{3, TEmrLogBrush{BS_SOLID, 0, 0}})
          .Add<EMR_LINETO>(TEmrPoint{POINT{12, 0}})
          .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  auto Lines = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Lines.size(), 3u);
  // PS_COSMETIC and PS_SOLID are both zero, so this pen's style has no join or cap bits set. In
  // GDI's encoding that would also read as round; the line must report none instead.
  EXPECT_EQ(Lines[0]->GetPenJoinStyle(), pjsNone);
  EXPECT_EQ(Lines[0]->GetPenCapStyle(), pcsNone);
  EXPECT_EQ(Lines[1]->GetPenJoinStyle(), pjsBevel);
  EXPECT_EQ(Lines[1]->GetPenCapStyle(), pcsFlat);
  // The dash comes out of the same style word as the type, cap and join, so those bits must not
  // disturb it.
  EXPECT_EQ(Lines[1]->GetPen()->GetStyle(), psDash);
  EXPECT_EQ(Lines[1]->GetPen()->GetWidth(), 3);
  EXPECT_EQ(Lines[2]->GetPenJoinStyle(), pjsNone);
}

TEST(MetafileBrushes, PlainBrushesTakeStyleAndHatch) {
  auto Metafile = TEmfBuilder()
                      .Add<EMR_CREATEBRUSHINDIRECT>(
                          TEmrCreateBrush{1, TEmrLogBrush{BS_HATCHED, 0x00FF00, HS_CROSS}})
                      .Add<EMR_SELECTOBJECT>(TEmrObject{1})
                      .Add<EMR_ELLIPSE>(TEmrBox{RECT{0, 0, 9, 9}})
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  // Using at() makes an empty result throw instead of reading past the end, as there is no count
  // check before it.
  auto* Shape = Engine.ItemsOf<TqdShapeItem>().at(0);
  EXPECT_EQ(Shape->GetShapeType(), stEllipse);
  EXPECT_EQ(Shape->GetBrush()->GetStyle(), bsCross);
  EXPECT_EQ(Shape->GetBrush()->GetColor(), 0x00FF00);
}

TEST(MetafileBrushes, FillRegionTakesATableOrStockBrush) {
  const TRegionData Region({RECT{2, 3, 12, 13}});
  // The record's bounds include their right and bottom edges; the fill covers all of them.
  auto Fill = [&Region](DWORD Brush) {
    return TEmrFillRgn{RECT{2, 3, 11, 12}, Region.Size(), Brush};
  };
  // Neither brush is selected, since each fill record names its own. The first fill names entry 1
  // of the handle table; in the second the high bit marks a stock object, which needs no create
  // record.
  auto Metafile = TEmfBuilder()
                      .Add<EMR_CREATEBRUSHINDIRECT>(TEmrCreateBrush{1, TEmrLogBrush{BS_SOLID, 0xFF, 0}})
                      .Add<EMR_FILLRGN>(Fill(1), {Region.Part()})
                      .Add<EMR_FILLRGN>(Fill(0x80000000u | BLACK_BRUSH), {Region.Part()})
                      .Finish();
  TImportEngine Engine;
  Engine.ProcessMetafile(10, 0, Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 2u);
  // The record's bounds (2, 3) to (11, 12) grow by one at the right and bottom and move 10 across:
  // left 2 + 10 = 12, right 11 + 1 + 10 = 22, bottom 12 + 1 = 13.
  EXPECT_EQ(Shapes[0]->GetPoints(), (TqdPoints{{12, 3}, {22, 3}, {22, 13}, {12, 13}}));
  EXPECT_EQ(Shapes[0]->GetBrush()->GetColor(), 0xFF);
  // A region fill has no outline, so the polygon standing in for it must not be stroked.
  EXPECT_EQ(Shapes[0]->GetPen()->GetStyle(), psClear);
  EXPECT_EQ(Shapes[1]->GetBrush()->GetColor(), clBlack);
}

TEST(MetafileBrushes, FillRegionCoversItsBoundsToTheLastPixel) {
  const TRegionData Region({RECT{2, 3, 12, 13}});
  auto Metafile = TEmfBuilder()
                      .Add<EMR_FILLRGN>(TEmrFillRgn{RECT{2, 3, 11, 12}, Region.Size(),
                                                    0x80000000u | BLACK_BRUSH},
                                        {Region.Part()})
                      .Finish();
  TCapturingEngine Engine(20, 20);
  const QImage Page = Engine.Render([&] { Engine.PlayMetafile(Metafile.get()); });
  const qdtest::TMismatches Wrong = qdtest::Mismatches(
      Page,
      [](int X, int Y) {
        // Right and bottom are exclusive here, so the black pixels run from 2 to 11 across and 3
        // to 12 down, ten each way.
        return X >= 2 && X < 12 && Y >= 3 && Y < 13 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
      },
      0);
  EXPECT_EQ(Wrong.Count, 0) << Wrong.First;
}

TEST(MetafileClip, RegionsBecomeClipItems) {
  const TRegionData One({RECT{1, 2, 30, 40}});
  const TRegionData Three({RECT{0, 0, 10, 10}, RECT{20, 0, 30, 10}, RECT{0, 20, 30, 30}});
  auto Metafile = TEmfBuilder()
                      .Add<EMR_EXTSELECTCLIPRGN>(TEmrExtSelectClipRgn{One.Size(), RGN_COPY}, {One.Part()})
                      .Add<EMR_EXTSELECTCLIPRGN>(TEmrExtSelectClipRgn{Three.Size(), RGN_AND},
                                                 {Three.Part()})
                      .Add<EMR_EXTSELECTCLIPRGN>(TEmrExtSelectClipRgn{0, RGN_COPY})
                      .Finish();
  TImportEngine Engine;
  Engine.ProcessMetafile(5, 6, Metafile.get());
  auto Clips = Engine.ItemsOf<TqdClipItem>();
  ASSERT_EQ(Clips.size(), 3u);
  EXPECT_FALSE(Clips[0]->GetRestore());
  EXPECT_EQ(Clips[0]->GetMode(), Cardinal(RGN_COPY));
  ASSERT_EQ(Clips[0]->GetNoRects(), 1);
  // The start position (5, 6) moves the clip as it does the figures: (1, 2, 30, 40) becomes (6, 8,
  // 35, 46).
  EXPECT_EQ(Clips[0]->GetRects(0), Rect(6, 8, 35, 46));
  ASSERT_EQ(Clips[1]->GetNoRects(), 3);
  EXPECT_EQ(Clips[1]->GetMode(), Cardinal(RGN_AND));
  EXPECT_EQ(Clips[1]->GetRects(0), Rect(5, 6, 35, 36));  // the bounding rectangle first
  EXPECT_EQ(Clips[1]->GetRects(1), Rect(25, 6, 35, 16));
  EXPECT_EQ(Clips[1]->GetRects(2), Rect(5, 26, 35, 36));
  // A copy record of size zero, with no region data, takes the clip away; it arrives as a restore
  // item without rectangles.
  EXPECT_TRUE(Clips[2]->GetRestore());
  EXPECT_EQ(Clips[2]->GetNoRects(), 0);
}

TEST(MetafilePaths, PathRecordsBracketTheirFigures) {
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SETPOLYFILLMODE>(TEmrDword{WINDING})
                      .Add<EMR_BEGINPATH>()
                      .Add<EMR_RECTANGLE>(TEmrBox{RECT{0, 0, 9, 9}})
                      .Add<EMR_CLOSEFIGURE>()
                      .Add<EMR_ENDPATH>()
                      .Add<EMR_STROKEANDFILLPATH>(TEmrRect{RECT{}})
                      .Add<EMR_SELECTCLIPPATH>(TEmrDword{RGN_DIFF})
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  auto Paths = Engine.ItemsOf<TqdPathItem>();
  // The five are begin, close, end, stroke-and-fill and select-clip. The rectangle is a shape item
  // and is not counted here.
  ASSERT_EQ(Paths.size(), 5u);
  EXPECT_EQ(Paths[0]->GetPathOperation(), poBeginPath);
  // Records that only build the path carry no pen or brush; the one that paints it must have both,
  // as checked further down.
  EXPECT_EQ(Paths[0]->GetPen(), nullptr);
  EXPECT_EQ(Paths[0]->GetBrush(), nullptr);
  // Index 1 in the full item list shows that the rectangle keeps its place right after the begin,
  // and that the fill mode record before it makes no item.
  EXPECT_NE(dynamic_cast<TqdShapeItem*>(Engine.Items()[1]), nullptr);
  EXPECT_EQ(Paths[1]->GetPathOperation(), poCloseFigure);
  EXPECT_EQ(Paths[2]->GetPathOperation(), poEndPath);
  EXPECT_EQ(Paths[3]->GetPathOperation(), poStrokeAndFillPath);
  ASSERT_NE(Paths[3]->GetPen(), nullptr);
  ASSERT_NE(Paths[3]->GetBrush(), nullptr);
  // WINDING was set before the path began and must still hold when the path is painted.
  EXPECT_FALSE(Paths[3]->GetFillAlternate());
  EXPECT_EQ(Paths[4]->GetPathOperation(), poSelectClipPath);
  EXPECT_EQ(Paths[4]->GetMode(), Cardinal(RGN_DIFF));
}
