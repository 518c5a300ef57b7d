// Bitmap records of the metafile import: the bitmap file made from a DIB, images placed by
// their records, raster operations at one place, banded bitmaps and pattern fills.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <qd/screendc.h>
#include "metafile_render_testing.h"
#include "pictures.h"

namespace {

// A 24-bit DIB of Width x Height whose pixel (X, Y) from the top has the colour Pixel gives
// ($00RRGGBB).
struct TDib {
  BITMAPINFOHEADER Header;
  std::vector<Byte> Bits;
  TDib(int Width, int Height, const std::function<uint32_t(int, int)>& Pixel) {
    Header.biWidth = Width;
    Header.biHeight = Height;
    Header.biBitCount = 24;
    // Each row is padded to a multiple of four bytes, as the DIB format demands: 6 pixels take 18
    // bytes and a stride of 20, 4 pixels take 12 and need no padding.
    const int Stride = (Width * 3 + 3) & ~3;
    Bits.assign(size_t(Stride) * Height, 0);
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X) {
        const uint32_t C = Pixel(X, Y);
        // The height is positive, so rows are stored bottom up: in a 4 x 3 picture the top row, Y
        // = 0, starts at byte (3 - 1 - 0) * 12 = 24.
        Byte* P = &Bits[size_t(Height - 1 - Y) * Stride + X * 3];
        // A 24-bit pixel is stored blue, green, red, so the low byte of $00RRGGBB goes first.
        P[0] = C & 0xFF;
        P[1] = (C >> 8) & 0xFF;
        P[2] = (C >> 16) & 0xFF;
      }
    // The size counts the row padding too.
    Header.biSizeImage = static_cast<DWORD>(Bits.size());
  }
  // The parts point into this object without copying, so the TDib has to stay alive, and Bits
  // unchanged, while a part is in use.
  TEmfWriter::TPart InfoPart() const { return {&Header, sizeof(Header)}; }
  TEmfWriter::TPart BitsPart() const { return {Bits.data(), Bits.size()}; }
};

// Drops the alpha byte, so that a pixel compares equal to the $00RRGGBB value given to TDib.
uint32_t Rgb(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }

// A transfer record of type T that puts Dib at (X, Y) in Width x Height pixels through Rop;
// without WithBits the record carries no bitmap.
template <TEmrType T>
typename TEmrFixed<T>::Type Transfer(const TDib& Dib, LONG X, LONG Y, LONG Width, LONG Height,
                                     DWORD Rop, bool WithBits = true) {
  // Fields not assigned below keep what the empty braces give them. That covers the source origin
  // and, without WithBits, the offsets and sizes of the bitmap.
  typename TEmrFixed<T>::Type F{};
  // Bounds include their last pixel, hence the - 1: a 4 x 3 transfer at (5, 7) has the bounds 5,
  // 7, 8, 9. This holds for positive sizes in page pixels; a caller with a negative height or a
  // mapping has to set Bounds itself.
  F.Bounds = RECT{X, Y, X + Width - 1, Y + Height - 1};
  F.XDest = X;
  F.YDest = Y;
  F.CxDest = Width;
  F.CyDest = Height;
  F.Rop = Rop;
  // Not all the record types have a source size. F has a dependent type, so for a record without
  // CxSrc the branch is dropped instead of failing to compile.
  if constexpr (requires { F.CxSrc; }) {
    F.CxSrc = Dib.Header.biWidth;
    F.CySrc = Dib.Header.biHeight;
  }
  if (WithBits) {
    // The header comes first after the fixed record and the pixels follow it, so the offset of the
    // bits takes the header's size as the part before it. The parts handed to Add must come in
    // this same order.
    F.OffBmiSrc = TEmfWriter::PartOffset<T>();
    F.CbBmiSrc = sizeof(BITMAPINFOHEADER);
    F.OffBitsSrc = TEmfWriter::PartOffset<T>({sizeof(BITMAPINFOHEADER)});
    F.CbBitsSrc = static_cast<DWORD>(Dib.Bits.size());
  }
  return F;
}

// Source and destination have the same size, so nothing is scaled. The name is shared with the GDI
// function called further down; the compiler tells the two apart by their arguments.
TEmrStretchBlt StretchBlt(const TDib& Dib, LONG X, LONG Y, DWORD Rop) {
  return Transfer<EMR_STRETCHBLT>(Dib, X, Y, Dib.Header.biWidth, Dib.Header.biHeight, Rop);
}

// A metafile of one transfer record of type T, with Dib as its bitmap when WithBits.
template <TEmrType T>
std::unique_ptr<TMetafile> TransferMetafile(const TDib& Dib, LONG X, LONG Y, LONG Width,
                                            LONG Height, bool WithBits) {
  // WithBits has to steer both the record and the parts added after it, or the record would point
  // at data that does not follow it. The signature is the same for each record type, which lets
  // tests keep the instances in a table of TMakeTransfer pointers.
  const auto F = Transfer<T>(Dib, X, Y, Width, Height, SRCCOPY, WithBits);
  if (!WithBits) return TEmfBuilder().Add<T>(F).Finish();
  return TEmfBuilder().Add<T>(F, {Dib.InfoPart(), Dib.BitsPart()}).Finish();
}
using TMakeTransfer = std::unique_ptr<TMetafile>(const TDib& Dib, LONG X, LONG Y, LONG Width,
                                                 LONG Height, bool WithBits);

// Makes one band of a taller bitmap: the whole of Dib, at its own size, at the left edge with its
// top at Top. StartScan is the number of the band's first scan line within the whole, and the
// band's height gives the number of lines.
TEmrSetDIBitsToDevice Band(const TDib& Dib, LONG Top, DWORD StartScan) {
  TEmrSetDIBitsToDevice F{};
  F.Bounds = RECT{0, Top, Dib.Header.biWidth - 1, Top + Dib.Header.biHeight - 1};
  F.YDest = Top;
  F.CxSrc = Dib.Header.biWidth;
  F.CySrc = Dib.Header.biHeight;
  F.OffBmiSrc = TEmfWriter::PartOffset<EMR_SETDIBITSTODEVICE>();
  F.CbBmiSrc = sizeof(BITMAPINFOHEADER);
  F.OffBitsSrc = TEmfWriter::PartOffset<EMR_SETDIBITSTODEVICE>({sizeof(BITMAPINFOHEADER)});
  F.CbBitsSrc = static_cast<DWORD>(Dib.Bits.size());
  F.StartScan = StartScan;
  F.NumScans = static_cast<DWORD>(Dib.Header.biHeight);
  return F;
}

// Makes the record that creates a pattern brush as object Index; a later select record must name
// the same index to use it. The header and the bits have to be added behind the record in that
// order.
TEmrCreateDibBrush PatternBrush(DWORD Index, const TDib& Dib) {
  TEmrCreateDibBrush F{};
  F.Index = Index;
  F.OffBmi = TEmfWriter::PartOffset<EMR_CREATEDIBPATTERNBRUSHPT>();
  F.CbBmi = sizeof(BITMAPINFOHEADER);
  F.OffBits = TEmfWriter::PartOffset<EMR_CREATEDIBPATTERNBRUSHPT>({sizeof(BITMAPINFOHEADER)});
  F.CbBits = static_cast<DWORD>(Dib.Bits.size());
  return F;
}

}  // namespace

TEST(MetafileBitmaps, FourBitDibGetsAColourTableOfSixteenEntries) {
  BITMAPINFOHEADER Header;
  Header.biWidth = 2;
  Header.biHeight = 2;
  Header.biBitCount = 4;
  // Room for the 40-byte header and 16 colours of four bytes each; the zero fill leaves the
  // entries black until one is changed.
  std::vector<Byte> Info(sizeof(Header) + 64, 0);
  std::memcpy(Info.data(), &Header, sizeof(Header));
  // A colour entry is stored blue, green, red, reserved, so its red byte is number 2: 40 + 4 + 2 =
  // 46 in the block.
  Info[sizeof(Header) + 4 * 1 + 2] = 0xFF;  // entry 1 is red
  // Two rows of two 4-bit pixels, each row padded to four bytes, the bottom row first and the left
  // pixel in the high half of its byte. 0x10 gives the bottom row the indices 1, 0 and 0x01 gives
  // the top row 0, 1.
  const Byte Bits[8] = {0x10, 0, 0, 0, 0x01, 0, 0, 0};
  TEmfDib Dib;
  Dib.Info = Info.data();
  Dib.InfoSize = Info.size();
  Dib.Bits = Bits;
  Dib.BitsSize = sizeof(Bits);
  TMemoryStream Stream;
  TqdMetafileProcessor::CreateBitmap(Stream, Header, Dib);
  // File header, info header, colour table and bits: 126 bytes in all.
  ASSERT_EQ(Stream.GetSize(), 14 + 40 + 64 + 8);
  const Byte* File = Stream.GetMemory();
  EXPECT_EQ(File[0], 'B');
  EXPECT_EQ(File[1], 'M');
  DWORD FileSize, BitsOffset;
  // The two fields sit at offsets 2 and 10 of the file header, which are not aligned for a DWORD,
  // so they are copied out instead of being read through a cast pointer.
  std::memcpy(&FileSize, File + 2, 4);
  std::memcpy(&BitsOffset, File + 10, 4);
  EXPECT_EQ(FileSize, 14u + 40 + 64 + 8);
  EXPECT_EQ(BitsOffset, 14u + 40 + 64);
  TBitmap Bitmap;
  Bitmap.LoadFromStream(&Stream);
  // Row 1 is the bottom row, stored first: index 1 on its left is red, index 0 on its right is
  // black. Rows or half bytes taken in the wrong order would swap the two.
  EXPECT_EQ(Rgb(Bitmap.Image(), 0, 1), 0xFF0000u);
  EXPECT_EQ(Rgb(Bitmap.Image(), 1, 1), 0x000000u);
}

TEST(MetafileBitmaps, ColourTableClaimingMoreThanTheBlockIsPaddedWithBlack) {
  BITMAPINFOHEADER Header;
  Header.biWidth = 1;
  Header.biHeight = 1;
  Header.biBitCount = 8;
  // One pixel with index 200, padded to a full row of four bytes; the record supplies no colour
  // for that index.
  const Byte Bits[4] = {200, 0, 0, 0};
  TEmfDib Dib;
  Dib.Info = reinterpret_cast<const Byte*>(&Header);
  Dib.InfoSize = sizeof(Header);  // no colour table at all in the record
  Dib.Bits = Bits;
  Dib.BitsSize = sizeof(Bits);
  TMemoryStream Stream;
  TqdMetafileProcessor::CreateBitmap(Stream, Header, Dib);
  // An 8-bit bitmap has 256 colours of four bytes, so 1024 bytes of table stand between header and
  // bits although the record brought none.
  EXPECT_EQ(Stream.GetSize(), 14 + 40 + 1024 + 4);
}

TEST(MetafileBitmaps, StretchedDibAtItsOwnSizeIsOneImage) {
  // A single red pixel in the top left corner marks the orientation: a flipped or mirrored import
  // would move it.
  const TDib Dib(4, 3, [](int X, int Y) { return X == 0 && Y == 0 ? 0xFF0000u : 0x00FF00u; });
  const TEmrStretchDIBits F = Transfer<EMR_STRETCHDIBITS>(Dib, 5, 7, 4, 3, SRCCOPY);
  TImportEngine Engine;
  Engine.ProcessMetafile(
      100, 200,
      TEmfBuilder().Add<EMR_STRETCHDIBITS>(F, {Dib.InfoPart(), Dib.BitsPart()}).Finish().get());
  auto Images = Engine.ItemsOf<TqdImageItem>();
  // The count is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(Images.size(), 1u);
  TqdImageItem* Item = Images[0];
  // The item's place is the metafile's origin plus the record's destination: 100 + 5 and 200 + 7.
  EXPECT_DOUBLE_EQ(Item->GetX(), 105);
  EXPECT_DOUBLE_EQ(Item->GetY(), 207);
  EXPECT_DOUBLE_EQ(Item->GetWidth(), 4);
  EXPECT_DOUBLE_EQ(Item->GetHeight(), 3);
  EXPECT_TRUE(Item->GetSettings()->GetStretch());
  // The item carries an index, not the bitmap; the pixels are looked up among the engine's
  // resources.
  TBitmap* Picture = Engine.ResourceBitmap(Item->GetIndexNo());
  ASSERT_NE(Picture, nullptr);
  ASSERT_EQ(Picture->GetWidth(), 4);
  ASSERT_EQ(Picture->GetHeight(), 3);
  EXPECT_EQ(Rgb(Picture->Image(), 0, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(Picture->Image(), 3, 2), 0x00FF00u);
}

TEST(MetafileBitmaps, EachTransferRecordPlacesItsBitmapAtItsDestination) {
  const TDib Dib(4, 3, [](int X, int Y) { return X == 0 && Y == 0 ? 0xFF0000u : 0x0000FFu; });
  const struct {
    const char* Record;
    TMakeTransfer* Make;
    bool Stretches;  // whether the record has a source size to stretch from
  } Cases[] = {
      {"BitBlt", TransferMetafile<EMR_BITBLT>, false},
      {"StretchBlt", TransferMetafile<EMR_STRETCHBLT>, true},
      {"MaskBlt", TransferMetafile<EMR_MASKBLT>, false},
      {"StretchDIBits", TransferMetafile<EMR_STRETCHDIBITS>, true},
  };
  for (const auto& Case : Cases)
    for (const LONG Scale : {1, 2}) {
      // A record without a source size copies pixel for pixel, so a destination twice as large
      // would not mean a doubled picture.
      if (Scale != 1 && !Case.Stretches) continue;
      SCOPED_TRACE(std::string(Case.Record) + " at scale " + std::to_string(Scale));
      TImportEngine Engine;
      Engine.ProcessMetafile(100, 200, Case.Make(Dib, 5, 7, 4 * Scale, 3 * Scale, true).get());
      auto Images = Engine.ItemsOf<TqdImageItem>();
      ASSERT_EQ(Images.size(), 1u);
      EXPECT_DOUBLE_EQ(Images[0]->GetX(), 105);
      EXPECT_DOUBLE_EQ(Images[0]->GetY(), 207);
      // At scale 2 the item measures 8 x 6 while the stored picture, checked below, keeps its 4 x
      // 3 pixels: the enlargement lies in the item, not in resampled pixels.
      EXPECT_DOUBLE_EQ(Images[0]->GetWidth(), 4 * Scale);
      EXPECT_DOUBLE_EQ(Images[0]->GetHeight(), 3 * Scale);
      TBitmap* Picture = Engine.ResourceBitmap(Images[0]->GetIndexNo());
      ASSERT_NE(Picture, nullptr);
      ASSERT_EQ(Picture->GetWidth(), 4);
      ASSERT_EQ(Picture->GetHeight(), 3);
      EXPECT_EQ(Rgb(Picture->Image(), 0, 0), 0xFF0000u);
      EXPECT_EQ(Rgb(Picture->Image(), 3, 2), 0x0000FFu);
    }
}

TEST(MetafileBitmaps, TransferWithoutABitmapBecomesAShapeOverItsBounds) {
  // Just the header's size is used here, for the source size of the records that have one; the
  // pixels never reach a metafile.
  const TDib Dib(4, 3, [](int, int) { return 0u; });
  const struct {
    const char* Record;
    std::unique_ptr<TMetafile> Metafile;
  } Cases[] = {
      {"StretchBlt", TransferMetafile<EMR_STRETCHBLT>(Dib, 5, 7, 4, 3, false)},
      {"MaskBlt", TransferMetafile<EMR_MASKBLT>(Dib, 5, 7, 4, 3, false)},
      {"StretchDIBits", TransferMetafile<EMR_STRETCHDIBITS>(Dib, 5, 7, 4, 3, false)},
  };
  // The cases own their metafiles through unique_ptr and cannot be copied, so the loop has to take
  // them by reference.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Record);
    TImportEngine Engine;
    Engine.ProcessMetafile(100, 200, Case.Metafile.get());
    EXPECT_TRUE(Engine.ItemsOf<TqdImageItem>().empty());
    auto Shapes = Engine.ItemsOf<TqdShapeItem>();
    ASSERT_EQ(Shapes.size(), 1u);
    EXPECT_EQ(Shapes[0]->GetShapeType(), stRectangle);
    // The second corner lies just past the last pixel: 105 + 4 and 207 + 3, where the record's
    // inclusive bounds end at 108 and 209 on the page.
    EXPECT_EQ(Shapes[0]->GetPoints(), (std::vector<TqdPoint>{{105, 207}, {109, 210}}));
  }
}

TEST(MetafileBitmaps, MaskAndImageAtOnePlaceMakeOneItem) {
  // The mask is black where the picture shows; the picture is black elsewhere.
  const TDib Mask(4, 4, [](int X, int) { return X < 2 ? 0x000000u : 0xFFFFFFu; });
  // ANDing the mask blackens the page in the left half and keeps it in the right; ORing this
  // picture then fills the black with blue and adds nothing where the picture is black.
  const TDib Picture(4, 4, [](int X, int) { return X < 2 ? 0x0000FFu : 0x000000u; });
  auto Metafile =
      TEmfBuilder()
          .Add<EMR_STRETCHBLT>(StretchBlt(Mask, 10, 10, SRCAND), {Mask.InfoPart(), Mask.BitsPart()})
          .Add<EMR_STRETCHBLT>(StretchBlt(Picture, 10, 10, SRCPAINT),
                               {Picture.InfoPart(), Picture.BitsPart()})
          .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  auto Images = Engine.ItemsOf<TqdImageItem>();
  ASSERT_EQ(Images.size(), 1u);
  // The second record's reserved entry was given back.
  EXPECT_EQ(Engine.Resources().size(), 1u);
  TBitmap* Combined = Engine.ResourceBitmap(Images[0]->GetIndexNo());
  ASSERT_NE(Combined, nullptr);
  // Worked on white ground: on the left white AND black is black, and OR blue gives blue; on the
  // right white AND white stays white, and OR black leaves it so.
  EXPECT_EQ(Rgb(Combined->Image(), 0, 1), 0x0000FFu);
  EXPECT_EQ(Rgb(Combined->Image(), 3, 1), 0xFFFFFFu);
}

TEST(MetafileBitmaps, BandsOfScanLinesMakeOneBitmap) {
  const TDib Red(6, 10, [](int, int) { return 0xFF0000u; });
  const TDib Green(6, 10, [](int, int) { return 0x00FF00u; });
  auto Metafile = TEmfBuilder()
                      .Add<EMR_SETDIBITSTODEVICE>(Band(Red, 0, 0), {Red.InfoPart(), Red.BitsPart()})
                      .Add<EMR_SETDIBITSTODEVICE>(Band(Green, 10, 10),
                                                  {Green.InfoPart(), Green.BitsPart()})
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  auto Images = Engine.ItemsOf<TqdImageItem>();
  ASSERT_EQ(Images.size(), 1u);
  EXPECT_DOUBLE_EQ(Images[0]->GetHeight(), 20);
  TBitmap* Picture = Engine.ResourceBitmap(Images[0]->GetIndexNo());
  ASSERT_NE(Picture, nullptr);
  ASSERT_EQ(Picture->GetHeight(), 20);
  // The first and last row of each band are probed: rows 9 and 10 meet at the seam, so a gap, an
  // overlap or swapped bands would show in the colours.
  EXPECT_EQ(Rgb(Picture->Image(), 2, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(Picture->Image(), 2, 9), 0xFF0000u);
  EXPECT_EQ(Rgb(Picture->Image(), 2, 10), 0x00FF00u);
  EXPECT_EQ(Rgb(Picture->Image(), 2, 19), 0x00FF00u);
}

TEST(MetafileBitmaps, PatternFillTilesTheRectangleInsideAClip) {
  const TDib Pattern(8, 8, [](int X, int Y) { return (X + Y) % 2 ? 0x000000u : 0xFFFFFFu; });
  // The record has no source bitmap: PATCOPY paints with the selected brush alone.
  TEmrBitBlt Fill{};
  Fill.Bounds = RECT{0, 0, 19, 19};
  Fill.CxDest = 20;
  Fill.CyDest = 20;
  Fill.Rop = PATCOPY;
  auto Metafile = TEmfBuilder()
                      .Add<EMR_CREATEDIBPATTERNBRUSHPT>(PatternBrush(1, Pattern),
                                                        {Pattern.InfoPart(), Pattern.BitsPart()})
                      .Add<EMR_SELECTOBJECT>(TEmrObject{1})
                      .Add<EMR_BITBLT>(Fill)
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  TqdItemList& Items = Engine.Items();
  // Expected in order: the shape, the clip, nine tiles, the item that restores the clip and one
  // closing item, 13 in all. Tiles of 8 need three columns and three rows to cover 20 pixels, as
  // two reach only 16.
  ASSERT_EQ(Items.size(), 1u + 1 + 9 + 1 + 1);
  auto* Shape = dynamic_cast<TqdShapeItem*>(Items[0]);
  ASSERT_NE(Shape, nullptr);
  // The shape must draw no outline, since a pattern fill has none.
  EXPECT_EQ(Shape->GetPen()->GetStyle(), psClear);
  auto* Clip = dynamic_cast<TqdClipItem*>(Items[1]);
  ASSERT_NE(Clip, nullptr);
  EXPECT_EQ(Clip->GetMode(), 1u);
  // Three tiles reach to 24, past the filled 20 x 20, so the clip has to cut off the surplus on
  // the right and at the bottom.
  EXPECT_EQ(Clip->GetRects(0), Rect(0, 0, 20, 20));
  std::vector<TqdPoint> Corners;
  int32_t PatternIndex = -1;
  for (size_t I = 2; I < 11; ++I) {
    auto* Tile = dynamic_cast<TqdImageItem*>(Items[I]);
    ASSERT_NE(Tile, nullptr);
    Corners.push_back(qdPoint(Tile->GetX(), Tile->GetY()));
    EXPECT_DOUBLE_EQ(Tile->GetWidth(), 8);
    // The first tile sets the index and the others must repeat it: the pattern is stored once and
    // shared by the nine tiles.
    if (PatternIndex < 0) PatternIndex = Tile->GetIndexNo();
    EXPECT_EQ(Tile->GetIndexNo(), PatternIndex);
  }
  // Tiles run from left to right, then down, in steps of the pattern's size.
  EXPECT_EQ(Corners, (std::vector<TqdPoint>{{0, 0}, {8, 0}, {16, 0}, {0, 8}, {8, 8}, {16, 8},
                                            {0, 16}, {8, 16}, {16, 16}}));
  ASSERT_NE(Engine.ResourceBitmap(PatternIndex), nullptr);
  EXPECT_EQ(Engine.ResourceBitmap(PatternIndex)->GetWidth(), 8);
  // The clip has to be lifted after the last tile, or it would go on cutting whatever is drawn
  // next.
  auto* Restore = dynamic_cast<TqdClipItem*>(Items[11]);
  ASSERT_NE(Restore, nullptr);
  EXPECT_TRUE(Restore->GetRestore());
}

TEST(MetafileBitmaps, PatternBrushWithoutBitsMakesNoObject) {
  const TDib Pattern(8, 8, [](int, int) { return 0u; });
  // It uses index 1, the same as the solid brush created before it, so an object made from this
  // record would take that brush's place and show in the rectangle's colour.
  TEmrCreateDibBrush Empty = PatternBrush(1, Pattern);
  Empty.CbBits = 0;
  auto Metafile = TEmfBuilder()
                      .Add<EMR_CREATEBRUSHINDIRECT>(TEmrCreateBrush{1, TEmrLogBrush{BS_SOLID, 0xFF, 0}})
                      .Add<EMR_CREATEDIBPATTERNBRUSHPT>(Empty, {Pattern.InfoPart()})
                      .Add<EMR_SELECTOBJECT>(TEmrObject{1})
                      .Add<EMR_RECTANGLE>(TEmrBox{RECT{0, 0, 5, 5}})
                      .Finish();
  TImportEngine Engine;
  Engine.PlayMetafile(Metafile.get());
  // Object 1 is still the solid brush.
  EXPECT_EQ(Engine.ItemsOf<TqdShapeItem>().at(0)->GetBrush()->GetColor(), 0xFF);
}

// A bitmap stamped through the brush: a raster operation that paints the brush where the
// source is white (or black) and keeps the page elsewhere, as glyphs drawn as bitmaps are. An
// 8 x 8 source, its left half white and its right half black, stretched ten times onto a red
// ground with a blue brush: the painted half is blue, the other half stays red.
TEST(MetafileBitmapsRender, BitmapsStampedThroughTheBrushKeepThePageBeneath) {
  constexpr int Side = 200;
  constexpr QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255);
  const struct {
    const char* Name;
    // The high byte of such a code is a truth table over brush 0xF0, source 0xCC and page 0xAA.
    // 0xE2 is (0xCC & 0xF0) | (0x33 & 0xAA), brush where the source is white, else page; 0xB8 is
    // (0xCC & 0xAA) | (0x33 & 0xF0), the reverse.
    DWORD Rop;
    bool PaintsWhite;
  } Rops[] = {{"brush where white", 0xE20746, true}, {"brush where black", 0xB8074A, false}};
  std::vector<uint32_t> Pixels(64);
  // I % 8 is the column, so the rows are alike and the result does not depend on their order.
  for (int I = 0; I < 64; ++I) Pixels[I] = I % 8 < 4 ? 0xFFFFFFu : 0x000000u;
  for (const auto& Row : Rops) {
    // The same picture reaches the metafile in three ways, and the result on the page must not
    // differ between them.
    for (const char* Source : {"32-bit bits", "1-bit bits", "a device"}) {
      SCOPED_TRACE(std::string(Row.Name) + ", from " + Source);
      auto Metafile = RecordMetafile(Side, Side, [&](TCanvas& Canvas) {
        HDC DC = Canvas.GetHandle();
        SelectObject(DC, GetStockObject(NULL_PEN));
        // GDI colours are $00BBGGRR, so 0x0000FF is red. Ground keeps the brush the DC came with,
        // to be put back at the end.
        HGDIOBJ Ground = SelectObject(DC, CreateSolidBrush(0x0000FF));
        // With a null pen GDI leaves out the last column and row of a rectangle, so it is drawn
        // one larger to cover the page.
        Rectangle(DC, 0, 0, Side + 1, Side + 1);
        // Selecting the blue brush hands back the red one, which may be deleted only now that the
        // DC no longer holds it.
        DeleteObject(SelectObject(DC, CreateSolidBrush(0xFF0000)));
        // A bitmap-info block with a colour table of black and white.
        struct {
          // BITMAPINFO declares room for one colour; this struct lays out two behind the header,
          // so it can be passed in its place.
          BITMAPINFOHEADER Header;
          RGBQUAD Colours[2];
        } Info{};
        Info.Header.biWidth = 8;
        // A negative height means that rows run from the top down, the order in which Pixels and
        // Rows are filled.
        Info.Header.biHeight = -8;
        Info.Header.biPlanes = 1;
        Info.Header.biBitCount = 32;
        // Entry 0 stays black from the zero fill. The table matters to the 1-bit source alone,
        // where a set bit picks this white entry.
        Info.Colours[1] = RGBQUAD{255, 255, 255, 0};
        const auto* InfoBlock = reinterpret_cast<const BITMAPINFO*>(&Info);
        if (std::string(Source) == "a device") {
          HDC Memory = CreateCompatibleDC(DC);
          HBITMAP Bitmap = CreateBitmap(8, 8, 1, 32, Pixels.data());
          HGDIOBJ Old = SelectObject(Memory, Bitmap);
          // 8 pixels become 80, ten page pixels for each: the stamp covers 60 to 139 both ways and
          // its halves meet at x = 100.
          StretchBlt(DC, 60, 60, 80, 80, Memory, 0, 0, 8, 8, Row.Rop);
          // A bitmap must be out of its DC before it is deleted, so the old one is selected back
          // first.
          SelectObject(Memory, Old);
          DeleteObject(Bitmap);
          DeleteDC(Memory);
        } else if (std::string(Source) == "1-bit bits") {
          Info.Header.biBitCount = 1;
          Info.Header.biClrUsed = 2;
          std::vector<Byte> Rows(8 * 4, 0);  // rows padded to 32 bits, the left half set
          // The highest bit is the leftmost pixel, so 0xF0 sets the first four of eight. The other
          // three bytes of the row are padding.
          for (int Y = 0; Y < 8; ++Y) Rows[size_t(Y) * 4] = 0xF0;
          StretchDIBits(DC, 60, 60, 80, 80, 0, 0, 8, 8, Rows.data(), InfoBlock, DIB_RGB_COLORS, Row.Rop);
        } else {
          StretchDIBits(DC, 60, 60, 80, 80, 0, 0, 8, 8, Pixels.data(), InfoBlock, DIB_RGB_COLORS, Row.Rop);
        }
        // Puts the DC's own brush back and deletes the blue one that this returns.
        DeleteObject(SelectObject(DC, Ground));
      });
      CheckImportedAndPlayed(Metafile.get(), Side, [&Row](const QImage& Page) {
        const QRgb Left = Row.PaintsWhite ? Blue : Red, Right = Row.PaintsWhite ? Red : Blue;
        // The points lie a little inside the edges at 60, 100 and 140, so that how an edge is
        // rounded does not decide the result.
        for (const QPoint& P : {QPoint(62, 62), QPoint(98, 100), QPoint(62, 137)})
          EXPECT_TRUE(qdtest::Near(Page.pixel(P), Left, 0)) << "left half at " << P.x() << ", " << P.y();
        for (const QPoint& P : {QPoint(102, 62), QPoint(137, 100), QPoint(137, 137)})
          EXPECT_TRUE(qdtest::Near(Page.pixel(P), Right, 0)) << "right half at " << P.x() << ", " << P.y();
        for (const QPoint& P : {QPoint(30, 100), QPoint(170, 100), QPoint(100, 30), QPoint(100, 170)})
          EXPECT_TRUE(qdtest::Near(Page.pixel(P), Red, 0)) << "ground at " << P.x() << ", " << P.y();
      });
    }
  }
}

// Glyphs stamped through the brush as producers of plots write them: a stretched transfer under
// a clip and a mapping whose y axis grows upwards, its logical height negative, which on the
// page runs downwards like its source: the glyph stands upright. Source and colours as above.
TEST(MetafileBitmapsRender, StampsUnderAnUpwardAxisStandUpright) {
  constexpr int Side = 200;
  constexpr QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255);
  // White in the left half of the top six rows only: the two black rows at the bottom make an
  // upside-down glyph visible.
  const TDib Glyph(8, 8, [](int X, int Y) { return X < 4 && Y < 6 ? 0xFFFFFFu : 0x000000u; });
  // The mapping below turns a logical y into 200 - y on the page. The stamp starts at 140, page
  // 60, and its height of -80 leads to logical 60, page 140, so it runs down the page.
  TEmrStretchBlt F = Transfer<EMR_STRETCHBLT>(Glyph, 60, 140, 80, -80, 0xE20746);
  // Bounds are in page pixels, not logical units, and Transfer would have derived a bottom above
  // the top from the negative height, so they are set by hand.
  F.Bounds = RECT{60, 60, 139, 139};
  // The high bit marks a stock object, and 8 is the number of NULL_PEN.
  constexpr DWORD NullPen = 0x80000008;
  auto Metafile =
      TEmfBuilder()
          .Add<EMR_SETSTRETCHBLTMODE>(TEmrDword{COLORONCOLOR})
          .Add<EMR_SETMAPMODE>(TEmrDword{MM_ANISOTROPIC})
          .Add<EMR_SETVIEWPORTEXTEX>(TEmrSize{SIZE{200, 200}})
          .Add<EMR_SETWINDOWEXTEX>(TEmrSize{SIZE{200, -200}})
          .Add<EMR_SETWINDOWORGEX>(TEmrPoint{POINT{0, 200}})
          .Add<EMR_INTERSECTCLIPRECT>(TEmrRect{RECT{0, 0, 200, 200}})
          .Add<EMR_SELECTOBJECT>(TEmrObject{NullPen})
          .Add<EMR_CREATEBRUSHINDIRECT>(TEmrCreateBrush{1, TEmrLogBrush{BS_SOLID, 0x0000FF, 0}})
          .Add<EMR_SELECTOBJECT>(TEmrObject{1})
          .Add<EMR_RECTANGLE>(TEmrBox{RECT{0, 0, 201, 201}})
          .Add<EMR_CREATEBRUSHINDIRECT>(TEmrCreateBrush{2, TEmrLogBrush{BS_SOLID, 0xFF0000, 0}})
          .Add<EMR_SELECTOBJECT>(TEmrObject{2})
          .Add<EMR_STRETCHBLT>(F, {Glyph.InfoPart(), Glyph.BitsPart()})
          .Finish();
  // Checked on the imported page only: the player leaves the page of this metafile blank.
  TCapturingEngine Engine(Side, Side);
  const QImage Page = Engine.Render([&] { Engine.PlayMetafile(Metafile.get()); });
  // The glyph: the left half of the top three quarters.
  for (const QPoint& P : {QPoint(63, 63), QPoint(97, 63), QPoint(63, 117), QPoint(97, 117)})
    EXPECT_TRUE(qdtest::Near(Page.pixel(P), Blue, 0)) << "glyph at " << P.x() << ", " << P.y();
  // The glyph's white ends at page row 60 + 6 * 10 = 120, so the points at 137 are ground. Drawn
  // upside down, the glyph would cover rows 80 to 139 and turn them blue.
  for (const QPoint& P : {QPoint(63, 137), QPoint(97, 137), QPoint(103, 63), QPoint(137, 117),
                          QPoint(30, 100), QPoint(170, 100)})
    EXPECT_TRUE(qdtest::Near(Page.pixel(P), Red, 0)) << "ground at " << P.x() << ", " << P.y();
}

// A picture shown through a mask by two or three transfers at one place, as producers draw
// pictures with transparent parts: the picture inverted onto the page, the mask ANDed and the
// picture inverted again; or the mask ANDed and a picture black around its figure ORed. The
// mask (4 x 4, black where the picture shows: its left half) is smaller than the pictures
// (8 x 8), and the destination (80 x 80 at 60, 60 on the page) lies under a window origin
// that moves it.
TEST(MetafileBitmapsRender, PicturesShowThroughMasksOfAnotherSize) {
  constexpr int Side = 200;
  constexpr QRgb Blue = qRgb(0, 0, 255), Paper = qRgb(255, 255, 255);
  const TDib Mask(4, 4, [](int X, int) { return X < 2 ? 0x000000u : 0xFFFFFFu; });
  const TDib Solid(8, 8, [](int, int) { return 0x0000FFu; });
  const TDib Figure(8, 8, [](int X, int) { return X < 4 ? 0x0000FFu : 0x000000u; });
  const struct {
    const char* Name;
    // The transfers are listed in drawing order. On white paper, invert, mask, invert gives on the
    // left FFFFFF, FFFF00, 000000, 0000FF, which is blue, and on the right FFFFFF, FFFF00, FFFF00,
    // FFFFFF, which is paper again.
    std::vector<std::pair<const TDib*, DWORD>> Transfers;
  } Rows[] = {
      {"invert, mask, invert", {{&Solid, SRCINVERT}, {&Mask, SRCAND}, {&Solid, SRCINVERT}}},
      {"mask, paint", {{&Mask, SRCAND}, {&Figure, SRCPAINT}}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TEmfBuilder Builder;
    // Stretched block by block, which leaves the edge between the halves sharp.
    Builder.Add<EMR_SETSTRETCHBLTMODE>(TEmrDword{COLORONCOLOR})
        .Add<EMR_SETMAPMODE>(TEmrDword{MM_ANISOTROPIC})
        .Add<EMR_SETWINDOWORGEX>(TEmrPoint{POINT{20, 20}});
    for (const auto& [Dib, Rop] : Row.Transfers) {
      // The window origin of 20, 20 is taken off the logical position, so 80, 80 lands at 60, 60
      // on the page.
      TEmrStretchBlt F = Transfer<EMR_STRETCHBLT>(*Dib, 80, 80, 80, 80, Rop);
      // Replaces the bounds that Transfer took from the logical position, 80 to 159, by the page
      // pixels really covered.
      F.Bounds = RECT{60, 60, 139, 139};
      Builder.Add<EMR_STRETCHBLT>(F, {Dib->InfoPart(), Dib->BitsPart()});
    }
    auto Metafile = Builder.Finish();
    // A mask pixel covers 20 page pixels and a picture pixel 10, so both put the edge between the
    // halves at x = 100: 60 + 2 * 20 and 60 + 4 * 10.
    CheckImportedAndPlayed(Metafile.get(), Side, [](const QImage& Page) {
      for (const QPoint& P : {QPoint(62, 62), QPoint(97, 100), QPoint(62, 137), QPoint(80, 80)})
        EXPECT_TRUE(qdtest::Near(Page.pixel(P), Blue, 0)) << "picture at " << P.x() << ", " << P.y();
      // The first three points lie inside the destination, where the mask must bring the paper
      // back; the others lie just outside it.
      for (const QPoint& P : {QPoint(103, 62), QPoint(137, 100), QPoint(137, 137), QPoint(57, 100),
                              QPoint(100, 57), QPoint(100, 143)})
        EXPECT_TRUE(qdtest::Near(Page.pixel(P), Paper, 0)) << "paper at " << P.x() << ", " << P.y();
    });
  }
}
