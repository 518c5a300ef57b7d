// Helpers of the program's tests: a folder that is the current one for the length of a test,
// and where the poster job puts each line of text.
#pragma once

#include <filesystem>

#include "pictures.h"

namespace qdtest {

// Makes Folder the current folder until the guard goes.
class TCurrentDir {
 public:
  explicit TCurrentDir(const std::filesystem::path& Folder)
      : FOld(std::filesystem::current_path()) {
    std::filesystem::current_path(Folder);
  }
  ~TCurrentDir() {
    std::error_code Ignored;
    std::filesystem::current_path(FOld, Ignored);
  }

 private:
  std::filesystem::path FOld;
};

// One line of poster text: its anchor and the height of its text cell.
struct TPosterLine {
  double X, Y;
  double CellHeight;
};

constexpr double Tan5 = 0.08748866352592401;  // tan(5 degrees)

// Whether (X, Y) lies in the band of Line: right of its anchor, between the top of its text
// cell and the cell's bottom, both rising to the right by 5 degrees (a few pixels of slack).
inline bool InLine(const TPosterLine& Line, int X, int Y) {
  const double Down = (Y - Line.Y) + (X - Line.X) * Tan5;
  return X >= Line.X - 4 && Down >= -6 && Down <= Line.CellHeight + 6;
}

inline bool IsRed(QRgb P) { return qRed(P) > 160 && qGreen(P) < 90 && qBlue(P) < 90; }
inline bool IsBlueViolet(QRgb P) {
  return qRed(P) > 100 && qRed(P) < 185 && qGreen(P) < 95 && qBlue(P) > 180;
}

}  // namespace qdtest
