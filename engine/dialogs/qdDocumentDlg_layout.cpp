// The controls of the document setup dialog and their places: the page list on a navy panel at
// the left, the caption strip and the pages at the right, OK and Cancel at the bottom right.
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include <qd/qdDocumentDlg.h>
#include "qdDlgResStrs.h"

namespace {

// The window has a fixed size. With 120 pixels for the page list, at most 479 - 120 = 359 remain
// for the caption, the pages and the buttons, so a wide new control has to fit into that.
constexpr int CClientWidth = 479;
constexpr int CClientHeight = 458;
constexpr int CListPanelWidth = 120;

void FillBackground(QWidget* AWidget, TColor AColor) {
  QPalette Palette = AWidget->palette();
  Palette.setColor(QPalette::Window, ColorToQColor(AColor));
  AWidget->setPalette(Palette);
  // Without this a plain child widget does not paint its Window colour, and the palette change
  // would not show.
  AWidget->setAutoFillBackground(true);
}

}  // namespace

void TqdDocumentDlg::CreateLayout() {
  // Set before any control exists, so the children take it over, including the label whose font is
  // copied below to make it bold.
  setFont(QFont(QStringLiteral("Verdana"), 8));
  setFixedSize(CClientWidth, CClientHeight);
  setModal(true);

  pnlLeft = new QFrame(this);
  pnlLeft->setFixedWidth(CListPanelWidth);
  FillBackground(pnlLeft, clNavy);
  lbDocumentDlg = new QListWidget(pnlLeft);
  lbDocumentDlg->setFrameShape(QFrame::NoFrame);
  // An item view paints its background with the Base role and not with Window, so the navy of the
  // panel has to be set a second time for the list, with white text to be readable on it.
  QPalette ListPalette = lbDocumentDlg->palette();
  ListPalette.setColor(QPalette::Base, ColorToQColor(clNavy));
  ListPalette.setColor(QPalette::Text, Qt::white);
  lbDocumentDlg->setPalette(ListPalette);
  auto* LeftLayout = new QVBoxLayout(pnlLeft);
  LeftLayout->setContentsMargins(6, 8, 6, 8);
  LeftLayout->addWidget(lbDocumentDlg);

  pnlCaption = new QFrame(this);
  FillBackground(pnlCaption, clInfoBk);
  lblDialogCaption = new QLabel(pnlCaption);
  QFont Bold = lblDialogCaption->font();
  Bold.setBold(true);
  lblDialogCaption->setFont(Bold);
  auto* CaptionLayout = new QHBoxLayout(pnlCaption);
  CaptionLayout->setContentsMargins(8, 6, 8, 6);
  CaptionLayout->addWidget(lblDialogCaption);

  // The stack stays empty here. The constructor adds the pages through AddPage, which keeps their
  // order equal to that of the list.
  pcDocument = new QStackedWidget(this);
  btnOK = new QPushButton(this);
  // Enter then presses OK from fields that do not use the key themselves.
  btnOK->setDefault(true);
  btnCancel = new QPushButton(this);
  auto* Buttons = new QHBoxLayout;
  // The stretch takes the free width, which pushes both buttons to the right edge.
  Buttons->addStretch();
  Buttons->addWidget(btnOK);
  Buttons->addWidget(btnCancel);

  auto* Right = new QVBoxLayout;
  Right->setContentsMargins(0, 0, 8, 8);
  Right->addWidget(pnlCaption);
  // The factor 1 gives all spare height to the pages; the caption strip and the buttons keep the
  // height they need.
  Right->addWidget(pcDocument, 1);
  Right->addLayout(Buttons);
  // Installing this layout on the dialog also makes the nested layouts part of it, so Qt deletes
  // them together with the dialog.
  auto* Root = new QHBoxLayout(this);
  Root->setContentsMargins(0, 0, 0, 0);
  Root->addWidget(pnlLeft);
  Root->addLayout(Right, 1);

  // The pages are built last but still within CreateLayout, because naming, filling and captioning
  // their controls follow directly in the constructor.
  CreatePreferencesPage();
  CreateContentPage();
  CreateBackgroundPage();
}

void TqdDocumentDlg::CreatePreferencesPage() {
  // Created without a parent. The page gets its owner only when AddPage puts it into the stack, so
  // each page built here has to be added there.
  tsPreferences = new QWidget;
  gbPageRange = new QGroupBox(tsPreferences);
  // Radio buttons with the same parent exclude one another in Qt, so both must be children of
  // gbPageRange. All starts checked, which matches the edit, empty at this point.
  rbtnAll = new QRadioButton(gbPageRange);
  rbtnAll->setChecked(true);
  rbtnPages = new QRadioButton(gbPageRange);
  edPages = new QLineEdit(gbPageRange);
  lblPageExample = new QLabel(gbPageRange);
  // FormShow fills in a long sentence, which has to wrap to fit the narrow page.
  lblPageExample->setWordWrap(true);
  auto* Range = new QGridLayout(gbPageRange);
  // All and the example span both columns, while Pages shares its row with the edit that belongs
  // to it.
  Range->addWidget(rbtnAll, 0, 0, 1, 2);
  Range->addWidget(rbtnPages, 1, 0);
  Range->addWidget(edPages, 1, 1);
  Range->addWidget(lblPageExample, 2, 0, 1, 2);

  chkUseImagesAsResources = new QCheckBox(tsPreferences);
  chkOpenAfterCreate = new QCheckBox(tsPreferences);
  chkProcessAfterEachPage = new QCheckBox(tsPreferences);
  auto* Page = new QVBoxLayout(tsPreferences);
  Page->addWidget(gbPageRange);
  Page->addWidget(chkUseImagesAsResources);
  Page->addWidget(chkOpenAfterCreate);
  Page->addWidget(chkProcessAfterEachPage);
  Page->addStretch();
}

void TqdDocumentDlg::CreateContentPage() {
  tsContent = new QWidget;
  gbItemsToRender = new QGroupBox(tsContent);
  chkText = new QCheckBox(gbItemsToRender);
  chkShape = new QCheckBox(gbItemsToRender);
  chkImage = new QCheckBox(gbItemsToRender);
  // Placed inside the group of the items to render, since these settings apply to the images
  // chosen there.
  gbImageSettings = new QGroupBox(gbItemsToRender);
  cbOutputImageFormat = new QComboBox(gbImageSettings);
  // The field is created before its label throughout this page, because NewLabel takes the field
  // as an argument.
  lblOutputImageFormat = NewLabel(gbImageSettings, cbOutputImageFormat);
  edJPEGQuality = new QLineEdit(gbImageSettings);
  // Three characters are enough for a value up to 100.
  edJPEGQuality->setMaxLength(3);
  edJPEGQuality->setFixedWidth(48);
  lblJPEGQuality = NewLabel(gbImageSettings, edJPEGQuality);
  cbImagePixelFormat = new QComboBox(gbImageSettings);
  lblImagePixelFormat = NewLabel(gbImageSettings, cbImagePixelFormat);
  edSourceDPI = new QLineEdit(gbImageSettings);
  edSourceDPI->setFixedWidth(48);
  lblSourceDPI = NewLabel(gbImageSettings, edSourceDPI);
  auto* Image = new QFormLayout(gbImageSettings);
  Image->setVerticalSpacing(3);
  // Keeps the fields at their own width instead of stretching them across the column.
  Image->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  Image->addRow(lblOutputImageFormat, cbOutputImageFormat);
  Image->addRow(lblJPEGQuality, edJPEGQuality);
  Image->addRow(lblImagePixelFormat, cbImagePixelFormat);
  Image->addRow(lblSourceDPI, edSourceDPI);
  auto* Kinds = new QHBoxLayout;
  Kinds->addWidget(chkText);
  Kinds->addWidget(chkShape);
  Kinds->addWidget(chkImage);
  Kinds->addStretch();
  // The check boxes form a row of their own above the image settings.
  auto* Items = new QVBoxLayout(gbItemsToRender);
  Items->addLayout(Kinds);
  Items->addWidget(gbImageSettings);

  gbDocInfo = new QGroupBox(tsContent);
  auto* Info = new QFormLayout(gbDocInfo);
  Info->setVerticalSpacing(3);
  // Each row holds the address of a member and the name part of its controls. The loop creates the
  // edit and stores it through that address, so a new field needs a row here plus its caption and
  // edit in Localize.
  const std::pair<QLineEdit**, const char*> Edits[] = {{&edAuthor, "Author"},
                                                       {&edCreator, "Creator"},
                                                       {&edKeywords, "Keywords"},
                                                       {&edSubject, "Subject"},
                                                       {&edTitle, "Title"}};
  for (const auto& [Edit, Field] : Edits) {
    *Edit = new QLineEdit(gbDocInfo);
    (*Edit)->setObjectName(QStringLiteral("ed") + QLatin1String(Field));
    // The label is kept in no member. Localize finds it later through labelForField, which works
    // only because addRow puts the label and the edit in the same row. For "Author" the names
    // become edAuthor and lblAuthor.
    QLabel* Label = NewLabel(gbDocInfo, *Edit);
    Label->setObjectName(QStringLiteral("lbl") + QLatin1String(Field));
    Info->addRow(Label, *Edit);
  }
  auto* Page = new QVBoxLayout(tsContent);
  Page->addWidget(gbItemsToRender);
  Page->addWidget(gbDocInfo);
  Page->addStretch();
}

void TqdDocumentDlg::CreateBackgroundPage() {
  tsBackground = new QWidget;
  pnlBackgroundImage = new QFrame(tsBackground);
  pnlBackgroundImage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  imgBackgroundImage = new TqdPictureView(pnlBackgroundImage);
  // Together with the fixed panel size this keeps the page layout the same, whatever the size of
  // the picture.
  imgBackgroundImage->SetStretch(true);
  auto* ImagePanel = new QVBoxLayout(pnlBackgroundImage);
  ImagePanel->setContentsMargins(2, 2, 2, 2);
  ImagePanel->addWidget(imgBackgroundImage);
  pnlBackgroundImage->setFixedSize(200, 150);

  btnSelectImage = new QPushButton(tsBackground);
  btnImgPrvw = new QPushButton(tsBackground);
  btnClear = new QPushButton(tsBackground);
  auto* ImageButtons = new QVBoxLayout;
  ImageButtons->addWidget(btnSelectImage);
  ImageButtons->addWidget(btnImgPrvw);
  ImageButtons->addWidget(btnClear);
  // The stretch holds the three buttons together at the top, beside the picture.
  ImageButtons->addStretch();
  auto* ImageRow = new QHBoxLayout;
  ImageRow->addWidget(pnlBackgroundImage);
  ImageRow->addLayout(ImageButtons);

  cbBackgroundDisplayType = new QComboBox(tsBackground);
  lblBackgroundDisplayType = NewLabel(tsBackground, cbBackgroundDisplayType);
  // The swatch both shows the background colour and is clicked to change it; ConnectEvents
  // attaches its mouse handlers.
  shpBackgroundColor = new TqdColorSwatch(tsBackground);
  shpBackgroundColor->setFixedSize(48, 22);
  lblBackgroundColor = new QLabel(tsBackground);
  auto* Options = new QFormLayout;
  Options->addRow(lblBackgroundDisplayType, cbBackgroundDisplayType);
  Options->addRow(lblBackgroundColor, shpBackgroundColor);

  auto* Page = new QVBoxLayout(tsBackground);
  Page->addLayout(ImageRow);
  Page->addLayout(Options);
  Page->addStretch();

  // Both choosers are created once and belong to the dialog, so they are reused each time they are
  // opened. They must exist before Localize, which sets their titles and the picture filter.
  OpenPictureDialog = new QFileDialog(this);
  // Lets the user pick one file that exists, so the first of the selected files is the whole
  // choice.
  OpenPictureDialog->setFileMode(QFileDialog::ExistingFile);
  OpenPictureDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenPictureDialog->setOption(QFileDialog::DontUseNativeDialog);
  ColorDialog = new QColorDialog(this);
  ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
}

// Runs after CreateLayout, when the members listed here have been set. The edits and labels of the
// document information are left out because CreateContentPage names them in its loop.
void TqdDocumentDlg::NameDocumentControls() {
  NameControls({QD_NAMED(pnlLeft), QD_NAMED(lbDocumentDlg), QD_NAMED(pnlCaption),
                QD_NAMED(lblDialogCaption), QD_NAMED(pcDocument), QD_NAMED(btnOK),
                QD_NAMED(btnCancel), QD_NAMED(tsPreferences), QD_NAMED(gbPageRange),
                QD_NAMED(rbtnAll), QD_NAMED(rbtnPages), QD_NAMED(edPages),
                QD_NAMED(lblPageExample), QD_NAMED(chkUseImagesAsResources),
                QD_NAMED(chkOpenAfterCreate), QD_NAMED(chkProcessAfterEachPage),
                QD_NAMED(tsContent), QD_NAMED(gbItemsToRender), QD_NAMED(chkText),
                QD_NAMED(chkShape), QD_NAMED(chkImage), QD_NAMED(gbImageSettings),
                QD_NAMED(lblOutputImageFormat), QD_NAMED(cbOutputImageFormat),
                QD_NAMED(lblJPEGQuality), QD_NAMED(edJPEGQuality), QD_NAMED(lblImagePixelFormat),
                QD_NAMED(cbImagePixelFormat), QD_NAMED(lblSourceDPI), QD_NAMED(edSourceDPI),
                QD_NAMED(gbDocInfo), QD_NAMED(tsBackground), QD_NAMED(pnlBackgroundImage),
                QD_NAMED(imgBackgroundImage), QD_NAMED(btnSelectImage), QD_NAMED(btnImgPrvw),
                QD_NAMED(btnClear), QD_NAMED(lblBackgroundDisplayType),
                QD_NAMED(cbBackgroundDisplayType), QD_NAMED(lblBackgroundColor),
                QD_NAMED(shpBackgroundColor), QD_NAMED(OpenPictureDialog),
                QD_NAMED(ColorDialog)});
}
