// Helpers of the JPEG tests: the shared photographs, a synthetic picture of colour blocks, and
// small readers of JPEG markers for checking what the encoder wrote.
#pragma once

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "files.h"

namespace jpegtesting {

using qdtest::SharedPhotos;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

// The colours of the 4 x 2 blocks of ColourBlocks, left to right, top row first.
inline const std::vector<QRgb>& BlockColours() {
  static const std::vector<QRgb> Colours = {
      qRgb(255, 0, 0),   qRgb(0, 255, 0),     qRgb(0, 0, 255),     qRgb(255, 255, 255),
      qRgb(0, 0, 0),     qRgb(255, 255, 0),   qRgb(138, 43, 226),  qRgb(128, 128, 128)};
  return Colours;
}

// Width x Height filled with 4 x 2 blocks of BlockColours.
inline QImage ColourBlocks(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      Image.setPixel(X, Y, BlockColours()[(Y * 2 / Height) * 4 + X * 4 / Width]);
  return Image;
}

// Width x Height of fine detail in every channel, so that chroma subsampling and smooth
// upsampling leave their mark on every pixel.
inline QImage Textured(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      Image.setPixel(X, Y, qRgb((X * 7 + Y * 3) % 256, (X * X + Y * 5) % 256, (X * Y + 40 * (X % 3)) % 256));
  return Image;
}

// The centre of block Index of ColourBlocks(Width, Height).
inline QPoint BlockCentre(int Index, int Width, int Height) {
  return QPoint((2 * (Index % 4) + 1) * Width / 8, (2 * (Index / 4) + 1) * Height / 4);
}

inline int ChannelDistance(QRgb A, QRgb B) {
  return std::max({std::abs(qRed(A) - qRed(B)), std::abs(qGreen(A) - qGreen(B)),
                   std::abs(qBlue(A) - qBlue(B))});
}

// Expects every block centre of a picture of ColourBlocks within Tolerance of its colour.
inline void ExpectBlocks(const QImage& Image, int Tolerance) {
  for (int I = 0; I < 8; ++I) {
    const QPoint At = BlockCentre(I, Image.width(), Image.height());
    EXPECT_LE(ChannelDistance(Image.pixel(At), BlockColours()[I]), Tolerance)
        << "block " << I << " at " << At.x() << "," << At.y();
  }
}

// A datastream of SOI, a baseline frame of one component of Width x Height and a scan header:
// everything a header reader looks at, written byte by byte.
inline std::vector<uint8_t> MinimalHeader(uint16_t Width, uint16_t Height) {
  return {0xFF, 0xD8,                                           // SOI
          0xFF, 0xC0, 0x00, 0x0B, 0x08,                         // SOF0, length 11, 8 bits
          uint8_t(Height >> 8), uint8_t(Height), uint8_t(Width >> 8), uint8_t(Width),
          0x01, 0x01, 0x11, 0x00,                               // component 1, 1x1, table 0
          0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,  // SOS
          0x00, 0x00, 0xFF, 0xD9};                              // a little data and EOI
}

// Mean of the largest channel difference over every 4th pixel of each 4th row; the images must
// have the same size.
inline double MeanDistance(const QImage& A, const QImage& B) {
  double Sum = 0;
  int Count = 0;
  for (int Y = 0; Y < A.height(); Y += 4)
    for (int X = 0; X < A.width(); X += 4, ++Count) Sum += ChannelDistance(A.pixel(X, Y), B.pixel(X, Y));
  return Count ? Sum / Count : 0;
}

// Byte strings that are no readable JPEG, and the message each is refused with.
struct TBadInput {
  const char* Name;
  std::vector<uint8_t> Data;
  const char* Message;
};

inline std::vector<TBadInput> BadInputs() {
  return {
      {"empty", {}, "Empty input file"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "Not a JPEG file: starts with 0x68 0x65"},
      {"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
       "Not a JPEG file: starts with 0x89 0x50"},
      {"SOI only", {0xFF, 0xD8}, "Premature end of JPEG file"},
      {"tables but no image", {0xFF, 0xD8, 0xFF, 0xD9}, "JPEG datastream contains no image"},
      {"more than 2^27 pixels", MinimalHeader(16384, 16384),
       "the JPEG image would have 16384 x 16384 = 268435456 pixels, more than the limit of "
       "134217728 pixels of an image; raise it with QD_LIMIT_IMAGE_PIXELS=N"},
  };
}

// The marker segments of a datastream up to its first scan: marker code, payload and the offset
// just after the segment (for the scan header, where its entropy-coded data begins).
struct TSegment {
  uint8_t Marker;
  std::vector<uint8_t> Payload;
  size_t End;
};

inline std::vector<TSegment> SegmentsBeforeScan(const std::vector<uint8_t>& Data) {
  std::vector<TSegment> Segments;
  if (Data.size() < 2 || Data[0] != 0xFF || Data[1] != 0xD8) return Segments;
  size_t At = 2;
  while (At + 4 <= Data.size() && Data[At] == 0xFF) {
    const uint8_t Marker = Data[At + 1];
    const size_t Length = size_t(Data[At + 2]) << 8 | Data[At + 3];
    if (Length < 2 || At + 2 + Length > Data.size()) break;
    Segments.push_back({Marker,
                        std::vector<uint8_t>(Data.begin() + At + 4, Data.begin() + At + 2 + Length),
                        At + 2 + Length});
    if (Marker == 0xDA) break;
    At += 2 + Length;
  }
  return Segments;
}

// The frame (SOFn) segment: its marker is 0xC0 for baseline, 0xC2 for progressive.
inline std::optional<TSegment> FrameSegment(const std::vector<uint8_t>& Data) {
  for (const TSegment& S : SegmentsBeforeScan(Data))
    if (S.Marker >= 0xC0 && S.Marker <= 0xCF && S.Marker != 0xC4 && S.Marker != 0xC8 &&
        S.Marker != 0xCC)
      return S;
  return std::nullopt;
}

}  // namespace jpegtesting
