// The report page both report benchmarks draw (reportjob.cpp through the engine, reportpeer.cpp
// with QPainter by hand), in pixels of an A4 page at 96 pixels per inch, relative to the top-left
// corner of its margins: a bold title, a photograph at half its size, twenty lines of text and a
// ruled table of four columns. Plain C++, so that the peer needs nothing of the engine.
#pragma once

#include <string>

namespace qdreport {

constexpr int PageWidth = 794, PageHeight = 1123, Margin = 48;

// Arial; 14 and 11 point at 96 pixels per inch.
constexpr int TitlePoints = 14, TextPoints = 11;
inline int PointsToPixels(int Points) { return (Points * 96 + 36) / 72; }

// The photograph's top-left corner; it is drawn at half its width and height.
constexpr int PhotoX = 0, PhotoY = 30;

constexpr int TextY = 270, TextLines = 20, LineStep = 20;
inline const char16_t* TextLine() {
  return u"A line of the report's text, as long as a line of a page usually is.";
}

constexpr int TableY = 700, TableColumns = 4, TableRows = 12, ColumnWidth = 160, RowHeight = 24;
// The gap between a cell's lines and its text.
constexpr int CellMargin = 3;

// ASCII digits and letters as UTF-16.
inline std::u16string Utf16(const std::string& Ascii) { return std::u16string(Ascii.begin(), Ascii.end()); }

inline std::u16string CellText(int Row, int Column) {
  static const char16_t* const Regions[] = {u"North", u"East", u"South", u"West"};
  switch (Column) {
    case 0:
      return u"Item " + Utf16(std::to_string(Row + 1));
    case 1:
      return Regions[Row % 4];
    case 2:
      return Utf16(std::to_string(10 + (Row * 37) % 90));
    default:
      return Utf16(std::to_string(1000 + (Row * 7919) % 9000)) + u".00";
  }
}

inline std::u16string Title(int Page) { return u"Quarterly report, page " + Utf16(std::to_string(Page)); }

}  // namespace qdreport
