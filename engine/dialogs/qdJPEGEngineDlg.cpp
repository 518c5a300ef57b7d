// The JPEG setup dialog: pixel format, monochrome, quality, progressive encoding and chroma
// sampling.
#include <qd/qdJPEGEngineDlg.h>

#include "qdDlgResStrs.h"

TqdJPEGEngineDlg::TqdJPEGEngineDlg(TComponent* AOwner) : TqdGraphicsDlg(AOwner) {
  setWindowTitle(Caption(SJPEGEngineDlgCaption));
  edQuality = new QLineEdit(tsQualityAndScaling);
  edQuality->setMaxLength(3);
  edQuality->setFixedWidth(80);
  lblQuality = new QLabel(Caption(SQuality), tsQualityAndScaling);
  lblQuality->setBuddy(edQuality);
  chkProgressiveEncoding = new QCheckBox(Caption(SProgressiveEncoding), tsQualityAndScaling);
  chkProgressiveEncoding->setChecked(true);
  cbChromaSubsampling = new QComboBox(tsQualityAndScaling);
  FillOrdinalCombo(cbChromaSubsampling, SChromaSubsamplings);
  lblChromaSubsampling = NewLabel(tsQualityAndScaling, cbChromaSubsampling, SChromaSubsampling);
  NameControls({QD_NAMED(lblQuality), QD_NAMED(edQuality), QD_NAMED(chkProgressiveEncoding),
                QD_NAMED(lblChromaSubsampling), QD_NAMED(cbChromaSubsampling)});
  FQualityLayout->addWidget(lblQuality, 4, 0);
  FQualityLayout->addWidget(edQuality, 4, 1, Qt::AlignLeft);
  FQualityLayout->addWidget(chkProgressiveEncoding, 5, 0, 1, 2);
  FQualityLayout->addWidget(lblChromaSubsampling, 6, 0);
  FQualityLayout->addWidget(cbChromaSubsampling, 6, 1, Qt::AlignLeft);
}

TqdJPEGEngine* TqdJPEGEngineDlg::JPEGEngine() const {
  return dynamic_cast<TqdJPEGEngine*>(GetEngine());
}

void TqdJPEGEngineDlg::FormShow() {
  if (TqdJPEGEngine* Engine = JPEGEngine()) {
    SelectOrdinal(cbPixelFormat, Engine->GetPixelFormat());
    chkMonochrome->setChecked(Engine->GetMonochrome());
    chkProgressiveEncoding->setChecked(Engine->GetProgressiveEncoding());
    edQuality->setText(QString::fromStdU16String(IntToStr(Engine->GetQuality())));
    SelectOrdinal(cbChromaSubsampling, Engine->GetChromaSubsampling());
  }
  TqdGraphicsDlg::FormShow();
}

TqdInvalidInput TqdJPEGEngineDlg::FindInvalidInput() {
  int32_t Quality = 0;
  if (JPEGEngine() != nullptr &&
      (!TryStrToInt(edQuality->text().toStdU16String(), Quality) || Quality < 1 || Quality > 100))
    return InvalidInput(edQuality, lblQuality, SWholeNumberFrom1To100);
  return TqdGraphicsDlg::FindInvalidInput();
}

void TqdJPEGEngineDlg::WriteControls() {
  if (TqdJPEGEngine* Engine = JPEGEngine()) {
    if (SelectedOrdinal(cbPixelFormat) >= 0)
      Engine->SetPixelFormat(static_cast<TPixelFormat>(SelectedOrdinal(cbPixelFormat)));
    Engine->SetMonochrome(chkMonochrome->isChecked());
    Engine->SetProgressiveEncoding(chkProgressiveEncoding->isChecked());
    Engine->SetQuality(StrToInt(edQuality->text().toStdU16String()));
    if (SelectedOrdinal(cbChromaSubsampling) >= 0)
      Engine->SetChromaSubsampling(
          static_cast<TJPEGChromaSubsampling>(SelectedOrdinal(cbChromaSubsampling)));
  }
  TqdGraphicsDlg::WriteControls();
}

Word ShowJPEGEngineSetupDialog(TqdJPEGEngine* AEngine) {
  TqdJPEGEngineDlg Dialog(nullptr);
  Dialog.SetEngine(AEngine);
  return static_cast<Word>(Dialog.ShowModal());
}
