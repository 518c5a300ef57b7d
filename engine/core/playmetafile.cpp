// Metafiles into items: the conversion of the direct-drawing canvas and of the metafiles an
// application plays onto its pages (the processor itself is the metafile unit's).
#include <exception>

#include <qd/engine.h>
#include <qd/qdMetafileProcessor.h>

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
  // Played once onto a page-sized metafile of the screen, whose records then convert. A bad
  // record ends the playing; what was played before it still becomes items, as in a direct
  // conversion, and then the failure goes on to the caller.
  TMetafile Resampled;
  std::exception_ptr Failure;
  int PlayerWarnings = 0;
  {
    TMetafileCanvas Canvas(&Resampled, nullptr);
    const RECT Frame = Rect(0, 0, qdRound(NativeXPos(FPage->GetWidth())),
                            qdRound(NativeYPos(FPage->GetHeight())));
    try {
      PlayEnhMetaFile(Canvas.GetHandle(), AMetafile->GetHandle(), &Frame, &PlayerWarnings);
    } catch (const Exception&) {
      Failure = std::current_exception();
    }
  }
  if (PlayerWarnings > 0)
    AddImportWarning(IntToStr(PlayerWarnings) +
                     (PlayerWarnings == 1 ? u" damaged record was" : u" damaged records were") +
                     u" played only in part (a colour table cut short, an embedded picture "
                     u"that does not decode)");
  Processor.Execute(&Resampled, StartX, StartY);
  if (Failure) std::rethrow_exception(Failure);
}

void TqdCustomDocumentEngine::AddImportWarning(const std::u16string& AWarning) {
  if (FImportWarnings++ == 0) FImportWarning = AWarning;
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
