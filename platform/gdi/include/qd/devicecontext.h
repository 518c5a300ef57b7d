// The device context: the drawing state that every call of gdi.h reads and changes, and the
// contract of the three places drawing goes to: the raster context that paints a QImage
// (rasterdc.h), the recording context that writes metafile records (metafilecanvas), and the
// measuring context of the screen. The free functions of gdi.h forward to these methods.
//
// State calls are implemented here and keep the state; drawing calls are pure virtual, so a
// new kind of context must handle every one of them. A recording context overrides the state
// calls too, to write a record and then call the base.
#pragma once

#include <QRegion>
#include <QSize>
#include <QTransform>
#include <vector>

#include <qd/gdi.h>

class QImage;

// Everything SaveDC saves and RestoreDC brings back.
struct TDCState {
  HGDIOBJ Pen = nullptr;
  HGDIOBJ Brush = nullptr;
  HGDIOBJ Font = nullptr;
  HGDIOBJ Palette = nullptr;
  int BkMode = OPAQUE;
  COLORREF BkColor = 0xFFFFFF;
  COLORREF TextColor = 0;
  UINT TextAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int PolyFillMode = ALTERNATE;
  int Rop2 = R2_COPYPEN;
  int StretchMode = BLACKONWHITE;
  int ArcDirection = AD_COUNTERCLOCKWISE;
  int GraphicsMode = GM_COMPATIBLE;
  int MapMode = MM_TEXT;
  POINT WindowOrg;
  SIZE WindowExt{1, 1};
  POINT ViewportOrg;
  SIZE ViewportExt{1, 1};
  XFORM World;
  float MiterLimit = 10.0f;
  POINT BrushOrg;
  int CharExtra = 0;
  POINT CurrentPosition;  // logical coordinates
  bool HasClip = false;
  QRegion Clip;  // device coordinates, valid when HasClip
};

// The surface a context reports when it has no pixels of its own (the screen's measuring
// context, a recording context on the screen): a reference display of this many pixels.
constexpr int ReferenceDisplayWidth = 1920;
constexpr int ReferenceDisplayHeight = 1080;

// How far device coordinates go either way: the difference of two still fits an int.
constexpr int DeviceCoordinateLimit = 1 << 29;
// Rounds a device coordinate to its pixel: halves go up, as the platform's mapping does;
// values beyond the limit (and NaN) stop at it.
int RoundToPixel(double Value);

class TDeviceContext {
 public:
  // LogPixels: the context's resolution in pixels per inch (both directions).
  explicit TDeviceContext(int LogPixels);
  virtual ~TDeviceContext();
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;

  const TDCState& State() const { return FState; }
  int LogPixels() const { return FLogPixels; }

  // The whole mapping from logical to device coordinates: world transform, then the page
  // transform of the mapping mode (window to viewport), then the playback transform.
  QTransform LogicalToDevice() const;
  QTransform PageTransform() const;
  QTransform WorldTransform() const;
  // An extra device-space transform applied after everything else, set by the metafile player
  // to place a metafile's device space into a destination rectangle. Stacked; each push
  // composes with the one before.
  void PushPlaybackTransform(const QTransform& T);
  void PopPlaybackTransform();
  const QTransform& PlaybackTransform() const { return FPlayback; }
  // A logical point in device pixels and back (rounded to the pixel), as LPtoDP and DPtoLP.
  POINT LogicalToDevicePoint(const POINT& P) const;
  POINT DeviceToLogicalPoint(const POINT& P) const;
  // The device region of a logical rectangle: its corners mapped and ordered (the pixels from
  // the smaller corner up to, not including, the larger), or the mapped polygon under rotation,
  // cut to the surface grown by its own size (at least 1024 pixels) on every side.
  QRegion DeviceRegionOfRect(int Left, int Top, int Right, int Bottom) const;
  // The size of the drawing surface in device pixels: what HORZRES and VERTRES report, and what
  // clipping starts from when there is no clip region. The reference display by default.
  virtual QSize SurfaceSize() const;
  // The clip region in device pixels cut to the surface (the whole surface without a clip).
  QRegion EffectiveClip() const;

  // ----- objects and saved states -----
  virtual HGDIOBJ SelectObject(HGDIOBJ Object);
  HGDIOBJ GetCurrentObject(TGdiObjectKind Kind) const;
  // The bitmap selected into a memory context; null for other kinds of context.
  virtual HBITMAP SelectedBitmap() const { return nullptr; }
  // Saves the state and returns the number of states saved; fails (returns 0) when
  // MaxSavedDCs states are saved already, so that a metafile of nothing but save records
  // cannot make the context grow without end.
  virtual int SaveDC();
  virtual BOOL RestoreDC(int SavedDC);
  static constexpr int MaxSavedDCs = 1024;
  // Changes whenever the selected objects may have changed (SelectObject, RestoreDC,
  // ResetState), so a context can cache what it builds from them.
  uint64_t SelectionSerial() const { return FSelectionSerial; }
  // Number of states SaveDC has saved and RestoreDC not yet brought back.
  int SaveCount() const { return static_cast<int>(FSaved.size()); }
  // Back to the state of a new context: saved states dropped, stock objects selected, default
  // attributes, mapping and clip. Used when a shared context (the screen's) is released.
  void ResetState();

  // ----- attributes -----
  virtual int SetBkMode(int Mode);
  virtual COLORREF SetBkColor(COLORREF Color);
  virtual COLORREF SetTextColor(COLORREF Color);
  virtual UINT SetTextAlign(UINT Align);
  virtual int SetPolyFillMode(int Mode);
  virtual int SetROP2(int Rop2);
  virtual int SetStretchBltMode(int Mode);
  virtual int SetArcDirection(int Direction);
  virtual BOOL SetMiterLimit(float Limit, float* Old);
  virtual BOOL SetBrushOrgEx(int X, int Y, POINT* Old);
  virtual int SetTextCharacterExtra(int Extra);

  // ----- mapping -----
  virtual int SetMapMode(int Mode);
  virtual BOOL SetWindowOrgEx(int X, int Y, POINT* Old);
  virtual BOOL SetWindowExtEx(int X, int Y, SIZE* Old);
  virtual BOOL SetViewportOrgEx(int X, int Y, POINT* Old);
  virtual BOOL SetViewportExtEx(int X, int Y, SIZE* Old);
  virtual BOOL OffsetWindowOrgEx(int X, int Y, POINT* Old);
  virtual BOOL OffsetViewportOrgEx(int X, int Y, POINT* Old);
  virtual BOOL ScaleWindowExtEx(int XNum, int XDenom, int YNum, int YDenom, SIZE* Old);
  virtual BOOL ScaleViewportExtEx(int XNum, int XDenom, int YNum, int YDenom, SIZE* Old);
  virtual int SetGraphicsMode(int Mode);
  virtual BOOL SetWorldTransform(const XFORM& Xform);
  virtual BOOL ModifyWorldTransform(const XFORM* Xform, DWORD Mode);
  virtual BOOL MoveToEx(int X, int Y, POINT* Old);

  // ----- clipping -----
  virtual int IntersectClipRect(int Left, int Top, int Right, int Bottom);
  virtual int ExcludeClipRect(int Left, int Top, int Right, int Bottom);
  virtual int OffsetClipRgn(int X, int Y);
  virtual int ExtSelectClipRgn(HRGN Rgn, int Mode);
  int GetClipBox(RECT* Rect) const;
  // Combines Region (device pixels, placed already) into the clip region with an RGN_ mode;
  // the result type of the new clip (NULLREGION, SIMPLEREGION, COMPLEXREGION) or RGN_ERROR.
  int CombineClip(const QRegion& Region, int Mode);

  // ----- measurement (logical units of the selected font) -----
  virtual BOOL GetTextExtentPoint32W(const char16_t* Text, int Count, SIZE* Size);
  // The widths GetTextExtentPoint32W gives for each prefix of Text, Text[0 .. I] at I,
  // measured in one pass.
  std::vector<LONG> GetTextPrefixWidths(const char16_t* Text, int Count);
  virtual BOOL GetTextMetricsW(TEXTMETRICW* Metrics);
  virtual UINT GetOutlineTextMetricsW(UINT Size, OUTLINETEXTMETRICW* Metrics);
  virtual int GetDeviceCaps(int Index);

  // ----- drawing: each kind of context must implement all of these -----
  virtual BOOL LineTo(int X, int Y) = 0;
  virtual BOOL Rectangle(int Left, int Top, int Right, int Bottom) = 0;
  virtual BOOL RoundRect(int Left, int Top, int Right, int Bottom, int Width, int Height) = 0;
  virtual BOOL Ellipse(int Left, int Top, int Right, int Bottom) = 0;
  virtual BOOL Arc(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
                   int YEnd) = 0;
  virtual BOOL ArcTo(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
                     int YEnd) = 0;
  virtual BOOL AngleArc(int X, int Y, DWORD Radius, float StartAngle, float SweepAngle) = 0;
  virtual BOOL Pie(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
                   int YEnd) = 0;
  virtual BOOL Chord(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
                     int YEnd) = 0;
  virtual BOOL Polygon(const POINT* Points, int Count) = 0;
  virtual BOOL Polyline(const POINT* Points, int Count) = 0;
  virtual BOOL PolylineTo(const POINT* Points, DWORD Count) = 0;
  virtual BOOL PolyBezier(const POINT* Points, DWORD Count) = 0;
  virtual BOOL PolyBezierTo(const POINT* Points, DWORD Count) = 0;
  virtual BOOL PolyPolygon(const POINT* Points, const int* Counts, int PolyCount) = 0;
  virtual BOOL PolyPolyline(const POINT* Points, const DWORD* Counts, DWORD PolyCount) = 0;
  virtual BOOL PolyDraw(const POINT* Points, const Byte* Types, int Count) = 0;
  virtual COLORREF SetPixel(int X, int Y, COLORREF Color) = 0;
  virtual COLORREF GetPixel(int X, int Y) = 0;
  virtual int FillRect(const RECT& Rect, HBRUSH Brush) = 0;
  virtual int FrameRect(const RECT& Rect, HBRUSH Brush) = 0;
  virtual BOOL FillRgn(HRGN Rgn, HBRUSH Brush) = 0;
  virtual BOOL FrameRgn(HRGN Rgn, HBRUSH Brush, int Width, int Height) = 0;
  virtual BOOL PaintRgn(HRGN Rgn) = 0;
  virtual BOOL InvertRgn(HRGN Rgn) = 0;
  virtual BOOL ExtTextOutW(int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text,
                           UINT Count, const int* Dx) = 0;

  virtual BOOL BeginPath() = 0;
  virtual BOOL EndPath() = 0;
  virtual BOOL AbortPath() = 0;
  virtual BOOL CloseFigure() = 0;
  virtual BOOL FillPath() = 0;
  virtual BOOL StrokePath() = 0;
  virtual BOOL StrokeAndFillPath() = 0;
  virtual BOOL FlattenPath() = 0;
  virtual BOOL WidenPath() = 0;
  virtual BOOL SelectClipPath(int Mode) = 0;

  // Block transfers; Source may be null when the operation does not use it.
  virtual BOOL StretchBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc,
                          int YSrc, int WidthSrc, int HeightSrc, DWORD Rop) = 0;
  virtual BOOL MaskBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc,
                       int YSrc, HBITMAP Mask, int XMask, int YMask, DWORD Rop) = 0;
  virtual int StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight, int XSrc,
                            int YSrc, int SrcWidth, int SrcHeight, const void* Bits,
                            const BITMAPINFO* Info, UINT Usage, DWORD Rop) = 0;
  virtual int SetDIBitsToDevice(int XDest, int YDest, DWORD Width, DWORD Height, int XSrc,
                                int YSrc, UINT StartScan, UINT Lines, const void* Bits,
                                const BITMAPINFO* Info, UINT Usage) = 0;
  // The painting work of a playback: from the start of the outermost playback onto the context
  // until its end, the pixels painted count against the limit rlPageWork; drawing beyond it
  // raises ELimitExceeded, which ends the playback with what was painted so far. Contexts that
  // paint no pixels charge nothing.
  void BeginWork();
  void EndWork();
  void ChargeWork(int64_t Pixels);

  // The pixels of a memory context's selected bitmap, for block transfers from it; null for a
  // context that has none.
  virtual const QImage* SourceImage() const { return nullptr; }
  // True when SourceImage holds a monochrome bitmap: its black pixels stand for 0 bits and its
  // white pixels for 1 bits, drawn in the text and background colours of the destination.
  virtual bool SourceMonochrome() const { return false; }

 protected:
  TDCState FState;

 private:
  void Select(HGDIOBJ& Slot, HGDIOBJ Object);
  void FixIsotropic();
  int FLogPixels;
  uint64_t FSelectionSerial = 0;
  std::vector<TDCState> FSaved;
  std::vector<QTransform> FPlaybackStack;
  QTransform FPlayback;
  int FWorkDepth = 0;
  int64_t FWork = 0;
  int64_t FWorkLimit = 0;
};
