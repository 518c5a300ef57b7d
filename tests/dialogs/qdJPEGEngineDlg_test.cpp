// The JPEG setup dialog on a JPEG engine: what a fresh engine shows, what OK writes back, the
// page range it sets for the document, Cancel, and BeginDoc showing the dialog (its own, or an
// attached one instead).
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include <qd/qdDialogs.h>
#include "dialogtesting.h"
#include "pictures.h"

namespace fs = std::filesystem;
using qdtest::MakeDialogEngine;
using qdtest::TTempDir;
using qdtest::WhenSetupDialogShown;

namespace {

// A directory is listed in no particular order, so the names are sorted before they are compared.
// Every entry counts, and an unexpected extra file makes the comparison fail.
std::vector<std::string> FilesIn(const fs::path& AFolder) {
  std::vector<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(AFolder)) Names.push_back(Entry.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A document of APages pages through BeginDoc, which shows the setup dialog.
void WritePages(TqdJPEGEngine* AEngine, int APages) {
  // BeginDoc already opens the first page, so four pages take three calls of NewPage. It also
  // waits for the setup dialog, and the caller must have registered a callback that closes it.
  AEngine->BeginDoc();
  for (int I = 1; I < APages; ++I) AEngine->NewPage();
  AEngine->EndDoc();
}

void SetRedBackgroundImage(TqdJPEGEngine* AEngine) {
  // The bitmap and the picture end with this function. The engine therefore has to keep an image
  // of its own, which the tests read back later as 8 pixels wide.
  TBitmap Bitmap(8, 8);
  Bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
  Bitmap.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
  TPicture Picture;
  Picture.Assign(&Bitmap);
  AEngine->SetBackgroundImage(&Picture);
}

}  // namespace

TEST(TqdJPEGEngineDlg, AFreshEngineShowsItsDefaults) {
  TqdJPEGEngine Engine(nullptr);
  TqdJPEGEngineDlg Dialog(nullptr);
  // The engine is handed over before the dialog is shown, and every value checked below comes from
  // that engine's defaults.
  Dialog.SetEngine(&Engine);
  Dialog.show();
  EXPECT_EQ(Dialog.windowTitle(), "JPEG Setup");
  EXPECT_EQ(Dialog.lbDocumentDlg->count(), 4);
  EXPECT_EQ(Dialog.lblDialogCaption->text(), "Preferences");
  EXPECT_EQ(Dialog.lblQuality->text(), "Quality:");
  EXPECT_EQ(Dialog.chkProgressiveEncoding->text(), "Progressive Encoding");
  EXPECT_EQ(Dialog.edQuality->text(), "100");
  EXPECT_FALSE(Dialog.chkProgressiveEncoding->isChecked());
  EXPECT_EQ(Dialog.lblChromaSubsampling->text(), "Chroma Subsampling:");
  EXPECT_EQ(Dialog.cbChromaSubsampling->currentText(), "4:2:0 (smallest files)");
  EXPECT_EQ(Dialog.cbPixelFormat->currentText(), "24 bit");
  EXPECT_FALSE(Dialog.chkMonochrome->isChecked());
  // Whole scales are shown without decimals, as 1 and not 1.0.
  EXPECT_EQ(Dialog.edScaleX->text(), "1");
  EXPECT_EQ(Dialog.edScaleY->text(), "1");
  EXPECT_EQ(Dialog.shpBackgroundColor->GetColor(), clWhite);
  EXPECT_EQ(Dialog.cbBackgroundDisplayType->currentText(), "Center");
  EXPECT_TRUE(Dialog.rbtnAll->isChecked());
  // An empty range stands for all pages, which is why it goes together with the checked All Pages
  // button.
  EXPECT_TRUE(Dialog.edPages->text().isEmpty());
  EXPECT_EQ(Dialog.lblPageExample->text(),
            "Enter page numbers and/or page ranges separated by commas. For example, 1,3,5-12");
  EXPECT_TRUE(Dialog.chkText->isChecked() && Dialog.chkShape->isChecked() &&
              Dialog.chkImage->isChecked());
  EXPECT_EQ(Dialog.cbImagePixelFormat->currentText(), "24 bit");
  EXPECT_EQ(Dialog.edSourceDPI->text(), QString::number(CPixelsPerInch));
  EXPECT_TRUE(Dialog.chkOpenAfterCreate->isChecked());
  EXPECT_TRUE(Dialog.chkUseImagesAsResources->isChecked());
  EXPECT_FALSE(Dialog.chkProcessAfterEachPage->isChecked());
  // No background image: nothing to preview, clear or place.
  EXPECT_FALSE(Dialog.btnImgPrvw->isEnabled());
  EXPECT_FALSE(Dialog.btnClear->isEnabled());
  EXPECT_FALSE(Dialog.cbBackgroundDisplayType->isEnabled());
  Dialog.reject();
}

TEST(TqdJPEGEngineDlg, EveryControlCarriesItsNameInTheForm) {
  // No engine is set here, so the names must already be in place once the dialog has been
  // constructed.
  TqdJPEGEngineDlg Dialog(nullptr);
  // Controls of each of the three dialogs, found by name.
  const std::vector<std::pair<const char*, QObject*>> Controls = {
      {"lbDocumentDlg", Dialog.lbDocumentDlg},
      {"btnOK", Dialog.btnOK},
      {"rbtnPages", Dialog.rbtnPages},
      {"edPages", Dialog.edPages},
      {"chkProcessAfterEachPage", Dialog.chkProcessAfterEachPage},
      {"cbImagePixelFormat", Dialog.cbImagePixelFormat},
      {"gbDocInfo", Dialog.gbDocInfo},
      {"edAuthor", Dialog.edAuthor},
      {"shpBackgroundColor", Dialog.shpBackgroundColor},
      {"tsQualityAndScaling", Dialog.tsQualityAndScaling},
      {"edScaleY", Dialog.edScaleY},
      {"edQuality", Dialog.edQuality},
      {"chkProgressiveEncoding", Dialog.chkProgressiveEncoding},
      {"cbChromaSubsampling", Dialog.cbChromaSubsampling},
      {"edCompressionLevel", Dialog.edCompressionLevel},
      {"chkGrayscale", Dialog.chkGrayscale},
  };
  // The search goes through all levels and returns the first match. Comparing pointers shows that
  // the name leads to this very control and not to another one with the same name.
  for (const auto& [Name, Control] : Controls)
    EXPECT_EQ(Dialog.findChild<QObject*>(QString::fromLatin1(Name)), Control) << Name;
  // No control of the form is left without a name (the inner parts of Qt's own widgets and
  // of the file and colour dialogs are theirs).
  for (QWidget* Widget : Dialog.findChildren<QWidget*>()) {
    bool Inner = false;
    // The walk starts at the parent, so a list or combo must itself have a name while the parts
    // inside it need none. The viewport of lbDocumentDlg, for example, has the list above it and
    // counts as inner. It stops at the form, which is a dialog too and would otherwise mark every
    // widget as inner.
    for (QObject* Up = Widget->parent(); Up != nullptr && Up != &Dialog; Up = Up->parent())
      Inner = Inner || qobject_cast<QDialog*>(Up) != nullptr ||
              qobject_cast<QAbstractScrollArea*>(Up) != nullptr ||
              qobject_cast<QComboBox*>(Up) != nullptr;
    // Qt gives some of its internal widgets names starting with qt_, and these are left out as
    // well.
    if (!Inner && !Widget->objectName().startsWith("qt_"))
      EXPECT_FALSE(Widget->objectName().isEmpty()) << Widget->metaObject()->className();
  }
}

TEST(TqdJPEGEngineDlg, ShowsTheEnginesSettingsAndOKWritesThemBack) {
  TqdJPEGEngine Engine(nullptr);
  // The values set here differ from the defaults of a fresh engine, 55 instead of 100 for the
  // quality for instance. A control that was never loaded would therefore be noticed.
  Engine.SetQuality(55);
  Engine.SetProgressiveEncoding(true);
  Engine.SetChromaSubsampling(jcs444);
  Engine.SetPixelFormat(pf8bit);
  Engine.SetScaleX(0.5);
  Engine.SetBackgroundColor(clYellow);
  Engine.SetBackgroundDisplayType(dtTile);
  Engine.SetPagesToRender(u"1-3");
  // With text as the only item, the boxes for shapes and images must come up unchecked.
  Engine.SetItemsToRender({irText});
  SetRedBackgroundImage(&Engine);
  TqdJPEGEngineDlg Dialog(nullptr);
  Dialog.SetEngine(&Engine);
  Dialog.show();
  EXPECT_EQ(Dialog.edQuality->text(), "55");
  EXPECT_TRUE(Dialog.chkProgressiveEncoding->isChecked());
  EXPECT_EQ(Dialog.cbChromaSubsampling->currentText(), "4:4:4 (colour of every pixel)");
  EXPECT_EQ(Dialog.cbPixelFormat->currentText(), "8 bit");
  EXPECT_EQ(Dialog.edScaleX->text(), "0.5");
  EXPECT_EQ(Dialog.shpBackgroundColor->GetColor(), clYellow);
  EXPECT_EQ(Dialog.cbBackgroundDisplayType->currentText(), "Tile");
  EXPECT_TRUE(Dialog.rbtnPages->isChecked());
  EXPECT_EQ(Dialog.edPages->text(), "1-3");
  EXPECT_FALSE(Dialog.chkShape->isChecked());
  EXPECT_FALSE(Dialog.chkImage->isChecked());
  EXPECT_FALSE(Dialog.edSourceDPI->isEnabled()) << "image settings follow chkImage";
  EXPECT_EQ(Dialog.imgBackgroundImage->GetPicture()->GetWidth(), 8);
  EXPECT_TRUE(Dialog.btnClear->isEnabled());

  // Now the controls move away from what was loaded, so a setting that OK fails to write back
  // keeps its old value and is caught below.
  Dialog.edQuality->setText("75");
  Dialog.chkProgressiveEncoding->setChecked(false);
  SelectOrdinal(Dialog.cbChromaSubsampling, jcs422);
  Dialog.chkMonochrome->setChecked(true);
  SelectOrdinal(Dialog.cbPixelFormat, pf32bit);
  Dialog.edScaleX->setText("2");
  Dialog.edScaleY->setText("0.25");
  // Checking images and unchecking text turns the set from text only into images only. Shapes stay
  // off, and the comparison of the whole set below covers that as well.
  Dialog.chkImage->setChecked(true);
  Dialog.chkText->setChecked(false);
  SelectOrdinal(Dialog.cbImagePixelFormat, pf8bit);
  Dialog.edSourceDPI->setText("300");
  SelectOrdinal(Dialog.cbBackgroundDisplayType, dtBottomRight);
  Dialog.shpBackgroundColor->SetColor(clAqua);
  Dialog.chkOpenAfterCreate->setChecked(false);
  Dialog.chkProcessAfterEachPage->setChecked(true);
  Dialog.chkUseImagesAsResources->setChecked(false);
  // Shown for information only: a JPEG engine does not take them from the dialog.
  Dialog.edJPEGQuality->setText("10");
  SelectOrdinal(Dialog.cbOutputImageFormat, ifBMP);
  Dialog.btnOK->click();

  // A modal result of 1 means the dialog was accepted. The engine is read only after that.
  EXPECT_EQ(Dialog.GetModalResult(), 1);
  EXPECT_EQ(Engine.GetQuality(), 75);
  EXPECT_FALSE(Engine.GetProgressiveEncoding());
  EXPECT_EQ(Engine.GetChromaSubsampling(), jcs422);
  EXPECT_TRUE(Engine.GetMonochrome());
  EXPECT_EQ(Engine.GetPixelFormat(), pf32bit);
  EXPECT_EQ(Engine.GetScaleX(), 2.0);
  // 0.25 and 2 have exact binary forms, so comparing without a tolerance is sound here.
  EXPECT_EQ(Engine.GetScaleY(), 0.25);
  EXPECT_EQ(Engine.GetItemsToRender(), TqdItemsToRender({irImage}));
  EXPECT_EQ(Engine.GetImageSettings()->GetImagePixelFormat(), pf8bit);
  EXPECT_EQ(Engine.GetImageSettings()->GetSourceDPI(), 300);
  EXPECT_EQ(Engine.GetBackgroundDisplayType(), dtBottomRight);
  EXPECT_EQ(Engine.GetBackgroundColor(), clAqua);
  EXPECT_EQ(Engine.GetBackgroundImage()->GetWidth(), 8);
  EXPECT_FALSE(Engine.GetPreferences()->GetOpenAfterCreate());
  EXPECT_TRUE(Engine.GetPreferences()->GetProcessAfterEachPage());
  EXPECT_FALSE(Engine.GetPreferences()->GetUseImagesAsResources());
  // The range was not touched in the dialog and must come back exactly as it was loaded.
  EXPECT_EQ(Engine.GetPagesToRender(), u"1-3");
  // The 10 and the BMP entry chosen above are ignored: the engine still has 100 and JPEG.
  EXPECT_EQ(Engine.GetImageSettings()->GetJPEGQuality(), 100);
  EXPECT_EQ(Engine.GetImageSettings()->GetOutputImageFormat(), ifJPEG);
}

TEST(TqdJPEGEngineDlg, PagesTwoAndFourAreTheOnlyOnesProcessedUntilAllPagesIsChosen) {
  TTempDir Folder;
  auto Engine = MakeDialogEngine();
  Engine->SetFileName(Folder.U16("Page"));
  WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) {
    // The range is typed key by key, so it also has to get through the field's character filter.
    Dialog->rbtnPages->click();
    QTest::keyClicks(Dialog->edPages, "2,4");
    Dialog->btnOK->click();
  });
  WritePages(Engine.get(), 4);
  EXPECT_EQ(Engine->GetPagesToRender(), u"2,4");
  // The files keep the page's number in the document. Pages 2 and 4 are not renumbered to 1 and 2,
  // although they are the only ones written.
  EXPECT_EQ(FilesIn(Folder.Path()), std::vector<std::string>({"Page2.jpg", "Page4.jpg"}));

  // The files of the first run are removed so that the listing after the second run shows only
  // what that run wrote.
  fs::remove(Folder.Path() / "Page2.jpg");
  fs::remove(Folder.Path() / "Page4.jpg");
  WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) {
    // The engine remembers the range between documents, so the next dialog starts with it.
    EXPECT_EQ(Dialog->edPages->text(), "2,4");
    // Choosing All Pages empties the range, and OK hands the empty text to the engine, which then
    // processes all four pages.
    Dialog->rbtnAll->click();
    Dialog->btnOK->click();
  });
  WritePages(Engine.get(), 4);
  EXPECT_TRUE(Engine->GetPagesToRender().empty());
  EXPECT_EQ(FilesIn(Folder.Path()),
            std::vector<std::string>({"Page1.jpg", "Page2.jpg", "Page3.jpg", "Page4.jpg"}));
}

TEST(TqdJPEGEngineDlg, CancelChangesNothingAndCancelsTheDocument) {
  TTempDir Folder;
  auto Engine = MakeDialogEngine();
  Engine->SetFileName(Folder.U16("Page"));
  SetRedBackgroundImage(Engine.get());
  // The changes are valid ones from several pages of the dialog, including the removal of the
  // image, so OK would have written them. Only Cancel keeps them away from the engine.
  WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) {
    Dialog->edQuality->setText("10");
    Dialog->chkProgressiveEncoding->setChecked(true);
    Dialog->edScaleX->setText("3");
    Dialog->rbtnPages->click();
    Dialog->edPages->setText("2");
    Dialog->shpBackgroundColor->SetColor(clBlack);
    Dialog->chkText->setChecked(false);
    Dialog->btnClear->click();
    Dialog->btnCancel->click();
  });
  qdtest::ExpectCancelledDocument(Engine.get(), Folder.Path());
  EXPECT_EQ(Engine->GetQuality(), 100);
  EXPECT_FALSE(Engine->GetProgressiveEncoding());
  EXPECT_EQ(Engine->GetScaleX(), 1.0);
  EXPECT_TRUE(Engine->GetPagesToRender().empty());
  EXPECT_EQ(Engine->GetBackgroundColor(), clWhite);
  EXPECT_TRUE(Engine->GetItemsToRender().Contains(irText));
  // The image was cleared in the dialog but is still there in the engine, so the dialog must work
  // on a picture of its own until OK.
  EXPECT_EQ(Engine->GetBackgroundImage()->GetWidth(), 8);

  // Escape cancels too.
  WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) { QTest::keyClick(Dialog, Qt::Key_Escape); });
  Engine->BeginDoc();
  EXPECT_EQ(Engine->GetEngineStatus(), esCancelled);
}

TEST(TqdJPEGEngineDlg, ClearingTheBackgroundImageRemovesItFromTheEngine) {
  TTempDir Folder;
  // The small 40 x 30 page is also the pixel size expected of the decoded file, as both scales are
  // left at 1.
  auto Engine = MakeDialogEngine(40, 30);
  Engine->SetFileName(Folder.U16("Page"));
  SetRedBackgroundImage(Engine.get());
  WhenSetupDialogShown([](TqdJPEGEngineDlg* Dialog) {
    Dialog->lbDocumentDlgClick(2);
    Dialog->btnClear->click();
    Dialog->btnOK->click();
  });
  WritePages(Engine.get(), 1);
  // The picture object is still returned after the removal; it is its graphic that is null.
  EXPECT_EQ(Engine->GetBackgroundImage()->GetGraphic(), nullptr);
  const QImage Page = qdtest::DecodeFile(Folder.Path() / "Page1.jpg");
  ASSERT_EQ(Page.size(), QSize(40, 30));
  // JPEG is lossy, so a channel may be off by a little. A remaining 8 x 8 image would cover 64 of
  // the 1200 pixels, over 5 percent, and push the share well below 0.99.
  EXPECT_GT(qdtest::ShareNear(Page, 0, 0, 40, 30, qRgb(255, 255, 255), 8), 0.99)
      << "the page is the background colour alone";
}

TEST(TqdJPEGEngineDlg, AnAttachedSetupDialogIsShownInstead) {
  auto Engine = MakeDialogEngine();
  TqdJPEGEngineDlg Attached(nullptr);
  // With a dialog attached, BeginDoc must use it in place of one of its own.
  Engine->SetSetupDialog(&Attached);
  QWidget* Shown = nullptr;
  TqdCustomDocumentEngine* Edited = nullptr;
  WhenSetupDialogShown([&](TqdJPEGEngineDlg* Dialog) {
    Shown = Dialog;
    // The engine is read while the dialog is open, because the dialog no longer refers to it
    // afterwards.
    Edited = Dialog->GetEngine();
    Dialog->btnCancel->click();
  });
  Engine->BeginDoc();
  // Comparing addresses tells the attached dialog from another one of the same class, which the
  // callback would accept just as well.
  EXPECT_EQ(Shown, &Attached);
  EXPECT_EQ(Edited, Engine.get());
  EXPECT_EQ(Attached.GetEngine(), nullptr) << "the engine is handed back after the dialog";
  // Cancel in an attached dialog has the same effect on the document as in the engine's own.
  EXPECT_EQ(Engine->GetEngineStatus(), esCancelled);
}
