// The PDF engine: pages played onto a vector device context over QPdfWriter, and the
// document written when it ends.
#include <qd/qdPDFEng.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include <qd/qdConsts3.h>
#include <qd/qdDocResStrs.h>
#include <qd/qdDocUtils.h>
#include <qd/screen.h>
#include <qd/vectordc.h>
#include "pdfdocinfo.h"

namespace {

// Units of the writer's coordinates per inch: fine enough that no coordinate is rounded
// visibly.
constexpr int WriterResolution = 1200;

}  // namespace

// Member order matters: each member works on the one before it, and destruction in reverse order
// ends the painter before its writer, buffer and bytes go.
struct TqdPDFEngine::TDocument {
  QByteArray Bytes;
  QBuffer Buffer{&Bytes};
  QPdfWriter Writer{&Buffer};
  QPainter Painter;
};

TqdPDFEngine::TqdPDFEngine(TComponent* AOwner) : TqdCustomGraphicsEngine(AOwner) {
  SetFileExtension(u"pdf");
  SetFileDescription(SPDFFileDescription);
}

// Defined here because the unique_ptr can delete TDocument only where the type is complete.
TqdPDFEngine::~TqdPDFEngine() = default;

void TqdPDFEngine::Start() {
  TqdCustomGraphicsEngine::Start();
  FDocument = std::make_unique<TDocument>();
  FDocument->Buffer.open(QIODevice::WriteOnly);
  QPdfWriter& Writer = FDocument->Writer;
  Writer.setResolution(WriterResolution);
  Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

void TqdPDFEngine::EndPage() {
  TqdCustomGraphicsEngine::EndPage();
  TMetafile* Page = GetPageMetafile();
  if (Page == nullptr || FDocument == nullptr) return;
  // The page in points; the geometry on the pixel grid of a raster page at the engine's scale.
  const QSizeF Points(Page->GetWidth() / CPointsToPixels, Page->GetHeight() / CPointsToPixels);
  const int32_t Width = std::max(qdRound(Page->GetWidth() * GetScaleX()), 0);
  const int32_t Height = std::max(qdRound(Page->GetHeight() * GetScaleY()), 0);
  QPdfWriter& Writer = FDocument->Writer;
  QPainter& Painter = FDocument->Painter;
  // Set before begin or newPage, because a page's size is fixed once the page is opened.
  if (Points.width() > 0 && Points.height() > 0)
    Writer.setPageSize(QPageSize(Points, QPageSize::Point, QString(), QPageSize::ExactMatch));
  // The painter starts with the first finished page, when its size is known. begin opens that page
  // itself, so newPage is called from the second page on.
  if (!Painter.isActive()) {
    if (!Painter.begin(&Writer)) {
      CancelCreate();
      RaiseError(EFileCreateError(SFileCreateError));
    }
  } else {
    Writer.newPage();
  }
  // Checked after the page is opened, so a scale that leaves no pixels still gives a blank page
  // and avoids a division by zero below.
  if (Width <= 0 || Height <= 0) return;
  const double Units = WriterResolution / 72.0;
  // One painter serves all pages; without the reset each page's scale would multiply the previous
  // one.
  Painter.resetTransform();
  // Writer units per grid pixel: 600 points across 800 pixels give 600 * 16.67 / 800 = 12.5.
  // Doubling ScaleX gives 1600 pixels of 6.25 units, the same page width.
  Painter.scale(Points.width() * Units / Width, Points.height() * Units / Height);
  TVectorDC DC(&Painter, QSize(Width, Height), Screen->GetPixelsPerInch());
  const RECT Whole = Rect(0, 0, Width, Height);
  PlayEnhMetaFile(&DC, Page->GetHandle(), &Whole);
}

void TqdPDFEngine::Finish() {
  // Moved into a local so that the document is released on every way out, including an exception
  // from WriteOutput.
  std::unique_ptr<TDocument> Document = std::move(FDocument);
  TqdCustomGraphicsEngine::Finish();
  // An inactive painter means no page was ended, so no file is written.
  if (Document == nullptr || !Document->Painter.isActive()) return;
  // Ending the painter makes the writer emit the closing parts of the PDF, so Bytes is complete
  // only after this.
  Document->Painter.end();
  Document->Buffer.close();
  const TqdDocInfo* Info = GetDocInfo();
  WriteOutput(WithDocumentInfo(Document->Bytes, {Info->GetTitle(), Info->GetAuthor(), Info->GetSubject(),
                                                   Info->GetKeywords(), Info->GetCreator()}),
              GetFileName(), 1);
}
