// Word wrapping: the text of text boxes, paragraphs and table cells is broken into lines that
// fit a width, in a font, once, when it is recorded.
#include <qd/engine.h>
#include <qd/qdConsts3.h>

namespace {

bool IsLineEnd(char16_t C) { return C == CR || C == LF; }

bool IsBreak(char16_t C) { return C == u' ' || C == CR || C == LF || C == NUL; }

bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }
bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }

// Whether a piece of Length code units from Start would end between the two halves of a
// surrogate pair.
bool EndsInsidePair(const std::u16string& Text, size_t Start, size_t Length) {
  const size_t End = Start + Length;
  return Length > 0 && End < Text.size() && IsHighSurrogate(Text[End - 1]) &&
         IsLowSurrogate(Text[End]);
}

bool EndsWithLineBreak(const std::u16string& Line) {
  return Line.size() >= 2 && Line[Line.size() - 2] == CR && Line.back() == LF;
}

}  // namespace

double TqdCustomDocumentEngine::LineHeight(TFont* AFont) { return TextSize(u"W", AFont).cy; }

int32_t TqdCustomDocumentEngine::WrapTextIntoLines(const std::u16string& Text, double Width,
                                                   double FirstLineWidth, TWideStrings* Lines,
                                                   bool AutoResize, TFont* AFont) {
  int32_t Result = qdRound(Width);
  auto DropEmptyLastLine = [Lines] {
    if (Lines->Count() > 0 && Lines->Get(Lines->Count() - 1).empty())
      Lines->Delete(Lines->Count() - 1);
  };
  if (AutoResize) {
    Lines->Clear();
    Lines->Add(Text);
    Result = qdRound(TextSize(Text + u" ", AFont).cx + 2.0 * FPen->GetWidth());
    DropEmptyLastLine();
    return Result;
  }
  if (Width <= 0) return Result;

  auto Measure = [this, AFont](const std::u16string& S) { return TextSize(S, AFont).cx; };
  auto AppendToLastLine = [Lines](const std::u16string& S) {
    if (Lines->Count() == 0)
      Lines->Add(S);
    else
      Lines->Put(Lines->Count() - 1, Lines->Get(Lines->Count() - 1) + S);
  };

  // New text continues the last line; a line that ends in a hard break is finished, so the
  // text starts the next one.
  if (Lines->Count() > 0 && EndsWithLineBreak(Lines->Get(Lines->Count() - 1))) Lines->Add(u"");
  double LineWidth = Lines->Count() > 1 ? Width : FirstLineWidth;
  if (Lines->Count() >= 1) LineWidth -= Measure(Lines->Get(Lines->Count() - 1));

  // Positions count from 1: LastWordPosn is the position just before the current word.
  const size_t Length = Text.size();
  size_t LastWordPosn = 0;
  bool Flag = false;
  for (size_t I = 1; I <= Length; ++I) {
    const char16_t C = Text[I - 1];
    // The second character of a CR LF pair, or a line end right after a blank, is skipped,
    // also at the end of the text (a trailing hard break leaves no line of its own).
    const bool SkippedLineEnd = Flag && IsLineEnd(C);
    const bool ClosesWord = (I == Length && !SkippedLineEnd) || (!Flag && IsBreak(C));
    if (!ClosesWord) {
      if (IsLineEnd(C)) LastWordPosn = I;
      Flag = false;
      continue;
    }
    // The word runs through I and keeps a trailing blank, but not a line end.
    auto WordFrom = [&](size_t Posn) {
      const size_t End = IsLineEnd(C) ? I - 1 : I;
      return End > Posn ? Text.substr(Posn, End - Posn) : std::u16string();
    };
    std::u16string TempStr = WordFrom(LastWordPosn);
    int32_t WordLength = Measure(TempStr);
    if (WordLength <= LineWidth) {
      AppendToLastLine(TempStr);
      LineWidth -= WordLength;
    } else if (WordLength <= Width) {
      Lines->Add(TempStr);
      LineWidth = Width - WordLength;
    } else {
      // Wider than a whole line: cut into the longest pieces that fit, each on a line of its
      // own. Widths grow with the length of a piece, so the longest one that fits is found by
      // halving.
      bool NothingFits = false;
      do {
        const size_t Available = I - 1 > LastWordPosn ? I - 1 - LastWordPosn : 0;
        size_t Low = 0, High = Available;
        while (Low < High) {
          const size_t Mid = (Low + High + 1) / 2;
          if (Measure(Text.substr(LastWordPosn, Mid)) <= Width)
            Low = Mid;
          else
            High = Mid - 1;
        }
        if (EndsInsidePair(Text, LastWordPosn, Low)) --Low;
        if (Low == 0) {
          NothingFits = true;
          break;
        }
        Lines->Add(Text.substr(LastWordPosn, Low));
        LastWordPosn += Low;
        TempStr = WordFrom(LastWordPosn);
        WordLength = Measure(TempStr);
      } while (WordLength > Width);
      if (NothingFits) break;
      Lines->Add(TempStr);
      LineWidth = Width - WordLength;
    }
    if (IsLineEnd(C)) {
      AppendToLastLine(u"\r\n");
      Lines->Add(u"");
      LineWidth = Width;
    }
    LastWordPosn = I;
    Flag = true;
  }
  DropEmptyLastLine();
  return Result;
}
