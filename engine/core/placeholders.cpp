// Placeholders in text ("<%Name%>"), replaced when a page is drawn (filled in with the
// placeholder feature; the core leaves text unchanged).
#include "engine.h"

std::u16string TqdCustomDocumentEngine::ReplacePlaceHolders(const std::u16string& AText, bool) {
  return AText;
}

std::u16string TqdCustomDocumentEngine::ReplacePageInfo(const std::u16string& AText) {
  return AText;
}
