// The JPEG engine: its defaults and the compression of each finished page.
#include <qd/qdJPEGEng.h>

#include <qd/qdDocResStrs.h>

// Starts the engine as 24-bit, non-progressive JPEG at quality 100, and compresses each page
// bitmap with a fresh encoder that takes the engine's settings at that moment.
TqdJPEGEngine::TqdJPEGEngine(TComponent* AOwner) : TqdRasterFileEngine(AOwner) {
  SetMonochrome(false);
  SetPixelFormat(pf24bit);
  SetProgressiveEncoding(false);
  SetQuality(100);
  SetFileExtension(u"jpg");
  SetFileDescription(SJPEGFileDescription);
}

std::vector<Byte> TqdJPEGEngine::EncodePage(TBitmap& ABitmap) {
  TJPEGImage Encoder;
  // Options must be in place before Compress uses them.
  Encoder.SetCompressionQuality(GetQuality());
  Encoder.SetProgressiveEncoding(GetProgressiveEncoding());
  Encoder.SetChromaSubsampling(GetChromaSubsampling());
  Encoder.Assign(&ABitmap);
  Encoder.Compress();
  return Encoder.Data();
}
