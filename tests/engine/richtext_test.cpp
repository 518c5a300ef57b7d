// Rich text on pages with margins: the rectangle in page coordinates (in pixels or millimetres,
// at the JPEG engine's scale), held to the page; a text longer than its rectangle continues on
// following pages in the same rectangle with the rest of the text, every paragraph once and in
// order (read from the JPEG pages); the background colour, the end of the range, no page begun
// for nothing, and the file and stream exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <qd/qdJPEGEng.h>
#include <qd/richedit.h>
#include <qd/screendc.h>
#include "gfxtesting.h"
#include "pictures.h"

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
bool Yellowish(QRgb P) { return Near(P, qRgb(255, 255, 0), 60); }

// The text lines of a page: runs of rows holding ink, each with the box of its ink.
std::vector<TBox> TextLines(const QImage& Page) {
  std::vector<TBox> Lines;
  bool InLine = false;
  for (int Y = 0; Y < Page.height(); ++Y) {
    const TBox Row = FindPixels(Page.copy(0, Y, Page.width(), 1), [](int, int, QRgb P) { return Inked(P); });
    if (Row.Empty()) {
      InLine = false;
      continue;
    }
    if (!InLine) Lines.push_back(TBox{Row.Left, Y, Row.Right, Y, 0});
    TBox& Line = Lines.back();
    Line.Left = std::min(Line.Left, Row.Left);
    Line.Right = std::max(Line.Right, Row.Right);
    Line.Bottom = Y;
    Line.Count += Row.Count;
    InLine = true;
  }
  return Lines;
}

// The pages Rich1.jpg, Rich2.jpg ... written into Dir, decoded.
std::vector<QImage> RichPages(const TTempDir& Dir) {
  std::vector<QImage> Pages;
  for (size_t N = 1; N <= FilesIn(Dir.Path()).size(); ++N)
    Pages.push_back(DecodeFile(Dir.Path() / ("Rich" + std::to_string(N) + ".jpg")));
  return Pages;
}

// A rectangle of whole pixels: Left, Top inclusive, Right, Bottom exclusive.
struct TPixelRect {
  int Left, Top, Right, Bottom;
};

// Margins of the pages, in the engine's unit: the rich text's rectangle is in page
// coordinates, whatever the band.
void SetMargins(TqdPageSettings* Page, double Left, double Top, double Right, double Bottom) {
  Page->SetLeftMargin(Left);
  Page->SetTopMargin(Top);
  Page->SetRightMargin(Right);
  Page->SetBottomMargin(Bottom);
}

std::unique_ptr<TqdJPEGEngine> MakeJPEGEngine(const TTempDir& Dir) {
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  Engine->GetPreferences()->SetShowSetupDialog(false);
  Engine->GetPreferences()->SetOpenAfterCreate(false);
  Engine->SetMeasurementUnit(muPixels);
  Engine->GetPage()->SetPaperSize(Custom);
  Engine->GetPage()->SetWidth(PageWidth);
  Engine->GetPage()->SetHeight(PageHeight);
  SetMargins(Engine->GetPage(), 30, 25, 20, 35);
  Engine->SetFileName(Dir.U16("Rich"));
  return Engine;
}

// A capturing engine with the same margins.
struct TRichPagesEngine : TCapturingEngine {
  TRichPagesEngine() : TCapturingEngine(PageWidth, PageHeight) { SetMargins(GetPage(), 30, 25, 20, 35); }
};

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

// Red paragraphs that wrap in a narrow rectangle, written without descenders: a whole line
// shows its full height.
std::string RedParagraphs(int Count) {
  std::string Rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0\fs24\cf1 )";
  for (int I = 1; I <= Count; ++I)
    Rtf += "Red line number " + std::to_string(I) + " runs on and on in the mill\\par ";
  return Rtf + "}";
}

TEST(DrawRichText, TheRectangleIsInPageCoordinatesWhateverTheMarginsUnitAndScale) {
  struct TCase {
    const char* Name;
    TqdUnitType Unit;
    double PageWidth, PageHeight, Margin;
    TqdRect Rect;
    double Scale;
  } Cases[] = {
      {"pixels with margins of 50", muPixels, 400, 300, 50, qdRect(20, 20, 380, 280), 1},
      {"millimetres at a scale of 1.5", muMM, 110, 80, 12, qdRect(6, 9, 100, 70), 1.5},
      // Held to the page: the lines wrap at its right edge, and the last line that fits above
      // its bottom edge is the last one of the page.
      {"running past the page's right and bottom edges", muPixels, 400, 300, 50,
       qdRect(150, 120, 700, 600), 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTempDir Dir;
    auto Engine = MakeJPEGEngine(Dir);
    Engine->SetMeasurementUnit(Case.Unit);
    Engine->GetPage()->SetWidth(Case.PageWidth);
    Engine->GetPage()->SetHeight(Case.PageHeight);
    SetMargins(Engine->GetPage(), Case.Margin, Case.Margin, Case.Margin, Case.Margin);
    Engine->SetScaleX(Case.Scale);
    Engine->SetScaleY(Case.Scale);
    TRichEdit Edit(nullptr);
    Load(Edit, RedParagraphs(8));
    const TqdRect& R = Case.Rect;
    Engine->BeginDoc();
    Engine->DrawRichText(&Edit, R.Left, R.Top, R.Right, R.Bottom, 0, -1, clYellow);
    Engine->EndDoc();

    // The rectangle in page pixels (whole pixels from the left and top edges, as wide and high
    // as the rectangle), held to the page, and then in the pixels of the scaled image.
    const double F = Case.Unit == muMM ? CPixelsPerInch / 25.4 : 1.0;
    const int Left = qdRound(R.Left * F), Top = qdRound(R.Top * F);
    const int Right = std::min(Left + qdRound((R.Right - R.Left) * F), qdRound(Case.PageWidth * F));
    const int Bottom = std::min(Top + qdRound((R.Bottom - R.Top) * F), qdRound(Case.PageHeight * F));
    const auto Scaled = [&](int V) { return qdRound(V * Case.Scale); };
    const TPixelRect Expected{Scaled(Left), Scaled(Top), Scaled(Right), Scaled(Bottom)};
    const int Slack = Case.Scale == 1 ? 1 : 2;

    const std::vector<QImage> Pages = RichPages(Dir);
    ASSERT_FALSE(Pages.empty());
    for (size_t N = 0; N < Pages.size(); ++N) {
      SCOPED_TRACE("page " + std::to_string(N + 1));
      const QImage& Page = Pages[N];
      ASSERT_EQ(Page.width(), Scaled(qdRound(Case.PageWidth * F)));
      const TBox Fill = FindPixels(Page, [](int, int, QRgb P) { return Yellowish(P); });
      EXPECT_NEAR(Fill.Left, Expected.Left, Slack);
      EXPECT_NEAR(Fill.Top, Expected.Top, Slack);
      EXPECT_NEAR(Fill.Right, Expected.Right - 1, Slack);
      EXPECT_NEAR(Fill.Bottom, Expected.Bottom - 1, Slack);
      // The text inside, whole: nothing touches an edge of the rectangle, which is where text
      // cut by the page edge would end.
      const TBox Text = FindPixels(Page, [](int, int, QRgb P) { return Reddish(P); });
      ASSERT_GT(Text.Count, 100);
      EXPECT_GE(Text.Left, Expected.Left);
      EXPECT_GE(Text.Top, Expected.Top);
      EXPECT_LT(Text.Right, Expected.Right - 1);
      EXPECT_LT(Text.Bottom, Expected.Bottom - 1);
      // From the rectangle's top left corner: the first line within a line of its top.
      EXPECT_LE(Text.Left, Expected.Left + 3 * Case.Scale);
      EXPECT_LE(Text.Top, Expected.Top + LineHeight() * Case.Scale);
    }
  }
}

// Forty paragraphs, the N-th of N letters "I": each paragraph one line, a letter wider than
// the one before, so that the lines tell which paragraph they are.
std::string NumberedParagraphs() {
  std::string Rtf = R"({\rtf1{\fonttbl{\f0 Arial;}}\f0\fs24 )";
  for (int I = 1; I <= 40; ++I) Rtf += std::string(static_cast<size_t>(I), 'I') + "\\par ";
  return Rtf + "}";
}

TEST(DrawRichText, EveryParagraphOfALongTextIsOnAPageInOrder) {
  struct TCase {
    const char* Name;
    TqdRect Rect;
    bool ProcessAfterEachPage;
    int LinesOnAPage;  // whole lines of the rectangle held to the page
  } Cases[] = {
      {"a rectangle in the margins", qdRect(20, 20, 380, 280), false, 260 / LineHeight()},
      {"each page processed as it is left", qdRect(20, 20, 380, 280), true, 260 / LineHeight()},
      {"a rectangle running past the page's bottom", qdRect(20, 40, 380, 900), false,
       (PageHeight - 40) / LineHeight()},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TTempDir Dir;
    auto Engine = MakeJPEGEngine(Dir);
    SetMargins(Engine->GetPage(), 50, 50, 50, 50);
    Engine->GetPreferences()->SetProcessAfterEachPage(Case.ProcessAfterEachPage);
    TRichEdit Edit(nullptr);
    Load(Edit, NumberedParagraphs());
    const TqdRect& R = Case.Rect;
    Engine->BeginDoc();
    Engine->DrawRichText(&Edit, R.Left, R.Top, R.Right, R.Bottom, 0, -1, clWhite);
    Engine->EndDoc();

    const std::vector<QImage> Pages = RichPages(Dir);
    ASSERT_EQ(Pages.size(), static_cast<size_t>((40 + Case.LinesOnAPage - 1) / Case.LinesOnAPage));
    std::vector<TBox> Lines;
    for (size_t N = 0; N < Pages.size(); ++N) {
      SCOPED_TRACE("page " + std::to_string(N + 1));
      const std::vector<TBox> OnPage = TextLines(Pages[N]);
      if (N + 1 < Pages.size()) {
        EXPECT_EQ(OnPage.size(), static_cast<size_t>(Case.LinesOnAPage));
      }
      for (const TBox& Line : OnPage) {
        EXPECT_NEAR(Line.Left, R.Left, 3);
        EXPECT_GE(Line.Top, R.Top);
        EXPECT_LT(Line.Bottom, std::min<double>(R.Bottom, PageHeight - 2));
      }
      Lines.insert(Lines.end(), OnPage.begin(), OnPage.end());
    }
    // Forty whole lines, each one letter wider than the one before: every paragraph, once,
    // in order.
    ASSERT_EQ(Lines.size(), 40u);
    EXPECT_LT(Lines[0].Right - Lines[0].Left, 4);
    for (size_t I = 1; I < Lines.size(); ++I) {
      SCOPED_TRACE("line " + std::to_string(I + 1));
      EXPECT_NEAR(Lines[I].Bottom - Lines[I].Top, Lines[0].Bottom - Lines[0].Top, 1);
      const int Wider = (Lines[I].Right - Lines[I].Left) - (Lines[I - 1].Right - Lines[I - 1].Left);
      EXPECT_GE(Wider, 2);
      EXPECT_LE(Wider, 7);
    }
  }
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
    TRichPagesEngine Engine;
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
  TRichPagesEngine Engine;
  Engine.BeginDoc();
  // Half a line high: not one line fits.
  Engine.DrawRichText(&Edit, 50, 40, 350, 40 + LineHeight() / 2.0, 0, -1, clWhite);
  // Below the page and right of it, each room for two lines and a half: none on the page.
  const double Room = 2.5 * LineHeight();
  Engine.DrawRichText(&Edit, 50, PageHeight + 10, 350, PageHeight + 10 + Room, 0, -1, clYellow);
  Engine.DrawRichText(&Edit, PageWidth, 40, PageWidth + 300, 40 + Room, 0, -1, clYellow);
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

  TRichPagesEngine FromFile;
  FromFile.BeginDoc();
  FromFile.ExportRichText(File, R.Left, R.Top, R.Right, R.Bottom, 0, -1, clWhite);
  FromFile.EndDoc();
  TRichPagesEngine FromStream;
  FromStream.BeginDoc();
  FromStream.ExportRichText(&Stream, R.Left, R.Top, R.Right, R.Bottom, 0, -1, clWhite);
  FromStream.EndDoc();
  ASSERT_EQ(FromFile.Pages.size(), 2u);
  ASSERT_EQ(FromStream.Pages.size(), 2u);
  for (size_t I = 0; I < 2; ++I) EXPECT_EQ(FromFile.Pages[I], FromStream.Pages[I]) << I;
  EXPECT_EQ(FromFile.GetComponentCount(), 0);  // the temporary control is gone

  TRichPagesEngine Missing;
  Missing.BeginDoc();
  EXPECT_THROW(Missing.ExportRichText(Dir.U16("missing.rtf"), 0, 0, 100, 100, 0, -1, clWhite),
               EFOpenError);
  EXPECT_EQ(Missing.GetComponentCount(), 0);
  Missing.EndDoc();
  EXPECT_EQ(Missing.Pages.size(), 1u);
}

}  // namespace
