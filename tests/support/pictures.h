// Helpers of the tests that look at pictures: reading JPEG files and their markers, finding the
// pixels of a colour and where they lie, and making small photographs to feed the engine.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <qd/jpegcodec.h>
#include "files.h"

namespace qdtest {

inline QImage DecodeFile(const std::filesystem::path& File) {
  const std::vector<Byte> Data = ReadBytes(File);
  return DecodeJPEG(Data.data(), Data.size(), false);
}

// Writes Image as a baseline JPEG of quality 95.
inline void WriteJPEG(const QImage& Image, const std::filesystem::path& File) {
  const std::vector<Byte> Data = EncodeJPEG(Image, TJPEGEncodeOptions{95, false, false});
  std::ofstream Out(File, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

// The markers of a JPEG datastream up to its first scan, with their payloads.
struct TMarker {
  Byte Code = 0;
  std::vector<Byte> Payload;
};

inline std::vector<TMarker> ReadMarkers(const std::vector<Byte>& Data) {
  std::vector<TMarker> Markers;
  size_t P = 2;  // after SOI
  while (P + 4 <= Data.size() && Data[P] == 0xFF) {
    const Byte Code = Data[P + 1];
    const size_t Length = (size_t(Data[P + 2]) << 8) | Data[P + 3];
    if (Length < 2 || P + 2 + Length > Data.size()) break;
    Markers.push_back({Code, std::vector<Byte>(Data.begin() + P + 4, Data.begin() + P + 2 + Length)});
    if (Code == 0xDA) break;  // start of scan: entropy-coded data follows
    P += 2 + Length;
  }
  return Markers;
}

inline bool HasMarker(const std::vector<TMarker>& Markers, Byte Code) {
  for (const TMarker& M : Markers)
    if (M.Code == Code) return true;
  return false;
}

// The quantisation tables of the datastream in natural order, by table number.
inline std::vector<std::vector<int>> QuantTables(const std::vector<TMarker>& Markers) {
  static const int ZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  std::vector<std::vector<int>> Tables(4);
  for (const TMarker& M : Markers) {
    if (M.Code != 0xDB) continue;
    size_t P = 0;
    while (P < M.Payload.size()) {
      const int Precision = M.Payload[P] >> 4, Id = M.Payload[P] & 15;
      ++P;
      std::vector<int> Table(64);
      for (int I = 0; I < 64 && Id < 4; ++I) {
        Table[ZigZag[I]] = Precision ? (M.Payload[P] << 8 | M.Payload[P + 1]) : M.Payload[P];
        P += Precision ? 2 : 1;
      }
      if (Id < 4) Tables[Id] = Table;
    }
  }
  return Tables;
}

// The tables libjpeg makes for Quality with baseline-compatible values (the example tables
// of the JPEG standard, scaled).
inline std::vector<std::vector<int>> ExpectedQuantTables(int Quality) {
  static const int Luminance[64] = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static const int Chrominance[64] = {
      17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
      99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  const int Scale = Quality < 50 ? 5000 / Quality : 200 - Quality * 2;
  std::vector<std::vector<int>> Result(2, std::vector<int>(64));
  for (int I = 0; I < 64; ++I) {
    Result[0][I] = std::clamp((Luminance[I] * Scale + 50) / 100, 1, 255);
    Result[1][I] = std::clamp((Chrominance[I] * Scale + 50) / 100, 1, 255);
  }
  return Result;
}

// Where the pixels that pass a test lie.
struct TBox {
  int Left = std::numeric_limits<int>::max();
  int Top = std::numeric_limits<int>::max();
  int Right = -1;  // inclusive
  int Bottom = -1;
  int64_t Count = 0;
  bool Empty() const { return Count == 0; }
};

using TPixelTest = std::function<bool(int X, int Y, QRgb Pixel)>;

inline TBox FindPixels(const QImage& Image, const TPixelTest& Test) {
  TBox Box;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      if (!Test(X, Y, Image.pixel(X, Y))) continue;
      Box.Left = std::min(Box.Left, X);
      Box.Top = std::min(Box.Top, Y);
      Box.Right = std::max(Box.Right, X);
      Box.Bottom = std::max(Box.Bottom, Y);
      ++Box.Count;
    }
  return Box;
}

// Whether Pixel is within Tolerance of Expected in every channel.
inline bool Near(QRgb Pixel, QRgb Expected, int Tolerance) {
  return std::abs(qRed(Pixel) - qRed(Expected)) <= Tolerance &&
         std::abs(qGreen(Pixel) - qGreen(Expected)) <= Tolerance &&
         std::abs(qBlue(Pixel) - qBlue(Expected)) <= Tolerance;
}

// The share (0 .. 1) of the pixels of the rectangle that are near Expected.
inline double ShareNear(const QImage& Image, int Left, int Top, int Right, int Bottom,
                        QRgb Expected, int Tolerance) {
  int64_t Hits = 0, All = 0;
  for (int Y = Top; Y < Bottom; ++Y)
    for (int X = Left; X < Right; ++X, ++All)
      if (Near(Image.pixel(X, Y), Expected, Tolerance)) ++Hits;
  return All == 0 ? 0.0 : double(Hits) / double(All);
}

// The pixels of Image that are not within Tolerance of Expected(X, Y), and where the first of
// them is, for a check of every pixel of a picture.
struct TMismatches {
  int64_t Count = 0;
  std::string First;
};

inline TMismatches Mismatches(const QImage& Image,
                              const std::function<QRgb(int X, int Y)>& Expected, int Tolerance) {
  TMismatches Result;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (!Near(Image.pixel(X, Y), Expected(X, Y), Tolerance) && Result.Count++ == 0)
        Result.First = "first at (" + std::to_string(X) + ", " + std::to_string(Y) + ")";
  return Result;
}

// Least-squares slope of Y over X of the pixels that pass a test (screen coordinates: a line
// rising to the right has a negative slope).
inline double Slope(const QImage& Image, const TPixelTest& Test) {
  double N = 0, SX = 0, SY = 0, SXX = 0, SXY = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (Test(X, Y, Image.pixel(X, Y))) {
        N += 1;
        SX += X;
        SY += Y;
        SXX += double(X) * X;
        SXY += double(X) * Y;
      }
  const double D = N * SXX - SX * SX;
  return D == 0 ? 0.0 : (N * SXY - SX * SY) / D;
}

// A photograph stand-in: four quadrants of distinct greys with a dark mark in the top-left
// pixel block, so where the picture stands (and which part of it) can be told; no red or
// violet anywhere.
inline QImage QuadrantPhoto(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      const bool Right = X >= Width / 2, Bottom = Y >= Height / 2;
      const int Grey = Right ? (Bottom ? 200 : 150) : (Bottom ? 100 : 60);
      Image.setPixel(X, Y, qRgb(Grey, Grey, Grey));
    }
  return Image;
}

}  // namespace qdtest
