// The main form: its layout as designed, and a click that reaches the poster job, with errors
// shown by the application's exception handler while the program goes on.
#include <gtest/gtest.h>

#include <filesystem>

#include <qd/shell.h>
#include "Forms.h"
#include "Unit1.h"
#include "apptesting.h"

namespace fs = std::filesystem;
using namespace qdtest;

namespace {

// The form made as the program makes it, and the messages the exception handler shows.
class TForm1Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Application, nullptr);
    Form = std::make_unique<TForm1>();
    Application->SetOnShowException([this](const std::u16string& M) { Messages.push_back(M); });
    OldHook = SetShellOpenHook([this](const std::u16string&, const std::u16string& File) {
      Opened.push_back(File);
      return true;
    });
  }
  void TearDown() override {
    Application->SetOnShowException(nullptr);
    SetShellOpenHook(OldHook);
  }
  std::unique_ptr<TForm1> Form;
  std::vector<std::u16string> Messages;
  std::vector<std::u16string> Opened;
  TShellOpenHook OldHook;
};

}  // namespace

TEST_F(TForm1Test, LayoutAsDesigned) {
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Dynamische Bilderzeugung"));
  EXPECT_EQ(Form->size(), QSize(297, 84));
  EXPECT_EQ(Form->Button1->text(), QStringLiteral("Hier klicken!"));
  EXPECT_EQ(Form->Button1->geometry(), QRect(8, 8, 281, 68));
  EXPECT_EQ(Form->Button1->parentWidget(), Form.get());
  EXPECT_EQ(Form->font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(Form->font().pixelSize(), 11);
  EXPECT_EQ(Form->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
}

TEST_F(TForm1Test, ClickWritesBothPostersAndOpensEach) {
  TTempDir Dir;
  TCurrentDir Current(Dir.Path());
  WriteJPEG(QuadrantPhoto(640, 480), Dir.Path() / "protest.jpg");
  Form->Button1->click();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(DecodeFile(Dir.Path() / "Protest11.jpg").size(), QSize(640, 480));
  EXPECT_EQ(DecodeFile(Dir.Path() / "Protest21.jpg").size(), QSize(640, 480));
  EXPECT_EQ(Opened, (std::vector<std::u16string>{u"Protest11.jpg", u"Protest21.jpg"}));
}

TEST_F(TForm1Test, ErrorsAreShownAndTheFormGoesOn) {
  TTempDir Dir;
  TCurrentDir Current(Dir.Path());
  Form->Button1->click();  // no protest.jpg
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(WideToUtf8(Messages[0]).find("protest.jpg"), std::string::npos)
      << WideToUtf8(Messages[0]);
  EXPECT_TRUE(fs::is_empty(Dir.Path()));
  // Still usable: the next click with a photograph works.
  WriteJPEG(QuadrantPhoto(100, 80), Dir.Path() / "protest.jpg");
  Form->Button1->click();
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(fs::exists(Dir.Path() / "Protest21.jpg"));
}
