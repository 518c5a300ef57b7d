// The setup dialog of the file engines: the graphics dialog with the settings of the engine it
// is shown for. JPEG: pixel format, monochrome, quality, progressive encoding and chroma
// sampling. PNG: pixel format, monochrome, greyscale and the compression level. PDF: neither
// pixel nor compression settings (its pages are vectors), but the document information it
// writes into the file. Scaling belongs to all three. Shown by the engines' ShowSetupModal.
#pragma once

#include <qd/qdGraphicsDlg.h>
#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

class TqdJPEGEngineDlg : public TqdGraphicsDlg {
 public:
  explicit TqdJPEGEngineDlg(TComponent* AOwner);
  const char* ClassName() const override { return "TqdJPEGEngineDlg"; }

  // JPEG only.
  QLabel* lblQuality;
  QLineEdit* edQuality;
  QCheckBox* chkProgressiveEncoding;
  // The chroma sampling of the pages; entries in the order of TJPEGChromaSubsampling.
  QLabel* lblChromaSubsampling;
  QComboBox* cbChromaSubsampling;
  // PNG only.
  QLabel* lblCompressionLevel;
  QLineEdit* edCompressionLevel;
  QCheckBox* chkGrayscale;

 protected:
  // Shows the controls of the engine's format, then loads them from the engine.
  void FormShow() override;
  TqdInvalidInput FindInvalidInput() override;
  void WriteControls() override;

 private:
  // The engine as a JPEG, PNG, raster file or PDF engine; null when it is none (the controls of
  // that kind are then left alone).
  TqdJPEGEngine* JPEGEngine() const;
  TqdPNGEngine* PNGEngine() const;
  TqdRasterFileEngine* RasterEngine() const;
  TqdPDFEngine* PDFEngine() const;
  // Shows the controls that apply to the engine's format and hides the others; the caption
  // names the format. An engine of none of the three gets the JPEG dialog.
  void ShowFormatControls();
  // The document information fields loaded from the PDF engine's TqdDocInfo and written back.
  void LoadDocInfo();
  void WriteDocInfo();
};

// The setup dialog for AEngine (a JPEG, PNG or PDF engine): made without owner, shown modally
// and freed; returns its modal result (1 OK, 2 cancel).
Word ShowFileEngineSetupDialog(TqdCustomGraphicsEngine* AEngine);
