// Faults while the JPEG engine writes a document: the output folder missing or read-only, a page
// name taken by a folder or leading through a file, a full disk, a user stream that fails. Each
// gives its exception, deletes this document's page files, leaves no temporary file, keeps the
// files of earlier documents as they were, and leaves the engine ready for the next document.
// A naming handler that raises is no write failure: its error passes on, the pages kept.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <qd/qdJPEGEng.h>
#include "pictures.h"

namespace fs = std::filesystem;
using qdtest::FilesIn;
using qdtest::ReadBytes;
using qdtest::TTempDir;

namespace {

const std::u16string CFileCreateMessage =
    u"File could not be created!\r\n\r\nPossible cause: It could be in use by some other "
    u"application";

// An engine for small pixel pages that shows no dialog and opens nothing.
std::unique_ptr<TqdJPEGEngine> MakeEngine() {
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->GetPreferences()->SetShowSetupDialog(false);
  Engine->GetPreferences()->SetOpenAfterCreate(false);
  Engine->SetMeasurementUnit(muPixels);
  Engine->GetPage()->SetPaperSize(Custom);
  Engine->GetPage()->SetWidth(40);
  Engine->GetPage()->SetHeight(30);
  return Engine;
}

void WritePages(TqdJPEGEngine* Engine, int Pages) {
  Engine->BeginDoc();
  for (int I = 1; I < Pages; ++I) {
    Engine->TextOut(2, 2, u"page");
    Engine->NewPage();
  }
  Engine->EndDoc();
}

// While it lives, the calling thread (which does the engine's file work) has no right to pass
// over file permissions, even as root: the rights that override them are dropped from the
// thread's effective set and given back at the end.
class TWithoutOverrideRights {
 public:
  TWithoutOverrideRights() {
    if (::geteuid() != 0) return;
    FHeader.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct Reduced[2] = {FSaved[0], FSaved[1]};
    Reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) |
                              (1u << CAP_FOWNER));
    FDropped = ::syscall(SYS_capset, &FHeader, Reduced) == 0;
  }
  ~TWithoutOverrideRights() {
    if (FDropped) ::syscall(SYS_capset, &FHeader, FSaved);
  }
  // Whether permissions now hold for this thread.
  bool Effective() const { return ::geteuid() != 0 || FDropped; }

 private:
  __user_cap_header_struct FHeader{};
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
};

// While it lives, no file of the process may grow beyond Bytes: a write past it fails as on a
// full disk (EFBIG, with the signal that would end the process ignored).
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit = FSaved;
    Limit.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &Limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FSaved{};
  void (*FOldHandler)(int) = nullptr;
};

// A folder holding the page of an earlier document, whose bytes must survive whatever
// happens to the next one.
struct TOutputFolder {
  TTempDir Dir;
  std::vector<Byte> Earlier;
  TOutputFolder() {
    auto Engine = MakeEngine();
    Engine->SetFileName(Dir.U16("Poster"));
    WritePages(Engine.get(), 1);
    Earlier = ReadBytes(Dir.Path() / "Poster1.jpg");
  }
  void ExpectEarlierIntact() const {
    EXPECT_EQ(ReadBytes(Dir.Path() / "Poster1.jpg"), Earlier);
  }
};

// Each page reaches the stream in one write; the write of page FailingPage fails by Fail and
// the pages before it are kept.
class TFailingStream : public TMemoryStream {
 public:
  TFailingStream(int32_t FailingPage, std::function<void()> Fail)
      : FFailingPage(FailingPage), FFail(std::move(Fail)) {}
  int64_t Write(const void* Buffer, int64_t Count) override {
    if (++FWrites == FFailingPage) FFail();
    return TMemoryStream::Write(Buffer, Count);
  }

 private:
  int32_t FFailingPage;
  int32_t FWrites = 0;
  std::function<void()> FFail;
};

// The engine writes a second, sound document afterwards.
void ExpectNextDocumentWorks(TqdJPEGEngine* Engine, const fs::path& Folder) {
  Engine->SetOnNeedFileName(nullptr);
  Engine->GetPreferences()->SetOutputToUserStream(false);
  Engine->SetFileName((Folder / "Next").u16string());
  WritePages(Engine, 2);
  EXPECT_EQ(Engine->GetEngineStatus(), esFinished);
  EXPECT_TRUE(fs::is_regular_file(Folder / "Next1.jpg"));
  EXPECT_TRUE(fs::is_regular_file(Folder / "Next2.jpg"));
  fs::remove(Folder / "Next1.jpg");
  fs::remove(Folder / "Next2.jpg");
}

}  // namespace

TEST(Faults, PageFileThatCannotBeWrittenKeepsEarlierFilesAndDeletesThisDocuments) {
  struct TCase {
    const char* Fault;
    // Prepares the folder and the engine; returns false when the fault cannot be made here.
    std::function<bool(const fs::path& Folder, TqdJPEGEngine* Engine)> Inject;
    // What the folder holds afterwards besides the earlier document's page.
    std::vector<std::string> Left;
  };
  const std::vector<TCase> Cases = {
      {"output folder missing",
       [](const fs::path& Folder, TqdJPEGEngine* Engine) {
         Engine->SetFileName((Folder / "missing" / "Report").u16string());
         return true;
       },
       {}},
      {"page name taken by a folder",
       [](const fs::path& Folder, TqdJPEGEngine*) {
         fs::create_directory(Folder / "Report2.jpg");
         return true;
       },
       {"Report2.jpg"}},
      {"page name leads through a file",
       [](const fs::path& Folder, TqdJPEGEngine* Engine) {
         Engine->SetOnNeedFileName([Folder](TqdCustomDocumentEngine*, std::u16string& Name, int32_t Page) {
           if (Page == 2) Name = (Folder / "Poster1.jpg" / "Report2").u16string();
         });
         return true;
       },
       {}},
      {"disk full on page 2",
       [](const fs::path&, TqdJPEGEngine* Engine) {
         // The limit holds from the moment page 2 is named until the handler is released.
         auto Limit = std::make_shared<std::unique_ptr<TFileSizeLimit>>();
         Engine->SetOnNeedFileName([Limit](TqdCustomDocumentEngine*, std::u16string&, int32_t Page) {
           Limit->reset();
           if (Page == 2) *Limit = std::make_unique<TFileSizeLimit>(64);
         });
         return true;
       },
       {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Fault);
    TOutputFolder Output;
    auto Engine = MakeEngine();
    Engine->SetFileName(Output.Dir.U16("Report"));
    ASSERT_TRUE(Case.Inject(Output.Dir.Path(), Engine.get()));
    try {
      WritePages(Engine.get(), 3);
      ADD_FAILURE() << "the document was written";
    } catch (const EFileCreateError& E) {
      EXPECT_EQ(E.Message(), CFileCreateMessage);
    }
    // A limit still set by the handler ends with the handler.
    Engine->SetOnNeedFileName(nullptr);
    EXPECT_FALSE(Engine->GetIsDocumentStarted());
    std::vector<std::string> Expected = Case.Left;
    Expected.push_back("Poster1.jpg");
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(FilesIn(Output.Dir.Path()), Expected);
    Output.ExpectEarlierIntact();
    if (Case.Left.empty()) ExpectNextDocumentWorks(Engine.get(), Output.Dir.Path());
  }
}

TEST(Faults, ANamingHandlerThatRaisesPassesItsErrorOnAndKeepsTheEarlierPages) {
  TOutputFolder Output;
  auto Engine = MakeEngine();
  Engine->SetFileName(Output.Dir.U16("Report"));
  Engine->SetOnNeedFileName([](TqdCustomDocumentEngine*, std::u16string&, int32_t Page) {
    if (Page == 2) throw EConvertError(u"no name for page 2");
  });
  try {
    WritePages(Engine.get(), 3);
    ADD_FAILURE() << "the document was written";
  } catch (const EFileCreateError&) {
    ADD_FAILURE() << "the handler's error became a file error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"no name for page 2");
  }
  EXPECT_FALSE(Engine->GetIsDocumentStarted());
  // The page written before the handler failed stays whole; the failing page and the one
  // after it are not written.
  EXPECT_EQ(FilesIn(Output.Dir.Path()), (std::vector<std::string>{"Poster1.jpg", "Report1.jpg"}));
  EXPECT_EQ(qdtest::DecodeFile(Output.Dir.Path() / "Report1.jpg").width(), 40);
  Output.ExpectEarlierIntact();
  ExpectNextDocumentWorks(Engine.get(), Output.Dir.Path());
}

TEST(Faults, ReadOnlyOutputFolderKeepsItsFiles) {
  TOutputFolder Output;
  auto Engine = MakeEngine();
  Engine->SetFileName(Output.Dir.U16("Poster"));
  fs::permissions(Output.Dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  {
    TWithoutOverrideRights Rights;
    if (!Rights.Effective()) {
      fs::permissions(Output.Dir.Path(), fs::perms::owner_all);
      GTEST_SKIP() << "this process passes over file permissions";
    }
    // The same name as the earlier page: the page that cannot replace it leaves it whole.
    EXPECT_THROW(WritePages(Engine.get(), 2), EFileCreateError);
  }
  fs::permissions(Output.Dir.Path(), fs::perms::owner_all);
  EXPECT_FALSE(Engine->GetIsDocumentStarted());
  EXPECT_EQ(FilesIn(Output.Dir.Path()), std::vector<std::string>{"Poster1.jpg"});
  Output.ExpectEarlierIntact();
  ExpectNextDocumentWorks(Engine.get(), Output.Dir.Path());
}

TEST(Faults, UserStreamThatFailsPassesItsErrorOnAndClosesTheDocument) {
  struct TCase {
    const char* Fault;
    int32_t FailingPage;
    std::function<void()> Fail;
  };
  const std::vector<TCase> Cases = {
      {"fails on page 1", 1, [] { throw EWriteError(u"Stream write error"); }},
      {"fails on page 2", 2, [] { throw EWriteError(u"Stream write error"); }},
      {"throws something else", 2, [] { throw EOutOfResources(u"Out of system resources"); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Fault);
    TOutputFolder Output;
    TFailingStream Stream(Case.FailingPage, Case.Fail);
    auto Engine = MakeEngine();
    Engine->GetPreferences()->SetOutputToUserStream(true);
    Engine->SetUserStream(&Stream);
    EXPECT_ANY_THROW({
      try {
        WritePages(Engine.get(), 3);
      } catch (const EFileCreateError&) {
        ADD_FAILURE() << "a stream's own error became a file error";
        throw;
      }
    });
    EXPECT_FALSE(Engine->GetIsDocumentStarted());
    // The pages before the failing one stay in the stream, whole; no file is made.
    if (Case.FailingPage == 1) {
      EXPECT_EQ(Stream.GetSize(), 0);
    } else {
      TMemoryStream Written;
      Stream.SetPosition(0);
      Written.CopyFrom(&Stream, 0);
      Written.SetPosition(0);
      TJPEGImage Page;
      Page.LoadFromStream(&Written);
      EXPECT_EQ(Page.GetWidth(), 40);
    }
    EXPECT_EQ(FilesIn(Output.Dir.Path()), std::vector<std::string>{"Poster1.jpg"});
    Output.ExpectEarlierIntact();
    ExpectNextDocumentWorks(Engine.get(), Output.Dir.Path());
  }
}

TEST(Faults, UserStreamOnAFullDeviceGivesItsWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TFileStream Full(u"/dev/full", fmOpenWrite);
  auto Engine = MakeEngine();
  Engine->GetPreferences()->SetOutputToUserStream(true);
  Engine->SetUserStream(&Full);
  try {
    WritePages(Engine.get(), 2);
    FAIL() << "the page reached a full device";
  } catch (const EWriteError& E) {
    EXPECT_NE(E.Message().find(u"Stream write error"), std::u16string::npos);
  }
  EXPECT_FALSE(Engine->GetIsDocumentStarted());
}
