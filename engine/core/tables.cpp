// Tables: the table calls and their encoder (filled in with the table feature).
#include "engine.h"
#include "items.h"

std::vector<TqdColumn*>* TqdCustomDocumentEngine::BeginTable(double, double, int32_t) {
  return nullptr;
}
double TqdCustomDocumentEngine::NewRow(double) { return 0; }
double TqdCustomDocumentEngine::NewRow() { return 0; }
void TqdCustomDocumentEngine::EndTable() {}
void TqdCustomDocumentEngine::EncodeTable(TqdTableItem*) {}
