// The record handlers of the metafile player, grouped as its dispatch groups them; each
// inner switch sees only the types its group was handed.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <qd/dib.h>
#include <qd/emf_player.h>
#include <qd/emf_recorder.h>
#include <qd/gdiobjects.h>
#include <qd/qtconvert.h>
#include <qd/screendc.h>

namespace {

// An index with this bit set names a stock object instead of a table slot: 0x80000005 is stock
// object 5.
constexpr DWORD StockFlag = 0x80000000u;
constexpr int StockObjectCount = 20;

// The caller owns the returned handle and must delete it; the callers here wrap it in a
// TRegionHandle.
HRGN MakeRegion(const TEmfRegion& R) {
  HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
  TGdiRegion* G = AsRegion(Rgn);
  if (G == nullptr) return Rgn;
  // Past a few thousand rectangles only the bounds are kept, so that hostile data cannot make
  // the union quadratic.
  constexpr size_t MaxRects = 4096;
  // The bounds cover at least the area meant by the rectangles, so a fill or clip may come out
  // larger than the exact region, at a fixed cost.
  if (R.Rects.size() > MaxRects) {
    G->Region = QRegion(ToQRect(R.Bounds).normalized());
    return Rgn;
  }
  QRegion Region;
  for (const RECT& Rect : R.Rects) {
    const QRect Q = ToQRect(Rect);
    // A QRect without positive width and height is not valid and adds nothing to the union.
    if (Q.isValid()) Region += Q;
  }
  G->Region = Region;
  return Rgn;
}

// An owned region handle, freed when it goes out of scope.
struct TRegionHandle {
  explicit TRegionHandle(HRGN H) : Handle(H) {}
  ~TRegionHandle() { DeleteObject(Handle); }
  // A copy would delete the same handle a second time.
  TRegionHandle(const TRegionHandle&) = delete;
  TRegionHandle& operator=(const TRegionHandle&) = delete;
  HRGN Handle;
};

// The 32-bit bitmap of an image, for a memory context.
HBITMAP BitmapOf(const QImage& Image) {
  // The pixels are shared, not copied: the memory context only reads them.
  auto* Bitmap = new TGdiBitmap;
  // An image already in RGB32 keeps sharing its pixels; another format is converted into a new
  // image. The caller frees the bitmap, after selecting it out of the memory context.
  Bitmap->Image = Image.convertToFormat(QImage::Format_RGB32);
  return Bitmap;
}

// A monochrome bitmap of an image: light pixels are 1 bits, dark ones 0 bits (rows padded to
// 16 bits, top row first).
HBITMAP MonoBitmapOf(const QImage& Image) {
  const int W = Image.width(), H = Image.height();
  // A row of 16 pixels takes 2 bytes, one of 17 pixels takes (17 + 15) / 16 = 2 words, so 4 bytes.
  const size_t Stride = static_cast<size_t>((W + 15) / 16) * 2;
  std::vector<Byte> Bits(Stride * static_cast<size_t>(H), 0);
  // The leftmost pixel is the highest bit of its byte: X = 10 sets 0x80 >> 2 = 0x20 in byte 1.
  // Dark pixels need no write, as the buffer starts at zero.
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      if (qGray(Image.pixel(X, Y)) >= 128) Bits[Y * Stride + X / 8] |= Byte(0x80 >> (X % 8));
  return CreateBitmap(W, H, 1, 1, Bits.data());
}

// V rounded into +-10^9; a value that is no number (from a transform of NaN or infinities)
// gives 0.
int ClampToInt(double V) {
  // NaN would pass through std::clamp unchanged, and converting it to int is undefined, hence the
  // separate test.
  if (std::isnan(V)) return 0;
  // The clamp comes before the cast because a double outside the range of int has no defined
  // conversion; an infinity ends at the limit of its sign.
  return static_cast<int>(std::clamp(std::nearbyint(V), -1e9, 1e9));
}

// The source rectangle of a block-transfer record in its bitmap's pixels: the logical
// rectangle mapped through the source transform.
QRect SourceRect(LONG X, LONG Y, LONG W, LONG H, const XFORM& Xform) {
  const QTransform T = ToQTransform(Xform);
  // The far corner is added up in double, since X + W may overflow a LONG.
  const QPointF A = T.map(QPointF(X, Y)), B = T.map(QPointF(double(X) + W, double(Y) + H));
  const int64_t Left = ClampToInt(A.x()), Top = ClampToInt(A.y());
  // The size is rounded from the mapped difference and not from the two edges, so that it does not
  // change with the position. At scale 0.5, X = 1 and W = 5 map to 0.5 and 3: Left rounds to 0,
  // the width 2.5 to 2 (halves go to even), and the right edge is 2.
  return ToQRect(Left, Top, Left + ClampToInt(B.x() - A.x()), Top + ClampToInt(B.y() - A.y()));
}

// The top-down rows of a DIB's source rectangle: bottom-up bitmaps count YSrc from their
// last row.
QRect DibSourceRect(const TEmfDib& Dib, int ImageHeight, LONG XSrc, LONG YSrc, LONG CxSrc,
                    LONG CySrc) {
  // The header is read with memcpy because the record's bytes need not be aligned for a DWORD.
  DWORD HeaderSize = 0;
  std::memcpy(&HeaderSize, Dib.Info, 4);
  LONG Height = 1;
  // The old 12-byte core header has 16-bit sizes and no height at this offset; it keeps Height =
  // 1, which counts as bottom-up, the only order that header knows.
  if (HeaderSize >= 16 && Dib.InfoSize >= 12) std::memcpy(&Height, Dib.Info + 8, 4);
  // For an image of 100 rows, YSrc = 10 and CySrc = 30 give Top = 60 when bottom-up, that is rows
  // 60 to 89, and Top = 10 when top-down. The 64-bit arithmetic keeps extreme record values from
  // overflowing.
  const int64_t Top = Height > 0 ? int64_t{ImageHeight} - YSrc - CySrc : int64_t{YSrc};
  return ToQRect(XSrc, Top, int64_t{XSrc} + CxSrc, Top + CySrc);
}

// The units of a metric mapping mode per millimetre.
double UnitsPerMillimetre(int Mode) {
  // The English modes count fractions of an inch and a twip is 1/1440 inch, hence the division by
  // 25.4. Zero tells MetricModeExtents that the mode is not metric.
  switch (Mode) {
    case MM_LOMETRIC: return 10.0;
    case MM_HIMETRIC: return 100.0;
    case MM_LOENGLISH: return 100.0 / 25.4;
    case MM_HIENGLISH: return 1000.0 / 25.4;
    case MM_TWIPS: return 1440.0 / 25.4;
    default: return 0.0;
  }
}

// The modes in which a file may set its own extents; PlayState ignores extent records in the
// others.
bool ScalesExtents(int Mode) { return Mode == MM_ISOTROPIC || Mode == MM_ANISOTROPIC; }

}  // namespace

bool MetricModeExtents(const TEnhMetaFile& File, int Mode, SIZE& Window, SIZE& Viewport) {
  const double Units = UnitsPerMillimetre(Mode);
  if (Units <= 0) return false;
  Window = SIZE{ClampToInt(File.DeviceMicronsX() * Units / 1000),
                ClampToInt(File.DeviceMicronsY() * Units / 1000)};
  Viewport = SIZE{File.DevicePixels().cx, -File.DevicePixels().cy};
  return true;
}

// =============================================================================================
// Objects
// =============================================================================================

void TEmfPlayer::Store(DWORD Index, HGDIOBJ Object) {
  // Store takes over the object in every case: it ends up in the table or is deleted here. A
  // failed creation arrives as null and leaves the slot as it was.
  if (Object == nullptr) return;
  if (Index == 0 || Index >= FObjects.size()) {
    // Outside the table the header declares: the object cannot be selected.
    DeleteObject(Object);
    return;
  }
  // The previous object of a reused slot may still be selected, so it is retired instead of
  // deleted directly.
  if (FObjects[Index] != nullptr) Forget(FObjects[Index]);
  FObjects[Index] = Object;
}

// Null means there is nothing to select or draw with: an unknown stock number, an index past the
// table, or an empty slot. The table keeps ownership of what it returns.
HGDIOBJ TEmfPlayer::Lookup(DWORD Index) const {
  if (Index & StockFlag) {
    const DWORD Stock = Index & ~StockFlag;
    return Stock < StockObjectCount ? GetStockObject(static_cast<int>(Stock)) : nullptr;
  }
  return Index < FObjects.size() ? FObjects[Index] : nullptr;
}

void TEmfPlayer::Forget(HGDIOBJ Object) {
  // A saved state may still hold the object: it is freed once nothing can bring it back.
  FRetired.push_back(Object);
  FreeUnreferenced();
}

void TEmfPlayer::FreeUnreferenced() {
  // While a save made by the file is open, RestoreDC could select a retired object again, so
  // nothing is freed. The save made by the constructor does not count, as it predates every object
  // of the file.
  if (FFileSaves > 0) return;
  const TDCState& S = FDC->State();
  // The predicate also deletes; that works because remove_if calls it exactly once per element.
  // Kept marks the end of the objects still selected, and the erase below only drops stale
  // pointers.
  auto Kept = std::remove_if(FRetired.begin(), FRetired.end(), [&S](HGDIOBJ O) {
    if (O == S.Pen || O == S.Brush || O == S.Font) return false;
    DeleteObject(O);
    return true;
  });
  FRetired.erase(Kept, FRetired.end());
}

void TEmfPlayer::PlayObject(const TEmfRecord& R) {
  switch (R.Type()) {
    case EMR_SELECTOBJECT: {
      // An index that finds no object leaves the current selection in place.
      if (HGDIOBJ Object = Lookup(R.Fixed<EMR_SELECTOBJECT>().Index)) {
        FDC->SelectObject(Object);
        // The object just replaced may have been retired earlier and kept only because it was
        // selected.
        FreeUnreferenced();
      }
      return;
    }
    case EMR_DELETEOBJECT: {
      const DWORD Index = R.Fixed<EMR_DELETEOBJECT>().Index;
      // Stock indices have the high bit set, so they fail the range test and are ignored like
      // empty slots.
      if (Index == 0 || Index >= FObjects.size() || FObjects[Index] == nullptr) return;
      HGDIOBJ Object = FObjects[Index];
      // The slot is emptied before Forget, which may free the object at once; otherwise Lookup
      // could return a dead handle and the destructor would delete it again.
      FObjects[Index] = nullptr;
      Forget(Object);
      return;
    }
    case EMR_CREATEPEN: {
      const auto F = R.Fixed<EMR_CREATEPEN>();
      // Only the X part of the width is used, as LOGPEN defines it.
      LOGPEN Pen{F.Pen.Style, POINT{F.Pen.Width.X, 0}, F.Pen.Color};
      Store(F.Index, CreatePenIndirect(&Pen));
      return;
    }
    case EMR_EXTCREATEPEN: {
      const TEmfExtPen P = ReadExtPen(R);
      // A pattern pen draws in its colour; the pattern itself is not used.
      const bool Hatched = P.Fixed.Pen.BrushStyle == BS_HATCHED;
      // Hatched and null brushes keep their style and all others become solid. The hatch is passed
      // only with the hatched style, because for other styles the field can mean something else.
      LOGBRUSH Brush{Hatched ? BS_HATCHED : (P.Fixed.Pen.BrushStyle == BS_NULL ? BS_NULL : BS_SOLID),
                     P.Fixed.Pen.Color, Hatched ? P.Fixed.Pen.Hatch : 0};
      // ExtCreatePen accepts at most 16 dash lengths, so the surplus is cut off instead of losing
      // the pen.
      const DWORD Entries = std::min<DWORD>(static_cast<DWORD>(P.StyleEntries.size()), 16);
      Store(P.Fixed.Index, ExtCreatePen(P.Fixed.Pen.PenStyle, P.Fixed.Pen.Width, &Brush, Entries,
                                        Entries ? P.StyleEntries.data() : nullptr));
      return;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      const auto F = R.Fixed<EMR_CREATEBRUSHINDIRECT>();
      // Styles other than null and hatched are reduced to a solid brush of the record's colour.
      const UINT Style = F.Brush.Style == BS_NULL || F.Brush.Style == BS_HATCHED ? F.Brush.Style : BS_SOLID;
      LOGBRUSH Brush{Style, F.Brush.Color, F.Brush.Hatch};
      Store(F.Index, CreateBrushIndirect(&Brush));
      return;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      // The object index directly follows the type and size fields, 4 bytes each, in both record
      // types.
      const DWORD Index = R.ReadDword(8);
      const TEmfDib Dib = ReadBrushDib(R);
      // Without a bitmap, or with one that cannot be decoded, the slot keeps its earlier content.
      if (!Dib.Present()) return;
      const QImage Pattern = DecodeRecordDib(R, Dib, &FWarnings);
      if (Pattern.isNull()) return;
      // A monochrome brush has to stay a 1-bit pattern, because GDI paints such a pattern in the
      // text and background colours current when it is used, not in colours of its own.
      if (R.Type() == EMR_CREATEMONOBRUSH) {
        HBITMAP Mono = MonoBitmapOf(Pattern);
        Store(Index, CreatePatternBrush(Mono));
        DeleteObject(Mono);
      } else {
        // CreateDIBPatternBrushPt wants the pixels right behind the header in one block, while the
        // record may keep them apart. Encoding the decoded image again at 32 bits gives that
        // layout without a colour table.
        TEncodedDib Packed = EncodeDib(Pattern, 32);
        Packed.Info.insert(Packed.Info.end(), Packed.Bits.begin(), Packed.Bits.end());
        Store(Index, CreateDIBPatternBrushPt(Packed.Info.data(), DIB_RGB_COLORS));
      }
      return;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      const auto F = R.Fixed<EMR_EXTCREATEFONTINDIRECTW>();
      LOGFONTW Log;
      std::memcpy(static_cast<void*>(&Log), &F.Font, sizeof(Log));
      // A face name that fills the whole array has no terminator; this one keeps readers of the
      // name inside it.
      Log.lfFaceName[LF_FACESIZE - 1] = 0;
      Store(F.Index, CreateFontIndirectW(&Log));
      return;
    }
    default:
      return;
  }
}

// =============================================================================================
// State: attributes, mapping, saved states, clipping
// =============================================================================================

void TEmfPlayer::SetMapMode(int Mode) {
  // FMapMode records the mode the file asked for, which differs from the context's in the metric
  // case below: the context is then anisotropic, but extent records must still be ignored.
  const int Previous = FMapMode;
  FMapMode = Mode;
  SIZE Window, Viewport;
  if (MetricModeExtents(FFile, Mode, Window, Viewport)) {
    // A metric mode measured on the metafile's own reference device, not on the context's.
    FDC->SetMapMode(MM_ANISOTROPIC);
    FDC->SetWindowExtEx(Window.cx, Window.cy, nullptr);
    FDC->SetViewportExtEx(Viewport.cx, Viewport.cy, nullptr);
    return;
  }
  FDC->SetMapMode(Mode);
  // Coming from a metric or scaling mode, the extents in force are kept, as GDI does.
  if (ScalesExtents(Mode) && Previous == MM_TEXT) {
    // From the text mode both extents start at 1.
    FDC->SetWindowExtEx(1, 1, nullptr);
    FDC->SetViewportExtEx(1, 1, nullptr);
  }
}

// Called after operations that can move or widen the clip beyond the area the caller allowed.
// Excluding or intersecting a rectangle only shrinks the clip and does not need it.
void TEmfPlayer::KeepClipInside() {
  if (!FHadClip) return;
  // The clip the context had when the playback began, in the metafile's device space.
  bool Invertible = false;
  // FInitialClip was taken in the context's real device space, while regions selected during
  // playback are given in the metafile's. Mapping through the inverse makes both agree before they
  // are intersected.
  const QTransform Inverse = FDC->PlaybackTransform().inverted(&Invertible);
  if (!Invertible) return;
  TRegionHandle Rgn(CreateRectRgn(0, 0, 0, 0));
  if (TGdiRegion* G = AsRegion(Rgn.Handle)) G->Region = Inverse.map(FInitialClip);
  FDC->ExtSelectClipRgn(Rgn.Handle, RGN_AND);
}

void TEmfPlayer::PlayState(const TEmfRecord& R) {
  switch (R.Type()) {
    case EMR_SETWINDOWEXTEX: {
      const SIZE S = R.Fixed<EMR_SETWINDOWEXTEX>().Size;
      // A zero extent is ignored, as the mapping divides by the window extent.
      if (ScalesExtents(FMapMode) && S.cx != 0 && S.cy != 0) FDC->SetWindowExtEx(S.cx, S.cy, nullptr);
      return;
    }
    case EMR_SETVIEWPORTEXTEX: {
      const SIZE S = R.Fixed<EMR_SETVIEWPORTEXTEX>().Size;
      if (ScalesExtents(FMapMode) && S.cx != 0 && S.cy != 0) FDC->SetViewportExtEx(S.cx, S.cy, nullptr);
      return;
    }
    case EMR_SCALEWINDOWEXTEX:
    case EMR_SCALEVIEWPORTEXTEX: {
      const auto F = R.As<TEmrScaleExtent>();
      // A zero denominator cannot be divided by, and a zero numerator would bring the extent
      // itself to zero.
      if (!ScalesExtents(FMapMode) || F.XDenom == 0 || F.YDenom == 0 || F.XNum == 0 || F.YNum == 0) return;
      if (R.Type() == EMR_SCALEWINDOWEXTEX)
        FDC->ScaleWindowExtEx(F.XNum, F.XDenom, F.YNum, F.YDenom, nullptr);
      else
        FDC->ScaleViewportExtEx(F.XNum, F.XDenom, F.YNum, F.YDenom, nullptr);
      return;
    }
    case EMR_SETWINDOWORGEX: {
      const POINT P = R.Fixed<EMR_SETWINDOWORGEX>().Point;
      FDC->SetWindowOrgEx(P.X, P.Y, nullptr);
      return;
    }
    case EMR_SETVIEWPORTORGEX: {
      const POINT P = R.Fixed<EMR_SETVIEWPORTORGEX>().Point;
      FDC->SetViewportOrgEx(P.X, P.Y, nullptr);
      return;
    }
    case EMR_SETBRUSHORGEX: {
      const POINT P = R.Fixed<EMR_SETBRUSHORGEX>().Point;
      FDC->SetBrushOrgEx(P.X, P.Y, nullptr);
      return;
    }
    case EMR_MOVETOEX: {
      const POINT P = R.Fixed<EMR_MOVETOEX>().Point;
      FDC->MoveToEx(P.X, P.Y, nullptr);
      return;
    }
    case EMR_SETMAPMODE: {
      const DWORD Mode = R.Fixed<EMR_SETMAPMODE>().Value;
      // A value outside the defined modes leaves the mapping as it is.
      if (Mode >= MM_TEXT && Mode <= MM_ANISOTROPIC) SetMapMode(static_cast<int>(Mode));
      return;
    }
    case EMR_SETBKMODE: FDC->SetBkMode(static_cast<int>(R.Fixed<EMR_SETBKMODE>().Value)); return;
    case EMR_SETPOLYFILLMODE:
      FDC->SetPolyFillMode(static_cast<int>(R.Fixed<EMR_SETPOLYFILLMODE>().Value));
      return;
    case EMR_SETROP2: FDC->SetROP2(static_cast<int>(R.Fixed<EMR_SETROP2>().Value)); return;
    case EMR_SETSTRETCHBLTMODE:
      FDC->SetStretchBltMode(static_cast<int>(R.Fixed<EMR_SETSTRETCHBLTMODE>().Value));
      return;
    case EMR_SETTEXTALIGN: FDC->SetTextAlign(R.Fixed<EMR_SETTEXTALIGN>().Value); return;
    case EMR_SETTEXTCOLOR: FDC->SetTextColor(R.Fixed<EMR_SETTEXTCOLOR>().Color); return;
    case EMR_SETBKCOLOR: FDC->SetBkColor(R.Fixed<EMR_SETBKCOLOR>().Color); return;
    case EMR_SETARCDIRECTION:
      FDC->SetArcDirection(static_cast<int>(R.Fixed<EMR_SETARCDIRECTION>().Value));
      return;
    case EMR_SETMITERLIMIT: FDC->SetMiterLimit(R.Fixed<EMR_SETMITERLIMIT>().Limit, nullptr); return;
    case EMR_SAVEDC:
      FDC->SaveDC();
      // The count bounds what EMR_RESTOREDC may undo and holds back the freeing of retired
      // objects.
      ++FFileSaves;
      return;
    case EMR_RESTOREDC: {
      // Only states the metafile saved itself: never the one the playback began with.
      const LONG Relative = R.Fixed<EMR_RESTOREDC>().Relative;
      // With two open saves, -2 is accepted and -3 refused; positive, absolute levels are refused
      // as well. The negation is done in 64 bits because the smallest LONG has no positive
      // counterpart.
      if (Relative >= 0 || -int64_t{Relative} > FFileSaves) return;
      // Relative is negative, so adding it lowers the count: 2 open saves and -2 leave 0.
      if (FDC->RestoreDC(Relative)) FFileSaves += Relative;
      // With the last save closed, retired objects that the restored state does not select can go.
      FreeUnreferenced();
      return;
    }
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      // The file does not say which graphics mode it was drawn in: the advanced one while a
      // world transform is in force, the compatible one (boxes without their right and
      // bottom edges) otherwise.
      FDC->SetGraphicsMode(GM_ADVANCED);
      if (R.Type() == EMR_SETWORLDTRANSFORM) {
        FDC->SetWorldTransform(R.Fixed<EMR_SETWORLDTRANSFORM>().Xform);
      } else {
        const auto F = R.Fixed<EMR_MODIFYWORLDTRANSFORM>();
        FDC->ModifyWorldTransform(&F.Xform, F.Mode);
      }
      if (FDC->WorldTransform().isIdentity()) FDC->SetGraphicsMode(GM_COMPATIBLE);
      return;
    }
    case EMR_OFFSETCLIPRGN: {
      const POINT P = R.Fixed<EMR_OFFSETCLIPRGN>().Point;
      // Shifting the clip can carry it outside the caller's area, so it is cut back afterwards.
      FDC->OffsetClipRgn(P.X, P.Y);
      KeepClipInside();
      return;
    }
    case EMR_EXCLUDECLIPRECT: {
      const RECT C = R.Fixed<EMR_EXCLUDECLIPRECT>().Rect;
      FDC->ExcludeClipRect(C.Left, C.Top, C.Right, C.Bottom);
      return;
    }
    case EMR_INTERSECTCLIPRECT: {
      const RECT C = R.Fixed<EMR_INTERSECTCLIPRECT>().Rect;
      FDC->IntersectClipRect(C.Left, C.Top, C.Right, C.Bottom);
      return;
    }
    default:
      return;
  }
}

// =============================================================================================
// Figures and paths
// =============================================================================================

void TEmfPlayer::PlayFigure(const TEmfRecord& R) {
  // Coordinates are passed on in logical units; the context applies the file's mapping and the
  // placement. The records that draw from or to the current position rely on the context to carry
  // it from one record to the next, so their order matters.
  switch (R.Type()) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16: {
      // ReadPoly returns the same point type for the 16-bit and the 32-bit form, so one case
      // serves both; the other pairs below work alike.
      const TEmfPoly P = ReadPoly(R);
      FDC->PolyBezier(P.Points.data(), static_cast<DWORD>(P.Points.size()));
      return;
    }
    case EMR_POLYGON:
    case EMR_POLYGON16: {
      const TEmfPoly P = ReadPoly(R);
      FDC->Polygon(P.Points.data(), static_cast<int>(P.Points.size()));
      return;
    }
    case EMR_POLYLINE:
    case EMR_POLYLINE16: {
      const TEmfPoly P = ReadPoly(R);
      FDC->Polyline(P.Points.data(), static_cast<int>(P.Points.size()));
      return;
    }
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16: {
      const TEmfPoly P = ReadPoly(R);
      FDC->PolyBezierTo(P.Points.data(), static_cast<DWORD>(P.Points.size()));
      return;
    }
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: {
      const TEmfPoly P = ReadPoly(R);
      FDC->PolylineTo(P.Points.data(), static_cast<DWORD>(P.Points.size()));
      return;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16: {
      const TEmfPolyPoly P = ReadPolyPoly(R);
      FDC->PolyPolyline(P.Points.data(), P.Counts.data(), static_cast<DWORD>(P.Counts.size()));
      return;
    }
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16: {
      const TEmfPolyPoly P = ReadPolyPoly(R);
      // PolyPolygon takes its counts as int where PolyPolyline takes DWORD, hence the copy.
      const std::vector<int> Counts(P.Counts.begin(), P.Counts.end());
      FDC->PolyPolygon(P.Points.data(), Counts.data(), static_cast<int>(Counts.size()));
      return;
    }
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
      const TEmfPolyDraw P = ReadPolyDraw(R);
      FDC->PolyDraw(P.Points.data(), P.Types.data(), static_cast<int>(P.Points.size()));
      return;
    }
    case EMR_SETPIXELV: {
      const auto F = R.Fixed<EMR_SETPIXELV>();
      FDC->SetPixel(F.Point.X, F.Point.Y, F.Color);
      return;
    }
    case EMR_ANGLEARC: {
      const auto F = R.Fixed<EMR_ANGLEARC>();
      FDC->AngleArc(F.Center.X, F.Center.Y, F.Radius, F.StartAngle, F.SweepAngle);
      return;
    }
    case EMR_ELLIPSE: {
      const RECT B = R.Fixed<EMR_ELLIPSE>().Box;
      FDC->Ellipse(B.Left, B.Top, B.Right, B.Bottom);
      return;
    }
    case EMR_RECTANGLE: {
      const RECT B = R.Fixed<EMR_RECTANGLE>().Box;
      FDC->Rectangle(B.Left, B.Top, B.Right, B.Bottom);
      return;
    }
    case EMR_ROUNDRECT: {
      const auto F = R.Fixed<EMR_ROUNDRECT>();
      FDC->RoundRect(F.Box.Left, F.Box.Top, F.Box.Right, F.Box.Bottom, F.Corner.cx, F.Corner.cy);
      return;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
      TEmrArc A;
      // The four arc types share one layout, which starts at byte 8, behind the type and size
      // fields.
      R.CopyOut(&A, 8, sizeof(A));
      const RECT& B = A.Box;
      if (R.Type() == EMR_ARC)
        FDC->Arc(B.Left, B.Top, B.Right, B.Bottom, A.Start.X, A.Start.Y, A.End.X, A.End.Y);
      else if (R.Type() == EMR_CHORD)
        FDC->Chord(B.Left, B.Top, B.Right, B.Bottom, A.Start.X, A.Start.Y, A.End.X, A.End.Y);
      else if (R.Type() == EMR_PIE)
        FDC->Pie(B.Left, B.Top, B.Right, B.Bottom, A.Start.X, A.Start.Y, A.End.X, A.End.Y);
      else
        FDC->ArcTo(B.Left, B.Top, B.Right, B.Bottom, A.Start.X, A.Start.Y, A.End.X, A.End.Y);
      return;
    }
    case EMR_LINETO: {
      const POINT P = R.Fixed<EMR_LINETO>().Point;
      FDC->LineTo(P.X, P.Y);
      return;
    }
    // The path being built lives in the context: between the begin and end records the figure
    // calls above add to it instead of drawing.
    case EMR_BEGINPATH: FDC->BeginPath(); return;
    case EMR_ENDPATH: FDC->EndPath(); return;
    case EMR_CLOSEFIGURE: FDC->CloseFigure(); return;
    case EMR_FILLPATH: FDC->FillPath(); return;
    case EMR_STROKEANDFILLPATH: FDC->StrokeAndFillPath(); return;
    case EMR_STROKEPATH: FDC->StrokePath(); return;
    case EMR_FLATTENPATH: FDC->FlattenPath(); return;
    case EMR_WIDENPATH: FDC->WidenPath(); return;
    case EMR_ABORTPATH: FDC->AbortPath(); return;
    case EMR_SELECTCLIPPATH:
      FDC->SelectClipPath(static_cast<int>(R.Fixed<EMR_SELECTCLIPPATH>().Value));
      // The mode may replace or widen the clip, so the caller's area is applied again.
      KeepClipInside();
      return;
    default:
      return;
  }
}

// =============================================================================================
// Regions
// =============================================================================================

void TEmfPlayer::PlayRegion(const TEmfRecord& R) {
  const TEmfRegion Region = ReadRegion(R);
  switch (R.Type()) {
    case EMR_EXTSELECTCLIPRGN: {
      const int Mode = static_cast<int>(R.Fixed<EMR_EXTSELECTCLIPRGN>().Mode);
      if (!Region.Present) {
        // In GDI a null region with the copy mode removes the clip altogether; KeepClipInside
        // below then brings back the caller's.
        FDC->ExtSelectClipRgn(nullptr, Mode);
      } else {
        TRegionHandle Rgn(MakeRegion(Region));
        FDC->ExtSelectClipRgn(Rgn.Handle, Mode);
      }
      KeepClipInside();
      return;
    }
    case EMR_FILLRGN:
    case EMR_FRAMERGN: {
      if (!Region.Present) return;
      // The brush index is at byte 28: 8 for type and size, 16 for the bounds, 4 for the length of
      // the region data.
      const DWORD BrushIndex = R.ReadDword(8 + sizeof(RECT) + 4);
      // The brush is borrowed from the table or from the stock objects and is not selected, so the
      // current brush stays as it was.
      HGDIOBJ Brush = Lookup(BrushIndex);
      if (Brush == nullptr) return;
      TRegionHandle Rgn(MakeRegion(Region));
      if (R.Type() == EMR_FILLRGN) {
        FDC->FillRgn(Rgn.Handle, Brush);
      } else {
        const SIZE Stroke = R.Fixed<EMR_FRAMERGN>().Stroke;
        FDC->FrameRgn(Rgn.Handle, Brush, Stroke.cx, Stroke.cy);
      }
      return;
    }
    case EMR_PAINTRGN:
    case EMR_INVERTRGN: {
      if (!Region.Present) return;
      // These two operations name no brush: painting uses the one selected in the context, and
      // inverting needs none.
      TRegionHandle Rgn(MakeRegion(Region));
      if (R.Type() == EMR_PAINTRGN)
        FDC->PaintRgn(Rgn.Handle);
      else
        FDC->InvertRgn(Rgn.Handle);
      return;
    }
    default:
      return;
  }
}

// =============================================================================================
// Bitmaps
// =============================================================================================

void TEmfPlayer::Blit(int X, int Y, int Width, int Height, const QImage& Image,
                      const QRect& Source, DWORD Rop) {
  // An image that failed to decode arrives as null and draws nothing.
  if (Image.isNull()) return;
  // The memory context is created on first use, reused by later bitmap records and deleted in the
  // destructor.
  if (FMemoryDC == nullptr) FMemoryDC = CreateCompatibleDC(FDC);
  if (FMemoryDC == nullptr) return;
  HBITMAP Bitmap = BitmapOf(Image);
  // The earlier bitmap is remembered so that it can be selected back before the temporary one is
  // deleted; a bitmap must not be deleted while a context holds it.
  HGDIOBJ Old = ::SelectObject(FMemoryDC, Bitmap);
  FDC->StretchBlt(X, Y, Width, Height, FMemoryDC, Source.x(), Source.y(), Source.width(),
                  Source.height(), Rop);
  ::SelectObject(FMemoryDC, Old);
  DeleteObject(Bitmap);
}

void TEmfPlayer::PlayBitmap(const TEmfRecord& R) {
  const TEmfDib Dib = ReadSourceDib(R);
  switch (R.Type()) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      // Both record types begin with the same fields, so the common structure can be read from
      // either.
      const auto F = R.As<TEmrBitBlt>();
      if (!Dib.Present()) {
        // A record without a bitmap is still drawn if its operation needs only the brush or the
        // destination, such as PATCOPY; one that needs a source is dropped.
        if (!RopUsesSource(F.Rop)) FDC->StretchBlt(F.XDest, F.YDest, F.CxDest, F.CyDest, nullptr, 0, 0, 0, 0, F.Rop);
        return;
      }
      // A plain bit-block transfer does not scale, so its source has the size of its destination;
      // only the stretching record carries a source size of its own.
      LONG CxSrc = F.CxDest, CySrc = F.CyDest;
      if (R.Type() == EMR_STRETCHBLT) {
        const auto S = R.Fixed<EMR_STRETCHBLT>();
        CxSrc = S.CxSrc;
        CySrc = S.CySrc;
      }
      const QImage Image = DecodeRecordDib(R, Dib, &FWarnings);
      Blit(F.XDest, F.YDest, F.CxDest, F.CyDest, Image,
           SourceRect(F.XSrc, F.YSrc, CxSrc, CySrc, F.XformSrc), F.Rop);
      return;
    }
    case EMR_MASKBLT: {
      const auto F = R.Fixed<EMR_MASKBLT>();
      const TEmfDib MaskDib = ReadMaskDib(R);
      // The operation code of a masked transfer holds the background operation in its high byte;
      // masking with 0x00FFFFFF leaves the foreground one.
      if (!Dib.Present() || !MaskDib.Present()) {
        // Without a mask the foreground operation applies everywhere.
        const DWORD Rop = F.Rop & 0x00FFFFFF;
        if (Dib.Present())
          Blit(F.XDest, F.YDest, F.CxDest, F.CyDest, DecodeRecordDib(R, Dib, &FWarnings),
               SourceRect(F.XSrc, F.YSrc, F.CxDest, F.CyDest, F.XformSrc), Rop);
        else if (!RopUsesSource(Rop))
          FDC->StretchBlt(F.XDest, F.YDest, F.CxDest, F.CyDest, nullptr, 0, 0, 0, 0, Rop);
        return;
      }
      const QImage Image = DecodeRecordDib(R, Dib, &FWarnings);
      const QImage Mask = DecodeRecordDib(R, MaskDib, &FWarnings);
      // The handles are created only after the last early return, so there is nothing to free on
      // these paths.
      if (Image.isNull() || Mask.isNull()) return;
      if (FMemoryDC == nullptr) FMemoryDC = CreateCompatibleDC(FDC);
      if (FMemoryDC == nullptr) return;
      HBITMAP Bitmap = BitmapOf(Image);
      // Light mask pixels become 1 bits, where MaskBlt applies the foreground operation; dark ones
      // get the background operation.
      HBITMAP MaskBitmap = MonoBitmapOf(Mask);
      HGDIOBJ Old = ::SelectObject(FMemoryDC, Bitmap);
      const QRect S = SourceRect(F.XSrc, F.YSrc, F.CxDest, F.CyDest, F.XformSrc);
      FDC->MaskBlt(F.XDest, F.YDest, F.CxDest, F.CyDest, FMemoryDC, S.x(), S.y(), MaskBitmap,
                   F.XMask, F.YMask, F.Rop);
      ::SelectObject(FMemoryDC, Old);
      DeleteObject(Bitmap);
      DeleteObject(MaskBitmap);
      return;
    }
    case EMR_STRETCHDIBITS: {
      const auto F = R.Fixed<EMR_STRETCHDIBITS>();
      if (!Dib.Present()) {
        if (!RopUsesSource(F.Rop)) FDC->StretchBlt(F.XDest, F.YDest, F.CxDest, F.CyDest, nullptr, 0, 0, 0, 0, F.Rop);
        return;
      }
      const QImage Image = DecodeRecordDib(R, Dib, &FWarnings);
      // The source rectangle is given in the bitmap's own scan lines and not through a source
      // transform, hence DibSourceRect, which turns bottom-up positions into image rows.
      Blit(F.XDest, F.YDest, F.CxDest, F.CyDest, Image,
           DibSourceRect(Dib, Image.height(), F.XSrc, F.YSrc, F.CxSrc, F.CySrc), F.Rop);
      return;
    }
    case EMR_SETDIBITSTODEVICE: {
      const auto F = R.Fixed<EMR_SETDIBITSTODEVICE>();
      if (!Dib.Present() || F.NumScans == 0) return;
      // The record carries only its band of scan lines: decode them as a bitmap of that height.
      std::vector<Byte> Info(Dib.Info, Dib.Info + Dib.InfoSize);
      DWORD HeaderSize;
      std::memcpy(&HeaderSize, Info.data(), 4);
      LONG FullHeight = 0;
      // Only headers of at least 40 bytes have their height replaced; for a smaller one FullHeight
      // stays 0, which is taken as bottom-up below.
      if (HeaderSize >= 40 && Info.size() >= 40) {
        std::memcpy(&FullHeight, Info.data() + 8, 4);
        // The cap keeps the count positive as a LONG, since its sign is about to carry the row
        // order.
        const LONG Band = static_cast<LONG>(std::min<DWORD>(F.NumScans, 0x7FFFFFFF));
        // A negative height means top-down rows, so the band takes over the sign of the whole
        // bitmap.
        const LONG BandHeight = FullHeight < 0 ? -Band : Band;
        std::memcpy(Info.data() + 8, &BandHeight, 4);
      }
      // BandDib shares the pixels of Dib but points to the patched header in Info, which must
      // outlive the decoding.
      TEmfDib BandDib = Dib;
      BandDib.Info = Info.data();
      const QImage Band = DecodeRecordDib(R, BandDib, &FWarnings);
      if (Band.isNull()) return;
      // Rows of the band in the whole bitmap, counted from its first scan line (bottom-up).
      const bool BottomUp = FullHeight >= 0;
      // The real height of the decoded band is used here, which need not equal NumScans.
      const int64_t First = F.StartScan, Last = int64_t{F.StartScan} + Band.height();
      const int64_t SrcBottom = F.YSrc, SrcTop = int64_t{F.YSrc} + F.CySrc;
      const int64_t From = std::max(First, SrcBottom), To = std::min(Last, SrcTop);
      // A band wholly outside the requested source draws nothing.
      if (To <= From) return;
      // One block: bottom-up bands hold their last scan line in their first row.
      const int64_t Row = BottomUp ? Last - To : From - First;
      const int64_t DestY = BottomUp ? int64_t{F.YDest} + SrcTop - To : int64_t{F.YDest} + From - SrcBottom;
      // The overlap is no taller than the band, so it fits an int.
      const int Rows = static_cast<int>(To - From);
      // Source and destination have the same size, so the rows are copied without scaling.
      Blit(F.XDest, static_cast<int>(std::clamp<int64_t>(DestY, -1000000000, 1000000000)), F.CxSrc,
           Rows, Band, ToQRect(F.XSrc, Row, int64_t{F.XSrc} + F.CxSrc, Row + Rows), SRCCOPY);
      return;
    }
    default:
      return;
  }
}

// =============================================================================================
// Text
// =============================================================================================

void TEmfPlayer::PlayText(const TEmfRecord& R) {
  auto Draw = [this](const TEmfTextRun& Run) {
    const TEmrText& T = Run.Text;
    // A run carries its text either wide or as single bytes; the latter is widened first, so that
    // the spacing below is counted against the characters really drawn.
    const std::u16string Text = Run.Wide.empty() ? AnsiToWide(Run.Ansi) : Run.Wide;
    const bool Pairs = (T.Options & ETO_PDY) != 0;
    // Five characters need 5 spacing entries, or 10 with ETO_PDY, which stores a horizontal and a
    // vertical step for each. A shorter array is dropped as a whole, because ExtTextOutW would
    // read past its end.
    const bool HasDx = Run.Dx.size() >= (Pairs ? Text.size() * 2 : Text.size()) && !Text.empty();
    // The rectangle counts only when it is filled or clips the text; otherwise the record's value
    // is not passed on.
    const RECT* Rect = (T.Options & (ETO_OPAQUE | ETO_CLIPPED)) ? &T.Rect : nullptr;
    // ETO_PDY is cleared when the spacing was dropped, because it describes pairs in an array that
    // is then null.
    FDC->ExtTextOutW(T.Reference.X, T.Reference.Y, T.Options & ~(HasDx ? 0 : ETO_PDY), Rect,
                     Text.data(), static_cast<UINT>(Text.size()), HasDx ? Run.Dx.data() : nullptr);
  };
  switch (R.Type()) {
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      Draw(ReadExtTextOut(R).Run);
      return;
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
      // The runs are drawn in the order of the record, each with its own reference point and
      // options.
      for (const TEmfTextRun& Run : ReadPolyTextOut(R)) Draw(Run);
      return;
    case EMR_SMALLTEXTOUT:
      Draw(ReadSmallTextOut(R));
      return;
    default:
      return;
  }
}
