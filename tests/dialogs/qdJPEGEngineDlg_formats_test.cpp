// The setup dialog of the file engines on PNG and PDF engines: which controls each format
// shows, what OK writes back into the engine and into its file, and Cancel.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogtesting.h"
#include "files.h"
#include "programs.h"

namespace fs = std::filesystem;
using qdtest::FilesIn;
using qdtest::TTempDir;
using qdtest::WhenSetupDialogShown;

namespace {

// The controls that apply to one format or another, by name.
std::vector<std::pair<const char*, QWidget*>> FormatControls(const TqdJPEGEngineDlg& D) {
  // The names are kept next to the widgets so that a failed check can say which control it was,
  // and so that a case can list its controls as plain text.
  return {{"cbPixelFormat", D.cbPixelFormat},
          {"chkMonochrome", D.chkMonochrome},
          {"edQuality", D.edQuality},
          {"chkProgressiveEncoding", D.chkProgressiveEncoding},
          {"cbChromaSubsampling", D.cbChromaSubsampling},
          {"edCompressionLevel", D.edCompressionLevel},
          {"chkGrayscale", D.chkGrayscale}};
}

}  // namespace

TEST(TqdJPEGEngineDlg, EachFormatShowsTheControlsThatApplyToIt) {
  struct TCase {
    const char* Format;
    // The case holds a maker and not an engine, so each engine is created when its round starts
    // and destroyed when the round ends.
    std::function<std::unique_ptr<TqdCustomGraphicsEngine>()> Make;
    const char* Caption;
    std::vector<std::string> Shown;
    bool DocInfo;
  };
  const std::vector<TCase> Cases = {
      {"JPEG", [] { return std::make_unique<TqdJPEGEngine>(nullptr); }, "JPEG Setup",
       {"cbPixelFormat", "chkMonochrome", "edQuality", "chkProgressiveEncoding",
        "cbChromaSubsampling"},
       false},
      {"PNG", [] { return std::make_unique<TqdPNGEngine>(nullptr); }, "PNG Setup",
       {"cbPixelFormat", "chkMonochrome", "edCompressionLevel", "chkGrayscale"}, false},
      {"PDF", [] { return std::make_unique<TqdPDFEngine>(nullptr); }, "PDF Setup", {}, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Format);
    const auto Engine = Case.Make();
    TqdJPEGEngineDlg Dialog(nullptr);
    Dialog.SetEngine(Engine.get());
    Dialog.show();
    EXPECT_EQ(Dialog.windowTitle(), Case.Caption);
    for (const auto& [Name, Control] : FormatControls(Dialog)) {
      // The list holds std::string, so Name is compared by its text and not by its address.
      const bool Expected = std::find(Case.Shown.begin(), Case.Shown.end(), Name) != Case.Shown.end();
      // isVisibleTo asks whether the control would be seen if the page were. The dialog opens on
      // another page, where isVisible would be false for every one of these controls.
      EXPECT_EQ(Control->isVisibleTo(Dialog.tsQualityAndScaling), Expected) << Name;
    }
    // Scaling applies to every format: a PDF page's geometry is laid on that pixel grid.
    EXPECT_TRUE(Dialog.edScaleX->isVisibleTo(Dialog.tsQualityAndScaling) &&
                Dialog.edScaleY->isVisibleTo(Dialog.tsQualityAndScaling));
    EXPECT_EQ(Dialog.gbDocInfo->isEnabled(), Case.DocInfo);
    EXPECT_EQ(Dialog.edTitle->isEnabled(), Case.DocInfo);
    Dialog.reject();
  }
}

TEST(TqdJPEGEngineDlg, PNGSettingsChosenInTheDialogMakeThePages) {
  TTempDir Folder;
  TqdPNGEngine Engine(nullptr);
  // The engine gets a 40 x 30 page, the base for the scaled size checked below.
  qdtest::PrepareDialogEngine(&Engine, 40, 30);
  Engine.SetFileName(Folder.U16("Page"));
  Engine.SetBackgroundColor(clRed);
  // BeginDoc shows the dialog and waits for it, so the callback has to be registered beforehand.
  // It first reads the values the engine started with and then changes them.
  WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) {
    EXPECT_EQ(Dialog->edCompressionLevel->text(), "6");
    EXPECT_FALSE(Dialog->chkGrayscale->isChecked());
    EXPECT_EQ(Dialog->cbPixelFormat->currentText(), "24 bit");
    Dialog->edCompressionLevel->setText("0");
    Dialog->chkGrayscale->setChecked(true);
    Dialog->edScaleX->setText("0.5");
    Dialog->edScaleY->setText("2");
    Dialog->btnOK->click();
  });
  Engine.BeginDoc();
  Engine.EndDoc();
  EXPECT_EQ(Engine.GetCompressionLevel(), 0);
  EXPECT_TRUE(Engine.GetGrayscale());
  ASSERT_EQ(FilesIn(Folder.Path()), std::vector<std::string>({"Page1.png"}));
  const QImage Page(QString::fromStdString((Folder.Path() / "Page1.png").string()));
  // The scales act on each axis separately: 40 x 0.5 gives 20 and 30 x 2 gives 60. The test stops
  // here on a wrong size, since the pixel reads below rely on it.
  ASSERT_EQ(Page.size(), QSize(20, 60));
  EXPECT_EQ(Page.format(), QImage::Format_Grayscale8);
  // Red as BT.601 luma: 0.299 x 255.
  EXPECT_NEAR(qGray(Page.pixel(0, 0)), 76, 1);
  // The far corner shows that the background fills the whole scaled page and not just the part the
  // unscaled one would cover.
  EXPECT_NEAR(qGray(Page.pixel(19, 59)), 76, 1);
  // Level 0 stores the pixels: the file holds at least one byte of each.
  EXPECT_GE(fs::file_size(Folder.Path() / "Page1.png"), 20u * 60u);
}

TEST(TqdJPEGEngineDlg, ACompressionLevelOutside0To9IsNamedAndNothingIsWritten) {
  // One engine serves both rounds. That works because a refused OK leaves it untouched, so the
  // second round starts from the same values as the first.
  TqdPNGEngine Engine(nullptr);
  // The empty text is refused like the letter and not read as 0. In the message it appears as an
  // empty pair of quotes.
  for (const char* Text : {"x", ""}) {
    SCOPED_TRACE(Text);
    TqdJPEGEngineDlg Dialog(nullptr);
    Dialog.SetEngine(&Engine);
    Dialog.show();
    Dialog.edCompressionLevel->setText(Text);
    // A valid change in another field goes along with the bad one, to show that it is held back
    // too.
    Dialog.chkGrayscale->setChecked(true);
    QString Message;
    qdtest::CloseMessageWhenShown(Message);
    Dialog.btnOK->click();
    EXPECT_EQ(Message, QString("Compression Level \"%1\" is not valid: enter a whole number from 0 "
                               "(fastest) to 9 (smallest files).")
                           .arg(Text));
    EXPECT_NE(Dialog.GetModalResult(), 1);
    EXPECT_FALSE(Engine.GetGrayscale());
    EXPECT_EQ(Engine.GetCompressionLevel(), 6);
    Dialog.reject();
  }
}

TEST(TqdJPEGEngineDlg, PDFDocumentInformationComesFromTheDialog) {
  TTempDir Folder;
  TqdPDFEngine Engine(nullptr);
  qdtest::PrepareDialogEngine(&Engine, 40, 30);
  Engine.SetFileName(Folder.U16("Doc"));
  // Title and author are set beforehand so that the dialog has something to load: one is then
  // replaced and the other emptied.
  Engine.GetDocInfo()->SetTitle(u"Draft");
  Engine.GetDocInfo()->SetAuthor(u"Ann");
  WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) {
    EXPECT_EQ(Dialog->edTitle->text(), "Draft");
    EXPECT_EQ(Dialog->edAuthor->text(), "Ann");
    // The accented letters are written as escapes, so the test does not depend on the encoding of
    // the source. They check that text beyond ASCII survives the way through the dialog into the
    // file.
    Dialog->edTitle->setText(QString::fromUtf16(u"Minutes \u00E9t\u00E9"));
    Dialog->edSubject->setText("Board");
    Dialog->edKeywords->setText("a; b");
    Dialog->edCreator->setText("dialog test");
    // An emptied field must be written as empty; skipping it would leave the old author in the
    // engine.
    Dialog->edAuthor->clear();
    Dialog->btnOK->click();
  });
  Engine.BeginDoc();
  Engine.EndDoc();
  const TqdDocInfo* Info = Engine.GetDocInfo();
  EXPECT_EQ(Info->GetTitle(), u"Minutes \u00E9t\u00E9");
  EXPECT_EQ(Info->GetSubject(), u"Board");
  EXPECT_EQ(Info->GetKeywords(), u"a; b");
  EXPECT_EQ(Info->GetCreator(), u"dialog test");
  EXPECT_TRUE(Info->GetAuthor().empty());
  ASSERT_EQ(FilesIn(Folder.Path()), std::vector<std::string>({"Doc.pdf"}));
  // The shell's command -v returns a non-zero status when pdfinfo is missing. The skip comes after
  // the checks on the engine and the file name, so those run on any machine.
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  const qdtest::TRun Run = qdtest::RunProgram("pdfinfo", qdtest::Quoted(Folder.Path() / "Doc.pdf"));
  // The pattern includes the padding pdfinfo puts after its labels and the line end, so the value
  // must match in full and not just at its beginning.
  EXPECT_NE(Run.Out.find("Title:           Minutes \u00E9t\u00E9\n"), std::string::npos) << Run.Out;
  EXPECT_NE(Run.Out.find("Subject:         Board\n"), std::string::npos) << Run.Out;
  // The label itself must be absent, which means the emptied author gets no entry in the file at
  // all.
  EXPECT_EQ(Run.Out.find("Author:"), std::string::npos) << Run.Out;
}

TEST(TqdJPEGEngineDlg, CancelCancelsAPNGOrPDFDocument) {
  // Each round builds its own engine through the common base class, so nothing carries over from
  // one format to the other.
  const std::vector<std::function<std::unique_ptr<TqdCustomGraphicsEngine>()>> Makers = {
      [] { return std::make_unique<TqdPNGEngine>(nullptr); },
      [] { return std::make_unique<TqdPDFEngine>(nullptr); }};
  for (const auto& Make : Makers) {
    TTempDir Folder;
    const auto Engine = Make();
    SCOPED_TRACE(Engine->ClassName());
    qdtest::PrepareDialogEngine(Engine.get());
    Engine->SetFileName(Folder.U16("Doc"));
    WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) {
      Dialog->edScaleX->setText("3");
      // Setting text from code also works on a disabled edit, so the same callback serves the PNG
      // engine, whose document information is switched off.
      Dialog->edTitle->setText("changed");
      Dialog->btnCancel->click();
    });
    qdtest::ExpectCancelledDocument(Engine.get(), Folder.Path());
    // The 3 typed into the dialog must not have reached the engine, which keeps its scale of 1.
    EXPECT_EQ(Engine->GetScaleX(), 1.0);
    EXPECT_TRUE(Engine->GetDocInfo()->GetTitle().empty());
  }
}
