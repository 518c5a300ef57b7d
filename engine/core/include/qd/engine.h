// The abstract document engine: settings and attributes, the document life and output files,
// the page store and the page loop that hands every item to the back end's encoders, engine
// states and the band rectangle. Back ends override the hooks and the encoders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qd/classes.h>
#include <qd/containers.h>
#include <qd/doctypes.h>
#include <qd/formatting.h>
#include <qd/graphics.h>
#include <qd/metafile.h>
#include <qd/qdClasses3.h>
#include <qd/qdUtils3.h>
#include <qd/replacedfiles.h>
#include <qd/settings.h>

class TqdCustomDocumentEngine;
class TqdDocSettings;
class TqdEngineState;
class TqdMetafileProcessor;
class TqdDocumentItem;
class TqdTextItem;
class TqdTextBoxItem;
class TqdImageItem;
class TqdImageStream;
class TqdShapeItem;
class TqdPolyShapeItem;
class TqdPolyPolygonItem;
class TqdParagraphItem;
class TqdTableItem;
class TqdClipItem;
class TqdPathItem;
class TqdEOFItem;
class TqdPolyDrawItem;
class TqdColumn;
class TRichEdit;

// ---------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------

using TqdNotifyEvent = std::function<void(TqdCustomDocumentEngine* Sender)>;
// Receives the error instead of it being raised; the exception lives for the call only.
using TqdErrorMessageEvent =
    std::function<void(TqdCustomDocumentEngine* Sender, const Exception& AException)>;
using TqdOnNeedFileNameEvent =
    std::function<void(TqdCustomDocumentEngine* Sender, std::u16string& FileName, int32_t PageNo)>;
using TqdOnCellDrawEvent =
    std::function<void(TqdCustomDocumentEngine* Sender, int32_t Row, int32_t Column, TPen* Pen,
                       TBrush* Brush, TFont* Font, TqdFrame* Frame, TqdHAlignment& Align)>;
using TqdOnCalcVariablesEvent = std::function<void(
    TqdCustomDocumentEngine* Sender, const std::u16string& Variable, std::u16string& Value)>;

// ---------------------------------------------------------------------------------------------
// Setup dialog
// ---------------------------------------------------------------------------------------------

// The base of the setup dialogs: the engine being edited and the dialog's modal result.
// ShowModal shows the dialog and returns its result (1 OK, 2 cancel); the base only returns
// the result it holds.
class TqdBaseDlg : public TComponent {
 public:
  explicit TqdBaseDlg(TComponent* AOwner) : TComponent(AOwner) {}
  const char* ClassName() const override { return "TqdBaseDlg"; }
  TqdCustomDocumentEngine* GetEngine() const { return FEngine; }
  void SetEngine(TqdCustomDocumentEngine* Value) { FEngine = Value; }
  int32_t GetModalResult() const { return FModalResult; }
  void SetModalResult(int32_t Value) { FModalResult = Value; }
  virtual int32_t ShowModal() { return FModalResult; }

 private:
  TqdCustomDocumentEngine* FEngine = nullptr;
  int32_t FModalResult = 1;
};

// ---------------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------------

// The settings of an engine as other components reach them. Object getters return the
// engine's own object; setters copy the given object into it.
class IqdDocumentSettings {
 public:
  virtual TColor GetBackgroundColor() = 0;
  virtual TPicture* GetBackgroundImage() = 0;
  virtual TqdBackgroundDisplayType GetBackgroundDisplayType() = 0;
  virtual TBrush* GetBrush() = 0;
  virtual TFont* GetDefaultFont() = 0;
  virtual std::u16string GetFileDescription() = 0;
  virtual TqdDocInfo* GetDocInfo() = 0;
  virtual std::u16string GetFileExtension() = 0;
  virtual std::u16string GetFileName() = 0;
  virtual TFont* GetFont() = 0;
  virtual TqdFrame* GetFrame() = 0;
  virtual TqdImageSettings* GetImageSettings() = 0;
  virtual TqdPageSettings* GetPage() = 0;
  virtual TqdBorder* GetPageBorder() = 0;
  virtual TPen* GetPen() = 0;
  virtual TqdPreferences* GetPreferences() = 0;
  virtual TqdTableSettings* GetTableSettings() = 0;
  virtual TqdTextFormatting* GetTextFormatting() = 0;
  virtual void SetBackgroundColor(TColor Value) = 0;
  virtual void SetBackgroundImage(TPicture* Value) = 0;
  virtual void SetBackgroundDisplayType(TqdBackgroundDisplayType Value) = 0;
  virtual void SetBrush(TBrush* Value) = 0;
  virtual void SetDefaultFont(TFont* Value) = 0;
  virtual void SetFileDescription(const std::u16string& Value) = 0;
  virtual void SetDocInfo(TqdDocInfo* Value) = 0;
  virtual void SetFileExtension(const std::u16string& Value) = 0;
  virtual void SetFileName(const std::u16string& Value) = 0;
  virtual void SetFont(TFont* Value) = 0;
  virtual void SetFrame(TqdFrame* Value) = 0;
  virtual void SetImageSettings(TqdImageSettings* Value) = 0;
  virtual void SetPage(TqdPageSettings* Value) = 0;
  virtual void SetPageBorder(TqdBorder* Value) = 0;
  virtual void SetPen(TPen* Value) = 0;
  virtual void SetPreferences(TqdPreferences* Value) = 0;
  virtual void SetTableSettings(TqdTableSettings* Value) = 0;
  virtual void SetTextFormatting(TqdTextFormatting* Value) = 0;

 protected:
  ~IqdDocumentSettings() = default;
};

// The document life and the main drawing calls of an engine. The rich-text calls join it with
// the rich-edit control.
class IqdDocumentEngine : public IqdDocumentSettings {
 public:
  virtual void BeginDoc() = 0;
  virtual void EndDoc() = 0;
  virtual void NewPage() = 0;
  virtual void HTMLTextOut(double X, double Y, const std::u16string& HTMLStr) = 0;
  virtual void TextOutV(double X, double Y, const std::u16string& Text, bool TopDown) = 0;
  virtual void TextOut(double X, double Y, const std::u16string& Text) = 0;
  virtual void TextOut(int32_t ColumnNo, const std::u16string& Text) = 0;
  virtual double TextOut(const std::u16string& Text) = 0;
  virtual void TextRect(const TqdRect& Rect, double X, double Y, const std::u16string& Text) = 0;
  virtual void TextBox(const TqdRect& TextRect, const std::u16string& Text,
                       TqdHAlignment HAlignment, TqdVAlignment VAlignment) = 0;
  virtual void SetTextRotation(int32_t Angle) = 0;
  virtual void SetTextAlignment(TqdHAlignment Alignment) = 0;
  virtual void DrawJPEGDirect(const TqdRect& ARect, int32_t AImagePixelWidth,
                              int32_t AImagePixelHeight, TStream* AStream) = 0;
  virtual void DrawJPEGDirect(const TqdRect& ImageRect, TGraphic* AGraphic) = 0;
  virtual void DrawImage(double X, double Y, TGraphic* AGraphic) = 0;
  virtual void DrawImage(const TqdRect& ImageRect, TGraphic* AGraphic) = 0;
  virtual void DrawImage(const TqdRect& ImageRect, int32_t Index) = 0;
  virtual void DrawRichText(TRichEdit* RichEdit, double ALeft, double ATop, double ARight,
                            double ABottom, int32_t StartPos, int32_t EndPos,
                            TColor BackgroundColor) = 0;
  virtual void ExportRichText(const std::u16string& FileName, double ALeft, double ATop,
                              double ARight, double ABottom, int32_t StartPos, int32_t EndPos,
                              TColor BackgroundColor) = 0;
  virtual void ExportRichText(TStream* Stream, double ALeft, double ATop, double ARight,
                              double ABottom, int32_t StartPos, int32_t EndPos,
                              TColor BackgroundColor) = 0;

 protected:
  ~IqdDocumentEngine() = default;
};

// ---------------------------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------------------------

class TqdCustomDocumentEngine : public TqdBaseComponent, public IqdDocumentEngine {
 public:
  explicit TqdCustomDocumentEngine(TComponent* AOwner);
  // Leaves an attached TqdDocSettings, and releases an open document without processing it.
  ~TqdCustomDocumentEngine() override;
  const char* ClassName() const override { return "TqdCustomDocumentEngine"; }

  // --- Output description (published) ---------------------------------------------------------
  std::u16string GetFileExtension() override { return FFileExtension; }
  void SetFileExtension(const std::u16string& Value) override { FFileExtension = Value; }
  std::u16string GetFileDescription() override { return FDescription; }
  void SetFileDescription(const std::u16string& Value) override { FDescription = Value; }

  // --- Units (published) --------------------------------------------------------------------
  TqdUnitType GetMeasurementUnit() const { return FMeasurementUnit; }
  // Stored values are native, so they keep their physical size and read back in the new unit.
  void SetMeasurementUnit(TqdUnitType Value);
  double GetNativeConversionFactor() const { return FNativeConversionFactor; }
  // Resolution (pixels per inch) that pixel input is meant at; CPixelsPerInch by default.
  // A value of 0 or less is refused and the old value kept.
  int32_t GetInputXRes() const { return FInputXRes; }
  void SetInputXRes(int32_t Value);
  int32_t GetInputYRes() const { return FInputYRes; }
  void SetInputYRes(int32_t Value);
  // A coordinate or length of the measurement unit in native units; with a factor of exactly
  // 1.0 pixel input is scaled from the input resolution to the screen's.
  double NativeXPos(double AX) const;
  double NativeYPos(double AY) const;
  TqdRect NativeRect(const TqdRect& ARect) const;

  // --- What is recorded and processed (published) ------------------------------------------
  TqdItemsToRender GetItemsToRender() const { return FItemsToRender; }
  void SetItemsToRender(TqdItemsToRender Value) { FItemsToRender = Value; }
  // Page numbers and ranges separated by commas or blanks ("1,3,5-12"); empty: all pages.
  const std::u16string& GetPagesToRender() const { return FPagesToRender; }
  void SetPagesToRender(const std::u16string& Value) { FPagesToRender = Value; }
  TqdCapabilities GetCapabilities() const { return FCapabilities; }
  TqdReferencePoint GetReferencePoint() const { return FReferencePoint; }
  // Recomputes the band rectangle (while a document is open).
  void SetReferencePoint(TqdReferencePoint Value);
  bool GetAutoPaginate() const { return FIsAutoPaginate; }
  void SetAutoPaginate(bool Value) { FIsAutoPaginate = Value; }

  // --- Attached components (published); neither is owned -----------------------------------
  TqdBaseDlg* GetSetupDialog() const { return FSetupDialog; }
  void SetSetupDialog(TqdBaseDlg* Value);
  TqdDocSettings* GetSettings() const { return FSettings; }
  // Leaves the old shared settings and joins Value, which copies its values into the engine.
  void SetSettings(TqdDocSettings* Value);

  // --- Events (published) ---------------------------------------------------------------------
  void SetOnBeforeBeginDoc(TqdNotifyEvent Value) { FOnBeforeBeginDoc = std::move(Value); }
  void SetOnAfterBeginDoc(TqdNotifyEvent Value) { FOnAfterBeginDoc = std::move(Value); }
  void SetOnBeforeEndDoc(TqdNotifyEvent Value) { FOnBeforeEndDoc = std::move(Value); }
  void SetOnAfterEndDoc(TqdNotifyEvent Value) { FOnAfterEndDoc = std::move(Value); }
  void SetOnBeforeBeginPage(TqdNotifyEvent Value) { FOnBeforeBeginPage = std::move(Value); }
  void SetOnAfterBeginPage(TqdNotifyEvent Value) { FOnAfterBeginPage = std::move(Value); }
  void SetOnBeforeEndPage(TqdNotifyEvent Value) { FOnBeforeEndPage = std::move(Value); }
  void SetOnAfterEndPage(TqdNotifyEvent Value) { FOnAfterEndPage = std::move(Value); }
  void SetOnErrorMessage(TqdErrorMessageEvent Value) { FOnErrorMessage = std::move(Value); }
  void SetOnCellDraw(TqdOnCellDrawEvent Value) { FOnCellDraw = std::move(Value); }
  void SetOnCalcVariables(TqdOnCalcVariablesEvent Value) { FOnCalcVariables = std::move(Value); }

  // --- Document state (public) --------------------------------------------------------------
  // The canvas for drawing directly on the working page; null while no document is open.
  TMetafileCanvas* GetCanvas() const { return FCanvas.get(); }
  // The stream that receives the output instead of files; not owned; not changed while a
  // document is open.
  TStream* GetUserStream() const { return FUserStream; }
  void SetUserStream(TStream* Value);
  int32_t GetCurrentPage() const { return FCurrentPage; }
  int32_t GetPageCount() const { return FPageCount; }
  // A request to abandon the open document, acted on at the next NewPage or at EndDoc: the
  // pages so far are processed and their files deleted again.
  bool GetAbortCreation() const { return FAbortCreation; }
  void SetAbortCreation(bool Value) { FAbortCreation = Value; }
  TqdEngineStatus GetEngineStatus() const { return FEngineStatus; }
  // Damage that the metafile import passed over since the document began, as a JPEG image
  // keeps its decoder's warnings: how often (a bitmap that does not decode and is left out,
  // records that the metafile player could play only in part), and the first one's text.
  int32_t GetImportWarnings() const { return FImportWarnings; }
  const std::u16string& GetImportWarning() const { return FImportWarning; }
  // Page Index + 1 of the open document; null for an index outside the pages and for a page
  // that has already been processed (processed pages are freed).
  TqdPageItem* GetPages(int32_t Index) const;
  bool GetIsDocumentStarted() const { return FIsDocumentStarted; }
  // Where the next item can go: the lowest edge of the items the working page or band holds,
  // relative to the top of the band rectangle, in the measurement unit; 0 when it holds none
  // and with no document open. A table counts with its rows on this page and the title row
  // standing there, a paragraph with its lines. What is still open (a paragraph before
  // EndPara, a table before EndTable) and what was drawn on the canvas (turned into items
  // when the page is left) do not count. Place a table or a picture there, and begin a
  // paragraph there with BeginPara(Y).
  double GetNextFreeY();
  // The rotation (degrees) and alignment given to text recorded from now on.
  int32_t GetTextRotationAngle() const { return FTextRotationAngle; }
  TqdHAlignment GetTextAlignment() const { return FTextAlignment; }

  // --- Rich text (published) ----------------------------------------------------------------
  // Draws the characters StartPos up to EndPos (-1: the end) of RichEdit (not owned) into the
  // rectangle ALeft, ATop, ARight, ABottom (measurement unit, page coordinates, whatever the
  // band) of the working page, filled first with BackgroundColor unless that is clWhite; what
  // it draws becomes items of the page at once. The rectangle is held to the page: lines that
  // would run past the page's edges wrap or move on instead. What does not fit continues in
  // the same rectangle of new pages (NewPage) until the range is drawn; drawing stops early
  // when the control cannot lay out the range or a page takes no character (a rectangle that
  // has no room on the page takes none), and no page is begun without something to draw on
  // it. Ignored without a document and canvas.
  void DrawRichText(TRichEdit* RichEdit, double ALeft, double ATop, double ARight,
                    double ABottom, int32_t StartPos, int32_t EndPos,
                    TColor BackgroundColor) override;
  // DrawRichText of a rich edit control that holds the file's content (RTF or plain text) or
  // the stream's from its beginning. The control is made for the call and freed whatever
  // happens; errors of loading reach the caller.
  void ExportRichText(const std::u16string& FileName, double ALeft, double ATop, double ARight,
                      double ABottom, int32_t StartPos, int32_t EndPos,
                      TColor BackgroundColor) override;
  void ExportRichText(TStream* Stream, double ALeft, double ATop, double ARight, double ABottom,
                      int32_t StartPos, int32_t EndPos, TColor BackgroundColor) override;

  // Whether the back end accepts Value as the format of embedded images; the core accepts all.
  virtual bool CheckOutputImageFormat(TqdOutputImageFormat Value, std::u16string& S);

  // --- Text measurement (at any time) ---------------------------------------------------------
  // The extent of Text in AFont on the screen, in native units (screen pixels). One final
  // CR LF is not measured; an empty text is 1 wide and as high as a space.
  TSize TextSize(const std::u16string& Text, TFont* AFont);
  TSize TextSize(const std::string& Text, TFont* AFont);  // Windows-1252 text
  // Width of Text in the engine's Font, in the measurement unit; 0 for an empty text or one
  // that starts with NUL.
  double TextWidth(const std::u16string& Text);
  // Height of Text in the engine's Font, in the measurement unit; an empty text measures as a
  // space, so TextHeight(u"") is the font's line height.
  double TextHeight(const std::u16string& Text);
  // Breaks Text into lines no wider than Width (the first line of Lines: FirstLineWidth) in
  // AFont, native units, and appends them to Lines, continuing its last line. A word closes at
  // a blank, CR, LF or NUL and keeps its trailing blank; CR or LF ends the line, which keeps a
  // CR LF; a word wider than a line is split; when not one character fits, the rest of the text
  // is dropped. With AutoResize, Lines becomes Text unbroken and the result is the width it
  // needs (with a blank and twice the pen width); otherwise the result is Width rounded.
  int32_t WrapTextIntoLines(const std::u16string& Text, double Width, double FirstLineWidth,
                            TWideStrings* Lines, bool AutoResize, TFont* AFont);

 protected:
  // --- Document life ------------------------------------------------------------------------
  void BeginDoc() override;
  void EndDoc() override;
  void NewPage() override;

  // --- Text -------------------------------------------------------------------------------------
  // Records one line with the tags <B> <I> <U> <S> and </B> </I> </U> </S> (any letter case) as
  // a row of text items at (X, Y) relative to the band, each segment in the font style its tags
  // give. A slash escapes the next "<" or ">"; two slashes give one. A "<" that does not start
  // a tag (a blank or the end comes before ">") is dropped and what follows is text. Styles a
  // tag switched on are off again afterwards.
  void HTMLTextOut(double X, double Y, const std::u16string& HTMLStr) override;
  void TextOutV(double X, double Y, const std::u16string& Text, bool TopDown) override;
  void TextOut(double X, double Y, const std::u16string& Text) override;
  void TextOut(int32_t ColumnNo, const std::u16string& Text) override;
  double TextOut(const std::u16string& Text) override;
  void TextRect(const TqdRect& Rect, double X, double Y, const std::u16string& Text) override;
  void TextBox(const TqdRect& TextRect, const std::u16string& Text, TqdHAlignment HAlignment,
               TqdVAlignment VAlignment) override;
  // The remainder of Angle by 360, with the sign of Angle.
  void SetTextRotation(int32_t Angle) override;
  void SetTextAlignment(TqdHAlignment Alignment) override;

  // --- Images ---------------------------------------------------------------------------------
  void DrawJPEGDirect(const TqdRect& ARect, int32_t AImagePixelWidth, int32_t AImagePixelHeight,
                      TStream* AStream) override;
  void DrawJPEGDirect(const TqdRect& ImageRect, TGraphic* AGraphic) override;
  void DrawImage(double X, double Y, TGraphic* AGraphic) override;
  void DrawImage(const TqdRect& ImageRect, TGraphic* AGraphic) override;
  void DrawImage(const TqdRect& ImageRect, int32_t Index) override;
  virtual void DrawImage(int32_t ColumnNo, double Width, double Height, TGraphic* AGraphic);
  virtual int32_t AddImageAsResource(TGraphic* AGraphic);
  virtual int32_t AddImageAsResource(TGraphic* AGraphic, bool AResource);

  // --- Shapes ---------------------------------------------------------------------------------
  virtual void Line(double X1, double Y1, double X2, double Y2);
  virtual void Rectangle(double X1, double Y1, double X2, double Y2, bool IsFill);
  virtual void RoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                         bool IsFill);
  virtual void Ellipse(double X1, double Y1, double X2, double Y2, bool IsFill);
  virtual void Polygon(const TqdPoints& Points, bool IsFill);
  virtual void PolyLine(const TqdPoints& Points);
  virtual void Arc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                   double Y4);
  virtual void Pie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                   double Y4, bool IsFill);
  virtual void Chord(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                     double X4, double Y4, bool IsFill);
  virtual void PolyBezier(const TqdPoints& Points);

  // --- Paragraphs and tables ----------------------------------------------------------------
  virtual void BeginPara();
  // BeginPara with the paragraph placed at Y (measurement unit, from the top of the band)
  // instead of below the paragraphs before it: the running paragraph offset becomes Y, then
  // the before-space is added as usual. Ignored for a negative Y and one that is no number.
  virtual void BeginPara(double Y);
  virtual void EndPara();
  virtual std::vector<TqdColumn*>* BeginTable(double X, double Y, int32_t NoColumns);
  virtual double NewRow(double Height);
  virtual double NewRow();
  virtual void EndTable();

  // --- Metafiles ------------------------------------------------------------------------------
  virtual void PlayMetafile(TMetafile* Metafile);
  virtual void PlayMetafile(const TqdRect& DestRect, TMetafile* Metafile);
  virtual void PlayMetafile(double X, double Y, TMetafile* Metafile);

  // --- Bands ----------------------------------------------------------------------------------
  virtual void BeginHeader();
  virtual void EndHeader();
  virtual void ClearHeader();
  virtual void BeginFooter();
  virtual void EndFooter();
  virtual void ClearFooter();
  virtual void BeginWaterMark();
  virtual void EndWaterMark();
  virtual void ClearWaterMark();
  virtual void BeginStamp();
  virtual void EndStamp();
  virtual void ClearStamp();

  // --- Engine states --------------------------------------------------------------------------
  // Saves the current attributes; returns the state's identifier, or -1 with no document.
  virtual int32_t SaveEngineState();
  // Makes the attributes those of state Index (-1: the state saved last); the state stays.
  // An unknown Index reports EInvalidEngineState.
  virtual void RestoreEngineState(int32_t Index);
  // Frees every saved state, the one saved at BeginDoc included.
  virtual void ClearEngineStates();

  // --- Pages ----------------------------------------------------------------------------------
  // Makes page PageNo (from 1) the one that receives new items; EInvalidPageNumber outside
  // 1 .. PageCount. Does nothing when pages are processed one by one.
  virtual void SetWorkingPage(int32_t PageNo);

  // --- Back-end hooks (empty in the core) -------------------------------------------------
  virtual void BeginPage();
  virtual void EndPage();
  virtual void Start();
  virtual void Finish();

  // --- Encoders (empty in the core unless stated) ---------------------------------------------
  virtual void EncodeText(TqdTextItem* AObject);
  virtual void EncodeTextBox(TqdTextBoxItem* AObject);
  virtual void EncodeParagraph(TqdParagraphItem* AObject);
  virtual void EncodeImage(TqdImageItem* AObject);
  virtual void EncodeImageStream(TqdImageStream* ImgStream);
  virtual void EncodeTable(TqdTableItem* AObject);
  // Items of classes the page loop does not know.
  virtual void EncodeCustomItem(TqdDocumentItem* AObject);
  virtual void EncodeClipRect(TqdClipItem* AObject);
  virtual void EncodePathItem(TqdPathItem* AObject);
  virtual void EncodePolyPolygon(TqdPolyPolygonItem* AObject);
  virtual void EncodeEOF(TqdEOFItem* AObject);
  virtual void EncodePolyDraw(TqdPolyDrawItem* AObject);
  // Shape encoders: native page coordinates; Pen and Brush belong to the item (Brush null for
  // unfilled shapes) and must not be kept.
  virtual void EncodeLine(double X1, double Y1, double X2, double Y2, TPen* Pen);
  virtual void EncodeRect(double X1, double Y1, double X2, double Y2, TPen* Pen, TBrush* Brush);
  // The background of a text cell, text box or table cell: the pixels from (X1, Y1) up to,
  // and without, (X2, Y2) painted with Brush and no outline. By default a rectangle drawn with
  // a clear copy of Pen (of a default pen when Pen is null).
  virtual void EncodeBackground(double X1, double Y1, double X2, double Y2, TPen* Pen,
                                TBrush* Brush);
  virtual void EncodeRoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                               TPen* Pen, TBrush* Brush);
  virtual void EncodeEllipse(double X1, double Y1, double X2, double Y2, TPen* Pen,
                             TBrush* Brush);
  virtual void EncodePolyLine(const TqdPoints& Points, int32_t NoPoints, bool IsClosed, TPen* Pen,
                              TBrush* Brush);
  virtual void EncodePolyPolyline(TqdPolyShapeItem* AObject, bool IsClosed);
  virtual void EncodeArc(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                         double X4, double Y4, TPen* Pen);
  virtual void EncodePie(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                         double X4, double Y4, TPen* Pen, TBrush* Brush);
  virtual void EncodeChord(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                           double X4, double Y4, TPen* Pen, TBrush* Brush);
  virtual void EncodePolyBezier(const TqdPoints& Points, int32_t NoPoints, TPen* Pen);
  virtual void EncodeShapeBitmap(double X, double Y, TBitmap* Bitmap);
  virtual void EncodePageBorder();
  // Draws the lines of ATextItem, one text item per line, in the box of MaxWidth x MaxHeight
  // at the item's X, Y (native units), inside Margin, aligned as asked; only as many lines as
  // fit (rounded) are drawn.
  void ProcessTextRect(TqdTextItem* ATextItem, TqdHAlignment HAlign, TqdVAlignment VAlign,
                       double MaxWidth, double MaxHeight, const TqdRect& Margin);

  // --- Text services --------------------------------------------------------------------------
  // AText with its placeholders replaced (the page number and count only when
  // AReplacePageInfo). Names it does not know go to OnCalcVariables. Note: a handler whose
  // value holds placeholders again (even its own) is the caller's fault, but the engine still
  // stops: it calls the handler at most 1000 times for one text and lets its values grow the
  // text to 64 Ki code units at most; what is left then stays as it is.
  virtual std::u16string ReplacePlaceHolders(const std::u16string& AText, bool AReplacePageInfo);
  virtual std::u16string ReplacePageInfo(const std::u16string& AText);
  // Encodes the text items of AList in order; other entries are skipped.
  virtual void ProcessTextList(TqdItemList& AList);
  // Converts what AMetafile draws into items of the working page, its origin at (AX, AY)
  // native units relative to the band.
  virtual void ProcessMetafile(double AX, double AY, TMetafile* AMetafile);
  // Orders a text list by Y (stable), unless sorting is switched off.
  virtual void AdjustTextItemList(TqdItemList& AList);
  // The modal result of the engine's own setup dialog; the core shows none and returns 1.
  virtual Word ShowSetupModal();
  // The preferences class the engine creates. The constructor runs the core's version (a
  // base constructor cannot reach an override); a back end with its own class replaces
  // FPreferences in its constructor.
  virtual TqdPreferencesClass GetPreferencesClassName();
  // OriginalStr from logical into visual order for drawing from left to right, with the
  // numbers of the user's locale kept whole (R2LVisualOrder, r2l.h). The raster back end draws
  // through the platform's text output and does not call it.
  virtual std::u16string R2LString(const std::u16string& OriginalStr);

  // --- Settings and attributes (made public or published by the back ends) ---------------
  std::u16string GetFileName() override { return FFileName; }
  // Ignored while a document is open; an extension equal to "." + FileExtension (any case)
  // is dropped, since the back end appends the page number and its own extension.
  void SetFileName(const std::u16string& Value) override;
  TFont* GetFont() override { return FFont.get(); }
  void SetFont(TFont* Value) override { FFont->Assign(Value); }
  TPen* GetPen() override { return FPen.get(); }
  void SetPen(TPen* Value) override { FPen->Assign(Value); }
  TBrush* GetBrush() override { return FBrush.get(); }
  void SetBrush(TBrush* Value) override { FBrush->Assign(Value); }
  TFont* GetDefaultFont() override { return FDefaultFont.get(); }
  void SetDefaultFont(TFont* Value) override { FDefaultFont->Assign(Value); }
  TqdImageSettings* GetImageSettings() override { return FImageSettings.get(); }
  void SetImageSettings(TqdImageSettings* Value) override { FImageSettings->Assign(Value); }
  TqdPageSettings* GetPage() override { return FPage.get(); }
  void SetPage(TqdPageSettings* Value) override { FPage->Assign(Value); }
  TqdBorder* GetPageBorder() override { return FPageBorder.get(); }
  void SetPageBorder(TqdBorder* Value) override { FPageBorder->Assign(Value); }
  TqdPreferences* GetPreferences() override { return FPreferences.get(); }
  void SetPreferences(TqdPreferences* Value) override { FPreferences->Assign(Value); }
  TqdDocInfo* GetDocInfo() override { return FDocInfo.get(); }
  void SetDocInfo(TqdDocInfo* Value) override { FDocInfo->Assign(Value); }
  TqdFrame* GetFrame() override { return FFrame.get(); }
  void SetFrame(TqdFrame* Value) override { FFrame->Assign(Value); }
  TqdTextFormatting* GetTextFormatting() override { return FTextFormatting.get(); }
  // Takes Value's settings, its lengths as they read, in the measurement unit.
  void SetTextFormatting(TqdTextFormatting* Value) override;
  TqdTableSettings* GetTableSettings() override { return FTableSettings.get(); }
  // Takes Value's settings, its lengths as they read, in the measurement unit.
  void SetTableSettings(TqdTableSettings* Value) override;
  TColor GetBackgroundColor() override { return FBackgroundColor; }
  void SetBackgroundColor(TColor Value) override { FBackgroundColor = Value; }
  TPicture* GetBackgroundImage() override { return FBackgroundImage.get(); }
  void SetBackgroundImage(TPicture* Value) override { FBackgroundImage->Assign(Value); }
  TqdBackgroundDisplayType GetBackgroundDisplayType() override { return FBackgroundDisplayType; }
  void SetBackgroundDisplayType(TqdBackgroundDisplayType Value) override {
    FBackgroundDisplayType = Value;
  }
  TqdTextEffects* GetTextEffects() { return FTextEffects.get(); }
  const TqdOnNeedFileNameEvent& GetOnNeedFileName() const { return FOnNeedFileName; }
  void SetOnNeedFileName(TqdOnNeedFileNameEvent Value) { FOnNeedFileName = std::move(Value); }
  const TqdOnCellDrawEvent& GetOnCellDraw() const { return FOnCellDraw; }
  const TqdOnCalcVariablesEvent& GetOnCalcVariables() const { return FOnCalcVariables; }

  // --- For the back ends ----------------------------------------------------------------------
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The output files written in the open document, in order; a back end appends each file it
  // writes. Null while no document is open.
  TStringList* GetEngineFileNames() const { return FEngineFileNames.get(); }
  // Writes an output file of the open document: Size bytes through a temporary file, flushed to
  // disk and renamed over AFileName. An older file of that name is kept aside until the
  // document ends: deleted when the document finishes, put back when the document's files are
  // deleted (CancelCreate, AbortCreation). On failure AFileName is as it was and the error is
  // raised; EInvalidOperation when no document is open. The caller adds the name to
  // EngineFileNames.
  void WriteEngineFile(const std::u16string& AFileName, const Byte* Data, int64_t Size);
  // Deletes the output files written so far, puts back the older files they replaced and
  // closes the document; used by a back end that cannot write a page, just before it raises.
  void CancelCreate();
  // Puts a new item into the working page or band, which owns it from then on.
  void AddDocumentItem(TqdDocumentItem* AItem);
  // Whether a native point lies in the band rectangle (right and bottom edges outside).
  bool IsDocumentItemInRange(double X, double Y) const;
  // Whether page APageNo is among PagesToRender.
  bool IsPageInRange(int32_t APageNo) const;
  const TqdRect& GetBandRect() const { return FBandRect; }
  // The container of a band's items (btContent: the working page); null with no document.
  TqdBandItem* GetBand(TqdBandType ABandType) const;
  // What the back end draws itself; a band it repeats itself gets its items on page 1 only.
  void SetCapabilities(TqdCapabilities Value) { FCapabilities = Value; }
  TqdBandType GetBandType() const { return FBandType; }
  void SetBandType(TqdBandType Value);
  void CalculateBandRect();
  // Processes page CurrentPage: the page border, the bands and the page's items go to the
  // encoders between BeginPage and EndPage (pages outside the range are skipped); then the
  // page and its items are freed.
  void ProcessPage();
  void ProcessItemsList(TqdItemList& AList);
  // Frees the items of AList of the page being processed (a table only when no later page
  // holds it) and empties the list.
  void FreeItemsList(TqdItemList& AList);
  // Hands the shape to the encoder of its type.
  void EncodeShape(TqdShapeItem* AObject);
  void EncodePolyShape(TqdPolyShapeItem* AObject);
  // Moves the first NoPoints points from the measurement unit to native page coordinates
  // (band origin added), in place; nothing is clipped.
  void ClipShapeCoordinates(TqdPoints& Points, int32_t NoPoints);
  // Records an image item showing resource Index in ImageRect (native units, relative to the
  // band), sized by the image settings; nothing is recorded for an index that is not a
  // graphic or an anchor outside the band rectangle.
  void CreateImageItem(const TqdRect& ImageRect, int32_t Index);
  // The graphic at Index of the resource list; null outside the list, for a released entry
  // and for the stream of a direct-JPEG item. The list keeps ownership.
  TGraphic* GetGraphicResource(int32_t Index) const;
  // A new bitmap (owned by the caller) of the item's picture at the item's Width x Height:
  // stretched (AutoSize or Stretch), centred or placed at the top left on the item's brush,
  // marked transparent in the brush colour when the settings ask for it. Null when the item's
  // resource is no graphic any more (released, or a stream).
  TBitmap* GetImageAsBitmap(TqdImageItem* AImageObject);
  // Frees every graphic of the image resource list; streams of image-stream items belong to
  // their items and are only let go (FreeJpegImageResource).
  void FreeImageResourceList();
  void FreeJpegImageResource();
  // Reports an error through OnErrorMessage when it is assigned, else raises it.
  template <typename E>
  void ReportError(const E& Error) {
    if (FOnErrorMessage) {
      FOnErrorMessage(this, Error);
      return;
    }
    RaiseError(Error);
  }
  void FireEvent(const TqdNotifyEvent& Event) {
    if (Event) Event(this);
  }

  bool FNoSorting = false;
  TqdTableItem* FTableItem = nullptr;
  bool FIsDocumentStarted = false;
  bool FIsTableStarted = false;
  bool FIsParagraphStarted = false;
  std::vector<bool> FIsParaStarted;
  std::vector<bool> TableOnLastpage;
  std::vector<std::vector<int32_t>> RowsOnPage;
  int32_t FTablenumber = 0;
  bool FSortTextItems = false;
  // Graphics owned by the list, streams owned by image-stream items, or null once released.
  std::vector<TObject*> FImageResourceList;
  TqdBandType FBandType = btContent;
  double FYFactor = 0.0;
  bool FIsAutoPaginate = true;
  // The line style and figure link of the shape item being encoded, for the encoders it is
  // broken down into; none and flOwnFigure outside a shape item.
  TqdPenJoinStyle FPenJoin = pjsNone;
  TqdPenCapStyle FPenCap = pcsNone;
  TqdFigureLink FFigureLink = flOwnFigure;
  TBiDiMode FBiDiMode = bdLeftToRight;

 private:
  friend class TqdDocSettings;
  friend class TqdPreferences;
  friend class TqdPageSettings;
  friend class TqdDocInfo;
  friend class TqdMetafileProcessor;

  void InitializeEngine();
  // Restores the default state and releases the per-document structures; the document is
  // closed afterwards.
  void FinalizeEngine();
  // Frees what the open document holds (pages with their items, bands, resources, canvas,
  // metafile, states, file list) and marks it closed; runs no event and no back-end hook.
  void ReleaseDocument();
  // Ends the document after the page loop raised: what it holds is released, the files
  // already written stay, and the status becomes esError.
  void AbandonDocument();
  // Converts what AMetafile draws into items of the working page, its origin at (StartX,
  // StartY) native units of the page.
  void ImportMetafile(double StartX, double StartY, TMetafile* AMetafile);
  // Counts one warning of the metafile import, keeping the first one's text.
  void AddImportWarning(const std::u16string& AWarning);
  // Turns what was drawn on the canvas into items of the working page and frees the canvas.
  void ConvertCanvas();
  // A new canvas on the metafile, sized to APage.
  void CreateCanvas(TqdPageItem* APage);
  void ProcessBand(TqdBandItem* ABand, TqdBandType ABandType, TqdCapabilityKind ACapability,
                   bool AAdjust);
  // The page loop of EndDoc; stops when a hook or event closed the document.
  void ProcessAllPages();
  // Deletes the output files written in the open document and puts back the older files they
  // replaced.
  void DeleteEngineFiles();
  // Whether a document is open and text (images, shapes) may be recorded in it.
  bool CanRecordText() const;
  bool CanRecordImage() const;
  bool CanRecordShape() const;
  // A new text item at (X, Y) of the measurement unit with the current attributes, made the
  // last text item; null (nothing made) when the anchor is outside the band rectangle. The
  // caller adds it to the document.
  TqdTextItem* RecordTextItem(double X, double Y, const std::u16string& Text);
  // Height of a line of text in AFont: the height of "W", native units.
  double LineHeight(TFont* AFont);
  // The band operations for ABandType: recording goes into the band and back to the page.
  void BeginBand(TqdBandType ABandType);
  void EndBand(TqdBandType ABandType);
  void ClearBand(TqdBandType ABandType);
  // A new paragraph item at the band's left edge and Y, with the current formatting,
  // attributes and the width between the indents.
  TqdParagraphItem* NewParagraphItem(double Y);
  // The height of the lines of AItem.
  double ParagraphLinesHeight(TqdParagraphItem* AItem);
  // Frees the open paragraph and its continuations, which belong to no page yet.
  void DiscardParagraph();
  // Appends a row of ANativeHeight to the open table, cut to the content height of a page;
  // returns the height left below it, as if the whole table stood on this page.
  double AddTableRow(double ANativeHeight);
  // Frees the open table, which belongs to no page yet.
  void DiscardTable();
  // The rows of the table on each of its pages, settled when it is closed.
  void DistributeTableRows(TqdTableItem* ATable);
  // The last page that draws rows of ATable.
  int32_t TableLastPage(const TqdTableItem* ATable) const;
  // The height of ATable's title row: its settings' title height, or more when a title needs
  // more lines in the table's font.
  double TitleRowHeight(TqdTableItem* ATable);
  // The bottom of ATable's last row on the working page, native page coordinates; nothing when
  // the page holds none of its rows or the table is still open.
  std::optional<double> TableBottom(TqdTableItem* ATable);
  // A frame line of a table cell with the cell's pen. A page's cell lines are drawn after
  // every cell's background and content, so that no background covers a neighbour's line.
  struct TCellLine {
    double X1, Y1, X2, Y2;
    std::shared_ptr<TPen> Pen;
  };
  // Draws the background and content of a cell and adds its frame lines to Lines.
  void EncodeTableCell(TqdTableItem* ATable, int32_t ARow, int32_t AColumn, double X, double Y,
                       double& Height, TqdTextItem* ATitle, std::vector<TCellLine>& Lines);
  // The same at a native point of the page (converted and moved by the band origin already).
  TqdTextItem* RecordNativeTextItem(double NativeX, double NativeY, const std::u16string& Text);
  // Records Segment as one text item at (X, Y), native page coordinates, in the current font,
  // and moves X past it (by 1 for an empty segment); nothing is recorded, and X stays, when
  // text cannot be recorded or (X, Y) lies outside the band rectangle.
  void PrintText(const std::u16string& Segment, double& X, double Y);
  // Records a shape item of AShapeType with the current pen (and brush when filled). The
  // first AConvertCount of APoints are in the measurement unit and are moved to the page;
  // the rest are native already.
  void RecordShape(TqdShapeType AShapeType, bool AIsFill, const TqdPoints& APoints,
                   size_t AConvertCount);

  std::vector<std::unique_ptr<TqdPageItem>> FPages;
  int32_t FTextRotationAngle = 0;
  TqdHAlignment FTextAlignment = haLeft;
  TqdRect FBandRect;
  int32_t FCurrentPage = 0;
  int32_t FPageCount = 0;
  int32_t FDefaultState = -1;
  double FNativeConversionFactor = 1.0;
  std::unique_ptr<TqdBandItem> FHeaderItem, FFooterItem, FWatermarkItem, FStampItem;
  std::vector<std::unique_ptr<TqdEngineState>> FEngineStateList;
  TqdItemList* FCurrentDocumentItemList = nullptr;
  TqdItemList* FCurrentTextItemList = nullptr;
  double FCurrentOffsetY = 0;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TqdTextEffects> FTextEffects;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TqdFrame> FFrame;
  std::unique_ptr<TMetafile> FMetafile;
  std::unique_ptr<TMetafileCanvas> FCanvas;
  TqdTextItem* FTextItem = nullptr;
  TqdImageItem* FImageItem = nullptr;
  TqdImageStream* FImageStream = nullptr;
  TqdShapeItem* FShapeItem = nullptr;
  TqdParagraphItem* FParagraphItem = nullptr;
  std::vector<TqdParagraphItem*> FParaItem;
  std::unique_ptr<TqdImageSettings> FImageSettings;
  std::unique_ptr<TqdTextFormatting> FTextFormatting;
  std::unique_ptr<TqdTableSettings> FTableSettings;
  std::unique_ptr<TqdPreferences> FPreferences;
  std::u16string FFileName;
  TqdUnitType FMeasurementUnit = muInches;
  TStream* FUserStream = nullptr;
  std::u16string FDescription;
  std::u16string FFileExtension;
  std::unique_ptr<TqdDocInfo> FDocInfo;
  std::unique_ptr<TqdPageSettings> FPage;
  std::unique_ptr<TqdBorder> FPageBorder;
  TqdCapabilities FCapabilities{ckText, ckImage, ckShape};
  std::unique_ptr<TFont> FDefaultFont;
  TColor FBackgroundColor = clWhite;
  TqdBackgroundDisplayType FBackgroundDisplayType = dtCenter;
  std::unique_ptr<TPicture> FBackgroundImage;
  TqdItemsToRender FItemsToRender{irText, irImage, irShape};
  std::u16string FPagesToRender;
  TqdDocSettings* FSettings = nullptr;
  std::unique_ptr<TStringList> FEngineFileNames;
  std::unique_ptr<TqdReplacedFiles> FReplacedFiles;
  TqdEngineStatus FEngineStatus = esNone;
  TqdBaseDlg* FSetupDialog = nullptr;
  TqdReferencePoint FReferencePoint = rpBand;
  int32_t FInputXRes;
  int32_t FInputYRes;
  bool FAbortCreation = false;
  int32_t FImportWarnings = 0;
  std::u16string FImportWarning;
  TqdOnNeedFileNameEvent FOnNeedFileName;
  TqdOnCellDrawEvent FOnCellDraw;
  TqdNotifyEvent FOnBeforeEndDoc, FOnAfterEndDoc, FOnBeforeBeginDoc, FOnAfterBeginDoc;
  TqdNotifyEvent FOnBeforeEndPage, FOnAfterEndPage, FOnBeforeBeginPage, FOnAfterBeginPage;
  TqdErrorMessageEvent FOnErrorMessage;
  TqdOnCalcVariablesEvent FOnCalcVariables;
};
