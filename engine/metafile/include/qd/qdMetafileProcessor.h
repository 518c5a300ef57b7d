// The metafile import: walks the records of an enhanced metafile without drawing anything,
// keeps a drawing state modelled on a device context, and appends text, image, shape, clip,
// path, poly-draw and end-of-file items for the drawing records to the engine's current page.
// Drawing the items is the back end's business; reading and checking the records the platform's.
#pragma once

#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qd/emf_reader.h>
#include <qd/qdCstDocEng.h>

// ---------------------------------------------------------------------------------------------
// The objects of the drawing state
// ---------------------------------------------------------------------------------------------

// A font with the escapement, height and width of the logical font it was made from.
class TqdFont : public TFont {
 public:
  const char* ClassName() const override { return "TqdFont"; }
  // Copies the font; from a TqdFont also the escapement and the logical height and width.
  void Assign(TPersistent* Source) override;
  // Escapement in tenths of a degree; 0 by default.
  int32_t GetRotateFont() const { return FRotateFont; }
  void SetRotateFont(int32_t Value) { FRotateFont = Value; }
  // The logical font's height and width in logical units, which text maps with the mapping
  // in force when it is drawn; a height of 0 for a font whose size stands as it is (a stock
  // font), a width of 0 for glyphs of their natural width.
  int32_t GetLogHeight() const { return FLogHeight; }
  void SetLogHeight(int32_t Value) { FLogHeight = Value; }
  int32_t GetLogWidth() const { return FLogWidth; }
  void SetLogWidth(int32_t Value) { FLogWidth = Value; }

 private:
  int32_t FRotateFont = 0;
  int32_t FLogHeight = 0;
  int32_t FLogWidth = 0;
};

// The header of a logical palette; it is kept and copied, nothing draws with it.
struct TqdLogPaletteHeader {
  Word palVersion = 0;
  Word palNumEntries = 0;
  RGBQUAD palFirstEntry;
};

class TqdPalette {
 public:
  TqdLogPaletteHeader FLogPalette;
};

enum TqdGDIOBJType : uint8_t { goPen, goBrush, goFont, goPalette, goNone };

// One entry of the object table. Every entry holds all four objects whatever its type.
class TqdGDIOBJ {
 public:
  explicit TqdGDIOBJ(TqdGDIOBJType AGDIOBJType);
  TqdGDIOBJType FGDIOBJType;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TqdFont> FFont;
  std::unique_ptr<TqdPalette> FPalette;
  TqdPenJoinStyle FPenJoinStyle = pjsNone;
  TqdPenCapStyle FPenCapStyle = pcsNone;
};

// Text alignment as a set. Scoped, because the platform's flag constants carry the same names.
enum class TqdEMFAlignment : uint8_t {
  TA_NOUPDATECP, TA_UPDATECP, TA_LEFT, TA_RIGHT, TA_CENTER, TA_TOP, TA_BOTTOM, TA_BASELINE,
  TA_RTLREADING, TA_MASK
};
using TqdEMFAlignments = TSet<TqdEMFAlignment>;

// One saved drawing state (EMR_SAVEDC).
class TqdMetaState {
 public:
  TqdMetaState();
  std::unique_ptr<TqdFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  TColor FCurrentTextColor = 0;
  Cardinal FBKMode = 0;
  Cardinal FMapMode = 0;
  Cardinal FArcDirection = AD_COUNTERCLOCKWISE;
  XFORM FXForm;
  SIZE FWinExtent{1, 1};
  SIZE FViewExtent{1, 1};
  POINT FWinOrg;
  POINT FViewOrg;
  TqdEMFAlignments FTextAlign;
  bool FClipped = false;
  QRegion FClipRegion;
  // A clip path is part of the clip in force: FClipRegion is the clip before it.
  bool FClipHasPath = false;
};

// ---------------------------------------------------------------------------------------------
// The processor
// ---------------------------------------------------------------------------------------------

// Converts one metafile into items of the engine's working page. Made, executed once and freed
// by ProcessMetafile; nothing carries over between metafiles. A record that is malformed ends
// the walk with EInvalidMetafile; the items appended before it stay on the page.
class TqdMetafileProcessor {
 public:
  // ADocumentEngine receives the items; not owned, and it must have a document open.
  explicit TqdMetafileProcessor(TqdCustomDocumentEngine* ADocumentEngine);
  ~TqdMetafileProcessor();
  TqdMetafileProcessor(const TqdMetafileProcessor&) = delete;
  TqdMetafileProcessor& operator=(const TqdMetafileProcessor&) = delete;

  // Walks every record; AStartX, AStartY: native page position of the metafile's origin.
  void Execute(TMetafile* AMetafile, double AStartX, double AStartY);
  void Execute(HENHMETAFILE AMetafileHandle, double AStartX, double AStartY);

  // Place update-position text runs one after another; False by default.
  bool GetCombineCharsToSentence() const { return FCombineCharsToSentence; }
  void SetCombineCharsToSentence(bool Value) { FCombineCharsToSentence = Value; }

  // Handles one record (the enumeration callback calls it for every record in order).
  void ProcessRecord(const TEmfRecord& R);

  // --- State (mapping.cpp, objects.cpp) ------------------------------------------------------
  void SelectStockObject(Cardinal AihObject);
  void SaveMetaState();
  // N < 0 counts back from the state saved last; 0 or no saved state does nothing.
  void RestoreMetaState(int32_t N);
  void SetMapModeMultiplier();
  static void SetAlignment(int32_t AMode, TqdEMFAlignments& AgtAlignment);
  static TColor GetColorValue(Cardinal AColor);

  // --- Mapping (mapping.cpp): logical units to native units --------------------------------
  TqdPoint WorldTransform(double AX, double AY) const;
  TqdPoint ApplyMM(double AX, double AY) const;
  // A logical extent (a width and height, not a position) in native units: mapped like a
  // point, without the origins and the world transform's offset.
  TqdPoint ApplyMMToExtent(double AX, double AY) const;
  TqdPoint ApplyMMWithOrigin(double AX, double AY) const;
  TqdRect ApplyMMToRect(const TqdRect& ARect) const;
  double ApplyMMToPenWidth(double AX) const;
  // The page point of a logical point: mapped, with the viewport origin and the start position.
  TqdPoint PagePoint(double AX, double AY) const;
  // A logical vector (a size or a direction, not a position) on the metafile's device: through
  // the world transform's linear part and the window-to-viewport scale, without origins.
  TqdPoint MapVector(double AX, double AY) const;
  // One logical unit along the baseline of text whose escapement is AEscapement tenths of a
  // degree (counterclockwise as the text mode shows it, y growing downwards), through
  // MapVector.
  TqdPoint BaselineVector(int32_t AEscapement) const;
  // The direction on the page, in degrees counterclockwise as seen, of text whose escapement
  // is AEscapement tenths of a degree: the escapement turns the baseline in logical space, so
  // a rotating world transform turns the text with it and a mapping that flips an axis
  // mirrors the angle. 0 up to but not including 360.
  double TextDirection(int32_t AEscapement) const;

  // --- Text (text.cpp) ------------------------------------------------------------------------
  static double GetSizeFromHeight(double AHeight);
  static char16_t DoCharMapping(char16_t AChar);
  TqdPoint GetTopLeftPosition(double ReferenceX, double ReferenceY, const std::u16string& Text,
                              double ATextWidth, TFont* Font, int32_t Rotation) const;

  // --- Bitmaps (bitmaps.cpp) ----------------------------------------------------------------
  // A bitmap file (file header, info header, colour table, bits) in memory, built from the
  // DIB of a record; AInfoHeader replaces the record's own info header.
  static void CreateBitmap(TMemoryStream& ABitmapStream, const BITMAPINFOHEADER& AInfoHeader,
                           const TEmfDib& ADib);
  // The resource index of the last document item when it is an image item at ARect (its corner,
  // its size within a pixel); -1 otherwise.
  int32_t IsFirstRasterOpImage(const TqdRect& ARect) const;

 private:
  // --- Factories (processor.cpp); each new item belongs to the caller until appended -------
  TqdGDIOBJ* CreateGDIRec(TqdGDIOBJType AGDIOBJType);
  std::unique_ptr<TqdShapeItem> CreateShapeItem(TqdShapeType AShapeType);
  std::unique_ptr<TqdTextItem> CreateTextItem();
  std::unique_ptr<TqdImageItem> CreateImageItem();
  // Appends AItem to the engine's current document list, which owns it from then on.
  void AppendItem(std::unique_ptr<TqdDocumentItem> AItem);
  // A shape item of AShapeType at APoints (page points) with copies of the current pen and
  // brush, appended.
  TqdShapeItem* AppendShape(TqdShapeType AShapeType, const TqdPoints& APoints);
  TqdItemList& DocumentList() const;

  // --- Object table (objects.cpp) -----------------------------------------------------------
  // Stores FGDIOBJ at metafile index AIndex: appended when the table is shorter, else in place
  // of the entry at AIndex - 1. Index 0 (the metafile itself) stores nothing.
  void StoreObject(std::unique_ptr<TqdGDIOBJ> AObject, Cardinal AIndex);
  void DeleteObject(Cardinal AIndex);
  void SelectObject(Cardinal AIndex);
  // The brush that a stock-object index selects.
  static void StockBrush(Cardinal AIndex, TBrush& ABrush);
  void CreatePen(const TEmfRecord& R);
  void ExtCreatePen(const TEmfRecord& R);
  void CreateBrushIndirect(const TEmfRecord& R);
  void CreatePalette(const TEmfRecord& R);
  void SelectPalette(Cardinal AIndex);

  // --- State records (mapping.cpp) ----------------------------------------------------------
  // The isotropic and anisotropic modes, whose extents the metafile sets.
  bool IsScaledMode() const;
  // The fixed metric modes, whose extents are those of their unit on the reference device.
  bool IsMetricMode() const;
  // Whether logical units are scaled by the window and viewport extents: in either kind.
  bool ScalesByExtents() const { return IsScaledMode() || IsMetricMode(); }
  void SetMapMode(Cardinal AMode);
  // A window or viewport extent from a record; the fixed metric modes keep theirs.
  void SetMappingExtent(SIZE& AExtent, const SIZE& AValue);
  void ScaleExtent(SIZE& AExtent, const TEmrScaleExtent& AScale);
  // Whether figures fill by the alternate rule (winding only when the metafile asked for it).
  bool FillAlternate() const;
  void ModifyWorldTransform(const TEmrModifyXform& AModify);

  // --- Figures (figures.cpp) ----------------------------------------------------------------
  void PolyFigure(const TEmfRecord& R, TqdShapeType AShapeType, bool AFromCurrent);
  void PolyPolyline(const TEmfRecord& R);
  void PolyPolygon(const TEmfRecord& R);
  void PolyDraw(const TEmfRecord& R);
  void BoxFigure(const TEmfRecord& R, TqdShapeType AShapeType);
  void RoundRect(const TEmfRecord& R);
  void ArcFigure(const TEmfRecord& R, TqdShapeType AShapeType);
  // Whether the world transform turns or shears: box figures then cannot stay boxes on the
  // page and are drawn as the polygons they become.
  bool TurnsFigures() const { return FXForm.eM12 != 0 || FXForm.eM21 != 0; }
  // Whether arcs run clockwise as seen in logical units (y downwards): the arc direction holds
  // as seen on the page, so a mapping that flips an axis turns it round in logical units.
  bool LogicalArcsClockwise() const;
  // Appends AFigure (logical units) mapped onto the page and flattened: a polygon of its first
  // figure when AClosed, else a polyline.
  TqdShapeItem* AppendTurnedFigure(const QPainterPath& AFigure, bool AClosed);
  // The mapping of logical points to page points, as PagePoint makes it.
  QTransform PageTransform() const;
  void LineTo(const TEmfRecord& R);
  // EMR_ARCTO: a Bézier chain drawn on from the current position.
  void ArcTo(const TEmfRecord& R);
  // Marks AItem, drawn from the current position, as starting or continuing a figure.
  void LinkToCurrentPoint(TqdShapeItem* AItem);
  void FillRgn(const TEmfRecord& R);

  // --- Paths and clipping (paths.cpp) -------------------------------------------------------
  void PathRecord(TqdPathOperation AOperation, Cardinal AMode);
  void ExtSelectClipRgn(const TEmfRecord& R);
  // EMR_INTERSECTCLIPRECT (RGN_AND) and EMR_EXCLUDECLIPRECT (RGN_DIFF).
  void ClipRect(const RECT& ARect, Cardinal AMode);
  void OffsetClipRgn(const POINT& AOffset);
  // Combines ARegion (page pixels) into the clip in force with an RGN_ mode; returns a clip
  // item that makes the same clip on the page.
  std::unique_ptr<TqdClipItem> CombineClip(const QRegion& ARegion, Cardinal AMode);
  // A clip item that holds the clip in force (cut to AWithin, when given). While a clip path
  // is part of the clip, only the back end knows the clip: the item leaves it as it is.
  std::unique_ptr<TqdClipItem> CreateClipItemOfClip(const QRegion* AWithin = nullptr) const;
  // Appends a clip item with FRestore True that holds the clip in force.
  void AppendRestoreClip();

  // --- Text (text.cpp) ------------------------------------------------------------------------
  void ExtCreateFontIndirect(const TEmfRecord& R);
  // Gives AFont the size of a logical font ALogHeight high under the current mapping.
  void SetMappedHeight(TFont* AFont, int32_t ALogHeight) const;
  // Gives AFont the glyph width of a logical font ALogWidth wide under the current mapping,
  // measured along the baseline of its escapement AEscapement.
  void SetMappedWidth(TFont* AFont, int32_t ALogWidth, int32_t AEscapement) const;
  void ExtTextOut(const TEmfRecord& R);
  // One run of text (of EMR_EXTTEXTOUTA or W, or EMR_SMALLTEXTOUT): its opaque box and its
  // text item. AAnsi: the characters are the run's bytes in the ANSI code page.
  void TextRun(const TEmfTextRun& ARun, bool AAnsi);
  void TextBackground(const RECT& ARect);
  // A block transfer without a source bitmap: the rectangle becomes a shape (decorations of
  // text drawn as thin rectangles).
  void SourcelessBlt(const TqdRect& ARect);

  // --- Bitmaps (bitmaps.cpp, patterns.cpp) -------------------------------------------------
  void BitBlt(const TEmfRecord& R);
  void StretchBlt(const TEmfRecord& R);
  void MaskBlt(const TEmfRecord& R);
  void StretchDIBits(const TEmfRecord& R);
  void SetDIBitsToDevice(const TEmfRecord& R);
  // The source bitmap of a transfer record and where the record puts it: the record's bounds
  // as numbers and mapped to the page, the mapped destination, and a new image item there.
  struct TqdBltSource {
    TEmfDib Dib;
    BITMAPINFOHEADER Header;
    TqdRect Bounds;
    TqdRect Rc;
    TqdPoint Dest;
    std::unique_ptr<TqdImageItem> Item;
  };
  // Reads the source bitmap of R. A record without one is handed to AWithoutSource with its
  // bounds, and there is nothing to place; nor is there when images are not imported.
  std::optional<TqdBltSource> ReadBltSource(
      const TEmfRecord& R, const RECT& ABounds, LONG AXDest, LONG AYDest,
      const std::function<void(const TqdRect& ABounds)>& AWithoutSource);
  // Stores the picture of a placed image item: through the raster operation ARop (combined
  // with an earlier image at the same place) when AUseRop, else as a plain copy.
  void StoreImage(const TEmfRecord& R, std::unique_ptr<TqdImageItem> AItem, const TEmfDib& ADib,
                  const BITMAPINFOHEADER& AHeader, bool AUseRop, DWORD ARop);
  // Reports that the bitmap of R does not decode and is left out (an import warning).
  void BitmapLeftOut(const TEmfRecord& R);
  void BitmapRasterOp(std::unique_ptr<TqdImageItem> AItem, DWORD ARop, TBitmap& ABitmap);
  // A raster operation through the brush that keeps the page in some pixels of the source and
  // paints the others whatever lies beneath (a bitmap stamped in the brush's colour, as glyphs
  // are): makes APicture the painted pixels and AItem leave out the kept ones. False, with
  // nothing changed, for an operation that is no such stamp of APicture.
  bool StampThroughBrush(TqdImageItem& AItem, TBitmap& APicture, DWORD ARop);
  void AddScanLineToBitmap(const TEmfRecord& R, const TEmfDib& ADib,
                           const BITMAPINFOHEADER& AHeader);
  void CreatePatternBrush(const TEmfRecord& R);
  void PatternFill(const TEmrBitBlt& ABlt);
  // Appends the fill of an area that a block transfer or a region paints: every pixel of the
  // box from AP0 to AP1 (page points; the right and bottom edges excluded, as a transfer
  // covers them), with a copy of ABrush and no outline. Drawn as a polygon of the box's
  // corners, because a rectangle without an outline leaves out its last column and row.
  TqdShapeItem* AppendAreaFill(const TqdPoint& AP0, const TqdPoint& AP1, TBrush* ABrush);
  // The centre and corner rules of a clipped bitmap.
  void ApplyClipPlacement(TqdImageItem& AItem, const TqdRect& ARect, const TqdPoint& ADest) const;
  bool ClipActive() const;

  TqdCustomDocumentEngine* FEngine;
  // The metafile Execute walks: its reference device measures the metric modes.
  const TEnhMetaFile* FMetafile = nullptr;
  double FStartX = 0;
  double FStartY = 0;
  Cardinal FROP2 = 0;
  Cardinal FStretchMode = 0;
  Cardinal FPolyFillMode = 0;
  Cardinal FArcDirection = AD_COUNTERCLOCKWISE;
  TColor FBKColor = 0xFFFFFF;
  Cardinal FMapMode = 0;
  std::unique_ptr<TqdFont> FCurrentFont;
  std::unique_ptr<TBrush> FCurrentBrush;
  std::unique_ptr<TPen> FCurrentPen;
  std::unique_ptr<TqdPalette> FCurrentPalette;
  TqdEMFAlignments FTextAlignment{TqdEMFAlignment::TA_LEFT};
  TColor FTextColor = 0;
  POINT FCurrentPathPoint;
  // The current position was set by a move (or is the start's): the next line-to, polyline-to or
  // Bézier-to starts a figure there instead of continuing one.
  bool FMovedToCurrentPoint = true;
  double FUpdatePathX = 0;
  Byte FBKMode = 2;
  TqdRect FStretchBltRect;
  TqdRect FClipRect;
  // The clip in force as the clip records make it, in page pixels; FClipped false: none. A clip
  // path is left to the back end, which builds the path.
  bool FClipped = false;
  QRegion FClipRegion;
  // A clip path is part of the clip in force: FClipRegion is the clip before it.
  bool FClipHasPath = false;
  bool FJustProcessedStretchBltShape = false;
  int32_t FSymbolCharsetFontIdx = -1;
  std::vector<std::unique_ptr<TqdGDIOBJ>> FGDIOBJList;
  TqdGDIOBJ* FGDIOBJ = nullptr;
  bool FProcessText = false;
  bool FProcessImage = false;
  bool FProcessShape = false;
  bool FIsClipRect = false;
  TqdItemList* FPTextList = nullptr;
  XFORM FXForm;
  std::vector<std::unique_ptr<TqdMetaState>> FMetaState;
  POINT FViewPortOrigin;
  SIZE FViewPortExtent{1, 1};
  POINT FWindowOrigin;
  SIZE FWindowExtent{1, 1};
  double FMapMXmul = 1.0;
  double FMapMYmul = 1.0;
  bool FCombineCharsToSentence = false;
};

// The enumeration callback: hands Record to the processor passed as Data and returns 1, so
// the walk runs to the last record (a malformed record raises instead).
int EnhMetaFileProc(HDC DC, HANDLETABLE* HandleTable, const ENHMETARECORD* Record,
                    int ObjectCount, intptr_t Data);
