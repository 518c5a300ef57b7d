// The page layout of the rich edit control (EM_FORMATRANGE): paragraphs broken into lines at
// blanks, lines placed from the top of the rectangle while whole lines fit, and each run drawn
// in its font and colour through the device-context calls, so that the same layout lands on
// a raster page and in a metafile alike. Lengths are logical units of the device context,
// which the layout takes to be its pixels (MM_TEXT), at the context's LOGPIXELSX/Y.
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <qd/fonts.h>
#include <qd/graphics.h>
#include <qd/richedit.h>
#include "richedit_p.h"

namespace {

constexpr int TwipsPerInch = 1440;
// Default tab stops every half inch from the left edge of the rectangle.
constexpr int TabStopsPerInch = 2;
// Characters of a paragraph are read in pieces of this size, as far as the page needs them.
constexpr int32_t ReadAhead = 256;

bool IsLineBreak(char16_t C) { return C == u'\u2028' || C == u'\v'; }
bool IsBlank(char16_t C) { return C == u' ' || C == u'\t'; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }
bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }

LONG TwipsToPixels(LONG Twips, int PixelsPerInch) {
  const double Pixels = std::nearbyint(static_cast<double>(Twips) * PixelsPerInch / TwipsPerInch);
  return static_cast<LONG>(std::clamp(Pixels, -1073741824.0, 1073741824.0));
}

// A font and colour of the text, realised once per layout.
struct TStyle {
  LOGFONTW Log;
  COLORREF Color = 0;
  std::shared_ptr<const TResolvedFont> Font;
  int Ascent = 0;
  int Descent = 0;
  HFONT Handle = nullptr;  // made when the style is first drawn
};

// One character of a paragraph with its style and advance.
struct TLaidChar {
  char16_t C = 0;
  int Style = 0;
  int Advance = 0;
};

// A line of the paragraph being laid out: characters [First, Last) of the paragraph buffer.
struct TLine {
  size_t First = 0;
  size_t Last = 0;
  int Width = 0;  // without blanks at the end
  int Ascent = 0;
  int Descent = 0;
};

class TPageLayout {
 public:
  TPageLayout(const QTextDocument& Document, TParagraphRuns& Runs, HDC DC, const RECT& Twips,
              bool Render)
      : FDocument(Document), FRuns(Runs), FDC(DC), FRender(Render) {
    FPixelsPerInchX = std::max(1, GetDeviceCaps(DC, LOGPIXELSX));
    FPixelsPerInchY = std::max(1, GetDeviceCaps(DC, LOGPIXELSY));
    FRect = Rect(TwipsToPixels(Twips.Left, FPixelsPerInchX), TwipsToPixels(Twips.Top, FPixelsPerInchY),
                 TwipsToPixels(Twips.Right, FPixelsPerInchX),
                 TwipsToPixels(Twips.Bottom, FPixelsPerInchY));
    FTabWidth = std::max(1, FPixelsPerInchX / TabStopsPerInch);
  }

  ~TPageLayout() {
    for (TStyle& Style : FStyles)
      if (Style.Handle != nullptr) DeleteObject(Style.Handle);
  }

  // Lays out [Start, End) as far as whole lines fit; returns the first position not laid out.
  int32_t Run(int32_t Start, int32_t End) {
    if (FRender) BeginDrawing();
    const int32_t Result = Place(Start, End);
    if (FRender) RestoreDC(FDC, -1);
    return Result;
  }

 private:
  int32_t Place(int32_t Start, int32_t End) {
    int32_t Pos = Start;
    FY = FRect.Top;
    for (QTextBlock Block = FDocument.findBlock(Start); Block.isValid() && Pos < End;
         Block = Block.next()) {
      const int32_t BlockEnd = Block.position() + Block.length() - 1;  // its paragraph break
      const int32_t Stop = std::min(BlockEnd, End);
      BeginParagraph(Block, Pos, Stop);
      const Qt::Alignment Alignment = Block.blockFormat().alignment();
      size_t Next = 0;
      do {
        const TLine Line = NextLine(Next, StyleOf(Block.charFormat()));
        if (FY + Line.Ascent + Line.Descent > FRect.Bottom) return Pos + static_cast<int32_t>(Line.First);
        if (FRender) DrawLine(Line, Alignment);
        FY += Line.Ascent + Line.Descent;
        Next = Line.Last;
      } while (Available(Next));
      Pos = Stop;
      if (Pos == BlockEnd && Pos < End) ++Pos;  // the paragraph break is laid out with it
    }
    return std::min(Pos, End);
  }

  // ----- styles ------------------------------------------------------------------------------

  int StyleOf(const QTextCharFormat& Format) {
    const QFont Default = FDocument.defaultFont();
    const QStringList Families = Format.fontFamilies().toStringList();
    const QString Family = Families.isEmpty() ? Default.family() : Families.first();
    const double Points = Format.hasProperty(QTextFormat::FontPointSize) ? Format.fontPointSize()
                                                                         : Default.pointSizeF();
    const LONG Height = -static_cast<LONG>(std::nearbyint(Points * FPixelsPerInchY / 72.0));
    const LONG Weight = Format.hasProperty(QTextFormat::FontWeight) ? Format.fontWeight() : FW_NORMAL;
    const COLORREF Color = Format.hasProperty(QTextFormat::ForegroundBrush)
                               ? RGB(Format.foreground().color().red(),
                                     Format.foreground().color().green(),
                                     Format.foreground().color().blue())
                               : ColorToRGB(clWindowText);
    const auto Key = std::make_tuple(Family, Height, Weight, Format.fontItalic(),
                                     Format.fontUnderline(), Format.fontStrikeOut(), Color);
    const auto Found = FStyleIndex.find(Key);
    if (Found != FStyleIndex.end()) return Found->second;

    TStyle Style;
    Style.Log.lfHeight = std::min<LONG>(Height, -1);
    Style.Log.lfWeight = Weight;
    Style.Log.lfItalic = Format.fontItalic() ? 1 : 0;
    Style.Log.lfUnderline = Format.fontUnderline() ? 1 : 0;
    Style.Log.lfStrikeOut = Format.fontStrikeOut() ? 1 : 0;
    Style.Log.lfCharSet = DEFAULT_CHARSET;
    const std::u16string Face = FromQString(Family).substr(0, LF_FACESIZE - 1);
    std::copy(Face.begin(), Face.end(), Style.Log.lfFaceName);
    Style.Color = Color;
    Style.Font = TResolvedFont::Resolve(Style.Log);
    Style.Ascent = Style.Font->RoundedAscent();
    Style.Descent = Style.Font->RoundedDescent();
    FStyles.push_back(std::move(Style));
    const int Index = static_cast<int>(FStyles.size()) - 1;
    FStyleIndex.emplace(Key, Index);
    return Index;
  }

  // ----- paragraphs and lines --------------------------------------------------------------

  // Starts reading the characters [From, To) of Block; Available reads them as needed.
  void BeginParagraph(const QTextBlock& Block, int32_t From, int32_t To) {
    if (FRuns.BlockPosition != Block.position()) {
      FRuns = TParagraphRuns{Block.position(), {}, {}};
      for (QTextBlock::iterator It = Block.begin(); !It.atEnd(); ++It) {
        FRuns.Starts.push_back(It.fragment().position());
        FRuns.Formats.push_back(It.fragment().charFormat());
      }
    }
    FChars.clear();
    FReadPos = From;
    FReadEnd = To;
  }

  // Whether the paragraph has a character at Index (counted from where it was begun), reading
  // the next piece of it when needed.
  bool Available(size_t Index) {
    while (Index >= FChars.size() && FReadPos < FReadEnd) ReadPiece();
    return Index < FChars.size();
  }

  // Reads up to ReadAhead characters (not splitting a surrogate pair), run by run.
  void ReadPiece() {
    int32_t End = std::min(FReadEnd, FReadPos + ReadAhead);
    if (End < FReadEnd && IsHighSurrogate(FDocument.characterAt(End - 1).unicode())) ++End;
    while (FReadPos < End) {
      const auto Run = std::upper_bound(FRuns.Starts.begin(), FRuns.Starts.end(), FReadPos) - 1;
      const size_t RunIndex = static_cast<size_t>(Run - FRuns.Starts.begin());
      const int32_t RunEnd = RunIndex + 1 < FRuns.Starts.size() ? FRuns.Starts[RunIndex + 1] : End;
      const int32_t Last = std::min(End, RunEnd);
      std::u16string Text;
      for (int32_t P = FReadPos; P < Last; ++P) Text.push_back(FDocument.characterAt(P).unicode());
      const int Style = StyleOf(FRuns.Formats[RunIndex]);
      const std::vector<int> Advances =
          FStyles[static_cast<size_t>(Style)].Font->Advances(Text.data(), static_cast<int>(Text.size()));
      for (size_t I = 0; I < Text.size(); ++I) FChars.push_back(TLaidChar{Text[I], Style, Advances[I]});
      FReadPos = Last;
    }
  }

  int TabAdvance(int X) const { return (X / FTabWidth + 1) * FTabWidth - X; }

  // The line that starts at character First: as many characters as fit the width, broken after
  // the last blank that fits (or before the first character that does not, when there is no
  // blank); blanks at its end may run past the edge. An empty paragraph gives one empty line
  // in its paragraph mark's style.
  TLine NextLine(size_t First, int MarkStyle) {
    const int Width = FRect.Right - FRect.Left;
    TLine Line{First, First, 0, 0, 0};
    size_t BreakAfterBlank = First;
    int X = 0;
    size_t I = First;
    for (; Available(I); ++I) {
      const TLaidChar& Ch = FChars[I];
      if (IsLineBreak(Ch.C)) {
        ++I;
        break;
      }
      const int Advance = Ch.C == u'\t' ? TabAdvance(X) : Ch.Advance;
      if (X + Advance > Width && I > First && !IsBlank(Ch.C)) {
        if (BreakAfterBlank > First) I = BreakAfterBlank;
        else if (IsLowSurrogate(Ch.C) && I - 1 > First) --I;
        break;
      }
      X += Advance;
      if (IsBlank(Ch.C)) BreakAfterBlank = I + 1;
    }
    Line.Last = I;
    int Ink = 0;
    X = 0;
    for (size_t J = First; J < Line.Last; ++J) {
      const TLaidChar& Ch = FChars[J];
      const TStyle& Style = FStyles[static_cast<size_t>(Ch.Style)];
      Line.Ascent = std::max(Line.Ascent, Style.Ascent);
      Line.Descent = std::max(Line.Descent, Style.Descent);
      if (IsLineBreak(Ch.C)) continue;
      X += Ch.C == u'\t' ? TabAdvance(X) : Ch.Advance;
      if (!IsBlank(Ch.C)) Ink = X;
    }
    Line.Width = Ink;
    if (Line.Ascent + Line.Descent == 0) {
      Line.Ascent = FStyles[static_cast<size_t>(MarkStyle)].Ascent;
      Line.Descent = FStyles[static_cast<size_t>(MarkStyle)].Descent;
    }
    return Line;
  }

  // ----- drawing -----------------------------------------------------------------------------

  void BeginDrawing() {
    SaveDC(FDC);
    IntersectClipRect(FDC, FRect.Left, FRect.Top, FRect.Right, FRect.Bottom);
    SetBkMode(FDC, TRANSPARENT);
    // Transparent text has no background; the window colour says so to readers of the records
    // that look at the colour alone (a converter that turns text into document items).
    SetBkColor(FDC, ColorToRGB(clWindow));
    SetTextAlign(FDC, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  }

  void DrawLine(const TLine& Line, Qt::Alignment Alignment) {
    const int Room = FRect.Right - FRect.Left - Line.Width;
    int X = 0;
    if (Alignment & Qt::AlignHCenter) X = std::max(0, Room / 2);
    else if (Alignment & Qt::AlignRight) X = std::max(0, Room);
    const int Baseline = FY + Line.Ascent;
    size_t I = Line.First;
    while (I < Line.Last) {
      const TLaidChar& Ch = FChars[I];
      if (Ch.C == u'\t' || IsLineBreak(Ch.C)) {
        if (Ch.C == u'\t') X += TabAdvance(X);
        ++I;
        continue;
      }
      size_t J = I;
      int RunWidth = 0;
      std::u16string Text;
      while (J < Line.Last && FChars[J].Style == Ch.Style && FChars[J].C != u'\t' &&
             !IsLineBreak(FChars[J].C)) {
        Text.push_back(FChars[J].C);
        RunWidth += FChars[J].Advance;
        ++J;
      }
      DrawRun(FStyles[static_cast<size_t>(Ch.Style)], FRect.Left + X, Baseline, Text);
      X += RunWidth;
      I = J;
    }
  }

  void DrawRun(TStyle& Style, int X, int Baseline, const std::u16string& Text) {
    if (Style.Handle == nullptr) Style.Handle = CreateFontIndirectW(&Style.Log);
    SelectObject(FDC, Style.Handle);
    SetTextColor(FDC, Style.Color);
    ExtTextOutW(FDC, X, Baseline, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
  }

  const QTextDocument& FDocument;
  TParagraphRuns& FRuns;
  HDC FDC;
  bool FRender;
  int FPixelsPerInchX = 96;
  int FPixelsPerInchY = 96;
  RECT FRect;
  int FTabWidth = 48;
  int FY = 0;
  std::vector<TStyle> FStyles;
  std::map<std::tuple<QString, LONG, LONG, bool, bool, bool, COLORREF>, int> FStyleIndex;
  std::vector<TLaidChar> FChars;  // the characters read of the paragraph, from its start here
  int32_t FReadPos = 0;
  int32_t FReadEnd = 0;
};

}  // namespace

int32_t TRichEdit::FormatRange(const FORMATRANGE* Range, bool Render) {
  if (Range == nullptr) {
    FRuns.reset();
    return 0;
  }
  const int32_t Length = GetTextLength();
  const CHARRANGE& Chars = Range->chrg;
  if (Range->hdc == nullptr || Chars.cpMin < 0 || Chars.cpMin > Length) return -1;
  if (Chars.cpMax != -1 && Chars.cpMax < Chars.cpMin) return -1;
  const int32_t End = Chars.cpMax == -1 ? Length : std::min(Chars.cpMax, Length);
  if (Chars.cpMin == End) return End;
  if (!FRuns) FRuns = std::make_unique<TParagraphRuns>();
  return TPageLayout(*FDocument, *FRuns, Range->hdc, Range->rc, Render).Run(Chars.cpMin, End);
}
