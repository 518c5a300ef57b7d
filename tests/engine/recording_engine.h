// A back end for the engine tests: it makes the core's protected operations public and logs
// every hook and encoder call, with the page and band it happened on, so that tests can check
// the order of the page loop. Items made by the tests count their own destruction.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <qd/qdCstDocEng.h>

// An item of a class the page loop does not know; counts live instances.
class TTrackedItem : public TqdDocumentItem {
 public:
  // Counts up here and down in the destructor, so Alive returns to its earlier value once each
  // item made in between has been freed.
  explicit TTrackedItem(std::string AName) : FName(std::move(AName)) { ++Alive; }
  ~TTrackedItem() override { --Alive; }
  const std::string& Name() const { return FName; }
  // One counter for the whole program, shared by all tests in it; items still alive from elsewhere
  // are included. Being inline, it can be defined in a header that several sources include.
  static inline int Alive = 0;

 private:
  std::string FName;
};

// The using declarations only widen access, so tests run the base class's own code. The overrides
// below replace the output side: each one appends an entry to Log and produces no output, and none
// calls the base version.
class TRecordingEngine : public TqdCustomDocumentEngine {
 public:
  // Turns off the setup dialog and the opening of the finished document, so a test runs without a
  // user.
  explicit TRecordingEngine(TComponent* AOwner = nullptr) : TqdCustomDocumentEngine(AOwner) {
    GetPreferences()->SetShowSetupDialog(false);
    GetPreferences()->SetOpenAfterCreate(false);
  }

  using TqdCustomDocumentEngine::AddDocumentItem;
  using TqdCustomDocumentEngine::AdjustTextItemList;
  using TqdCustomDocumentEngine::BeginDoc;
  using TqdCustomDocumentEngine::CancelCreate;
  using TqdCustomDocumentEngine::ClearEngineStates;
  using TqdCustomDocumentEngine::EndDoc;
  using TqdCustomDocumentEngine::GetBand;
  using TqdCustomDocumentEngine::GetBandRect;
  using TqdCustomDocumentEngine::GetBandType;
  using TqdCustomDocumentEngine::GetBrush;
  using TqdCustomDocumentEngine::GetDefaultFont;
  using TqdCustomDocumentEngine::GetDocInfo;
  using TqdCustomDocumentEngine::GetFrame;
  using TqdCustomDocumentEngine::GetImageSettings;
  using TqdCustomDocumentEngine::GetTableSettings;
  using TqdCustomDocumentEngine::GetTextEffects;
  using TqdCustomDocumentEngine::GetTextFormatting;
  using TqdCustomDocumentEngine::GetBackgroundColor;
  using TqdCustomDocumentEngine::GetBackgroundDisplayType;
  using TqdCustomDocumentEngine::GetBackgroundImage;
  using TqdCustomDocumentEngine::GetEngineFileNames;
  using TqdCustomDocumentEngine::GetFileName;
  using TqdCustomDocumentEngine::GetFont;
  using TqdCustomDocumentEngine::GetPage;
  using TqdCustomDocumentEngine::GetPen;
  using TqdCustomDocumentEngine::GetPreferences;
  using TqdCustomDocumentEngine::IsDocumentItemInRange;
  using TqdCustomDocumentEngine::IsPageInRange;
  using TqdCustomDocumentEngine::NewPage;
  using TqdCustomDocumentEngine::RestoreEngineState;
  using TqdCustomDocumentEngine::SaveEngineState;
  using TqdCustomDocumentEngine::SetBandType;
  using TqdCustomDocumentEngine::SetCapabilities;
  using TqdCustomDocumentEngine::SetFileName;
  using TqdCustomDocumentEngine::SetBackgroundColor;
  using TqdCustomDocumentEngine::SetPage;
  using TqdCustomDocumentEngine::SetTextAlignment;
  using TqdCustomDocumentEngine::SetTextRotation;
  using TqdCustomDocumentEngine::SetWorkingPage;
  using TqdCustomDocumentEngine::TextOut;

  // Adds a tracked item to the container of ABand.
  void AddTracked(const std::string& Name, TqdBandType ABand = btContent) {
    // Pushes straight into the band's container, without going through AddDocumentItem. The engine
    // keeps no other pointer to the item here; TTrackedItem::Alive shows when it has been freed.
    GetBand(ABand)->GetDocumentItems().push_back(new TTrackedItem(Name));
  }

  // Entries stand in the order of the calls, and this class only appends. Page hooks log a name
  // and a page, such as "BeginPage 1"; item encoders add the band and perhaps a detail, such as
  // "Rect 1 content filled".
  std::vector<std::string> Log;
  // Run at the end of EndPage (after logging), for tests that make the back end fail.
  std::function<void(TRecordingEngine&)> OnEndPage;

 protected:
  // Start and Finish carry no page number, unlike the other entries.
  void Start() override { Log.push_back("Start"); }
  void Finish() override { Log.push_back("Finish"); }
  void BeginPage() override { Log.push_back("BeginPage " + Page()); }
  void EndPage() override {
    Log.push_back("EndPage " + Page());
    // Calling an empty std::function throws std::bad_function_call, hence the check. An exception
    // from the callback passes on to the caller of EndPage, and the log already holds the page's
    // entry by then.
    if (OnEndPage) OnEndPage(*this);
  }
  // The conversion of the direct-drawing canvas: logs the size of the page metafile.
  void ProcessMetafile(double, double, TMetafile* AMetafile) override {
    // Only the size is read from the metafile; the two numbers passed before it are ignored, and
    // it is not freed here.
    Log.push_back("Metafile " + Page() + " " + std::to_string(AMetafile->GetWidth()) + "x" +
                  std::to_string(AMetafile->GetHeight()));
  }
  void EncodePageBorder() override { Log.push_back("Border " + Page()); }
  // Only the first line of the item is logged, so items that differ in later lines give equal
  // entries.
  void EncodeText(TqdTextItem* AObject) override { Record("Text", AObject->GetLines()->Get(0)); }
  void EncodeTextBox(TqdTextBoxItem* AObject) override {
    Record("TextBox", AObject->GetLines()->Get(0));
  }
  void EncodeImage(TqdImageItem* AObject) override {
    // The image is identified by its index number, so two items with the same index on the same
    // page and band log the same entry.
    Record("Image", IntToStr(AObject->GetIndexNo()));
  }
  void EncodeImageStream(TqdImageStream*) override { Record("ImageStream", u""); }
  void EncodeParagraph(TqdParagraphItem*) override { Record("Paragraph", u""); }
  void EncodeTable(TqdTableItem*) override { Record("Table", u""); }
  void EncodeClipRect(TqdClipItem*) override { Record("Clip", u""); }
  void EncodePathItem(TqdPathItem*) override { Record("Path", u""); }
  void EncodePolyPolygon(TqdPolyPolygonItem*) override { Record("PolyPolygon", u""); }
  void EncodeEOF(TqdEOFItem*) override { Record("EOF", u""); }
  void EncodePolyDraw(TqdPolyDrawItem*) override { Record("PolyDraw", u""); }
  void EncodeLine(double, double, double, double, TPen*) override { Record("Line", u""); }
  // "filled" means that a brush was passed at all, whatever its colour or style; a null brush
  // gives "open". The coordinates are not logged.
  void EncodeRect(double, double, double, double, TPen*, TBrush* Brush) override {
    Record("Rect", Brush != nullptr ? u"filled" : u"open");
  }
  // Unlike EncodeRect, this doesn't tell whether a brush was passed, and neither do the ellipse,
  // pie and chord below.
  void EncodeRoundRect(double, double, double, double, double, double, TPen*, TBrush*) override {
    Record("RoundRect", u"");
  }
  void EncodeEllipse(double, double, double, double, TPen*, TBrush*) override {
    Record("Ellipse", u"");
  }
  void EncodePolyLine(const TqdPoints&, int32_t NoPoints, bool IsClosed, TPen*,
                      TBrush*) override {
    // The closed flag picks the name of the entry, and the detail is the count passed in, not the
    // size of the point list. A closed shape of 4 points on page 1 gives "Polygon 1 content 4".
    Record(IsClosed ? "Polygon" : "PolyLine", IntToStr(NoPoints));
  }
  void EncodePolyPolyline(TqdPolyShapeItem*, bool IsClosed) override {
    // Here the name stays the same and the closed flag goes into the detail.
    Record("PolyPolyline", IsClosed ? u"closed" : u"open");
  }
  void EncodeArc(double, double, double, double, double, double, double, double, TPen*) override {
    Record("Arc", u"");
  }
  void EncodePie(double, double, double, double, double, double, double, double, TPen*,
                 TBrush*) override {
    Record("Pie", u"");
  }
  void EncodeChord(double, double, double, double, double, double, double, double, TPen*,
                   TBrush*) override {
    Record("Chord", u"");
  }
  void EncodePolyBezier(const TqdPoints&, int32_t, TPen*) override { Record("PolyBezier", u""); }
  void EncodeCustomItem(TqdDocumentItem* AObject) override {
    // The cast gives null for an item of another class, which is then logged as "?" instead of a
    // name, as in "Custom 2 header ?".
    auto* Tracked = dynamic_cast<TTrackedItem*>(AObject);
    // The name is widened only because Record takes UTF-16 details; Record turns it back into
    // UTF-8.
    Record("Custom", Utf8ToWide(Tracked != nullptr ? Tracked->Name() : "?"));
  }

 private:
  // Reads the engine's current page at the moment of the call, so an entry shows where the page
  // loop stood and not what an item says about itself.
  std::string Page() const { return std::to_string(GetCurrentPage()); }
  // Builds "What page band", then a blank and Detail if there is one. Tests compare whole strings,
  // so a change to this format changes their expected entries too.
  void Record(const std::string& What, const std::u16string& Detail) {
    // Indexed directly by the band type, so the names must stand in the order of TqdBandType's
    // values, starting at 0. A new band needs its name here, or the index would run past the end.
    static const char* const Bands[] = {"content", "header", "footer", "watermark", "stamp"};
    std::string Entry = What + " " + Page() + " " + Bands[GetBandType()];
    if (!Detail.empty()) Entry += " " + WideToUtf8(Detail);
    Log.push_back(Entry);
  }
};
