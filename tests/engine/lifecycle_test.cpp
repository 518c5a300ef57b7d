// The document life: BeginDoc, NewPage and EndDoc with their events and hooks, the setup
// dialog, file names, output files, aborting and failures inside the page loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <qd/shell.h>
#include "recording_engine.h"

namespace {

namespace fs = std::filesystem;

// Every test runs with the shell's open call replaced, in a fresh folder for output files.
class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook notes the call and reports success without opening anything. It captures the
    // fixture, so it must not stay installed once the test is over.
    OldHook = SetShellOpenHook([this](const std::u16string& Verb, const std::u16string& File) {
      Opened.push_back(WideToUtf8(Verb) + " " + WideToUtf8(File));
      return true;
    });
    // The test's name keeps the tests of one run apart: with seed 0, SetupDialog writes to
    // qd_lifecycle_0_SetupDialog.
    Folder = fs::temp_directory_path() /
             ("qd_lifecycle_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Folder);
  }
  void TearDown() override {
    SetShellOpenHook(OldHook);
    fs::remove_all(Folder);
    // Engines are locals of the test body and already destroyed here, so items still counted have
    // outlived their engine. The count is not reset between tests: a leak in one test also fails
    // those that follow in the same process, and the first failure is the one to look at.
    EXPECT_EQ(TTrackedItem::Alive, 0) << "items leaked or freed twice";
  }
  // A back end that writes one small file per processed page, as a file back end does.
  void WriteFiles(TRecordingEngine& Engine) {
    // Replaces any OnEndPage set before. Adding the name to the engine's list is what makes the
    // file known to the core, which the tests below expect to open or delete it.
    Engine.OnEndPage = [this](TRecordingEngine& E) {
      const fs::path File = Folder / ("page" + std::to_string(E.GetCurrentPage()) + ".out");
      std::ofstream(File) << "page";
      E.GetEngineFileNames()->Add(Utf8ToWide(File.string()));
    };
  }
  // Has to build the same path as WriteFiles does; pages count from 1, so the first file is
  // page1.out.
  std::u16string FileOf(int Page) {
    return Utf8ToWide((Folder / ("page" + std::to_string(Page) + ".out")).string());
  }

  TShellOpenHook OldHook;
  // One entry for each open call, the verb and the path with a space between them.
  std::vector<std::string> Opened;
  fs::path Folder;
};

// Follows a one-page document through its states. The page events come after AfterBeginDoc because
// pages are processed when the document ends, not when they are made, and BeforeEndDoc comes only
// after the last page.
TEST_F(Lifecycle, BeginDocOpensOnePageAndEndDocProcessesIt) {
  TRecordingEngine Engine;
  std::vector<std::string> Events;
  Engine.SetOnBeforeBeginDoc([&](TqdCustomDocumentEngine*) { Events.push_back("BeforeBeginDoc"); });
  Engine.SetOnAfterBeginDoc([&](TqdCustomDocumentEngine*) { Events.push_back("AfterBeginDoc"); });
  Engine.SetOnBeforeEndDoc([&](TqdCustomDocumentEngine*) { Events.push_back("BeforeEndDoc"); });
  Engine.SetOnAfterEndDoc([&](TqdCustomDocumentEngine*) { Events.push_back("AfterEndDoc"); });
  Engine.SetOnBeforeBeginPage([&](TqdCustomDocumentEngine*) { Events.push_back("BeforeBeginPage"); });
  Engine.SetOnAfterBeginPage([&](TqdCustomDocumentEngine*) { Events.push_back("AfterBeginPage"); });
  Engine.SetOnBeforeEndPage([&](TqdCustomDocumentEngine*) { Events.push_back("BeforeEndPage"); });
  Engine.SetOnAfterEndPage([&](TqdCustomDocumentEngine*) { Events.push_back("AfterEndPage"); });
  EXPECT_EQ(Engine.GetEngineStatus(), esNone);
  Engine.BeginDoc();
  EXPECT_EQ(Engine.GetEngineStatus(), esStarted);
  EXPECT_EQ(Engine.GetPageCount(), 1);
  EXPECT_EQ(Engine.GetCurrentPage(), 1);
  EXPECT_NE(Engine.GetCanvas(), nullptr);
  // GetPages counts from 0 while GetCurrentPage counts from 1, so this is page 1.
  ASSERT_NE(Engine.GetPages(0), nullptr);
  EXPECT_EQ(Engine.GetPages(0)->GetParent(), &Engine);
  Engine.EndDoc();
  EXPECT_EQ(Engine.GetEngineStatus(), esFinished);
  // EndDoc releases the pages and the canvas, so results have to be read from the log, not from
  // the pages.
  EXPECT_EQ(Engine.GetPageCount(), 0);
  EXPECT_EQ(Engine.GetCanvas(), nullptr);
  EXPECT_EQ(Engine.Log, (std::vector<std::string>{"Start", "Metafile 1 794x1123", "BeginPage 1",
                                                  "Border 1", "EndPage 1", "Finish"}));
  EXPECT_EQ(Events, (std::vector<std::string>{"BeforeBeginDoc", "AfterBeginDoc",
                                              "BeforeBeginPage", "AfterBeginPage",
                                              "BeforeEndPage", "AfterEndPage", "BeforeEndDoc",
                                              "AfterEndDoc"}));
}

TEST_F(Lifecycle, CallsThatDoNotApplyAreIgnored) {
  TRecordingEngine Engine;
  int Events = 0;
  Engine.SetOnBeforeEndDoc([&](TqdCustomDocumentEngine*) { ++Events; });
  // No document is open yet, so neither call may reach the back end or make a page.
  Engine.EndDoc();
  Engine.NewPage();
  EXPECT_TRUE(Engine.Log.empty());
  EXPECT_EQ(Engine.GetPageCount(), 0);
  Engine.BeginDoc();
  Engine.NewPage();
  Engine.BeginDoc();  // a second BeginDoc keeps the document as it is
  EXPECT_EQ(Engine.GetPageCount(), 2);
  Engine.EndDoc();
  Engine.EndDoc();
  // Of the three EndDoc calls only the middle one finds a document open, hence one event and one
  // Finish.
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "Start"), 1);
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "Finish"), 1);
}

TEST_F(Lifecycle, PagesKeepTheSettingsTheyWereMadeWith) {
  TRecordingEngine Engine;
  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(300.5);
  Engine.GetPage()->SetHeight(200);
  Engine.BeginDoc();
  // Changes the engine's settings, not those of page 1, which has its own: page 1 stays 300.5 wide
  // and page 2 starts with 100.
  Engine.GetPage()->SetWidth(100);
  Engine.NewPage();
  EXPECT_DOUBLE_EQ(Engine.GetPages(0)->GetSettings()->GetWidth(), 300.5);
  EXPECT_DOUBLE_EQ(Engine.GetPages(1)->GetSettings()->GetWidth(), 100);
  Engine.EndDoc();
}

TEST_F(Lifecycle, TheCanvasIsConvertedWheneverItsPageIsLeft) {
  TRecordingEngine Engine;
  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(300.5);  // rounded half to even
  Engine.GetPage()->SetHeight(200);
  Engine.BeginDoc();
  TMetafileCanvas* First = Engine.GetCanvas();
  ASSERT_NE(First, nullptr);
  // 101.5 becomes 102 and 300.5 becomes 300, since a half goes to the even neighbor. Rounding
  // halves up would give 301 for the first page.
  Engine.GetPage()->SetWidth(101.5);
  Engine.NewPage();
  // NewPage has converted page 1. Going back to it converts page 2, and EndDoc then leaves page 1
  // a second time, which gives the order 1, 2, 1 in the log before the page loop starts.
  Engine.SetWorkingPage(1);
  Engine.EndDoc();
  EXPECT_EQ(Engine.Log, (std::vector<std::string>{"Start", "Metafile 1 300x200",
                                                  "Metafile 2 102x200", "Metafile 1 300x200",
                                                  "BeginPage 1", "Border 1", "EndPage 1",
                                                  "BeginPage 2", "Border 2", "EndPage 2",
                                                  "Finish"}));

  Engine.Log.clear();
  // Now a page is processed as soon as NewPage leaves it, so a page outside the range can be
  // dropped at that point.
  Engine.GetPreferences()->SetProcessAfterEachPage(true);
  Engine.SetPagesToRender(u"2");
  Engine.BeginDoc();
  Engine.NewPage();  // page 1 is outside the range: its drawing is dropped, not converted
  Engine.EndDoc();
  // EndDoc restored the page settings of BeginDoc: 300.5 wide again.
  EXPECT_EQ(Engine.Log, (std::vector<std::string>{"Start", "Metafile 2 300x200", "BeginPage 2",
                                                  "Border 2", "EndPage 2", "Finish"}));
}

TEST_F(Lifecycle, CallsThroughTheInterfacesReachTheEngine) {
  // The calls go through pointers to the two interfaces, while the results are checked on the
  // engine itself.
  TRecordingEngine Engine;
  IqdDocumentEngine* Document = &Engine;
  IqdDocumentSettings* Settings = &Engine;
  Settings->SetFileExtension(u"jpg");
  Settings->SetFileName(u"Poster.jpg");
  EXPECT_EQ(Settings->GetFileName(), u"Poster");
  EXPECT_EQ(Settings->GetPage(), Engine.GetPage());
  Document->BeginDoc();
  Document->NewPage();
  Document->EndDoc();
  // A second page was processed, which shows that NewPage got through as well as BeginDoc and
  // EndDoc.
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "EndPage 2"), 1);
}

TEST_F(Lifecycle, SetupDialog) {
  TRecordingEngine Engine;
  Engine.GetPreferences()->SetShowSetupDialog(true);
  Engine.BeginDoc();  // no dialog attached: the core's ShowSetupModal answers OK
  EXPECT_EQ(Engine.GetEngineStatus(), esStarted);
  Engine.EndDoc();

  // Notes the engine during ShowModal, because the dialog has one only while it is shown: the
  // checks below find the engine in SeenEngine but null in GetEngine afterwards.
  class TSpyDialog : public TqdBaseDlg {
   public:
    using TqdBaseDlg::TqdBaseDlg;
    int32_t ShowModal() override {
      SeenEngine = GetEngine();
      return TqdBaseDlg::ShowModal();
    }
    TqdCustomDocumentEngine* SeenEngine = nullptr;
  } Dialog(nullptr);
  // A result of 2 cancels the document before it starts; the 1 set further down lets it start.
  Dialog.SetModalResult(2);
  Engine.SetSetupDialog(&Dialog);
  Engine.Log.clear();
  Engine.BeginDoc();
  EXPECT_EQ(Dialog.SeenEngine, &Engine);
  EXPECT_EQ(Dialog.GetEngine(), nullptr);
  EXPECT_EQ(Engine.GetEngineStatus(), esCancelled);
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
  EXPECT_EQ(Engine.GetPageCount(), 0);
  Engine.EndDoc();
  // The log was cleared before BeginDoc, so an empty one shows that neither the cancelled start
  // nor the EndDoc after it reached the back end.
  EXPECT_TRUE(Engine.Log.empty());

  Dialog.SetModalResult(1);
  Engine.BeginDoc();
  EXPECT_EQ(Engine.GetEngineStatus(), esStarted);
  Engine.EndDoc();
}

TEST_F(Lifecycle, FileNameDropsTheEnginesExtension) {
  TRecordingEngine Engine;
  Engine.SetFileExtension(u"jpg");
  // The extension is dropped whatever its case, but only as a whole and at the end of the name:
  // "Report.jpeg" does not match jpg, and in "dir.jpg/Report" the match belongs to the folder.
  struct Case {
    std::u16string Given, Stored;
  } Cases[] = {{u"Poster.JPG", u"Poster"}, {u"Report.jpg", u"Report"},
               {u"REPORT.JPG", u"REPORT"}, {u"Report", u"Report"},
               {u"Report.jpeg", u"Report.jpeg"}, {u"Report.png", u"Report.png"},
               {u"dir.jpg/Report", u"dir.jpg/Report"}};
  for (const Case& C : Cases) {
    Engine.SetFileName(C.Given);
    EXPECT_EQ(Engine.GetFileName(), C.Stored);
  }
  Engine.SetFileName(u"Poster.JPG");
  Engine.BeginDoc();
  Engine.SetFileName(u"Other");  // ignored while a document is open
  EXPECT_EQ(Engine.GetFileName(), u"Poster");
  Engine.EndDoc();
}

TEST_F(Lifecycle, OnlyTheFirstOutputFileIsOpened) {
  TRecordingEngine Engine;
  WriteFiles(Engine);
  Engine.GetPreferences()->SetOpenAfterCreate(true);
  Engine.BeginDoc();
  Engine.NewPage();
  Engine.NewPage();
  Engine.EndDoc();
  EXPECT_EQ(Opened, (std::vector<std::string>{"Open " + WideToUtf8(FileOf(1))}));
  // The third file exists, so all pages were written and the single open call is not due to a
  // missing file.
  EXPECT_TRUE(FileExists(FileOf(3)));

  Opened.clear();
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.BeginDoc();
  Engine.EndDoc();
  EXPECT_TRUE(Opened.empty());
}

TEST_F(Lifecycle, AbortBeforeTheSecondPage) {
  TRecordingEngine Engine;
  WriteFiles(Engine);
  Engine.GetPreferences()->SetOpenAfterCreate(true);
  Engine.BeginDoc();
  Engine.AddTracked("a");
  Engine.SetAbortCreation(true);
  // NewPage acts on the abort flag: instead of adding page 2 it processes page 1, ends the
  // document and deletes what was written.
  Engine.NewPage();
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
  EXPECT_FALSE(FileExists(FileOf(1)));  // written, then deleted again
  EXPECT_TRUE(Opened.empty());
  // This way of aborting turns the preference itself off, so an application that wants the next
  // document opened must set it again.
  EXPECT_FALSE(Engine.GetPreferences()->GetOpenAfterCreate());
  EXPECT_FALSE(Engine.GetAbortCreation());
  EXPECT_EQ(Engine.GetEngineStatus(), esFinished);
  // Page 1 goes through the back end and Finish runs once, as in a normal end, even though the
  // file is then thrown away.
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "EndPage 1"), 1);
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "Finish"), 1);
  Engine.Log.clear();
  Engine.EndDoc();
  EXPECT_TRUE(Engine.Log.empty());
}

TEST_F(Lifecycle, AbortEndedByTheApplicationLeavesNoStaleFlag) {
  TRecordingEngine Engine;
  WriteFiles(Engine);
  Engine.GetPreferences()->SetOpenAfterCreate(true);
  Engine.BeginDoc();
  Engine.SetAbortCreation(true);
  // Here the application ends the document itself while the flag is set, so the flag has to be
  // cleared by EndDoc and not by NewPage.
  Engine.EndDoc();
  EXPECT_FALSE(FileExists(FileOf(1)));
  EXPECT_TRUE(Opened.empty());  // a file about to be deleted is not opened
  EXPECT_FALSE(Engine.GetAbortCreation());
  Engine.BeginDoc();
  EXPECT_TRUE(Engine.GetIsDocumentStarted());
  EXPECT_EQ(Engine.GetEngineStatus(), esStarted);
  // With a stale flag this call would end the new document instead of giving it a second page.
  Engine.NewPage();
  EXPECT_EQ(Engine.GetPageCount(), 2);
  Engine.EndDoc();
  EXPECT_TRUE(FileExists(FileOf(2)));
  // The second document is opened although the preference was not set again, so an abort that ends
  // in EndDoc leaves it on, unlike one that ends in NewPage.
  EXPECT_EQ(Opened.size(), 1u);
}

TEST_F(Lifecycle, AHandlerThatRaisesInThePageLoopClosesTheDocument) {
  TRecordingEngine Engine;
  WriteFiles(Engine);
  Engine.BeginDoc();
  Engine.AddTracked("p1");
  Engine.NewPage();
  Engine.AddTracked("p2");
  Engine.NewPage();
  Engine.AddTracked("p3");
  // Set after BeginDoc, so that the check below can tell whether the saved attributes come back
  // when the loop fails.
  Engine.GetFont()->SetColor(clRed);
  // Raises once page 2 is written and before page 3 is processed, so the document holds both
  // finished and unprocessed pages when it closes.
  Engine.SetOnAfterEndPage([](TqdCustomDocumentEngine* Sender) {
    if (Sender->GetCurrentPage() == 2) throw Exception(u"handler failed");
  });
  EXPECT_THROW(Engine.EndDoc(), Exception);
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
  EXPECT_EQ(Engine.GetEngineStatus(), esError);
  // Covers the item of page 3 too, which the loop never reached.
  EXPECT_EQ(TTrackedItem::Alive, 0);
  EXPECT_TRUE(FileExists(FileOf(2)));  // what was written stays
  EXPECT_NE(Engine.GetFont()->GetColor(), clRed);  // the attributes of BeginDoc are back
  Engine.Log.clear();
  Engine.EndDoc();
  EXPECT_TRUE(Engine.Log.empty());
  // Without the handler the same engine goes from esError through a whole new document, so a
  // failure does not make it unusable.
  Engine.SetOnAfterEndPage(nullptr);
  Engine.BeginDoc();
  Engine.EndDoc();
  EXPECT_EQ(Engine.GetEngineStatus(), esFinished);
}

TEST_F(Lifecycle, AHandlerThatRaisesWhilePagesAreProcessedOneByOne) {
  TRecordingEngine Engine;
  Engine.GetPreferences()->SetProcessAfterEachPage(true);
  Engine.SetOnBeforeBeginPage([](TqdCustomDocumentEngine*) { throw Exception(u"no"); });
  Engine.BeginDoc();
  Engine.AddTracked("p1");
  // With ProcessAfterEachPage the pages are processed inside NewPage, so the handler's exception
  // comes out there and not from EndDoc. The document must still close and free its items.
  EXPECT_THROW(Engine.NewPage(), Exception);
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
  EXPECT_EQ(TTrackedItem::Alive, 0);
}

TEST_F(Lifecycle, ABackEndThatCannotWriteCancelsTheDocument) {
  TRecordingEngine Engine;
  WriteFiles(Engine);
  // Keeps a copy of the writer, because the next statement replaces OnEndPage with a hook that
  // calls it. The lambda captures the copy by value for the same reason.
  auto Write = Engine.OnEndPage;
  Engine.OnEndPage = [Write](TRecordingEngine& E) {
    if (E.GetCurrentPage() == 3) {
      // Cancelling before raising is what removes the files of pages 1 and 2; when a handler only
      // raises, as in the earlier test, written files stay.
      E.CancelCreate();
      RaiseError(EFileCreateError(SFileCreateError));
    }
    Write(E);
  };
  Engine.BeginDoc();
  for (int I = 0; I < 3; ++I) {
    Engine.AddTracked("item");
    // Two NewPage calls after the page of BeginDoc make three pages, each with one item, and the
    // hook fails on the last.
    if (I < 2) Engine.NewPage();
  }
  try {
    Engine.EndDoc();
    FAIL() << "no error";
  } catch (const EFileCreateError& E) {
    EXPECT_EQ(E.Message(),
              u"File could not be created!\r\n\r\nPossible cause: It could be in use by some "
              u"other application");
  }
  EXPECT_FALSE(FileExists(FileOf(1)));
  EXPECT_FALSE(FileExists(FileOf(2)));
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
  EXPECT_EQ(Engine.GetEngineStatus(), esStarted);  // CancelCreate leaves the status
  // The error leaves the loop before the back end's closing step.
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "Finish"), 0);
}

TEST_F(Lifecycle, CancelCreateWithoutRaisingStopsTheLoop) {
  TRecordingEngine Engine;
  // Cancels at the end of page 1 but returns normally, so the loop itself has to notice that the
  // document is closed before it starts page 2.
  Engine.OnEndPage = [](TRecordingEngine& E) { E.CancelCreate(); };
  Engine.BeginDoc();
  Engine.AddTracked("p1");
  Engine.NewPage();
  Engine.AddTracked("p2");
  Engine.EndDoc();
  EXPECT_EQ(std::count(Engine.Log.begin(), Engine.Log.end(), "BeginPage 2"), 0);
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
}

TEST_F(Lifecycle, AnEngineDestroyedWithADocumentOpenReleasesIt) {
  auto Engine = std::make_unique<TRecordingEngine>();
  Engine->BeginDoc();
  Engine->AddTracked("p1");
  Engine->AddTracked("h", btHeader);
  Engine->NewPage();
  Engine->AddTracked("p2");
  // The saved state is never restored, so the destructor has to cope with it besides the items of
  // both pages and the header.
  Engine->SaveEngineState();
  Engine.reset();
  EXPECT_EQ(TTrackedItem::Alive, 0);
}

TEST_F(Lifecycle, AnEngineOwnedByAComponentIsFreedWithIt) {
  auto Owner = std::make_unique<TComponent>(nullptr);
  // The owner frees the engine, so the test must not delete it, and the pointer is dangling once
  // Owner is reset.
  auto* Engine = new TRecordingEngine(Owner.get());
  Engine->BeginDoc();
  Engine->AddTracked("p1");
  Owner.reset();
  EXPECT_EQ(TTrackedItem::Alive, 0);
}

}  // namespace
