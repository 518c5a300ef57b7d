// Paragraphs: the paragraph calls and their encoder (filled in with the paragraph feature).
#include "engine.h"
#include "items.h"

void TqdCustomDocumentEngine::BeginPara() {}
void TqdCustomDocumentEngine::EndPara() {}
void TqdCustomDocumentEngine::EncodeParagraph(TqdParagraphItem*) {}
