// Bitmap records into image items: the bitmap file built from a record's DIB, the placement
// of each record with its clip adjustment, images combined by their raster operations at one
// place, and bitmaps sent in bands of scan lines.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <qd/dib.h>
#include <qd/qdConsts3.h>
#include <qd/qdMetafileProcessor.h>

namespace {

// More colour-table entries than any palette has are not padded up to what the header claims.
constexpr size_t MaxColourTableSize = 4 * 256;

BITMAPINFOHEADER InfoHeaderOf(const TEmfDib& ADib) {
  BITMAPINFOHEADER Header;
  std::memcpy(&Header, ADib.Info, std::min(ADib.InfoSize, sizeof(Header)));
  return Header;
}

// The record's bounds taken as numbers; the right and bottom edges, which the format counts
// inside the rectangle, moved one further so that widths count every pixel.
TqdRect BoundsOf(const RECT& ABounds) {
  return qdRect(ABounds.Left, ABounds.Top, ABounds.Right + 1.0, ABounds.Bottom + 1.0);
}

// A fresh picture onto which the first image at a place is combined: white, like the paper.
void MakeBlank(TBitmap& ABitmap, int32_t AWidth, int32_t AHeight) {
  ABitmap.SetPixelFormat(pf24bit);
  ABitmap.SetSize(AWidth, AHeight);
  ABitmap.Image().fill(Qt::white);
}

// Draws ASource over the whole of ATarget through the raster operation ARop: the records that
// combine at one place cover the same destination, whatever size their bitmaps have (a mask is
// often smaller than its picture).
void DrawThrough(TBitmap& ATarget, TBitmap& ASource, DWORD ARop) {
  ATarget.GetCanvas()->SetCopyMode(ARop);
  ATarget.GetCanvas()->StretchDraw(Rect(0, 0, ATarget.GetWidth(), ATarget.GetHeight()), &ASource);
  ATarget.GetCanvas()->SetCopyMode(SRCCOPY);
}

// Whether a ternary raster operation uses the brush: its results differ between brush bits.
bool RopUsesPattern(DWORD ARop) {
  const unsigned Code = (ARop >> 16) & 0xFF;
  return (Code >> 4) != (Code & 0x0F);
}

// What a raster operation makes of a source colour with the brush colour, bit by bit: the
// destination kept in every bit (the pixel stays as it is: Kept), a colour whatever the
// destination (Painted, its colour in AColour), or something of both, which no picture
// drawn over the page can show (Mixed).
enum class TStampPixel : uint8_t { Kept, Painted, Mixed };

TStampPixel StampPixel(DWORD ARop, uint32_t ABrush, uint32_t ASource, uint32_t& AColour) {
  const unsigned Code = (ARop >> 16) & 0xFF;
  auto Result = [Code](unsigned P, unsigned S, unsigned D) { return (Code >> ((P << 2) | (S << 1) | D)) & 1u; };
  bool Kept = true, Painted = true;
  AColour = 0;
  for (unsigned Bit = 0; Bit < 24; ++Bit) {
    const unsigned P = (ABrush >> Bit) & 1u, S = (ASource >> Bit) & 1u;
    const unsigned R0 = Result(P, S, 0), R1 = Result(P, S, 1);
    Kept = Kept && R0 == 0 && R1 == 1;
    Painted = Painted && R0 == R1;
    AColour |= R0 << Bit;
  }
  return Kept ? TStampPixel::Kept : Painted ? TStampPixel::Painted : TStampPixel::Mixed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bitmap files from DIBs
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::CreateBitmap(TMemoryStream& ABitmapStream,
                                        const BITMAPINFOHEADER& AInfoHeader, const TEmfDib& ADib) {
  size_t TableSize = 0;
  if (AInfoHeader.biCompression == BI_BITFIELDS)
    TableSize = 12;
  else if (AInfoHeader.biCompression != BI_RGB || AInfoHeader.biBitCount < 9 ||
           AInfoHeader.biClrUsed != 0)
    TableSize = AInfoHeader.biClrUsed != 0
                    ? size_t{4} * AInfoHeader.biClrUsed
                    : size_t{4} << std::min<Word>(AInfoHeader.biBitCount, 32);
  // The colour table follows the record's own header (which may be a larger version); the
  // three masks of bit fields follow the first 40 bytes. A table that claims more than the
  // record's bitmap-info block holds is completed with black entries up to 256 entries, and
  // cut to what the block holds beyond that.
  const size_t TableAt = AInfoHeader.biCompression == BI_BITFIELDS
                             ? sizeof(BITMAPINFOHEADER)
                             : std::max<size_t>(AInfoHeader.biSize, sizeof(BITMAPINFOHEADER));
  const size_t Available = ADib.InfoSize > TableAt ? ADib.InfoSize - TableAt : 0;
  if (TableSize > Available && TableSize > MaxColourTableSize) TableSize = Available;
  std::vector<Byte> Table(TableSize, 0);
  if (const size_t Copied = std::min(TableSize, Available); Copied > 0)
    std::memcpy(Table.data(), ADib.Info + TableAt, Copied);

  BITMAPINFOHEADER Header = AInfoHeader;
  Header.biSize = sizeof(BITMAPINFOHEADER);
  const DWORD InfoSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + TableSize);
  const DWORD FileSize = static_cast<DWORD>(14 + InfoSize + ADib.BitsSize);
  const DWORD BitsOffset = 14 + InfoSize;
  Byte FileHeader[14] = {'B', 'M'};
  std::memcpy(FileHeader + 2, &FileSize, 4);
  std::memcpy(FileHeader + 10, &BitsOffset, 4);
  ABitmapStream.SetSize(0);
  ABitmapStream.WriteBuffer(FileHeader, sizeof(FileHeader));
  ABitmapStream.WriteBuffer(&Header, sizeof(Header));
  if (TableSize > 0) ABitmapStream.WriteBuffer(Table.data(), static_cast<int64_t>(TableSize));
  ABitmapStream.WriteBuffer(ADib.Bits, static_cast<int64_t>(ADib.BitsSize));
  ABitmapStream.SetPosition(0);
}

// The picture of a DIB, through a bitmap file; JPEG and PNG bitmaps carry a whole image file
// as their bits. Null for a bitmap that does not decode: its image is left out.
static std::unique_ptr<TBitmap> LoadDib(const TEmfDib& ADib, const BITMAPINFOHEADER& AHeader) {
  auto Bitmap = std::make_unique<TBitmap>();
  if (AHeader.biCompression == BI_JPEG || AHeader.biCompression == BI_PNG) {
    const QImage Image = QImage::fromData(ADib.Bits, static_cast<int>(ADib.BitsSize),
                                          AHeader.biCompression == BI_JPEG ? "JPEG" : "PNG");
    if (Image.isNull()) return nullptr;
    Bitmap->Image() = Image.convertToFormat(QImage::Format_RGB32);
    return Bitmap;
  }
  if (ADib.InfoSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  TMemoryStream Stream;
  TqdMetafileProcessor::CreateBitmap(Stream, AHeader, ADib);
  try {
    Bitmap->LoadFromStream(&Stream);
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
  if (Bitmap->GetEmpty()) return nullptr;
  return Bitmap;
}

// ---------------------------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------------------------

bool TqdMetafileProcessor::ClipActive() const { return !(FClipRect == TqdRect()); }

void TqdMetafileProcessor::ApplyClipPlacement(TqdImageItem& AItem, const TqdRect& ARect,
                                              const TqdPoint& ADest) const {
  if (FClipRect.Left != ADest.X || FClipRect.Top != ADest.Y) AItem.GetSettings()->SetCenter(true);
  if (ARect.Left == FClipRect.Left && ARect.Top == FClipRect.Top) {
    AItem.SetX(FClipRect.Left);
    AItem.SetY(FClipRect.Top);
  }
}

void TqdMetafileProcessor::BitmapLeftOut(const TEmfRecord& R) {
  FEngine->AddImportWarning(u"the bitmap of " + R.Place() + u" does not decode; it is left out");
}

void TqdMetafileProcessor::StoreImage(const TEmfRecord& R, std::unique_ptr<TqdImageItem> AItem,
                                      const TEmfDib& ADib, const BITMAPINFOHEADER& AHeader,
                                      bool AUseRop, DWORD ARop) {
  AItem->SetX(AItem->GetX() + FStartX);
  AItem->SetY(AItem->GetY() + FStartY);
  // A stretch mode the metafile set keeps its meaning when the picture is drawn at its size.
  if (FStretchMode >= BLACKONWHITE && FStretchMode <= HALFTONE)
    AItem->SetStretchMode(static_cast<int32_t>(FStretchMode));
  std::unique_ptr<TBitmap> Picture = LoadDib(ADib, AHeader);
  if (Picture == nullptr) {
    BitmapLeftOut(R);
    return;
  }
  if (RopUsesPattern(ARop) && StampThroughBrush(*AItem, *Picture, ARop)) {
    FEngine->FImageResourceList[static_cast<size_t>(AItem->GetIndexNo())] = Picture.release();
    AppendItem(std::move(AItem));
    return;
  }
  if (AUseRop) {
    BitmapRasterOp(std::move(AItem), ARop, *Picture);
    return;
  }
  FEngine->FImageResourceList[static_cast<size_t>(AItem->GetIndexNo())] = Picture.release();
  AppendItem(std::move(AItem));
}

std::optional<TqdMetafileProcessor::TqdBltSource> TqdMetafileProcessor::ReadBltSource(
    const TEmfRecord& R, const RECT& ABounds, LONG AXDest, LONG AYDest,
    const std::function<void(const TqdRect& ABounds)>& AWithoutSource) {
  const TEmfDib Dib = ReadSourceDib(R);
  const TqdRect Bounds = BoundsOf(ABounds);
  if (!Dib.Present()) {
    AWithoutSource(Bounds);
    return std::nullopt;
  }
  if (!FProcessImage) return std::nullopt;
  TqdBltSource Source{Dib, InfoHeaderOf(Dib), Bounds, ApplyMMToRect(Bounds),
                      ApplyMMWithOrigin(AXDest, AYDest), CreateImageItem()};
  Source.Item->SetX(Source.Dest.X);
  Source.Item->SetY(Source.Dest.Y);
  return Source;
}

// Gives a placed item its size, and the rectangle it shows from its place.
static void SetExtent(TqdImageItem& AItem, double AWidth, double AHeight, double AShownWidth,
                      double AShownHeight) {
  AItem.SetWidth(AWidth);
  AItem.SetHeight(AHeight);
  AItem.SetDisplayRect(qdRect(AItem.GetX(), AItem.GetY(), AItem.GetX() + AShownWidth,
                              AItem.GetY() + AShownHeight));
}

void TqdMetafileProcessor::BitBlt(const TEmfRecord& R) {
  const TEmrBitBlt F = R.Fixed<EMR_BITBLT>();
  std::optional<TqdBltSource> Source =
      ReadBltSource(R, F.Bounds, F.XDest, F.YDest, [&](const TqdRect&) {
        if (FProcessShape) PatternFill(F);
      });
  if (!Source) return;
  TqdImageItem& Item = *Source->Item;
  const TqdRect& Rc = Source->Rc;
  const TqdPoint S = ApplyMMToExtent(F.CxDest, F.CyDest);
  SetExtent(Item, Rc.Right - Rc.Left, Rc.Bottom - Rc.Top, Rc.Right - Rc.Left, Rc.Bottom - Rc.Top);
  if (FIsClipRect) FClipRect = Source->Bounds;
  if (ClipActive()) {
    ApplyClipPlacement(Item, Rc, Source->Dest);
    FClipRect = TqdRect();
  } else if (S.X != Item.GetWidth() || S.Y != Item.GetHeight()) {
    Item.GetSettings()->SetStretch(true);
  }
  StoreImage(R, std::move(Source->Item), Source->Dib, Source->Header, false, F.Rop);
}

void TqdMetafileProcessor::StretchBlt(const TEmfRecord& R) {
  const TEmrStretchBlt F = R.Fixed<EMR_STRETCHBLT>();
  std::optional<TqdBltSource> Source = ReadBltSource(
      R, F.Bounds, F.XDest, F.YDest, [this](const TqdRect& ABounds) { SourcelessBlt(ABounds); });
  if (!Source) return;
  TqdImageItem& Item = *Source->Item;
  if (ClipActive()) FClipRect = Source->Bounds;
  const TqdPoint S = ApplyMMToExtent(F.CxDest, F.CyDest);
  SetExtent(Item, S.X, S.Y, std::abs(S.X), std::abs(S.Y));
  if (FIsClipRect) FClipRect = Source->Bounds;
  if (ClipActive()) {
    ApplyClipPlacement(Item, Source->Rc, Source->Dest);
    double W = FClipRect.Right - FClipRect.Left, H = FClipRect.Bottom - FClipRect.Top;
    // Mirrored where the destination on the page runs against the source: a negative logical
    // extent under a mapping that turns that axis round is not.
    if ((F.CxSrc < 0) != (S.X < 0)) W = -W;
    if ((F.CySrc < 0) != (S.Y < 0)) H = -H;
    Item.SetWidth(W);
    Item.SetHeight(H);
  } else {
    Item.GetSettings()->SetStretch(true);
  }
  StoreImage(R, std::move(Source->Item), Source->Dib, Source->Header, true, F.Rop);
}

void TqdMetafileProcessor::MaskBlt(const TEmfRecord& R) {
  const TEmrMaskBlt F = R.Fixed<EMR_MASKBLT>();
  std::optional<TqdBltSource> Source = ReadBltSource(
      R, F.Bounds, F.XDest, F.YDest,
      [this](const TqdRect& ABounds) { SourcelessBlt(ApplyMMToRect(ABounds)); });
  if (!Source) return;
  TqdImageItem& Item = *Source->Item;
  const TqdRect& Rc = Source->Rc;
  const TqdPoint S = ApplyMMToExtent(F.CxDest, F.CyDest);
  SetExtent(Item, Rc.Right - Rc.Left, Rc.Bottom - Rc.Top, Rc.Right - Rc.Left, Rc.Bottom - Rc.Top);
  if (FIsClipRect) FClipRect = Source->Bounds;
  if (ClipActive()) {
    ApplyClipPlacement(Item, Rc, Source->Dest);
    Item.SetWidth(FClipRect.Right - FClipRect.Left);
    Item.SetHeight(FClipRect.Bottom - FClipRect.Top);
    FClipRect = TqdRect();
  } else {
    if (S.X != Item.GetWidth() || S.Y != Item.GetHeight()) Item.GetSettings()->SetStretch(true);
    Item.SetX(Rc.Left);
    Item.SetY(Rc.Top);
  }
  StoreImage(R, std::move(Source->Item), Source->Dib, Source->Header, true, F.Rop);
}

void TqdMetafileProcessor::StretchDIBits(const TEmfRecord& R) {
  const TEmrStretchDIBits F = R.Fixed<EMR_STRETCHDIBITS>();
  std::optional<TqdBltSource> Source = ReadBltSource(
      R, F.Bounds, F.XDest, F.YDest,
      [this](const TqdRect& ABounds) { SourcelessBlt(ApplyMMToRect(ABounds)); });
  if (!Source) return;
  TqdImageItem& Item = *Source->Item;
  const TqdPoint S = FStretchMode == HALFTONE ? qdPoint(F.CxDest, F.CyDest)
                                              : ApplyMMToExtent(F.CxDest, F.CyDest);
  SetExtent(Item, S.X, S.Y, S.X, S.Y);
  // The bounds, which the producer clipped already, give the size shown.
  FClipRect = Source->Bounds;
  if (ClipActive()) {
    ApplyClipPlacement(Item, Source->Rc, Source->Dest);
    Item.SetWidth((FClipRect.Right - FClipRect.Left) * CPixelsPerInch / FEngine->FInputXRes);
    Item.SetHeight((FClipRect.Bottom - FClipRect.Top) * CPixelsPerInch / FEngine->FInputYRes);
  } else {
    Item.GetSettings()->SetStretch(true);
  }
  StoreImage(R, std::move(Source->Item), Source->Dib, Source->Header, true, F.Rop);
}

// ---------------------------------------------------------------------------------------------
// Raster operations
// ---------------------------------------------------------------------------------------------

int32_t TqdMetafileProcessor::IsFirstRasterOpImage(const TqdRect& ARect) const {
  const TqdItemList& List = DocumentList();
  if (List.empty()) return -1;
  auto* Last = dynamic_cast<TqdImageItem*>(List.back());
  if (Last == nullptr || dynamic_cast<TqdImageStream*>(Last) != nullptr) return -1;
  // At the same corner, of the same size within a pixel: the records that combine at one place
  // give its size through different fields (the destination's extent, or the bounds in whole
  // pixels), which round apart.
  if (Last->GetX() == ARect.Left && Last->GetY() == ARect.Top &&
      std::abs(Last->GetWidth() - (ARect.Right - ARect.Left)) < 1 &&
      std::abs(Last->GetHeight() - (ARect.Bottom - ARect.Top)) < 1)
    return Last->GetIndexNo();
  return -1;
}

void TqdMetafileProcessor::BitmapRasterOp(std::unique_ptr<TqdImageItem> AItem, DWORD ARop,
                                          TBitmap& ABitmap) {
  const double X = AItem->GetX(), Y = AItem->GetY();
  const int32_t Earlier =
      IsFirstRasterOpImage(qdRect(X, Y, X + AItem->GetWidth(), Y + AItem->GetHeight()));
  const int32_t Target = Earlier >= 0 ? Earlier : AItem->GetIndexNo();
  std::vector<TObject*>& Resources = FEngine->FImageResourceList;
  auto* Existing = dynamic_cast<TBitmap*>(Resources[static_cast<size_t>(Target)]);
  if (Existing != nullptr && !Existing->GetEmpty()) {
    // A second image at the same place is combined into the first one's picture.
    DrawThrough(*Existing, ABitmap, ARop);
    if (AItem->GetIndexNo() == static_cast<int32_t>(Resources.size()) - 1) Resources.pop_back();
    return;
  }
  auto Picture = std::make_unique<TBitmap>();
  MakeBlank(*Picture, ABitmap.GetWidth(), ABitmap.GetHeight());
  DrawThrough(*Picture, ABitmap, ARop);
  delete Resources[static_cast<size_t>(Target)];
  Resources[static_cast<size_t>(Target)] = Picture.release();
  AppendItem(std::move(AItem));
}

bool TqdMetafileProcessor::StampThroughBrush(TqdImageItem& AItem, TBitmap& APicture, DWORD ARop) {
  // White is the colour the item leaves out: a pixel painted white is drawn a level off it.
  constexpr uint32_t Key = 0xFFFFFF, NearlyWhite = 0xFEFEFE;
  const TColor BrushColour = ColorToRGB(FCurrentBrush->GetColor());
  const uint32_t Brush = (uint32_t(GetRValue(BrushColour)) << 16) | (uint32_t(GetGValue(BrushColour)) << 8) |
                         GetBValue(BrushColour);
  QImage Image = APicture.Image().convertToFormat(QImage::Format_RGB32);
  bool AnyKept = false;
  std::unordered_map<uint32_t, std::pair<TStampPixel, uint32_t>> Seen;
  for (int Y = 0; Y < Image.height(); ++Y) {
    auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    for (int X = 0; X < Image.width(); ++X) {
      const uint32_t Source = Line[X] & 0xFFFFFF;
      auto Found = Seen.find(Source);
      if (Found == Seen.end()) {
        uint32_t Colour = 0;
        const TStampPixel Kind = StampPixel(ARop, Brush, Source, Colour);
        Found = Seen.emplace(Source, std::make_pair(Kind, Colour)).first;
      }
      const auto [Kind, Colour] = Found->second;
      if (Kind == TStampPixel::Mixed) return false;
      AnyKept = AnyKept || Kind == TStampPixel::Kept;
      Line[X] = 0xFF000000u | (Kind == TStampPixel::Kept ? Key : Colour == Key ? NearlyWhite : Colour);
    }
  }
  // A picture that covers its whole place is drawn as the raster operation combines it.
  if (!AnyKept) return false;
  // Painted pixels of any colour: a monochrome source becomes a picture of full colour.
  APicture.SetPixelFormat(pf24bit);
  APicture.Image() = Image;
  // The kept pixels are left out by their exact colour: stretched without smoothing, which
  // would blend the painted pixels' edges with it.
  AItem.SetStretchMode(COLORONCOLOR);
  AItem.GetSettings()->SetTransparent(true);
  TBrush Ground;
  Ground.SetColor(clWhite);
  Ground.SetStyle(bsSolid);
  AItem.SetBrush(&Ground);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bitmaps in bands
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::SetDIBitsToDevice(const TEmfRecord& R) {
  const TEmrSetDIBitsToDevice F = R.Fixed<EMR_SETDIBITSTODEVICE>();
  const TEmfDib Dib = ReadSourceDib(R);
  if (!Dib.Present()) {
    SourcelessBlt(ApplyMMToRect(BoundsOf(F.Bounds)));
    return;
  }
  if (!FProcessImage) return;
  BITMAPINFOHEADER Header = InfoHeaderOf(Dib);
  // A top-down band counts its rows as the record's source height, still top-down.
  if (Header.biHeight < 0) Header.biHeight = -std::abs(F.CySrc);
  if (F.StartScan == 0) {
    const TqdRect Rc = ApplyMMToRect(BoundsOf(F.Bounds));
    auto Item = CreateImageItem();
    Item->SetX(Rc.Left + FStartX);
    Item->SetY(Rc.Top + FStartY);
    Item->SetWidth(Rc.Right - Rc.Left);
    Item->SetHeight(Rc.Bottom - Rc.Top);
    AppendItem(std::move(Item));
  }
  AddScanLineToBitmap(R, Dib, Header);
  if (F.StartScan != 0 && !DocumentList().empty()) {
    auto* Last = dynamic_cast<TqdImageItem*>(DocumentList().back());
    if (Last == nullptr) return;
    if (auto* Picture = dynamic_cast<TBitmap*>(FEngine->GetGraphicResource(Last->GetIndexNo())))
      Last->SetHeight(Picture->GetHeight());
  }
}

void TqdMetafileProcessor::AddScanLineToBitmap(const TEmfRecord& R, const TEmfDib& ADib,
                                               const BITMAPINFOHEADER& AHeader) {
  if (DocumentList().empty()) return;
  auto* Last = dynamic_cast<TqdImageItem*>(DocumentList().back());
  if (Last == nullptr || dynamic_cast<TqdImageStream*>(Last) != nullptr) return;
  const int32_t Index = Last->GetIndexNo();
  std::vector<TObject*>& Resources = FEngine->FImageResourceList;
  if (Index < 0 || static_cast<size_t>(Index) >= Resources.size()) return;
  TObject*& Entry = Resources[static_cast<size_t>(Index)];
  // Only a picture this import assembles grows; another graphic at that place stays as it is.
  auto* Existing = dynamic_cast<TBitmap*>(Entry);
  if (Entry != nullptr && Existing == nullptr) return;
  std::unique_ptr<TBitmap> Band = LoadDib(ADib, AHeader);
  if (Band == nullptr) {
    BitmapLeftOut(R);
    return;
  }
  const int32_t OldHeight = Existing != nullptr ? Existing->GetHeight() : 0;
  const QImage& BandImage = Band->Image();
  QImage Working(BandImage.width(), OldHeight + BandImage.height(), QImage::Format_RGB32);
  Working.fill(Qt::white);
  {
    QPainter Painter(&Working);
    if (Existing != nullptr && !Existing->GetEmpty()) Painter.drawImage(0, 0, Existing->Image());
    Painter.drawImage(0, OldHeight, BandImage);
  }
  if (Existing == nullptr) {
    Existing = new TBitmap;
    Entry = Existing;
  }
  Existing->Image() = Working;
}
