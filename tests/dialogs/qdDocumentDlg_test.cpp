// The document setup dialog on its own: layout, captions and combos, the page list, the page
// range keys and radio buttons, the output-format rule, the background image buttons, the
// preview window and the colour swatch.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>

#include <qd/qdDialogs.h>
#include "dialogtesting.h"
#include "pictures.h"

using qdtest::TTempDir;
using qdtest::WhenModal;

namespace {

// Besides collecting the texts, this checks that every entry stores its own position as data.
// Callers can then compare the whole list at once, and SelectOrdinal can rely on the stored
// values.
QStringList Entries(const QComboBox* ACombo) {
  QStringList Texts;
  for (int I = 0; I < ACombo->count(); ++I) {
    EXPECT_EQ(ACombo->itemData(I).toInt(), I) << "entry " << I << " carries its ordinal";
    Texts << ACombo->itemText(I);
  }
  return Texts;
}

QStringList ListEntries(const QListWidget* AList) {
  QStringList Texts;
  for (int I = 0; I < AList->count(); ++I) Texts << AList->item(I)->text();
  return Texts;
}

// A JPEG of Width x Height pixels in Folder, returned by name.
std::u16string WritePicture(const TTempDir& AFolder, int AWidth, int AHeight) {
  const std::u16string Name = AFolder.U16("picture.jpg");
  qdtest::WriteJPEG(qdtest::QuadrantPhoto(AWidth, AHeight), AFolder.Path() / "picture.jpg");
  return Name;
}

// Types AFileName into the file dialog's name field and accepts once the dialog reports that
// name as its choice; the dialog reads its folder in the background and may first put the name
// of a file it selected before into the field.
void AcceptFileName(QFileDialog* ADialog, const QString& AFileName, std::function<void()> Then,
                    int Tries = 200) {
  // fileNameEdit is the object name of the edit inside Qt's own file dialog. A native dialog has
  // no such child and would end in the failure branch.
  auto* NameEdit = ADialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // Closing the dialog before reporting ends its modal loop, so the click that opened it returns
  // and the test fails instead of hanging. With 200 tries 5 ms apart, that takes at least a
  // second.
  if (NameEdit == nullptr || Tries == 0) {
    ADialog->close();
    ADD_FAILURE() << "the file dialog did not take the name";
    return;
  }
  // The check stands before the typing, so a name just set is accepted in a later round, once the
  // dialog itself reports it. The list must hold exactly this one file, written the same way as
  // AFileName.
  if (ADialog->selectedFiles() == QStringList(AFileName)) {
    static_cast<QDialog*>(ADialog)->accept();  // QFileDialog's own accept is protected
    // Then runs after accept but before control returns to the code that opened the dialog. It can
    // therefore still arm a watcher for a window that this code shows next.
    if (Then) Then();
    return;
  }
  NameEdit->setText(AFileName);
  // The captures are copies because the timer fires after this call has returned. Tries falls by
  // one each round, which bounds the chain.
  QTimer::singleShot(5, [=] { AcceptFileName(ADialog, AFileName, Then, Tries - 1); });
}

// Chooses AFileName in the open-picture dialog once it is up, then runs Then.
void ChooseFileWhenAsked(const std::u16string& AFileName, std::function<void()> Then = {}) {
  // The name and Then are copied into the callback, since it runs after this function has
  // returned.
  WhenModal([AFileName, Then](QWidget* Modal) {
    auto* Dialog = qobject_cast<QFileDialog*>(Modal);
    if (Dialog == nullptr) {
      // An unexpected window is closed too; otherwise its modal loop would keep the test waiting.
      Modal->close();
      ADD_FAILURE() << "the open-picture dialog was expected";
      return;
    }
    AcceptFileName(Dialog, QString::fromStdU16String(AFileName), Then);
  });
}

}  // namespace

TEST(TqdDocumentDlg, LayoutCaptionsAndCombos) {
  TqdDocumentDlg Dialog(nullptr);
  EXPECT_EQ(Dialog.size(), QSize(479, 458));
  EXPECT_EQ(Dialog.font().family(), "Verdana");
  EXPECT_EQ(ListEntries(Dialog.lbDocumentDlg),
            QStringList({"Preferences", "Content", "Background"}));
  EXPECT_EQ(Dialog.lblDialogCaption->text(), "Preferences");
  EXPECT_EQ(Dialog.pcDocument->currentWidget(), Dialog.tsPreferences);
  EXPECT_TRUE(Dialog.lblDialogCaption->font().bold());
  EXPECT_EQ(Dialog.btnOK->text(), "&OK");
  EXPECT_TRUE(Dialog.btnOK->isDefault());
  EXPECT_EQ(Dialog.btnCancel->text(), "&Cancel");
  EXPECT_EQ(Dialog.rbtnAll->text(), "All Pages");
  EXPECT_TRUE(Dialog.rbtnAll->isChecked());
  EXPECT_EQ(Dialog.rbtnPages->text(), "Pages:");
  EXPECT_EQ(Dialog.btnSelectImage->text(), "&Select Image");
  EXPECT_EQ(Dialog.btnImgPrvw->text(), "&Preview");
  EXPECT_EQ(Dialog.btnClear->text(), "C&lear");
  EXPECT_EQ(Dialog.shpBackgroundColor->toolTip(), "Click to Select Background Color");
  EXPECT_EQ(Dialog.edJPEGQuality->maxLength(), 3);
  EXPECT_EQ(Entries(Dialog.cbOutputImageFormat),
            QStringList({"BMP", "JPEG", "GIF", "PNG", "Metafile", "CCITT3", "CCITT4"}));
  EXPECT_EQ(Entries(Dialog.cbImagePixelFormat),
            QStringList({"Device", "1 bit", "4 bit", "8 bit", "15 bit", "16 bit", "24 bit",
                         "32 bit"}));
  EXPECT_EQ(Entries(Dialog.cbBackgroundDisplayType),
            QStringList({"Tile", "Top-Left", "Top-Center", "Top-Right", "Center-Left", "Center",
                         "Center-Right", "Bottom-Left", "Bottom-Center", "Bottom-Right"}));
}

TEST(TqdDocumentDlg, ListClickShowsThePageAndItsName) {
  TqdDocumentDlg Dialog(nullptr);
  // The list must be shown and laid out before the position of an item can be turned into a click.
  Dialog.show();
  QListWidget* List = Dialog.lbDocumentDlg;
  // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to the
  // list widget around it.
  QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                    List->visualItemRect(List->item(2)).center());
  EXPECT_EQ(Dialog.pcDocument->currentWidget(), Dialog.tsBackground);
  EXPECT_EQ(Dialog.lblDialogCaption->text(), "Background");
  // The handler takes the row directly and must switch both the page and the caption without any
  // mouse event.
  Dialog.lbDocumentDlgClick(1);
  EXPECT_EQ(Dialog.pcDocument->currentWidget(), Dialog.tsContent);
  EXPECT_EQ(Dialog.lblDialogCaption->text(), "Content");
  Dialog.reject();
}

TEST(TqdDocumentDlg, PageRangeTakesOnlyDigitsCommasAndDashes) {
  TqdDocumentDlg Dialog(nullptr);
  Dialog.show();
  Dialog.rbtnPages->click();
  // Of the ten characters typed, the letters, the blank, the exclamation mark and the semicolon
  // are dropped, which leaves 1,3-5.
  QTest::keyClicks(Dialog.edPages, "1a,3 x-5!;");
  EXPECT_EQ(Dialog.edPages->text(), "1,3-5");
  // Editing keys have to pass the character filter as well. What remains, 1,3-, is an unfinished
  // range, and the field must allow it while the user is still typing.
  QTest::keyClick(Dialog.edPages, Qt::Key_Backspace);
  EXPECT_EQ(Dialog.edPages->text(), "1,3-");
  Dialog.reject();
}

TEST(TqdDocumentDlg, PageRangeTextAndRadioButtonsFollowEachOther) {
  TqdDocumentDlg Dialog(nullptr);
  Dialog.show();
  // The text is set from code, without key events, so the radio button has to follow the change of
  // the text and not the keyboard.
  Dialog.edPages->setText("2-3");
  EXPECT_TRUE(Dialog.rbtnPages->isChecked()) << "a range checks Pages:";
  // Each side changes the other: text checks Pages, and All Pages empties the text, which in turn
  // asks for All Pages. The two handlers must settle here without undoing the click.
  Dialog.rbtnAll->click();
  EXPECT_TRUE(Dialog.edPages->text().isEmpty()) << "All Pages empties the range";
  Dialog.rbtnPages->click();
  Dialog.edPages->setText("4");
  Dialog.edPages->clear();
  EXPECT_TRUE(Dialog.rbtnAll->isChecked()) << "an emptied range goes back to All Pages";
  Dialog.reject();
}

TEST(TqdDocumentDlg, JPEGQualityOnlyForImagesWrittenAsJPEG) {
  TqdDocumentDlg Dialog(nullptr);
  // Both conditions are needed: images are rendered and their format is JPEG. The second row
  // breaks only the format, the third only the check box.
  struct TRow {
    bool Image;
    TqdOutputImageFormat Format;
    bool Enabled;
  } Rows[] = {{true, ifJPEG, true}, {true, ifPNG, false}, {false, ifJPEG, false}};
  for (const TRow& Row : Rows) {
    Dialog.chkImage->setChecked(Row.Image);
    SelectOrdinal(Dialog.cbOutputImageFormat, Row.Format);
    EXPECT_EQ(Dialog.edJPEGQuality->isEnabled(), Row.Enabled) << Row.Format << Row.Image;
    EXPECT_EQ(Dialog.lblJPEGQuality->isEnabled(), Row.Enabled);
    EXPECT_EQ(Dialog.edJPEGQuality->palette().color(QPalette::Base),
              ColorToQColor(Row.Enabled ? clWindow : clInactiveBorder));
  }
}

TEST(TqdDocumentDlg, BackgroundImageSelectPreviewAndClear) {
  TTempDir Folder;
  // The sides differ, so a mix-up of width and height would show in the sizes checked below.
  const std::u16string File = WritePicture(Folder, 64, 48);
  TqdDocumentDlg Dialog(nullptr);
  Dialog.show();
  // The watcher is armed before the click, because the click does not return until the modal
  // dialog has closed.
  ChooseFileWhenAsked(File);
  Dialog.btnSelectImage->click();
  ASSERT_TRUE(Dialog.imgBackgroundImage->HasGraphic());
  EXPECT_EQ(Dialog.imgBackgroundImage->GetPicture()->GetWidth(), 64);
  for (QWidget* Control : {static_cast<QWidget*>(Dialog.btnImgPrvw),
                           static_cast<QWidget*>(Dialog.btnClear),
                           static_cast<QWidget*>(Dialog.lblBackgroundDisplayType),
                           static_cast<QWidget*>(Dialog.cbBackgroundDisplayType)})
    EXPECT_TRUE(Control->isEnabled());

  QSize PreviewClient, PreviewImage;
  // The value -1 stands until the preview has been seen. If another window or none came up, the
  // check for a positive border fails.
  int Border = -1;
  WhenModal([&](QWidget* Modal) {
    if (auto* Preview = dynamic_cast<TqdImgPrvwDlg*>(Modal)) {
      // The sizes are taken while the preview is up, as the checks run only after the click has
      // returned.
      PreviewClient = Preview->size();
      PreviewImage = Preview->imgBgImgPrvw->size();
      Border = Preview->pnlBgImgPrvw->frameWidth();
      EXPECT_EQ(Preview->windowTitle(), "Preview");
    }
    Modal->close();
  });
  Dialog.btnImgPrvw->click();
  EXPECT_EQ(PreviewImage, QSize(64, 48));
  ASSERT_GT(Border, 0);
  // The window is the picture plus the frame on both sides: a frame 2 pixels wide would give 68 x
  // 52 for the 64 x 48 picture.
  EXPECT_EQ(PreviewClient, QSize(64 + 2 * Border, 48 + 2 * Border));

  Dialog.btnClear->click();
  EXPECT_FALSE(Dialog.imgBackgroundImage->HasGraphic());
  // Clearing leaves the picture object in place and empties it, so code may go on calling
  // GetPicture and must expect a null graphic.
  EXPECT_EQ(Dialog.imgBackgroundImage->GetPicture()->GetGraphic(), nullptr);
  EXPECT_FALSE(Dialog.btnImgPrvw->isEnabled());
  EXPECT_FALSE(Dialog.btnClear->isEnabled());
  EXPECT_FALSE(Dialog.cbBackgroundDisplayType->isEnabled());
  Dialog.reject();
}

TEST(TqdDocumentDlg, UnreadableImageIsReportedAndTheOldOneKept) {
  TTempDir Folder;
  const std::u16string Good = WritePicture(Folder, 20, 10);
  const std::u16string Bad = Folder.U16("broken.jpg");
  // The stream is a temporary, so the text is flushed and the file closed at the end of this
  // statement, before the dialog reads it.
  std::ofstream(Folder.Path() / "broken.jpg") << "not a JPEG at all";
  TqdDocumentDlg Dialog(nullptr);
  Dialog.show();
  ChooseFileWhenAsked(Good);
  Dialog.btnSelectImage->click();
  QString Message;
  // The message watcher is armed from Then, after the file dialog has been accepted. Armed
  // earlier, it could take the file dialog itself for the message.
  ChooseFileWhenAsked(Bad, [&] { qdtest::CloseMessageWhenShown(Message); });
  Dialog.btnSelectImage->click();
  EXPECT_TRUE(Message.startsWith("The image could not be loaded:")) << Message.toStdString();
  // A width of 20 belongs to the first file, so the failed load has replaced nothing.
  EXPECT_EQ(Dialog.imgBackgroundImage->GetPicture()->GetWidth(), 20);
  EXPECT_TRUE(Dialog.btnClear->isEnabled());
  Dialog.reject();
}

TEST(TqdDocumentDlg, SwatchRunsTheColourDialogOnlyForALeftClickInPlace) {
  TqdDocumentDlg Dialog(nullptr);
  Dialog.show();
  // Row 2 is the Background page, brought to the front before the mouse events are sent to the
  // swatch.
  Dialog.lbDocumentDlgClick(2);
  TqdColorSwatch* Swatch = Dialog.shpBackgroundColor;
  Swatch->SetColor(clBlue);
  const QPoint At(5, 5);

  QTest::mousePress(Swatch, Qt::LeftButton, {}, At);
  EXPECT_EQ(Dialog.MousePoint.X, 5);
  // The release lands at (8, 5), three pixels from the press at (5, 5), and so does not count as a
  // click. No watcher is armed here: a dialog opened by mistake would block.
  QTest::mouseRelease(Swatch, Qt::LeftButton, {}, At + QPoint(3, 0));
  EXPECT_EQ(Dialog.ColorDialog->currentColor(), QColor(Qt::blue)) << "primed with the swatch";
  QTest::mousePress(Swatch, Qt::RightButton, {}, At);
  QTest::mouseRelease(Swatch, Qt::RightButton, {}, At);
  EXPECT_EQ(Swatch->GetColor(), clBlue) << "no dialog: moved, or not the left button";

  // The dialog must open with the swatch's colour. The callback then picks another colour and
  // accepts, and only that acceptance may change the swatch.
  WhenModal([](QWidget* Modal) {
    auto* Colors = qobject_cast<QColorDialog*>(Modal);
    if (Colors == nullptr) {
      Modal->close();
      ADD_FAILURE() << "the colour dialog was expected";
      return;
    }
    EXPECT_EQ(Colors->currentColor(), QColor(Qt::blue));
    Colors->setCurrentColor(QColor(10, 200, 30));
    Colors->accept();
  });
  QTest::mousePress(Swatch, Qt::LeftButton, {}, At);
  QTest::mouseRelease(Swatch, Qt::LeftButton, {}, At);
  EXPECT_EQ(Swatch->GetColor(), static_cast<TColor>(RGB(10, 200, 30)));

  // Closing the dialog counts as rejecting it, so the swatch must keep the colour chosen in the
  // round before.
  WhenModal([](QWidget* Modal) { Modal->close(); });
  QTest::mousePress(Swatch, Qt::LeftButton, {}, At);
  QTest::mouseRelease(Swatch, Qt::LeftButton, {}, At);
  EXPECT_EQ(Swatch->GetColor(), static_cast<TColor>(RGB(10, 200, 30))) << "cancelled";
  Dialog.reject();
}
