// The device-context calls of the graphics interface: each checks its context and forwards to
// it (devicecontext.h); a null context fails with the call's failure value. Also the transform
// helpers that need no context. The screen's and memory contexts are made in screendc.cpp.
#include <QPolygonF>

#include <qd/devicecontext.h>
#include <qd/gdi.h>
#include <qd/gdiobjects.h>
#include <qd/qtconvert.h>

// ---------------------------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------------------------

int GetDeviceCaps(HDC DC, int Index) { return DC != nullptr ? DC->GetDeviceCaps(Index) : 0; }

// The result comes from the context; callers usually keep it so they can select the previous
// object again before deleting their own.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ Object) {
  return DC != nullptr ? DC->SelectObject(Object) : nullptr;
}

// This overload takes the internal object kind and does the actual forwarding;
// CreateCompatibleBitmap uses it to look at the selected bitmap.
HGDIOBJ GetCurrentObject(HDC DC, TGdiObjectKind Kind) {
  return DC != nullptr ? DC->GetCurrentObject(Kind) : nullptr;
}

// Translates the public OBJ_ constants to internal kinds. The gok arguments have the enum's type,
// so each inner call picks the overload above and does not recurse. Other constants give null,
// whatever the context.
HGDIOBJ GetCurrentObject(HDC DC, UINT Kind) {
  switch (Kind) {
    case OBJ_PEN: return GetCurrentObject(DC, gokPen);
    case OBJ_BRUSH: return GetCurrentObject(DC, gokBrush);
    case OBJ_PAL: return GetCurrentObject(DC, gokPalette);
    case OBJ_FONT: return GetCurrentObject(DC, gokFont);
    case OBJ_BITMAP: return GetCurrentObject(DC, gokBitmap);
    default: return nullptr;
  }
}

// The level returned here is what RestoreDC takes; 0 means failure.
int SaveDC(HDC DC) { return DC != nullptr ? DC->SaveDC() : 0; }
BOOL RestoreDC(HDC DC, int SavedDC) { return DC != nullptr ? DC->RestoreDC(SavedDC) : FALSE; }

// ---------------------------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------------------------

int SetBkMode(HDC DC, int Mode) { return DC != nullptr ? DC->SetBkMode(Mode) : 0; }
// The getters in this group read the context's State() directly, while the setters go through a
// method of the context. A new attribute needs both routes.
int GetBkMode(HDC DC) { return DC != nullptr ? DC->State().BkMode : 0; }
// Failure is CLR_INVALID and not 0, because 0 is a valid color, black.
COLORREF SetBkColor(HDC DC, COLORREF Color) { return DC != nullptr ? DC->SetBkColor(Color) : CLR_INVALID; }
COLORREF GetBkColor(HDC DC) { return DC != nullptr ? DC->State().BkColor : CLR_INVALID; }
COLORREF SetTextColor(HDC DC, COLORREF Color) { return DC != nullptr ? DC->SetTextColor(Color) : CLR_INVALID; }
COLORREF GetTextColor(HDC DC) { return DC != nullptr ? DC->State().TextColor : CLR_INVALID; }
// Zero is a valid alignment (left, top, no position update), so failure has to be reported as
// GDI_ERROR.
UINT SetTextAlign(HDC DC, UINT Align) { return DC != nullptr ? DC->SetTextAlign(Align) : GDI_ERROR; }
UINT GetTextAlign(HDC DC) { return DC != nullptr ? DC->State().TextAlign : GDI_ERROR; }
int SetPolyFillMode(HDC DC, int Mode) { return DC != nullptr ? DC->SetPolyFillMode(Mode) : 0; }
int GetPolyFillMode(HDC DC) { return DC != nullptr ? DC->State().PolyFillMode : 0; }
int SetROP2(HDC DC, int Rop2) { return DC != nullptr ? DC->SetROP2(Rop2) : 0; }
// The drawing mode constants start at 1, so 0 cannot be mistaken for one.
int GetROP2(HDC DC) { return DC != nullptr ? DC->State().Rop2 : 0; }
int SetStretchBltMode(HDC DC, int Mode) { return DC != nullptr ? DC->SetStretchBltMode(Mode) : 0; }
int GetStretchBltMode(HDC DC) { return DC != nullptr ? DC->State().StretchMode : 0; }
int SetArcDirection(HDC DC, int Direction) { return DC != nullptr ? DC->SetArcDirection(Direction) : 0; }
int GetArcDirection(HDC DC) { return DC != nullptr ? DC->State().ArcDirection : 0; }
// Old is handed on unchecked, as in the other calls that return a previous value through a
// pointer.
BOOL SetMiterLimit(HDC DC, float Limit, float* Old) {
  return DC != nullptr ? DC->SetMiterLimit(Limit, Old) : FALSE;
}
BOOL SetBrushOrgEx(HDC DC, int X, int Y, POINT* Old) {
  return DC != nullptr ? DC->SetBrushOrgEx(X, Y, Old) : FALSE;
}
int SetTextCharacterExtra(HDC DC, int Extra) {
  // Zero is an ordinary spacing, so the failure value is the lowest int, 0x80000000.
  return DC != nullptr ? DC->SetTextCharacterExtra(Extra) : static_cast<int>(0x80000000);
}

// ---------------------------------------------------------------------------------------------
// Coordinate mapping
// ---------------------------------------------------------------------------------------------

int SetMapMode(HDC DC, int Mode) { return DC != nullptr ? DC->SetMapMode(Mode) : 0; }
int GetMapMode(HDC DC) { return DC != nullptr ? DC->State().MapMode : 0; }
// The window calls concern logical coordinates and the viewport calls device coordinates; the two
// origins and extents together make up the mapping that LPtoDP and DPtoLP apply.
BOOL SetWindowOrgEx(HDC DC, int X, int Y, POINT* Old) {
  return DC != nullptr ? DC->SetWindowOrgEx(X, Y, Old) : FALSE;
}
BOOL SetWindowExtEx(HDC DC, int X, int Y, SIZE* Old) {
  return DC != nullptr ? DC->SetWindowExtEx(X, Y, Old) : FALSE;
}
BOOL SetViewportOrgEx(HDC DC, int X, int Y, POINT* Old) {
  return DC != nullptr ? DC->SetViewportOrgEx(X, Y, Old) : FALSE;
}
BOOL SetViewportExtEx(HDC DC, int X, int Y, SIZE* Old) {
  return DC != nullptr ? DC->SetViewportExtEx(X, Y, Old) : FALSE;
}
// Takes a distance to move the origin by, where SetWindowOrgEx takes the new origin itself.
BOOL OffsetWindowOrgEx(HDC DC, int X, int Y, POINT* Old) {
  return DC != nullptr ? DC->OffsetWindowOrgEx(X, Y, Old) : FALSE;
}
BOOL OffsetViewportOrgEx(HDC DC, int X, int Y, POINT* Old) {
  return DC != nullptr ? DC->OffsetViewportOrgEx(X, Y, Old) : FALSE;
}
// Each axis has its own fraction: 3 and 2 for X ask for an extent one and a half times as wide.
// The denominators are passed on as given, with no test for zero here.
BOOL ScaleWindowExtEx(HDC DC, int XNum, int XDenom, int YNum, int YDenom, SIZE* Old) {
  return DC != nullptr ? DC->ScaleWindowExtEx(XNum, XDenom, YNum, YDenom, Old) : FALSE;
}
BOOL ScaleViewportExtEx(HDC DC, int XNum, int XDenom, int YNum, int YDenom, SIZE* Old) {
  return DC != nullptr ? DC->ScaleViewportExtEx(XNum, XDenom, YNum, YDenom, Old) : FALSE;
}
// The four origin and extent getters need both a context and a destination, and leave the
// destination untouched when they return FALSE.
BOOL GetWindowOrgEx(HDC DC, POINT* P) {
  if (DC == nullptr || P == nullptr) return FALSE;
  *P = DC->State().WindowOrg;
  return TRUE;
}
BOOL GetWindowExtEx(HDC DC, SIZE* S) {
  if (DC == nullptr || S == nullptr) return FALSE;
  *S = DC->State().WindowExt;
  return TRUE;
}
BOOL GetViewportOrgEx(HDC DC, POINT* P) {
  if (DC == nullptr || P == nullptr) return FALSE;
  *P = DC->State().ViewportOrg;
  return TRUE;
}
// Reads the stored extent from the state, without recomputing it from the map mode here.
BOOL GetViewportExtEx(HDC DC, SIZE* S) {
  if (DC == nullptr || S == nullptr) return FALSE;
  *S = DC->State().ViewportExt;
  return TRUE;
}
int SetGraphicsMode(HDC DC, int Mode) { return DC != nullptr ? DC->SetGraphicsMode(Mode) : 0; }
int GetGraphicsMode(HDC DC) { return DC != nullptr ? DC->State().GraphicsMode : 0; }
// The matrix is passed on by reference, so a null pointer has to be stopped here before it is
// dereferenced.
BOOL SetWorldTransform(HDC DC, const XFORM* Xform) {
  return DC != nullptr && Xform != nullptr ? DC->SetWorldTransform(*Xform) : FALSE;
}
// The pointer goes on without a null test, unlike in SetWorldTransform, because resetting to the
// identity needs no matrix; what null means depends on Mode.
BOOL ModifyWorldTransform(HDC DC, const XFORM* Xform, DWORD Mode) {
  return DC != nullptr ? DC->ModifyWorldTransform(Xform, Mode) : FALSE;
}
// Gives the world transform alone, without the window and viewport mapping.
BOOL GetWorldTransform(HDC DC, XFORM* Xform) {
  if (DC == nullptr || Xform == nullptr) return FALSE;
  *Xform = DC->State().World;
  return TRUE;
}

// First is applied before Second, as Qt multiplies for row vectors. With First scaling by 2 and
// Second moving by 10, x = 5 becomes 20; swapped, it would become 30. The product is complete
// before it is stored, so Result may be the same object as First or Second.
BOOL CombineTransform(XFORM* Result, const XFORM* First, const XFORM* Second) {
  if (Result == nullptr || First == nullptr || Second == nullptr) return FALSE;
  *Result = FromQTransform(ToQTransform(*First) * ToQTransform(*Second));
  return TRUE;
}

BOOL LPtoDP(HDC DC, POINT* Points, int Count) {
  // A count of 0 succeeds even with a null array; a negative count or a missing array fails before
  // a point is touched.
  if (DC == nullptr || Count < 0 || (Count > 0 && Points == nullptr)) return FALSE;
  // Points are converted in place, so a caller that still needs the logical values must copy them
  // first.
  for (int I = 0; I < Count; ++I) Points[I] = DC->LogicalToDevicePoint(Points[I]);
  return TRUE;
}

BOOL DPtoLP(HDC DC, POINT* Points, int Count) {
  if (DC == nullptr || Count < 0 || (Count > 0 && Points == nullptr)) return FALSE;
  // A transform that flattens an axis, such as a scale by 0, has no inverse. Testing it before the
  // loop means a failure leaves the whole array unchanged instead of half converted.
  if (!DC->LogicalToDevice().isInvertible()) return FALSE;
  for (int I = 0; I < Count; ++I) Points[I] = DC->DeviceToLogicalPoint(Points[I]);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Lines and figures
// ---------------------------------------------------------------------------------------------

BOOL MoveToEx(HDC DC, int X, int Y, POINT* Old) { return DC != nullptr ? DC->MoveToEx(X, Y, Old) : FALSE; }
// Reports the position held in the context's state, the one MoveToEx is there to set.
BOOL GetCurrentPositionEx(HDC DC, POINT* P) {
  if (DC == nullptr || P == nullptr) return FALSE;
  *P = DC->State().CurrentPosition;
  return TRUE;
}
// Takes only the end point; the start is the context's current position, so MoveToEx normally
// comes first.
BOOL LineTo(HDC DC, int X, int Y) { return DC != nullptr ? DC->LineTo(X, Y) : FALSE; }
BOOL Rectangle(HDC DC, int Left, int Top, int Right, int Bottom) {
  return DC != nullptr ? DC->Rectangle(Left, Top, Right, Bottom) : FALSE;
}
// Width and Height describe the ellipse that rounds the corners, not the size of the figure.
BOOL RoundRect(HDC DC, int Left, int Top, int Right, int Bottom, int Width, int Height) {
  return DC != nullptr ? DC->RoundRect(Left, Top, Right, Bottom, Width, Height) : FALSE;
}
BOOL Ellipse(HDC DC, int Left, int Top, int Right, int Bottom) {
  return DC != nullptr ? DC->Ellipse(Left, Top, Right, Bottom) : FALSE;
}
// The first four numbers bound the full ellipse; the last two points only set the directions from
// its center in which the arc starts and ends. Pie, Chord and ArcTo take the same arguments.
BOOL Arc(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  return DC != nullptr ? DC->Arc(Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd) : FALSE;
}
BOOL ArcTo(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  return DC != nullptr ? DC->ArcTo(Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd) : FALSE;
}
// Described by center, radius and angles instead of a bounding box; the angles are in degrees.
BOOL AngleArc(HDC DC, int X, int Y, DWORD Radius, float StartAngle, float SweepAngle) {
  return DC != nullptr ? DC->AngleArc(X, Y, Radius, StartAngle, SweepAngle) : FALSE;
}
BOOL Pie(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  return DC != nullptr ? DC->Pie(Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd) : FALSE;
}
BOOL Chord(HDC DC, int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd, int YEnd) {
  return DC != nullptr ? DC->Chord(Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd) : FALSE;
}
// Array and count go on as given: for this and the other point-list calls, only the context is
// tested here.
BOOL Polygon(HDC DC, const POINT* Points, int Count) { return DC != nullptr ? DC->Polygon(Points, Count) : FALSE; }
BOOL Polyline(HDC DC, const POINT* Points, int Count) { return DC != nullptr ? DC->Polyline(Points, Count) : FALSE; }
// The To variants continue from the current position, so their first point is already the end of a
// segment and not a start.
BOOL PolylineTo(HDC DC, const POINT* Points, DWORD Count) {
  return DC != nullptr ? DC->PolylineTo(Points, Count) : FALSE;
}
BOOL PolyBezier(HDC DC, const POINT* Points, DWORD Count) {
  return DC != nullptr ? DC->PolyBezier(Points, Count) : FALSE;
}
BOOL PolyBezierTo(HDC DC, const POINT* Points, DWORD Count) {
  return DC != nullptr ? DC->PolyBezierTo(Points, Count) : FALSE;
}
// Points holds all figures one after another and Counts the length of each: counts 3 and 4 mean
// points 0 to 2 and then 3 to 6, so the array needs 7 points.
BOOL PolyPolygon(HDC DC, const POINT* Points, const int* Counts, int PolyCount) {
  return DC != nullptr ? DC->PolyPolygon(Points, Counts, PolyCount) : FALSE;
}
BOOL PolyPolyline(HDC DC, const POINT* Points, const DWORD* Counts, DWORD PolyCount) {
  return DC != nullptr ? DC->PolyPolyline(Points, Counts, PolyCount) : FALSE;
}
// Types runs parallel to Points, one byte per point, so both arrays need Count entries.
BOOL PolyDraw(HDC DC, const POINT* Points, const Byte* Types, int Count) {
  return DC != nullptr ? DC->PolyDraw(Points, Types, Count) : FALSE;
}
// As with the color attributes, black is 0, so failure needs CLR_INVALID.
COLORREF SetPixel(HDC DC, int X, int Y, COLORREF Color) {
  return DC != nullptr ? DC->SetPixel(X, Y, Color) : CLR_INVALID;
}
COLORREF GetPixel(HDC DC, int X, int Y) { return DC != nullptr ? DC->GetPixel(X, Y) : CLR_INVALID; }
// The rectangle is dereferenced to pass it by reference, so null is rejected here. The brush is
// passed as an argument and need not be selected into the context.
int FillRect(HDC DC, const RECT* Rect, HBRUSH Brush) {
  return DC != nullptr && Rect != nullptr ? DC->FillRect(*Rect, Brush) : 0;
}
int FrameRect(HDC DC, const RECT* Rect, HBRUSH Brush) {
  return DC != nullptr && Rect != nullptr ? DC->FrameRect(*Rect, Brush) : 0;
}
BOOL FillRgn(HDC DC, HRGN Rgn, HBRUSH Brush) { return DC != nullptr ? DC->FillRgn(Rgn, Brush) : FALSE; }
// Width and Height are the thickness of the frame's vertical and horizontal strokes, not the
// region's size.
BOOL FrameRgn(HDC DC, HRGN Rgn, HBRUSH Brush, int Width, int Height) {
  return DC != nullptr ? DC->FrameRgn(Rgn, Brush, Width, Height) : FALSE;
}
// Takes no brush, in contrast to FillRgn: painting uses the one selected in the context.
BOOL PaintRgn(HDC DC, HRGN Rgn) { return DC != nullptr ? DC->PaintRgn(Rgn) : FALSE; }
BOOL InvertRgn(HDC DC, HRGN Rgn) { return DC != nullptr ? DC->InvertRgn(Rgn) : FALSE; }

// ---------------------------------------------------------------------------------------------
// Clipping
// ---------------------------------------------------------------------------------------------

int IntersectClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
  return DC != nullptr ? DC->IntersectClipRect(Left, Top, Right, Bottom) : RGN_ERROR;
}
// The clipping calls return the kind of region that results, so failure is RGN_ERROR and not
// FALSE.
int ExcludeClipRect(HDC DC, int Left, int Top, int Right, int Bottom) {
  return DC != nullptr ? DC->ExcludeClipRect(Left, Top, Right, Bottom) : RGN_ERROR;
}
int OffsetClipRgn(HDC DC, int X, int Y) { return DC != nullptr ? DC->OffsetClipRgn(X, Y) : RGN_ERROR; }
// Replacing the clip region is the RGN_COPY case of the extended call, which also does the context
// check. A null Rgn is passed through; on the platform, that combination removes the clip region.
int SelectClipRgn(HDC DC, HRGN Rgn) { return ExtSelectClipRgn(DC, Rgn, RGN_COPY); }
int ExtSelectClipRgn(HDC DC, HRGN Rgn, int Mode) {
  return DC != nullptr ? DC->ExtSelectClipRgn(Rgn, Mode) : RGN_ERROR;
}
int GetClipBox(HDC DC, RECT* Rect) { return DC != nullptr ? DC->GetClipBox(Rect) : RGN_ERROR; }

int GetClipRgn(HDC DC, HRGN Rgn) {
  TGdiRegion* R = AsRegion(Rgn);
  // Three results must be told apart: -1 for an error, 0 for no clip region, 1 for a region
  // copied. Rgn must be an existing region, as its contents are replaced and no handle is created.
  if (DC == nullptr || R == nullptr) return -1;
  // With no clip set, Rgn keeps its old contents, so a caller has to test for 1 before using it.
  if (!DC->State().HasClip) return 0;
  R->Region = DC->State().Clip;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------------

BOOL BeginPath(HDC DC) { return DC != nullptr ? DC->BeginPath() : FALSE; }
// Closes the bracket that BeginPath opened. The fill, stroke, flatten, widen and clip calls below
// work on the finished path, so they come after this one.
BOOL EndPath(HDC DC) { return DC != nullptr ? DC->EndPath() : FALSE; }
// Drops the path, where EndPath keeps it for use.
BOOL AbortPath(HDC DC) { return DC != nullptr ? DC->AbortPath() : FALSE; }
BOOL CloseFigure(HDC DC) { return DC != nullptr ? DC->CloseFigure() : FALSE; }
BOOL FillPath(HDC DC) { return DC != nullptr ? DC->FillPath() : FALSE; }
BOOL StrokePath(HDC DC) { return DC != nullptr ? DC->StrokePath() : FALSE; }
BOOL StrokeAndFillPath(HDC DC) { return DC != nullptr ? DC->StrokeAndFillPath() : FALSE; }
BOOL FlattenPath(HDC DC) { return DC != nullptr ? DC->FlattenPath() : FALSE; }
BOOL WidenPath(HDC DC) { return DC != nullptr ? DC->WidenPath() : FALSE; }
// Mode combines the path with the present clip region using the same RGN_ constants as
// ExtSelectClipRgn.
BOOL SelectClipPath(HDC DC, int Mode) { return DC != nullptr ? DC->SelectClipPath(Mode) : FALSE; }

// ---------------------------------------------------------------------------------------------
// Block transfers
// ---------------------------------------------------------------------------------------------

BOOL BitBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc, DWORD Rop) {
  // A plain copy is a stretch whose source size equals the destination size, so both calls share
  // one implementation in the context. The size is given twice for that reason.
  return Dest != nullptr ? Dest->StretchBlt(X, Y, Width, Height, Source, XSrc, YSrc, Width, Height, Rop) : FALSE;
}
// Here the source has its own size, so the picture is scaled when the two differ;
// SetStretchBltMode chooses how.
BOOL StretchBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
                int WidthSrc, int HeightSrc, DWORD Rop) {
  return Dest != nullptr ? Dest->StretchBlt(X, Y, Width, Height, Source, XSrc, YSrc, WidthSrc, HeightSrc, Rop)
                         : FALSE;
}
BOOL PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop) {
  // There is no source, so Rop should be an operation that uses only pattern and destination, such
  // as PATCOPY. The source position is 0 and the source size repeats the destination's, as in
  // BitBlt.
  return DC != nullptr ? DC->StretchBlt(X, Y, Width, Height, nullptr, 0, 0, Width, Height, Rop) : FALSE;
}
// Source and mask have separate offsets, because the mask is a bitmap of its own and not part of
// the source context. There is no source size: this call does not scale.
BOOL MaskBlt(HDC Dest, int X, int Y, int Width, int Height, HDC Source, int XSrc, int YSrc,
             HBITMAP Mask, int XMask, int YMask, DWORD Rop) {
  return Dest != nullptr ? Dest->MaskBlt(X, Y, Width, Height, Source, XSrc, YSrc, Mask, XMask, YMask, Rop)
                         : FALSE;
}
// The pixels come from memory described by Info, not from another context. Usage tells how Info's
// color table is to be read. Failure is 0, as the result is a number of scan lines.
int StretchDIBits(HDC DC, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc,
                  int SrcWidth, int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage,
                  DWORD Rop) {
  return DC != nullptr ? DC->StretchDIBits(XDest, YDest, DestWidth, DestHeight, XSrc, YSrc, SrcWidth,
                                           SrcHeight, Bits, Info, Usage, Rop)
                       : 0;
}
// StartScan and Lines describe which band of the image Bits holds, so a large picture can be sent
// in pieces. There is one size only, so no scaling takes place.
int SetDIBitsToDevice(HDC DC, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc,
                      UINT StartScan, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage) {
  return DC != nullptr ? DC->SetDIBitsToDevice(XDest, YDest, Width, Height, XSrc, YSrc, StartScan, Lines,
                                               Bits, Info, Usage)
                       : 0;
}
