// emfplay: draws an enhanced metafile straight onto a bitmap with the platform's own player
// (PlayEnhMetaFile), its picture frame mapped onto the whole bitmap, and writes the bitmap as a
// PNG file. bench/fidelity.sh sets this picture beside the page qdrender makes of the same file.
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <qd/graphics.h>
#include <qd/metafile.h>
#include <qd/sysutils.h>

namespace {

// The platform's diagnostics (a decoder's complaint about an embedded picture) are not this
// program's messages.
void QuietMessages(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtFatalMsg) std::fprintf(stderr, "emfplay: %s\n", Message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("Usage: emfplay FILE.emf OUT.png WIDTH HEIGHT\n", stderr);
    return 2;
  }
  const int Width = std::atoi(argv[3]), Height = std::atoi(argv[4]);
  if (Width <= 0 || Height <= 0 || Width > 10000 || Height > 10000) {
    std::fputs("emfplay: the size must be 1 to 10000 pixels each way\n", stderr);
    return 2;
  }
  qInstallMessageHandler(QuietMessages);
  try {
    TMetafile Metafile;
    Metafile.LoadFromFile(Utf8ToWide(argv[1]));
    TBitmap Bitmap(Width, Height);
    Bitmap.Image().fill(Qt::white);
    const RECT Frame{0, 0, Width, Height};
    PlayEnhMetaFile(Bitmap.GetCanvas()->GetHandle(), Metafile.GetHandle(), &Frame);
    if (!Bitmap.Image().save(QString::fromUtf8(argv[2]), "PNG")) {
      std::fprintf(stderr, "emfplay: cannot write '%s'\n", argv[2]);
      return 1;
    }
  } catch (const Exception& E) {
    std::fprintf(stderr, "emfplay: %s: %s\n", argv[1], WideToUtf8(E.Message()).c_str());
    return 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "emfplay: %s: %s\n", argv[1], E.what());
    return 1;
  }
  return 0;
}
