// The formatting settings an engine carries besides its page settings: text effects, the
// frame of images and text boxes, borders, paragraph formatting and table settings. Lengths are
// stored in native units; objects owned by an engine read and write its measurement unit.
#pragma once

#include <cstdint>

#include <qd/classes.h>
#include <qd/doctypes.h>
#include <qd/graphics.h>
#include <qd/qdUtils3.h>

// Render mode and rise of text, carried for back ends that draw them.
class TqdTextEffects : public TPersistent {
 public:
  const char* ClassName() const override { return "TqdTextEffects"; }
  void Assign(TPersistent* Source) override;
  TqdTextRenderMode GetTextRenderMode() const { return FTextRenderMode; }
  void SetTextRenderMode(TqdTextRenderMode Value) { FTextRenderMode = Value; }  // default trmFill
  TqdTextRise GetTextRise() const { return FTextRise; }
  void SetTextRise(TqdTextRise Value) { FTextRise = Value; }  // default trNormal

 private:
  TqdTextRenderMode FTextRenderMode = trmFill;
  TqdTextRise FTextRise = trNormal;
};

// The sides of a frame that are drawn (all by default) and the margin inside it. The margin
// is stored in native units; a frame whose parent is an engine reads and writes it in the
// engine's measurement unit.
class TqdFrame : public TPersistent {
 public:
  // AParent: the owning engine (not owned), or null for frames of items.
  explicit TqdFrame(TObject* AParent = nullptr) : FParent(AParent) {}
  const char* ClassName() const override { return "TqdFrame"; }
  // Copies the four sides and the stored margin unchanged.
  void Assign(TPersistent* Source) override;
  bool GetIsLeft() const { return FIsLeft; }
  void SetIsLeft(bool Value) { FIsLeft = Value; }
  bool GetIsRight() const { return FIsRight; }
  void SetIsRight(bool Value) { FIsRight = Value; }
  bool GetIsTop() const { return FIsTop; }
  void SetIsTop(bool Value) { FIsTop = Value; }
  bool GetIsBottom() const { return FIsBottom; }
  void SetIsBottom(bool Value) { FIsBottom = Value; }
  TqdRect GetInternalMargin() const;
  void SetInternalMargin(const TqdRect& Value);

 private:
  double ParentFactor() const;
  TObject* FParent;
  bool FIsLeft = true;
  bool FIsRight = true;
  bool FIsTop = true;
  bool FIsBottom = true;
  TqdRect FInternalMargin;
};

// A border: which sides are drawn (none by default), width, colour and pen style.
class TqdBorder : public TPersistent {
 public:
  const char* ClassName() const override { return "TqdBorder"; }
  void Assign(TPersistent* Source) override;
  bool GetDrawBottom() const { return FDrawBottom; }
  void SetDrawBottom(bool Value) { FDrawBottom = Value; }
  bool GetDrawLeft() const { return FDrawLeft; }
  void SetDrawLeft(bool Value) { FDrawLeft = Value; }
  bool GetDrawTop() const { return FDrawTop; }
  void SetDrawTop(bool Value) { FDrawTop = Value; }
  bool GetDrawRight() const { return FDrawRight; }
  void SetDrawRight(bool Value) { FDrawRight = Value; }
  int32_t GetWidth() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }  // default 1
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }  // default clBlack
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value) { FStyle = Value; }  // default psSolid

 private:
  bool FDrawBottom = false;
  bool FDrawLeft = false;
  bool FDrawTop = false;
  bool FDrawRight = false;
  int32_t FWidth = 1;
  TColor FColor = clBlack;
  TPenStyle FStyle = psSolid;
};

// The border of a paragraph, with its distance from the text.
class TqdParaBorder : public TqdBorder {
 public:
  const char* ClassName() const override { return "TqdParaBorder"; }
  void Assign(TPersistent* Source) override;
  int32_t GetSpaceFromText() const { return FSpaceFromText; }
  void SetSpaceFromText(int32_t Value) { FSpaceFromText = Value; }

 private:
  int32_t FSpaceFromText = 0;
};

// Indents, spacing and alignment of paragraphs. Assign copies everything but the factor.
class TqdTextFormatting : public TPersistent {
 public:
  const char* ClassName() const override { return "TqdTextFormatting"; }
  void Assign(TPersistent* Source) override;
  double GetBeforeSpace() const { return FBeforeSpace / FNativeFactor; }
  void SetBeforeSpace(double Value) { FBeforeSpace = Value * FNativeFactor; }
  double GetLeftIndent() const { return FLeftIndent / FNativeFactor; }
  void SetLeftIndent(double Value) { FLeftIndent = Value * FNativeFactor; }
  double GetRightIndent() const { return FRightIndent / FNativeFactor; }
  void SetRightIndent(double Value) { FRightIndent = Value * FNativeFactor; }
  double GetFirstLineIndent() const { return FFirstLineIndent / FNativeFactor; }
  void SetFirstLineIndent(double Value) { FFirstLineIndent = Value * FNativeFactor; }
  double GetLineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(double Value) { FLineSpacing = Value; }  // default 1.0
  TqdHAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TqdHAlignment Value) { FAlignment = Value; }  // default haLeft
  TqdParaBorder* GetBorder() { return &FBorder; }
  void SetBorder(TqdParaBorder* Value) { FBorder.Assign(Value); }
  double GetNativeFactor() const { return FNativeFactor; }
  void SetNativeFactor(double Value) { FNativeFactor = Value; }

 private:
  double FBeforeSpace = 0;
  double FLeftIndent = 0;
  double FRightIndent = 0;
  double FFirstLineIndent = 0;
  double FLineSpacing = 1.0;
  TqdHAlignment FAlignment = haLeft;
  double FNativeFactor = 1.0;
  TqdParaBorder FBorder;
};

// Column width, row height, cell margins and title of tables. Assign copies everything but
// the factor.
class TqdTableSettings : public TPersistent {
 public:
  const char* ClassName() const override { return "TqdTableSettings"; }
  void Assign(TPersistent* Source) override;
  double GetColumnWidth() const { return FColumnWidth / FNativeFactor; }
  void SetColumnWidth(double Value) { FColumnWidth = Value * FNativeFactor; }
  double GetRowHeight() const { return FRowHeight / FNativeFactor; }
  void SetRowHeight(double Value) { FRowHeight = Value * FNativeFactor; }
  TqdRect GetInternalMargin() const { return qdRect(FInternalMargin, 1 / FNativeFactor); }
  void SetInternalMargin(const TqdRect& Value) { FInternalMargin = qdRect(Value, FNativeFactor); }
  bool GetAutoAdjustColumnWidth() const { return FAutoAdjustColumnWidth; }
  void SetAutoAdjustColumnWidth(bool Value) { FAutoAdjustColumnWidth = Value; }
  bool GetEnableTitle() const { return FEnableTitle; }
  void SetEnableTitle(bool Value) { FEnableTitle = Value; }
  // With EnableTitle, whether the title row stands at the top of every page the table spans
  // (the rows of the later pages start below it) instead of on its first page only. Off by
  // default.
  bool GetRepeatTitleRow() const { return FRepeatTitleRow; }
  void SetRepeatTitleRow(bool Value) { FRepeatTitleRow = Value; }
  double GetTitleHeight() const { return FTitleHeight / FNativeFactor; }
  void SetTitleHeight(double Value) { FTitleHeight = Value * FNativeFactor; }
  double GetNativeFactor() const { return FNativeFactor; }
  void SetNativeFactor(double Value) { FNativeFactor = Value; }

 private:
  double FColumnWidth = 0;
  double FRowHeight = 0;
  TqdRect FInternalMargin;
  bool FAutoAdjustColumnWidth = false;
  bool FEnableTitle = false;
  bool FRepeatTitleRow = false;
  double FTitleHeight = 0;
  double FNativeFactor = 1.0;
};
