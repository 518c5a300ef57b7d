// qdmakephoto: photographs of any size for the benchmarks, made with the project's own code.
// With a source photograph it scales that one (smoothly, to exactly the size asked for);
// without one it paints a landscape of fine detail (sky, hills, grass), so that the benchmarks
// run where no photograph is at hand. Written as a baseline JPEG of quality 85.
#include <QImage>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <qd/jpegcodec.h>
#include <qd/sysutils.h>
#include "benchphoto.h"

namespace {

std::vector<Byte> ReadFile(const char* Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fputs("Usage: qdmakephoto WIDTH HEIGHT OUT.jpg [FROM.jpg]\n", stderr);
    return 2;
  }
  const int Width = std::atoi(argv[1]), Height = std::atoi(argv[2]);
  if (Width <= 0 || Height <= 0 || Width > 20000 || Height > 20000) {
    std::fputs("qdmakephoto: the size must be 1 to 20000 pixels each way\n", stderr);
    return 2;
  }
  try {
    QImage Image;
    if (argc == 5) {
      const std::vector<Byte> Data = ReadFile(argv[4]);
      Image = DecodeJPEG(Data.data(), Data.size(), false)
                  .scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
      Image = qdbench::Landscape(Width, Height);
    }
    const std::vector<Byte> Jpeg = EncodeJPEG(Image, TJPEGEncodeOptions{85, false, false});
    std::ofstream Out(argv[3], std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Jpeg.data()), static_cast<std::streamsize>(Jpeg.size()));
    if (!Out) {
      std::fprintf(stderr, "qdmakephoto: cannot write %s\n", argv[3]);
      return 1;
    }
  } catch (const Exception& E) {
    std::fprintf(stderr, "qdmakephoto: %s\n", E.what());
    return 1;
  }
  return 0;
}
