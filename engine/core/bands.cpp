// The bands: the band rectangle of the band being recorded, the operations that switch
// recording into the header, footer, watermark and stamp and back to the page, the clearing of
// a band, and the page border drawn along the margins of every page.
#include <algorithm>

#include <qd/bandrect.h>
#include <qd/engine.h>
#include <qd/items.h>
#include <qd/qdConsts3.h>
#include <qd/shapeitems.h>

void TqdCustomDocumentEngine::SetBandType(TqdBandType Value) {
  // Changes only the type and the rectangle; the item lists and the paragraph offset are switched
  // by BeginBand and EndBand.
  FBandType = Value;
  CalculateBandRect();
}

void TqdCustomDocumentEngine::SetReferencePoint(TqdReferencePoint Value) {
  FReferencePoint = Value;
  CalculateBandRect();
}

void TqdCustomDocumentEngine::CalculateBandRect() {
  if (!FIsDocumentStarted) return;
  // FCurrentPage counts from 1 and GetPages from 0; a page number out of range gives nullptr, and
  // the old rectangle then stays.
  TqdPageItem* Page = GetPages(FCurrentPage - 1);
  if (Page == nullptr) return;
  const double Scale = static_cast<double>(FInputYRes) / CPixelsPerInch;
  FBandRect = qdCalculateBandRect(Page->GetSettings(), FReferencePoint, FBandType, Scale);
}

TqdBandItem* TqdCustomDocumentEngine::GetBand(TqdBandType ABandType) const {
  switch (ABandType) {
    case btContent:
      // Content belongs to the current page and can be nullptr, while the other bands are single
      // items held by the engine, whatever page is current.
      return GetPages(FCurrentPage - 1);
    case btHeader:
      return FHeaderItem.get();
    case btFooter:
      return FFooterItem.get();
    case btWatermark:
      return FWatermarkItem.get();
    case btStamp:
      return FStampItem.get();
  }
  return nullptr;
}

bool TqdCustomDocumentEngine::IsDocumentItemInRange(double X, double Y) const {
  // The left and top edges are inside and the right and bottom ones outside: in a band from 0 to
  // 100, 0 is in range and 100 is not.
  return FBandRect.Left <= X && X < FBandRect.Right && FBandRect.Top <= Y && Y < FBandRect.Bottom;
}

// ---------------------------------------------------------------------------------------------
// Recording into a band
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::BeginBand(TqdBandType ABandType) {
  if (!FIsDocumentStarted) return;
  // The container being left keeps its paragraph offset, so that recording returns to it.
  if (TqdBandItem* Current = GetBand(FBandType)) Current->SetOffsetY(FCurrentOffsetY);
  // Must follow the saving above, which finds the container being left through the old FBandType.
  SetBandType(ABandType);
  TqdBandItem* Band = GetBand(ABandType);
  FCurrentDocumentItemList = &Band->GetDocumentItems();
  FCurrentTextItemList = &Band->GetTextItems();
  // A band opened a second time goes on at the offset where its last recording stopped.
  FCurrentOffsetY = Band->GetOffsetY();
}

void TqdCustomDocumentEngine::EndBand(TqdBandType ABandType) {
  if (!FIsDocumentStarted) return;
  // The offset is stored in the band named by the argument, not in FBandType, so each end call has
  // to match the band being recorded.
  GetBand(ABandType)->SetOffsetY(FCurrentOffsetY);
  // Recording returns to the page itself, not to a band that was open before: a footer begun
  // inside a header ends on the page.
  SetBandType(btContent);
  TqdPageItem* Page = GetPages(FCurrentPage - 1);
  if (Page == nullptr) return;
  FCurrentDocumentItemList = &Page->GetDocumentItems();
  FCurrentTextItemList = &Page->GetTextItems();
  FCurrentOffsetY = Page->GetOffsetY();
}

// Empties a band, deleting its items, without changing which band is being recorded.
void TqdCustomDocumentEngine::ClearBand(TqdBandType ABandType) {
  if (!FIsDocumentStarted) return;
  TqdBandItem* Band = GetBand(ABandType);
  for (TqdItemList* List : {&Band->GetDocumentItems(), &Band->GetTextItems()}) {
    for (TqdDocumentItem* Item : *List) {
      // The engine's references to the items made last must not outlive them.
      if (Item == FTextItem) FTextItem = nullptr;
      if (Item == FImageItem) FImageItem = nullptr;
      if (Item == FImageStream) FImageStream = nullptr;
      if (Item == FShapeItem) FShapeItem = nullptr;
      // The resource list refers to the stream of an image-stream item without owning it.
      if (auto* ImageStream = dynamic_cast<TqdImageStream*>(Item))
        std::replace(FImageResourceList.begin(), FImageResourceList.end(),
                     static_cast<TObject*>(ImageStream->GetStream()),
                     static_cast<TObject*>(nullptr));
      // The stream pointer has to be replaced before this, since it is read from the item. Its
      // entry in the resource list becomes nullptr rather than being erased, so the other entries
      // keep their indexes.
      delete Item;
    }
    // The list holds plain pointers, which all dangle after the loop.
    List->clear();
  }
  Band->SetOffsetY(0);
  // While this band is being recorded, FCurrentOffsetY is the live value; left alone, it would be
  // written back over the zero by the next BeginBand or EndBand.
  if (FBandType == ABandType) FCurrentOffsetY = 0;
}

void TqdCustomDocumentEngine::BeginHeader() { BeginBand(btHeader); }
void TqdCustomDocumentEngine::EndHeader() { EndBand(btHeader); }
void TqdCustomDocumentEngine::ClearHeader() { ClearBand(btHeader); }
void TqdCustomDocumentEngine::BeginFooter() { BeginBand(btFooter); }
void TqdCustomDocumentEngine::EndFooter() { EndBand(btFooter); }
void TqdCustomDocumentEngine::ClearFooter() { ClearBand(btFooter); }
void TqdCustomDocumentEngine::BeginWaterMark() { BeginBand(btWatermark); }
void TqdCustomDocumentEngine::EndWaterMark() { EndBand(btWatermark); }
void TqdCustomDocumentEngine::ClearWaterMark() { ClearBand(btWatermark); }
void TqdCustomDocumentEngine::BeginStamp() { BeginBand(btStamp); }
void TqdCustomDocumentEngine::EndStamp() { EndBand(btStamp); }
void TqdCustomDocumentEngine::ClearStamp() { ClearBand(btStamp); }

// ---------------------------------------------------------------------------------------------
// The page border
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::EncodePageBorder() {
  TqdPageItem* Page = GetPages(FCurrentPage - 1);
  if (Page == nullptr) return;
  const TqdBorder* Border = FPageBorder.get();
  if (!Border->GetDrawLeft() && !Border->GetDrawRight() && !Border->GetDrawTop() &&
      !Border->GetDrawBottom())
    return;
  // Along the margins, whatever the reference point.
  const TqdPageSettings* P = Page->GetSettings();
  const double L = P->GetLeftMargin(), T = P->GetTopMargin();
  // A page 800 wide with side margins of 50 gets its vertical lines at 50 and 750.
  const double R = P->GetWidth() - P->GetRightMargin();
  const double B = P->GetHeight() - P->GetBottomMargin();
  // A local pen carries the border's look, so the engine's own FPen keeps its settings.
  TPen Pen;
  Pen.SetWidth(Border->GetWidth());
  Pen.SetColor(Border->GetColor());
  Pen.SetStyle(Border->GetStyle());
  if (Border->GetDrawLeft()) EncodeLine(L, T, L, B, &Pen);
  if (Border->GetDrawRight()) EncodeLine(R, T, R, B, &Pen);
  if (Border->GetDrawTop()) EncodeLine(L, T, R, T, &Pen);
  if (Border->GetDrawBottom()) EncodeLine(L, B, R, B, &Pen);
}
