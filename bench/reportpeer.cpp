// The peer of the report job: the pages of reportcontent.h made by hand with Qt's QPainter on a
// QImage (the photograph scaled with Qt's smooth transformation on every page, the table's lines
// drawn one by one) and written with libjpeg as progressive JPEG files (quality 80, 4:2:0,
// jpeg_simple_progression), one page after the other.
//
//   QT_QPA_PLATFORM=offscreen qdreportpeer PHOTO.jpg PAGES FOLDER
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

#include "reportcontent.h"

namespace {

// Manager must stay the first member: libjpeg keeps only a pointer to it, which OnJpegError casts
// back to the whole struct to find Jump.
struct JpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

// libjpeg requires that error_exit does not return, so this jumps back to the setjmp in
// SaveProgressiveJpeg.
void OnJpegError(j_common_ptr Info) { std::longjmp(reinterpret_cast<JpegError*>(Info->err)->Jump, 1); }

void SaveProgressiveJpeg(const QImage& Page, const std::string& Path) {
  FILE* File = std::fopen(Path.c_str(), "wb");
  if (!File) throw std::runtime_error("cannot create " + Path);
  jpeg_compress_struct Info;
  JpegError Error;
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = OnJpegError;
  // setjmp gives 0 when first called and 1 after an error. Throwing from here, not from the
  // callback, keeps the C++ exception out of libjpeg's C frames.
  if (setjmp(Error.Jump)) {
    jpeg_destroy_compress(&Info);
    std::fclose(File);
    throw std::runtime_error("cannot write " + Path);
  }
  jpeg_create_compress(&Info);
  jpeg_stdio_dest(&Info, File);
  Info.image_width = JDIMENSION(Page.width());
  Info.image_height = JDIMENSION(Page.height());
  Info.input_components = 4;
  // Format_RGB32 lies in memory as B, G, R and an unused byte on a little-endian machine. The
  // colour space must be set before jpeg_set_defaults, which derives the file's colour space from
  // it.
  Info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 80, TRUE);
  jpeg_simple_progression(&Info);
  jpeg_start_compress(&Info, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, which ends the loop.
  while (Info.next_scanline < Info.image_height) {
    auto Row = const_cast<JSAMPROW>(Page.constScanLine(int(Info.next_scanline)));
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  // Closing flushes the last buffered bytes, so a full disk may show only here.
  if (std::fclose(File) != 0) throw std::runtime_error("cannot write " + Path);
}

QString FromUtf16(const std::u16string& Text) { return QString::fromStdU16String(Text); }

// Text whose cell's top-left corner is (X, Y), as the engine places it.
void DrawTextAt(QPainter& Painter, double X, double Y, const QString& Text) {
  // drawText takes the baseline, hence the font's ascent added to the top edge.
  Painter.drawText(QPointF(X, Y + QFontMetricsF(Painter.font()).ascent()), Text);
}

QImage DrawPage(const QImage& Photo, int Number) {
  using namespace qdreport;
  QImage Page(PageWidth, PageHeight, QImage::Format_RGB32);
  Page.fill(Qt::white);
  QPainter Painter(&Page);
  Painter.setRenderHint(QPainter::TextAntialiasing);
  Painter.translate(Margin, Margin);

  QFont Font(QStringLiteral("Arial"));
  // Rounded to whole pixels: 14 points give (1344 + 36) / 72 = 19, 11 points give 15.
  Font.setPixelSize(PointsToPixels(TitlePoints));
  Font.setBold(true);
  Painter.setFont(Font);
  DrawTextAt(Painter, 0, 0, FromUtf16(Title(Number)));
  Font.setPixelSize(PointsToPixels(TextPoints));
  Font.setBold(false);
  Painter.setFont(Font);

  // An odd width rounds down and an odd height up: 641 x 481 becomes 320 x 241.
  Painter.drawImage(QPoint(PhotoX, PhotoY),
                    Photo.scaled(Photo.width() / 2, (Photo.height() + 1) / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation));
  const QString Line = FromUtf16(TextLine());
  for (int L = 0; L < TextLines; ++L) DrawTextAt(Painter, 0, TextY + L * LineStep, Line);

  Painter.setPen(QPen(Qt::black, 1));
  // Neighbouring cells share their lines: column 0's right edge and column 1's left edge both fall
  // on X = 160. The last row ends at 700 + 12 * 24 = 988.
  for (int Row = 0; Row < TableRows; ++Row)
    for (int Column = 0; Column < TableColumns; ++Column) {
      const int X = Column * ColumnWidth, Y = TableY + Row * RowHeight;
      Painter.drawRect(X, Y, ColumnWidth, RowHeight);
      DrawTextAt(Painter, X + CellMargin, Y + CellMargin, FromUtf16(CellText(Row, Column)));
    }
  return Page;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PHOTO.jpg PAGES FOLDER\n", argv[0]);
    return 2;
  }
  // Qt needs the application object before fonts can be used.
  QGuiApplication App(argc, argv);
  try {
    const QImage Photo = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    // Converting a null image gives a null image, so one check covers a failed load too.
    if (Photo.isNull()) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    const int Pages = std::atoi(argv[2]);
    const std::filesystem::path Folder = argv[3];
    std::filesystem::create_directories(Folder);
    // Each page is written before the next is drawn, so a failure leaves the earlier files in
    // place.
    for (int Page = 1; Page <= Pages; ++Page)
      SaveProgressiveJpeg(DrawPage(Photo, Page), (Folder / ("Report" + std::to_string(Page) + ".jpg")).string());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "qdreportpeer: %s\n", E.what());
    return 1;
  }
  return 0;
}
