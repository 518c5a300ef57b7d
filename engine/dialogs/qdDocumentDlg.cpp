// The document setup dialog: captions and combos at creation, the rules of its controls, the
// loading of the controls when the dialog is shown and their writing back on OK.
#include <qd/qdDocumentDlg.h>

#include <QFormLayout>
#include <QKeyEvent>
#include <QMessageBox>

#include <qd/qdImgPrvwDlg.h>
#include "qdDlgResStrs.h"

namespace {

// A modal result of 0 means that nothing has been decided yet, so neither of these two values may
// be 0.
constexpr int32_t CModalResultOK = 1;
constexpr int32_t CModalResultCancel = 2;

// Digits, ',' and '-' make a page range; other printable characters are swallowed. Backspace,
// editing keys and shortcuts pass.
bool IsPageRangeKey(const QKeyEvent* AEvent) {
  // Keys such as the arrows give an empty text, while Backspace and Ctrl combinations give a
  // control character, which is not printable. Both kinds have to pass, or the field could not be
  // edited.
  const QString Typed = AEvent->text();
  if (Typed.isEmpty()) return true;
  const QChar C = Typed.front();
  if (!C.isPrint()) return true;
  return (C >= u'0' && C <= u'9') || C == u',' || C == u'-';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

TqdDocumentDlg::TqdDocumentDlg(TComponent* AOwner) : TqdBaseDlg(AOwner), QDialog(nullptr) {
  // CreateLayout comes first because every later step uses the controls it creates. The combos are
  // filled before ConnectEvents, so that the index changes caused by filling them do not reach the
  // handlers.
  CreateLayout();
  NameDocumentControls();
  AddPage(SPreferencesPage, tsPreferences);
  AddPage(SContentPage, tsContent);
  AddPage(SBackgroundPage, tsBackground);
  FillOrdinalCombo(cbOutputImageFormat, SOutputImageFormats);
  FillOrdinalCombo(cbImagePixelFormat, SPixelFormats);
  FillOrdinalCombo(cbBackgroundDisplayType, SBackgroundDisplayTypes);
  Localize();
  ConnectEvents();
  // Nothing has triggered the rule since the signals were connected, so it is applied once by
  // hand. Inside this constructor the call runs this class's version, which is why TqdGraphicsDlg
  // calls its own again at the end of its constructor.
  UpdateImageControls();
  lbDocumentDlg->setCurrentRow(0);
}

TqdDocumentDlg::~TqdDocumentDlg() {
  // The controls are destroyed after this object; none of their signals may reach it then.
  edPages->removeEventFilter(this);
  // findChildren searches the whole tree, so controls nested in group boxes and pages are covered
  // as well as the direct children.
  for (QObject* Child : findChildren<QObject*>()) Child->disconnect(this);
}

// The layout code creates most controls without text and this method fills them in, so it may run
// only after CreateLayout. lblPageExample is left to FormShow, and the list and combo entries are
// set by the constructor.
void TqdDocumentDlg::Localize() {
  setWindowTitle(Caption(SDocumentDlgCaption));
  tsPreferences->setWindowTitle(Caption(SPreferencesPage));
  tsContent->setWindowTitle(Caption(SContentPage));
  tsBackground->setWindowTitle(Caption(SBackgroundPage));
  btnOK->setText(Caption(SOK));
  btnCancel->setText(Caption(SCancel));
  gbPageRange->setTitle(Caption(SPageRange));
  rbtnAll->setText(Caption(SAllPages));
  rbtnPages->setText(Caption(SPages));
  chkUseImagesAsResources->setText(Caption(SUseImagesAsResources));
  chkOpenAfterCreate->setText(Caption(SOpenAfterCreate));
  chkProcessAfterEachPage->setText(Caption(SProcessAfterEachPage));
  gbItemsToRender->setTitle(Caption(SItemsToRender));
  chkText->setText(Caption(SText));
  chkShape->setText(Caption(SShape));
  chkImage->setText(Caption(SImage));
  gbImageSettings->setTitle(Caption(SImageSettings));
  lblOutputImageFormat->setText(Caption(SOutputImageFormat));
  lblJPEGQuality->setText(Caption(SJPEGQuality));
  lblImagePixelFormat->setText(Caption(SImagePixelFormat));
  lblSourceDPI->setText(Caption(SSourceDPI));
  gbDocInfo->setTitle(Caption(SDocInfo));
  const char16_t* InfoLabels[] = {SAuthor, SCreator, SKeywords, SSubject, STitle};
  QLineEdit* InfoEdits[] = {edAuthor, edCreator, edKeywords, edSubject, edTitle};
  // The labels of the information fields have no members of their own, so they are looked up
  // through their edits. The casts hold because CreateContentPage gives this group box a
  // QFormLayout and adds each edit in a row with its label.
  auto* Info = static_cast<QFormLayout*>(gbDocInfo->layout());
  for (size_t I = 0; I < std::size(InfoEdits); ++I)
    static_cast<QLabel*>(Info->labelForField(InfoEdits[I]))->setText(Caption(InfoLabels[I]));
  btnSelectImage->setText(Caption(SSelectImage));
  btnImgPrvw->setText(Caption(SPreview));
  btnClear->setText(Caption(SClear));
  lblBackgroundDisplayType->setText(Caption(SBackgroundDisplayType));
  lblBackgroundColor->setText(Caption(SBackgroundColor));
  shpBackgroundColor->setToolTip(Caption(SBackgroundColorHint));
  OpenPictureDialog->setWindowTitle(Caption(SSelectImageTitle));
  OpenPictureDialog->setNameFilter(Caption(SPictureFilter));
  ColorDialog->setWindowTitle(Caption(SColorDialogTitle));
}

void TqdDocumentDlg::ConnectEvents() {
  // This signal also comes for keyboard moves and for setCurrentRow, so every way of changing the
  // row brings up its page.
  connect(lbDocumentDlg, &QListWidget::currentRowChanged, this,
          [this](int Row) { lbDocumentDlgClick(Row); });
  // Qt emits toggled on both buttons when the choice moves from one to the other; the test lets
  // only the newly checked one act. Checking All clears the edit, whose textChanged then leads to
  // edPagesChange with an empty text. The chain ends there, because checking a checked button or
  // clearing an empty edit emits nothing.
  connect(rbtnAll, &QRadioButton::toggled, this, [this](bool Checked) {
    if (Checked) rbtnAllClick();
  });
  connect(rbtnPages, &QRadioButton::toggled, this, [this](bool Checked) {
    if (Checked) edPages->setFocus();
  });
  connect(edPages, &QLineEdit::textChanged, this,
          [this](const QString& Text) { edPagesChange(Text); });
  edPages->installEventFilter(this);
  connect(chkImage, &QCheckBox::toggled, this, [this] { UpdateImageControls(); });
  connect(cbOutputImageFormat, &QComboBox::currentIndexChanged, this,
          [this] { UpdateImageControls(); });
  connect(btnSelectImage, &QPushButton::clicked, this, [this] { btnSelectImageClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnImgPrvw, &QPushButton::clicked, this, [this] { btnImgPrvwClick(); });
  // The press position is kept for shpBackgroundColorMouseUp, which compares it with the place of
  // the release.
  shpBackgroundColor->SetOnMouseDown([this](Qt::MouseButton, const QPoint& Point) {
    MousePoint = TPoint{Point.x(), Point.y()};
  });
  shpBackgroundColor->SetOnMouseUp([this](Qt::MouseButton Button, const QPoint& Point) {
    shpBackgroundColorMouseUp(Button, Point);
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// The entry and the page are added together so that list row N is always page N of the stack;
// lbDocumentDlgClick and ShowInvalidInput both rely on this. The stack becomes the parent of APage
// and so its owner.
void TqdDocumentDlg::AddPage(const std::u16string& AEntry, QWidget* APage) {
  lbDocumentDlg->addItem(QString::fromStdU16String(AEntry));
  pcDocument->addWidget(APage);
}

// Null when no engine is set. A non-null result also means that GetEngine() may be used, which
// FormShow and WriteControls depend on.
IqdDocumentSettings* TqdDocumentDlg::Settings() const { return GetEngine(); }

// ---------------------------------------------------------------------------------------------
// Showing, accepting, cancelling
// ---------------------------------------------------------------------------------------------

int32_t TqdDocumentDlg::ShowModal() {
  exec();
  // The result is still 0 if the dialog was closed by a way that ran neither btnOKClick nor
  // reject; that counts as a cancel.
  if (GetModalResult() == 0) SetModalResult(CModalResultCancel);
  return GetModalResult();
}

void TqdDocumentDlg::showEvent(QShowEvent* Event) {
  // A spontaneous show comes from the window system, for instance when a minimized window is
  // restored. Loading the controls again at that point would throw away what the user has entered.
  if (!Event->spontaneous()) {
    SetModalResult(0);
    // Qt does not support exceptions leaving an event handler, so a failure to load is reported
    // here.
    try {
      FormShow();
    } catch (const Exception& E) {
      ShowMessage(E.Message());
    }
  }
  QDialog::showEvent(Event);
}

void TqdDocumentDlg::FormShow() {
  lbDocumentDlg->setCurrentRow(0);
  // Called directly as well, because setCurrentRow emits no signal when row 0 is already the
  // current one.
  lbDocumentDlgClick(0);
  lblPageExample->setText(Caption(SPageExample));
  IqdDocumentSettings* S = Settings();
  if (S == nullptr) return;
  TqdPreferences* Preferences = S->GetPreferences();
  chkOpenAfterCreate->setChecked(Preferences->GetOpenAfterCreate());
  chkProcessAfterEachPage->setChecked(Preferences->GetProcessAfterEachPage());
  chkUseImagesAsResources->setChecked(Preferences->GetUseImagesAsResources());
  const std::u16string& Range = GetEngine()->GetPagesToRender();
  // An empty range stands for all pages, and WriteControls stores it the same way. The button is
  // set here by hand because setText with an unchanged text emits no signal, so edPagesChange
  // would not always do it.
  if (Range.empty()) rbtnAll->setChecked(true);
  else rbtnPages->setChecked(true);
  edPages->setText(QString::fromStdU16String(Range));
}

// This dialog has nothing to check; an empty result, with a null Control, tells btnOKClick to go
// on. Derived dialogs run their own checks first and end with this one.
TqdInvalidInput TqdDocumentDlg::FindInvalidInput() { return {}; }

void TqdDocumentDlg::WriteControls() {
  IqdDocumentSettings* S = Settings();
  if (S == nullptr) return;
  TqdPreferences* Preferences = S->GetPreferences();
  Preferences->SetOpenAfterCreate(chkOpenAfterCreate->isChecked());
  Preferences->SetProcessAfterEachPage(chkProcessAfterEachPage->isChecked());
  Preferences->SetUseImagesAsResources(chkUseImagesAsResources->isChecked());
  GetEngine()->SetPagesToRender(rbtnPages->isChecked() ? edPages->text().toStdU16String()
                                                       : std::u16string());
}

void TqdDocumentDlg::btnOKClick() {
  // The check comes before any writing, so an invalid field leaves the engine's settings as they
  // were and the dialog open.
  const TqdInvalidInput Invalid = FindInvalidInput();
  if (Invalid.Control != nullptr) {
    ShowInvalidInput(Invalid);
    return;
  }
  try {
    WriteControls();
  } catch (const Exception& E) {
    ShowMessage(E.Message());
    return;
  }
  // Set before accept(), which closes the dialog and emits its signals, so that a listener already
  // finds the final result.
  SetModalResult(CModalResultOK);
  accept();
}

// Besides the Cancel button, QDialog sends Escape and the window's close button through here, so
// all three give the same result.
void TqdDocumentDlg::reject() {
  SetModalResult(CModalResultCancel);
  QDialog::reject();
}

void TqdDocumentDlg::ShowInvalidInput(const TqdInvalidInput& AInvalid) {
  // Climbs from the control until a parent is a page of the stack, as indexOf gives -1 for
  // anything else. For edSourceDPI the steps are the edit, gbImageSettings, gbItemsToRender and
  // then tsContent, which is page 1. Selecting row 1 shows that page, which must happen before
  // setFocus, since a hidden control cannot take the focus.
  for (QWidget* W = AInvalid.Control; W != nullptr; W = W->parentWidget()) {
    const int Page = pcDocument->indexOf(W);
    if (Page >= 0) {
      lbDocumentDlg->setCurrentRow(Page);
      break;
    }
  }
  AInvalid.Control->setFocus();
  if (auto* Edit = qobject_cast<QLineEdit*>(AInvalid.Control)) Edit->selectAll();
  ShowMessage(AInvalid.Message);
}

void TqdDocumentDlg::ShowMessage(const std::u16string& AMessage) {
  QMessageBox::warning(this, windowTitle(), QString::fromStdU16String(AMessage));
}

// ---------------------------------------------------------------------------------------------
// Rules of the controls
// ---------------------------------------------------------------------------------------------

void TqdDocumentDlg::lbDocumentDlgClick(int AIndex) {
  // Qt reports row -1 when no entry is current; the page and caption then stay as they are.
  if (AIndex < 0 || AIndex >= lbDocumentDlg->count()) return;
  pcDocument->setCurrentIndex(AIndex);
  lblDialogCaption->setText(lbDocumentDlg->item(AIndex)->text());
}

void TqdDocumentDlg::rbtnAllClick() { edPages->clear(); }

// Keeps the buttons in step with the text: typing a range selects Pages, and emptying the field
// goes back to All, along with the focus.
void TqdDocumentDlg::edPagesChange(const QString& Text) {
  if (!Text.isEmpty()) {
    rbtnPages->setChecked(true);
  } else {
    rbtnAll->setChecked(true);
    rbtnAll->setFocus();
  }
}

bool TqdDocumentDlg::eventFilter(QObject* Watched, QEvent* Event) {
  // Returning true swallows the key before the edit sees it. The type is tested before the cast,
  // which is valid only for key events.
  if (Watched == edPages && Event->type() == QEvent::KeyPress &&
      !IsPageRangeKey(static_cast<QKeyEvent*>(Event)))
    return true;
  return QDialog::eventFilter(Watched, Event);
}

// The JPEG quality matters only when images are rendered and the output format is JPEG.
// ConnectEvents runs this on a change of either control.
void TqdDocumentDlg::UpdateImageControls() {
  const bool Jpeg = chkImage->isChecked() && SelectedOrdinal(cbOutputImageFormat) == ifJPEG;
  SetControlEnabled(lblJPEGQuality, Jpeg);
  SetControlEnabled(edJPEGQuality, Jpeg);
}

// btnSelectImage is not in the list: it is the way to get an image when there is none. The casts
// give the braced list one common element type.
void TqdDocumentDlg::SetImageControlsEnabled(bool AState) {
  for (QWidget* Control : {static_cast<QWidget*>(btnImgPrvw), static_cast<QWidget*>(btnClear),
                           static_cast<QWidget*>(lblBackgroundDisplayType),
                           static_cast<QWidget*>(cbBackgroundDisplayType)})
    Control->setEnabled(AState);
}

void TqdDocumentDlg::btnSelectImageClick() {
  if (OpenPictureDialog->exec() != QDialog::Accepted) return;
  const QStringList Files = OpenPictureDialog->selectedFiles();
  if (Files.isEmpty()) return;
  try {
    // If loading throws, the method returns before the view is refreshed or the image controls are
    // enabled.
    imgBackgroundImage->GetPicture()->LoadFromFile(Files.front().toStdU16String());
  } catch (const Exception& E) {
    ShowMessage(std::u16string(SImageNotLoaded) + u"\n" + E.Message());
    return;
  }
  imgBackgroundImage->PictureChanged();
  SetImageControlsEnabled(true);
}

void TqdDocumentDlg::btnClearClick() {
  imgBackgroundImage->GetPicture()->Assign(nullptr);
  imgBackgroundImage->PictureChanged();
  SetImageControlsEnabled(false);
}

void TqdDocumentDlg::btnImgPrvwClick() {
  TqdImgPrvwDlg Preview(this);
  Preview.SetPicture(imgBackgroundImage->GetPicture());
  Preview.exec();
}

// A click counts only with the left button and a release on the very pixel of the press: down at
// (10, 5) and up at (11, 5) opens nothing. The colour dialog is first set to the swatch's colour,
// so the choice starts from there.
void TqdDocumentDlg::shpBackgroundColorMouseUp(Qt::MouseButton Button, const QPoint& Point) {
  ColorDialog->setCurrentColor(ColorToQColor(shpBackgroundColor->GetColor()));
  if (Button != Qt::LeftButton || Point != QPoint(MousePoint.X, MousePoint.Y)) return;
  if (ColorDialog->exec() == QDialog::Accepted)
    shpBackgroundColor->SetColor(QColorToColor(ColorDialog->selectedColor()));
}

// ---------------------------------------------------------------------------------------------
// Invalid fields
// ---------------------------------------------------------------------------------------------

std::u16string FieldName(const QLabel* ALabel) {
  QString Name = ALabel->text().remove(u'&').trimmed();
  if (Name.endsWith(u':')) Name.chop(1);
  return Name.toStdU16String();
}

TqdInvalidInput InvalidInput(QLineEdit* AEdit, const QLabel* ALabel, const char16_t* ATakes) {
  // One arg call with all three texts replaces the markers in a single pass, so a "%3" typed by
  // the user stays as it is. For the DPI field holding 0 the result is: Source DPI "0" is not
  // valid: enter a whole number greater than 0.
  const QString Message = Caption(SInvalidField)
                              .arg(QString::fromStdU16String(FieldName(ALabel)), AEdit->text(),
                                   Caption(ATakes));
  return {AEdit, Message.toStdU16String()};
}
