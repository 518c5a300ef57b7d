// Text output: the current rotation and alignment, and the text calls and their encoders
// (recorded with the text feature; the core's encoders draw nothing).
#include "engine.h"
#include "items.h"

void TqdCustomDocumentEngine::SetTextRotation(int32_t Angle) { FTextRotationAngle = Angle % 360; }

void TqdCustomDocumentEngine::SetTextAlignment(TqdHAlignment Alignment) {
  FTextAlignment = Alignment;
}

void TqdCustomDocumentEngine::HTMLTextOut(double, double, const std::u16string&) {}
void TqdCustomDocumentEngine::TextOutV(double, double, const std::u16string&, bool) {}
void TqdCustomDocumentEngine::TextOut(double, double, const std::u16string&) {}
void TqdCustomDocumentEngine::TextOut(int32_t, const std::u16string&) {}
double TqdCustomDocumentEngine::TextOut(const std::u16string&) { return 0; }
void TqdCustomDocumentEngine::TextRect(const TqdRect&, double, double, const std::u16string&) {}
void TqdCustomDocumentEngine::TextBox(const TqdRect&, const std::u16string&, TqdHAlignment,
                                      TqdVAlignment) {}
void TqdCustomDocumentEngine::EncodeText(TqdTextItem*) {}
void TqdCustomDocumentEngine::EncodeTextBox(TqdTextBoxItem*) {}

std::u16string TqdCustomDocumentEngine::R2LString(const std::u16string& OriginalStr) {
  return OriginalStr;
}
