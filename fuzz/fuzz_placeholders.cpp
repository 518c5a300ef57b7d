// Fuzz target of placeholder replacement: the text after the first byte goes through
// ReplacePlaceHolders of an engine whose OnCalcVariables handler answers, by the first byte,
// with nothing, the placeholder itself, two copies of it, a fixed text holding placeholders,
// or the name. Whatever the handler does, the replacement must end with a bounded result.
#include <cstddef>
#include <cstdint>

#include <qd/qdJPEGEng.h>
#include <qd/screen.h>
#include "fuzz_support.h"

namespace {

// The engine calls the handler at most this often for one text and lets it grow the text to
// this many code units.
constexpr int32_t CMaxHandlerCalls = 1000;
constexpr size_t CMaxHandlerGrowth = size_t{1} << 16;

class TPlaceholderEngine : public TqdJPEGEngine {
 public:
  using TqdJPEGEngine::GetDocInfo;
  using TqdJPEGEngine::ReplacePlaceHolders;
  TPlaceholderEngine() : TqdJPEGEngine(nullptr) {}
};

std::u16string Answer(uint8_t Mode, const std::u16string& Name) {
  const std::u16string Own = u"<%" + Name + u"%>";
  switch (Mode % 6) {
    case 0: return {};
    case 1: return Own;
    case 2: return Own + Own;
    case 3: return u"<%Pg#%><%x%><%" + Name;
    case 4: return Name;
    default: return u"<%<%" + Own + u"%>%>";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  if (Size == 0) return 0;
  const uint8_t Mode = Data[0];
  const std::u16string Text = FuzzText(Data + 1, Size - 1);
  static TPlaceholderEngine Engine;
  Engine.GetDocInfo()->SetTitle(u"<%Title%>");
  Engine.GetDocInfo()->SetAuthor(u"<%Author%><%Author%>");
  int32_t Calls = 0;
  Engine.SetOnCalcVariables(
      [&](TqdCustomDocumentEngine*, const std::u16string& Name, std::u16string& Value) {
        ++Calls;
        Value = Answer(Mode, Name);
      });
  const std::u16string Result = Engine.ReplacePlaceHolders(Text, (Mode & 0x80) != 0);
  FUZZ_CHECK(Calls <= CMaxHandlerCalls);
  // The fixed steps (dates, document information) at most multiply the text by a small
  // factor; the handler adds at most its bound.
  FUZZ_CHECK(Result.size() <= 16 * Text.size() + CMaxHandlerGrowth);
  return 0;
}
