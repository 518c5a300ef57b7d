// Reads Rich Text Format into a QTextDocument: groups, character formatting (bold, italic,
// underline, strike-out, size, colour, font), paragraph and line breaks, tabs, Unicode and
// hexadecimal characters, the font and colour tables. Used by TRichEdit (richedit.h).
#pragma once

#include <cstddef>
#include <memory>

#include <qd/sysutils.h>

class QTextDocument;

QD_DECLARE_EXCEPTION(EParserError, Exception)

// The largest RTF input read, in bytes; larger data raises EParserError.
constexpr size_t RtfMaxDataSize = size_t{32} << 20;
// Groups nested deeper than this are read as part of the group at this depth: their text is
// kept and their formatting words are ignored.
constexpr int RtfMaxGroupDepth = 256;
// Entries of the font table and of the colour table beyond these counts are ignored.
constexpr int RtfMaxTableEntries = 4096;

// Raises EParserError for a text of more paragraphs than the limit on paragraphs of a rich
// text (resourcelimits.h), naming the limit.
[[noreturn]] void RaiseTooManyParagraphs();

// Whether Data begins with the RTF signature "{\rtf".
bool IsRtfData(const char* Data, size_t Size);

// A new document (owned by the caller) with the text of the RTF Data: one block per paragraph
// (\par), U+2028 for a line break (\line), a tab character for \tab, and the character format
// of every run (font family, point size, bold, italic, underline, strike-out, foreground colour
// when it is not the automatic one). Paragraph alignment (\ql \qc \qr) goes into the block
// format. Unknown control words and ignorable destinations ({\* ...}, the style sheet, the
// document information, pictures, objects, headers, footers, field instructions) are skipped.
// Bytes and \'hh escapes are Windows-1252. A final \par does not add an empty paragraph.
//
// Damaged data gives the text that can be read: a truncated file ends where it ends, text after
// the outermost group is ignored, an unbalanced "}" ends the document. Raises EParserError
// "Not RTF data" when Data does not begin with "{\rtf" and "RTF data larger than 32 MiB" when
// Size exceeds RtfMaxDataSize, and stops at once with RaiseTooManyParagraphs when the text has
// more paragraphs than the limit.
std::unique_ptr<QTextDocument> ReadRtf(const char* Data, size_t Size);
