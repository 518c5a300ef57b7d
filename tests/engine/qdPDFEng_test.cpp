// The PDF engine: the same items written as PDF pages and as PNG pages agree once poppler has
// rendered the PDF (pdftoppm) at the raster page's resolution; the PDF keeps text as text in
// embedded fonts (pdftotext, pdffonts), shapes as paths (no image in pdfimages), the document
// info (pdfinfo), one file for the document written as the raster engines write theirs.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>
#include "files.h"
#include "metafile_testing.h"
#include "gfxtesting.h"
#include "programs.h"

namespace fs = std::filesystem;
using qdtest::FilesIn;
using qdtest::Quoted;
using qdtest::ReadText;
using qdtest::TTempDir;

namespace {

bool HavePoppler() { return std::system("command -v pdftoppm pdftotext pdffonts pdfimages pdfinfo >/dev/null 2>&1") == 0; }

// The output of a poppler tool run on File.
std::string Poppler(const std::string& Tool, const std::string& Options, const fs::path& File,
                    const std::string& After = "") {
  TTempDir Dir;
  const fs::path Out = Dir.Path() / "out";
  std::system((Tool + " " + Options + " " + Quoted(File) + " " + After + " >" + Quoted(Out) + " 2>&1").c_str());
  return ReadText(Out);
}

// Page Page of File rendered by pdftoppm at Dpi pixels per inch, without antialiasing of
// vectors so that edges land on whole pixels as the raster engine puts them.
QImage RenderPage(const fs::path& File, int Page, double Dpi) {
  TTempDir Dir;
  const std::string Args = "-png -r " + std::to_string(Dpi) + " -f " + std::to_string(Page) + " -l " +
                           std::to_string(Page) + " -singlefile";
  std::system(("pdftoppm " + Args + " " + Quoted(File) + " " + Quoted(Dir.Path() / "page")).c_str());
  return QImage((Dir.Path() / "page.png").c_str()).convertToFormat(QImage::Format_RGB32);
}

// A page of each engine over the same items: on a 200 x 150 pixel page with margins, at Scale.
// Page 1: filled and outlined shapes, a thick line, text (within TextBox), and a metafile whose
// ellipse is cut by a clip rectangle. Page 2: a picture, 16 x 8 pixels, green on the left and magenta on the right.
void WriteScene(TqdCustomGraphicsEngine& Engine, const fs::path& Base, double Scale) {
  SetUpPixelPage(Engine, 200, 150);
  SetMargins(Engine, 20, 10, 15, 5);
  Engine.SetScaleX(Scale);
  Engine.SetScaleY(Scale);
  Engine.SetFileName(Base.u16string());
  const auto Clipped = RecordMetafile(60, 40, [](TCanvas& Canvas) {
    IntersectClipRect(Canvas.GetHandle(), 0, 0, 30, 40);
    Canvas.GetPen()->SetStyle(psClear);
    Canvas.GetBrush()->SetColor(clFuchsia);
    Canvas.Ellipse(0, 0, 60, 40);
  });
  TBitmap Picture(16, 8);
  Picture.GetCanvas()->GetBrush()->SetColor(clLime);
  Picture.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
  Picture.GetCanvas()->GetBrush()->SetColor(clFuchsia);
  Picture.GetCanvas()->FillRect(Rect(8, 0, 16, 8));

  Engine.BeginDoc();
  Engine.GetPen()->SetColor(clBlack);
  Engine.GetBrush()->SetColor(clBlue);
  Engine.Ellipse(80, 20, 140, 70, true);
  Engine.GetBrush()->SetColor(clRed);
  Engine.Rectangle(10, 10, 60, 40, true);
  Engine.GetPen()->SetWidth(3);
  Engine.GetPen()->SetColor(clGreen);
  Engine.Line(0, 125, 150, 125);
  Engine.GetFont()->SetName(u"Liberation Sans");
  Engine.GetFont()->SetSize(12);
  Engine.GetBrush()->SetColor(clWhite);
  Engine.TextOut(10, 60, u"Vector text");
  Engine.PlayMetafile(100, 75, Clipped.get());
  Engine.NewPage();
  Engine.DrawImage(TqdRect{40, 30, 120, 70}, &Picture);
  Engine.EndDoc();
}

// Where the text of page 1 stands, in page pixels (the margins included).
const QRectF TextBox(28, 68, 80, 22);

QImage LoadPage(const fs::path& File) { return QImage(File.c_str()).convertToFormat(QImage::Format_RGB32); }

// How much of Ink lies along the pixels from From, Count steps of Step: each pixel counts by
// how far Channel has gone from the paper's value towards the ink's (0 .. 1), so that the
// antialiased edge of a PDF page counts by its coverage and a raster page by whole pixels.
double InkAlong(const QImage& Page, QPoint From, QPoint Step, int Count, int (*Channel)(QRgb), int Paper, int Ink) {
  double Sum = 0;
  for (int I = 0; I < Count; ++I, From += Step)
    Sum += std::clamp(double(Channel(Page.pixel(From)) - Paper) / (Ink - Paper), 0.0, 1.0);
  return Sum;
}

// The pixels of Vector outside Skip that are not what the raster page has there: where
// Raster's 5 x 5 neighbourhood is one colour, any channel more than 8 off it; elsewhere (near
// an edge) a colour outside the range of the neighbourhood's colours, by more than 8.
std::vector<QPoint> Disagreements(const QImage& Raster, const QImage& Vector, const QRect& Skip) {
  std::vector<QPoint> Bad;
  for (int Y = 0; Y < Raster.height(); ++Y)
    for (int X = 0; X < Raster.width(); ++X) {
      if (Skip.contains(X, Y)) continue;
      int Lo[3] = {255, 255, 255}, Hi[3] = {0, 0, 0};
      for (int DY = -2; DY <= 2; ++DY)
        for (int DX = -2; DX <= 2; ++DX) {
          if (!Raster.rect().contains(X + DX, Y + DY)) continue;
          const QRgb N = Raster.pixel(X + DX, Y + DY);
          const int C[3] = {qRed(N), qGreen(N), qBlue(N)};
          for (int I = 0; I < 3; ++I) Lo[I] = std::min(Lo[I], C[I]), Hi[I] = std::max(Hi[I], C[I]);
        }
      const QRgb Q = Vector.pixel(X, Y);
      const int C[3] = {qRed(Q), qGreen(Q), qBlue(Q)};
      for (int I = 0; I < 3; ++I)
        if (C[I] < Lo[I] - 8 || C[I] > Hi[I] + 8) {
          Bad.push_back(QPoint(X, Y));
          break;
        }
    }
  return Bad;
}

}  // namespace

TEST(TqdPDFEngine, Defaults) {
  TqdPDFEngine Engine(nullptr);
  EXPECT_EQ(Engine.GetFileExtension(), u"pdf");
  EXPECT_EQ(Engine.GetFileDescription(), u"Portable Document Format");
}

// poppler renders each PDF page at the resolution of the raster page (96 pixels per inch times
// the scale). Its edges are antialiased (4 x 4 samples), so a straight edge on a pixel boundary
// shows up to 1/8 pixel of the colour beyond it; the raster page's curves are flattened with
// some tolerance. So: away from edges the colours are the same; near edges the PDF's colour lies
// between the colours the raster page has there; and the ink across each straight edge, the
// width of the ellipse and the thickness of the line agree within 0.3 pixel, which a shape one
// pixel too wide, too thick or moved by a pixel exceeds.
TEST(TqdPDFEngine, PagesAgreeWithTheRasterPagesOfTheSameItems) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  for (const double Scale : {1.5, 0.75}) {
    SCOPED_TRACE("scale " + std::to_string(Scale));
    TTempDir Dir;
    TqdPNGEngine PNG(nullptr);
    WriteScene(PNG, Dir.Path() / "raster", Scale);
    TqdPDFEngine PDF(nullptr);
    WriteScene(PDF, Dir.Path() / "doc", Scale);
    ASSERT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"doc.pdf", "raster1.png", "raster2.png"}));
    for (int Page = 1; Page <= 2; ++Page) {
      SCOPED_TRACE("page " + std::to_string(Page));
      const QImage Raster = LoadPage(Dir.Path() / ("raster" + std::to_string(Page) + ".png"));
      const QImage Vector = RenderPage(Dir.Path() / "doc.pdf", Page, 96 * Scale);
      // The PDF page is a whole number of points: up to half a point more below.
      ASSERT_EQ(Vector.width(), Raster.width());
      ASSERT_GE(Vector.height(), Raster.height());
      ASSERT_LE(Vector.height(), Raster.height() + 1);
      const QRect Text = Page == 1 ? QTransform::fromScale(Scale, Scale).mapRect(TextBox).toAlignedRect() : QRect();
      const std::vector<QPoint> Bad = Disagreements(Raster, Vector, Text);
      EXPECT_TRUE(Bad.empty()) << Bad.size() << " pixels, the first at " << Bad[0].x() << ", " << Bad[0].y();
      if (!Bad.empty()) {
        Raster.save((fs::temp_directory_path() / "qdpdf-raster.png").c_str());
        Vector.save((fs::temp_directory_path() / "qdpdf-vector.png").c_str());
      }
    }
    const QImage Raster = LoadPage(Dir.Path() / "raster1.png");
    const QImage Vector = RenderPage(Dir.Path() / "doc.pdf", 1, 96 * Scale);
    const auto At = [Scale](double X, double Y) { return QPoint(int(X * Scale), int(Y * Scale)); };
    const auto Red = [](QRgb P) { return qRed(P); };
    const auto Blue = [](QRgb P) { return qBlue(P); };
    struct TEdge {
      const char* What;
      QPoint From, Step;
      int Count;
      int (*Channel)(QRgb);
    };
    // Page coordinates: the margins put the items 20 right and 10 down.
    const TEdge Edges[] = {
        {"rectangle's outline, top", At(50, 10), {0, 1}, int(20 * Scale), Red},
        {"rectangle's outline, left", At(20, 35), {1, 0}, int(20 * Scale), Red},
        {"rectangle's width", At(20, 35), {1, 0}, int(60 * Scale), Blue},
        {"rectangle's height", At(50, 10), {0, 1}, int(40 * Scale), Blue},
        {"ellipse's width", At(90, 55), {1, 0}, int(80 * Scale), Red},
        {"line's thickness", At(90, 125), {0, 1}, int(20 * Scale), Red},
        {"clip rectangle's edge across the ellipse", At(135, 105), {1, 0}, int(25 * Scale), [](QRgb P) { return qGreen(P); }},
    };
    for (const TEdge& E : Edges) {
      const double R = InkAlong(Raster, E.From, E.Step, E.Count, E.Channel, 255, 0);
      const double V = InkAlong(Vector, E.From, E.Step, E.Count, E.Channel, 255, 0);
      EXPECT_GE(R, 1) << E.What;
      EXPECT_NEAR(V, R, 0.3) << E.What;
    }
    // Glyphs are antialiased by different rasterisers (Qt's, poppler's), each with its own
    // hinting: the text's ink agrees within a tenth and its extent within a pixel.
    const QRect Text = QTransform::fromScale(Scale, Scale).mapRect(TextBox).toAlignedRect();
    const auto Ink = [&Text](const QImage& Page, QRect& Extent) {
      double Sum = 0;
      for (int Y = Text.top(); Y <= Text.bottom(); ++Y)
        for (int X = Text.left(); X <= Text.right(); ++X) {
          const double Dark = (255 - qRed(Page.pixel(X, Y))) / 255.0;
          Sum += Dark;
          if (Dark > 0.5) Extent |= QRect(X, Y, 1, 1);
        }
      return Sum;
    };
    QRect RasterExtent, VectorExtent;
    const double RasterInk = Ink(Raster, RasterExtent), VectorInk = Ink(Vector, VectorExtent);
    EXPECT_GT(RasterInk, 20 * Scale * Scale);
    EXPECT_NEAR(VectorInk, RasterInk, RasterInk / 10);
    for (const auto& [R, V] : {std::pair{RasterExtent.left(), VectorExtent.left()}, {RasterExtent.right(), VectorExtent.right()},
                               {RasterExtent.top(), VectorExtent.top()}, {RasterExtent.bottom(), VectorExtent.bottom()}})
      EXPECT_LE(std::abs(R - V), 1) << "text extent " << R << " against " << V;
  }
}

TEST(TqdPDFEngine, TextIsTextInEmbeddedFontsAndShapesAreNoImages) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TTempDir Dir;
  TqdPDFEngine PDF(nullptr);
  WriteScene(PDF, Dir.Path() / "doc", 1.5);
  const fs::path File = Dir.Path() / "doc.pdf";
  EXPECT_NE(Poppler("pdftotext", "-f 1 -l 1", File, "-").find("Vector text"), std::string::npos);
  // Every font is embedded ("emb") and has a map back to the characters ("uni").
  const std::string Fonts = Poppler("pdffonts", "", File);
  ASSERT_NE(Fonts.find("LiberationSans"), std::string::npos) << Fonts;
  const size_t Emb = Fonts.find("emb"), Uni = Fonts.find("uni");
  int FontCount = 0;
  for (size_t At = Fonts.find('\n', Fonts.find('\n') + 1) + 1, End; (End = Fonts.find('\n', At)) != std::string::npos; At = End + 1) {
    const std::string Line = Fonts.substr(At, End - At);
    if (Line.size() <= Uni) continue;
    ++FontCount;
    EXPECT_EQ(Line.substr(Emb, 3), "yes") << Line;
    EXPECT_EQ(Line.substr(Uni, 3), "yes") << Line;
  }
  EXPECT_EQ(FontCount, 1) << Fonts;
  // Page 1 (shapes, text, a clipped metafile) holds no image; page 2 holds the picture at its
  // own 16 x 8 pixels.
  const auto ImageLines = [&File](int Page) {
    // The lines after the table's two heading lines.
    std::vector<std::string> Lines;
    const std::string Out = Poppler("pdfimages", "-list -f " + std::to_string(Page) + " -l " + std::to_string(Page), File);
    for (size_t At = 0, End; (End = Out.find('\n', At)) != std::string::npos; At = End + 1) Lines.push_back(Out.substr(At, End - At));
    Lines.erase(Lines.begin(), Lines.begin() + std::min<size_t>(2, Lines.size()));
    return Lines;
  };
  EXPECT_TRUE(ImageLines(1).empty());
  const std::vector<std::string> Images = ImageLines(2);
  ASSERT_EQ(Images.size(), 1u);
  EXPECT_NE(Images[0].find("   16     8 "), std::string::npos) << Images[0];
}

TEST(TqdPDFEngine, DocumentInfoAndPagesReachThePDF) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TTempDir Dir;
  TqdPDFEngine PDF(nullptr);
  TqdDocInfo* Info = PDF.GetDocInfo();
  Info->SetTitle(u"Quarterly report");
  Info->SetAuthor(u"J\u00FCrgen M\u00F6ller");
  Info->SetSubject(u"Sales (north)");
  Info->SetKeywords(u"sales; 2026");
  Info->SetCreator(u"qd tests");
  WriteScene(PDF, Dir.Path() / "doc", 0.75);
  const std::string Text = Poppler("pdfinfo", "", Dir.Path() / "doc.pdf");
  for (const char* Line : {"Title:           Quarterly report\n", "Author:          J\u00FCrgen M\u00F6ller\n",
                           "Subject:         Sales (north)\n", "Keywords:        sales; 2026\n",
                           "Creator:         qd tests\n", "Pages:           2\n",
                           "Page size:       150 x 113 pts\n"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line << Text;
  // The writer's own entries stay.
  EXPECT_NE(Text.find("Producer:"), std::string::npos) << Text;
  EXPECT_NE(Text.find("CreationDate:"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Syntax"), std::string::npos) << Text;
}

TEST(TqdPDFEngine, OneFileForTheDocumentWrittenWholeOrNotAtAll) {
  // The document's file, named after FileName with the engine's extension; the naming
  // handler is asked once, for page 1.
  TTempDir Dir;
  {
    TqdPDFEngine PDF(nullptr);
    std::vector<int32_t> Asked;
    PDF.SetOnNeedFileName([&](TqdCustomDocumentEngine*, std::u16string& FileName, int32_t PageNo) {
      Asked.push_back(PageNo);
      FileName += u"-named";
    });
    WriteScene(PDF, Dir.Path() / "Report", 1);
    EXPECT_EQ(Asked, std::vector<int32_t>{1});
    EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"Report-named.pdf"});
    EXPECT_EQ(ReadText(Dir.Path() / "Report-named.pdf").rfind("%PDF-", 0), 0u);
  }
  // A file that cannot be written: the error, the document closed, the older file kept and no
  // temporary file left.
  const std::vector<Byte> Older = {'o', 'l', 'd'};
  qdtest::WriteBytes(Dir.Path() / "Report-named.pdf", Older);
  fs::create_directory(Dir.Path() / "Blocked.pdf");
  TqdPDFEngine Failing(nullptr);
  SetUpPixelPage(Failing, 50, 40);
  Failing.SetFileName(Dir.U16("Blocked"));
  Failing.BeginDoc();
  EXPECT_THROW(Failing.EndDoc(), EFileCreateError);
  EXPECT_FALSE(Failing.GetIsDocumentStarted());
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Blocked.pdf", "Report-named.pdf"}));
  EXPECT_EQ(qdtest::ReadBytes(Dir.Path() / "Report-named.pdf"), Older);
  // Output to the user's stream: the whole PDF there, no file.
  TTempDir StreamDir;
  TqdPDFEngine Streaming(nullptr);
  SetUpPixelPage(Streaming, 50, 40);
  Streaming.SetFileName(StreamDir.U16("Stream"));
  Streaming.GetPreferences()->SetOutputToUserStream(true);
  TMemoryStream Stream;
  Streaming.SetUserStream(&Stream);
  Streaming.BeginDoc();
  Streaming.NewPage();
  Streaming.EndDoc();
  EXPECT_TRUE(FilesIn(StreamDir.Path()).empty());
  const std::string Bytes(Stream.GetMemory(), Stream.GetMemory() + Stream.GetSize());
  EXPECT_EQ(Bytes.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(Bytes.substr(Bytes.size() - 6), "%%EOF\n");
}
