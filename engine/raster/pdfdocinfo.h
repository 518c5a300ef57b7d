// The document info of a PDF file: QPdfWriter writes a title and a creator only, so the
// finished file gets an incremental update (a new info dictionary, a cross-reference section
// for it and a trailer that points at it) with every field of the document settings. The
// bytes the writer made stay as they are.
#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include <qd/types.h>

struct TPdfDocumentInfo {
  std::u16string Title;
  std::u16string Author;
  std::u16string Subject;
  std::u16string Keywords;
  std::u16string Creator;
};

// Pdf with an update that makes Info its document info, keeping the entries of its own info
// dictionary that Info does not set (the producer, the creation date). Pdf unchanged when its
// trailer cannot be read.
std::vector<Byte> WithDocumentInfo(const QByteArray& Pdf, const TPdfDocumentInfo& Info);
