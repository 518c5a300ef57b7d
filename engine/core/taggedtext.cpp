// Tagged text: a line with HTML-like style tags recorded as a row of text items, one per
// segment, each in the style of the engine font that the tags before it give.
#include <qd/engine.h>
#include <qd/items.h>
#include <qd/qdUtils3.h>

namespace {

// Points per unit of the units that are not pixels.
double PointsPerUnit(TqdUnitType Unit) {
  switch (Unit) {
    case muInches: return 72.0;
    case muMM: return 2.83464;
    case muTwips: return 0.05;
    case muPoints: return 1.0;
    case muPixels: return 1.0;
  }
  return 1.0;
}

struct TStyleTag {
  const char16_t* Open;
  const char16_t* Close;
  TFontStyle Style;
};
constexpr TStyleTag StyleTags[] = {{u"<B>", u"</B>", fsBold},
                                   {u"<I>", u"</I>", fsItalic},
                                   {u"<U>", u"</U>", fsUnderline},
                                   {u"<S>", u"</S>", fsStrikeOut}};

// The styles a tag switched on, and switching them on and off in the engine's font.
class TTagStyles {
 public:
  explicit TTagStyles(TFont* Font) : FFont(Font) {}

  void Apply(const std::u16string& Tag) {
    for (const TStyleTag& T : StyleTags) {
      if (SameText(Tag, T.Open)) return Set(T.Style, true);
      if (SameText(Tag, T.Close)) return Set(T.Style, false);
    }
  }

  // Switches off every style that a tag switched on and no tag switched off.
  void SwitchOff() {
    for (const TStyleTag& T : StyleTags)
      if (FOn.Contains(T.Style)) Set(T.Style, false);
  }

 private:
  void Set(TFontStyle Style, bool On) {
    TFontStyles Styles = FFont->GetStyle();
    if (On) {
      Styles.Include(Style);
      FOn.Include(Style);
    } else {
      Styles.Exclude(Style);
      FOn.Exclude(Style);
    }
    FFont->SetStyle(Styles);
  }

  TFont* FFont;
  TFontStyles FOn;
};

}  // namespace

void TqdCustomDocumentEngine::HTMLTextOut(double X, double Y, const std::u16string& HTMLStr) {
  FNoSorting = false;
  const TqdUnitType muCurr = FMeasurementUnit;
  // Pixel positions are native positions at the input resolution; every other unit is brought
  // to points and then to screen pixels, which are native already.
  double NativeX, NativeY;
  if (muCurr == muPixels) {
    NativeX = NativeXPos(X);
    NativeY = NativeYPos(Y);
  } else {
    NativeX = PointsToPixels(X * PointsPerUnit(muCurr));
    NativeY = PointsToPixels(Y * PointsPerUnit(muCurr));
  }
  SetMeasurementUnit(muPixels);
  TTagStyles Styles(FFont.get());
  struct TRestore {
    TqdCustomDocumentEngine* Engine;
    TqdUnitType Unit;
    TTagStyles& Styles;
    ~TRestore() {
      Styles.SwitchOff();
      Engine->SetMeasurementUnit(Unit);
    }
  } Restore{this, muCurr, Styles};

  double PenX = NativeX + FBandRect.Left;
  const double PenY = NativeY + FBandRect.Top;
  std::u16string LText;
  bool LSlash = false;
  const size_t Length = HTMLStr.size();
  // A "<" or ">" right after a single slash is escaped: the slash before it did not pair.
  const auto Escaped = [&](size_t LK) { return LK > 0 && HTMLStr[LK - 1] == u'/' && !LSlash; };
  size_t LK = 0;
  while (LK < Length) {
    const char16_t C = HTMLStr[LK];
    if (C == u'/') {
      LSlash = LK + 1 < Length && HTMLStr[LK + 1] == u'/';
      if (LSlash) LText += u'/';
      LK += LSlash ? 2 : 1;
    } else if (C == u'<' && !Escaped(LK)) {
      PrintText(LText, PenX, PenY);
      LText.clear();
      size_t End = LK;
      while (End < Length && HTMLStr[End] != u'>' && HTMLStr[End] != u' ') ++End;
      if (End < Length && HTMLStr[End] == u'>') {
        Styles.Apply(HTMLStr.substr(LK, End + 1 - LK));
        LK = End + 1;
      } else {
        ++LK;  // no tag: the "<" is dropped and what follows is read as text
      }
    } else {
      if ((C != u'<' && C != u'>') || Escaped(LK)) LText += C;
      ++LK;
    }
  }
  PrintText(LText, PenX, PenY);
}

void TqdCustomDocumentEngine::PrintText(const std::u16string& Segment, double& X, double Y) {
  if (!CanRecordText()) return;
  TqdTextItem* Item = RecordNativeTextItem(X, Y, Segment);
  if (Item == nullptr) return;
  AddDocumentItem(Item);
  X += TextSize(Segment, FFont.get()).cx;
}
