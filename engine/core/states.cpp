/*
 * Keeps snapshots of an engine's drawing, text and page settings in a list while a document is
 * open. Saving copies the settings into a new entry and returns its index; restoring copies an
 * entry back into the engine's own objects.
 */
#include <qd/states.h>

#include <qd/engine.h>
#include <qd/qdDocResStrs.h>
#include <qd/qdDocUtils.h>

TqdEngineState::TqdEngineState()
    : FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FImageSettings(std::make_unique<TqdImageSettings>(this)),
      FTextFormatting(std::make_unique<TqdTextFormatting>()),
      FTableSettings(std::make_unique<TqdTableSettings>()),
      FPage(std::make_unique<TqdPageSettings>(nullptr)),
      FTextEffects(std::make_unique<TqdTextEffects>()) {}

int32_t TqdCustomDocumentEngine::SaveEngineState() {
  // Outside a document nothing is saved, and -1 tells the caller so.
  if (!FIsDocumentStarted) return -1;
  auto State = std::make_unique<TqdEngineState>();
  State->GetFont()->Assign(FFont.get());
  State->GetBrush()->Assign(FBrush.get());
  State->GetPen()->Assign(FPen.get());
  State->GetImageSettings()->Assign(FImageSettings.get());
  State->GetTextFormatting()->Assign(FTextFormatting.get());
  State->GetTableSettings()->Assign(FTableSettings.get());
  State->GetTextEffects()->Assign(FTextEffects.get());
  State->GetPage()->Assign(FPage.get());
  FEngineStateList.push_back(std::move(State));
  return static_cast<int32_t>(FEngineStateList.size()) - 1;
}

void TqdCustomDocumentEngine::RestoreEngineState(int32_t Index) {
  if (!FIsDocumentStarted) return;
  const int32_t Count = static_cast<int32_t>(FEngineStateList.size());
  // -1 stands for the latest snapshot: with three saved it becomes 2. With none saved it stays -1
  // and is reported as an error below.
  if (Index == -1) Index = Count - 1;
  if (Index < 0 || Index >= Count) {
    ReportError(EInvalidEngineState(SInvalidEngineState));
    return;
  }
  // The entry stays in the list, so it can be restored again and the other indexes remain valid.
  TqdEngineState* State = FEngineStateList[Index].get();
  FFont->Assign(State->GetFont());
  FPen->Assign(State->GetPen());
  FBrush->Assign(State->GetBrush());
  FImageSettings->Assign(State->GetImageSettings());
  FTextFormatting->Assign(State->GetTextFormatting());
  FTableSettings->Assign(State->GetTableSettings());
  FPage->Assign(State->GetPage());
  FTextEffects->Assign(State->GetTextEffects());
}

void TqdCustomDocumentEngine::ClearEngineStates() {
  if (!FIsDocumentStarted) return;
  // Indexes handed out earlier no longer apply; the next save starts again at 0.
  FEngineStateList.clear();
  // The state saved at BeginDoc is gone; the end of the document has nothing to restore.
  FDefaultState = -1;
}
