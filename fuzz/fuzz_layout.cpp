// Fuzz target of text layout on pages: the text after the first eight bytes goes into a text
// box, a text rectangle and the cells of a table of a small document written to memory, with
// the box's size and alignments, the rectangle's offsets, the font size, the column count and
// widths and the row height taken from those bytes. Every layout must end, within the pages
// its text can fill, in time proportional to what it shows.
#include <cstddef>
#include <cstdint>

#include <qd/qdJPEGEng.h>
#include <qd/screen.h>
#include "fuzz_support.h"

namespace {

constexpr size_t CSettingsBytes = 8;
// The table takes at most this many cells: its rows go to as many pages as they fill, and a
// page costs its drawing and encoding whatever made it, so more only make each input slower.
constexpr size_t CMaxCells = 256;

// A length from one byte, negative to large, in pixels.
double Length(uint8_t Byte) { return (static_cast<int8_t>(Byte)) * 4.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool Ready = (EnsureGuiApplication(), true);
  (void)Ready;
  if (Size < CSettingsBytes) return 0;
  const std::u16string Text = FuzzText(Data + CSettingsBytes, Size - CSettingsBytes);
  TMemoryStream Output;
  TqdJPEGEngine Engine(nullptr);
  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetWidth(160);
  Engine.GetPage()->SetHeight(120);
  Engine.GetPreferences()->SetOutputToUserStream(true);
  Engine.SetUserStream(&Output);
  Engine.SetQuality(10);
  Engine.BeginDoc();
  Engine.GetFont()->SetSize(1 + Data[0] % 48);
  const TqdRect Box{Length(Data[1]), Length(Data[2]), Length(Data[1]) + Length(Data[3]),
                    Length(Data[2]) + Length(Data[4])};
  Engine.TextBox(Box, Text, static_cast<TqdHAlignment>(Data[5] % 5),
                 static_cast<TqdVAlignment>((Data[5] / 5) % 3));
  Engine.TextRect(Box, Length(Data[6]), Length(Data[7]), Text);
  const int32_t Columns = 1 + Data[6] % 4;
  Engine.GetTableSettings()->SetColumnWidth(1 + Data[3] % 100);
  if (Engine.BeginTable(Length(Data[1]), Length(Data[2]), Columns) != nullptr) {
    // The text in pieces of a few characters, one a cell, row by row.
    const size_t Piece = 1 + Data[7] % 16;
    for (size_t I = 0, Cell = 0; I < Text.size() && Cell < CMaxCells; I += Piece, ++Cell) {
      if (Cell % Columns == 0) Engine.NewRow(1 + Data[4] % 40);
      Engine.TextOut(static_cast<int32_t>(Cell % Columns), Text.substr(I, Piece));
    }
    Engine.EndTable();
  }
  FUZZ_CHECK(Engine.GetPageCount() <= static_cast<int32_t>(CMaxCells) + 2);
  Engine.EndDoc();
  return 0;
}
