// Photographs for the benchmarks, made with the project's own code: a landscape of fine detail
// (sky, hills, grass, a sun) that compresses like a photograph, for runs without one at hand.
#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qdbench {

// A small deterministic noise in -1 .. 1 for the pixel (X, Y).
inline double Noise(int X, int Y) {
  uint32_t H = static_cast<uint32_t>(X) * 374761393u + static_cast<uint32_t>(Y) * 668265263u;
  H = (H ^ (H >> 13)) * 1274126177u;
  return ((H ^ (H >> 16)) & 0xFFFF) / 32767.5 - 1.0;
}

inline QImage Landscape(int Width, int Height) {
  const auto Channel = [](double V) { return static_cast<int>(std::clamp(V, 0.0, 255.0)); };
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y) {
    QRgb* Row = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    const double V = static_cast<double>(Y) / Height;
    for (int X = 0; X < Width; ++X) {
      const double U = static_cast<double>(X) / Width;
      const double Hill = 0.55 + 0.08 * std::sin(U * 9.0) + 0.04 * std::sin(U * 23.0 + 1.0);
      const double N = Noise(X, Y);
      double R, G, B;
      if (V < Hill) {
        R = 90 + 80 * V + 6 * N, G = 140 + 70 * V + 6 * N, B = 230 - 30 * V + 6 * N;
        if (std::hypot(U - 0.8, (V - 0.15) * Height / Width) < 0.05) R = 255, G = 240, B = 180 + 20 * N;
      } else {
        const double Blade = std::sin(X * 0.9 + 3 * Noise(X / 3, Y / 7)) * 0.5 + 0.5;
        R = 40 + 50 * Blade + 25 * N, G = 110 + 80 * Blade + 25 * N, B = 30 + 20 * Blade + 15 * N;
      }
      Row[X] = qRgb(Channel(R), Channel(G), Channel(B));
    }
  }
  return Image;
}

}  // namespace qdbench
