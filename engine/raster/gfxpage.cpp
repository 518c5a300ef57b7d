// The page metafile and its canvas over a document and a page, and the page background:
// the colour, then an optional image placed by the display type or tiled.
#include <algorithm>

#include <qd/qdCstGfxEng.h>
#include <qd/qdDocResStrs.h>

namespace {

// The text shown when OutputToUserStream is on but no stream was handed to the engine.
const std::u16string SNoUserStream = u"No output stream has been assigned to the engine";

TqdCustomGraphicsEngine::TSetupDialogHook GSetupDialogHook = nullptr;

}  // namespace

TqdCustomGraphicsEngine::TqdCustomGraphicsEngine(TComponent* AOwner)
    : TqdCustomDocumentEngine(AOwner) {}

void TqdCustomGraphicsEngine::SetSetupDialogHook(TSetupDialogHook Value) {
  GSetupDialogHook = Value;
}

Word TqdCustomGraphicsEngine::ShowFileSetupDialog() {
  if (GSetupDialogHook == nullptr) return TqdCustomDocumentEngine::ShowSetupModal();
  return GSetupDialogHook(this);
}

TqdCustomGraphicsEngine::~TqdCustomGraphicsEngine() {
  // The canvas completes its recording into the metafile, so it goes first.
  FMetafileCanvas.reset();
  FMetafile.reset();
}

void TqdCustomGraphicsEngine::Start() {
  TqdCustomDocumentEngine::Start();
  FMetafile = std::make_unique<TMetafile>();
  FMetafile->SetEnhanced(true);
}

void TqdCustomGraphicsEngine::Finish() {
  TqdCustomDocumentEngine::Finish();
  FMetafileCanvas.reset();
  FMetafile.reset();
}

void TqdCustomGraphicsEngine::BeginPage() {
  TqdCustomDocumentEngine::BeginPage();
  TqdPageItem* Page = GetPages(GetCurrentPage() - 1);
  if (Page == nullptr || FMetafile == nullptr) return;
  // The page's own settings read native units: page pixels.
  const int32_t LWidth = std::max(qdRound(Page->GetSettings()->GetWidth()), 0);
  const int32_t LHeight = std::max(qdRound(Page->GetSettings()->GetHeight()), 0);
  FMetafileCanvas.reset();
  FMetafile->SetWidth(LWidth);
  FMetafile->SetHeight(LHeight);
  FMetafileCanvas = std::make_unique<TMetafileCanvas>(FMetafile.get(), nullptr);
  PaintBackground(LWidth, LHeight);
}

void TqdCustomGraphicsEngine::EndPage() {
  FMetafileCanvas.reset();
  TqdCustomDocumentEngine::EndPage();
}

void TqdCustomGraphicsEngine::WriteOutput(const std::vector<Byte>& Data, std::u16string Name, int32_t PageNo) {
  if (GetPreferences()->GetOutputToUserStream()) {
    TStream* Stream = GetUserStream();
    if (Stream == nullptr) {
      CancelCreate();
      RaiseError(EStreamError(SNoUserStream));
    }
    if (!Data.empty()) Stream->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    return;
  }
  if (Data.empty()) return;
  // A naming handler that raises is reported as it raised; only a failed write cancels the
  // document and is reported as a file that could not be created.
  if (GetOnNeedFileName()) GetOnNeedFileName()(this, Name, PageNo);
  // The extension is always the engine's own, whatever the handler left.
  const std::u16string FileName = Name + u"." + GetFileExtension();
  try {
    WriteEngineFile(FileName, Data.data(), static_cast<int64_t>(Data.size()));
  } catch (...) {
    CancelCreate();
    RaiseError(EFileCreateError(SFileCreateError));
  }
  GetEngineFileNames()->Add(FileName);
}

void TqdCustomGraphicsEngine::PaintBackground(int32_t LWidth, int32_t LHeight) {
  TCanvas* Canvas = FMetafileCanvas.get();
  Canvas->GetBrush()->SetColor(GetBackgroundColor());
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->FillRect(Rect(0, 0, LWidth, LHeight));

  TGraphic* Graphic = GetBackgroundImage()->GetGraphic();
  if (Graphic == nullptr || Graphic->GetEmpty()) return;
  const int32_t W = Graphic->GetWidth();
  const int32_t H = Graphic->GetHeight();
  const TqdPictureStretchMode Mode(Canvas, Graphic);
  if (GetBackgroundDisplayType() != dtTile) {
    const TPoint Pos = CalcBackgroundImagePos(GetBackgroundDisplayType(), LWidth, LHeight, W, H);
    Canvas->Draw(Pos.X, Pos.Y, Graphic);
    return;
  }
  // Tiling needs a step: an image without width or height has nothing to tile.
  if (W <= 0 || H <= 0) return;
  for (int32_t LY = 0; LY < LHeight; LY += H)
    for (int32_t LX = 0; LX < LWidth; LX += W) Canvas->Draw(LX, LY, Graphic);
}

TPoint TqdCustomGraphicsEngine::CalcBackgroundImagePos(TqdBackgroundDisplayType DisplayType,
                                                       int32_t PageWidth, int32_t PageHeight,
                                                       int32_t Width, int32_t Height) {
  // Integer division truncates toward zero, as the placement is defined.
  const int32_t Left = 0, Center = (PageWidth - Width) / 2, Right = PageWidth - Width;
  const int32_t Top = 0, Middle = (PageHeight - Height) / 2, Bottom = PageHeight - Height;
  switch (DisplayType) {
    case dtTile:
    case dtTopLeft: return Point(Left, Top);
    case dtTopCenter: return Point(Center, Top);
    case dtTopRight: return Point(Right, Top);
    case dtCenterLeft: return Point(Left, Middle);
    case dtCenter: return Point(Center, Middle);
    case dtCenterRight: return Point(Right, Middle);
    case dtBottomLeft: return Point(Left, Bottom);
    case dtBottomCenter: return Point(Center, Bottom);
    case dtBottomRight: return Point(Right, Bottom);
  }
  return Point(Left, Top);
}
