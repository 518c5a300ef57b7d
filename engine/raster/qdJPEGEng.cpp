// The JPEG engine: its defaults, and the conversion and writing of each finished page.
#include "qdJPEGEng.h"

#include <algorithm>

#include "qdDocResStrs.h"
#include "qdDocUtils.h"

namespace {

// The text shown when OutputToUserStream is on but no stream was handed to the engine.
const std::u16string SNoUserStream = u"No output stream has been assigned to the engine";

TqdJPEGEngine::TSetupDialogHook GSetupDialogHook = nullptr;

}  // namespace

TqdJPEGEngine::TqdJPEGEngine(TComponent* AOwner) : TqdCustomGraphicsEngine(AOwner) {
  SetMonochrome(false);
  SetPixelFormat(pf24bit);
  SetProgressiveEncoding(false);
  SetQuality(100);
  SetFileExtension(u"jpg");
  SetFileDescription(SJPEGFileDescription);
}

void TqdJPEGEngine::SetSetupDialogHook(TSetupDialogHook Value) { GSetupDialogHook = Value; }

Word TqdJPEGEngine::ShowSetupModal() {
  if (GSetupDialogHook == nullptr) return TqdCustomGraphicsEngine::ShowSetupModal();
  return GSetupDialogHook(this);
}

void TqdJPEGEngine::EndPage() {
  TqdCustomGraphicsEngine::EndPage();
  if (GetPageMetafile() == nullptr) return;
  TJPEGImage Encoder;
  CompressPage(Encoder);

  if (GetPreferences()->GetOutputToUserStream()) {
    TStream* Stream = GetUserStream();
    if (Stream == nullptr) {
      CancelCreate();
      RaiseError(EStreamError(SNoUserStream));
    }
    Encoder.SaveToStream(Stream);
    return;
  }
  // A scale that leaves no pixels gives no page to write.
  if (Encoder.Data().empty()) return;
  // A naming handler that raises is reported as it raised; only a failed write cancels the
  // document and is reported as a file that could not be created.
  const std::u16string FileName = PageFileName();
  try {
    const std::vector<Byte>& Data = Encoder.Data();
    WriteEngineFile(FileName, Data.data(), static_cast<int64_t>(Data.size()));
  } catch (...) {
    CancelCreate();
    RaiseError(EFileCreateError(SFileCreateError));
  }
  GetEngineFileNames()->Add(FileName);
}

void TqdJPEGEngine::CompressPage(TJPEGImage& AEncoder) {
  TMetafile* Page = GetPageMetafile();
  const int32_t Width = std::max(qdRound(Page->GetWidth() * GetScaleX()), 0);
  const int32_t Height = std::max(qdRound(Page->GetHeight() * GetScaleY()), 0);
  TBitmap Bitmap;
  Bitmap.SetMonochrome(GetMonochrome());
  Bitmap.SetPixelFormat(GetMonochrome() ? pf1bit : GetPixelFormat());
  Bitmap.SetSize(Width, Height);
  if (Width > 0 && Height > 0)
    Bitmap.GetCanvas()->StretchDraw(Rect(0, 0, Width, Height), Page);
  AEncoder.SetCompressionQuality(GetQuality());
  AEncoder.SetProgressiveEncoding(GetProgressiveEncoding());
  AEncoder.SetChromaSubsampling(GetChromaSubsampling());
  AEncoder.Assign(&Bitmap);
  AEncoder.Compress();
}

std::u16string TqdJPEGEngine::PageFileName() {
  std::u16string LFileName = GetFileName() + IntToStr(GetCurrentPage());
  if (GetOnNeedFileName()) GetOnNeedFileName()(this, LFileName, GetCurrentPage());
  // The extension is always the engine's own, whatever the handler left.
  return LFileName + u"." + GetFileExtension();
}
