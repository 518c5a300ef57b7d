// Metafiles into items: the conversion of the direct-drawing canvas and of played metafiles
// (filled in with the metafile import; until then nothing is converted).
#include "engine.h"

void TqdCustomDocumentEngine::ProcessMetafile(double, double, TMetafile*) {}
void TqdCustomDocumentEngine::PlayMetafile(TMetafile*) {}
void TqdCustomDocumentEngine::PlayMetafile(const TqdRect&, TMetafile*) {}
void TqdCustomDocumentEngine::PlayMetafile(double, double, TMetafile*) {}
