// The document life: BeginDoc opens a document and its first page, NewPage adds pages, EndDoc
// processes the pages, finishes the back end, opens the first output file and resets the
// engine; the per-document structures are created and released here.
#include <set>

#include <qd/engine.h>
#include <qd/items.h>
#include <qd/screen.h>
#include <qd/shell.h>
#include <qd/states.h>

namespace {

constexpr int32_t CModalResultCancel = 2;

}  // namespace

void TqdCustomDocumentEngine::BeginDoc() {
  FNoSorting = false;
  if (FIsDocumentStarted) return;
  int32_t Result = 1;
  FireEvent(FOnBeforeBeginDoc);
  if (FPreferences->GetShowSetupDialog()) {
    if (FSetupDialog != nullptr) {
      FSetupDialog->SetEngine(this);
      try {
        Result = FSetupDialog->ShowModal();
      } catch (...) {
        FSetupDialog->SetEngine(nullptr);
        throw;
      }
      FSetupDialog->SetEngine(nullptr);
    } else {
      Result = ShowSetupModal();
    }
  }
  if (Result == CModalResultCancel) {
    FEngineStatus = esCancelled;
    return;
  }
  FImportWarnings = 0;
  FImportWarning.clear();
  try {
    // Pages usually hold text: the font list is read while the first page is made.
    PrepareFontsInBackground();
    InitializeEngine();
    NewPage();
    // An AbortCreation set before the document began ends it in its first NewPage.
    if (!FIsDocumentStarted) return;
    Start();
  } catch (...) {
    if (FIsDocumentStarted) AbandonDocument();
    throw;
  }
  FEngineStatus = esStarted;
  FTablenumber = -1;
  FireEvent(FOnAfterBeginDoc);
}

void TqdCustomDocumentEngine::NewPage() {
  if (!FIsDocumentStarted) return;
  if (FAbortCreation) {
    FPreferences->SetOpenAfterCreate(false);
    EndDoc();
    FAbortCreation = false;
    return;
  }
  const bool ProcessEachPage = FPreferences->GetProcessAfterEachPage();
  try {
    if (FCurrentPage > 0) {
      if (TqdPageItem* Current = GetPages(FCurrentPage - 1)) Current->SetOffsetY(FCurrentOffsetY);
      if (!ProcessEachPage) ConvertCanvas();
    }
    if (ProcessEachPage && FCurrentPage != 0) {
      ProcessPage();
      if (!FIsDocumentStarted) return;
    }
  } catch (...) {
    if (FIsDocumentStarted) AbandonDocument();
    throw;
  }
  FPageCount = FPageCount + 1;
  FCurrentPage = FPageCount;
  auto Page = std::make_unique<TqdPageItem>(this);
  Page->SetSettings(FPage.get());
  FCurrentDocumentItemList = &Page->GetDocumentItems();
  FCurrentTextItemList = &Page->GetTextItems();
  FCurrentOffsetY = Page->GetOffsetY();
  CreateCanvas(Page.get());
  FPages.push_back(std::move(Page));
  SetBandType(btContent);
}

void TqdCustomDocumentEngine::EndDoc() {
  if (!FIsDocumentStarted) return;
  try {
    if (FPreferences->GetProcessAfterEachPage()) {
      ProcessPage();
    } else {
      ConvertCanvas();
      ProcessAllPages();
    }
    // A back end that could not write a page has already closed the document.
    if (!FIsDocumentStarted) return;
    FireEvent(FOnBeforeEndDoc);
    Finish();
    FireEvent(FOnAfterEndDoc);
  } catch (...) {
    if (FIsDocumentStarted) AbandonDocument();
    throw;
  }
  if (!FIsDocumentStarted) return;
  // Files of an abandoned document are deleted again below: they are not opened.
  if (FPreferences->GetOpenAfterCreate() && !FAbortCreation && FEngineFileNames->Count() > 0) {
    const std::u16string First = FEngineFileNames->Get(0);
    ShellExecuteW(nullptr, u"Open", First.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
  FinalizeEngine();
  FEngineStatus = esFinished;
  // The request has been carried out; it must not end the next document at once.
  FAbortCreation = false;
}

void TqdCustomDocumentEngine::CancelCreate() {
  if (!FIsDocumentStarted) return;
  DeleteEngineFiles();
  FinalizeEngine();
}

void TqdCustomDocumentEngine::Start() {}
void TqdCustomDocumentEngine::Finish() {}
void TqdCustomDocumentEngine::BeginPage() {}
void TqdCustomDocumentEngine::EndPage() {}

// ---------------------------------------------------------------------------------------------
// Per-document structures
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::InitializeEngine() {
  FIsDocumentStarted = true;
  FPages.clear();
  FMetafile = std::make_unique<TMetafile>();
  FMetafile->SetEnhanced(true);
  FHeaderItem = std::make_unique<TqdBandItem>();
  FFooterItem = std::make_unique<TqdBandItem>();
  FWatermarkItem = std::make_unique<TqdBandItem>();
  FStampItem = std::make_unique<TqdBandItem>();
  FImageResourceList.clear();
  FEngineStateList.clear();
  FDefaultState = SaveEngineState();
  FEngineFileNames = std::make_unique<TStringList>();
  FReplacedFiles = std::make_unique<TqdReplacedFiles>();
  FCurrentPage = 0;
  FPageCount = 0;
}

void TqdCustomDocumentEngine::FinalizeEngine() {
  // ClearEngineStates during the document removes the default state: nothing to restore then.
  if (FDefaultState >= 0 && FDefaultState < static_cast<int32_t>(FEngineStateList.size()))
    RestoreEngineState(FDefaultState);
  if (FAbortCreation) DeleteEngineFiles();
  ReleaseDocument();
  FCurrentPage = 0;
  FPageCount = 0;
  FDefaultState = -1;
  FTextRotationAngle = 0;
  FTextAlignment = haLeft;
  FBandType = btContent;
  FCurrentOffsetY = 0;
}

void TqdCustomDocumentEngine::ReleaseDocument() {
  FCanvas.reset();
  // A paragraph or table still open belongs to no page yet.
  DiscardParagraph();
  DiscardTable();
  // A table item stands on every page it spans: each item is freed once.
  std::set<TqdDocumentItem*> Items;
  auto Collect = [&Items](TqdBandItem* Band) {
    if (Band == nullptr) return;
    Items.insert(Band->GetDocumentItems().begin(), Band->GetDocumentItems().end());
    Items.insert(Band->GetTextItems().begin(), Band->GetTextItems().end());
    Band->GetDocumentItems().clear();
    Band->GetTextItems().clear();
  };
  for (auto& Page : FPages) Collect(Page.get());
  for (TqdBandItem* Band : {FHeaderItem.get(), FFooterItem.get(), FWatermarkItem.get(),
                            FStampItem.get()})
    Collect(Band);
  FreeJpegImageResource();
  for (TqdDocumentItem* Item : Items) delete Item;
  FPages.clear();
  FHeaderItem.reset();
  FFooterItem.reset();
  FWatermarkItem.reset();
  FStampItem.reset();
  FMetafile.reset();
  FreeImageResourceList();
  FImageResourceList.clear();
  FEngineFileNames.reset();
  // The document's files stand (a document whose files were deleted has put its older files
  // back already), so what they replaced goes.
  if (FReplacedFiles != nullptr) FReplacedFiles->DeleteOlderFiles();
  FReplacedFiles.reset();
  FEngineStateList.clear();
  FCurrentDocumentItemList = nullptr;
  FCurrentTextItemList = nullptr;
  FTextItem = nullptr;
  FImageItem = nullptr;
  FImageStream = nullptr;
  FShapeItem = nullptr;
  FParagraphItem = nullptr;
  FTableItem = nullptr;
  FParaItem.clear();
  FIsParaStarted.clear();
  TableOnLastpage.clear();
  RowsOnPage.clear();
  FIsTableStarted = false;
  FIsParagraphStarted = false;
  FIsDocumentStarted = false;
}

void TqdCustomDocumentEngine::AbandonDocument() {
  FinalizeEngine();
  FEngineStatus = esError;
  FAbortCreation = false;
}

void TqdCustomDocumentEngine::WriteEngineFile(const std::u16string& AFileName, const Byte* Data,
                                              int64_t Size) {
  if (FReplacedFiles == nullptr) RaiseError(EInvalidOperation(u"No document is open"));
  FReplacedFiles->WriteReplacing(AFileName, Data, Size);
}

void TqdCustomDocumentEngine::DeleteEngineFiles() {
  if (FEngineFileNames == nullptr) return;
  // A file that replaced an older one is not deleted: the older file goes back over it.
  for (int32_t I = 0; I < FEngineFileNames->Count(); ++I) {
    const std::u16string Name = FEngineFileNames->Get(I);
    if (!FReplacedFiles->HasOlderFile(Name) && FileExists(Name)) DeleteFile(Name);
  }
  FReplacedFiles->RestoreOlderFiles();
}

// ---------------------------------------------------------------------------------------------
// The direct-drawing canvas
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::ConvertCanvas() {
  if (FCanvas == nullptr) return;
  FCanvas.reset();
  ProcessMetafile(0, 0, FMetafile.get());
}

void TqdCustomDocumentEngine::CreateCanvas(TqdPageItem* APage) {
  FCanvas.reset();
  FMetafile->SetWidth(std::max(qdRound(APage->GetSettings()->GetWidth()), 0));
  FMetafile->SetHeight(std::max(qdRound(APage->GetSettings()->GetHeight()), 0));
  FCanvas = std::make_unique<TMetafileCanvas>(FMetafile.get(), nullptr);
}
