// Metafiles into items: the conversion of the direct-drawing canvas and of the metafiles an
// application plays onto its pages (the processor itself is the metafile unit's).
#include "engine.h"
#include "qdMetafileProcessor.h"

void TqdCustomDocumentEngine::ProcessMetafile(double AX, double AY, TMetafile* AMetafile) {
  ImportMetafile(AX + FBandRect.Left, AY + FBandRect.Top, AMetafile);
}

void TqdCustomDocumentEngine::ImportMetafile(double StartX, double StartY, TMetafile* AMetafile) {
  if (AMetafile == nullptr || !FIsDocumentStarted) return;
  TqdMetafileProcessor Processor(this);
  Processor.SetCombineCharsToSentence(true);
  const bool Resample = !FCapabilities.Contains(ckInputRes) &&
                        (FInputXRes != CPixelsPerInch || FInputYRes != CPixelsPerInch);
  if (!Resample) {
    Processor.Execute(AMetafile, StartX, StartY);
    return;
  }
  // Played once onto a page-sized metafile of the screen, whose records then convert.
  TMetafile Resampled;
  {
    TMetafileCanvas Canvas(&Resampled, nullptr);
    const RECT Frame = Rect(0, 0, qdRound(NativeXPos(FPage->GetWidth())),
                            qdRound(NativeYPos(FPage->GetHeight())));
    PlayEnhMetaFile(Canvas.GetHandle(), AMetafile->GetHandle(), &Frame);
  }
  Processor.Execute(&Resampled, StartX, StartY);
}

void TqdCustomDocumentEngine::PlayMetafile(TMetafile* Metafile) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  ProcessMetafile(0, 0, Metafile);
}

void TqdCustomDocumentEngine::PlayMetafile(double X, double Y, TMetafile* Metafile) {
  if (!FIsDocumentStarted) return;
  FNoSorting = false;
  ProcessMetafile(NativeXPos(X), NativeYPos(Y), Metafile);
}

void TqdCustomDocumentEngine::PlayMetafile(const TqdRect& DestRect, TMetafile* Metafile) {
  if (!FIsDocumentStarted || FCanvas == nullptr || Metafile == nullptr) return;
  FNoSorting = false;
  const double F = CalculateNativeUnitFactor(FMeasurementUnit);
  FCanvas->StretchDraw(Rect(qdRound(DestRect.Left * F), qdRound(DestRect.Top * F),
                            qdRound(DestRect.Right * F), qdRound(DestRect.Bottom * F)),
                       Metafile);
}
