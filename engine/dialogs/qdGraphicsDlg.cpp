// The graphics setup dialog: content, background, scaling and pixel format of a graphics engine.
#include <qd/qdGraphicsDlg.h>

#include <cmath>

#include "qdDlgResStrs.h"

namespace {

// Whether AEdit's text is a positive finite decimal number; its value in AValue.
bool ReadScale(const QLineEdit* AEdit, double& AValue) {
  // The order matters: the value is looked at only after the text has been converted. "0.5"
  // passes, "abc" fails the conversion, and "0" and "-1" fail the last test.
  return TryStrToFloat(AEdit->text().toStdU16String(), AValue) && std::isfinite(AValue) &&
         AValue > 0;
}

}  // namespace

// The base constructor has already built and filled the three common pages, so the page added here
// becomes number 3, counted from 0.
TqdGraphicsDlg::TqdGraphicsDlg(TComponent* AOwner) : TqdDocumentDlg(AOwner) {
  setWindowTitle(Caption(SGraphicsDlgCaption));
  tsQualityAndScaling = new QWidget;
  tsQualityAndScaling->setWindowTitle(Caption(SQualityAndScalingPage));
  cbPixelFormat = new QComboBox(tsQualityAndScaling);
  lblPixelFormat = NewLabel(tsQualityAndScaling, cbPixelFormat, SPixelFormat);
  edScaleX = new QLineEdit(tsQualityAndScaling);
  lblScaleX = NewLabel(tsQualityAndScaling, edScaleX, SScaleX);
  edScaleY = new QLineEdit(tsQualityAndScaling);
  lblScaleY = NewLabel(tsQualityAndScaling, edScaleY, SScaleY);
  chkMonochrome = new QCheckBox(Caption(SMonochrome), tsQualityAndScaling);
  // Both scale fields get the same width; the left alignment below keeps them and the combo from
  // filling the stretched column.
  for (QLineEdit* Edit : {edScaleX, edScaleY}) Edit->setFixedWidth(80);
  // Kept in a member so that the page can be extended after this constructor. The controls use
  // rows 0 to 3 and the stretch lies on row 10, so anything put into rows 4 to 9 still sits above
  // the empty space.
  FQualityLayout = new QGridLayout(tsQualityAndScaling);
  FQualityLayout->addWidget(lblPixelFormat, 0, 0);
  FQualityLayout->addWidget(cbPixelFormat, 0, 1, Qt::AlignLeft);
  FQualityLayout->addWidget(lblScaleX, 1, 0);
  FQualityLayout->addWidget(edScaleX, 1, 1, Qt::AlignLeft);
  FQualityLayout->addWidget(lblScaleY, 2, 0);
  FQualityLayout->addWidget(edScaleY, 2, 1, Qt::AlignLeft);
  FQualityLayout->addWidget(chkMonochrome, 3, 0, 1, 2);
  NameControls({QD_NAMED(tsQualityAndScaling), QD_NAMED(lblPixelFormat), QD_NAMED(cbPixelFormat),
                QD_NAMED(lblScaleX), QD_NAMED(edScaleX), QD_NAMED(lblScaleY), QD_NAMED(edScaleY),
                QD_NAMED(chkMonochrome)});
  FQualityLayout->setColumnStretch(1, 1);
  FQualityLayout->setRowStretch(10, 1);
  // The page a dialog adds is reached through its own list entry.
  AddPage(SQualityAndScalingEntry, tsQualityAndScaling);
  FillOrdinalCombo(cbPixelFormat, SPixelFormats);

  // A graphics engine writes no document information into its pages.
  SetControlsEnabled(gbDocInfo, false);
  gbDocInfo->setEnabled(false);
  // The call in the base constructor ran the base rule, so this dialog's own rule is applied here.
  UpdateImageControls();
}

// Null both when no engine is set and when it is of another kind. The callers then skip the
// graphics part and leave the rest to the base class.
TqdCustomGraphicsEngine* TqdGraphicsDlg::GraphicsEngine() const {
  return dynamic_cast<TqdCustomGraphicsEngine*>(GetEngine());
}

void TqdGraphicsDlg::UpdateImageControls() {
  const bool State = chkImage->isChecked();
  // The whole group follows the Image box first, and the loop then switches off the output format
  // and the JPEG quality again. In the opposite order, checking Image would make these
  // display-only fields editable.
  SetControlsEnabled(gbImageSettings, State);
  for (QWidget* Control : {static_cast<QWidget*>(lblOutputImageFormat),
                           static_cast<QWidget*>(cbOutputImageFormat),
                           static_cast<QWidget*>(lblJPEGQuality),
                           static_cast<QWidget*>(edJPEGQuality)})
    SetControlEnabled(Control, false);
}

void TqdGraphicsDlg::FormShow() {
  if (TqdCustomGraphicsEngine* Engine = GraphicsEngine()) {
    const TqdItemsToRender Items = Engine->GetItemsToRender();
    chkText->setChecked(Items.Contains(irText));
    chkShape->setChecked(Items.Contains(irShape));
    chkImage->setChecked(Items.Contains(irImage));
    TqdImageSettings* Image = Engine->GetImageSettings();
    // Output format and JPEG quality are shown for information; they are not written back.
    SelectOrdinal(cbOutputImageFormat, Image->GetOutputImageFormat());
    edJPEGQuality->setText(QString::fromStdU16String(IntToStr(Image->GetJPEGQuality())));
    SelectOrdinal(cbImagePixelFormat, Image->GetImagePixelFormat());
    edSourceDPI->setText(QString::fromStdU16String(IntToStr(Image->GetSourceDPI())));
    // Called by hand because setChecked emits toggled only when the state really changes.
    UpdateImageControls();
    imgBackgroundImage->GetPicture()->Assign(Engine->GetBackgroundImage());
    imgBackgroundImage->PictureChanged();
    SelectOrdinal(cbBackgroundDisplayType, Engine->GetBackgroundDisplayType());
    shpBackgroundColor->SetColor(Engine->GetBackgroundColor());
    // Comes after the picture has been assigned, since it asks the view whether there is an image
    // to preview or clear.
    SetImageControlsEnabled(imgBackgroundImage->HasGraphic());
    edScaleX->setText(QString::fromStdU16String(FloatToStr(Engine->GetScaleX())));
    edScaleY->setText(QString::fromStdU16String(FloatToStr(Engine->GetScaleY())));
  }
  // The base part runs even without a graphics engine; it selects the first page and loads the
  // preferences and the page range.
  TqdDocumentDlg::FormShow();
}

TqdInvalidInput TqdGraphicsDlg::FindInvalidInput() {
  if (GraphicsEngine() != nullptr) {
    int32_t DPI = 0;
    // Checked even while Image is off, because WriteControls converts this text in any case. An
    // empty text fails the conversion, and "0" converts but fails the second test. Only the first
    // bad field is reported, in the order DPI, Scale X, Scale Y.
    if (!TryStrToInt(edSourceDPI->text().toStdU16String(), DPI) || DPI <= 0)
      return InvalidInput(edSourceDPI, lblSourceDPI, SWholeNumberAbove0);
    // Only receives the converted number; WriteControls reads the fields again.
    double Scale = 0;
    if (!ReadScale(edScaleX, Scale)) return InvalidInput(edScaleX, lblScaleX, SNumberAbove0);
    if (!ReadScale(edScaleY, Scale)) return InvalidInput(edScaleY, lblScaleY, SNumberAbove0);
  }
  return TqdDocumentDlg::FindInvalidInput();
}

void TqdGraphicsDlg::WriteControls() {
  if (TqdCustomGraphicsEngine* Engine = GraphicsEngine()) {
    // Starts from the engine's present set and changes just the three kinds that have a box, so
    // any other member stays as it was.
    TqdItemsToRender Items = Engine->GetItemsToRender();
    const std::pair<QCheckBox*, TqdItemsToRenderKind> Kinds[] = {
        {chkText, irText}, {chkShape, irShape}, {chkImage, irImage}};
    for (const auto& [Box, Kind] : Kinds) {
      if (Box->isChecked()) Items.Include(Kind);
      else Items.Exclude(Kind);
    }
    Engine->SetItemsToRender(Items);
    TqdImageSettings* Image = Engine->GetImageSettings();
    // A negative ordinal means that no entry is selected. The engine then keeps its value instead
    // of getting a cast of -1.
    if (SelectedOrdinal(cbImagePixelFormat) >= 0)
      Image->SetImagePixelFormat(static_cast<TPixelFormat>(SelectedOrdinal(cbImagePixelFormat)));
    // This conversion and the two for the scales rely on FindInvalidInput, which btnOKClick runs
    // first on the same texts.
    Image->SetSourceDPI(StrToInt(edSourceDPI->text().toStdU16String()));
    Engine->SetBackgroundColor(shpBackgroundColor->GetColor());
    Engine->SetBackgroundImage(imgBackgroundImage->GetPicture());
    if (SelectedOrdinal(cbBackgroundDisplayType) >= 0)
      Engine->SetBackgroundDisplayType(
          static_cast<TqdBackgroundDisplayType>(SelectedOrdinal(cbBackgroundDisplayType)));
    Engine->SetScaleX(StrToFloat(edScaleX->text().toStdU16String()));
    Engine->SetScaleY(StrToFloat(edScaleY->text().toStdU16String()));
  }
  // The preferences and the page range are written last, and also when the engine is not a
  // graphics engine.
  TqdDocumentDlg::WriteControls();
}
