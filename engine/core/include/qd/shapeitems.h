// The vector items: single shapes, groups of polygons or polylines, poly-polygons, and the
// clip, path, end-of-metafile and poly-draw items the metafile import records between them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <qd/items.h>

// One shape of the shape calls; its points are native page coordinates.
class TqdShapeItem : public TqdDocumentItem {
 public:
  // A filled shape gets a brush; an unfilled one has none (GetBrush is null).
  TqdShapeItem(bool IsFill, TqdShapeType ShapeType);
  const char* ClassName() const override { return "TqdShapeItem"; }
  TqdPoints& GetPoints() { return FPoints; }
  void SetPoints(const TqdPoints& Value);
  int32_t GetNoPoints() const { return FNoPoints; }
  TqdShapeType GetShapeType() const { return FShapeType; }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }  // filled items only
  TqdPenJoinStyle GetPenJoinStyle() const { return FPenJoinStyle; }
  void SetPenJoinStyle(TqdPenJoinStyle Value) { FPenJoinStyle = Value; }
  TqdPenCapStyle GetPenCapStyle() const { return FPenCapStyle; }
  void SetPenCapStyle(TqdPenCapStyle Value) { FPenCapStyle = Value; }
  // flOwnFigure unless the import made the shape of a line-to, polyline-to or Bézier-to record.
  TqdFigureLink GetFigureLink() const { return FFigureLink; }
  void SetFigureLink(TqdFigureLink Value) { FFigureLink = Value; }

 private:
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  TqdShapeType FShapeType;
  TqdPoints FPoints;
  int32_t FNoPoints = 0;
  TqdPenJoinStyle FPenJoinStyle = pjsNone;
  TqdPenCapStyle FPenCapStyle = pcsNone;
  TqdFigureLink FFigureLink = flOwnFigure;
};

// Polygons or polylines drawn as one figure with one fill rule; owns its shapes.
class TqdPolyShapeItem : public TqdDocumentItem {
 public:
  ~TqdPolyShapeItem() override;
  const char* ClassName() const override { return "TqdPolyShapeItem"; }
  std::vector<TqdShapeItem*>& GetShapes() { return FShapes; }
  bool GetFillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool Value) { FFillAlternate = Value; }

 private:
  std::vector<TqdShapeItem*> FShapes;
  bool FFillAlternate = false;
};

// Several polygons in one point array.
class TqdPolyPolygonItem : public TqdDocumentItem {
 public:
  TqdPolyPolygonItem();
  const char* ClassName() const override { return "TqdPolyPolygonItem"; }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  int32_t GetNoPoly() const { return FNoPoly; }
  void SetNoPoly(int32_t Value) { FNoPoly = Value; }
  bool GetFillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool Value) { FFillAlternate = Value; }
  // Entry 0: all points; entries 1 .. NoPoly: the points of each polygon.
  std::vector<int32_t>& GetNoPoints() { return FNoPoints; }
  void SetNoPoints() { FNoPoints.assign(static_cast<size_t>(std::max(FNoPoly, 0)) + 1, 0); }
  std::vector<TqdPoint>& GetPointArray() { return FPoints; }
  void SetPoints() { FPoints.assign(static_cast<size_t>(std::max(FNoPoints.at(0), 0)), {}); }
  // The point at Position; Result is left untouched beyond the last point.
  void GetPoints(int32_t Position, TqdPoint& Result) const;

 private:
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  int32_t FNoPoly = 0;
  bool FFillAlternate = false;
  std::vector<int32_t> FNoPoints;
  std::vector<TqdPoint> FPoints;
};

// A change of the clipping region.
class TqdClipItem : public TqdDocumentItem {
 public:
  TqdClipItem();
  const char* ClassName() const override { return "TqdClipItem"; }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  bool GetRestore() const { return FRestore; }
  void SetRestore(bool Value) { FRestore = Value; }
  Cardinal GetMode() const { return FMode; }
  void SetMode(Cardinal Value) { FMode = Value; }
  int32_t GetNoRects() const { return FNoRects; }
  void SetRects(int32_t FRectNo);
  // The rectangles and their number at once.
  void SetClipRects(const std::vector<TRect>& Value) {
    FClipRects = Value;
    FNoRects = static_cast<int32_t>(Value.size());
  }
  TRect GetRects(int32_t Position) const { return FClipRects.at(Position); }
  std::vector<TRect>& GetClipRects() { return FClipRects; }
  // The clip in force from this item on, as the import works it out from every clip record
  // before it (the rectangles and mode above are what the record itself said): the items that
  // follow are cut to the clip before the item combined with the region (rectangles in page
  // pixels) by the region mode, RGN_COPY (the default) for the whole clip, which the import
  // gives unless a clip path it does not build is part of the clip. GetClipped false: no clip
  // (the default); true with no rectangles and RGN_COPY: nothing shows.
  bool GetClipped() const { return FClipped; }
  void SetClipped(bool Value) { FClipped = Value; }
  std::vector<TRect>& GetRegion() { return FRegion; }
  Cardinal GetRegionMode() const { return FRegionMode; }
  void SetRegionMode(Cardinal Value) { FRegionMode = Value; }

 private:
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  bool FRestore = false;
  int32_t FNoRects = 0;
  Cardinal FMode = 0;
  std::vector<TRect> FClipRects;
  bool FClipped = false;
  std::vector<TRect> FRegion;
  Cardinal FRegionMode = 5;  // RGN_COPY
};

// A path bracket or path operation.
class TqdPathItem : public TqdDocumentItem {
 public:
  const char* ClassName() const override { return "TqdPathItem"; }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value);
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value);
  TqdPathOperation GetPathOperation() const { return FPathOperation; }
  void SetPathOperation(TqdPathOperation Value) { FPathOperation = Value; }
  Cardinal GetMode() const { return FMode; }
  void SetMode(Cardinal Value) { FMode = Value; }
  bool GetFillAlternate() const { return FFillAlternate; }
  void SetFillAlternate(bool Value) { FFillAlternate = Value; }

 private:
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  TqdPathOperation FPathOperation = poBeginPath;
  Cardinal FMode = 0;
  bool FFillAlternate = false;
};

// The end of one played metafile.
class TqdEOFItem : public TqdDocumentItem {
 public:
  const char* ClassName() const override { return "TqdEOFItem"; }
  bool GetStatus() const { return FStatus; }
  void SetStatus(bool Value) { FStatus = Value; }

 private:
  bool FStatus = false;
};

// A poly-draw figure: each point carries its drawing operation.
class TqdPolyDrawItem : public TqdDocumentItem {
 public:
  TqdPolyDrawItem();
  const char* ClassName() const override { return "TqdPolyDrawItem"; }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  int32_t GetNoPoints() const { return FNoPoints; }
  void SetNoPoints(int32_t Value) { FNoPoints = Value; }
  // Sizes the operations and the points to NoPoints entries.
  void SetPoints();
  std::vector<Byte>& GetOperations() { return FOperations; }
  std::vector<TqdPoint>& GetPoints() { return FPoints; }

 private:
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  int32_t FNoPoints = 0;
  std::vector<Byte> FOperations;
  std::vector<TqdPoint> FPoints;
};
