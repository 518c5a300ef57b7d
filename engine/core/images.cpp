// Images: the image resource list of the open document, and the image calls and their
// encoders (recorded with the image feature; the core's encoders draw nothing).
#include "engine.h"
#include "items.h"

void TqdCustomDocumentEngine::FreeImageResourceList() {
  for (TObject*& Entry : FImageResourceList) FreeAndNil(Entry);
}

void TqdCustomDocumentEngine::FreeJpegImageResource() {
  for (TObject*& Entry : FImageResourceList)
    if (dynamic_cast<TStream*>(Entry) != nullptr) Entry = nullptr;
}

void TqdCustomDocumentEngine::DrawJPEGDirect(const TqdRect&, int32_t, int32_t, TStream*) {}
void TqdCustomDocumentEngine::DrawJPEGDirect(const TqdRect&, TGraphic*) {}
void TqdCustomDocumentEngine::DrawImage(double, double, TGraphic*) {}
void TqdCustomDocumentEngine::DrawImage(const TqdRect&, TGraphic*) {}
void TqdCustomDocumentEngine::DrawImage(const TqdRect&, int32_t) {}
void TqdCustomDocumentEngine::DrawImage(int32_t, double, double, TGraphic*) {}
int32_t TqdCustomDocumentEngine::AddImageAsResource(TGraphic* AGraphic) {
  return AddImageAsResource(AGraphic, true);
}
int32_t TqdCustomDocumentEngine::AddImageAsResource(TGraphic*, bool) { return -1; }
void TqdCustomDocumentEngine::EncodeImage(TqdImageItem*) {}
void TqdCustomDocumentEngine::EncodeImageStream(TqdImageStream*) {}
