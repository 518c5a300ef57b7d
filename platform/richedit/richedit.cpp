// The rich edit control: its content, its lines, and loading RTF or plain text into it.
// The page layout (FormatRange) is in richedit_layout.cpp.
#include <qd/richedit.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

#include <qd/graphics.h>
#include <qd/resourcelimits.h>
#include <qd/rtfreader.h>
#include <qd/screen.h>
#include "richedit_p.h"

namespace {

// Gives the document the platform's default font, which runs without a family or size of
// their own are drawn in.
void ApplyDefaultFont(QTextDocument& Document) {
  const TFont Default;
  QFont Font(ToQString(Default.GetName()));
  Font.setPointSize(Default.GetSize());
  Document.setDefaultFont(Font);
}

// Line breaks of a plain text as the block separators of a document.
QString AsParagraphs(const std::u16string& S) {
  QString Text = ToQString(S);
  Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Text.replace(QChar(u'\r'), QChar(u'\n'));
  return Text;
}

// Reads the rest of Stream, refusing more than the reader's limit: a file from its size, before
// reading, a pipe or a device once it has given that much.
std::vector<char> ReadRest(TStream* Stream) {
  if (Stream->HasKnownSize() && Stream->GetSize() - Stream->GetPosition() > int64_t(RtfMaxDataSize))
    RaiseError(EParserError(u"RTF data larger than 32 MiB"));
  std::vector<char> Data;
  constexpr int64_t Chunk = 64 * 1024;
  for (;;) {
    const size_t Used = Data.size();
    if (Used > RtfMaxDataSize) RaiseError(EParserError(u"RTF data larger than 32 MiB"));
    Data.resize(Used + Chunk);
    const int64_t Got = Stream->Read(Data.data() + Used, Chunk);
    Data.resize(Used + static_cast<size_t>(Got > 0 ? Got : 0));
    if (Got <= 0) return Data;
  }
}

}  // namespace

// =============================================================================================
// TRichEditStrings
// =============================================================================================

int32_t TRichEditStrings::GetCount() const {
  const QTextDocument* Document = FControl->GetDocument();
  return Document->isEmpty() ? 0 : Document->blockCount();
}

void TRichEditStrings::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount())
    RaiseError(EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")"));
}

std::u16string TRichEditStrings::Get(int32_t Index) const {
  CheckIndex(Index);
  return FromQString(FControl->GetDocument()->findBlockByNumber(Index).text());
}

void TRichEditStrings::Put(int32_t Index, const std::u16string& S) {
  CheckIndex(Index);
  const QTextBlock Block = FControl->GetDocument()->findBlockByNumber(Index);
  QTextCursor Cursor(Block);
  Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Cursor.insertText(AsParagraphs(S), QTextCharFormat());
}

void TRichEditStrings::Insert(int32_t Index, const std::u16string& S) {
  const int32_t Count = GetCount();
  if (Index < 0 || Index > Count)
    RaiseError(EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")"));
  QTextDocument* Document = FControl->GetDocument();
  if (Index < Count) {
    QTextCursor Cursor(Document->findBlockByNumber(Index));
    Cursor.insertText(AsParagraphs(S) + u'\n', QTextCharFormat());
    return;
  }
  QTextCursor Cursor(Document);
  Cursor.movePosition(QTextCursor::End);
  Cursor.insertText((Count > 0 ? QStringLiteral("\n") : QString()) + AsParagraphs(S),
                    QTextCharFormat());
}

void TRichEditStrings::Delete(int32_t Index) {
  CheckIndex(Index);
  QTextDocument* Document = FControl->GetDocument();
  const QTextBlock Block = Document->findBlockByNumber(Index);
  QTextCursor Cursor(Document);
  if (Block.next().isValid()) {
    Cursor.setPosition(Block.position());
    Cursor.setPosition(Block.next().position(), QTextCursor::KeepAnchor);
  } else {
    Cursor.setPosition(Block.position() > 0 ? Block.position() - 1 : 0);
    Cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  Cursor.removeSelectedText();
}

void TRichEditStrings::Clear() {
  FControl->GetDocument()->clear();
}

void TRichEditStrings::LoadFromFile(const std::u16string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TRichEditStrings::LoadFromStream(TStream* Stream) {
  const std::vector<char> Data = ReadRest(Stream);
  if (IsRtfData(Data.data(), Data.size())) {
    FControl->SetDocument(ReadRtf(Data.data(), Data.size()));
    return;
  }
  auto Document = std::make_unique<QTextDocument>();
  const std::u16string Text =
      TextFromBytes(Data.data(), static_cast<int64_t>(Data.size()), /*AnsiFallback=*/true);
  QString Paragraphs = AsParagraphs(Text);
  if (Paragraphs.endsWith(u'\n')) Paragraphs.chop(1);  // a final line break ends the last line
  if (Paragraphs.count(u'\n') + 1 > GetResourceLimit(rlRtfParagraphs)) RaiseTooManyParagraphs();
  QTextCursor(Document.get()).insertText(Paragraphs);
  FControl->SetDocument(std::move(Document));
}

// =============================================================================================
// TRichEdit
// =============================================================================================

TRichEdit::TRichEdit(TComponent* AOwner)
    : TComponent(AOwner), FLines(std::make_unique<TRichEditStrings>(this)) {
  EnsureGuiApplication();
  SetDocument(std::make_unique<QTextDocument>());
}

TRichEdit::~TRichEdit() {
  // The cache goes before the document; the document must not reach it while it is freed.
  QObject::disconnect(FDocument.get(), nullptr, nullptr, nullptr);
}

void TRichEdit::SetDocument(std::unique_ptr<QTextDocument> Document) {
  ApplyDefaultFont(*Document);
  FRuns.reset();
  QObject::connect(Document.get(), &QTextDocument::contentsChanged, [this] { FRuns.reset(); });
  FDocument = std::move(Document);
}

int32_t TRichEdit::GetTextLength() const { return FDocument->characterCount() - 1; }
