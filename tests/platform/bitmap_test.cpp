/*
 * Tests bitmaps from sizing and pixel formats through BMP streams, copying and transparency to
 * drawing on other bitmaps, memory contexts and metafiles. Most tests paint known colours through
 * the canvas, put the bitmap through one operation and read single pixels back. The format tests
 * share a row of probe colours and a predicate that tells whether a format can hold a colour.
 * Tests that write a stream and load it again must first set its position back to 0. Where a load
 * or resize is refused, the tests also check that the old bitmap survives.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <cstring>
#include <set>

#include <qd/dib.h>
#include <qd/graphics.h>
#include <qd/metafile.h>
#include <qd/screendc.h>
#include <qd/sysutils.h>
#include "zerostream.h"

namespace {

// Colours off every palette and channel grid, to see what each pixel format makes of them.
const TColor Probes[] = {static_cast<TColor>(RGB(250, 20, 20)), static_cast<TColor>(RGB(18, 200, 97)),
                         static_cast<TColor>(RGB(100, 100, 100)), static_cast<TColor>(RGB(250, 250, 10)),
                         static_cast<TColor>(RGB(3, 7, 130)), clWhite, clBlack};

// RGBQUAD stores blue first and COLORREF keeps red in the low byte, so the entries are rebuilt
// with RGB to be comparable with canvas pixels.
std::set<COLORREF> PaletteColors(Word BitCount) {
  std::set<COLORREF> Colors;
  for (const RGBQUAD& Q : StandardPalette(BitCount)) Colors.insert(RGB(Q.rgbRed, Q.rgbGreen, Q.rgbBlue));
  return Colors;
}

// A colour fits the channel widths exactly when quantizing it changes nothing.
bool OnChannelGrid(COLORREF C, int RedBits, int GreenBits, int BlueBits) {
  const QRgb Q = qRgb(GetRValue(C), GetGValue(C), GetBValue(C));
  return QuantizeRgb(Q, RedBits, GreenBits, BlueBits) == Q;
}

// The rule each format must meet: black or white for 1 bit, a member of the standard palette for 4
// and 8 bits, and the channel grid for 15 and 16 bits, where green has 5 and 6 bits. The other
// formats hold any colour.
bool Holds(TPixelFormat Format, COLORREF C) {
  switch (Format) {
    case pf1bit: return C == 0 || C == 0xFFFFFF;
    case pf4bit: return PaletteColors(4).count(C) == 1;
    case pf8bit: return PaletteColors(8).count(C) == 1;
    case pf15bit: return OnChannelGrid(C, 5, 5, 5);
    case pf16bit: return OnChannelGrid(C, 5, 6, 5);
    default: return true;
  }
}

const TPixelFormat AllFormats[] = {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};

// A bitmap with one probe colour a column, drawn through its canvas.
void PaintProbes(TBitmap& Bitmap) {
  Bitmap.SetSize(static_cast<int32_t>(std::size(Probes)), 3);
  for (size_t I = 0; I < std::size(Probes); ++I) {
    Bitmap.GetCanvas()->GetBrush()->SetColor(Probes[I]);
    Bitmap.GetCanvas()->FillRect(Rect(static_cast<LONG>(I), 0, static_cast<LONG>(I) + 1, 3));
  }
}

TColor PixelOf(TBitmap& Bitmap, int X, int Y) { return Bitmap.GetCanvas()->GetPixels(X, Y); }

// Leaves the canvas brush set to the colour; a caller that fills again must set its own.
void FillWith(TBitmap& Bitmap, TColor Color) {
  Bitmap.GetCanvas()->GetBrush()->SetColor(Color);
  Bitmap.GetCanvas()->FillRect(Rect(0, 0, Bitmap.GetWidth(), Bitmap.GetHeight()));
}

}  // namespace

// One side alone leaves the bitmap empty; it needs both. Growing keeps the old pixels and makes
// the new ones white.
TEST(TBitmap, StartsEmptyAndGrowsWhite) {
  TBitmap Bitmap;
  EXPECT_TRUE(Bitmap.GetEmpty());
  EXPECT_EQ(Bitmap.GetWidth(), 0);
  EXPECT_EQ(Bitmap.GetPixelFormat(), pfDevice);
  Bitmap.SetWidth(4);
  EXPECT_TRUE(Bitmap.GetEmpty());
  Bitmap.SetHeight(3);
  EXPECT_FALSE(Bitmap.GetEmpty());
  EXPECT_EQ(Bitmap.GetWidth(), 4);
  EXPECT_EQ(Bitmap.GetHeight(), 3);
  EXPECT_EQ(PixelOf(Bitmap, 3, 2), clWhite);
  Bitmap.GetCanvas()->SetPixels(0, 0, clRed);
  Bitmap.SetSize(6, 6);
  EXPECT_EQ(PixelOf(Bitmap, 0, 0), clRed);
  EXPECT_EQ(PixelOf(Bitmap, 5, 5), clWhite);
  // 2^20 by 2^20 is 2^40 pixels. The request must fail with an exception before the old size is
  // touched, so the width is still 6.
  EXPECT_THROW(Bitmap.SetSize(1 << 20, 1 << 20), EOutOfResources);
  EXPECT_EQ(Bitmap.GetWidth(), 6);
}

TEST(TBitmap, EveryPixelFormatHoldsOnlyItsColours) {
  for (TPixelFormat Format : AllFormats) {
    SCOPED_TRACE(Format);
    // Drawn after the format is set...
    TBitmap Drawn;
    Drawn.SetPixelFormat(Format);
    PaintProbes(Drawn);
    // ...and converted when the format is set after drawing.
    TBitmap Converted;
    PaintProbes(Converted);
    Converted.SetPixelFormat(Format);
    for (size_t I = 0; I < std::size(Probes); ++I) {
      const COLORREF A = static_cast<COLORREF>(PixelOf(Drawn, static_cast<int>(I), 1));
      const COLORREF B = static_cast<COLORREF>(PixelOf(Converted, static_cast<int>(I), 1));
      EXPECT_TRUE(Holds(Format, A)) << std::hex << A;
      // Setting the format before or after painting must reduce the colours in the same way.
      EXPECT_EQ(A, B);
      if (Format == pf24bit || Format == pf32bit || Format == pfDevice)
        EXPECT_EQ(A, static_cast<COLORREF>(Probes[I]));
      // The image behind the canvas must agree with what the canvas reports. Its pixels have red
      // in the high byte and may carry alpha, so the colour is rebuilt with qRgb and the top byte
      // masked off on both sides.
      EXPECT_EQ(Drawn.Image().pixel(static_cast<int>(I), 2) & 0xFFFFFF,
                qRgb(GetRValue(A), GetGValue(A), GetBValue(A)) & 0xFFFFFF);
    }
  }
}

// Each probe goes to the closest of the 16 colours: 100 grey is 28 from clGray (128) and 92 from
// silver (192), and (3, 7, 130) is next to navy (0, 0, 128).
TEST(TBitmap, ReducedColoursAreTheNearestOnes) {
  TBitmap Bitmap;
  PaintProbes(Bitmap);
  Bitmap.SetPixelFormat(pf4bit);
  EXPECT_EQ(PixelOf(Bitmap, 0, 0), clRed);     // (250, 20, 20)
  EXPECT_EQ(PixelOf(Bitmap, 2, 0), clGray);    // (100, 100, 100)
  EXPECT_EQ(PixelOf(Bitmap, 3, 0), clYellow);  // (250, 250, 10)
  EXPECT_EQ(PixelOf(Bitmap, 4, 0), clNavy);    // (3, 7, 130)
}

TEST(TBitmap, MonochromeIsBlackAndWhite) {
  TBitmap Bitmap;
  PaintProbes(Bitmap);
  Bitmap.SetMonochrome(true);
  EXPECT_TRUE(Bitmap.GetMonochrome());
  EXPECT_EQ(Bitmap.GetPixelFormat(), pf1bit);
  EXPECT_EQ(PixelOf(Bitmap, 0, 0), clBlack);  // red is darker than it is light
  EXPECT_EQ(PixelOf(Bitmap, 3, 0), clWhite);  // yellow
  // Turning monochrome off selects pfDevice.
  Bitmap.SetMonochrome(false);
  EXPECT_FALSE(Bitmap.GetMonochrome());
  EXPECT_EQ(Bitmap.GetPixelFormat(), pfDevice);
  EXPECT_THROW(Bitmap.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(TBitmap, BmpStreamsKeepSizeFormatAndColours) {
  for (TPixelFormat Format : AllFormats) {
    SCOPED_TRACE(Format);
    TBitmap Source;
    Source.SetPixelFormat(Format);
    PaintProbes(Source);
    TMemoryStream Stream;
    Source.SaveToStream(&Stream);
    Stream.SetPosition(0);
    Word BitCount = 0;
    std::u16string Error;
    // The file is decoded straight from the stream's memory, which leaves the position at 0 for
    // LoadFromStream below.
    ASSERT_FALSE(DecodeBmpFile(Stream.GetMemory(), Stream.GetSize(), Error, &BitCount).isNull());
    // Indexed by the value of the format, so the entries must follow the order of TPixelFormat. 15
    // and 16 bits must be told apart after decoding, and a device bitmap is written with 32 bits,
    // which is why it loads as pf32bit.
    const Word Expected[] = {32, 1, 4, 8, 15, 16, 24, 32};
    EXPECT_EQ(BitCount, Expected[Format]);

    TBitmap Loaded;
    Loaded.LoadFromStream(&Stream);
    EXPECT_EQ(Loaded.GetPixelFormat(), Format == pfDevice ? pf32bit : Format);
    ASSERT_EQ(Loaded.GetWidth(), Source.GetWidth());
    ASSERT_EQ(Loaded.GetHeight(), Source.GetHeight());
    for (int Y = 0; Y < Source.GetHeight(); ++Y)
      for (int X = 0; X < Source.GetWidth(); ++X) ASSERT_EQ(PixelOf(Loaded, X, Y), PixelOf(Source, X, Y));
  }
}

// An empty bitmap writes no bytes at all, and loading from a stream without bytes is no error: it
// empties the 5 x 5 bitmap.
TEST(TBitmap, EmptyBitmapsAndEmptyStreams) {
  TBitmap Empty;
  TMemoryStream Stream;
  Empty.SaveToStream(&Stream);
  EXPECT_EQ(Stream.GetSize(), 0);
  TBitmap Loaded(5, 5);
  Loaded.LoadFromStream(&Stream);
  EXPECT_TRUE(Loaded.GetEmpty());
}

TEST(TBitmap, MalformedBmpStreamsAreRefusedAndTheBitmapKept) {
  TBitmap Source(5, 3);
  Source.SetPixelFormat(pf8bit);
  TMemoryStream Good;
  Source.SaveToStream(&Good);
  const std::vector<Byte> File(Good.GetMemory(), Good.GetMemory() + Good.GetSize());
  // Overwrites four bytes of a copy of the good file, so each case differs from a loadable file in
  // one place. In a BMP file the pixel offset is at 10, the header size at 14, the width at 18,
  // the height at 22, the bit count at 28 and the colour count at 46. The count of 257 is one more
  // than 8 bits can index.
  auto With = [&](size_t At, uint32_t Value) {
    std::vector<Byte> F = File;
    std::memcpy(F.data() + At, &Value, 4);
    return F;
  };
  const struct Case {
    const char* Name;
    std::vector<Byte> Data;
  } Cases[] = {
      {"truncated pixels", std::vector<Byte>(File.begin(), File.end() - 1)},
      {"truncated header", std::vector<Byte>(File.begin(), File.begin() + 20)},
      {"pixel offset beyond the end", With(10, static_cast<uint32_t>(File.size()) + 10)},
      {"pixel offset inside the header", With(10, 30)},
      {"header size beyond the data", With(14, 5000)},
      {"huge width", With(18, 0x40000000)},
      {"huge height", With(22, 0x7FFFFFFF)},
      {"bit count 7", With(28, 7)},
      {"colour count beyond the bit count", With(46, 257)},
  };
  for (const Case& C : Cases) {
    TBitmap Bitmap(2, 2);
    // The red pixel marks the old contents; finding it afterwards shows that the failed load
    // replaced neither size nor pixels.
    Bitmap.GetCanvas()->SetPixels(1, 1, clRed);
    TMemoryStream Stream;
    Stream.WriteBuffer(C.Data.data(), static_cast<int64_t>(C.Data.size()));
    Stream.SetPosition(0);
    try {
      Bitmap.LoadFromStream(&Stream);
      ADD_FAILURE() << C.Name << ": no exception";
    } catch (const EInvalidGraphic& E) {
      // Only the beginning of the message is compared, so the text after it may differ from case
      // to case.
      EXPECT_EQ(E.Message().rfind(u"Bitmap image is not valid", 0), 0u) << C.Name;
    }
    EXPECT_EQ(Bitmap.GetWidth(), 2) << C.Name;
    EXPECT_EQ(PixelOf(Bitmap, 1, 1), clRed) << C.Name;
  }
}

// A BMP file is read with the end in sight: a device that holds no bitmap is refused from its
// first two bytes, and a file from a pipe, which has no size to read by, loads to its end.
TEST(TBitmap, BmpFilesFromDevicesAndPipes) {
  TBitmap Bitmap(2, 2);
  EXPECT_THROW(Bitmap.LoadFromFile(u"/dev/zero"), EInvalidGraphic);
  EXPECT_EQ(Bitmap.GetWidth(), 2);

  QImage Picture(7, 3, QImage::Format_RGB32);
  Picture.fill(qRgb(20, 140, 230));
  Picture.setPixel(6, 2, qRgb(250, 10, 0));
  QByteArray File;
  QBuffer Buffer(&File);
  // Qt writes this file, so the loader is tried on a BMP that the library's own encoder did not
  // produce.
  ASSERT_TRUE(Buffer.open(QIODevice::WriteOnly) && Picture.save(&Buffer, "BMP"));
  qdtest::TZeroStream Pipe(std::vector<Byte>(File.begin(), File.end()), File.size(), false);
  Bitmap.LoadFromStream(&Pipe);
  ASSERT_EQ(Bitmap.GetWidth(), 7);
  // TColor has blue in the high byte and red in the low one: (20, 140, 230) is 14, 8C, E6 in hex
  // and reads 0xE68C14.
  EXPECT_EQ(PixelOf(Bitmap, 0, 0), TColor(0xE68C14));
  EXPECT_EQ(PixelOf(Bitmap, 6, 2), TColor(0x00000AFA));
}

// RGBQUAD lists blue, green, red, so {0, 0, 255, 0} is red and {255, 0, 0, 0} is blue. The table
// must come from the file; the standard 1-bit palette of black and white would lose both colours.
TEST(TBitmap, LoadsTheColourTableOfAFile) {
  // A 1-bit file whose two colours are red and blue.
  const std::vector<RGBQUAD> RedBlue = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 0, 0, 0}};
  QImage Image(2, 1, QImage::Format_RGB32);
  Image.setPixel(0, 0, qRgb(255, 0, 0));
  Image.setPixel(1, 0, qRgb(0, 0, 255));
  const std::vector<Byte> File = EncodeBmpFile(Image, 1, RedBlue);
  TMemoryStream Stream;
  Stream.WriteBuffer(File.data(), static_cast<int64_t>(File.size()));
  Stream.SetPosition(0);
  TBitmap Bitmap;
  Bitmap.LoadFromStream(&Stream);
  EXPECT_EQ(Bitmap.GetPixelFormat(), pf1bit);
  EXPECT_EQ(PixelOf(Bitmap, 0, 0), clRed);
  // Drawing keeps to the file's two colours.
  Bitmap.GetCanvas()->SetPixels(1, 0, clWhite);
  // White is not in the table and is equally far from red and blue. The pixel, blue until now,
  // becomes red, the first entry.
  EXPECT_EQ(PixelOf(Bitmap, 1, 0), clRed);
}

TEST(TBitmap, AssignCopiesPixelsFormatAndTransparency) {
  TBitmap Source;
  Source.SetPixelFormat(pf8bit);
  PaintProbes(Source);
  Source.SetTransparent(true);
  Source.SetTransparentColor(clBlack);
  TBitmap Copy;
  Copy.Assign(&Source);
  EXPECT_EQ(Copy.GetPixelFormat(), pf8bit);
  EXPECT_TRUE(Copy.GetTransparent());
  EXPECT_EQ(Copy.GetTransparentColor(), clBlack);
  // Source never set a mode: giving it a transparent colour made it tmFixed, and the copy takes
  // that over.
  EXPECT_EQ(Copy.GetTransparentMode(), tmFixed);
  EXPECT_EQ(PixelOf(Copy, 1, 1), PixelOf(Source, 1, 1));
  // Drawing on the source after Assign must not show in the copy.
  Source.GetCanvas()->SetPixels(1, 1, clBlue);
  EXPECT_NE(PixelOf(Copy, 1, 1), clBlue);
  // NewEmpty hands over a new object that the caller must delete, hence the unique_ptr.
  std::unique_ptr<TGraphic> Fresh(Copy.NewEmpty());
  EXPECT_STREQ(Fresh->ClassName(), "TBitmap");
  EXPECT_TRUE(Fresh->GetEmpty());
}

// In tmAuto the transparent colour is read from the bottom-left pixel. Setting a colour switches
// to tmFixed, and going back to tmAuto reads the pixel again.
TEST(TBitmap, TransparentColourModes) {
  TBitmap Bitmap(3, 3);
  Bitmap.GetCanvas()->SetPixels(0, 2, clLime);  // bottom-left
  EXPECT_EQ(Bitmap.GetTransparentMode(), tmAuto);
  EXPECT_EQ(Bitmap.GetTransparentColor(), clLime);
  Bitmap.SetTransparentColor(clRed);
  EXPECT_EQ(Bitmap.GetTransparentMode(), tmFixed);
  EXPECT_EQ(Bitmap.GetTransparentColor(), clRed);
  Bitmap.SetTransparentMode(tmAuto);
  EXPECT_EQ(Bitmap.GetTransparentColor(), clLime);
  Bitmap.SetTransparentMode(tmFixed);
  // Switching to tmFixed by mode alone keeps the colour in force at that moment, lime, and does
  // not bring back the red set earlier.
  EXPECT_EQ(Bitmap.GetTransparentColor(), clLime);
}

TEST(TBitmap, DrawLeavesOutTransparentPixels) {
  TBitmap Picture(4, 4);
  FillWith(Picture, clRed);
  Picture.GetCanvas()->GetBrush()->SetColor(clBlue);
  Picture.GetCanvas()->FillRect(Rect(1, 1, 3, 3));
  Picture.SetTransparent(true);

  TBitmap Page(6, 6);
  FillWith(Page, clLime);
  // The picture is a red 4 x 4 square with a blue 2 x 2 centre. Drawn at (1, 1), its corners fall
  // on page pixels (1, 1) and (4, 4), which stay lime, and its centre covers (2, 2) to (3, 3).
  Page.GetCanvas()->Draw(1, 1, &Picture);  // red, the bottom-left colour, is left out
  EXPECT_EQ(PixelOf(Page, 1, 1), clLime);
  EXPECT_EQ(PixelOf(Page, 2, 2), clBlue);
  EXPECT_EQ(PixelOf(Page, 3, 3), clBlue);
  EXPECT_EQ(PixelOf(Page, 4, 4), clLime);

  Picture.SetTransparentColor(clBlue);
  FillWith(Page, clLime);
  Page.GetCanvas()->StretchDraw(Rect(0, 0, 6, 6), &Picture);
  EXPECT_EQ(PixelOf(Page, 0, 0), clRed);
  // Stretched from 4 to 6 pixels, page pixel (3, 3) comes from the blue centre, which is now the
  // transparent colour, so the lime shows through.
  EXPECT_EQ(PixelOf(Page, 3, 3), clLime);

  Picture.SetTransparent(false);
  Page.GetCanvas()->Draw(0, 0, &Picture);
  // This pixel was left lime by the stretched drawing; with transparency off the blue centre
  // covers it.
  EXPECT_EQ(PixelOf(Page, 2, 2), clBlue);
}

TEST(TBitmap, DrawUsesTheCanvasCopyModeAndStretches) {
  TBitmap Picture(2, 2);
  FillWith(Picture, clFuchsia);
  Picture.GetCanvas()->SetPixels(1, 1, clAqua);
  TBitmap Page(10, 10);
  FillWith(Page, clYellow);
  Page.GetCanvas()->SetCopyMode(SRCAND);
  // Each picture pixel becomes a 5 x 5 block, so (7, 7) falls in the aqua one and (2, 2) and (7,
  // 2) in fuchsia ones. SRCAND combines channel by channel: (255, 255, 0) AND (255, 0, 255) leaves
  // (255, 0, 0).
  Page.GetCanvas()->StretchDraw(Rect(0, 0, 10, 10), &Picture);
  EXPECT_EQ(PixelOf(Page, 2, 2), clRed);    // yellow AND fuchsia
  EXPECT_EQ(PixelOf(Page, 7, 7), clLime);   // yellow AND aqua
  EXPECT_EQ(PixelOf(Page, 7, 2), clRed);
}

TEST(TBitmap, HandleSharesThePixelsWithMemoryContexts) {
  TBitmap Bitmap(4, 4);
  HDC Memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(Memory, nullptr);
  HGDIOBJ Old = SelectObject(Memory, Bitmap.GetHandle());
  SetPixel(Memory, 2, 1, RGB(255, 0, 0));
  // The old object goes back in before the context is deleted, so that the bitmap's handle is no
  // longer selected in it.
  SelectObject(Memory, Old);
  DeleteDC(Memory);
  EXPECT_EQ(PixelOf(Bitmap, 2, 1), clRed);
}

namespace {

// Called for each record of the metafile; Data carries the address of the caller's counter.
// Returning 0 would end the enumeration early.
int CountStretchDibRecords(HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, intptr_t Data) {
  constexpr DWORD EMR_STRETCHDIBITS = 81;
  if (Record->iType == EMR_STRETCHDIBITS) ++*reinterpret_cast<int*>(Data);
  return 1;
}

}  // namespace

TEST(TBitmap, DrawOnAMetafileCanvasIsRecordedAndPlaysBack) {
  TBitmap Picture(4, 4);
  Picture.SetPixelFormat(pf8bit);
  FillWith(Picture, clRed);
  Picture.GetCanvas()->SetPixels(0, 0, clBlue);
  TBitmap Cutout;
  Cutout.Assign(&Picture);
  Cutout.SetTransparent(true);  // red, the bottom-left colour, is left out

  TMetafile Metafile;
  Metafile.SetWidth(20);
  Metafile.SetHeight(20);
  {
    // The canvas lives in a block of its own because destroying it completes the recording; the
    // metafile's handle is used only after that.
    TMetafileCanvas Canvas(&Metafile, nullptr);
    Canvas.GetBrush()->SetColor(clLime);
    Canvas.FillRect(Rect(0, 0, 20, 20));
    Canvas.Draw(2, 2, &Picture);
    Canvas.Draw(12, 12, &Cutout);
  }
  int Records = 0;
  EnumEnhMetaFile(nullptr, Metafile.GetHandle(), CountStretchDibRecords, reinterpret_cast<intptr_t>(&Records), nullptr);
  EXPECT_EQ(Records, 3);  // one for the opaque picture, mask and picture for the transparent one

  TBitmap Page(20, 20);
  // Played back at the recorded size of 20 x 20, so recorded coordinates can be checked directly.
  Page.GetCanvas()->StretchDraw(Rect(0, 0, 20, 20), &Metafile);
  EXPECT_EQ(PixelOf(Page, 2, 2), clBlue);
  EXPECT_EQ(PixelOf(Page, 4, 4), clRed);
  EXPECT_EQ(PixelOf(Page, 12, 12), clBlue);
  // Inside the transparent picture but on a red pixel, so the lime background must survive; (8, 8)
  // below lies outside both pictures.
  EXPECT_EQ(PixelOf(Page, 14, 14), clLime);
  EXPECT_EQ(PixelOf(Page, 8, 8), clLime);
}
