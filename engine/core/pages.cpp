// The page store and the page loop: choosing the working page, processing a page (border,
// bands, items, in a fixed order, between BeginPage and EndPage), the dispatch of each item to
// its encoder, the page range and the freeing of items.
#include <algorithm>

#include <qd/engine.h>
#include <qd/items.h>
#include <qd/pagerange.h>
#include <qd/qdDocResStrs.h>
#include <qd/qdDocUtils.h>
#include <qd/shapeitems.h>

void TqdCustomDocumentEngine::SetWorkingPage(int32_t PageNo) {
  if (FPreferences->GetProcessAfterEachPage()) return;
  if (PageNo < 1 || PageNo > FPageCount) {
    ReportError(EInvalidPageNumber(SInvalidPageNumber));
    return;
  }
  TqdPageItem* Target = GetPages(PageNo - 1);
  if (Target == nullptr) return;
  if (FCurrentPage > 0) {
    if (TqdPageItem* Current = GetPages(FCurrentPage - 1)) Current->SetOffsetY(FCurrentOffsetY);
    ConvertCanvas();
    // The canvas is for drawing on the page being entered, so it takes that page's size.
    CreateCanvas(Target);
  }
  FCurrentPage = PageNo;
  FCurrentDocumentItemList = &Target->GetDocumentItems();
  FCurrentTextItemList = &Target->GetTextItems();
  FCurrentOffsetY = Target->GetOffsetY();
  CalculateBandRect();
}

void TqdCustomDocumentEngine::AddDocumentItem(TqdDocumentItem* AItem) {
  if (FCurrentDocumentItemList == nullptr) {
    delete AItem;
    return;
  }
  const bool ToTextList = FSortTextItems && dynamic_cast<TqdTextItem*>(AItem) != nullptr &&
                          dynamic_cast<TqdTextBoxItem*>(AItem) == nullptr;
  (ToTextList ? FCurrentTextItemList : FCurrentDocumentItemList)->push_back(AItem);
}

bool TqdCustomDocumentEngine::IsPageInRange(int32_t APageNo) const {
  return qdPageRangeContains(FPagesToRender, APageNo);
}

// ---------------------------------------------------------------------------------------------
// The page loop
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::ProcessAllPages() {
  for (size_t I = 1; I <= FPages.size(); ++I) {
    FCurrentPage = static_cast<int32_t>(I);
    ProcessPage();
    if (!FIsDocumentStarted) return;
  }
}

void TqdCustomDocumentEngine::ProcessPage() {
  const int32_t N = FCurrentPage;
  // A hook or event may close the document (CancelCreate) or process this page itself;
  // from then on nothing of the page may be touched.
  auto PageGone = [this, N] { return !FIsDocumentStarted || GetPages(N - 1) == nullptr; };
  if (PageGone()) return;
  const bool ProcessEachPage = FPreferences->GetProcessAfterEachPage();
  if (IsPageInRange(N)) {
    FireEvent(FOnBeforeBeginPage);
    if (PageGone()) return;
    if (ProcessEachPage) ConvertCanvas();
    FBandType = btContent;
    BeginPage();
    if (PageGone()) return;
    FireEvent(FOnAfterBeginPage);
    if (PageGone()) return;
    EncodePageBorder();
    if (PageGone()) return;
    if (FSortTextItems && N == 1) {
      AdjustTextItemList(FHeaderItem->GetTextItems());
      AdjustTextItemList(FFooterItem->GetTextItems());
    }
    ProcessBand(FHeaderItem.get(), btHeader, ckHeader, false);
    if (PageGone()) return;
    ProcessBand(FWatermarkItem.get(), btWatermark, ckWatermark, true);
    if (PageGone()) return;
    FBandType = btContent;
    AdjustTextItemList(GetPages(N - 1)->GetTextItems());
    ProcessItemsList(GetPages(N - 1)->GetDocumentItems());
    if (PageGone()) return;
    ProcessTextList(GetPages(N - 1)->GetTextItems());
    if (PageGone()) return;
    ProcessBand(FFooterItem.get(), btFooter, ckFooter, false);
    if (PageGone()) return;
    ProcessBand(FStampItem.get(), btStamp, ckStamp, true);
    if (PageGone()) return;
    FBandType = btContent;
    FireEvent(FOnBeforeEndPage);
    if (PageGone()) return;
    EndPage();
    if (PageGone()) return;
    FireEvent(FOnAfterEndPage);
    if (PageGone()) return;
  } else if (ProcessEachPage) {
    FCanvas.reset();
  }
  TqdPageItem* Page = GetPages(N - 1);
  FreeItemsList(Page->GetTextItems());
  FreeJpegImageResource();
  FreeItemsList(Page->GetDocumentItems());
  if (ProcessEachPage && !FPreferences->GetUseImagesAsResources()) FreeImageResourceList();
  FPages[N - 1].reset();
}

void TqdCustomDocumentEngine::ProcessBand(TqdBandItem* ABand, TqdBandType ABandType,
                                          TqdCapabilityKind ACapability, bool AAdjust) {
  // A back end that repeats a band itself gets its items on the first page only.
  if (FCapabilities.Contains(ACapability) && FCurrentPage != 1) return;
  FBandType = ABandType;
  if (AAdjust) AdjustTextItemList(ABand->GetTextItems());
  ProcessItemsList(ABand->GetDocumentItems());
  if (!FIsDocumentStarted) return;
  ProcessTextList(ABand->GetTextItems());
}

void TqdCustomDocumentEngine::ProcessItemsList(TqdItemList& AList) {
  // Indexes, not iterators: an encoder may not add to the list, but it may close the
  // document, after which the list is gone.
  for (size_t I = 0; FIsDocumentStarted && I < AList.size(); ++I) {
    TqdDocumentItem* Item = AList[I];
    if (auto* TextBox = dynamic_cast<TqdTextBoxItem*>(Item))
      EncodeTextBox(TextBox);
    else if (auto* Text = dynamic_cast<TqdTextItem*>(Item))
      EncodeText(Text);
    else if (auto* ImageStream = dynamic_cast<TqdImageStream*>(Item))
      EncodeImageStream(ImageStream);
    else if (auto* Image = dynamic_cast<TqdImageItem*>(Item))
      EncodeImage(Image);
    else if (auto* Shape = dynamic_cast<TqdShapeItem*>(Item)) {
      FPenJoin = Shape->GetPenJoinStyle();
      FPenCap = Shape->GetPenCapStyle();
      FFigureLink = Shape->GetFigureLink();
      EncodeShape(Shape);
      FPenJoin = pjsNone;
      FPenCap = pcsNone;
      FFigureLink = flOwnFigure;
    } else if (auto* PolyShape = dynamic_cast<TqdPolyShapeItem*>(Item))
      EncodePolyShape(PolyShape);
    else if (auto* Table = dynamic_cast<TqdTableItem*>(Item))
      EncodeTable(Table);
    else if (auto* Paragraph = dynamic_cast<TqdParagraphItem*>(Item))
      EncodeParagraph(Paragraph);
    else if (auto* Clip = dynamic_cast<TqdClipItem*>(Item))
      EncodeClipRect(Clip);
    else if (auto* Path = dynamic_cast<TqdPathItem*>(Item))
      EncodePathItem(Path);
    else if (auto* PolyPolygon = dynamic_cast<TqdPolyPolygonItem*>(Item))
      EncodePolyPolygon(PolyPolygon);
    else if (auto* EndOfFile = dynamic_cast<TqdEOFItem*>(Item))
      EncodeEOF(EndOfFile);
    else if (auto* PolyDraw = dynamic_cast<TqdPolyDrawItem*>(Item))
      EncodePolyDraw(PolyDraw);
    else
      EncodeCustomItem(Item);
  }
}

void TqdCustomDocumentEngine::ProcessTextList(TqdItemList& AList) {
  for (size_t I = 0; FIsDocumentStarted && I < AList.size(); ++I)
    if (auto* Text = dynamic_cast<TqdTextItem*>(AList[I])) EncodeText(Text);
}

void TqdCustomDocumentEngine::AdjustTextItemList(TqdItemList& AList) {
  if (FNoSorting) return;
  auto Y = [](TqdDocumentItem* Item) {
    auto* Text = dynamic_cast<TqdTextItem*>(Item);
    return Text != nullptr ? Text->GetY() : 0.0;
  };
  auto X = [](TqdDocumentItem* Item) {
    auto* Text = dynamic_cast<TqdTextItem*>(Item);
    return Text != nullptr ? Text->GetX() : 0.0;
  };
  // By Y; items on one line by X only when a line tolerance is set. Stable: equal items keep
  // their order.
  std::stable_sort(AList.begin(), AList.end(), [&](TqdDocumentItem* A, TqdDocumentItem* B) {
    if (Y(A) != Y(B)) return Y(A) < Y(B);
    return FYFactor > 0 && X(A) < X(B);
  });
}

void TqdCustomDocumentEngine::EncodeCustomItem(TqdDocumentItem*) {}

void TqdCustomDocumentEngine::FreeItemsList(TqdItemList& AList) {
  // A table stands on every page it spans: it is freed with the last of them, whether that
  // page holds it already or is still to come in the table's distribution.
  auto OnALaterPage = [this](TqdTableItem* Table) {
    if (TableLastPage(Table) > FCurrentPage) return true;
    for (size_t P = static_cast<size_t>(std::max(FCurrentPage, 0)); P < FPages.size(); ++P) {
      if (FPages[P] == nullptr) continue;
      const TqdItemList& Items = FPages[P]->GetDocumentItems();
      if (std::find(Items.begin(), Items.end(), Table) != Items.end()) return true;
    }
    return false;
  };
  for (TqdDocumentItem* Item : AList) {
    auto* Table = dynamic_cast<TqdTableItem*>(Item);
    if (Table != nullptr && OnALaterPage(Table)) continue;
    delete Item;
  }
  AList.clear();
}
