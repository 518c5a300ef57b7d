// A back end for the tests of text boxes, paragraphs, tables and bands: pixel units on a custom
// page, the structured calls made public, and every text, line, rectangle and image the core's
// layout hands to the encoders kept with its page and position.
#pragma once

#include <string>
#include <vector>

#include <qd/qdCstDocEng.h>

// Runs the core's layout and keeps what it draws instead of writing output. A test makes calls
// between BeginDoc and EndDoc; whenever the core reaches one of the four encoders, the override
// adds a letter to Order and a record, stamped with the current page, to the vector of that kind.
// Items shows the stage before that, what a band has recorded, while the vectors show what was
// drawn from it. No method here empties the vectors or Order, so a second document on the same
// engine adds to the records of the first.
class TLayoutEngine : public TqdCustomDocumentEngine {
 public:
  // EncodeText fills this by position from a braced list, so the order of the fields must match
  // the order of the values there. The same holds for the three structs below and their encoders.
  struct TDrawnText {
    int32_t Page;
    TqdBandType Band;
    double X, Y;
    std::u16string Text;  // page information replaced, as a back end draws it
    TqdHAlignment Alignment;
    TColor FontColor;
    TBrushStyle BrushStyle;
  };
  struct TDrawnLine {
    int32_t Page;
    double X1, Y1, X2, Y2;
    TColor Color;
    int32_t Width;
    TPenStyle Style;
  };
  struct TDrawnRect {
    int32_t Page;
    double X1, Y1, X2, Y2;
    TPenStyle PenStyle;
    TColor BrushColor;
  };
  struct TDrawnImage {
    int32_t Page;
    double X, Y, Width, Height;
  };

  // Pixel units on a custom page of Width x Height pixels, no margins.
  explicit TLayoutEngine(double Width = 400, double Height = 300)
      : TqdCustomDocumentEngine(nullptr) {
    // With both switched off, a test run neither stops at a setup dialog nor opens a result.
    GetPreferences()->SetShowSetupDialog(false);
    GetPreferences()->SetOpenAfterCreate(false);
    SetMeasurementUnit(muPixels);
    GetPage()->SetPaperSize(Custom);
    GetPage()->SetWidth(Width);
    GetPage()->SetHeight(Height);
    GetFont()->SetName(u"Arial");
    GetFont()->SetSize(12);
  }

  using TqdCustomDocumentEngine::BeginDoc;
  using TqdCustomDocumentEngine::BeginFooter;
  using TqdCustomDocumentEngine::BeginHeader;
  using TqdCustomDocumentEngine::BeginPara;
  using TqdCustomDocumentEngine::BeginStamp;
  using TqdCustomDocumentEngine::BeginTable;
  using TqdCustomDocumentEngine::BeginWaterMark;
  using TqdCustomDocumentEngine::ClearHeader;
  using TqdCustomDocumentEngine::DrawImage;
  using TqdCustomDocumentEngine::EndDoc;
  using TqdCustomDocumentEngine::EndFooter;
  using TqdCustomDocumentEngine::EndHeader;
  using TqdCustomDocumentEngine::EndPara;
  using TqdCustomDocumentEngine::EndStamp;
  using TqdCustomDocumentEngine::EndTable;
  using TqdCustomDocumentEngine::EndWaterMark;
  using TqdCustomDocumentEngine::GetBand;
  using TqdCustomDocumentEngine::GetBandRect;
  using TqdCustomDocumentEngine::GetBandType;
  using TqdCustomDocumentEngine::GetBrush;
  using TqdCustomDocumentEngine::GetFont;
  using TqdCustomDocumentEngine::GetFrame;
  using TqdCustomDocumentEngine::GetPage;
  using TqdCustomDocumentEngine::GetPageBorder;
  using TqdCustomDocumentEngine::GetPen;
  using TqdCustomDocumentEngine::GetPreferences;
  using TqdCustomDocumentEngine::GetTableSettings;
  using TqdCustomDocumentEngine::GetTextFormatting;
  using TqdCustomDocumentEngine::NewPage;
  using TqdCustomDocumentEngine::NewRow;
  using TqdCustomDocumentEngine::SetPageBorder;
  using TqdCustomDocumentEngine::SetTableSettings;
  using TqdCustomDocumentEngine::SetTextFormatting;
  using TqdCustomDocumentEngine::SetWorkingPage;
  using TqdCustomDocumentEngine::TextBox;
  using TqdCustomDocumentEngine::TextOut;

  void SetMargins(double Left, double Top, double Right, double Bottom) {
    GetPage()->SetLeftMargin(Left);
    GetPage()->SetTopMargin(Top);
    GetPage()->SetRightMargin(Right);
    GetPage()->SetBottomMargin(Bottom);
  }
  // The items of ABand (btContent: the working page), in recording order.
  TqdItemList& Items(TqdBandType ABand = btContent) { return GetBand(ABand)->GetDocumentItems(); }
  template <typename T>
  T* Item(size_t Index, TqdBandType ABand = btContent) {
    // The cast gives null when the item is of another type than T, so a test can check the type
    // and fetch the item in one step.
    return dynamic_cast<T*>(Items(ABand).at(Index));
  }
  // Measures with the font that is current at the call; after a font change an earlier result no
  // longer fits.
  int32_t Width(const std::u16string& Text) { return TextSize(Text, GetFont()).cx; }
  int32_t LineHeight() { return TextSize(u"W", GetFont()).cy; }
  // Returns copies in drawing order, so the result stays valid when later calls make Texts grow.
  std::vector<TDrawnText> TextsOn(int32_t Page) const {
    std::vector<TDrawnText> Result;
    for (const TDrawnText& T : Texts)
      if (T.Page == Page) Result.push_back(T);
    return Result;
  }
  std::vector<TDrawnRect> RectsOn(int32_t Page) const {
    std::vector<TDrawnRect> Result;
    for (const TDrawnRect& R : Rects)
      if (R.Page == Page) Result.push_back(R);
    return Result;
  }

  // Each vector is in call order for its own kind; only Order tells how the kinds interleave. With
  // Order "RTT", Rects[0] was drawn first, then Texts[0], then Texts[1].
  std::vector<TDrawnText> Texts;
  std::vector<TDrawnLine> Lines;
  std::vector<TDrawnRect> Rects;
  std::vector<TDrawnImage> Images;
  // The kind of every encoder call, in order: T(ext), L(ine), R(ect), I(mage).
  std::string Order;

 protected:
  void EncodeText(TqdTextItem* AObject) override {
    Order += 'T';
    // Only the first line of the item is kept. The values are copied out, so the record does not
    // depend on how long the item lives.
    Texts.push_back({GetCurrentPage(), GetBandType(), AObject->GetX(), AObject->GetY(),
                     ReplacePlaceHolders(AObject->GetLines()->Get(0), true),
                     AObject->GetAlignment(), AObject->GetFont()->GetColor(),
                     AObject->GetBrush()->GetStyle()});
  }
  void EncodeLine(double X1, double Y1, double X2, double Y2, TPen* Pen) override {
    Order += 'L';
    Lines.push_back(
        {GetCurrentPage(), X1, Y1, X2, Y2, Pen->GetColor(), Pen->GetWidth(), Pen->GetStyle()});
  }
  // A call without a brush is stored with clNone as its color, so tests need no separate null
  // case. The pen is read without such a check and has to be there.
  void EncodeRect(double X1, double Y1, double X2, double Y2, TPen* Pen, TBrush* Brush) override {
    Order += 'R';
    Rects.push_back({GetCurrentPage(), X1, Y1, X2, Y2, Pen->GetStyle(),
                     Brush != nullptr ? Brush->GetColor() : clNone});
  }
  void EncodeImage(TqdImageItem* AObject) override {
    Order += 'I';
    Images.push_back({GetCurrentPage(), AObject->GetX(), AObject->GetY(), AObject->GetWidth(),
                      AObject->GetHeight()});
  }
};
