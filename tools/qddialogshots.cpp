// qddialogshots: pictures of the setup dialogs for the documentation. Shows the JPEG setup
// dialog of a fresh JPEG engine, selects each of its pages in turn and writes what the window
// shows as <dir>/setup-<page>.png; then the preview window of a small background image as
// <dir>/setup-preview.png. Run it under a display (scripts/screenshots uses Xvfb).
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <string>

#include <qd/qdDialogs.h>

namespace {

// "Quality & Scaling" -> "quality-scaling".
std::string FileStem(const QString& AEntry) {
  std::string Stem;
  for (const QChar C : AEntry.toLower()) {
    if (C.isLetterOrNumber()) Stem += static_cast<char>(C.unicode());
    else if (!Stem.empty() && Stem.back() != '-') Stem += '-';
  }
  return Stem;
}

bool Save(QWidget* AWindow, const std::string& AFileName) {
  QApplication::processEvents();
  if (AWindow->grab().save(QString::fromStdString(AFileName))) {
    std::printf("%s\n", AFileName.c_str());
    return true;
  }
  std::fprintf(stderr, "qddialogshots: cannot write %s\n", AFileName.c_str());
  return false;
}

// A background image for the pictures: a blue sky over green grass.
void SetLandscape(TqdJPEGEngine& AEngine) {
  TBitmap Bitmap(240, 160);
  TCanvas* Canvas = Bitmap.GetCanvas();
  Canvas->GetBrush()->SetColor(static_cast<TColor>(RGB(120, 170, 230)));
  Canvas->FillRect(Rect(0, 0, 240, 100));
  Canvas->GetBrush()->SetColor(static_cast<TColor>(RGB(60, 150, 60)));
  Canvas->FillRect(Rect(0, 100, 240, 160));
  TPicture Picture;
  Picture.Assign(&Bitmap);
  AEngine.SetBackgroundImage(&Picture);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: qddialogshots DIR\n", stderr);
    return 2;
  }
  const std::string Folder = argv[1];
  qdInstallSetupDialogs();
  TqdJPEGEngine Engine(nullptr);
  SetLandscape(Engine);
  TqdJPEGEngineDlg Dialog(nullptr);
  Dialog.SetEngine(&Engine);
  Dialog.show();
  bool Ok = true;
  for (int Page = 0; Page < Dialog.lbDocumentDlg->count(); ++Page) {
    Dialog.lbDocumentDlg->setCurrentRow(Page);
    const std::string Stem = FileStem(Dialog.lbDocumentDlg->item(Page)->text());
    Ok = Save(&Dialog, Folder + "/setup-" + Stem + ".png") && Ok;
  }
  // What the dialog offers in place of the JPEG settings: PNG's quality page, PDF's document
  // information.
  TqdPNGEngine PNG(nullptr);
  TqdPDFEngine PDF(nullptr);
  PDF.GetDocInfo()->SetTitle(u"Protest");
  struct TFormatShot {
    TqdCustomGraphicsEngine* Engine;
    QWidget* TqdJPEGEngineDlg::*Page;
    const char* Stem;
  };
  const TFormatShot Formats[] = {{&PNG, &TqdJPEGEngineDlg::tsQualityAndScaling, "png-quality-scaling"},
                                 {&PDF, &TqdJPEGEngineDlg::tsContent, "pdf-content"}};
  for (const TFormatShot& Shot : Formats) {
    TqdJPEGEngineDlg Format(nullptr);
    Format.SetEngine(Shot.Engine);
    Format.show();
    Format.lbDocumentDlg->setCurrentRow(Format.pcDocument->indexOf(Format.*Shot.Page));
    Ok = Save(&Format, Folder + "/setup-" + Shot.Stem + ".png") && Ok;
  }
  TqdImgPrvwDlg Preview(&Dialog);
  Preview.SetPicture(Engine.GetBackgroundImage());
  Preview.show();
  Ok = Save(&Preview, Folder + "/setup-preview.png") && Ok;
  return Ok ? 0 : 1;
}
