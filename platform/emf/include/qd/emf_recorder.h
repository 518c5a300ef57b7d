// The recording device context behind TMetafileCanvas: every state and drawing call is written
// as the enhanced-metafile records a platform metafile would hold, then applied to the
// context's own state. Logical objects are written as creation records when first selected
// and deleted from the metafile's object table once nothing selects them any more; the
// mapping of logical coordinates is brought up to date in the file before each record that
// uses it, so a playback transform (a metafile played into this one) lands in the records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <qd/devicecontext.h>

class TRecordingDC : public TDeviceContext {
 public:
  // LogPixels: the reference device's resolution; Description: the header's description
  // (creator, a zero, title, two zeros) or empty.
  TRecordingDC(int LogPixels, const std::u16string& Description);
  ~TRecordingDC() override;

  // Ends the recording: appends EMR_EOF and completes the header, with the frame FramePixels
  // (reference pixels, right and bottom outside) or the bounds of what was drawn when null.
  // Nothing is recorded afterwards.
  std::vector<Byte> Finish(const RECT* FramePixels);

  // The reference device: the screen at LogPixels, 20 x 15 inches.
  int GetDeviceCaps(int Index) override;

  HGDIOBJ SelectObject(HGDIOBJ Object) override;
  int SaveDC() override;
  BOOL RestoreDC(int SavedDC) override;

  int SetBkMode(int Mode) override;
  COLORREF SetBkColor(COLORREF Color) override;
  COLORREF SetTextColor(COLORREF Color) override;
  UINT SetTextAlign(UINT Align) override;
  int SetPolyFillMode(int Mode) override;
  int SetROP2(int Rop2) override;
  int SetStretchBltMode(int Mode) override;
  int SetArcDirection(int Direction) override;
  BOOL SetMiterLimit(float Limit, float* Old) override;
  BOOL SetBrushOrgEx(int X, int Y, POINT* Old) override;
  BOOL MoveToEx(int X, int Y, POINT* Old) override;

  int IntersectClipRect(int Left, int Top, int Right, int Bottom) override;
  int ExcludeClipRect(int Left, int Top, int Right, int Bottom) override;
  int OffsetClipRgn(int X, int Y) override;
  int ExtSelectClipRgn(HRGN Rgn, int Mode) override;

  BOOL LineTo(int X, int Y) override;
  BOOL Rectangle(int Left, int Top, int Right, int Bottom) override;
  BOOL RoundRect(int Left, int Top, int Right, int Bottom, int Width, int Height) override;
  BOOL Ellipse(int Left, int Top, int Right, int Bottom) override;
  BOOL Arc(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
           int YEnd) override;
  BOOL ArcTo(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
             int YEnd) override;
  BOOL AngleArc(int X, int Y, DWORD Radius, float StartAngle, float SweepAngle) override;
  BOOL Pie(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
           int YEnd) override;
  BOOL Chord(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
             int YEnd) override;
  BOOL Polygon(const POINT* Points, int Count) override;
  BOOL Polyline(const POINT* Points, int Count) override;
  BOOL PolylineTo(const POINT* Points, DWORD Count) override;
  BOOL PolyBezier(const POINT* Points, DWORD Count) override;
  BOOL PolyBezierTo(const POINT* Points, DWORD Count) override;
  BOOL PolyPolygon(const POINT* Points, const int* Counts, int PolyCount) override;
  BOOL PolyPolyline(const POINT* Points, const DWORD* Counts, DWORD PolyCount) override;
  BOOL PolyDraw(const POINT* Points, const Byte* Types, int Count) override;
  COLORREF SetPixel(int X, int Y, COLORREF Color) override;
  // A metafile has no pixels to read: CLR_INVALID.
  COLORREF GetPixel(int X, int Y) override;
  int FillRect(const RECT& Rect, HBRUSH Brush) override;
  int FrameRect(const RECT& Rect, HBRUSH Brush) override;
  BOOL FillRgn(HRGN Rgn, HBRUSH Brush) override;
  BOOL FrameRgn(HRGN Rgn, HBRUSH Brush, int Width, int Height) override;
  BOOL PaintRgn(HRGN Rgn) override;
  BOOL InvertRgn(HRGN Rgn) override;
  BOOL ExtTextOutW(int X, int Y, UINT Options, const RECT* Rect, const char16_t* Text,
                   UINT Count, const int* Dx) override;

  BOOL BeginPath() override;
  BOOL EndPath() override;
  BOOL AbortPath() override;
  BOOL CloseFigure() override;
  BOOL FillPath() override;
  BOOL StrokePath() override;
  BOOL StrokeAndFillPath() override;
  BOOL FlattenPath() override;
  BOOL WidenPath() override;
  BOOL SelectClipPath(int Mode) override;

  BOOL StretchBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc,
                  int YSrc, int WidthSrc, int HeightSrc, DWORD Rop) override;
  BOOL MaskBlt(int X, int Y, int Width, int Height, TDeviceContext* Source, int XSrc, int YSrc,
               HBITMAP Mask, int XMask, int YMask, DWORD Rop) override;
  int StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc,
                    int SrcWidth, int SrcHeight, const void* Bits, const BITMAPINFO* Info,
                    UINT Usage, DWORD Rop) override;
  int SetDIBitsToDevice(int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc,
                        UINT StartScan, UINT Lines, const void* Bits, const BITMAPINFO* Info,
                        UINT Usage) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Whether a ternary raster operation reads the source, the pattern, the destination.
constexpr bool RopUsesSource(DWORD Rop) {
  return ((RopIndex(Rop) >> 2) & 0x33) != (RopIndex(Rop) & 0x33);
}
constexpr bool RopUsesPattern(DWORD Rop) {
  return ((RopIndex(Rop) >> 4) & 0x0F) != (RopIndex(Rop) & 0x0F);
}
