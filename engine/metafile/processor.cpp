// The processor's life, the record walk and its dispatch, and the factories of the objects and
// items it makes.
#include <cmath>

#include <qd/qdMetafileProcessor.h>

// ---------------------------------------------------------------------------------------------
// Objects of the drawing state
// ---------------------------------------------------------------------------------------------

void TqdFont::Assign(TPersistent* Source) {
  TFont::Assign(Source);
  // A plain TFont carries none of these three values, so after assigning one this font keeps the
  // rotation and logical sizes it already had.
  if (auto* Other = dynamic_cast<TqdFont*>(Source)) {
    FRotateFont = Other->FRotateFont;
    FLogHeight = Other->FLogHeight;
    FLogWidth = Other->FLogWidth;
  }
}

// An entry owns a pen, a brush, a font and a palette whatever its type, so code that fills one, as
// ExtCreateFontIndirect does with FFont, needs no null check. The type tells which of the four
// counts.
TqdGDIOBJ::TqdGDIOBJ(TqdGDIOBJType AGDIOBJType)
    : FGDIOBJType(AGDIOBJType),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TqdFont>()),
      FPalette(std::make_unique<TqdPalette>()) {}

TqdMetaState::TqdMetaState()
    : FFont(std::make_unique<TqdFont>()),
      FBrush(std::make_unique<TBrush>()),
      FPen(std::make_unique<TPen>()) {}

// ---------------------------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------------------------

TqdMetafileProcessor::TqdMetafileProcessor(TqdCustomDocumentEngine* ADocumentEngine)
    : FEngine(ADocumentEngine),
      FCurrentFont(std::make_unique<TqdFont>()),
      FCurrentBrush(std::make_unique<TBrush>()),
      FCurrentPen(std::make_unique<TPen>()),
      FCurrentPalette(std::make_unique<TqdPalette>()) {
  FCurrentPen->SetWidth(0);  // a device context starts with the black stock pen, a hairline
  // A kind of item is made only if it is both asked for and within the engine's capabilities:
  // irText without ckText leaves FProcessText false. The flags are read once, so later changes in
  // the engine do not reach this processor.
  const TqdItemsToRender Items = FEngine->FItemsToRender;
  const TqdCapabilities Caps = FEngine->FCapabilities;
  FProcessText = Items.Contains(irText) && Caps.Contains(ckText);
  FProcessImage = Items.Contains(irImage) && Caps.Contains(ckImage);
  FProcessShape = Items.Contains(irShape) && Caps.Contains(ckShape);
  // With sorting on, text goes to a list of its own and leaves the drawing order of the other
  // items. The pointer is fixed here, while DocumentList() looks the list up at each call, so the
  // engine's lists must be in place before the processor is made.
  FPTextList = FEngine->FSortTextItems ? FEngine->FCurrentTextItemList
                                       : FEngine->FCurrentDocumentItemList;
}

TqdMetafileProcessor::~TqdMetafileProcessor() = default;

void TqdMetafileProcessor::Execute(TMetafile* AMetafile, double AStartX, double AStartY) {
  // Every metafile is held in the enhanced format, so its handle is walked directly.
  Execute(AMetafile->GetHandle(), AStartX, AStartY);
}

void TqdMetafileProcessor::Execute(HENHMETAFILE AMetafileHandle, double AStartX,
                                   double AStartY) {
  FStartX = AStartX;
  FStartY = AStartY;
  // AppendItem dereferences the list without a test, so this check has to come before the walk.
  if (AMetafileHandle == nullptr || FEngine->FCurrentDocumentItemList == nullptr) return;
  FMetafile = AMetafileHandle;
  // The walk only reads records, so it needs no device context and no rectangle. It calls back
  // before it returns, which keeps the pointer to this processor valid throughout. The drawing
  // state is not reset here: a second run on the same processor starts from what the first one
  // left.
  EnumEnhMetaFile(nullptr, AMetafileHandle, EnhMetaFileProc, reinterpret_cast<intptr_t>(this),
                  nullptr);
}

int EnhMetaFileProc(HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, intptr_t Data) {
  if (Record != nullptr)
    reinterpret_cast<TqdMetafileProcessor*>(Data)->ProcessRecord(TEmfRecord::FromRecord(Record));
  // Zero would end the enumeration; a record that produces nothing must not stop those after it.
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::ProcessRecord(const TEmfRecord& R) {
  const DWORD Type = R.Type();
  // The number comes from the metafile, so it is checked before the cast to the enumeration.
  if (!IsKnownEmrType(Type)) return;
  switch (static_cast<TEmrType>(Type)) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
      PolyFigure(R, stPolyBezier, false);
      break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
      // The last argument marks the forms that start at the current position instead of at their
      // own first point.
      PolyFigure(R, stPolyBezier, true);
      break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
      if (FProcessShape) PolyFigure(R, stPolygon, false);
      break;
    // The 32-bit polyline is converted like its 16-bit form: skipping it would drop the figure.
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
      if (FProcessShape) PolyFigure(R, stPolyLine, false);
      break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
      if (FProcessShape) PolyFigure(R, stPolyLine, true);
      break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
      if (FProcessShape) PolyPolyline(R);
      break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
      if (FProcessShape) PolyPolygon(R);
      break;
    // Mapping records append nothing. Points are mapped when a figure is converted, so a change
    // here affects later records and leaves finished items where they are.
    case EMR_SETWINDOWEXTEX:
      SetMappingExtent(FWindowExtent, R.Fixed<EMR_SETWINDOWEXTEX>().Size);
      break;
    case EMR_SETWINDOWORGEX:
      FWindowOrigin = R.Fixed<EMR_SETWINDOWORGEX>().Point;
      break;
    case EMR_SETVIEWPORTEXTEX:
      SetMappingExtent(FViewPortExtent, R.Fixed<EMR_SETVIEWPORTEXTEX>().Size);
      break;
    case EMR_SETVIEWPORTORGEX:
      FViewPortOrigin = R.Fixed<EMR_SETVIEWPORTORGEX>().Point;
      break;
    case EMR_EOF: {
      auto Item = std::make_unique<TqdEOFItem>();
      Item->SetStatus(true);
      AppendItem(std::move(Item));
      // The clip records raise this flag; lowering it here keeps it from reaching the next
      // metafile. The clip region itself is not touched.
      FIsClipRect = false;
      break;
    }
    case EMR_SETMAPMODE:
      SetMapMode(R.Fixed<EMR_SETMAPMODE>().Value);
      break;
    case EMR_SETBKMODE:
      // Both modes, TRANSPARENT (1) and OPAQUE (2), fit in the low byte.
      FBKMode = static_cast<Byte>(R.Fixed<EMR_SETBKMODE>().Value & 0xFF);
      break;
    case EMR_SETPOLYFILLMODE:
      FPolyFillMode = R.Fixed<EMR_SETPOLYFILLMODE>().Value;
      break;
    case EMR_SETARCDIRECTION:
      FArcDirection = R.Fixed<EMR_SETARCDIRECTION>().Value;
      break;
    case EMR_SETROP2:
      FROP2 = R.Fixed<EMR_SETROP2>().Value;
      break;
    case EMR_SETSTRETCHBLTMODE:
      FStretchMode = R.Fixed<EMR_SETSTRETCHBLTMODE>().Value;
      break;
    case EMR_SETTEXTALIGN:
      // The platform's values overlap: TA_CENTER (6) contains the bit of TA_RIGHT (2).
      // GetTopLeftPosition tests the set's members in turn and lets right override centre, so the
      // set may hold only one of them.
      SetAlignment(static_cast<int32_t>(R.Fixed<EMR_SETTEXTALIGN>().Value), FTextAlignment);
      break;
    case EMR_SETTEXTCOLOR:
      FTextColor = GetColorValue(R.Fixed<EMR_SETTEXTCOLOR>().Color);
      break;
    case EMR_SETBKCOLOR:
      FBKColor = GetColorValue(R.Fixed<EMR_SETBKCOLOR>().Color);
      break;
    case EMR_MOVETOEX:
      // The point stays in logical units; TextRun maps it when it draws.
      FCurrentPathPoint = R.Fixed<EMR_MOVETOEX>().Point;
      FMovedToCurrentPoint = true;
      // This sums the widths of the runs drawn since the last move: two runs of 40 and 25 leave
      // 65. Without the reset, the next run would start that far from the new point.
      FUpdatePathX = 0;
      break;
    case EMR_INTERSECTCLIPRECT: {
      const RECT C = R.Fixed<EMR_INTERSECTCLIPRECT>().Rect;
      FIsClipRect = true;
      FClipRect = ApplyMMToRect(qdRect(C.Left, C.Top, C.Right, C.Bottom));
      // ClipRect maps the corners itself, so it gets the logical rectangle; passing FClipRect
      // would map it twice.
      ClipRect(C, RGN_AND);
      break;
    }
    case EMR_EXCLUDECLIPRECT:
      // With no clip in force, CombineClip starts from a region far larger than the page, so
      // everything but this rectangle stays visible.
      ClipRect(R.Fixed<EMR_EXCLUDECLIPRECT>().Rect, RGN_DIFF);
      break;
    case EMR_OFFSETCLIPRGN:
      OffsetClipRgn(R.Fixed<EMR_OFFSETCLIPRGN>().Point);
      break;
    case EMR_SCALEVIEWPORTEXTEX:
      ScaleExtent(FViewPortExtent, R.Fixed<EMR_SCALEVIEWPORTEXTEX>());
      break;
    case EMR_SCALEWINDOWEXTEX:
      ScaleExtent(FWindowExtent, R.Fixed<EMR_SCALEWINDOWEXTEX>());
      break;
    case EMR_SAVEDC:
      SaveMetaState();
      break;
    case EMR_RESTOREDC:
      // The restore comes first because the clip item below is built from the clip fields as they
      // then stand. The count is relative: -1 means the latest save.
      RestoreMetaState(R.Fixed<EMR_RESTOREDC>().Relative);
      FClipRect = TqdRect();
      AppendRestoreClip();
      break;
    case EMR_SETWORLDTRANSFORM:
      FXForm = R.Fixed<EMR_SETWORLDTRANSFORM>().Xform;
      break;
    case EMR_MODIFYWORLDTRANSFORM:
      ModifyWorldTransform(R.Fixed<EMR_MODIFYWORLDTRANSFORM>());
      break;
    case EMR_SELECTOBJECT:
      SelectObject(R.Fixed<EMR_SELECTOBJECT>().Index);
      break;
    case EMR_CREATEPEN:
      // Pens and brushes are made even with shapes off, since clip items and pattern fills use the
      // current ones too.
      CreatePen(R);
      break;
    case EMR_CREATEBRUSHINDIRECT:
      CreateBrushIndirect(R);
      break;
    case EMR_EXTCREATEPEN:
      ExtCreatePen(R);
      break;
    case EMR_DELETEOBJECT:
      DeleteObject(R.Fixed<EMR_DELETEOBJECT>().Index);
      break;
    case EMR_ELLIPSE:
      if (FProcessShape) BoxFigure(R, stEllipse);
      break;
    case EMR_RECTANGLE:
      if (FProcessShape) BoxFigure(R, stRectangle);
      break;
    case EMR_ROUNDRECT:
      if (FProcessShape) RoundRect(R);
      break;
    case EMR_ARC:
      if (FProcessShape) ArcFigure(R, stArc);
      break;
    case EMR_CHORD:
      if (FProcessShape) ArcFigure(R, stChord);
      break;
    case EMR_PIE:
      if (FProcessShape) ArcFigure(R, stPie);
      break;
    case EMR_SELECTPALETTE:
      SelectPalette(R.Fixed<EMR_SELECTPALETTE>().Index);
      break;
    case EMR_CREATEPALETTE:
      CreatePalette(R);
      break;
    case EMR_LINETO:
      if (FProcessShape) LineTo(R);
      break;
    case EMR_ARCTO:
      if (FProcessShape) ArcTo(R);
      break;
    case EMR_BEGINPATH:
      // PathRecord reads the mode for poSelectClipPath alone, so the 0 passed with the other
      // operations has no effect.
      PathRecord(poBeginPath, 0);
      break;
    case EMR_ENDPATH:
      PathRecord(poEndPath, 0);
      break;
    case EMR_CLOSEFIGURE:
      PathRecord(poCloseFigure, 0);
      break;
    case EMR_FILLPATH:
      PathRecord(poFillPath, 0);
      break;
    case EMR_STROKEANDFILLPATH:
      PathRecord(poStrokeAndFillPath, 0);
      break;
    case EMR_STROKEPATH:
      PathRecord(poStrokePath, 0);
      break;
    case EMR_SELECTCLIPPATH:
      // A mode from RGN_AND (1) to RGN_COPY (5) marks the clip as holding a path. CombineClip then
      // leaves combining to the page until a region replaces the clip with RGN_COPY.
      PathRecord(poSelectClipPath, R.Fixed<EMR_SELECTCLIPPATH>().Value);
      break;
    case EMR_ABORTPATH:
      PathRecord(poAbortPath, 0);
      break;
    case EMR_FILLRGN:
      if (FProcessShape) FillRgn(R);
      break;
    case EMR_EXTSELECTCLIPRGN:
      ExtSelectClipRgn(R);
      break;
    case EMR_BITBLT:
      // No single flag fits here: a block transfer may carry a picture or, without a source, fill
      // a box.
      BitBlt(R);
      break;
    case EMR_STRETCHBLT:
      StretchBlt(R);
      break;
    case EMR_MASKBLT:
      MaskBlt(R);
      break;
    case EMR_SETDIBITSTODEVICE:
      SetDIBitsToDevice(R);
      break;
    case EMR_STRETCHDIBITS:
      StretchDIBits(R);
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      // With text off no font is stored, so SelectObject and DeleteObject can meet an index that
      // this record never filled.
      if (FProcessText) ExtCreateFontIndirect(R);
      break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      if (FProcessText) ExtTextOut(R);
      break;
    case EMR_SMALLTEXTOUT:
      // With false, TextRun reads the wide characters, so the reader has to deliver the run there.
      if (FProcessText) TextRun(ReadSmallTextOut(R), false);
      break;
    // The 32-bit poly-draw is converted like its 16-bit form: skipping it would drop the figure.
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
      PolyDraw(R);
      break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
      CreatePatternBrush(R);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------------------------

TqdGDIOBJ* TqdMetafileProcessor::CreateGDIRec(TqdGDIOBJType AGDIOBJType) {
  // The caller owns the result and wraps it in a unique_ptr at once, until StoreObject takes it
  // over.
  return new TqdGDIOBJ(AGDIOBJType);
}

std::unique_ptr<TqdShapeItem> TqdMetafileProcessor::CreateShapeItem(TqdShapeType AShapeType) {
  return std::make_unique<TqdShapeItem>(true, AShapeType);
}

std::unique_ptr<TqdTextItem> TqdMetafileProcessor::CreateTextItem() {
  auto Item = std::make_unique<TqdTextItem>();
  Item->SetIsFromMetafile(true);
  return Item;
}

std::unique_ptr<TqdImageItem> TqdMetafileProcessor::CreateImageItem() {
  auto Item = std::make_unique<TqdImageItem>();
  Item->SetSettings(FEngine->FImageSettings.get());
  if (!Item->GetSettings()->GetAutoSize()) Item->GetSettings()->SetStretch(true);
  // The entry reserved for the item's picture; it stays empty until a picture is stored.
  FEngine->FImageResourceList.push_back(nullptr);
  // The index must be taken right after the entry is added: with four entries before, the new one
  // is number 4. PatternFill points its tiles at one shared picture instead, so their reserved
  // entries stay null.
  Item->SetIndexNo(static_cast<int32_t>(FEngine->FImageResourceList.size()) - 1);
  return Item;
}

TqdItemList& TqdMetafileProcessor::DocumentList() const {
  return *FEngine->FCurrentDocumentItemList;
}

void TqdMetafileProcessor::AppendItem(std::unique_ptr<TqdDocumentItem> AItem) {
  // The item is released only once the list holds it: if growing the list throws, the unique_ptr
  // still frees it.
  DocumentList().push_back(AItem.get());
  AItem.release();
}

TqdShapeItem* TqdMetafileProcessor::AppendShape(TqdShapeType AShapeType,
                                                const TqdPoints& APoints) {
  auto Item = CreateShapeItem(AShapeType);
  Item->SetPoints(APoints);
  Item->SetPen(FCurrentPen.get());
  Item->SetBrush(FCurrentBrush.get());
  // The pointer is taken before the move empties Item. It is borrowed, as the list holds the item
  // by then; AppendAreaFill uses it to replace the brush and clear the pen afterwards.
  TqdShapeItem* Result = Item.get();
  AppendItem(std::move(Item));
  return Result;
}
