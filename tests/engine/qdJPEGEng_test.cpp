// The JPEG engine: its defaults, the encoding of each page (progressive, quality, scale,
// monochrome), the names of the page files, output to a stream, and what a page that cannot be
// written leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <qd/qdJPEGEng.h>
#include "gfxtesting.h"
#include "pictures.h"

// After the platform's headers, which define TRUE and FALSE as libjpeg would.
#include <jpeglib.h>

namespace fs = std::filesystem;
using qdtest::DecodeFile;
using qdtest::ReadBytes;
using qdtest::ReadMarkers;
using qdtest::ShareNear;
using qdtest::TTempDir;
using qdtest::FilesIn;

namespace {

// An engine for Width x Height pixel pages that shows no dialog and opens nothing.
std::unique_ptr<TqdJPEGEngine> MakeEngine(double Width, double Height) {
  auto Engine = std::make_unique<TqdJPEGEngine>(nullptr);
  // The page is set up but no document is started, so each test can still set the name, quality,
  // scale or stream before BeginDoc.
  SetUpPixelPage(*Engine, Width, Height);
  return Engine;
}

}  // namespace

TEST(TqdJPEGEngine, Defaults) {
  TqdJPEGEngine Engine(nullptr);
  EXPECT_EQ(Engine.GetPixelFormat(), pf24bit);
  EXPECT_FALSE(Engine.GetMonochrome());
  EXPECT_EQ(Engine.GetQuality(), 100);
  EXPECT_FALSE(Engine.GetProgressiveEncoding());
  EXPECT_EQ(Engine.GetChromaSubsampling(), jcs420);
  EXPECT_EQ(Engine.GetFileExtension(), u"jpg");
  EXPECT_EQ(Engine.GetFileDescription(), u"JPEG File Interchange Format");
}

TEST(TqdJPEGEngine, EncodesSequentialOrProgressiveAtTheQuality) {
  struct TRow {
    bool Progressive;
    int Quality;
  };
  // The first row repeats the engine's defaults; the other two change the encoding and the
  // quality, or the quality alone.
  for (const TRow Row : {TRow{false, 100}, TRow{true, 80}, TRow{false, 30}}) {
    TTempDir Dir;
    auto Engine = MakeEngine(64, 48);
    Engine->SetFileName(Dir.U16("Page.jpg"));
    Engine->SetProgressiveEncoding(Row.Progressive);
    Engine->SetQuality(Row.Quality);
    WritePages(Engine.get(), 1);
    const auto Markers = ReadMarkers(ReadBytes(Dir.Path() / "Page1.jpg"));
    // 0xC2 marks a progressive frame and 0xC0 a baseline one. The two checks are opposites, so a
    // file with both markers, or with neither, fails in every row.
    EXPECT_EQ(qdtest::HasMarker(Markers, 0xC2), Row.Progressive) << Row.Quality;
    EXPECT_EQ(qdtest::HasMarker(Markers, 0xC0), !Row.Progressive) << Row.Quality;
    const auto Tables = qdtest::QuantTables(Markers);
    // A JPEG file does not store its quality; it shows only in the quantisation tables. They are
    // therefore compared exactly, table 0 and table 1 separately.
    const auto Expected = qdtest::ExpectedQuantTables(Row.Quality);
    EXPECT_EQ(Tables[0], Expected[0]) << Row.Quality;
    EXPECT_EQ(Tables[1], Expected[1]) << Row.Quality;
    EXPECT_EQ(DecodeFile(Dir.Path() / "Page1.jpg").size(), QSize(64, 48));
  }
}

TEST(TqdJPEGEngine, ThinBlueTextOnYellowKeepsItsHueWithFullChroma) {
  // Small blue text on yellow, on a page of 200 x 60.
  auto Draw = [](TqdCustomGraphicsEngine& Engine) {
    Engine.SetBackgroundColor(clYellow);
    Engine.GetFont()->SetName(u"Arial");
    Engine.GetFont()->SetSize(9);
    Engine.GetFont()->SetColor(clBlue);
    // The brush has the page's yellow, so a filled box behind the text would not add a colour that
    // BlueShare has to tell from the strokes.
    Engine.GetBrush()->SetColor(clYellow);
    Engine.BeginDoc();
    Engine.TextOut(10, 20, u"thin blue text, small");
    Engine.EndDoc();
  };
  // The share of the strokes' pixels (clearly darker than the yellow) that are blue: blue well
  // above red and green. Antialiased edges mix blue and yellow into grey, so it is below 1
  // even on the page as drawn.
  auto BlueShare = [](const QImage& Page) {
    int Ink = 0, Blue = 0;
    // The window stays inside the 200 x 60 page, so pixel() is never asked for a point outside the
    // image.
    for (int Y = 15; Y < 45; ++Y)
      for (int X = 5; X < 195; ++X) {
        const QRgb P = Page.pixel(X, Y);
        // qGray gives about 215 for the yellow and 39 for the blue. An even mix of both is about
        // 127 and is skipped as background.
        if (qGray(P) > 120) continue;
        ++Ink;
        // The comparison adds 1 or 0. A pixel of 60% blue and 40% yellow is about (102, 102, 153):
        // its grey of 109 makes it ink, but 153 is not above 102 + 60, so it is not counted as
        // blue.
        Blue += qBlue(P) > qRed(P) + 60 && qBlue(P) > qGreen(P) + 60;
      }
    // A real share lies between 0 and 1, so -1 reports a page with hardly any text and fails the
    // check on the drawn page. It also avoids a division by zero.
    return Ink < 100 ? -1.0 : double(Blue) / Ink;
  };
  TCapturingEngine Drawn(200, 60);
  Draw(Drawn);
  ASSERT_EQ(Drawn.Pages.size(), 1u);
  const double Expected = BlueShare(Drawn.Pages[0]);
  // The share on the page as drawn, before any JPEG encoding, is the reference for every row. If
  // it were low already, a loss of colour by the encoder could not be seen.
  ASSERT_GT(Expected, 0.8);

  struct TRow {
    TJPEGChromaSubsampling Chroma;
    bool Progressive;
    int LumaH, LumaV;  // the sampling factors of the luminance; chroma is 1 x 1
  };
  // With chroma at 1 x 1, luminance factors of 2 x 1 mean that two pixels side by side share one
  // colour sample, and 2 x 2 that a block of four does.
  const TRow Rows[] = {{jcs444, false, 1, 1}, {jcs444, true, 1, 1}, {jcs422, false, 2, 1},
                       {jcs422, true, 2, 1},  {jcs420, false, 2, 2}, {jcs420, true, 2, 2}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(std::to_string(Row.LumaH) + "x" + std::to_string(Row.LumaV) +
                 (Row.Progressive ? " progressive" : " sequential"));
    TTempDir Dir;
    auto Engine = MakeEngine(200, 60);
    Engine->SetFileName(Dir.U16("Page"));
    Engine->SetChromaSubsampling(Row.Chroma);
    Engine->SetProgressiveEncoding(Row.Progressive);
    Draw(*Engine);
    const std::vector<Byte> Data = ReadBytes(Dir.Path() / "Page1.jpg");

    // The sampling factors as libjpeg reads them from the file.
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Error{};
    // The error manager has to be in place before jpeg_create_decompress, which may already report
    // an error through it.
    Info.err = jpeg_std_error(&Error);
    jpeg_create_decompress(&Info);
    // libjpeg reads straight from Data's buffer, so Data must stay alive and unchanged until Info
    // is destroyed.
    jpeg_mem_src(&Info, Data.data(), static_cast<unsigned long>(Data.size()));
    jpeg_read_header(&Info, TRUE);
    // The loop below reads components 1 and 2, so the test stops here if the file has fewer.
    ASSERT_EQ(Info.num_components, 3);
    EXPECT_EQ(Info.comp_info[0].h_samp_factor, Row.LumaH);
    EXPECT_EQ(Info.comp_info[0].v_samp_factor, Row.LumaV);
    for (int C = 1; C < 3; ++C) {
      EXPECT_EQ(Info.comp_info[C].h_samp_factor, 1);
      EXPECT_EQ(Info.comp_info[C].v_samp_factor, 1);
    }
    jpeg_destroy_decompress(&Info);

    const double Share = BlueShare(DecodeJPEG(Data.data(), Data.size(), false));
    // With full chroma the share must stay within 0.05 of the drawn page. With 4:2:0 a drawn share
    // of 0.9 must fall below 0.45. For 4:2:2 only the sampling factors are checked.
    if (Row.Chroma == jcs444)
      EXPECT_NEAR(Share, Expected, 0.05);
    else if (Row.Chroma == jcs420)
      EXPECT_LT(Share, Expected / 2) << "the default shares colour among 2 x 2 pixels";
  }
}

TEST(TqdJPEGEngine, PageFilesAreNamedAfterFileNameAndPageNumber) {
  struct TRow {
    const char16_t* FileName;
    std::vector<std::string> Files;
  };
  // An extension equal to the engine's own, in any letter case shown here, is dropped before the
  // page number is added. "jpeg" differs from "jpg", so it stays part of the name and the number
  // follows it.
  const TRow Rows[] = {
      {u"Report", {"Report1.jpg", "Report2.jpg", "Report3.jpg"}},
      {u"Report.JPG", {"Report1.jpg", "Report2.jpg", "Report3.jpg"}},
      {u"Report.jpeg", {"Report.jpeg1.jpg", "Report.jpeg2.jpg", "Report.jpeg3.jpg"}},
  };
  for (const TRow& Row : Rows) {
    TTempDir Dir;
    auto Engine = MakeEngine(20, 10);
    Engine->SetFileName(Dir.U16() + Row.FileName);
    WritePages(Engine.get(), 3);
    EXPECT_EQ(FilesIn(Dir.Path()), Row.Files);
  }
}

TEST(TqdJPEGEngine, OnNeedFileNameMayReplaceTheNameAndTheExtensionIsAppended) {
  TTempDir Dir;
  fs::create_directory(Dir.Path() / "elsewhere");
  auto Engine = MakeEngine(20, 10);
  Engine->SetFileName(Dir.U16("Report"));
  std::vector<int32_t> Asked;
  Engine->SetOnNeedFileName([&](TqdCustomDocumentEngine* Sender, std::u16string& FileName,
                                int32_t PageNo) {
    EXPECT_EQ(Sender, Engine.get());
    // The handler gets the name with the page number already added but still without the
    // extension.
    EXPECT_EQ(FileName, Dir.U16("Report") + IntToStr(PageNo));
    Asked.push_back(PageNo);
    // The new name carries neither number nor extension. The engine adds only the extension, which
    // gives second.jpg.
    if (PageNo == 2) FileName = (Dir.Path() / "elsewhere" / "second").u16string();
  });
  WritePages(Engine.get(), 3);
  EXPECT_EQ(Asked, (std::vector<int32_t>{1, 2, 3}));
  // Report2.jpg is missing because page 2 went elsewhere. The listing names the folder but not
  // what is in it.
  EXPECT_EQ(FilesIn(Dir.Path()), (std::vector<std::string>{"Report1.jpg", "Report3.jpg", "elsewhere"}));
  EXPECT_TRUE(fs::exists(Dir.Path() / "elsewhere" / "second.jpg"));
}

TEST(TqdJPEGEngine, ScaleStretchesThePageIntoTheImage) {
  TTempDir Dir;
  auto Engine = MakeEngine(300, 200);
  // The left half of the page red, by a background image at the top left.
  TBitmap Half(150, 200);
  Half.SetPixelFormat(pf24bit);
  Half.GetCanvas()->GetBrush()->SetColor(clRed);
  Half.GetCanvas()->FillRect(Rect(0, 0, 150, 200));
  Engine->GetBackgroundImage()->SetGraphic(&Half);
  Engine->SetBackgroundDisplayType(dtTopLeft);
  Engine->SetScaleX(2);
  Engine->SetScaleY(1);
  Engine->SetFileName(Dir.U16("Wide"));
  WritePages(Engine.get(), 1);
  const QImage Image = DecodeFile(Dir.Path() / "Wide1.jpg");
  // 300 x 2 gives 600 columns and 200 x 1 leaves the height alone. The red half, 150 pixels wide,
  // therefore ends at column 300.
  ASSERT_EQ(Image.size(), QSize(600, 200));
  // Columns 295 to 304 are left out of both checks, since stretching and JPEG compression may
  // blend red and white around the border.
  EXPECT_GT(ShareNear(Image, 0, 0, 295, 200, qRgb(255, 0, 0), 40), 0.99);
  EXPECT_GT(ShareNear(Image, 305, 0, 600, 200, qRgb(255, 255, 255), 40), 0.99);
}

TEST(TqdJPEGEngine, MonochromeReducesToBlackAndWhiteAndStaysColourJPEG) {
  // A TColor holds blue, green and red from the high byte down. 0x80FFFF is a light yellow and
  // must become white; 0x400000 is a dark blue and must become black.
  for (const auto& [Colour, Expected] :
       {std::pair{TColor(0x80FFFF), qRgb(255, 255, 255)}, std::pair{TColor(0x400000), qRgb(0, 0, 0)}}) {
    TTempDir Dir;
    auto Engine = MakeEngine(40, 30);
    Engine->SetBackgroundColor(Colour);
    Engine->SetMonochrome(true);
    Engine->SetPixelFormat(pf8bit);
    Engine->SetFileName(Dir.U16("Mono"));
    WritePages(Engine.get(), 1);
    const std::vector<Byte> Data = ReadBytes(Dir.Path() / "Mono1.jpg");
    // Three components in the frame header: the page is still stored in colour.
    const auto Markers = ReadMarkers(Data);
    for (const auto& M : Markers) {
      if (M.Code == 0xC0) {
        // The frame header's payload starts with one byte of precision, two of height and two of
        // width, so the number of components is at index 5.
        EXPECT_EQ(M.Payload[5], 3);
      }
    }
    EXPECT_GT(ShareNear(DecodeFile(Dir.Path() / "Mono1.jpg"), 0, 0, 40, 30, Expected, 8), 0.99);
  }
}

TEST(TqdJPEGEngine, UserStreamReceivesEveryPageAndNoFileIsMade) {
  TTempDir Dir;
  auto Engine = MakeEngine(30, 20);
  Engine->SetFileName(Dir.U16("Stream"));
  Engine->GetPreferences()->SetOutputToUserStream(true);
  TMemoryStream Stream;
  Engine->SetUserStream(&Stream);
  WritePages(Engine.get(), 2);
  EXPECT_TRUE(FilesIn(Dir.Path()).empty());
  // Two complete datastreams one after the other.
  const Byte* P = Stream.GetMemory();
  const size_t Size = static_cast<size_t>(Stream.GetSize());
  ASSERT_GT(Size, 4u);
  ASSERT_EQ(P[0], 0xFF);
  ASSERT_EQ(P[1], 0xD8);
  size_t FirstEnd = 0;
  // The search starts behind the start marker and looks for the end marker FF D9. Compressed data
  // never holds that pair, because an FF byte there is followed by 00 or a restart marker. An end
  // marker at 500 gives FirstEnd 502, where the second image starts.
  for (size_t I = 2; I + 1 < Size; ++I)
    if (P[I] == 0xFF && P[I + 1] == 0xD9) {
      FirstEnd = I + 2;
      break;
    }
  ASSERT_GT(FirstEnd, 0u);
  EXPECT_EQ(DecodeJPEG(P, FirstEnd, false).size(), QSize(30, 20));
  EXPECT_EQ(DecodeJPEG(P + FirstEnd, Size - FirstEnd, false).size(), QSize(30, 20));
}

TEST(TqdJPEGEngine, UserStreamWithoutAStreamIsAnError) {
  auto Engine = MakeEngine(30, 20);
  Engine->GetPreferences()->SetOutputToUserStream(true);
  Engine->BeginDoc();
  // The missing stream is reported when the document ends, not by BeginDoc, and the document is
  // closed in spite of the exception.
  EXPECT_THROW(Engine->EndDoc(), Exception);
  EXPECT_FALSE(Engine->GetIsDocumentStarted());
}

TEST(TqdJPEGEngine, PageThatCannotBeWrittenDeletesTheDocumentsFiles) {
  TTempDir Dir;
  // Page 3's name is taken by a folder, which no file can replace.
  fs::create_directory(Dir.Path() / "Report3.jpg");
  auto Engine = MakeEngine(30, 20);
  Engine->SetFileName(Dir.U16("Report"));
  Engine->BeginDoc();
  Engine->NewPage();
  Engine->NewPage();
  try {
    // The pages are written in here, so the calls of NewPage above succeed and pages 1 and 2
    // already have their files when page 3 fails.
    Engine->EndDoc();
    FAIL() << "EndDoc wrote every page";
  } catch (const EFileCreateError& E) {
    EXPECT_EQ(E.Message(),
              u"File could not be created!\r\n\r\nPossible cause: It could be in use by some "
              u"other application");
  }
  EXPECT_FALSE(Engine->GetIsDocumentStarted());
  // The status keeps its value although the document is no longer started: the two are separate
  // states.
  EXPECT_EQ(Engine->GetEngineStatus(), esStarted);
  // Pages 1 and 2 are gone again, and no temporary file is left.
  EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"Report3.jpg"});
}

TEST(TqdJPEGEngine, NextDocumentReplacesThePageFileCompletely) {
  TTempDir Dir;
  auto Engine = MakeEngine(30, 20);
  Engine->SetFileName(Dir.U16("Keep"));
  WritePages(Engine.get(), 1);
  const std::vector<Byte> Earlier = ReadBytes(Dir.Path() / "Keep1.jpg");
  // With an empty earlier file the comparison below would hold without proving anything.
  ASSERT_FALSE(Earlier.empty());
  // The next document's page is rewritten in place: a new one replaces the old completely.
  Engine->SetBackgroundColor(clBlue);
  // The same engine starts a second document, and its page numbers begin at 1 again, so it writes
  // to Keep1.jpg and not to Keep2.jpg.
  WritePages(Engine.get(), 1);
  const std::vector<Byte> Later = ReadBytes(Dir.Path() / "Keep1.jpg");
  EXPECT_NE(Later, Earlier);
  EXPECT_GT(ShareNear(DecodeFile(Dir.Path() / "Keep1.jpg"), 0, 0, 30, 20, qRgb(0, 0, 255), 40), 0.99);
  EXPECT_EQ(FilesIn(Dir.Path()), std::vector<std::string>{"Keep1.jpg"});
}

TEST(TqdJPEGEngine, ScaleThatLeavesNoPixelsWritesNoPage) {
  TTempDir Dir;
  auto Engine = MakeEngine(30, 20);
  Engine->SetFileName(Dir.U16("Empty"));
  // 30 x 0.01 is 0.3 pixel, which leaves no whole column. The document must still end without an
  // exception.
  Engine->SetScaleX(0.01);
  WritePages(Engine.get(), 1);
  EXPECT_TRUE(FilesIn(Dir.Path()).empty());
}

TEST(TqdJPEGEngine, TextImageAndDocumentCallsOfTheCoreArePublic) {
  TTempDir Temp;
  auto Engine = MakeEngine(300, 200);
  Engine->SetFileName(Utf8ToWide((Temp.Path() / "calls").string()));
  Engine->GetDocInfo()->SetTitle(u"Calls");
  EXPECT_EQ(Engine->GetDocInfo()->GetTitle(), u"Calls");
  Engine->GetFont()->SetName(u"Liberation Sans");
  Engine->GetFont()->SetSize(14);
  TJPEGImage Photo;
  // The bitmap from Plain lives only until the end of this statement, so Photo must have taken
  // over its content by then.
  Photo.Assign(Plain(40, 40, clBlue).get());
  TMemoryStream PhotoBytes;
  // Saving leaves the stream at its end and nothing rewinds it, so the second photo appears only
  // if DrawJPEGDirect reads from the start by itself.
  Photo.SaveToStream(&PhotoBytes);

  Engine->BeginDoc();
  Engine->HTMLTextOut(20, 20, u"<B>Bold</B> text");
  Engine->TextOutV(260, 20, u"ABC", true);
  Engine->SetTextAlignment(haLeft);
  Engine->TextOut(20, 60, u"Left");
  Engine->DrawJPEGDirect(qdRect(20, 120, 60, 160), &Photo);
  Engine->DrawJPEGDirect(qdRect(100, 120, 140, 160), 40, 40, &PhotoBytes);
  Engine->EndDoc();

  const QImage Page = DecodeFile(Temp.Path() / "calls1.jpg");
  ASSERT_EQ(Page.width(), 300);
  // The right and bottom limits are exclusive. The blue of the photos has a grey of about 39 and
  // would count as ink too, so the windows below end at row 90, above the photos at row 120.
  const auto InkIn = [&](int Left, int Top, int Right, int Bottom) {
    return !qdtest::FindPixels(Page, [=](int X, int Y, QRgb P) {
              return X >= Left && X < Right && Y >= Top && Y < Bottom && qGray(P) < 100;
            }).Empty();
  };
  EXPECT_TRUE(InkIn(20, 20, 200, 50));   // the tagged line
  EXPECT_TRUE(InkIn(255, 20, 290, 40));  // the first letter of the vertical text ...
  EXPECT_TRUE(InkIn(255, 60, 290, 90));  // ... and the last one below it
  EXPECT_TRUE(InkIn(20, 60, 100, 90));
  // The window lies 4 pixels inside the photo's rectangle, away from edges that the compression
  // blurs.
  EXPECT_GT(ShareNear(Page, 24, 124, 56, 156, qRgb(0, 0, 255), 40), 0.95);
  EXPECT_GT(ShareNear(Page, 104, 124, 136, 156, qRgb(0, 0, 255), 40), 0.95);
}
