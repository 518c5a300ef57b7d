// Helpers of the tests of pictures drawn at another size: a synthetic photograph with fine
// detail and hard colour edges, the same picture resized by Pillow (an independent resampler,
// run through python3 when it is installed) as the reference, and how far two pictures lie
// apart per colour channel.
#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "files.h"
#include "programs.h"

namespace qdtest {

// A picture with what a poor resampler gets wrong: one-pixel stripes and a checkerboard of
// strong colours, hard edges between saturated blocks, a smooth ramp and a diagonal edge.
inline QImage DetailedPhoto(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y) {
    QRgb* Row = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    for (int X = 0; X < Width; ++X) {
      const double U = static_cast<double>(X) / Width, V = static_cast<double>(Y) / Height;
      QRgb C;
      if (V < 0.25)
        C = X % 2 == 0 ? qRgb(230, 40, 40) : qRgb(30, 60, 220);  // stripes one pixel wide
      else if (V < 0.5)
        C = ((X / 2 + Y / 2) % 2 == 0) ? qRgb(250, 230, 20) : qRgb(20, 140, 40);  // 2 x 2 checks
      else if (V < 0.75)
        C = U < 0.33 ? qRgb(255, 0, 0) : U < 0.66 ? qRgb(0, 255, 0) : qRgb(0, 0, 255);  // blocks
      else if (U + (V - 0.75) * 2 < 0.6)
        C = qRgb(static_cast<int>(255 * U), static_cast<int>(255 * (1 - U)), 128);  // ramp
      else
        C = qRgb(250, 250, 250 - static_cast<int>(200 * V));  // beyond the diagonal edge
      Row[X] = C;
    }
  }
  return Image;
}

// The python3 that has Pillow, or empty when none is at hand.
inline std::string PillowPython() {
  static const std::string Python = [] {
    for (const char* Candidate : {"/usr/bin/python3", "python3"})
      if (std::system((std::string(Candidate) + " -c 'import PIL' >/dev/null 2>&1").c_str()) == 0)
        return std::string(Candidate);
    return std::string();
  }();
  return Python;
}

// Runs a Pillow Script over Image (saved as in.png, argv[1]) with Arguments after it; the
// picture it writes to out.png (argv[2]), or a null picture when Pillow is not at hand.
inline QImage RunPillow(const QImage& Image, const std::string& Script, const std::string& Arguments) {
  const std::string Python = PillowPython();
  if (Python.empty()) return {};
  TTempDir Dir;
  const std::filesystem::path In = Dir.Path() / "in.png", Out = Dir.Path() / "out.png";
  if (!Image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(In.string()), "PNG")) return {};
  const std::string Command = Python + " -c " + Quoted("import sys\nfrom PIL import Image\n" + Script) + " " +
                              Quoted(In) + " " + Quoted(Out) + " " + Arguments;
  if (std::system(Command.c_str()) != 0) return {};
  return QImage(QString::fromStdString(Out.string())).convertToFormat(QImage::Format_RGB32);
}

// Image resized to Width x Height by Pillow with Filter ("BOX", "BILINEAR", "BICUBIC").
inline QImage PillowResize(const QImage& Image, int Width, int Height, const std::string& Filter) {
  return RunPillow(Image,
                   "F = getattr(getattr(Image, 'Resampling', Image), sys.argv[5])\n"
                   "Image.open(sys.argv[1]).convert('RGB').resize((int(sys.argv[3]), int(sys.argv[4])), F)"
                   ".save(sys.argv[2])\n",
                   std::to_string(Width) + " " + std::to_string(Height) + " " + Filter);
}

// What a JPEG page of Width x Height shows of Picture put at (X, Y) on white, written by
// Pillow's libjpeg at Quality with 4:2:0 chroma (as the pages are) and decoded: the reference
// for pictures on decoded pages, with the same loss.
inline QImage PillowJpegPage(const QImage& Picture, int Width, int Height, int X, int Y, int Quality) {
  return RunPillow(Picture,
                   "import io\n"
                   "Page = Image.new('RGB', (int(sys.argv[3]), int(sys.argv[4])), 'white')\n"
                   "Page.paste(Image.open(sys.argv[1]).convert('RGB'), (int(sys.argv[5]), int(sys.argv[6])))\n"
                   "Data = io.BytesIO()\n"
                   "Page.save(Data, 'JPEG', quality=int(sys.argv[7]), subsampling=2)\n"
                   "Image.open(io.BytesIO(Data.getvalue())).convert('RGB').save(sys.argv[2])\n",
                   std::to_string(Width) + " " + std::to_string(Height) + " " + std::to_string(X) + " " +
                       std::to_string(Y) + " " + std::to_string(Quality));
}

// The Pillow filter nearest to an area average (shrinking) or a bilinear blend (enlarging) for
// a change of size by Scale. Pillow's BOX weighs the source pixels whose centres fall in a
// destination pixel, which is the area average where a whole number of source pixels makes one
// destination pixel; between such sizes (94 % say) its BILINEAR, a tent as wide as the
// destination pixel's footprint, lies nearer the area average.
inline std::string ReferenceFilter(double Scale) {
  const bool Whole = Scale < 1 && std::abs(1 / Scale - std::round(1 / Scale)) < 1e-9;
  return Whole ? "BOX" : "BILINEAR";
}

// The mean absolute difference of each colour channel between Image's pixels from (Left, Top)
// and the whole of Reference.
struct TChannelDifference {
  double Red = 0, Green = 0, Blue = 0;
  double Largest() const { return std::max({Red, Green, Blue}); }
};

inline TChannelDifference MeanDifference(const QImage& Image, int Left, int Top, const QImage& Reference) {
  TChannelDifference D;
  int64_t R = 0, G = 0, B = 0;
  for (int Y = 0; Y < Reference.height(); ++Y)
    for (int X = 0; X < Reference.width(); ++X) {
      const QRgb P = Image.pixel(Left + X, Top + Y), Q = Reference.pixel(X, Y);
      R += std::abs(qRed(P) - qRed(Q));
      G += std::abs(qGreen(P) - qGreen(Q));
      B += std::abs(qBlue(P) - qBlue(Q));
    }
  const double N = std::max<int64_t>(int64_t{Reference.width()} * Reference.height(), 1);
  D.Red = R / N, D.Green = G / N, D.Blue = B / N;
  return D;
}

inline std::ostream& operator<<(std::ostream& Out, const TChannelDifference& D) {
  return Out << "mean difference R " << D.Red << " G " << D.Green << " B " << D.Blue;
}

}  // namespace qdtest
