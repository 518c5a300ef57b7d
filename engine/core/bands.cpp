// The bands: the band rectangle of the band being recorded, and the operations that switch
// recording into the header, footer, watermark and stamp (filled in with the band feature).
#include "bandrect.h"
#include "engine.h"
#include "qdConsts3.h"

void TqdCustomDocumentEngine::SetBandType(TqdBandType Value) {
  FBandType = Value;
  CalculateBandRect();
}

void TqdCustomDocumentEngine::SetReferencePoint(TqdReferencePoint Value) {
  FReferencePoint = Value;
  CalculateBandRect();
}

void TqdCustomDocumentEngine::CalculateBandRect() {
  if (!FIsDocumentStarted) return;
  TqdPageItem* Page = GetPages(FCurrentPage - 1);
  if (Page == nullptr) return;
  const double Scale = static_cast<double>(FInputYRes) / CPixelsPerInch;
  FBandRect = qdCalculateBandRect(Page->GetSettings(), FReferencePoint, FBandType, Scale);
}

TqdBandItem* TqdCustomDocumentEngine::GetBand(TqdBandType ABandType) const {
  switch (ABandType) {
    case btContent:
      return GetPages(FCurrentPage - 1);
    case btHeader:
      return FHeaderItem.get();
    case btFooter:
      return FFooterItem.get();
    case btWatermark:
      return FWatermarkItem.get();
    case btStamp:
      return FStampItem.get();
  }
  return nullptr;
}

bool TqdCustomDocumentEngine::IsDocumentItemInRange(double X, double Y) const {
  return FBandRect.Left <= X && X < FBandRect.Right && FBandRect.Top <= Y && Y < FBandRect.Bottom;
}

void TqdCustomDocumentEngine::BeginHeader() {}
void TqdCustomDocumentEngine::EndHeader() {}
void TqdCustomDocumentEngine::ClearHeader() {}
void TqdCustomDocumentEngine::BeginFooter() {}
void TqdCustomDocumentEngine::EndFooter() {}
void TqdCustomDocumentEngine::ClearFooter() {}
void TqdCustomDocumentEngine::BeginWaterMark() {}
void TqdCustomDocumentEngine::EndWaterMark() {}
void TqdCustomDocumentEngine::ClearWaterMark() {}
void TqdCustomDocumentEngine::BeginStamp() {}
void TqdCustomDocumentEngine::EndStamp() {}
void TqdCustomDocumentEngine::ClearStamp() {}
void TqdCustomDocumentEngine::EncodePageBorder() {}
