// The graphics setup dialog: the document dialog with the raster settings of a graphics engine,
// the content and background of its pages and the page "Quality And Scaling".
#pragma once

#include <QGridLayout>

#include <qd/qdCstGfxEng.h>
#include <qd/qdDocumentDlg.h>

class TqdGraphicsDlg : public TqdDocumentDlg {
 public:
  explicit TqdGraphicsDlg(TComponent* AOwner);
  const char* ClassName() const override { return "TqdGraphicsDlg"; }

  QWidget* tsQualityAndScaling;
  QLabel* lblPixelFormat;
  QComboBox* cbPixelFormat;
  QLabel* lblScaleX;
  QLineEdit* edScaleX;
  QLabel* lblScaleY;
  QLineEdit* edScaleY;
  QCheckBox* chkMonochrome;

 protected:
  void FormShow() override;
  TqdInvalidInput FindInvalidInput() override;
  void WriteControls() override;
  // All controls of the image settings follow chkImage, but the output format and the JPEG
  // quality, which a graphics engine does not use, stay disabled.
  void UpdateImageControls() override;
  // The engine as a graphics engine; null when it is none (its controls are then left alone).
  TqdCustomGraphicsEngine* GraphicsEngine() const;
  // The grid of the quality and scaling page: label in column 0, control in column 1.
  QGridLayout* FQualityLayout;
};
