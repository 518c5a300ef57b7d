// Rich text on pages: a text longer than its rectangle continues on a second page in the same
// rectangle with the rest of the text (read from the JPEG pages), the background colour, the
// end of the range, no page begun for nothing, and the file and stream exports.
#include <gtest/gtest.h>

#include <string>

#include "gfxtesting.h"
#include "pictures.h"
#include "qdJPEGEng.h"
#include "richedit.h"

using qdtest::DecodeFile;
using qdtest::FilesIn;
using qdtest::FindPixels;
using qdtest::Near;
using qdtest::ShareNear;
using qdtest::TBox;
using qdtest::TTempDir;

namespace {

constexpr int PageWidth = 400, PageHeight = 300;
const QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255);

// The height of a line of 12-point Arial on the screen, as the rich edit control stacks lines.
int LineHeight() {
  LOGFONTW Log;
  Log.lfHeight = -qdRound(12.0 * CPixelsPerInch / 72);
  const std::u16string Face = u"Arial";
  std::copy(Face.begin(), Face.end(), Log.lfFaceName);
  HDC Screen = GetDC(nullptr);
  HFONT Font = CreateFontIndirectW(&Log);
  HGDIOBJ Old = SelectObject(Screen, Font);
  TEXTMETRICW M;
  GetTextMetricsW(Screen, &M);
  SelectObject(Screen, Old);
  DeleteObject(Font);
  ReleaseDC(nullptr, Screen);
  return M.tmAscent + M.tmDescent;
}

// Five red paragraphs, then three blue ones.
std::string RedThenBlue() {
  std::string Rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\f0\fs24 )";
  for (int I = 1; I <= 5; ++I) Rtf += "\\cf1 Red line number " + std::to_string(I) + "\\par ";
  for (int I = 6; I <= 8; ++I) Rtf += "\\cf2 Blue line number " + std::to_string(I) + "\\par ";
  return Rtf + "}";
}

// Five and a half lines high: five lines fit a page.
TqdRect TextRect() { return qdRect(50, 40, 350, 40 + 5.5 * LineHeight()); }

void Load(TRichEdit& Edit, const std::string& Rtf) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Rtf.data(), static_cast<int64_t>(Rtf.size()));
  Stream.SetPosition(0);
  Edit.GetLines()->LoadFromStream(&Stream);
}

int32_t StartOfParagraph(TRichEdit& Edit, int Index) {
  int32_t Pos = 0;
  for (int I = 0; I < Index; ++I) Pos += static_cast<int32_t>(Edit.GetLines()->Get(I).size()) + 1;
  return Pos;
}

bool Reddish(QRgb P) { return qRed(P) > 180 && qGreen(P) < 110 && qBlue(P) < 110; }
bool Bluish(QRgb P) { return qBlue(P) > 180 && qRed(P) < 110 && qGreen(P) < 110; }
bool Inked(QRgb P) { return !Near(P, qRgb(255, 255, 255), 60); }

std::unique_ptr<TqdJPEGEngine> MakeJPEGEngine(const TTempDir& Dir) {
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->GetPreferences()->SetShowSetupDialog(false);
  Engine->GetPreferences()->SetOpenAfterCreate(false);
  Engine->SetMeasurementUnit(muPixels);
  Engine->GetPage()->SetPaperSize(Custom);
  Engine->GetPage()->SetWidth(PageWidth);
  Engine->GetPage()->SetHeight(PageHeight);
  Engine->SetFileName(Dir.U16("Rich"));
  return Engine;
}

TEST(DrawRichText, LongTextContinuesOnASecondPageInTheSameRectangle) {
  TTempDir Dir;
  auto Engine = MakeJPEGEngine(Dir);
  TRichEdit Edit(nullptr);
  Load(Edit, RedThenBlue());
  const TqdRect R = TextRect();
  Engine->BeginDoc();
  Engine->DrawRichText(&Edit, R.Left, R.Top, R.Right, R.Bottom, 0, -1, clWhite);
  Engine->EndDoc();

  ASSERT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Rich1.jpg", "Rich2.jpg"}));
  const QImage First = DecodeFile(Dir.Path() / "Rich1.jpg");
  const QImage Second = DecodeFile(Dir.Path() / "Rich2.jpg");
  const auto Inside = [&](const TBox& B) {
    return B.Left >= R.Left && B.Right < R.Right && B.Top >= R.Top && B.Bottom < R.Bottom;
  };
  // Page 1: the five red lines inside the rectangle, nothing blue, nothing outside.
  const TBox Ink1 = FindPixels(First, [](int, int, QRgb P) { return Inked(P); });
  const TBox Red1 = FindPixels(First, [](int, int, QRgb P) { return Reddish(P); });
  EXPECT_TRUE(Inside(Ink1));
  EXPECT_GT(Red1.Count, 200);
  EXPECT_EQ(FindPixels(First, [](int, int, QRgb P) { return Bluish(P); }).Count, 0);
  EXPECT_GT(Red1.Bottom, R.Top + 4 * LineHeight());  // five lines
  // Page 2: the three blue lines from the top of the same rectangle, nothing red.
  const TBox Ink2 = FindPixels(Second, [](int, int, QRgb P) { return Inked(P); });
  const TBox Blue2 = FindPixels(Second, [](int, int, QRgb P) { return Bluish(P); });
  EXPECT_TRUE(Inside(Ink2));
  EXPECT_GT(Blue2.Count, 100);
  EXPECT_EQ(FindPixels(Second, [](int, int, QRgb P) { return Reddish(P); }).Count, 0);
  EXPECT_NEAR(Blue2.Top, Red1.Top, 3);
  EXPECT_NEAR(Blue2.Left, Red1.Left, 3);
  EXPECT_LT(Blue2.Bottom, R.Top + 3 * LineHeight() + 2);
  EXPECT_GT(Blue2.Bottom, R.Top + 2 * LineHeight());
}

TEST(DrawRichText, BackgroundRangeAndPages) {
  TRichEdit Edit(nullptr);
  Load(Edit, RedThenBlue());
  const TqdRect R = TextRect();
  const int32_t Sixth = StartOfParagraph(Edit, 5);

  struct TCase {
    const char* Name;
    int32_t Start, End;
    size_t Pages;
    bool Red, Blue;
  } Cases[] = {
      {"all of it", 0, -1, 2, true, true},
      {"up to the sixth paragraph", 0, Sixth, 1, true, false},
      {"from the sixth paragraph", Sixth, -1, 1, false, true},
      {"an end beyond the text", 0, 100000, 2, true, true},
      {"a start beyond the text draws nothing", 100000, -1, 1, false, false},
      {"an empty range", 3, 3, 1, false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TCapturingEngine Engine(PageWidth, PageHeight);
    Engine.BeginDoc();
    Engine.DrawRichText(&Edit, R.Left, R.Top, R.Right, R.Bottom, Case.Start, Case.End, clYellow);
    Engine.EndDoc();
    ASSERT_EQ(Engine.Pages.size(), Case.Pages);
    const QImage& Page = Engine.Pages.front();
    EXPECT_GT(ShareNear(Page, qdRound(R.Left), qdRound(R.Top), qdRound(R.Right), qdRound(R.Bottom),
                        qRgb(255, 255, 0), 10), 0.7);
    EXPECT_EQ(ShareNear(Page, 0, 0, PageWidth, qdRound(R.Top), qRgb(255, 255, 255), 0), 1.0);
    EXPECT_EQ(FindPixels(Page, [](int, int, QRgb P) { return Reddish(P); }).Count > 0, Case.Red);
    const bool BlueAnywhere = std::any_of(Engine.Pages.begin(), Engine.Pages.end(), [](const QImage& P) {
      return FindPixels(P, [](int, int, QRgb C) { return Bluish(C); }).Count > 0;
    });
    EXPECT_EQ(BlueAnywhere, Case.Blue);
  }
}

TEST(DrawRichText, NoPageIsBegunWhenAPageTakesNothing) {
  TRichEdit Edit(nullptr);
  Load(Edit, RedThenBlue());
  TCapturingEngine Engine(PageWidth, PageHeight);
  Engine.BeginDoc();
  // Half a line high: not one line fits.
  Engine.DrawRichText(&Edit, 50, 40, 350, 40 + LineHeight() / 2.0, 0, -1, clWhite);
  Engine.DrawRichText(nullptr, 50, 40, 350, 200, 0, -1, clWhite);
  EXPECT_EQ(Engine.GetPageCount(), 1);
  Engine.EndDoc();
  ASSERT_EQ(Engine.Pages.size(), 1u);
  EXPECT_EQ(FindPixels(Engine.Pages[0], [](int, int, QRgb P) { return Inked(P); }).Count, 0);

  // Without a document nothing happens.
  Engine.DrawRichText(&Edit, 50, 40, 350, 200, 0, -1, clYellow);
  EXPECT_EQ(Engine.Pages.size(), 1u);
}

TEST(ExportRichText, FromAFileOrAStreamFromItsBeginning) {
  const std::string Rtf = RedThenBlue();
  TTempDir Dir;
  const std::u16string File = Dir.U16("text.rtf");
  {
    TFileStream Out(File, fmCreate);
    Out.WriteBuffer(Rtf.data(), static_cast<int64_t>(Rtf.size()));
  }
  TMemoryStream Stream;
  Stream.WriteBuffer(Rtf.data(), static_cast<int64_t>(Rtf.size()));  // left at its end
  const TqdRect R = TextRect();

  TCapturingEngine FromFile(PageWidth, PageHeight);
  FromFile.BeginDoc();
  FromFile.ExportRichText(File, R.Left, R.Top, R.Right, R.Bottom, 0, -1, clWhite);
  FromFile.EndDoc();
  TCapturingEngine FromStream(PageWidth, PageHeight);
  FromStream.BeginDoc();
  FromStream.ExportRichText(&Stream, R.Left, R.Top, R.Right, R.Bottom, 0, -1, clWhite);
  FromStream.EndDoc();
  ASSERT_EQ(FromFile.Pages.size(), 2u);
  ASSERT_EQ(FromStream.Pages.size(), 2u);
  for (size_t I = 0; I < 2; ++I) EXPECT_EQ(FromFile.Pages[I], FromStream.Pages[I]) << I;
  EXPECT_EQ(FromFile.GetComponentCount(), 0);  // the temporary control is gone

  TCapturingEngine Missing(PageWidth, PageHeight);
  Missing.BeginDoc();
  EXPECT_THROW(Missing.ExportRichText(Dir.U16("missing.rtf"), 0, 0, 100, 100, 0, -1, clWhite),
               EFOpenError);
  EXPECT_EQ(Missing.GetComponentCount(), 0);
  Missing.EndDoc();
  EXPECT_EQ(Missing.Pages.size(), 1u);
}

}  // namespace
