// The RTF reader: a single pass over the bytes with a stack of group states. Every read is
// checked against the end of the data, the group stack and the tables are bounded, and the
// text produced is never longer than the data, so no input makes it run away.
#include <qd/rtfreader.h>

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <qd/resourcelimits.h>

namespace {

enum TDestination { dsText, dsSkip, dsFontTable, dsColorTable };

// The character format of RTF: what the group state carries for the text it holds.
struct TRtfCharFormat {
  int32_t Font = -1;  // number in the font table; -1: the document's default font
  int32_t HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int32_t Color = 0;  // index in the colour table; 0 is the automatic colour
  friend bool operator==(const TRtfCharFormat&, const TRtfCharFormat&) = default;
};

struct TGroupState {
  TRtfCharFormat Format;
  Qt::Alignment Alignment = Qt::AlignLeft;
  TDestination Destination = dsText;
  int32_t UnicodeSkip = 1;  // \ucN: fallback characters that follow each \uN
};

// Font sizes are kept to what the platform can realise: 1 to 1638 points.
constexpr int32_t MaxHalfPoints = 3276;
// A control word has at most this many letters and its parameter this many digits; longer
// ones are consumed and their excess ignored.
constexpr size_t MaxWordLetters = 32;
constexpr int MaxParamDigits = 10;
constexpr int MaxFontNameLength = 64;
constexpr int32_t MaxUnicodeSkip = 16;

// Destinations whose text is not part of the document.
constexpr std::string_view SkippedDestinations[] = {
    "stylesheet", "info", "pict", "object", "objdata", "header", "headerl", "headerr",
    "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "themedata",
    "colorschememapping", "datastore", "latentstyles", "listtable", "listoverridetable",
    "rsidtbl", "generator", "xmlnstbl", "filetbl", "revtbl", "pgdsctbl", "annotation", "atnid",
    "atnauthor", "xe", "tc", "txe", "nonshppict", "shppict", "template", "userprops"};

// Control words that stand for one character.
struct TSymbolWord {
  std::string_view Word;
  char16_t Char;
};
constexpr TSymbolWord SymbolWords[] = {
    {"tab", u'\t'},          {"cell", u'\t'},         {"line", u'\u2028'},
    {"emdash", u'\u2014'},   {"endash", u'\u2013'},   {"bullet", u'\u2022'},
    {"lquote", u'\u2018'},   {"rquote", u'\u2019'},   {"ldblquote", u'\u201C'},
    {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
    {"qmspace", u'\u2005'}};

bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

char16_t FromWindows1252(Byte B) {
  const std::u16string S = AnsiToWide(std::string(1, static_cast<char>(B)));
  return S.empty() ? u'?' : S[0];
}

class TRtfReader {
 public:
  TRtfReader(const char* Data, size_t Size, QTextDocument& Document)
      : FData(Data), FSize(Size), FCursor(&Document) {}

  void Read() {
    // One edit for the whole document and no undo history: each change would otherwise be
    // finished and recorded on its own, which for millions of paragraphs is minutes and
    // gigabytes.
    FCursor.document()->setUndoRedoEnabled(false);
    FCursor.beginEditBlock();
    while (FPos < FSize && !FFinished) {
      const char C = FData[FPos++];
      switch (C) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': ReadControl(); break;
        case '\r':
        case '\n':
        case '\0': break;
        case '\t': PutChar(u'\t'); break;
        default: PutByte(static_cast<Byte>(C)); break;
      }
    }
    if (!FFinished && !FStack.empty()) EndDocument();
    FCursor.endEditBlock();
  }

 private:
  TGroupState& State() { return FStack.back(); }

  // ----- groups -----------------------------------------------------------------------------

  void OpenGroup() {
    FSkipFallback = 0;
    if (FStack.empty()) {
      FStack.emplace_back();
    } else if (static_cast<int>(FStack.size()) >= RtfMaxGroupDepth) {
      ++FOverflow;
    } else {
      FStack.push_back(FStack.back());
    }
  }

  void CloseGroup() {
    FSkipFallback = 0;
    if (FOverflow > 0) {
      --FOverflow;
      return;
    }
    if (State().Destination == dsFontTable) CommitFont();
    if (FStack.size() == 1) EndDocument();
    FStack.pop_back();
    FFinished = FStack.empty();
  }

  // ----- control words and symbols ---------------------------------------------------------------

  void ReadControl() {
    if (FPos >= FSize) return;
    const char C = FData[FPos];
    if (!IsLetter(C)) {
      ++FPos;
      ReadSymbol(C);
      return;
    }
    const size_t Start = FPos;
    while (FPos < FSize && IsLetter(FData[FPos])) ++FPos;
    const std::string_view Word(FData + Start, std::min(FPos - Start, MaxWordLetters));
    bool HasParam = false;
    int64_t Param = 0;
    bool Negative = false;
    if (FPos + 1 < FSize && FData[FPos] == '-' && IsDigit(FData[FPos + 1])) {
      Negative = true;
      ++FPos;
    }
    for (int Digits = 0; FPos < FSize && IsDigit(FData[FPos]); ++FPos, ++Digits) {
      HasParam = true;
      if (Digits < MaxParamDigits) Param = Param * 10 + (FData[FPos] - '0');
    }
    if (FPos < FSize && FData[FPos] == ' ') ++FPos;
    if (Negative) Param = -Param;
    Param = std::clamp<int64_t>(Param, INT32_MIN, INT32_MAX);
    HandleWord(Word, HasParam, static_cast<int32_t>(Param));
  }

  void ReadSymbol(char C) {
    switch (C) {
      case '\\':
      case '{':
      case '}': PutChar(static_cast<char16_t>(C)); break;
      case '~': PutChar(u'\u00A0'); break;
      case '_': PutChar(u'\u2011'); break;
      case '\'': ReadHexByte(); break;
      case '*': State().Destination = dsSkip; break;
      case '\r':
      case '\n': HandleWord("par", false, 0); break;
      default: break;  // \- (optional hyphen), \| and unknown symbols
    }
  }

  void ReadHexByte() {
    int Value = 0;
    int Digits = 0;
    while (Digits < 2 && FPos < FSize && HexValue(FData[FPos]) >= 0) {
      Value = Value * 16 + HexValue(FData[FPos++]);
      ++Digits;
    }
    if (Digits == 2) PutByte(static_cast<Byte>(Value));
  }

  void HandleWord(std::string_view Word, bool HasParam, int32_t Param) {
    if (Word == "u") {
      // A signed 16-bit value, as RTF writes code units above 32767; anything else is no
      // character.
      const bool Valid = Param >= -32768 && Param <= 65535;
      PutChar(Valid ? static_cast<char16_t>(Param < 0 ? Param + 65536 : Param) : u'\uFFFD');
      FSkipFallback = State().UnicodeSkip;
      return;
    }
    FSkipFallback = 0;
    if (Word == "bin") {
      // Binary data of the given length follows; it is never text.
      FPos += std::min<size_t>(FSize - FPos, HasParam && Param > 0 ? Param : 0);
      return;
    }
    if (Word == "fonttbl") return SetDestination(dsFontTable);
    if (Word == "colortbl") return SetDestination(dsColorTable);
    for (const std::string_view Skipped : SkippedDestinations)
      if (Word == Skipped) return SetDestination(dsSkip);
    switch (State().Destination) {
      case dsSkip: return;
      case dsFontTable: return HandleFontTableWord(Word, HasParam, Param);
      case dsColorTable: return HandleColorTableWord(Word, Param);
      case dsText: break;
    }
    if (Word == "par" || Word == "sect" || Word == "page" || Word == "row") return EndParagraph();
    for (const TSymbolWord& Symbol : SymbolWords)
      if (Word == Symbol.Word) return PutChar(Symbol.Char);
    if (Word == "deff" && HasParam) FDefaultFont = Param;
    if (FOverflow > 0) return;  // formatting of groups beyond the depth limit is ignored
    HandleFormatWord(Word, HasParam, Param);
  }

  void HandleFormatWord(std::string_view Word, bool HasParam, int32_t Param) {
    TGroupState& S = State();
    const bool On = !HasParam || Param != 0;
    if (Word == "b") S.Format.Bold = On;
    else if (Word == "i") S.Format.Italic = On;
    else if (Word == "ul" || Word == "uld" || Word == "uldb" || Word == "ulw" || Word == "uldash")
      S.Format.Underline = On;
    else if (Word == "ulnone") S.Format.Underline = false;
    else if (Word == "strike" || Word == "striked") S.Format.StrikeOut = On;
    else if (Word == "fs" && HasParam) S.Format.HalfPoints = std::clamp(Param, 2, MaxHalfPoints);
    else if (Word == "cf") S.Format.Color = std::max(Param, 0);
    else if (Word == "f" && HasParam) S.Format.Font = Param;
    else if (Word == "plain") S.Format = TRtfCharFormat();
    else if (Word == "pard" || Word == "ql" || Word == "qj") S.Alignment = Qt::AlignLeft;
    else if (Word == "qc") S.Alignment = Qt::AlignHCenter;
    else if (Word == "qr") S.Alignment = Qt::AlignRight;
    else if (Word == "uc") S.UnicodeSkip = std::clamp(Param, 0, MaxUnicodeSkip);
  }

  void SetDestination(TDestination Destination) {
    if (State().Destination != dsSkip) State().Destination = Destination;
  }

  // ----- font and colour tables ------------------------------------------------------------

  void HandleFontTableWord(std::string_view Word, bool HasParam, int32_t Param) {
    if (Word != "f" || !HasParam) return;
    CommitFont();
    FFontEntry = Param;
  }

  void CommitFont() {
    const QString Name = FFontName.trimmed();
    if (FFontEntry != NoEntry && !Name.isEmpty() &&
        (FFonts.size() < RtfMaxTableEntries || FFonts.contains(FFontEntry))) {
      FFonts[FFontEntry] = Name;
      FLastFormat.reset();  // a format made before may name this entry
    }
    FFontEntry = NoEntry;
    FFontName.clear();
  }

  void HandleColorTableWord(std::string_view Word, int32_t Param) {
    const int Value = std::clamp(Param, 0, 255);
    if (Word == "red") FColor.setRed(Value);
    else if (Word == "green") FColor.setGreen(Value);
    else if (Word == "blue") FColor.setBlue(Value);
    else return;
    FColorDefined = true;
  }

  void CommitColor() {
    if (FColors.size() < RtfMaxTableEntries) FColors.push_back(FColorDefined ? FColor : QColor());
    FLastFormat.reset();
    FColor = QColor(0, 0, 0);
    FColorDefined = false;
  }

  // ----- text ----------------------------------------------------------------------------------

  void PutByte(Byte B) { PutChar(B < 0x80 ? static_cast<char16_t>(B) : FromWindows1252(B)); }

  void PutChar(char16_t C) {
    if (FSkipFallback > 0) {
      --FSkipFallback;
      return;
    }
    switch (State().Destination) {
      case dsSkip: return;
      case dsFontTable:
        if (C == u';') CommitFont();
        else if (FFontName.size() < MaxFontNameLength) FFontName.append(QChar(C));
        return;
      case dsColorTable:
        if (C == u';') CommitColor();
        return;
      case dsText: break;
    }
    if (!FRun.isEmpty() && !(State().Format == FRunFormat)) FlushRun();
    if (FRun.isEmpty()) FRunFormat = State().Format;
    FRun.append(QChar(C));
    FEndedWithParagraph = false;
  }

  // The character format of F, made once for each run of equal formats.
  const QTextCharFormat& ToCharFormat(const TRtfCharFormat& F) {
    if (!FLastFormat || *FLastFormat != F) {
      FLastFormat = F;
      FLastCharFormat = MakeCharFormat(F);
    }
    return FLastCharFormat;
  }

  QTextCharFormat MakeCharFormat(const TRtfCharFormat& F) const {
    QTextCharFormat Format;
    const auto Font = FFonts.find(F.Font >= 0 ? F.Font : FDefaultFont);
    if (Font != FFonts.end()) Format.setFontFamilies({Font->second});
    Format.setFontPointSize(F.HalfPoints / 2.0);
    Format.setFontWeight(F.Bold ? QFont::Bold : QFont::Normal);
    Format.setFontItalic(F.Italic);
    Format.setFontUnderline(F.Underline);
    Format.setFontStrikeOut(F.StrikeOut);
    if (F.Color > 0 && F.Color < static_cast<int32_t>(FColors.size()) && FColors[F.Color].isValid())
      Format.setForeground(FColors[F.Color]);
    return Format;
  }

  void FlushRun() {
    if (FRun.isEmpty()) return;
    FCursor.insertText(FRun, ToCharFormat(FRunFormat));
    FRun.clear();
  }

  static QTextBlockFormat BlockFormatOf(Qt::Alignment Alignment) {
    QTextBlockFormat Block;
    Block.setAlignment(Alignment);
    return Block;
  }

  // A paragraph takes the alignment in effect where it ends; each new one starts with the
  // alignment in effect where it begins, so that most need no change at their end.
  void ApplyAlignment() {
    if (!FAligned || FCursor.blockFormat().alignment() != State().Alignment)
      FCursor.setBlockFormat(BlockFormatOf(State().Alignment));
    FAligned = true;
  }

  void EndParagraph() {
    // Every paragraph ended is one of the document's, whatever follows.
    if (++FParagraphs > FMaxParagraphs) RaiseTooManyParagraphs();
    FlushRun();
    ApplyAlignment();
    FCursor.insertBlock(BlockFormatOf(State().Alignment), ToCharFormat(State().Format));
    FEndedWithParagraph = true;
  }

  // Ends the document where the outer group closes or the data ends: the last paragraph gets
  // the alignment in effect there, and the empty paragraph that a final \par opened is removed.
  void EndDocument() {
    if (!FEndedWithParagraph && FParagraphs + 1 > FMaxParagraphs) RaiseTooManyParagraphs();
    FlushRun();
    if (FEndedWithParagraph) FCursor.deletePreviousChar();
    else ApplyAlignment();
  }

  static constexpr int32_t NoEntry = INT32_MIN;

  const char* FData;
  size_t FSize;
  size_t FPos = 0;
  bool FFinished = false;
  std::vector<TGroupState> FStack;
  int FOverflow = 0;          // groups open beyond the depth limit
  int32_t FSkipFallback = 0;  // fallback characters of the last \uN still to skip
  std::map<int32_t, QString> FFonts;
  int32_t FDefaultFont = 0;
  int32_t FFontEntry = NoEntry;
  QString FFontName;
  std::vector<QColor> FColors;
  QColor FColor{0, 0, 0};
  bool FColorDefined = false;
  QTextCursor FCursor;
  QString FRun;
  TRtfCharFormat FRunFormat;
  std::optional<TRtfCharFormat> FLastFormat;
  QTextCharFormat FLastCharFormat;
  bool FAligned = false;  // the first paragraph's format is the document's own until set
  bool FEndedWithParagraph = false;
  int64_t FParagraphs = 0;  // paragraphs ended so far
  const int64_t FMaxParagraphs = GetResourceLimit(rlRtfParagraphs);
};

}  // namespace

void RaiseTooManyParagraphs() {
  const int64_t Limit = GetResourceLimit(rlRtfParagraphs);
  RaiseError(EParserError(
      LimitMessage(rlRtfParagraphs, u"the text goes on past " + IntToStr(Limit) + u" paragraphs")));
}

bool IsRtfData(const char* Data, size_t Size) {
  return Size >= 5 && std::memcmp(Data, "{\\rtf", 5) == 0;
}

std::unique_ptr<QTextDocument> ReadRtf(const char* Data, size_t Size) {
  if (Size > RtfMaxDataSize) RaiseError(EParserError(u"RTF data larger than 32 MiB"));
  if (!IsRtfData(Data, Size)) RaiseError(EParserError(u"Not RTF data"));
  auto Document = std::make_unique<QTextDocument>();
  TRtfReader(Data, Size, *Document).Read();
  return Document;
}
