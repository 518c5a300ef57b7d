// The document items: what a drawing call records for the back end, in native units and with
// its own copies of the attributes it uses. Text, text-box, image, paragraph and table items
// live here; shape, clip, path and poly-draw items in shapeitems.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qd/classes.h>
#include <qd/containers.h>
#include <qd/doctypes.h>
#include <qd/formatting.h>
#include <qd/graphics.h>
#include <qd/qdClasses3.h>
#include <qd/qdUtils3.h>
#include <qd/settings.h>

// The common ancestor of every item; the page processing tells the kinds apart by class.
class TqdDocumentItem : public TObject {
 public:
  const char* ClassName() const override { return "TqdDocumentItem"; }
};

// A run of text at a point: its lines, font, background brush, rotation and effects.
class TqdTextItem : public TqdDocumentItem {
 public:
  TqdTextItem();
  const char* ClassName() const override { return "TqdTextItem"; }

  double GetX() const { return FX; }
  void SetX(double Value) { FX = Value; }
  double GetY() const { return FY; }
  void SetY(double Value) { FY = Value; }
  TWideStrings* GetLines() { return &FLines; }
  int32_t GetRotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(int32_t Value) { FRotationAngle = Value; }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TqdTextEffects* GetTextEffects() { return &FTextEffects; }
  void SetTextEffects(TqdTextEffects* Value);
  bool GetIsClipRect() const { return FIsClipRect; }
  // False also clears the clip rectangle.
  void SetIsClipRect(bool Value);
  const TqdRect& GetClipRect() const { return FClipRect; }
  void SetClipRect(const TqdRect& Value) { FClipRect = Value; }
  TqdHAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TqdHAlignment Value) { FAlignment = Value; }
  bool GetIsFromMetafile() const { return FIsFromMetafile; }
  void SetIsFromMetafile(bool Value) { FIsFromMetafile = Value; }
  bool GetIsWideString() const { return FIsWideString; }
  void SetIsWideString(bool Value) { FIsWideString = Value; }
  TBiDiMode GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; }
  // Per-character advances; filled only by the metafile import.
  std::vector<double>& GetCharSpaceArray() { return FCharSpaceArray; }

 private:
  double FX = 0;
  double FY = 0;
  TWideStrings FLines;
  int32_t FRotationAngle = 0;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  TqdTextEffects FTextEffects;
  bool FIsClipRect = false;
  TqdRect FClipRect;
  TqdHAlignment FAlignment = haLeft;
  bool FIsFromMetafile = false;
  bool FIsWideString = false;
  TBiDiMode FBiDiMode = bdLeftToRight;
  std::vector<double> FCharSpaceArray;
};

// Text wrapped into a box, with a frame and alignments.
class TqdTextBoxItem : public TqdTextItem {
 public:
  TqdTextBoxItem();
  const char* ClassName() const override { return "TqdTextBoxItem"; }
  double GetBoxWidth() const { return FBoxWidth; }
  void SetBoxWidth(double Value) { FBoxWidth = Value; }
  double GetBoxheight() const { return FBoxHeight; }
  void SetBoxheight(double Value) { FBoxHeight = Value; }
  TqdFrame* GetFrame() { return &FFrame; }
  void SetFrame(TqdFrame* Value) { FFrame.Assign(Value); }
  TqdHAlignment GetHAlign() const { return FHAlign; }
  void SetHAlign(TqdHAlignment Value) { FHAlign = Value; }
  TqdVAlignment GetVAlign() const { return FVAlign; }
  void SetVAlign(TqdVAlignment Value) { FVAlign = Value; }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }

 private:
  double FBoxWidth = 0;
  double FBoxHeight = 0;
  TqdFrame FFrame;
  TqdHAlignment FHAlign = haLeft;
  TqdVAlignment FVAlign = vaTop;
  std::unique_ptr<TPen> FPen;
};

// An image resource placed in a rectangle.
class TqdImageItem : public TqdDocumentItem {
 public:
  TqdImageItem();
  // Normalises AImageRect: X, Y the smaller edges, Width and Height positive.
  explicit TqdImageItem(const TqdRect& AImageRect);
  const char* ClassName() const override { return "TqdImageItem"; }

  double GetX() const { return FX; }
  void SetX(double Value) { FX = Value; }
  double GetY() const { return FY; }
  void SetY(double Value) { FY = Value; }
  double GetWidth() const { return FWidth; }
  void SetWidth(double Value) { FWidth = Value; }
  double GetHeight() const { return FHeight; }
  void SetHeight(double Value) { FHeight = Value; }
  int32_t GetIndexNo() const { return FIndexNo; }
  void SetIndexNo(int32_t Value) { FIndexNo = Value; }
  const TqdRect& GetDisplayRect() const { return FDisplayRect; }
  void SetDisplayRect(const TqdRect& Value) { FDisplayRect = Value; }
  TqdFrame* GetFrame() { return &FFrame; }
  void SetFrame(TqdFrame* Value) { FFrame.Assign(Value); }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TqdImageSettings* GetSettings() { return &FSettings; }
  void SetSettings(TqdImageSettings* Value) { FSettings.Assign(Value); }
  // The stretch mode the picture's source asked for (an imported metafile's); 0 lets the
  // engine choose.
  int32_t GetStretchMode() const { return FStretchMode; }
  void SetStretchMode(int32_t Value) { FStretchMode = Value; }

 private:
  double FX = 0;
  double FY = 0;
  double FWidth = 0;
  double FHeight = 0;
  int32_t FIndexNo = 0;
  TqdFrame FFrame;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TqdImageSettings FSettings;
  TqdRect FDisplayRect;
  int32_t FStretchMode = 0;
};

// An image item holding encoded image bytes instead of a resource.
class TqdImageStream : public TqdImageItem {
 public:
  using TqdImageItem::TqdImageItem;
  const char* ClassName() const override { return "TqdImageStream"; }
  TMemoryStream* GetStream() { return &FStream; }
  int32_t GetImageWidth() const { return FImageWidth; }
  void SetImageWidth(int32_t Value) { FImageWidth = Value; }
  int32_t GetImageHeight() const { return FImageHeight; }
  void SetImageHeight(int32_t Value) { FImageHeight = Value; }

 private:
  TMemoryStream FStream;
  int32_t FImageWidth = 0;
  int32_t FImageHeight = 0;
};

// Flowing text laid out in the width of its band.
class TqdParagraphItem : public TqdDocumentItem {
 public:
  TqdParagraphItem();
  const char* ClassName() const override { return "TqdParagraphItem"; }
  double GetX() const { return FX; }
  void SetX(double Value) { FX = Value; }
  double GetY() const { return FY; }
  void SetY(double Value) { FY = Value; }
  double GetWidth() const { return FWidth; }
  void SetWidth(double Value) { FWidth = Value; }
  double GetHeight() const { return FHeight; }
  void SetHeight(double Value) { FHeight = Value; }
  TWideStrings* GetLines() { return &FLines; }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TqdTextFormatting* GetSettings() { return &FSettings; }
  void SetSettings(TqdTextFormatting* Value) { FSettings.Assign(Value); }
  TqdTextEffects* GetTextEffects() { return &FTextEffects; }
  void SetTextEffects(TqdTextEffects* Value) { FTextEffects.Assign(Value); }

 private:
  double FX = 0;
  double FY = 0;
  double FWidth = 0;
  double FHeight = 0;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  TWideStrings FLines;
  TqdTextFormatting FSettings;
  TqdTextEffects FTextEffects;
};

// Receives a column's new width, which it may change.
using TqdOnChangeValue = std::function<void(double& Value)>;

// One column of a table: its width (native units), the alignment of its cells and its title.
class TqdColumn : public TObject {
 public:
  const char* ClassName() const override { return "TqdColumn"; }
  double GetWidth() const { return FWidth; }
  // Stores the width, then hands it to Onchange, which may change it.
  void SetWidth(double Value);
  TqdHAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TqdHAlignment Value) { FAlignment = Value; }
  const std::u16string& GetTitle() const { return FTitle; }
  void SetTitle(const std::u16string& Value) { FTitle = Value; }
  const TqdOnChangeValue& GetOnchange() const { return FOnchange; }
  void SetOnchange(TqdOnChangeValue Value) { FOnchange = std::move(Value); }
  // Copies width, alignment and title (not the handler).
  void Assign(const TqdColumn* Source);

 private:
  double FWidth = 0;
  TqdHAlignment FAlignment = haLeft;
  std::u16string FTitle;
  TqdOnChangeValue FOnchange;
};

// A table recorded row by row: its columns, the height of every row and, per row, the text
// and image items of its cells (their X holds the column, their Y the row). One item stands on
// every page the table spans; each page draws its own rows of it.
class TqdTableItem : public TqdDocumentItem {
 public:
  // AParent: the engine that records the table (not owned). Makes AColCount columns.
  explicit TqdTableItem(TqdCustomDocumentEngine* AParent = nullptr, int32_t AColCount = 0);
  ~TqdTableItem() override;
  TqdTableItem(const TqdTableItem&) = delete;
  TqdTableItem& operator=(const TqdTableItem&) = delete;
  const char* ClassName() const override { return "TqdTableItem"; }

  TqdCustomDocumentEngine* GetParent() const { return FParent; }
  double GetX() const { return FX; }
  void SetX(double Value) { FX = Value; }
  double GetY() const { return FY; }
  void SetY(double Value) { FY = Value; }
  double GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(double Value) { FMaxWidth = Value; }
  double GetMaxHeight() const { return FMaxHeight; }
  void SetMaxHeight(double Value) { FMaxHeight = Value; }
  // Index of the last row; -1 before the first row.
  int32_t GetRowCount() const { return FRowCount; }
  void SetRowCount(int32_t Value) { FRowCount = Value; }
  int32_t GetColCount() const { return FColCount; }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TqdTextEffects* GetTextEffects() { return &FTextEffects; }
  void SetTextEffects(TqdTextEffects* Value) { FTextEffects.Assign(Value); }
  // The table's own copy of the settings (factor 1.0: native units).
  TqdTableSettings* GetSettings() { return &FSettings; }
  void SetSettings(TqdTableSettings* Value) { FSettings.Assign(Value); }
  std::vector<int32_t>& GetRowHeights() { return FRowHeights; }
  // Column Index, or null outside the columns.
  TqdColumn* GetColumns(int32_t Index) const;
  // Copies Value into column Index; nothing outside the columns. The item keeps its own.
  void SetColumns(int32_t Index, const TqdColumn* Value);
  // The cell items of row Index; null outside the rows.
  TqdItemList* GetRowItemsList(int32_t Index);
  // Appends an empty row of cells (its height is kept in RowHeights).
  void AddRowItems() { FRowItemsList.emplace_back(); }
  // Title height (when titles are on) plus the heights of every row, native units.
  double CalculateRowHeight() const;
  // Gives every column the settings' column width and returns the columns, which the table
  // owns.
  std::vector<TqdColumn*>* GetColumnsList();
  // The handler of every column's width change: leaves the value as it is.
  void ChangeValue(double& Value);
  // Which table of the document this is (the index of its row distribution); -1 until the
  // table is closed.
  int32_t GetTableNumber() const { return FTableNumber; }
  void SetTableNumber(int32_t Value) { FTableNumber = Value; }

 private:
  TqdCustomDocumentEngine* FParent;
  double FX = 0;
  double FY = 0;
  int32_t FRowCount = -1;
  int32_t FColCount;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TPen> FPen;
  std::vector<int32_t> FRowHeights;
  std::vector<TqdColumn*> FColumns;  // owned
  std::vector<TqdItemList> FRowItemsList;  // the cell items are owned
  TqdTableSettings FSettings;
  double FMaxWidth = 0;
  double FMaxHeight = 0;
  TqdTextEffects FTextEffects;
  int32_t FTableNumber = -1;
};
