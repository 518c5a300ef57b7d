// The raster branch of the engine family: every drawing call is still recorded as an item, and
// when a page is processed it is painted item by item (background, text, images, shapes) onto a
// page-sized enhanced metafile. The graphics engine writes nothing itself; a concrete engine
// (qdJPEGEng) reads the finished metafile in its EndPage and turns it into output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <qd/metafile.h>
#include <qd/qdCstDocEng.h>

// An image resource placed at a point, drawn only by the graphics engine.
class TqdGfxMetafileItem : public TqdDocumentItem {
 public:
  const char* ClassName() const override { return "TqdGfxMetafileItem"; }
  double GetX() const { return FX; }
  void SetX(double Value) { FX = Value; }
  double GetY() const { return FY; }
  void SetY(double Value) { FY = Value; }
  // Index of the graphic in the engine's image resource list.
  int32_t GetIndexNo() const { return FIndexNo; }
  void SetIndexNo(int32_t Value) { FIndexNo = Value; }

 private:
  double FX = 0;
  double FY = 0;
  int32_t FIndexNo = 0;
};

class TqdCustomGraphicsEngine : public TqdCustomDocumentEngine {
 public:
  explicit TqdCustomGraphicsEngine(TComponent* AOwner);
  // An open document's page metafile and canvas are released with the engine.
  ~TqdCustomGraphicsEngine() override;
  const char* ClassName() const override { return "TqdCustomGraphicsEngine"; }

  // --- The document and drawing interface of the core, made public ------------------------
  using TqdCustomDocumentEngine::BeginDoc;
  using TqdCustomDocumentEngine::EndDoc;
  using TqdCustomDocumentEngine::NewPage;
  using TqdCustomDocumentEngine::HTMLTextOut;
  using TqdCustomDocumentEngine::TextOutV;
  using TqdCustomDocumentEngine::TextOut;
  using TqdCustomDocumentEngine::TextRect;
  using TqdCustomDocumentEngine::TextBox;
  using TqdCustomDocumentEngine::SetTextRotation;
  using TqdCustomDocumentEngine::SetTextAlignment;
  using TqdCustomDocumentEngine::DrawJPEGDirect;
  using TqdCustomDocumentEngine::DrawImage;
  using TqdCustomDocumentEngine::AddImageAsResource;
  using TqdCustomDocumentEngine::Line;
  using TqdCustomDocumentEngine::Rectangle;
  using TqdCustomDocumentEngine::RoundRect;
  using TqdCustomDocumentEngine::Ellipse;
  using TqdCustomDocumentEngine::Polygon;
  using TqdCustomDocumentEngine::PolyLine;
  using TqdCustomDocumentEngine::Arc;
  using TqdCustomDocumentEngine::Pie;
  using TqdCustomDocumentEngine::Chord;
  using TqdCustomDocumentEngine::PolyBezier;
  using TqdCustomDocumentEngine::BeginPara;
  using TqdCustomDocumentEngine::EndPara;
  using TqdCustomDocumentEngine::BeginTable;
  using TqdCustomDocumentEngine::NewRow;
  using TqdCustomDocumentEngine::EndTable;
  using TqdCustomDocumentEngine::PlayMetafile;
  using TqdCustomDocumentEngine::BeginHeader;
  using TqdCustomDocumentEngine::EndHeader;
  using TqdCustomDocumentEngine::ClearHeader;
  using TqdCustomDocumentEngine::BeginFooter;
  using TqdCustomDocumentEngine::EndFooter;
  using TqdCustomDocumentEngine::ClearFooter;
  using TqdCustomDocumentEngine::BeginWaterMark;
  using TqdCustomDocumentEngine::EndWaterMark;
  using TqdCustomDocumentEngine::ClearWaterMark;
  using TqdCustomDocumentEngine::BeginStamp;
  using TqdCustomDocumentEngine::EndStamp;
  using TqdCustomDocumentEngine::ClearStamp;
  using TqdCustomDocumentEngine::SaveEngineState;
  using TqdCustomDocumentEngine::RestoreEngineState;
  using TqdCustomDocumentEngine::ClearEngineStates;
  using TqdCustomDocumentEngine::SetWorkingPage;

  // --- Settings of the core, made public -----------------------------------------------------
  using TqdCustomDocumentEngine::GetFileName;
  using TqdCustomDocumentEngine::SetFileName;
  using TqdCustomDocumentEngine::GetDocInfo;
  using TqdCustomDocumentEngine::GetFont;
  using TqdCustomDocumentEngine::SetFont;
  using TqdCustomDocumentEngine::GetPen;
  using TqdCustomDocumentEngine::SetPen;
  using TqdCustomDocumentEngine::GetBrush;
  using TqdCustomDocumentEngine::SetBrush;
  using TqdCustomDocumentEngine::GetImageSettings;
  using TqdCustomDocumentEngine::SetImageSettings;
  using TqdCustomDocumentEngine::GetPage;
  using TqdCustomDocumentEngine::SetPage;
  using TqdCustomDocumentEngine::GetPageBorder;
  using TqdCustomDocumentEngine::SetPageBorder;
  using TqdCustomDocumentEngine::GetPreferences;
  using TqdCustomDocumentEngine::SetPreferences;
  using TqdCustomDocumentEngine::GetBackgroundColor;
  using TqdCustomDocumentEngine::SetBackgroundColor;
  using TqdCustomDocumentEngine::GetBackgroundImage;
  using TqdCustomDocumentEngine::SetBackgroundImage;
  using TqdCustomDocumentEngine::GetBackgroundDisplayType;
  using TqdCustomDocumentEngine::SetBackgroundDisplayType;
  using TqdCustomDocumentEngine::GetTextFormatting;
  using TqdCustomDocumentEngine::SetTextFormatting;
  using TqdCustomDocumentEngine::GetTableSettings;
  using TqdCustomDocumentEngine::SetTableSettings;
  using TqdCustomDocumentEngine::GetFrame;
  using TqdCustomDocumentEngine::SetFrame;
  using TqdCustomDocumentEngine::GetOnNeedFileName;
  using TqdCustomDocumentEngine::SetOnNeedFileName;

  // --- Page conversion settings, read by the concrete engine at each page ----------------
  // Factors from page pixels to output pixels; 1.0 by default, stored unchecked (a factor that
  // rounds a side to 0 or below gives an empty page).
  double GetScaleX() const { return FScaleX; }
  void SetScaleX(double Value) { FScaleX = Value; }
  double GetScaleY() const { return FScaleY; }
  void SetScaleY(double Value) { FScaleY = Value; }
  // Pages reduced to black and white; False by default. Takes precedence over PixelFormat.
  bool GetMonochrome() const { return FMonochrome; }
  void SetMonochrome(bool Value) { FMonochrome = Value; }
  // Pixel format of the page bitmap; pfDevice here, the concrete engine sets its own.
  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat Value) { FPixelFormat = Value; }

  // Where an image of Width x Height pixels stands on a page of PageWidth x PageHeight for
  // DisplayType (any type but dtTile): centred positions halve the spare space, truncating
  // toward zero, and an image larger than the page gets negative coordinates.
  static TPoint CalcBackgroundImagePos(TqdBackgroundDisplayType DisplayType, int32_t PageWidth,
                                       int32_t PageHeight, int32_t Width, int32_t Height);

  // Shows the setup dialog of a file engine (JPEG, PNG, PDF) for AEngine and returns its modal
  // result (1 OK, 2 cancel). One dialog serves the three engines and shows the settings of the
  // engine it is given, so one hook serves them too.
  using TSetupDialogHook = Word (*)(TqdCustomGraphicsEngine* AEngine);
  // The dialog lives in the dialogs library (qddialogs), which installs it here, so that the
  // engine does not depend on widgets. Until one is installed the file engines show nothing.
  static void SetSetupDialogHook(TSetupDialogHook Value);

 protected:
  // --- Document and page hooks (page.cpp) -------------------------------------------------
  // Creates the page metafile that serves every page of the document.
  void Start() override;
  // Releases the page metafile.
  void Finish() override;
  // Opens a canvas on the page metafile, sized to the page being processed, and paints the
  // background colour and image.
  void BeginPage() override;
  // Closes the page canvas, which completes the page metafile; a concrete engine calls this
  // first and then reads GetPageMetafile().
  void EndPage() override;

  // --- Item rendering (text.cpp, images.cpp, shapes.cpp) ----------------------------------
  // The whole-pixel advances of a text item's characters from its per-character advances;
  // empty when they are not one per character of ACount.
  static std::vector<int> DeviceAdvances(const std::vector<double>& AAdvances, size_t ACount);
  void EncodeText(TqdTextItem* AObject) override;
  void EncodeImage(TqdImageItem* AObject) override;
  // Draws a TqdGfxMetafileItem; other kinds of item are left undrawn.
  void EncodeCustomItem(TqdDocumentItem* AObject) override;
  void EncodeLine(double X1, double Y1, double X2, double Y2, TPen* Pen) override;
  void EncodeRect(double X1, double Y1, double X2, double Y2, TPen* Pen, TBrush* Brush) override;
  // A fill of the rectangle's pixels: a rectangle without an outline would leave its right
  // and bottom edge unpainted.
  void EncodeBackground(double X1, double Y1, double X2, double Y2, TPen* Pen,
                        TBrush* Brush) override;
  void EncodeRoundRect(double X1, double Y1, double X2, double Y2, double X3, double Y3,
                       TPen* Pen, TBrush* Brush) override;
  void EncodeEllipse(double X1, double Y1, double X2, double Y2, TPen* Pen,
                     TBrush* Brush) override;
  void EncodePolyLine(const TqdPoints& Points, int32_t NoPoints, bool IsClosed, TPen* Pen,
                      TBrush* Brush) override;
  void EncodeArc(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                 double Y4, TPen* Pen) override;
  void EncodePie(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                 double Y4, TPen* Pen, TBrush* Brush) override;
  void EncodeChord(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4,
                   double Y4, TPen* Pen, TBrush* Brush) override;
  void EncodePolyBezier(const TqdPoints& Points, int32_t NoPoints, TPen* Pen) override;

  // --- Items of played metafiles (gfxvector.cpp) ---------------------------------------------
  // Poly-figures with their fill rule, poly-draw figures, clip regions that hold for the
  // items after them until restored or until the metafile's end, paths, and direct JPEGs.
  void EncodePolyPolygon(TqdPolyPolygonItem* AObject) override;
  void EncodePolyPolyline(TqdPolyShapeItem* AObject, bool IsClosed) override;
  void EncodePolyDraw(TqdPolyDrawItem* AObject) override;
  void EncodeClipRect(TqdClipItem* AObject) override;
  void EncodePathItem(TqdPathItem* AObject) override;
  void EncodeEOF(TqdEOFItem* AObject) override;
  void EncodeImageStream(TqdImageStream* ImgStream) override;

  // Gives the page canvas's font a rotation of Angle degrees counterclockwise (matched among
  // outline fonts only).
  void SetCanvasTextRotation(int32_t Angle);
  // Makes ABrush white, solid and without a pattern bitmap.
  static void GetDefaultBrush(TBrush* ABrush);

  // Hands a finished output file to the user's stream (Preferences.OutputToUserStream; none
  // there raises EStreamError and closes the document) or writes it as Name, as the naming
  // handler (OnNeedFileName, asked with PageNo) leaves it, with the engine's extension. The
  // file is written under a temporary name and renamed into place; when it cannot be written
  // the document's files are deleted, the older files they replaced are put back, the document
  // is closed and EFileCreateError is raised. An error of the naming handler passes on as
  // raised. Empty Data gives no file.
  void WriteOutput(const std::vector<Byte>& Data, std::u16string Name, int32_t PageNo);
  // The file engines' ShowSetupModal: the modal result of the installed setup dialog for this
  // engine; OK (1) without showing anything when none is installed. The graphics engine itself
  // keeps the core's ShowSetupModal.
  Word ShowFileSetupDialog();

  // The page metafile: from Start to Finish; between EndPage and the next BeginPage it holds
  // the finished page. Owned by the engine.
  TMetafile* GetPageMetafile() const { return FMetafile.get(); }
  // The canvas of the page being painted, from BeginPage to EndPage; null otherwise.
  TMetafileCanvas* GetPageCanvas() const { return FMetafileCanvas.get(); }

 private:
  // The page background: the colour over the whole page, then the image placed or tiled.
  void PaintBackground(int32_t LWidth, int32_t LHeight);
  // Copies Pen (and Brush, when given) into the page canvas before a figure is drawn.
  void PrepareFigure(TPen* Pen, TBrush* Brush);
  // After a figure drawn with a brush: the canvas brush back to white and solid.
  void FinishFigure(TBrush* Brush);
  // Lines, polylines, polygons, Bezier chains, poly-draw figures and the figures of paths are
  // recorded in figure units, a sixteenth of a page pixel, so that the page keeps the sub-pixel
  // positions the items hold: PrepareFineFigure copies Pen (widened to figure units) and Brush
  // into the canvas and puts the canvas under the transform from figure units to page pixels;
  // FinishFineFigure takes the transform and the widening away again. Every figure that uses
  // or moves the current position is drawn so, so the position stays in figure units from one
  // to the next. Box figures, text and pictures stay in page pixels.
  static constexpr int32_t FigureUnitsPerPixel = 16;
  // A page point in figure units, rounded (halves to even).
  static TPoint FigurePoint(const TqdPoint& P);
  // The first NoPoints of Points (no more than there are) in figure units.
  static std::vector<TPoint> FigurePoints(const TqdPoints& Points, int32_t NoPoints);
  void PrepareFineFigure(TPen* Pen, TBrush* Brush);
  void FinishFineFigure(TBrush* Brush);
  // Moves the canvas's current position to Start (figure units), where a shape drawn from the
  // current position begins, unless the shape continues the figure that ends there.
  void MoveToFigureStart(const TPoint& Start);

  std::unique_ptr<TMetafileCanvas> FMetafileCanvas;
  bool FMonochrome = false;
  TPixelFormat FPixelFormat = pfDevice;
  double FScaleY = 1.0;
  double FScaleX = 1.0;
  std::unique_ptr<TMetafile> FMetafile;
};
