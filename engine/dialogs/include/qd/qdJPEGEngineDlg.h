// The JPEG setup dialog: the graphics dialog with the JPEG engine's quality, progressive
// encoding and chroma sampling, shown by TqdJPEGEngine::ShowSetupModal.
#pragma once

#include <qd/qdGraphicsDlg.h>
#include <qd/qdJPEGEng.h>

class TqdJPEGEngineDlg : public TqdGraphicsDlg {
 public:
  explicit TqdJPEGEngineDlg(TComponent* AOwner);
  const char* ClassName() const override { return "TqdJPEGEngineDlg"; }

  QLabel* lblQuality;
  QLineEdit* edQuality;
  QCheckBox* chkProgressiveEncoding;
  // The chroma sampling of the pages; entries in the order of TJPEGChromaSubsampling.
  QLabel* lblChromaSubsampling;
  QComboBox* cbChromaSubsampling;

 protected:
  void FormShow() override;
  TqdInvalidInput FindInvalidInput() override;
  void WriteControls() override;
  // The engine as a JPEG engine; null when it is none (its controls are then left alone).
  TqdJPEGEngine* JPEGEngine() const;
};

// The JPEG engine's setup dialog for AEngine: made without owner, shown modally and freed;
// returns its modal result (1 OK, 2 cancel).
Word ShowJPEGEngineSetupDialog(TqdJPEGEngine* AEngine);
