// The setup dialog of the file engines: the controls of the engine's format, loaded from it and
// written back.
#include <qd/qdJPEGEngineDlg.h>

#include <array>

#include "qdDlgResStrs.h"

namespace {

// Whether AEdit's text is a whole number from AMin to AMax.
bool HoldsWholeNumber(const QLineEdit* AEdit, int32_t AMin, int32_t AMax) {
  // The range is tested only once the text has parsed, so a text that is no number gives false
  // whatever Value holds.
  int32_t Value = 0;
  return TryStrToInt(AEdit->text().toStdU16String(), Value) && Value >= AMin && Value <= AMax;
}

void SetShown(std::initializer_list<QWidget*> AControls, bool AShown) {
  for (QWidget* Control : AControls) Control->setVisible(AShown);
}

// A document information field and the property of TqdDocInfo it edits.
struct TDocInfoField {
  QLineEdit* Edit;
  // Pointers to member functions, bound to a TqdDocInfo only at the call, so the table can be
  // built without one.
  const std::u16string& (TqdDocInfo::*Get)() const;
  void (TqdDocInfo::*Set)(const std::u16string&);
};

// LoadDocInfo and WriteDocInfo both walk this one table, so a field added here is loaded and
// written alike. The edits still belong to the dialog; the table only points at them.
std::array<TDocInfoField, 5> DocInfoFields(const TqdDocumentDlg& ADialog) {
  return {{{ADialog.edAuthor, &TqdDocInfo::GetAuthor, &TqdDocInfo::SetAuthor},
           {ADialog.edCreator, &TqdDocInfo::GetCreator, &TqdDocInfo::SetCreator},
           {ADialog.edKeywords, &TqdDocInfo::GetKeywords, &TqdDocInfo::SetKeywords},
           {ADialog.edSubject, &TqdDocInfo::GetSubject, &TqdDocInfo::SetSubject},
           {ADialog.edTitle, &TqdDocInfo::GetTitle, &TqdDocInfo::SetTitle}}};
}

}  // namespace

// Creates the controls of all the formats at once, because the engine is set only after
// construction. ShowFormatControls later picks the ones that apply.
TqdJPEGEngineDlg::TqdJPEGEngineDlg(TComponent* AOwner) : TqdGraphicsDlg(AOwner) {
  setWindowTitle(Caption(SJPEGEngineDlgCaption));
  edQuality = new QLineEdit(tsQualityAndScaling);
  // Three characters are enough for 100, the highest quality FindInvalidInput accepts.
  edQuality->setMaxLength(3);
  edQuality->setFixedWidth(80);
  lblQuality = new QLabel(Caption(SQuality), tsQualityAndScaling);
  lblQuality->setBuddy(edQuality);
  chkProgressiveEncoding = new QCheckBox(Caption(SProgressiveEncoding), tsQualityAndScaling);
  chkProgressiveEncoding->setChecked(true);
  cbChromaSubsampling = new QComboBox(tsQualityAndScaling);
  FillOrdinalCombo(cbChromaSubsampling, SChromaSubsamplings);
  lblChromaSubsampling = NewLabel(tsQualityAndScaling, cbChromaSubsampling, SChromaSubsampling);
  edCompressionLevel = new QLineEdit(tsQualityAndScaling);
  // One character is enough, as the accepted levels run from 0 to 9.
  edCompressionLevel->setMaxLength(1);
  edCompressionLevel->setFixedWidth(80);
  lblCompressionLevel = NewLabel(tsQualityAndScaling, edCompressionLevel, SCompressionLevel);
  chkGrayscale = new QCheckBox(Caption(SGrayscale), tsQualityAndScaling);
  NameControls({QD_NAMED(lblQuality), QD_NAMED(edQuality), QD_NAMED(chkProgressiveEncoding),
                QD_NAMED(lblChromaSubsampling), QD_NAMED(cbChromaSubsampling),
                QD_NAMED(lblCompressionLevel), QD_NAMED(edCompressionLevel),
                QD_NAMED(chkGrayscale)});
  FQualityLayout->addWidget(lblQuality, 4, 0);
  FQualityLayout->addWidget(edQuality, 4, 1, Qt::AlignLeft);
  FQualityLayout->addWidget(chkProgressiveEncoding, 5, 0, 1, 2);
  FQualityLayout->addWidget(lblChromaSubsampling, 6, 0);
  FQualityLayout->addWidget(cbChromaSubsampling, 6, 1, Qt::AlignLeft);
  FQualityLayout->addWidget(chkGrayscale, 7, 0, 1, 2);
  FQualityLayout->addWidget(lblCompressionLevel, 8, 0);
  FQualityLayout->addWidget(edCompressionLevel, 8, 1, Qt::AlignLeft);
  ShowFormatControls();
}

// Gives null when the engine is of another kind or none is set. The other methods use this, and
// the three casts that follow, as their test of the format.
TqdJPEGEngine* TqdJPEGEngineDlg::JPEGEngine() const {
  return dynamic_cast<TqdJPEGEngine*>(GetEngine());
}

TqdPNGEngine* TqdJPEGEngineDlg::PNGEngine() const {
  return dynamic_cast<TqdPNGEngine*>(GetEngine());
}

TqdRasterFileEngine* TqdJPEGEngineDlg::RasterEngine() const {
  return dynamic_cast<TqdRasterFileEngine*>(GetEngine());
}

TqdPDFEngine* TqdJPEGEngineDlg::PDFEngine() const {
  return dynamic_cast<TqdPDFEngine*>(GetEngine());
}

// Works from the engine's type alone and touches no values, so it can run before an engine is set
// and again in FormShow.
void TqdJPEGEngineDlg::ShowFormatControls() {
  const bool PNG = PNGEngine() != nullptr;
  const bool PDF = PDFEngine() != nullptr;
  // JPEG is the fallback: with no engine, or one that is neither PNG nor PDF, the JPEG controls
  // are shown although JPEGEngine() may return null. Code that needs the engine must therefore
  // test the pointer, not this choice.
  const bool JPEG = !PNG && !PDF;
  setWindowTitle(Caption(PNG ? SPNGEngineDlgCaption
                             : PDF ? SPDFEngineDlgCaption : SJPEGEngineDlgCaption));
  SetShown({lblPixelFormat, cbPixelFormat, chkMonochrome}, !PDF);
  SetShown({lblQuality, edQuality, chkProgressiveEncoding, lblChromaSubsampling,
            cbChromaSubsampling},
           JPEG);
  SetShown({lblCompressionLevel, edCompressionLevel, chkGrayscale}, PNG);
  // Of the three, only a PDF file carries the document information.
  SetControlsEnabled(gbDocInfo, PDF);
  gbDocInfo->setEnabled(PDF);
}

// Chooses the controls again, since the constructor ran before the engine was known, then copies
// the engine's values into them. The inherited FormShow comes last, when this class's fields are
// already filled.
void TqdJPEGEngineDlg::FormShow() {
  ShowFormatControls();
  // The blocks from here on are separate tests, not alternatives: an engine that is both a raster
  // engine and a JPEG or PNG engine goes through both of its blocks.
  if (TqdRasterFileEngine* Engine = RasterEngine()) {
    SelectOrdinal(cbPixelFormat, Engine->GetPixelFormat());
    chkMonochrome->setChecked(Engine->GetMonochrome());
  }
  if (TqdJPEGEngine* Engine = JPEGEngine()) {
    chkProgressiveEncoding->setChecked(Engine->GetProgressiveEncoding());
    edQuality->setText(QString::fromStdU16String(IntToStr(Engine->GetQuality())));
    SelectOrdinal(cbChromaSubsampling, Engine->GetChromaSubsampling());
  }
  if (TqdPNGEngine* Engine = PNGEngine()) {
    chkGrayscale->setChecked(Engine->GetGrayscale());
    edCompressionLevel->setText(
        QString::fromStdU16String(IntToStr(Engine->GetCompressionLevel())));
  }
  if (PDFEngine() != nullptr) LoadDocInfo();
  TqdGraphicsDlg::FormShow();
}

// Returns the first bad field, this class's own before the inherited ones. Each number is checked
// only for the engine that uses it, so the text of a hidden field cannot hold the user up. Quality
// 0 or 101 is refused, while compression level 0 is accepted.
TqdInvalidInput TqdJPEGEngineDlg::FindInvalidInput() {
  if (JPEGEngine() != nullptr && !HoldsWholeNumber(edQuality, 1, 100))
    return InvalidInput(edQuality, lblQuality, SWholeNumberFrom1To100);
  if (PNGEngine() != nullptr && !HoldsWholeNumber(edCompressionLevel, 0, 9))
    return InvalidInput(edCompressionLevel, lblCompressionLevel, SWholeNumberFrom0To9);
  return TqdGraphicsDlg::FindInvalidInput();
}

// The counterpart of FormShow, copying the controls back to the engine. The numbers are converted
// without a check here, so FindInvalidInput has to have accepted the input first.
void TqdJPEGEngineDlg::WriteControls() {
  if (TqdRasterFileEngine* Engine = RasterEngine()) {
    // A negative ordinal leaves the engine's pixel format as it was, so no negative value is ever
    // cast to the enumeration. The chroma subsampling below follows the same rule.
    if (SelectedOrdinal(cbPixelFormat) >= 0)
      Engine->SetPixelFormat(static_cast<TPixelFormat>(SelectedOrdinal(cbPixelFormat)));
    Engine->SetMonochrome(chkMonochrome->isChecked());
  }
  if (TqdJPEGEngine* Engine = JPEGEngine()) {
    Engine->SetProgressiveEncoding(chkProgressiveEncoding->isChecked());
    Engine->SetQuality(StrToInt(edQuality->text().toStdU16String()));
    if (SelectedOrdinal(cbChromaSubsampling) >= 0)
      Engine->SetChromaSubsampling(
          static_cast<TJPEGChromaSubsampling>(SelectedOrdinal(cbChromaSubsampling)));
  }
  if (TqdPNGEngine* Engine = PNGEngine()) {
    Engine->SetGrayscale(chkGrayscale->isChecked());
    Engine->SetCompressionLevel(StrToInt(edCompressionLevel->text().toStdU16String()));
  }
  if (PDFEngine() != nullptr) WriteDocInfo();
  TqdGraphicsDlg::WriteControls();
}

// Uses PDFEngine() without a null test; FormShow calls it only after making that test. Each getter
// is called on Info through the table's member pointer.
void TqdJPEGEngineDlg::LoadDocInfo() {
  const TqdDocInfo* Info = PDFEngine()->GetDocInfo();
  for (const TDocInfoField& Field : DocInfoFields(*this))
    Field.Edit->setText(QString::fromStdU16String((Info->*Field.Get)()));
}

// Needs a PDF engine just as LoadDocInfo does. Empty edits are written too, so clearing a field
// clears the property.
void TqdJPEGEngineDlg::WriteDocInfo() {
  TqdDocInfo* Info = PDFEngine()->GetDocInfo();
  for (const TDocInfoField& Field : DocInfoFields(*this))
    (Info->*Field.Set)(Field.Edit->text().toStdU16String());
}

// The dialog lives on the stack without an owner and goes when the function returns. The engine
// must be set before ShowModal, because the controls are chosen and filled from it. The modal
// result is handed back as a Word.
Word ShowFileEngineSetupDialog(TqdCustomGraphicsEngine* AEngine) {
  TqdJPEGEngineDlg Dialog(nullptr);
  Dialog.SetEngine(AEngine);
  return static_cast<Word>(Dialog.ShowModal());
}
