// qdencodememory: the memory and time one progressive encode of a W x H page takes, through the
// project's encoder (EncodeJPEG, progressive, quality 80) or through libjpeg-turbo's own
// progressive encoder (jpeg_simple_progression into jpeg_mem_dest). The page is the given
// photograph tiled over it (mirrored at every other tile, so that no seam makes an edge), or
// the benchmark landscape. Reports the peak resident memory beyond the page bitmap: the high
// water mark is reset once the page exists, so only what the encode adds is counted.
#include <QImage>
#include <QPainter>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <qd/jpegcodec.h>
#include <qd/sysutils.h>
#include "benchphoto.h"

#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE declared before it

#include <jpeglib.h>

namespace {

std::vector<Byte> ReadFile(const char* Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A field of /proc/self/status in KiB.
long StatusKiB(const char* Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const size_t Length = std::strlen(Field);
  while (std::getline(Status, Line))
    if (Line.compare(0, Length, Field) == 0 && Line.size() > Length && Line[Length] == ':')
      return std::atol(Line.c_str() + Length + 1);
  return -1;
}

// Resets the peak resident size to the present one.
void ResetPeak() {
  std::ofstream ClearRefs("/proc/self/clear_refs");
  ClearRefs << "5";
}

QImage Tiled(const QImage& Photo, int Width, int Height) {
  QImage Page(Width, Height, QImage::Format_RGB32);
  const QImage Flipped[2][2] = {{Photo, Photo.mirrored(true, false)},
                                {Photo.mirrored(false, true), Photo.mirrored(true, true)}};
  QPainter Painter(&Page);
  for (int Y = 0, Row = 0; Y < Height; Y += Photo.height(), ++Row)
    for (int X = 0, Column = 0; X < Width; X += Photo.width(), ++Column)
      Painter.drawImage(X, Y, Flipped[Row & 1][Column & 1]);
  return Page;
}

size_t EncodeWithLibjpeg(const QImage& Page) {
  jpeg_compress_struct Info{};
  jpeg_error_mgr Error{};
  Info.err = jpeg_std_error(&Error);
  jpeg_create_compress(&Info);
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Out, &Size);
  Info.image_width = JDIMENSION(Page.width());
  Info.image_height = JDIMENSION(Page.height());
  Info.in_color_space = JCS_EXT_BGRX;
  Info.input_components = 4;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 80, TRUE);
  jpeg_simple_progression(&Info);
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(Page.constScanLine(int(Info.next_scanline)));
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  std::free(Out);
  return Size;
}

}  // namespace

int main(int argc, char** argv) {
  const bool Usage = argc < 4 || argc > 5 ||
                     (std::strcmp(argv[1], "qd") != 0 && std::strcmp(argv[1], "libjpeg") != 0);
  if (Usage) {
    std::fputs("Usage: qdencodememory qd|libjpeg WIDTH HEIGHT [PHOTO.jpg]\n", stderr);
    return 2;
  }
  const int Width = std::atoi(argv[2]), Height = std::atoi(argv[3]);
  if (Width <= 0 || Height <= 0 || Width > 30000 || Height > 30000) {
    std::fputs("qdencodememory: the size must be 1 to 30000 pixels each way\n", stderr);
    return 2;
  }
  try {
    QImage Page;
    if (argc == 5) {
      const std::vector<Byte> Data = ReadFile(argv[4]);
      Page = Tiled(DecodeJPEG(Data.data(), Data.size(), false), Width, Height);
    } else {
      Page = qdbench::Landscape(Width, Height);
    }
    ResetPeak();
    const long Before = StatusKiB("VmRSS");
    const auto Start = std::chrono::steady_clock::now();
    const std::clock_t CpuStart = std::clock();  // of every thread of the process
    size_t Bytes = 0;
    if (std::strcmp(argv[1], "qd") == 0)
      Bytes = EncodeJPEG(Page, TJPEGEncodeOptions{80, true, false}).size();
    else
      Bytes = EncodeWithLibjpeg(Page);
    const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    const double CpuMs = 1000.0 * double(std::clock() - CpuStart) / CLOCKS_PER_SEC;
    const long Peak = StatusKiB("VmHWM");
    std::printf("%s %dx%d bitmap_mib=%.1f peak_beyond_bitmap_mib=%.1f wall_ms=%.1f cpu_ms=%.1f bytes=%zu\n", argv[1],
                Width, Height, double(Page.sizeInBytes()) / 1048576.0, double(Peak - Before) / 1024.0, Ms, CpuMs,
                Bytes);
  } catch (const Exception& E) {
    std::fprintf(stderr, "qdencodememory: %s\n", E.what());
    return 1;
  }
  return 0;
}
