// The JPEG engine: its defaults and the compression of each finished page.
#include <qd/qdJPEGEng.h>

#include <qd/qdDocResStrs.h>

namespace {

TqdJPEGEngine::TSetupDialogHook GSetupDialogHook = nullptr;

}  // namespace

TqdJPEGEngine::TqdJPEGEngine(TComponent* AOwner) : TqdRasterFileEngine(AOwner) {
  SetMonochrome(false);
  SetPixelFormat(pf24bit);
  SetProgressiveEncoding(false);
  SetQuality(100);
  SetFileExtension(u"jpg");
  SetFileDescription(SJPEGFileDescription);
}

void TqdJPEGEngine::SetSetupDialogHook(TSetupDialogHook Value) { GSetupDialogHook = Value; }

Word TqdJPEGEngine::ShowSetupModal() {
  if (GSetupDialogHook == nullptr) return TqdRasterFileEngine::ShowSetupModal();
  return GSetupDialogHook(this);
}

std::vector<Byte> TqdJPEGEngine::EncodePage(TBitmap& ABitmap) {
  TJPEGImage Encoder;
  Encoder.SetCompressionQuality(GetQuality());
  Encoder.SetProgressiveEncoding(GetProgressiveEncoding());
  Encoder.SetChromaSubsampling(GetChromaSubsampling());
  Encoder.Assign(&ABitmap);
  Encoder.Compress();
  return Encoder.Data();
}
