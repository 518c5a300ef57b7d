// The raster file engines' conversion and writing of each finished page.
#include "qdRasterFileEng.h"

#include <algorithm>

#include "qdDocResStrs.h"
#include "qdDocUtils.h"

namespace {

// The text shown when OutputToUserStream is on but no stream was handed to the engine.
const std::u16string SNoUserStream = u"No output stream has been assigned to the engine";

}  // namespace

TqdRasterFileEngine::TqdRasterFileEngine(TComponent* AOwner) : TqdCustomGraphicsEngine(AOwner) {}

void TqdRasterFileEngine::EndPage() {
  TqdCustomGraphicsEngine::EndPage();
  if (GetPageMetafile() == nullptr) return;
  TBitmap Bitmap;
  DrawPage(Bitmap);
  const std::vector<Byte> Data = EncodePage(Bitmap);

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
  const std::u16string FileName = PageFileName();
  try {
    WriteEngineFile(FileName, Data.data(), static_cast<int64_t>(Data.size()));
  } catch (...) {
    CancelCreate();
    RaiseError(EFileCreateError(SFileCreateError));
  }
  GetEngineFileNames()->Add(FileName);
}

void TqdRasterFileEngine::DrawPage(TBitmap& ABitmap) {
  TMetafile* Page = GetPageMetafile();
  const int32_t Width = std::max(qdRound(Page->GetWidth() * GetScaleX()), 0);
  const int32_t Height = std::max(qdRound(Page->GetHeight() * GetScaleY()), 0);
  ABitmap.SetMonochrome(GetMonochrome());
  ABitmap.SetPixelFormat(GetMonochrome() ? pf1bit : GetPixelFormat());
  ABitmap.SetSize(Width, Height);
  if (Width > 0 && Height > 0)
    ABitmap.GetCanvas()->StretchDraw(Rect(0, 0, Width, Height), Page);
}

std::u16string TqdRasterFileEngine::PageFileName() {
  std::u16string LFileName = GetFileName() + IntToStr(GetCurrentPage());
  if (GetOnNeedFileName()) GetOnNeedFileName()(this, LFileName, GetCurrentPage());
  // The extension is always the engine's own, whatever the handler left.
  return LFileName + u"." + GetFileExtension();
}
