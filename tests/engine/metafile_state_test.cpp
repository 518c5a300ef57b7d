// The record walk and the drawing state of the metafile import: end-of-file items, mapping
// modes, saved states, the object table, colours, the PlayMetafile calls and bad records.
#include <gtest/gtest.h>

#include <qd/devicecontext.h>
#include "metafile_testing.h"

namespace {

TEmrBox Box(LONG L, LONG T, LONG R, LONG B) { return TEmrBox{RECT{L, T, R, B}}; }

// Index is the slot of the object table that the create record names. The width is the x of the
// POINT, one logical unit here; a LOGPEN does not use its y.
TEmrCreatePen Pen(DWORD Index, COLORREF Color) {
  return TEmrCreatePen{Index, TEmrLogPen{PS_SOLID, POINT{1, 0}, Color}};
}

}  // namespace

// The builder gets no records, so what comes out is due to the header and the end-of-file record
// alone. The header must add no item, and the end record must add one whose status is true.
TEST(MetafileWalk, HeaderAndEndGiveOneEndOfFileItem) {
  TImportEngine Engine;
  // The finished metafile is a temporary that lives until the end of this statement, long enough
  // for the play; the items checked afterwards belong to the engine.
  Engine.PlayMetafile(TEmfBuilder().Finish().get());
  ASSERT_EQ(Engine.Items().size(), 1u);
  auto* Eof = Engine.Item<TqdEOFItem>(0);
  ASSERT_NE(Eof, nullptr);
  EXPECT_TRUE(Eof->GetStatus());
}

// Nothing is drawn on either page. Page 0 gets its end-of-file item from the conversion that
// NewPage sets off, while Items() is still empty because the canvas of the second page has not
// been converted yet.
TEST(MetafileWalk, EmptyCanvasOfAPageAddsOneEndOfFileItemPerPage) {
  TImportEngine Engine;
  Engine.NewPage();
  // The first page's canvas was converted when the second page began.
  ASSERT_EQ(Engine.GetPages(0)->GetDocumentItems().size(), 1u);
  EXPECT_NE(dynamic_cast<TqdEOFItem*>(Engine.GetPages(0)->GetDocumentItems()[0]), nullptr);
  EXPECT_TRUE(Engine.Items().empty());
}

// Ending the document first leaves no page to receive items. The three overloads (plain, at a
// point, into a rectangle) must each return quietly, without starting a document or creating page
// 0.
TEST(MetafileWalk, PlayMetafileOutsideADocumentAddsNothing) {
  TImportEngine Engine;
  Engine.EndDoc();
  auto Metafile = TEmfBuilder().Add<EMR_RECTANGLE>(Box(1, 1, 5, 5)).Finish();
  Engine.PlayMetafile(Metafile.get());
  Engine.PlayMetafile(3, 4, Metafile.get());
  Engine.PlayMetafile(qdRect(0, 0, 10, 10), Metafile.get());
  EXPECT_EQ(Engine.GetPages(0), nullptr);
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
}

// The offset is added to both corners, so the figure keeps its size: (1, 2) becomes (31, 42) and
// (5, 6) becomes (35, 46).
TEST(MetafileWalk, PlayMetafileAtAPointMovesEveryFigure) {
  TImportEngine Engine;
  Engine.PlayMetafile(30, 40, TEmfBuilder().Add<EMR_RECTANGLE>(Box(1, 2, 5, 6)).Finish().get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 1u);
  EXPECT_EQ(Shapes[0]->GetPoints()[0], qdPoint(31, 42));
  EXPECT_EQ(Shapes[0]->GetPoints()[1], qdPoint(35, 46));
}

TEST(MetafileWalk, MalformedRecordEndsTheWalkAndKeepsEarlierItems) {
  // A polygon that claims more points than its record holds, after a good rectangle.
  TEmfBuilder Builder;
  Builder.Add<EMR_RECTANGLE>(Box(0, 0, 4, 4));
  const TPoints16 Points{{0, 0, 5, 5}};
  // The count field says 40 points, but the data that follows holds two, (0, 0) and (5, 5). The
  // count has to be checked against the size of the record before the points are read.
  Builder.Add<EMR_POLYGON16>(TEmrPoly16{RECT{}, 40}, {Points.Part()});
  auto Metafile = Builder.Finish();
  TImportEngine Engine;
  try {
    // The exception must reach the caller, and its text must name the type of the record that
    // failed.
    Engine.PlayMetafile(Metafile.get());
    FAIL() << "the bad record was accepted";
  } catch (const EInvalidMetafile& E) {
    EXPECT_NE(std::string(E.what()).find("EMR_POLYGON16"), std::string::npos) << E.what();
  }
  // The single item is the rectangle. There is no end-of-file item, because the walk stopped
  // before it came to that record.
  ASSERT_EQ(Engine.Items().size(), 1u);
  EXPECT_NE(Engine.Item<TqdShapeItem>(0), nullptr);
}

// The scale is 500 / 1000 = 0.5 and the viewport origin is added after scaling, in device pixels:
// 1000 becomes 500 + 7 = 507 across and 500 + 9 = 509 down.
TEST(MetafileMapping, AnisotropicModeScalesByViewportOverWindow) {
  TImportEngine Engine;
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SETMAPMODE>(TEmrDword{MM_ANISOTROPIC})
                      .Add<EMR_SETWINDOWEXTEX>(TEmrSize{SIZE{1000, 1000}})
                      .Add<EMR_SETVIEWPORTEXTEX>(TEmrSize{SIZE{500, 500}})
                      .Add<EMR_SETVIEWPORTORGEX>(TEmrPoint{POINT{7, 9}})
                      .Add<EMR_RECTANGLE>(Box(0, 0, 1000, 1000))
                      .Finish();
  Engine.PlayMetafile(Metafile.get());
  // Here at(0) throws when the import made no shape, so the test fails there instead of reading
  // past the end of the list.
  auto* Shape = Engine.ItemsOf<TqdShapeItem>().at(0);
  EXPECT_EQ(Shape->GetPoints()[0], qdPoint(7, 9));
  EXPECT_EQ(Shape->GetPoints()[1], qdPoint(507, 509));
}

TEST(MetafileMapping, FixedMetricModesMeasureTheirUnitOnTheReferenceDevice) {
  // One inch of each mode is 96 pixels of the 96-dpi reference, y upwards; the extent records
  // a metric mode ignores, and the pen width and round corner are sizes of the same scale.
  const struct {
    DWORD Mode;
    LONG Inch;
  } Cases[] = {{MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100},
               {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Mode);
    // The integer divisions lose a little: for MM_LOMETRIC 254 / 8 gives 31 units, or 11.7 pixels,
    // which still rounds to a pen width of 12. The corner's 254 / 4 gives 63 units, or 23.8
    // pixels, within the tolerance of 24.
    const TEmrLogPen Pen{PS_SOLID, POINT{C.Inch / 8, 0}, 0};
    const TEmrRoundRect Figure{RECT{0, 0, C.Inch, C.Inch}, SIZE{C.Inch / 4, C.Inch / 4}};
    TImportEngine Engine;
    auto Metafile = TEmfBuilder()
                        .Add<EMR_SETMAPMODE>(TEmrDword{C.Mode})
                        .Add<EMR_SETWINDOWEXTEX>(TEmrSize{SIZE{7, 7}})
                        .Add<EMR_SETVIEWPORTEXTEX>(TEmrSize{SIZE{5, 5}})
                        .Add<EMR_SETVIEWPORTORGEX>(TEmrPoint{POINT{10, 200}})
                        .Add<EMR_CREATEPEN>(TEmrCreatePen{1, Pen})
                        .Add<EMR_SELECTOBJECT>(TEmrObject{1})
                        .Add<EMR_ROUNDRECT>(Figure)
                        .Finish();
    Engine.PlayMetafile(Metafile.get());
    auto* Shape = Engine.ItemsOf<TqdShapeItem>().at(0);
    // The first two points are corners and the third is the size of the round corner. With the
    // origin at (10, 200), an inch to the right is 10 + 96 = 106 and an inch up is 200 - 96 = 104.
    // The third is a size, so it takes neither the origin nor the flipped sign of y: 96 / 4 = 24
    // both ways.
    const TqdPoints& P = Shape->GetPoints();
    ASSERT_EQ(P.size(), 3u);
    EXPECT_NEAR(P[0].X, 10, 0.5);
    EXPECT_NEAR(P[0].Y, 200, 0.5);
    EXPECT_NEAR(P[1].X, 106, 0.5);
    EXPECT_NEAR(P[1].Y, 104, 0.5);
    EXPECT_NEAR(P[2].X, 24, 0.5);
    EXPECT_NEAR(P[2].Y, 24, 0.5);
    EXPECT_EQ(Shape->GetPen()->GetWidth(), 12);
  }
}

TEST(MetafileMapping, WorldTransformsCombineInRecordOrder) {
  XFORM Scale;
  Scale.eM11 = 2;
  Scale.eM22 = 3;
  // Just eDx is set, so the test relies on a default XFORM being the identity; the expected 22
  // needs an eM11 of 1 here.
  XFORM Move;
  Move.eDx = 10;
  TImportEngine Engine;
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SETWORLDTRANSFORM>(TEmrXform{Scale})
                      // Left multiply: the move comes first, then the scale.
                      .Add<EMR_MODIFYWORLDTRANSFORM>(TEmrModifyXform{Move, MWT_LEFTMULTIPLY})
                      .Add<EMR_RECTANGLE>(Box(1, 1, 2, 2))
                      .Add<EMR_MODIFYWORLDTRANSFORM>(TEmrModifyXform{Move, MWT_IDENTITY})
                      .Add<EMR_RECTANGLE>(Box(1, 1, 2, 2))
                      .Finish();
  Engine.PlayMetafile(Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 2u);
  // Moved first and then scaled, x is (1 + 10) * 2 = 22 and y is 1 * 3 = 3. The opposite order
  // would give 1 * 2 + 10 = 12 for x. MWT_IDENTITY resets the transform and ignores the matrix
  // that comes with it, so the second rectangle stays at (1, 1).
  EXPECT_EQ(Shapes[0]->GetPoints()[0], qdPoint(22, 3));
  EXPECT_EQ(Shapes[1]->GetPoints()[0], qdPoint(1, 1));
}

// Used as they stand, these extents and divisors would mean a division by zero or a figure shrunk
// to nothing. The scale must stay 1, so the corner (6, 6) comes out unchanged. The pen is created
// but not selected.
TEST(MetafileMapping, ZeroExtentsAndDivisorsLeaveTheScaleAlone) {
  TImportEngine Engine;
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SETMAPMODE>(TEmrDword{MM_ISOTROPIC})
                      .Add<EMR_SETWINDOWEXTEX>(TEmrSize{SIZE{0, 0}})
                      .Add<EMR_SETVIEWPORTEXTEX>(TEmrSize{SIZE{0, 0}})
                      .Add<EMR_SCALEWINDOWEXTEX>(TEmrScaleExtent{1, 0, 1, 0})
                      .Add<EMR_SCALEVIEWPORTEXTEX>(TEmrScaleExtent{5, 0, 5, 0})
                      .Add<EMR_CREATEPEN>(TEmrCreatePen{1, TEmrLogPen{PS_SOLID, POINT{4, 0}, 0}})
                      .Add<EMR_RECTANGLE>(Box(2, 2, 6, 6))
                      .Finish();
  Engine.PlayMetafile(Metafile.get());
  auto* Shape = Engine.ItemsOf<TqdShapeItem>().at(0);
  EXPECT_EQ(Shape->GetPoints()[1], qdPoint(6, 6));
}

TEST(MetafileState, RestoreBringsBackTheTextColourAndRestoresTheClip) {
  TImportEngine Engine;
  TEmfBuilder Builder;
  const char16_t Text[] = u"ab";
  auto TextRecord = [] {
    TEmrExtTextOut F{};
    F.Text.NumChars = 2;
    // The offset counts from the start of the record, so the string begins right after the fixed
    // part. Its two UTF-16 units take the 4 bytes passed along with the record.
    F.Text.OffString = TEmfWriter::PartOffset<EMR_EXTTEXTOUTW>();
    return F;
  };
  Builder.Add<EMR_SETTEXTCOLOR>(TEmrColor{0x0000FF})
      .Add<EMR_SAVEDC>()
      .Add<EMR_SETTEXTCOLOR>(TEmrColor{0x00FF00})
      .Add<EMR_RESTOREDC>(TEmrRestoreDC{-1})
      .Add<EMR_EXTTEXTOUTW>(TextRecord(), {{Text, 4}});
  Engine.PlayMetafile(Builder.Finish().get());
  // The restore adds a clip item of its own, marked as a restore and without rectangles; the save
  // adds none. Besides that, the text must show the colour set before the save, not the one set
  // after it.
  auto Clips = Engine.ItemsOf<TqdClipItem>();
  ASSERT_EQ(Clips.size(), 1u);
  EXPECT_TRUE(Clips[0]->GetRestore());
  EXPECT_EQ(Clips[0]->GetNoRects(), 0);
  auto Texts = Engine.ItemsOf<TqdTextItem>();
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0]->GetFont()->GetColor(), 0x0000FF);
}

TEST(MetafileState, SavedStatesStopAtTheContextsLimit) {
  // A save beyond the limit is ignored, so the last restore brings back the state of the last
  // save that was kept.
  TImportEngine Engine;
  TEmfBuilder Builder;
  const char16_t Text[] = u"ab";
  TEmrExtTextOut Record{};
  Record.Text.NumChars = 2;
  Record.Text.OffString = TEmfWriter::PartOffset<EMR_EXTTEXTOUTW>();
  Builder.Add<EMR_SETTEXTCOLOR>(TEmrColor{0x0000FF});
  for (int I = 0; I < TDeviceContext::MaxSavedDCs; ++I) Builder.Add<EMR_SAVEDC>();
  // The stack is now full of states with 0x0000FF. The extra save under 0x00FF00 must be dropped:
  // if it were kept, or pushed out an older state, the restore of -1 would bring back 0x00FF00.
  Builder.Add<EMR_SETTEXTCOLOR>(TEmrColor{0x00FF00})
      .Add<EMR_SAVEDC>()
      .Add<EMR_SETTEXTCOLOR>(TEmrColor{0xFF0000})
      .Add<EMR_RESTOREDC>(TEmrRestoreDC{-1})
      .Add<EMR_EXTTEXTOUTW>(Record, {{Text, 4}});
  Engine.PlayMetafile(Builder.Finish().get());
  auto Texts = Engine.ItemsOf<TqdTextItem>();
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0]->GetFont()->GetColor(), 0x0000FF);
}

// In a COLORREF a high byte of 1 marks a palette index and 2 a palette-relative colour. Both
// become black, even the second, whose low bytes hold a usable RGB value.
TEST(MetafileState, ColoursWithAHighByteBecomeBlack) {
  EXPECT_EQ(TqdMetafileProcessor::GetColorValue(0x00123456), 0x123456);
  EXPECT_EQ(TqdMetafileProcessor::GetColorValue(0x01000005), 0);
  EXPECT_EQ(TqdMetafileProcessor::GetColorValue(0x02102030), 0);
}

// Slots 1 to 5 hold pens of the same colour, 0x0000FF, so selecting any of them by mistake would
// show. Index 7 is past the last slot, and the rectangle keeps the default black pen.
TEST(MetafileObjects, SelectingBeyondTheTableChangesNothing) {
  TEmfBuilder Builder;
  for (DWORD I = 1; I <= 5; ++I) Builder.Add<EMR_CREATEPEN>(Pen(I, 0x0000FF));
  Builder.Add<EMR_SELECTOBJECT>(TEmrObject{7}).Add<EMR_RECTANGLE>(Box(0, 0, 2, 2));
  TImportEngine Engine;
  Engine.PlayMetafile(Builder.Finish().get());
  EXPECT_EQ(Engine.ItemsOf<TqdShapeItem>().at(0)->GetPen()->GetColor(), clBlack);
}

// The colour of a pen repeats the index in its create record, so it tells which one was selected.
// Deleting slot 2 must leave a gap, or index 3 would no longer find the third pen. The pen created
// for index 9 goes to the end of the table, slot 4, and does not fill the gap.
TEST(MetafileObjects, DeletingKeepsTheLaterObjectsInPlace) {
  TImportEngine Engine;
  auto Metafile = TEmfBuilder()
                      .Add<EMR_CREATEPEN>(Pen(1, 0x000001))
                      .Add<EMR_CREATEPEN>(Pen(2, 0x000002))
                      .Add<EMR_CREATEPEN>(Pen(3, 0x000003))
                      .Add<EMR_DELETEOBJECT>(TEmrObject{2})
                      .Add<EMR_SELECTOBJECT>(TEmrObject{3})
                      .Add<EMR_RECTANGLE>(Box(0, 0, 2, 2))
                      // The deleted slot selects nothing; the pen stays.
                      .Add<EMR_SELECTOBJECT>(TEmrObject{2})
                      .Add<EMR_RECTANGLE>(Box(0, 0, 2, 2))
                      // A create record for a slot beyond the table appends.
                      .Add<EMR_CREATEPEN>(Pen(9, 0x000009))
                      .Add<EMR_SELECTOBJECT>(TEmrObject{4})
                      .Add<EMR_RECTANGLE>(Box(0, 0, 2, 2))
                      // Index 0 is the metafile itself: nothing is stored there.
                      .Add<EMR_CREATEPEN>(Pen(0, 0x000010))
                      .Add<EMR_SELECTOBJECT>(TEmrObject{1})
                      .Add<EMR_RECTANGLE>(Box(0, 0, 2, 2))
                      .Finish();
  Engine.PlayMetafile(Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 4u);
  EXPECT_EQ(Shapes[0]->GetPen()->GetColor(), 0x000003);
  EXPECT_EQ(Shapes[1]->GetPen()->GetColor(), 0x000003);
  EXPECT_EQ(Shapes[2]->GetPen()->GetColor(), 0x000009);
  EXPECT_EQ(Shapes[3]->GetPen()->GetColor(), 0x000001);
}

// The high bit marks an index as a stock object, with the GetStockObject constant in the low bits,
// so no create record is needed. The second rectangle also shows that WHITE_PEN sets the style
// back to solid after NULL_PEN had cleared it.
TEST(MetafileObjects, StockObjectsReplaceTheCurrentOnes) {
  TImportEngine Engine;
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SELECTOBJECT>(TEmrObject{0x80000000u | BLACK_BRUSH})
                      .Add<EMR_SELECTOBJECT>(TEmrObject{0x80000000u | NULL_PEN})
                      .Add<EMR_RECTANGLE>(Box(0, 0, 2, 2))
                      .Add<EMR_SELECTOBJECT>(TEmrObject{0x80000000u | NULL_BRUSH})
                      .Add<EMR_SELECTOBJECT>(TEmrObject{0x80000000u | WHITE_PEN})
                      .Add<EMR_RECTANGLE>(Box(0, 0, 2, 2))
                      .Finish();
  Engine.PlayMetafile(Metafile.get());
  auto Shapes = Engine.ItemsOf<TqdShapeItem>();
  ASSERT_EQ(Shapes.size(), 2u);
  EXPECT_EQ(Shapes[0]->GetBrush()->GetColor(), clBlack);
  EXPECT_EQ(Shapes[0]->GetPen()->GetStyle(), psClear);
  EXPECT_EQ(Shapes[1]->GetBrush()->GetStyle(), bsClear);
  EXPECT_EQ(Shapes[1]->GetPen()->GetColor(), clWhite);
  EXPECT_EQ(Shapes[1]->GetPen()->GetStyle(), psSolid);
}

// TA_LEFT, TA_TOP and TA_NOUPDATECP are zero, so they cannot be found by testing bits and must
// follow from the absence of the others. TA_CENTER (6) contains the bit of TA_RIGHT (2), and
// TA_BASELINE (24) that of TA_BOTTOM (8), so the whole field has to be compared: centred baseline
// text must not report right or bottom as well.
TEST(MetafileState, TextAlignmentFlagsBecomeASet) {
  using A = TqdEMFAlignment;
  struct TCase {
    int32_t Mode;
    TqdEMFAlignments Expected;
  };
  const TCase Cases[] = {
      {0, {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_TOP}},
      {TA_BASELINE | TA_CENTER, {A::TA_NOUPDATECP, A::TA_CENTER, A::TA_BASELINE}},
      {TA_BOTTOM | TA_RIGHT | TA_UPDATECP, {A::TA_UPDATECP, A::TA_RIGHT, A::TA_BOTTOM}},
      {TA_RTLREADING, {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_TOP, A::TA_RTLREADING}},
  };
  for (const TCase& C : Cases) {
    TqdEMFAlignments Result;
    TqdMetafileProcessor::SetAlignment(C.Mode, Result);
    EXPECT_EQ(Result, C.Expected) << "mode " << C.Mode;
  }
}
