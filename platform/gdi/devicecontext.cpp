/*
 * Keeps the state that drawing starts from: the selected objects, the drawing attributes, the
 * mapping and the clip, with a stack of saved copies. A logical point goes through the world, page
 * and playback transforms, in that order, to become device pixels. Clip rectangles take the same
 * path when they are set and are stored as device pixels, so a later change of mapping leaves the
 * clip where it was. Selecting, saving, restoring and resetting keep each object's selection count
 * equal to the states that refer to it. A setter that refuses its argument leaves the state
 * unchanged.
 */
#include <qd/devicecontext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <qd/gdiobjects.h>
#include <qd/qtconvert.h>
#include <qd/resourcelimits.h>

// Halves round up, towards plus infinity: 2.5 gives 3 and -2.5 gives -2, so a figure moved by
// whole pixels keeps its size.
int RoundToPixel(double Value) {
  // Far-away coordinates stay far away without overflowing; they are clipped anyway.
  constexpr int Limit = DeviceCoordinateLimit;
  // Written as a negated comparison so that NaN, for which every comparison is false, also ends
  // here and never reaches the cast, whose result would be undefined.
  if (!(Value > -Limit)) return -Limit;
  if (!(Value < Limit)) return Limit;
  return static_cast<int>(std::floor(Value + 0.5));
}

namespace {

// Selected objects count their contexts (and saved states), so DeleteObject can refuse to free
// an object still in use. Stock objects live for the whole process and are not counted.
void Retain(HGDIOBJ Object) {
  if (Object != nullptr && !Object->Stock) ++Object->SelectCount;
}

// Must match an earlier Retain of the same object. It only lowers the count; nothing is freed
// here.
void Release(HGDIOBJ Object) {
  if (Object != nullptr && !Object->Stock) --Object->SelectCount;
}

// Each copy of a state holds its own count on its four objects, so whoever copies a state retains
// it and whoever drops one releases it.
void RetainState(const TDCState& S) {
  Retain(S.Pen);
  Retain(S.Brush);
  Retain(S.Font);
  Retain(S.Palette);
}

void ReleaseState(const TDCState& S) {
  Release(S.Pen);
  Release(S.Brush);
  Release(S.Font);
  Release(S.Palette);
}

// The objects are all stock ones, which are not counted, so the result can be stored in FState
// without RetainState.
TDCState DefaultState() {
  TDCState S;
  S.Pen = GetStockObject(BLACK_PEN);
  S.Brush = GetStockObject(WHITE_BRUSH);
  S.Font = GetStockObject(SYSTEM_FONT);
  S.Palette = GetStockObject(DEFAULT_PALETTE);
  return S;
}

// Added in 64 bits, where two ints cannot overflow, then limited: 2147483647 + 1 stays 2147483647.
int SaturatedSum(int A, int B) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{A} + B, INT32_MIN, INT32_MAX));
}

// The least margin around the surface that a turned rectangle's region keeps, in device pixels.
constexpr int MinClipMargin = 1024;

// The part of a convex polygon inside Bound, cut by one side of the bound at a time.
QPolygonF ClipToRect(const QPolygonF& Polygon, const QRectF& Bound) {
  // The output of one side is the input of the next. Once nothing is left the inner loop has no
  // vertices to visit and the result stays empty.
  QPolygonF Result = Polygon;
  // Each side as the coordinate it limits (0 = x, 1 = y), its value, and which side is kept.
  const struct {
    int Axis;
    double Limit;
    bool KeepBelow;
  } Sides[] = {{0, Bound.left(), false}, {0, Bound.right(), true}, {1, Bound.top(), false}, {1, Bound.bottom(), true}};
  for (const auto& Side : Sides) {
    const auto Coord = [&](const QPointF& P) { return Side.Axis == 0 ? P.x() : P.y(); };
    const auto Inside = [&](const QPointF& P) { return Side.KeepBelow ? Coord(P) <= Side.Limit : Coord(P) >= Side.Limit; };
    const QPolygonF In = Result;
    Result.clear();
    for (qsizetype I = 0; I < In.size(); ++I) {
      const QPointF& A = In[I];
      // The remainder joins the last vertex to the first, so the closing edge is cut like the
      // others.
      const QPointF& B = In[(I + 1) % In.size()];
      if (Inside(A)) Result << A;
      if (Inside(A) != Inside(B)) {
        // Measured from the end inside, which is near: the far one may be very far.
        const QPointF& Near = Inside(A) ? A : B;
        const QPointF& Far = Inside(A) ? B : A;
        // An edge from x = 50 to x = 250 cut at a right side of 100 has Near = 50 and the factor
        // (100 - 50) / (250 - 50) = 0.25, which gives x = 100. The divisor is not zero, since the
        // two ends lie on different sides of the limit.
        Result << Near + (Far - Near) * ((Side.Limit - Coord(Near)) / (Coord(Far) - Coord(Near)));
      }
    }
  }
  return Result;
}

bool IsScalableMode(int Mode) { return Mode == MM_ISOTROPIC || Mode == MM_ANISOTROPIC; }

// Logical units per inch of the metric and English mapping modes.
int UnitsPerInch(int Mode) {
  // MM_LOMETRIC counts tenths of a millimetre, and an inch is 25.4 mm, hence 254. Modes without a
  // fixed unit give 0, so SetMapMode passes MM_LOMETRIC in place of MM_ISOTROPIC.
  switch (Mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

}  // namespace

TDeviceContext::TDeviceContext(int LogPixels) : FState(DefaultState()), FLogPixels(LogPixels) {}

// Calls may nest: only the outermost one clears the count and reads the limit, so inner work is
// charged to the same budget. Each call needs its EndWork.
void TDeviceContext::BeginWork() {
  if (FWorkDepth++ > 0) return;
  FWork = 0;
  FWorkLimit = GetResourceLimit(rlPageWork);
}

void TDeviceContext::EndWork() {
  // The depth stops at 0. At -1 the next BeginWork would only bring it back to 0, and ChargeWork
  // would then count nothing.
  if (FWorkDepth > 0) --FWorkDepth;
}

// Counts only between BeginWork and EndWork. The limit itself may be reached: with a limit of
// 1000, charges of 600 and 400 pass and one more pixel raises the error. The total is kept after
// that, so further charges raise it again until an outermost BeginWork clears it.
void TDeviceContext::ChargeWork(int64_t Pixels) {
  if (FWorkDepth == 0 || Pixels <= 0) return;
  FWork += Pixels;
  if (FWork > FWorkLimit)
    RaiseError(ELimitExceeded(LimitMessage(rlPageWork, u"drawing the page paints " + IntToStr(FWork) +
                                                           u" pixels or more")));
}

// Saved states that were never restored still hold counts, and DeleteObject would go on refusing
// their objects if these were not given back.
TDeviceContext::~TDeviceContext() {
  ReleaseState(FState);
  for (const TDCState& S : FSaved) ReleaseState(S);
}

// The playback transforms and the work count are not part of the state and stay as they are.
void TDeviceContext::ResetState() {
  // The serial moves on wherever the selected objects may change: here, in Select and in
  // RestoreDC.
  ++FSelectionSerial;
  ReleaseState(FState);
  for (const TDCState& S : FSaved) ReleaseState(S);
  FSaved.clear();
  FState = DefaultState();
}

// ---------------------------------------------------------------------------------------------
// Transforms
// ---------------------------------------------------------------------------------------------

QTransform TDeviceContext::WorldTransform() const { return ToQTransform(FState.World); }

// Maps x to (x - window origin) * viewport extent / window extent + viewport origin. With window
// origin 10, extents 200 over 100 and viewport origin 5, x = 30 gives (30 - 10) * 2 + 5 = 45. The
// division relies on window extents that are not zero, which the extent setters ensure by refusing
// zero.
QTransform TDeviceContext::PageTransform() const {
  const double SX = static_cast<double>(FState.ViewportExt.cx) / FState.WindowExt.cx;
  const double SY = static_cast<double>(FState.ViewportExt.cy) / FState.WindowExt.cy;
  // Negated as doubles: the origin may be the most negative integer, whose negation is none.
  return QTransform::fromTranslate(-double(FState.WindowOrg.X), -double(FState.WindowOrg.Y)) *
         QTransform::fromScale(SX, SY) *
         QTransform::fromTranslate(FState.ViewportOrg.X, FState.ViewportOrg.Y);
}

// A QTransform product applies its left factor first, so the order of the factors matters.
QTransform TDeviceContext::LogicalToDevice() const {
  return WorldTransform() * PageTransform() * FPlayback;
}

// The new transform goes on the left: a metafile played inside another is placed by its own
// transform first and then by the outer one. The previous product is kept on the stack, so popping
// restores it exactly, with no inverse to compute.
void TDeviceContext::PushPlaybackTransform(const QTransform& T) {
  FPlaybackStack.push_back(FPlayback);
  FPlayback = T * FPlayback;
}

void TDeviceContext::PopPlaybackTransform() {
  if (FPlaybackStack.empty()) return;
  FPlayback = FPlaybackStack.back();
  FPlaybackStack.pop_back();
}

POINT TDeviceContext::LogicalToDevicePoint(const POINT& P) const {
  const QPointF D = LogicalToDevice().map(QPointF(P.X, P.Y));
  return Point(RoundToPixel(D.x()), RoundToPixel(D.y()));
}

POINT TDeviceContext::DeviceToLogicalPoint(const POINT& P) const {
  bool Invertible = false;
  const QTransform Inverse = LogicalToDevice().inverted(&Invertible);
  // A mapping that flattens the plane has no inverse; the point then comes back unchanged, with no
  // sign of failure.
  if (!Invertible) return P;
  const QPointF L = Inverse.map(QPointF(P.X, P.Y));
  return Point(RoundToPixel(L.x()), RoundToPixel(L.y()));
}

QRegion TDeviceContext::DeviceRegionOfRect(int Left, int Top, int Right, int Bottom) const {
  const QTransform M = LogicalToDevice();
  if (IsAxisAligned(M)) {
    const POINT A = LogicalToDevicePoint(Point(Left, Top));
    const POINT B = LogicalToDevicePoint(Point(Right, Bottom));
    // The mapping may flip or swap the axes, so the corners are sorted. In MM_LOMETRIC at 96
    // pixels per inch, top 0 and bottom 254 map to 0 and -96, and the region runs from -96 to 0.
    const int L = std::min(A.X, B.X), R = std::max(A.X, B.X);
    const int T = std::min(A.Y, B.Y), Bt = std::max(A.Y, B.Y);
    // The right and bottom edges are outside the region. Corners that fall on the same pixel
    // column or row give an empty one.
    return QRegion(QRect(L, T, R - L, Bt - T));
  }
  // The region of a polygon costs a row of rectangles per pixel of its height, and far-away
  // corners would not survive rounding: the corners are rounded as points are, and the figure
  // is cut to the surface with a generous margin before it becomes pixels.
  QPolygonF Device;
  // The corners are taken in order around the rectangle, so the figure is the convex outline that
  // ClipToRect expects.
  for (const POINT& P : {Point(Left, Top), Point(Right, Top), Point(Right, Bottom), Point(Left, Bottom)}) {
    const QPointF D = M.map(QPointF(P.X, P.Y));
    // Rounded as doubles: RoundToPixel would also pull a far corner back to the limit and so
    // change the slope of its edges.
    Device << QPointF(std::floor(D.x() + 0.5), std::floor(D.y() + 0.5));
  }
  const QSize Surface = SurfaceSize();
  const double MarginX = std::max(Surface.width(), MinClipMargin), MarginY = std::max(Surface.height(), MinClipMargin);
  // The margin is the surface's own size or 1024, whichever is larger. A width of 800 gives x from
  // -1024 to 1824, a width of 2000 gives -2000 to 4000.
  const QRectF Near(-MarginX, -MarginY, Surface.width() + 2 * MarginX, Surface.height() + 2 * MarginY);
  constexpr double Limit = DeviceCoordinateLimit;
  // The second rectangle holds the figure within the range of RoundToPixel even for a very large
  // surface, so the rounding below does not move a vertex to the limit.
  Device = ClipToRect(Device, Near & QRectF(-Limit, -Limit, 2 * Limit, 2 * Limit));
  QPolygon Pixels;
  for (const QPointF& P : Device) Pixels << QPoint(RoundToPixel(P.x()), RoundToPixel(P.y()));
  return QRegion(Pixels);
}

QSize TDeviceContext::SurfaceSize() const {
  return QSize(ReferenceDisplayWidth, ReferenceDisplayHeight);
}

// FState.Clip may reach beyond the surface; it is cut only in this result, so parts outside can
// still come into view through OffsetClipRgn.
QRegion TDeviceContext::EffectiveClip() const {
  const QRegion Surface(QRect(QPoint(0, 0), SurfaceSize()));
  return FState.HasClip ? FState.Clip.intersected(Surface) : Surface;
}

// ---------------------------------------------------------------------------------------------
// Objects and saved states
// ---------------------------------------------------------------------------------------------

void TDeviceContext::Select(HGDIOBJ& Slot, HGDIOBJ Object) {
  ++FSelectionSerial;
  // Retained before the old object is released, so selecting the same object again takes its count
  // from 1 to 2 and back, without passing 0.
  Retain(Object);
  Release(Slot);
  Slot = Object;
}

// Returns the object that was selected before, for the caller to select again later. Null means
// that nothing was selected.
HGDIOBJ TDeviceContext::SelectObject(HGDIOBJ Object) {
  if (Object == nullptr) return nullptr;
  HGDIOBJ Old = nullptr;
  switch (Object->Kind) {
    case gokPen: Old = FState.Pen; Select(FState.Pen, Object); return Old;
    case gokBrush: Old = FState.Brush; Select(FState.Brush, Object); return Old;
    case gokFont: Old = FState.Font; Select(FState.Font, Object); return Old;
    case gokPalette: Old = FState.Palette; Select(FState.Palette, Object); return Old;
    // The clip takes a copy of the region's pixels, so the region object is not counted and later
    // changes to it do not reach this context.
    case gokRegion:
      // As on the platform, the result is the type of the new clip region, not a handle.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(ExtSelectClipRgn(Object, RGN_COPY)));
    case gokBitmap: return nullptr;  // only memory contexts take bitmaps
  }
  return nullptr;
}

HGDIOBJ TDeviceContext::GetCurrentObject(TGdiObjectKind Kind) const {
  switch (Kind) {
    case gokPen: return FState.Pen;
    case gokBrush: return FState.Brush;
    case gokFont: return FState.Font;
    case gokPalette: return FState.Palette;
    case gokBitmap: return SelectedBitmap();
    // The clip is held as pixels and not as an object, so there is no handle to return.
    case gokRegion: return nullptr;
  }
  return nullptr;
}

// Levels are numbered from 1, which leaves 0 to mean that the limit of saved states was reached.
int TDeviceContext::SaveDC() {
  if (SaveCount() >= MaxSavedDCs) return 0;
  FSaved.push_back(FState);
  // The saved copy refers to the same objects as the current state, so they are counted once more.
  RetainState(FState);
  return static_cast<int>(FSaved.size());
}

BOOL TDeviceContext::RestoreDC(int SavedDC) {
  const int Count = static_cast<int>(FSaved.size());
  // Negative numbers count back from the newest state. With three saved, -1 gives 3 + 1 - 1 = 3,
  // the newest, and -3 gives the first; -4 gives 0 and is refused.
  const int Level = SavedDC < 0 ? Count + 1 + SavedDC : SavedDC;
  if (SavedDC == 0 || Level < 1 || Level > Count) return FALSE;
  ++FSelectionSerial;
  ReleaseState(FState);
  FState = FSaved[Level - 1];  // keeps the references the saved copy held
  // Releases the states saved after the restored one. The restored copy itself is left out,
  // because its counts now belong to FState.
  for (int I = Level; I < Count; ++I) ReleaseState(FSaved[I]);
  // The restored level goes too, so a saved state can be restored only once.
  FSaved.resize(Level - 1);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------------------------

int TDeviceContext::SetBkMode(int Mode) {
  // 0 is not a valid mode, so it is free to mean a refusal. The same holds for the fill, raster,
  // stretch, arc, mapping and graphics modes below.
  if (Mode != TRANSPARENT && Mode != OPAQUE) return 0;
  const int Old = FState.BkMode;
  FState.BkMode = Mode;
  return Old;
}

COLORREF TDeviceContext::SetBkColor(COLORREF Color) {
  const COLORREF Old = FState.BkColor;
  // Keeps the three colour bytes and drops the top one: 0x02123456 is stored as 0x00123456.
  FState.BkColor = Color & 0x00FFFFFF;
  return Old;
}

COLORREF TDeviceContext::SetTextColor(COLORREF Color) {
  const COLORREF Old = FState.TextColor;
  FState.TextColor = Color & 0x00FFFFFF;
  return Old;
}

UINT TDeviceContext::SetTextAlign(UINT Align) {
  const UINT Old = FState.TextAlign;
  // Unknown bits are dropped instead of being refused, so this call does not fail.
  FState.TextAlign = Align & TA_MASK;
  return Old;
}

int TDeviceContext::SetPolyFillMode(int Mode) {
  if (Mode != ALTERNATE && Mode != WINDING) return 0;
  const int Old = FState.PolyFillMode;
  FState.PolyFillMode = Mode;
  return Old;
}

int TDeviceContext::SetROP2(int Rop2) {
  if (Rop2 < R2_BLACK || Rop2 > R2_WHITE) return 0;
  const int Old = FState.Rop2;
  FState.Rop2 = Rop2;
  return Old;
}

int TDeviceContext::SetStretchBltMode(int Mode) {
  if (Mode < BLACKONWHITE || Mode > HALFTONE) return 0;
  const int Old = FState.StretchMode;
  FState.StretchMode = Mode;
  return Old;
}

int TDeviceContext::SetArcDirection(int Direction) {
  if (Direction != AD_COUNTERCLOCKWISE && Direction != AD_CLOCKWISE) return 0;
  const int Old = FState.ArcDirection;
  FState.ArcDirection = Direction;
  return Old;
}

BOOL TDeviceContext::SetMiterLimit(float Limit, float* Old) {
  // The negated comparison refuses NaN as well as limits below 1. Old is not written in that case.
  if (!(Limit >= 1.0f)) return FALSE;
  if (Old != nullptr) *Old = FState.MiterLimit;
  FState.MiterLimit = Limit;
  return TRUE;
}

BOOL TDeviceContext::SetBrushOrgEx(int X, int Y, POINT* Old) {
  if (Old != nullptr) *Old = FState.BrushOrg;
  FState.BrushOrg = Point(X, Y);
  return TRUE;
}

int TDeviceContext::SetTextCharacterExtra(int Extra) {
  const int Old = FState.CharExtra;
  FState.CharExtra = Extra;
  return Old;
}

// ---------------------------------------------------------------------------------------------
// Mapping
// ---------------------------------------------------------------------------------------------

int TDeviceContext::SetMapMode(int Mode) {
  if (Mode < MM_TEXT || Mode > MM_ANISOTROPIC) return 0;
  const int Old = FState.MapMode;
  FState.MapMode = Mode;
  // The origins are left alone in every mode. MM_ANISOTROPIC also keeps the current extents, so it
  // starts from the scale of the mode before it.
  if (Mode == MM_TEXT) {
    FState.WindowExt = SIZE{1, 1};
    FState.ViewportExt = SIZE{1, 1};
  } else if (Mode != MM_ANISOTROPIC) {
    // The fixed metric modes, and isotropic mode until its extents are set: y grows upwards.
    const int Units = UnitsPerInch(Mode == MM_ISOTROPIC ? MM_LOMETRIC : Mode);
    FState.WindowExt = SIZE{Units, Units};
    // One inch of logical units is set against one inch of pixels: at 96 pixels per inch
    // MM_LOMETRIC maps 254 units to 96 pixels. The negative height turns the y axis.
    FState.ViewportExt = SIZE{FLogPixels, -FLogPixels};
  }
  return Old;
}

// Isotropic mode keeps one scale on both axes: the viewport extent of the axis with the larger
// scale shrinks to the other's, its sign kept.
void TDeviceContext::FixIsotropic() {
  // Only the viewport extent is adjusted, and it only shrinks. A window extent set after the
  // viewport extent therefore works from the already reduced viewport, so callers should set the
  // window extent first.
  if (FState.MapMode != MM_ISOTROPIC) return;
  SIZE& V = FState.ViewportExt;
  const SIZE& W = FState.WindowExt;
  const double XDim = std::fabs(static_cast<double>(V.cx) / W.cx);
  const double YDim = std::fabs(static_cast<double>(V.cy) / W.cy);
  if (XDim > YDim) {
    const int Min = V.cx >= 0 ? 1 : -1;
    // With a window of 100 x 100 and a viewport of 200 x -50 the scales are 2 and 0.5, and cx
    // becomes 200 * 0.5 / 2 = 50. The viewport ends as 50 x -50.
    V.cx = static_cast<int>(std::floor(V.cx * YDim / XDim + 0.5));
    // An extent that rounds to 0 would leave the mapping without an inverse, so it stays one
    // pixel, with its sign.
    if (V.cx == 0) V.cx = Min;
  } else if (XDim < YDim) {
    const int Min = V.cy >= 0 ? 1 : -1;
    V.cy = static_cast<int>(std::floor(V.cy * XDim / YDim + 0.5));
    if (V.cy == 0) V.cy = Min;
  }
}

BOOL TDeviceContext::SetWindowOrgEx(int X, int Y, POINT* Old) {
  if (Old != nullptr) *Old = FState.WindowOrg;
  FState.WindowOrg = Point(X, Y);
  return TRUE;
}

BOOL TDeviceContext::SetViewportOrgEx(int X, int Y, POINT* Old) {
  if (Old != nullptr) *Old = FState.ViewportOrg;
  FState.ViewportOrg = Point(X, Y);
  return TRUE;
}

// A sum beyond the range of int stops at its end instead of wrapping to the other side.
BOOL TDeviceContext::OffsetWindowOrgEx(int X, int Y, POINT* Old) {
  return SetWindowOrgEx(SaturatedSum(FState.WindowOrg.X, X), SaturatedSum(FState.WindowOrg.Y, Y), Old);
}

BOOL TDeviceContext::OffsetViewportOrgEx(int X, int Y, POINT* Old) {
  return SetViewportOrgEx(SaturatedSum(FState.ViewportOrg.X, X), SaturatedSum(FState.ViewportOrg.Y, Y), Old);
}

// Extents change only in the two scalable modes; in the others the call succeeds and does
// nothing, as on the platform.
BOOL TDeviceContext::SetWindowExtEx(int X, int Y, SIZE* Old) {
  // Old is filled in even when the call then changes nothing or fails.
  if (Old != nullptr) *Old = FState.WindowExt;
  if (!IsScalableMode(FState.MapMode)) return TRUE;
  // PageTransform divides by the window extents, so 0 must not get in.
  if (X == 0 || Y == 0) return FALSE;
  FState.WindowExt = SIZE{X, Y};
  FixIsotropic();
  return TRUE;
}

BOOL TDeviceContext::SetViewportExtEx(int X, int Y, SIZE* Old) {
  if (Old != nullptr) *Old = FState.ViewportExt;
  if (!IsScalableMode(FState.MapMode)) return TRUE;
  // A zero viewport extent would map a whole axis to one coordinate, and device points could no
  // longer be mapped back.
  if (X == 0 || Y == 0) return FALSE;
  FState.ViewportExt = SIZE{X, Y};
  FixIsotropic();
  return TRUE;
}

BOOL TDeviceContext::ScaleWindowExtEx(int XNum, int XDenom, int YNum, int YDenom, SIZE* Old) {
  if (Old != nullptr) *Old = FState.WindowExt;
  if (!IsScalableMode(FState.MapMode)) return TRUE;
  if (XDenom == 0 || YDenom == 0) return FALSE;
  // Multiplied before dividing, to keep the fraction: 100 * 3 / 2 gives 150. The product of two
  // ints fits in 64 bits.
  const int64_t X = int64_t{FState.WindowExt.cx} * XNum / XDenom;
  const int64_t Y = int64_t{FState.WindowExt.cy} * YNum / YDenom;
  // Refuses an extent that truncates to 0, such as 1 * 1 / 2, and one that does not survive the
  // cast to int. Both axes are checked before either is stored.
  if (X == 0 || Y == 0 || X != static_cast<int>(X) || Y != static_cast<int>(Y)) return FALSE;
  FState.WindowExt = SIZE{static_cast<int>(X), static_cast<int>(Y)};
  FixIsotropic();
  return TRUE;
}

BOOL TDeviceContext::ScaleViewportExtEx(int XNum, int XDenom, int YNum, int YDenom, SIZE* Old) {
  if (Old != nullptr) *Old = FState.ViewportExt;
  if (!IsScalableMode(FState.MapMode)) return TRUE;
  if (XDenom == 0 || YDenom == 0) return FALSE;
  // In isotropic mode this starts from the extent as FixIsotropic left it, which may be smaller
  // than the one the caller set.
  const int64_t X = int64_t{FState.ViewportExt.cx} * XNum / XDenom;
  const int64_t Y = int64_t{FState.ViewportExt.cy} * YNum / YDenom;
  if (X == 0 || Y == 0 || X != static_cast<int>(X) || Y != static_cast<int>(Y)) return FALSE;
  FState.ViewportExt = SIZE{static_cast<int>(X), static_cast<int>(Y)};
  FixIsotropic();
  return TRUE;
}

int TDeviceContext::SetGraphicsMode(int Mode) {
  if (Mode != GM_COMPATIBLE && Mode != GM_ADVANCED) return 0;
  // Back to compatible mode only once the world transform is the identity again.
  if (Mode == GM_COMPATIBLE && !WorldTransform().isIdentity()) return 0;
  const int Old = FState.GraphicsMode;
  FState.GraphicsMode = Mode;
  return Old;
}

BOOL TDeviceContext::SetWorldTransform(const XFORM& Xform) {
  if (FState.GraphicsMode != GM_ADVANCED) return FALSE;
  const QTransform T = ToQTransform(Xform);
  // Refuses a transform that cannot be undone, and one whose determinant overflows or is NaN, so
  // that mapping back to logical units stays possible.
  if (!T.isInvertible() || !std::isfinite(T.determinant())) return FALSE;
  FState.World = Xform;
  return TRUE;
}

BOOL TDeviceContext::ModifyWorldTransform(const XFORM* Xform, DWORD Mode) {
  if (FState.GraphicsMode != GM_ADVANCED) return FALSE;
  // Handled before the null check, because resetting to the identity needs no Xform.
  if (Mode == MWT_IDENTITY) {
    FState.World = XFORM{};
    return TRUE;
  }
  if (Xform == nullptr) return FALSE;
  const QTransform T = ToQTransform(*Xform);
  switch (Mode) {
    // Left means that T applies before the present transform, right after it. With a world that
    // moves by 10 and a T that doubles, x = 3 gives 3 * 2 + 10 = 16 here and (3 + 10) * 2 = 26 in
    // the next case. Both products go through SetWorldTransform and its checks.
    case MWT_LEFTMULTIPLY: return SetWorldTransform(FromQTransform(T * WorldTransform()));
    case MWT_RIGHTMULTIPLY: return SetWorldTransform(FromQTransform(WorldTransform() * T));
    case MWT_SET: return SetWorldTransform(*Xform);
    default: return FALSE;
  }
}

BOOL TDeviceContext::MoveToEx(int X, int Y, POINT* Old) {
  if (Old != nullptr) *Old = FState.CurrentPosition;
  // Stored in logical units, so a later change of mapping also changes the pixel it stands for.
  FState.CurrentPosition = Point(X, Y);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Clipping
// ---------------------------------------------------------------------------------------------

int TDeviceContext::IntersectClipRect(int Left, int Top, int Right, int Bottom) {
  const QRegion R = DeviceRegionOfRect(Left, Top, Right, Bottom);
  FState.Clip = FState.HasClip ? FState.Clip.intersected(R) : R;
  // HasClip with an empty region means that nothing is visible, which differs from having no clip
  // at all.
  FState.HasClip = true;
  // The result describes what is left on the surface, so a clip that lies wholly outside it counts
  // as empty.
  return RegionType(EffectiveClip());
}

int TDeviceContext::ExcludeClipRect(int Left, int Top, int Right, int Bottom) {
  const QRegion R = DeviceRegionOfRect(Left, Top, Right, Bottom);
  // Without a clip there is no region to subtract from, so the whole surface stands in for it.
  const QRegion Base = FState.HasClip ? FState.Clip : QRegion(QRect(QPoint(0, 0), SurfaceSize()));
  FState.Clip = Base.subtracted(R);
  FState.HasClip = true;
  return RegionType(EffectiveClip());
}

int TDeviceContext::OffsetClipRgn(int X, int Y) {
  // With no clip set there is nothing to move; the surface itself stays where it is.
  if (FState.HasClip) {
    // The offset is in logical units: only the scale of the mapping applies to it.
    const QTransform M = LogicalToDevice();
    // Subtracting the mapped origin removes every translation: with scale 2 and origin 50, an
    // offset of 10 gives 70 - 50 = 20 pixels.
    const QPointF D = M.map(QPointF(X, Y)) - M.map(QPointF(0, 0));
    FState.Clip.translate(RoundToPixel(D.x()), RoundToPixel(D.y()));
  }
  return RegionType(EffectiveClip());
}

int TDeviceContext::ExtSelectClipRgn(HRGN Rgn, int Mode) {
  if (Mode < RGN_AND || Mode > RGN_COPY) return RGN_ERROR;
  const TGdiRegion* Region = AsRegion(Rgn);
  if (Region == nullptr) {
    // A null region is accepted only with RGN_COPY, where it removes the clip. A handle to another
    // kind of object is an error in every mode.
    if (Rgn != nullptr || Mode != RGN_COPY) return RGN_ERROR;
    FState.HasClip = false;
    FState.Clip = QRegion();
    return SIMPLEREGION;
  }
  // Region coordinates are device pixels of this context; a playing metafile's device space is
  // placed by the playback transform.
  return CombineClip(FPlayback.isIdentity() ? Region->Region : FPlayback.map(Region->Region), Mode);
}

// Expects R in this context's own pixels, with any playback transform already applied. An unknown
// mode returns before HasClip is set.
int TDeviceContext::CombineClip(const QRegion& R, int Mode) {
  const QRegion Base = FState.HasClip ? FState.Clip : QRegion(QRect(QPoint(0, 0), SurfaceSize()));
  switch (Mode) {
    case RGN_AND: FState.Clip = Base.intersected(R); break;
    case RGN_OR: FState.Clip = Base.united(R); break;
    case RGN_XOR: FState.Clip = Base.xored(R); break;
    case RGN_DIFF: FState.Clip = Base.subtracted(R); break;
    case RGN_COPY: FState.Clip = R; break;
    default: return RGN_ERROR;
  }
  FState.HasClip = true;
  return RegionType(EffectiveClip());
}

int TDeviceContext::GetClipBox(RECT* Rect) const {
  if (Rect == nullptr) return RGN_ERROR;
  const QRegion Clip = EffectiveClip();
  const QRect Box = Clip.boundingRect();
  bool Invertible = false;
  const QTransform Inverse = LogicalToDevice().inverted(&Invertible);
  if (!Invertible) return RGN_ERROR;
  // Under a turned mapping this is the upright box around the mapped corners, so it can be larger
  // than the clip. Right and bottom lie just outside it.
  const QRectF Logical = Inverse.mapRect(QRectF(Box));
  *Rect = TRect{RoundToPixel(Logical.left()), RoundToPixel(Logical.top()),
                RoundToPixel(Logical.right()), RoundToPixel(Logical.bottom())};
  return RegionType(Clip);
}

// ---------------------------------------------------------------------------------------------
// Device capabilities
// ---------------------------------------------------------------------------------------------

int TDeviceContext::GetDeviceCaps(int Index) {
  const QSize Size = SurfaceSize();
  switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return FLogPixels;
    case HORZRES: return Size.width();
    case VERTRES: return Size.height();
    // Pixels to millimetres through the resolution: 960 pixels at 96 per inch are 960 * 25.4 / 96
    // = 254 mm.
    case HORZSIZE: return RoundToPixel(Size.width() * 25.4 / FLogPixels);
    case VERTSIZE: return RoundToPixel(Size.height() * 25.4 / FLogPixels);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    // On the platform -1 stands for a device with more than 8 bits per pixel.
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
  }
}
