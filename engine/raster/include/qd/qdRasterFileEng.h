// The raster engines that write each finished page as an image file: at the end of each
// processed page the page metafile is drawn into a bitmap of the chosen scale and pixel format,
// encoded by the concrete engine (qdJPEGEng, qdPNGEng) and written to a file per page
// (FileName + page number + "." + FileExtension) or appended to the caller's stream.
#pragma once

#include <vector>

#include <qd/qdCstGfxEng.h>

class TqdRasterFileEngine : public TqdCustomGraphicsEngine {
 public:
  explicit TqdRasterFileEngine(TComponent* AOwner);
  const char* ClassName() const override { return "TqdRasterFileEngine"; }

  using TqdCustomDocumentEngine::GetOnNeedFileName;
  using TqdCustomDocumentEngine::SetOnNeedFileName;

 protected:
  // Writes the page just painted. Each page file is written under a temporary name in its
  // folder and renamed into place, so a failed write leaves no truncated page and keeps an
  // older file of that name (WriteEngineFile). When a page file cannot be written, the
  // document's files are deleted, the older files they replaced are put back, the document is
  // closed and EFileCreateError is raised. An error of the naming handler (OnNeedFileName) is
  // no failed write: it passes on as raised, and the pages written before stay. A page that
  // encodes to no data (a scale that leaves no pixels) gives no file.
  void EndPage() override;
  // The file's bytes for the finished page, drawn into ABitmap at the engine's scale and pixel
  // format (Monochrome: black and white); empty when the bitmap has no pixels.
  virtual std::vector<Byte> EncodePage(TBitmap& ABitmap) = 0;

 private:
  // The page metafile drawn into a bitmap of the engine's scale and pixel format.
  void DrawPage(TBitmap& ABitmap);
};
