// The PNG engine: its defaults and the storing of each finished page.
#include <qd/qdPNGEng.h>

#include <qd/qdDocResStrs.h>

TqdPNGEngine::TqdPNGEngine(TComponent* AOwner) : TqdRasterFileEngine(AOwner) {
  SetMonochrome(false);
  SetPixelFormat(pf24bit);
  SetFileExtension(u"png");
  SetFileDescription(SPNGFileDescription);
}

TPNGColorType TqdPNGEngine::PageColorType() const {
  if (GetMonochrome() || GetPixelFormat() == pf1bit) return pctBlackWhite;
  return GetGrayscale() ? pctGray : pctRGB;
}

std::vector<Byte> TqdPNGEngine::EncodePage(TBitmap& ABitmap) {
  return EncodePNG(ABitmap, PageColorType(), GetCompressionLevel());
}
