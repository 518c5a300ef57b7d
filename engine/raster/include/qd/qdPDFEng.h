// The PDF engine: one PDF document for the whole document, one PDF page per page. Each
// finished page metafile is played onto a vector device context over Qt's PDF writer, so text
// stays text in its embedded (subset) font, shapes and paths stay paths with their pens and
// brushes, clips become clip paths and pictures images. The PDF page has the page's size in
// points; ScaleX and ScaleY choose the pixel grid the page's geometry is laid on (the grid of
// a raster page at that scale), not the size of the PDF page. The file is FileName + ".pdf",
// written under a temporary name and renamed into place when the document ends, or the whole
// PDF goes to the user's stream.
#pragma once

#include <memory>

#include <qd/qdCstGfxEng.h>

class TqdPDFEngine : public TqdCustomGraphicsEngine {
 public:
  // Extension "pdf", description "Portable Document Format". AOwner may be null.
  explicit TqdPDFEngine(TComponent* AOwner);
  ~TqdPDFEngine() override;
  const char* ClassName() const override { return "TqdPDFEngine"; }

 protected:
  // The modal result of the setup dialog (ShowFileSetupDialog).
  Word ShowSetupModal() override { return ShowFileSetupDialog(); }
  // Opens the PDF document in memory.
  void Start() override;
  // Adds the page just painted to the PDF document.
  void EndPage() override;
  // Completes the PDF document with the document info (title, author, subject, keywords,
  // creator) and writes it. The naming handler (OnNeedFileName) is asked once, with page 1;
  // an error it raises passes on as raised. When the file cannot be written the document is
  // closed, nothing of it is left and EFileCreateError is raised.
  void Finish() override;

 private:
  struct TDocument;

  std::unique_ptr<TDocument> FDocument;
};
