// The raster file engines' conversion and writing of each finished page.
#include <qd/qdRasterFileEng.h>

#include <algorithm>

#include <qd/qdDocResStrs.h>
#include <qd/qdDocUtils.h>

// Turns a finished page into output: EndPage lets the base class close the page, DrawPage scales
// its metafile onto a bitmap, EncodePage makes the bytes and WriteOutput receives them with the
// page number.
TqdRasterFileEngine::TqdRasterFileEngine(TComponent* AOwner) : TqdCustomGraphicsEngine(AOwner) {}

void TqdRasterFileEngine::EndPage() {
  TqdCustomGraphicsEngine::EndPage();
  if (GetPageMetafile() == nullptr) return;
  TBitmap Bitmap;
  DrawPage(Bitmap);
  WriteOutput(EncodePage(Bitmap), GetFileName() + IntToStr(GetCurrentPage()), GetCurrentPage());
}

void TqdRasterFileEngine::DrawPage(TBitmap& ABitmap) {
  TMetafile* Page = GetPageMetafile();
  const int32_t Width = std::max(qdRound(Page->GetWidth() * GetScaleX()), 0);
  const int32_t Height = std::max(qdRound(Page->GetHeight() * GetScaleY()), 0);
  ABitmap.SetMonochrome(GetMonochrome());
  // Monochrome overrides the chosen pixel format.
  ABitmap.SetPixelFormat(GetMonochrome() ? pf1bit : GetPixelFormat());
  ABitmap.SetSize(Width, Height);
  // An empty page still gets encoded, but without drawing.
  if (Width > 0 && Height > 0)
    ABitmap.GetCanvas()->StretchDraw(Rect(0, 0, Width, Height), Page);
}
