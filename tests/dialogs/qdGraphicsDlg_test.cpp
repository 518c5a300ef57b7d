// The graphics setup dialog: its extra page and list entry, the image-check rule, the disabled
// document information, and fields that do not hold numbers (named to the user, nothing
// written, the dialog left open).
#include <gtest/gtest.h>

#include <QTest>

#include <qd/qdDialogs.h>
#include "dialogtesting.h"

using qdtest::CloseMessageWhenShown;

TEST(TqdGraphicsDlg, AddsQualityAndScalingAndDisablesDocumentInformation) {
  TqdGraphicsDlg Dialog(nullptr);
  // This is an assertion that stops the test, because item(3) is null in a shorter list and the
  // next line dereferences it.
  ASSERT_EQ(Dialog.lbDocumentDlg->count(), 4);
  EXPECT_EQ(Dialog.lbDocumentDlg->item(3)->text(), "Quality & Scaling");
  EXPECT_EQ(Dialog.tsQualityAndScaling->windowTitle(), "Quality And Scaling");
  Dialog.lbDocumentDlgClick(3);
  EXPECT_EQ(Dialog.pcDocument->currentWidget(), Dialog.tsQualityAndScaling);
  EXPECT_EQ(Dialog.cbPixelFormat->count(), 8);
  // Entry 6 has to carry pf24bit itself, since the selected ordinal is used directly as the pixel
  // format.
  EXPECT_EQ(Dialog.cbPixelFormat->itemData(6).toInt(), pf24bit);
  EXPECT_FALSE(Dialog.gbDocInfo->isEnabled());
  EXPECT_FALSE(Dialog.edAuthor->isEnabled());
}

TEST(TqdGraphicsDlg, ImageSettingsFollowTheImageCheckBox) {
  TqdGraphicsDlg Dialog(nullptr);
  // The box is switched on and off again, so the controls must follow in both directions and not
  // only from their initial state.
  for (bool Image : {false, true, false}) {
    Dialog.chkImage->setChecked(Image);
    EXPECT_EQ(Dialog.cbImagePixelFormat->isEnabled(), Image);
    EXPECT_EQ(Dialog.edSourceDPI->isEnabled(), Image);
    EXPECT_EQ(Dialog.lblSourceDPI->isEnabled(), Image);
    EXPECT_EQ(Dialog.edSourceDPI->palette().color(QPalette::Base),
              ColorToQColor(Image ? clWindow : clInactiveBorder));
    // A graphics engine embeds no images in another format: these stay disabled.
    SelectOrdinal(Dialog.cbOutputImageFormat, ifJPEG);
    EXPECT_FALSE(Dialog.cbOutputImageFormat->isEnabled());
    EXPECT_FALSE(Dialog.edJPEGQuality->isEnabled());
    EXPECT_EQ(Dialog.edJPEGQuality->palette().color(QPalette::Base),
              ColorToQColor(clInactiveBorder));
  }
}

TEST(TqdGraphicsDlg, AFieldThatIsNotANumberIsNamedAndNothingIsWritten) {
  // The rows mix text that is no number with numbers out of range. Quality is refused at 0 and at
  // 101, a scale at 0 and below, and 1,5 fails because a comma is not taken as the decimal point.
  struct TRow {
    const char* Field;
    const char* Text;
    const char* Named;
  } Rows[] = {
      {"Quality", "abc", "Quality"},    {"Quality", "0", "Quality"},
      {"Quality", "101", "Quality"},    {"SourceDPI", "9x", "Source DPI"},
      {"SourceDPI", "0", "Source DPI"}, {"ScaleX", "abc", "Scale X"},
      {"ScaleX", "-1", "Scale X"},      {"ScaleY", "1,5", "Scale Y"},
      {"ScaleY", "0", "Scale Y"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(std::string(Row.Field) + " = " + Row.Text);
    // Every row needs a fresh engine, as the corrected OK at the end of the round writes into it.
    auto Engine = qdtest::MakeDialogEngine();
    TqdJPEGEngineDlg Dialog(nullptr);
    Dialog.SetEngine(Engine.get());
    Dialog.show();
    // Edits and Names run in parallel: the position of a name gives its edit, so both must keep
    // the same order.
    QLineEdit* Edits[] = {Dialog.edQuality, Dialog.edSourceDPI, Dialog.edScaleX, Dialog.edScaleY};
    const char* Names[] = {"Quality", "SourceDPI", "ScaleX", "ScaleY"};
    QLineEdit* Edit = nullptr;
    for (size_t I = 0; I < std::size(Names); ++I)
      if (std::string(Names[I]) == Row.Field) Edit = Edits[I];
    // Valid changes in every other field, which must not reach the engine either.
    Dialog.chkProgressiveEncoding->setChecked(true);
    Dialog.chkOpenAfterCreate->setChecked(true);
    Dialog.edScaleX->setText("2");
    Dialog.rbtnPages->setChecked(true);
    Dialog.edPages->setText("3");
    // The bad text goes in last. In the ScaleX rows it replaces the valid 2 set above.
    Edit->setText(Row.Text);

    QString Message;
    // The message box blocks inside the click, so the watcher that closes it has to be ready
    // first.
    CloseMessageWhenShown(Message);
    Dialog.btnOK->click();
    EXPECT_TRUE(Message.contains(Row.Named)) << Message.toStdString();
    EXPECT_TRUE(Message.contains(Row.Text)) << Message.toStdString();
    EXPECT_TRUE(Dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(Dialog.GetModalResult(), 0);
    // Without an active window no widget has the focus, and the check then accepts that instead of
    // failing.
    EXPECT_TRUE(Edit->hasFocus() || !QApplication::focusWidget()) << "the field is focused";
    // The dialog must turn to the page holding the bad field: Content for the source DPI, Quality
    // And Scaling for the other three.
    EXPECT_EQ(Dialog.pcDocument->currentWidget(), Edit == Dialog.edSourceDPI
                                                       ? Dialog.tsContent
                                                       : Dialog.tsQualityAndScaling);
    // These are the values the engine had before. They hold only if every field is checked before
    // the first one is written, whatever the position of the bad field.
    EXPECT_FALSE(Engine->GetProgressiveEncoding());
    EXPECT_FALSE(Engine->GetPreferences()->GetOpenAfterCreate());
    EXPECT_EQ(Engine->GetScaleX(), 1.0);
    EXPECT_EQ(Engine->GetScaleY(), 1.0);
    EXPECT_EQ(Engine->GetQuality(), 100);
    EXPECT_EQ(Engine->GetImageSettings()->GetSourceDPI(), 96);
    EXPECT_TRUE(Engine->GetPagesToRender().empty());

    // The number 1 is valid for the DPI and for both scales.
    Edit->setText(Edit == Dialog.edQuality ? "90" : "1");
    Dialog.btnOK->click();
    EXPECT_EQ(Dialog.GetModalResult(), 1) << "once corrected, OK writes and closes";
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_TRUE(Engine->GetProgressiveEncoding());
    // The range typed before the refused OK arrives now, so the dialog has kept the other input
    // through the error.
    EXPECT_EQ(Engine->GetPagesToRender(), u"3");
  }
}
