// The incremental update that gives a PDF file its document info.
#include "pdfdocinfo.h"

#include <QRegularExpression>

namespace {

// A text string of the info dictionary: UTF-16 big-endian with its byte-order mark, in hex.
QByteArray TextString(const std::u16string& Text) {
  // Each UTF-16 unit becomes four hex digits, so surrogate pairs pass through unchanged and
  // parentheses or backslashes need no escaping: "A(" gives <FEFF00410028>.
  QByteArray Hex = "<FEFF";
  for (char16_t C : Text) Hex += QByteArray::number(static_cast<uint>(C), 16).rightJustified(4, '0').toUpper();
  return Hex + ">";
}

// The entries of the old info dictionary that the new one keeps: the producer and the dates.
QByteArray KeptEntries(const QByteArray& Pdf, int InfoObject) {
  // The word boundary keeps a search for object 2 from matching inside "12 0 obj"; the lazy group
  // ends at the first ">>" that endobj follows.
  const QRegularExpression Object(QStringLiteral("\\b%1 0 obj\\s*<<(.*?)>>\\s*endobj").arg(InfoObject),
                                  QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch M = Object.match(QString::fromLatin1(Pdf));
  if (!M.hasMatch()) return {};
  QByteArray Kept;
  const QRegularExpression Entry(QStringLiteral("/(Producer|CreationDate|ModDate)\\s*(\\([^)]*\\)|<[0-9A-Fa-f]*>)"));
  for (auto It = Entry.globalMatch(M.captured(1)); It.hasNext();) Kept += It.next().captured(0).toLatin1() + "\n";
  return Kept;
}

}  // namespace

std::vector<Byte> WithDocumentInfo(const QByteArray& Pdf, const TPdfDocumentInfo& Info) {
  std::vector<Byte> Result(Pdf.begin(), Pdf.end());
  // Latin-1 turns each byte into exactly one character, so binary streams in the file cannot break
  // the conversion.
  const QString Text = QString::fromLatin1(Pdf);
  // The last trailer is taken because a file with earlier updates has several, and the newest one
  // is in force.
  const qsizetype TrailerAt = Text.lastIndexOf(QStringLiteral("trailer"));
  if (TrailerAt < 0) return Result;
  const QString Trailer = Text.mid(TrailerAt);
  const QRegularExpressionMatch Size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(Trailer);
  const QRegularExpressionMatch Root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(Trailer);
  const QRegularExpressionMatch Start = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(Trailer);
  if (!Size.hasMatch() || !Root.hasMatch() || !Start.hasMatch()) return Result;
  const QRegularExpressionMatch OldInfo = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R")).match(Trailer);

  // Size is one above the highest object number, so it is the first free one: with /Size 12 the
  // new dictionary becomes object 12 and the new trailer says 13.
  const int Object = Size.captured(1).toInt();
  QByteArray Update = "\n";
  // Taken before the object is appended and counting the leading newline: after a 5000-byte Pdf
  // the object starts at 5001.
  const qsizetype ObjectAt = Pdf.size() + Update.size();
  Update += QByteArray::number(Object) + " 0 obj\n<<\n";
  const auto Add = [&Update](const char* Key, const std::u16string& Value) {
    if (!Value.empty()) Update += QByteArray("/") + Key + " " + TextString(Value) + "\n";
  };
  Add("Title", Info.Title);
  Add("Author", Info.Author);
  Add("Subject", Info.Subject);
  Add("Keywords", Info.Keywords);
  Add("Creator", Info.Creator);
  // The kept keys are ones Add never writes, so no key appears twice.
  if (OldInfo.hasMatch()) Update += KeptEntries(Pdf, OldInfo.captured(1).toInt());
  Update += ">>\nendobj\n";
  const qsizetype XrefAt = Pdf.size() + Update.size();
  // Cross-reference entries are exactly 20 bytes, hence the ten-digit offset and the space before
  // the newline. Prev leads readers to the old table for all other objects.
  Update += "xref\n" + QByteArray::number(Object) + " 1\n" + QByteArray::number(ObjectAt).rightJustified(10, '0') +
            " 00000 n \ntrailer\n<<\n/Size " + QByteArray::number(Object + 1) + "\n/Root " +
            Root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(Object) + " 0 R\n/Prev " +
            Start.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(XrefAt) + "\n%%EOF\n";
  Result.insert(Result.end(), Update.begin(), Update.end());
  return Result;
}
