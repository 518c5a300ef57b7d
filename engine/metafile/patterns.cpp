// Pattern brushes from their DIBs, and block transfers without a source that fill a box: an
// area fill over every pixel of the box and, for a pattern brush, the pattern tiled over it
// inside a clip.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <qd/qdMetafileProcessor.h>

namespace {

// The raster operations of the platform that have a name; a fill with any other does nothing.
bool IsNamedRop(DWORD Rop) {
  switch (Rop) {
    case BLACKNESS: case NOTSRCERASE: case NOTSRCCOPY: case SRCERASE: case DSTINVERT:
    case PATINVERT: case SRCINVERT: case SRCAND: case MERGEPAINT: case MERGECOPY: case SRCCOPY:
    case SRCPAINT: case PATCOPY: case PATPAINT: case WHITENESS:
      return true;
    default:
      return false;
  }
}

// The first tile edge at or after ALimit on the grid that starts at AStart with step AStep.
double FirstTileEdge(double AStart, double AStep, double ALimit) {
  if (ALimit <= AStart) return AStart;
  return AStart + std::floor((ALimit - AStart) / AStep) * AStep;
}

}  // namespace

void TqdMetafileProcessor::CreatePatternBrush(const TEmfRecord& R) {
  // EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT share one layout.
  TEmrCreateDibBrush F;
  R.CopyOut(&F, 8, sizeof(F));
  const TEmfDib Dib = ReadBrushDib(R);
  if (!Dib.Present() || Dib.InfoSize < sizeof(BITMAPINFOHEADER)) return;
  BITMAPINFOHEADER Header;
  std::memcpy(&Header, Dib.Info, sizeof(Header));
  TMemoryStream Stream;
  CreateBitmap(Stream, Header, Dib);
  TBitmap Pattern;
  try {
    Pattern.LoadFromStream(&Stream);
  } catch (const EInvalidGraphic&) {
    BitmapLeftOut(R);  // a pattern that does not decode makes no brush
    return;
  }
  std::unique_ptr<TqdGDIOBJ> Entry(CreateGDIRec(goBrush));
  Entry->FBrush->SetBitmap(&Pattern);
  StoreObject(std::move(Entry), F.Index);
}

TqdShapeItem* TqdMetafileProcessor::AppendAreaFill(const TqdPoint& AP0, const TqdPoint& AP1,
                                                   TBrush* ABrush) {
  TqdShapeItem* Item = AppendShape(
      stPolygon, {AP0, qdPoint(AP1.X, AP0.Y), AP1, qdPoint(AP0.X, AP1.Y)});
  Item->SetBrush(ABrush);
  Item->GetPen()->SetStyle(psClear);
  return Item;
}

void TqdMetafileProcessor::PatternFill(const TEmrBitBlt& ABlt) {
  if (!IsNamedRop(ABlt.Rop)) return;
  const TqdPoint P0 = PagePoint(ABlt.XDest, ABlt.YDest);
  const TqdPoint P1 = PagePoint(double(ABlt.XDest) + ABlt.CxDest, double(ABlt.YDest) + ABlt.CyDest);
  TqdShapeItem* Shape = AppendAreaFill(P0, P1, FCurrentBrush.get());
  TBitmap* Pattern = Shape->GetBrush()->GetBitmap();
  if (FBKMode == TRANSPARENT && Pattern != nullptr) Shape->GetBrush()->SetColor(FTextColor);
  const bool Tiled = Pattern != nullptr && Pattern->GetWidth() > 0 && Pattern->GetHeight() > 0;
  if (!Tiled) return;
  const double TileW = Pattern->GetWidth(), TileH = Pattern->GetHeight();
  auto PatternCopy = std::make_unique<TBitmap>();
  PatternCopy->Assign(Pattern);

  const TRect Filled = Rect(qdRound(P0.X), qdRound(P0.Y), qdRound(P1.X), qdRound(P1.Y));
  // The tiles show within the filled rectangle and the clip in force, which holds again after
  // them.
  const QRegion Within(QRect(QPoint(std::min(Filled.Left, Filled.Right), std::min(Filled.Top, Filled.Bottom)),
                             QPoint(std::max(Filled.Left, Filled.Right) - 1, std::max(Filled.Top, Filled.Bottom) - 1)));
  auto Clip = CreateClipItemOfClip(&Within);
  Clip->SetRects(1);
  Clip->GetClipRects()[0] = Filled;
  Clip->SetMode(RGN_AND);
  Clip->SetRestore(false);
  AppendItem(std::move(Clip));

  std::vector<TObject*>& Resources = FEngine->FImageResourceList;
  Resources.push_back(PatternCopy.release());
  const int32_t PatternIndex = static_cast<int32_t>(Resources.size()) - 1;
  // Tiles that fall outside the page cannot show: the grid keeps its origin at P0 but starts
  // at the page's edge, which also bounds the number of tiles.
  const TqdPageItem* Page = FEngine->GetPages(FEngine->GetCurrentPage() - 1);
  const double Right = Page ? std::min(P1.X, Page->GetSettings()->GetWidth()) : P0.X;
  const double Bottom = Page ? std::min(P1.Y, Page->GetSettings()->GetHeight()) : P0.Y;
  for (double Y = FirstTileEdge(P0.Y, TileH, 0); Y < Bottom; Y += TileH) {
    for (double X = FirstTileEdge(P0.X, TileW, 0); X < Right; X += TileW) {
      auto Tile = CreateImageItem();
      Tile->SetX(X);
      Tile->SetY(Y);
      Tile->SetWidth(TileW);
      Tile->SetHeight(TileH);
      Tile->SetIndexNo(PatternIndex);
      Tile->GetSettings()->SetStretch(true);
      if (FBKMode == TRANSPARENT) Tile->GetSettings()->SetTransparent(true);
      Tile->SetDisplayRect(qdRect(X, Y, X + TileW, Y + TileH));
      AppendItem(std::move(Tile));
    }
  }
  AppendRestoreClip();
}
