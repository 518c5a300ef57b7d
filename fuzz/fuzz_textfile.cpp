// Fuzz target of text-file decoding: the bytes as a text file, decoded by TextFromBytes (UTF-16
// by its byte-order mark, UTF-8 otherwise, Windows-1252 where UTF-8 fails when asked), split
// into the lines of a string list and loaded into a rich edit control as plain text or RTF.
// Decoding never makes more characters than there are bytes, nor more lines than line breaks.
#include <cstddef>
#include <cstdint>

#include <qd/classes.h>
#include <qd/richedit.h>
#include <qd/rtfreader.h>
#include <qd/screen.h>
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  const auto* Bytes = reinterpret_cast<const char*>(Data);
  for (const bool AnsiFallback : {false, true}) {
    const std::u16string Text = TextFromBytes(Bytes, static_cast<int64_t>(Size), AnsiFallback);
    FUZZ_CHECK(Text.size() <= Size);
    TStringList Lines;
    Lines.SetText(Text);
    FUZZ_CHECK(static_cast<size_t>(Lines.Count()) <= Text.size() + 1);
  }
  TRichEdit Edit(nullptr);
  TMemoryStream Stream;
  FuzzFillStream(Stream, Data, Size);
  try {
    Edit.GetLines()->LoadFromStream(&Stream);
  } catch (const EParserError&) {
    return 0;  // refused: too many paragraphs
  }
  FUZZ_CHECK(static_cast<size_t>(Edit.GetTextLength()) <= Size + 1);
  return 0;
}
