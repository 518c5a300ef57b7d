// The document setup dialog: the settings every engine shares (page range, preferences, the
// content to render, the background), edited before a document is created. The graphics and
// JPEG dialogs derive from it and add their pages and controls.
#pragma once

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <string>

#include <qd/qdCstDocEng.h>
#include <qd/qdDlgControls.h>

// A field whose text is not a valid value: the control and the message that says what it
// takes. Control is null when every field is valid.
struct TqdInvalidInput {
  QWidget* Control = nullptr;
  std::u16string Message;
};

// The form is both the engine's setup dialog component (TqdBaseDlg: the engine being edited and
// the modal result) and a Qt dialog. Make it without a Qt parent; a component owner may delete
// it. The controls are public like a form's published components.
class TqdDocumentDlg : public TqdBaseDlg, public QDialog {
 public:
  explicit TqdDocumentDlg(TComponent* AOwner);
  ~TqdDocumentDlg() override;
  const char* ClassName() const override { return "TqdDocumentDlg"; }

  // Shows the dialog modally, with the controls loaded from the engine, and returns the modal
  // result: 1 when OK wrote the controls back, 2 when the dialog was cancelled or closed.
  int32_t ShowModal() override;

  // --- Event handlers (also what the buttons and the list run) ----------------------------
  // Checks every field and, only when all are valid, writes the controls back to the engine and
  // closes the dialog with OK. An invalid field is shown to the user (its page selected, the
  // field focused, a message naming it) and nothing is written.
  void btnOKClick();
  // Shows page AIndex and its name in the caption strip.
  void lbDocumentDlgClick(int AIndex);
  // Cancel, Escape and closing the window: the modal result becomes 2 and nothing is written.
  void reject() override;

  // The point where the mouse last went down on the colour swatch.
  TPoint MousePoint{0, 0};

  // --- Layout -----------------------------------------------------------------------------
  QFrame* pnlLeft;
  QListWidget* lbDocumentDlg;
  QFrame* pnlCaption;
  QLabel* lblDialogCaption;
  QStackedWidget* pcDocument;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // --- Preferences page -------------------------------------------------------------------
  QWidget* tsPreferences;
  QGroupBox* gbPageRange;
  QRadioButton* rbtnAll;
  QRadioButton* rbtnPages;
  QLineEdit* edPages;
  QLabel* lblPageExample;
  QCheckBox* chkUseImagesAsResources;
  QCheckBox* chkOpenAfterCreate;
  QCheckBox* chkProcessAfterEachPage;

  // --- Content page -----------------------------------------------------------------------
  QWidget* tsContent;
  QGroupBox* gbItemsToRender;
  QCheckBox* chkText;
  QCheckBox* chkShape;
  QCheckBox* chkImage;
  QGroupBox* gbImageSettings;
  QLabel* lblOutputImageFormat;
  QComboBox* cbOutputImageFormat;
  QLabel* lblJPEGQuality;
  QLineEdit* edJPEGQuality;
  QLabel* lblImagePixelFormat;
  QComboBox* cbImagePixelFormat;
  QLabel* lblSourceDPI;
  QLineEdit* edSourceDPI;
  QGroupBox* gbDocInfo;
  QLineEdit* edAuthor;
  QLineEdit* edCreator;
  QLineEdit* edKeywords;
  QLineEdit* edSubject;
  QLineEdit* edTitle;

  // --- Background page --------------------------------------------------------------------
  QWidget* tsBackground;
  QFrame* pnlBackgroundImage;
  TqdPictureView* imgBackgroundImage;
  QPushButton* btnSelectImage;
  QPushButton* btnImgPrvw;
  QPushButton* btnClear;
  QLabel* lblBackgroundDisplayType;
  QComboBox* cbBackgroundDisplayType;
  QLabel* lblBackgroundColor;
  TqdColorSwatch* shpBackgroundColor;
  QFileDialog* OpenPictureDialog;
  QColorDialog* ColorDialog;

 protected:
  // Loads the controls from the engine when the dialog is shown; a derived dialog loads its own
  // controls first and then calls its parent's.
  virtual void FormShow();
  // The first field whose text is not a valid value, checked deepest class first.
  virtual TqdInvalidInput FindInvalidInput();
  // Writes the controls back to the engine, deepest class first; called only when every field
  // is valid.
  virtual void WriteControls();
  // Keeps the controls of the image settings in step with chkImage and the output format: here
  // the JPEG quality is editable only for images written as JPEG.
  virtual void UpdateImageControls();
  // Adds a list entry and its page; entry and page share their index.
  void AddPage(const std::u16string& AEntry, QWidget* APage);
  // Enables or disables Preview, Clear and the display-type label and combo together.
  void SetImageControlsEnabled(bool AState);
  // The engine's shared settings; null when no engine is set.
  IqdDocumentSettings* Settings() const;

  // Shows AMessage in a message box over the dialog.
  void ShowMessage(const std::u16string& AMessage);

  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Sets the captions of the controls made here from the string table.
  void Localize();
  void CreateLayout();
  void CreatePreferencesPage();
  void CreateContentPage();
  void CreateBackgroundPage();
  void NameDocumentControls();
  void ConnectEvents();
  void ShowInvalidInput(const TqdInvalidInput& AInvalid);
  void rbtnAllClick();
  void edPagesChange(const QString& Text);
  void btnSelectImageClick();
  void btnClearClick();
  void btnImgPrvwClick();
  void shpBackgroundColorMouseUp(Qt::MouseButton Button, const QPoint& Point);
};

// The name of a field as its label shows it, without the accelerator and the colon.
std::u16string FieldName(const QLabel* ALabel);
// A message that AEdit's text is not valid: it names the field (ALabel) and says what it takes.
TqdInvalidInput InvalidInput(QLineEdit* AEdit, const QLabel* ALabel, const char16_t* ATakes);
