// PNG encoding: the bitmap's rows converted to the colour type's samples, then written by
// libpng into memory.
#include <qd/pngwriter.h>

#include <png.h>

#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <new>
#include <string>

#include <qd/sysutils.h>

namespace {

// The BT.601 luma of an RGB pixel rounded to the nearest integer, halves up, computed exactly.
int Luma(QRgb P) { return (qRed(P) * 299 + qGreen(P) * 587 + qBlue(P) * 114 + 500) / 1000; }

// Row Y of APixels (RGB32) as the samples of AColorType.
void ConvertRow(const QImage& APixels, int Y, TPNGColorType AColorType, std::vector<Byte>& ARow) {
  const auto* Source = reinterpret_cast<const QRgb*>(APixels.constScanLine(Y));
  const int Width = APixels.width();
  switch (AColorType) {
    case pctRGB:
      for (int X = 0; X < Width; ++X) {
        ARow[3 * X] = static_cast<Byte>(qRed(Source[X]));
        ARow[3 * X + 1] = static_cast<Byte>(qGreen(Source[X]));
        ARow[3 * X + 2] = static_cast<Byte>(qBlue(Source[X]));
      }
      break;
    case pctGray:
      for (int X = 0; X < Width; ++X) ARow[X] = static_cast<Byte>(Luma(Source[X]));
      break;
    case pctBlackWhite:
      // Eight pixels a byte, the leftmost in the highest bit; 1 is white.
      std::fill(ARow.begin(), ARow.end(), Byte{0});
      for (int X = 0; X < Width; ++X)
        if (Luma(Source[X]) >= 128) ARow[X / 8] |= static_cast<Byte>(0x80 >> (X % 8));
      break;
  }
}

size_t RowBytes(int Width, TPNGColorType AColorType) {
  switch (AColorType) {
    case pctGray:
      return static_cast<size_t>(Width);
    case pctBlackWhite:
      return (static_cast<size_t>(Width) + 7) / 8;
    case pctRGB:
      break;
  }
  return static_cast<size_t>(Width) * 3;
}

// What the library's callbacks share with the writer: the file so far and the first message.
struct TWriteState {
  std::vector<Byte>* Output;
  std::string Message;
};

void AppendData(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* State = static_cast<TWriteState*>(png_get_io_ptr(Png));
  // No C++ exception may cross the library's frames: a failed allocation is its error.
  try {
    State->Output->insert(State->Output->end(), Data, Data + Length);
  } catch (const std::bad_alloc&) {
    png_error(Png, "out of memory");
  }
}

void FlushNothing(png_structp) {}

void KeepError(png_structp Png, png_const_charp Message) {
  auto* State = static_cast<TWriteState*>(png_get_error_ptr(Png));
  if (State->Message.empty()) State->Message = Message;
  png_longjmp(Png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Writes the whole file into AState's output; false when the library failed (AState's message
// says why). Every object that lives across the library's long jump is made by the caller.
bool WriteFile(const QImage& APixels, TPNGColorType AColorType, int ALevel, TWriteState& AState,
               std::vector<Byte>& ARow) {
  png_structp Png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &AState, KeepError, IgnoreWarning);
  if (Png == nullptr) return false;
  png_infop Info = png_create_info_struct(Png);
  if (Info == nullptr || setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    return false;
  }
  png_set_write_fn(Png, &AState, AppendData, FlushNothing);
  // Any page the engine draws: the library's own default stops at a million pixels a side.
  png_set_user_limits(Png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_compression_level(Png, ALevel);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(APixels.width()),
               static_cast<png_uint_32>(APixels.height()), AColorType == pctBlackWhite ? 1 : 8,
               AColorType == pctRGB ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  for (int Y = 0; Y < APixels.height(); ++Y) {
    ConvertRow(APixels, Y, AColorType, ARow);
    png_write_row(Png, ARow.data());
  }
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return true;
}

}  // namespace

std::vector<Byte> EncodePNG(const TBitmap& ABitmap, TPNGColorType AColorType, int32_t ALevel) {
  const QImage& Pixels = ABitmap.Image();
  if (Pixels.isNull() || Pixels.width() == 0 || Pixels.height() == 0) return {};
  std::vector<Byte> Output;
  std::vector<Byte> Row(RowBytes(Pixels.width(), AColorType));
  TWriteState State{&Output, {}};
  if (!WriteFile(Pixels, AColorType, std::clamp(ALevel, 0, 9), State, Row))
    RaiseError(EInvalidGraphicOperation(u"Cannot write the PNG image: " +
                                        Utf8ToWide(State.Message.empty() ? "out of memory"
                                                                         : State.Message)));
  return Output;
}
