// Files a document writes over older files of the same names: the older files are deleted when
// the document finishes, and come back with their old bytes when the document's files are
// deleted (an abort, a page that cannot be written), also when the document writes one name
// more than once. No hidden file is left in the folder either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <qd/qdJPEGEng.h>
#include "gfxtesting.h"
#include "pictures.h"

namespace fs = std::filesystem;
using qdtest::DecodeFile;
using qdtest::FilesIn;
using qdtest::ReadBytes;
using qdtest::ShareNear;
using qdtest::TTempDir;

namespace {

// The colour page N of a document is filled with, so that each page file shows its page.
TColor PageColour(int32_t Page) {
  static const TColor Colours[] = {clRed, clBlue, clLime, clYellow};
  return Colours[(Page - 1) % 4];
}

QRgb PageRgb(int32_t Page) {
  const TColor Colour = PageColour(Page);
  return qRgb(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF);
}

enum TEnding { enFinished, enAborted, enLastPageFails };

// Writes a document with one page per entry of Names, each page file named by its entry
// (relative to Folder, without the extension), ended as Ending says.
void WriteDocument(const fs::path& Folder, const std::vector<std::string>& Names,
                   TEnding Ending) {
  TqdJPEGEngine Engine(nullptr);
  SetUpPixelPage(Engine, 24, 16);
  Engine.SetOnNeedFileName([&](TqdCustomDocumentEngine*, std::u16string& Name, int32_t Page) {
    Name = (Folder / Names.at(Page - 1)).u16string();
  });
  Engine.BeginDoc();
  for (size_t I = 1; I <= Names.size(); ++I) {
    Engine.GetCanvas()->GetBrush()->SetColor(PageColour(static_cast<int32_t>(I)));
    Engine.GetCanvas()->FillRect(Rect(0, 0, 24, 16));
    if (I < Names.size()) Engine.NewPage();
  }
  switch (Ending) {
    case enFinished:
      Engine.EndDoc();
      EXPECT_EQ(Engine.GetEngineStatus(), esFinished);
      break;
    case enAborted:
      Engine.SetAbortCreation(true);
      Engine.NewPage();
      break;
    case enLastPageFails:
      EXPECT_THROW(Engine.EndDoc(), EFileCreateError);
      break;
  }
  EXPECT_FALSE(Engine.GetIsDocumentStarted());
}

// A folder holding two files of an earlier run, Poster1.jpg and Poster2.jpg, and a folder
// named Blocked.jpg that no page file can replace.
class ReplacedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [Name, Bytes] : Earlier) std::ofstream(Dir.Path() / Name) << Bytes;
    fs::create_directory(Dir.Path() / "Blocked.jpg");
  }
  void ExpectAsBefore() const {
    EXPECT_EQ(FilesIn(Dir.Path()),
              (std::vector<std::string>{"Blocked.jpg", "Poster1.jpg", "Poster2.jpg"}));
    for (const auto& [Name, Bytes] : Earlier) {
      const std::vector<Byte> Read = ReadBytes(Dir.Path() / Name);
      EXPECT_EQ(std::string(Read.begin(), Read.end()), Bytes) << Name;
    }
  }

  TTempDir Dir;
  const std::vector<std::pair<std::string, std::string>> Earlier = {
      {"Poster1.jpg", "the first poster of an earlier run"},
      {"Poster2.jpg", "the second poster of an earlier run"}};
};

TEST_F(ReplacedFiles, DeletedDocumentPutsTheOlderFilesBack) {
  struct TCase {
    const char* Document;
    std::vector<std::string> Names;
    TEnding Ending;
  };
  const std::vector<TCase> Cases = {
      {"aborted after replacing both and adding one", {"Poster1", "Poster2", "Poster3"},
       enAborted},
      {"a later page cannot be written", {"Poster2", "New", "Poster1", "Blocked"},
       enLastPageFails},
      {"one name for two pages, aborted", {"Poster1", "Poster1"}, enAborted},
      {"one name three times under two spellings, then a page fails",
       {"Poster2", "./Poster2", "New", "Poster2", "Blocked"}, enLastPageFails},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Document);
    WriteDocument(Dir.Path(), Case.Names, Case.Ending);
    ExpectAsBefore();
  }
}

TEST_F(ReplacedFiles, FinishedDocumentLeavesOnlyItsOwnFiles) {
  // Page 3 writes Poster1 a second time: the file holds page 3.
  WriteDocument(Dir.Path(), {"Poster1", "Poster2", "Poster1", "Poster3"}, enFinished);
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Blocked.jpg", "Poster1.jpg",
                                                           "Poster2.jpg", "Poster3.jpg"}));
  for (const auto& [Name, Page] :
       {std::pair{"Poster1.jpg", 3}, std::pair{"Poster2.jpg", 2}, std::pair{"Poster3.jpg", 4}}) {
    SCOPED_TRACE(Name);
    const QImage Image = DecodeFile(Dir.Path() / Name);
    ASSERT_EQ(Image.size(), QSize(24, 16));
    EXPECT_GT(ShareNear(Image, 2, 2, 20, 12, PageRgb(Page), 40), 0.99);
  }
  // The next document that fails puts back this one's pages, not the earlier run's files.
  WriteDocument(Dir.Path(), {"Poster1", "Blocked"}, enLastPageFails);
  EXPECT_GT(ShareNear(DecodeFile(Dir.Path() / "Poster1.jpg"), 2, 2, 20, 12, PageRgb(3), 40), 0.99);
  EXPECT_EQ(FilesIn(Dir.Path()).size(), 4u);
}

}  // namespace
