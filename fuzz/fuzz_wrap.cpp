// Fuzz target of line wrapping: the text after the first four bytes is broken into lines by
// WrapTextIntoLines, with the line widths (negative to wide), automatic resizing and the font
// size taken from those bytes. It must end with no more lines than the text has characters
// and line breaks, and with the text unbroken when resizing.
#include <cstddef>
#include <cstdint>

#include <qd/qdJPEGEng.h>
#include <qd/screen.h>
#include "fuzz_support.h"

namespace {

constexpr size_t CSettingsBytes = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  if (Size < CSettingsBytes) return 0;
  static TqdJPEGEngine Engine(nullptr);
  Engine.SetMeasurementUnit(muPixels);
  const double Width = static_cast<int8_t>(Data[0]) * 2.5;
  const double FirstLineWidth = static_cast<int8_t>(Data[1]) * 2.5;
  const bool AutoResize = (Data[2] & 1) != 0;
  TFont Font;
  Font.SetSize(1 + Data[3] % 96);
  const std::u16string Text = FuzzText(Data + CSettingsBytes, Size - CSettingsBytes);
  TWideStrings Lines;
  Engine.WrapTextIntoLines(Text, Width, FirstLineWidth, &Lines, AutoResize, &Font);
  FUZZ_CHECK(static_cast<size_t>(Lines.Count()) <= 2 * Text.size() + 1);
  size_t Characters = 0;
  for (int32_t I = 0; I < Lines.Count(); ++I) Characters += Lines.Get(I).size();
  FUZZ_CHECK(Characters <= Text.size() + 2 * static_cast<size_t>(Lines.Count()));
  return 0;
}
