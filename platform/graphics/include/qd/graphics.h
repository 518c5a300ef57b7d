// The platform's graphics classes: pens, brushes and fonts copied by value, the canvas that
// draws with them on a device context, the graphic classes (bitmap, and the base that JPEG
// images and metafiles share) and the picture that holds any graphic.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <qd/classes.h>
#include <qd/gdi.h>
#include <qd/types.h>

class TCanvas;
class TBitmap;

// ---------------------------------------------------------------------------------------------
// Pens, brushes, fonts
// ---------------------------------------------------------------------------------------------

// Base of TPen, TBrush, TFont: a change fires OnChange; the logical object (Handle) is made on
// first use and remade after a change.
class TGraphicsObject : public TPersistent {
 public:
  const char* ClassName() const override { return "TGraphicsObject"; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

 protected:
  void Changed();

 private:
  TNotifyEvent FOnChange;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

// How a wide pen ends its lines and joins their segments.
enum TPenEndCap { pecRound, pecSquare, pecFlat };
enum TPenJoin { pjRound, pjBevel, pjMiter };

// A pen: colour clBlack, width 1, psSolid, pmCopy, round ends and joins by default.
class TPen : public TGraphicsObject {
 public:
  TPen();
  ~TPen() override;
  const char* ClassName() const override { return "TPen"; }
  void Assign(TPersistent* Source) override;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  int32_t GetWidth() const { return FWidth; }
  // Negative values are ignored; 0 is kept: a hairline, one device pixel wide at every scale,
  // as on the platform.
  void SetWidth(int32_t Value);
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode GetMode() const { return FMode; }  // applied by the canvas as the ROP2 of the context
  void SetMode(TPenMode Value);
  // Round by default; other ends and joins make the logical pen a geometric one that has them
  // (at least one pixel wide).
  TPenEndCap GetEndCap() const { return FEndCap; }
  void SetEndCap(TPenEndCap Value);
  TPenJoin GetJoin() const { return FJoin; }
  void SetJoin(TPenJoin Value);
  // The logical pen (colour, width, style, ends and joins); owned by the pen.
  HPEN GetHandle();
  // Takes over a pen made elsewhere: its colour, width and style are read back with GetObjectW,
  // its ends and joins taken as round.
  void SetHandle(HPEN Value);

 private:
  void FreeHandle();
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  TPenEndCap FEndCap = pecRound;
  TPenJoin FJoin = pjRound;
  HPEN FHandle = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
                   bsDiagCross };

// A brush: clWhite, bsSolid by default. A pattern bitmap, when set, takes precedence over the
// style; it is copied.
class TBrush : public TGraphicsObject {
 public:
  TBrush();
  ~TBrush() override;
  const char* ClassName() const override { return "TBrush"; }
  void Assign(TPersistent* Source) override;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  TBitmap* GetBitmap() const { return FBitmap.get(); }
  void SetBitmap(TBitmap* Value);  // copied; null removes the pattern
  HBRUSH GetHandle();
  void SetHandle(HBRUSH Value);

 private:
  void FreeHandle();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  std::unique_ptr<TBitmap> FBitmap;
  HBRUSH FHandle = nullptr;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType,
                    fqClearTypeNatural };
using TFontCharset = Byte;

// A font: "Tahoma", 8 point, clWindowText, DEFAULT_CHARSET, no style by default. Height follows
// the platform: negative is the character height without internal leading, positive the cell
// height, and Size (points) = -Height x 72 / PixelsPerInch.
class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;
  const char* ClassName() const override { return "TFont"; }
  void Assign(TPersistent* Source) override;

  const std::u16string& GetName() const { return FName; }
  void SetName(const std::u16string& Value);
  int32_t GetSize() const;
  void SetSize(int32_t Value);
  int32_t GetHeight() const { return FHeight; }
  void SetHeight(int32_t Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TFontCharset GetCharset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch GetPitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  TFontQuality GetQuality() const { return FQuality; }
  void SetQuality(TFontQuality Value);
  // Escapement and orientation of the logical font, tenths of a degree counterclockwise.
  int32_t GetOrientation() const { return FOrientation; }
  void SetOrientation(int32_t Value);
  // Resolution the Size is converted at; Screen.PixelsPerInch by default.
  int32_t GetPixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t Value);
  // The logical font; owned by the font object.
  HFONT GetHandle();
  // Takes over a font made elsewhere (CreateFontIndirectW): name, height, style, charset,
  // pitch and orientation are read back from its LOGFONTW; the handle becomes the font's.
  void SetHandle(HFONT Value);

 private:
  void FreeHandle();
  std::u16string FName = u"Tahoma";
  int32_t FHeight;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  TFontQuality FQuality = fqDefault;
  int32_t FOrientation = 0;
  int32_t FPixelsPerInch;
  HFONT FHandle = nullptr;
  LOGFONTW FAdoptedLog;      // the record of an adopted handle, for fields TFont has no property for
  bool FHasAdoptedLog = false;
};

// ---------------------------------------------------------------------------------------------
// Graphics
// ---------------------------------------------------------------------------------------------

// A picture that can be drawn on a canvas, copied, and saved and loaded through streams.
class TGraphic : public TPersistent {
 public:
  const char* ClassName() const override { return "TGraphic"; }
  virtual bool GetEmpty() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value);
  // A new, empty instance of the same class; the caller owns it.
  virtual TGraphic* NewEmpty() const = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  void LoadFromFile(const std::u16string& FileName);
  void SaveToFile(const std::u16string& FileName);
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

 protected:
  friend class TCanvas;
  // Draws the graphic stretched into Rect (logical coordinates of the canvas).
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  void Changed();

 private:
  bool FTransparent = false;
  TNotifyEvent FOnChange;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// A bitmap: pixels in one of the platform's pixel formats, a canvas to draw on it, pixel access,
// and BMP files (1, 4, 8, 16, 24 and 32 bits) through streams. A new bitmap is empty (0 x 0)
// in pfDevice. Every pixel holds only colours its format can hold: 1 bit black and white (or the
// two colours of its palette), 4 bits the 16 colours of the standard palette, 8 bits the
// 256-colour halftone palette, 15 and 16 bits 5 (or 6) bits a channel, 24 and 32 bits any.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int32_t AWidth, int32_t AHeight);
  ~TBitmap() override;
  const char* ClassName() const override { return "TBitmap"; }
  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  void SetSize(int32_t AWidth, int32_t AHeight);
  TGraphic* NewEmpty() const override { return new TBitmap; }
  // Reads a BMP file from the stream's position to its end (ReadStreamToEnd: refused from its
  // first two bytes when they are not "BM", and beyond the limit on bytes of a file); an empty
  // stream gives an empty bitmap. A bad file raises EInvalidGraphic and leaves the bitmap as it
  // was.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

  TPixelFormat GetPixelFormat() const;
  void SetPixelFormat(TPixelFormat Value);  // converts the pixels to what the format holds
  bool GetMonochrome() const;
  void SetMonochrome(bool Value);  // True: pf1bit black and white
  // With Transparent, drawing leaves out the pixels of the transparent colour: the colour of the
  // bottom-left pixel under tmAuto, TransparentColor under tmFixed.
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor Value);  // also sets tmFixed
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  TCanvas* GetCanvas();
  // The pixels as a paintable image (RGB32, which it must stay); changes made through it are
  // the bitmap's. Pixels drawn since the last read are first reduced to the pixel format.
  QImage& Image();
  const QImage& Image() const;
  // A GDI bitmap handle sharing these pixels, for SelectObject into a memory context.
  HBITMAP GetHandle();

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  friend class TBitmapCanvas;
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  TTransparentMode FTransparentMode = tmAuto;
};

// ---------------------------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------------------------

// Draws with its pen, brush and font on a device context. Before each call it selects the
// current logical objects into the context; coordinates are the context's logical ones.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;
  const char* ClassName() const override { return "TCanvas"; }

  // The context, with the canvas's font, pen and brush selected into it. Raises
  // EInvalidOperation "Canvas does not allow drawing" when the canvas has none and cannot make one.
  HDC GetHandle();
  // Attaches the canvas to a context made elsewhere (not owned), or detaches it (null).
  void SetHandle(HDC Value);

  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  // Raster operation of Draw, StretchDraw and CopyRect; SRCCOPY by default.
  DWORD GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(DWORD Value) { FCopyMode = Value; }
  TPoint GetPenPos();
  void SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }
  TRect GetClipRect();

  void FillRect(const TRect& Rect);  // with the brush, no outline
  void FrameRect(const TRect& Rect);
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4);
  void Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
           int32_t Y4);
  void Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
             int32_t X4, int32_t Y4);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void PolyBezier(const std::vector<TPoint>& Points);
  // Text at X, Y with the canvas's font; with a solid brush the text cell is filled with the
  // brush colour, with any other style (bsClear, hatches) the background is transparent, as
  // for every drawing call of the canvas. Moves PenPos to the end of the text.
  void TextOut(int32_t X, int32_t Y, const std::u16string& Text);
  // Text clipped to Rect; a brush other than bsClear fills Rect first.
  void TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::u16string& Text);
  TSize TextExtent(const std::u16string& Text);
  int32_t TextWidth(const std::u16string& Text);
  int32_t TextHeight(const std::u16string& Text);
  TColor GetPixels(int32_t X, int32_t Y);
  void SetPixels(int32_t X, int32_t Y, TColor Value);

  // Selects the font, pen and brush into the context as the next call needs them.
  void RequireFont();
  void RequirePen();
  void RequireBrush();

 protected:
  // Makes the context on first use (a bitmap's canvas creates its raster context here).
  virtual void CreateHandle() {}
  // Attaches a context the subclass owns; the subclass detaches it (SetHandle(nullptr)) before
  // freeing it, so that the canvas's objects are selected out of a living context.
  void AttachHandle(HDC Value);
  // Called after every drawing call: a bitmap's canvas marks its pixels as drawn on.
  virtual void Changed() {}
  // Called before pixels are read back (Pixels, CopyRect from this canvas).
  virtual void PixelsNeeded() {}

 private:
  HDC RequireHandle();
  // Sets the background mode and colour the brush asks for: opaque in the brush colour for a
  // solid brush, transparent otherwise.
  void ApplyBrushBackground();
  // The pen, the brush and its background, for lines and figures.
  void PrepareFigure();
  void ObjectChanged(TObject* Sender);
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  DWORD FCopyMode = SRCCOPY;
  HDC FHandle = nullptr;
  bool FFontSelected = false, FPenSelected = false, FBrushSelected = false;
};

// ---------------------------------------------------------------------------------------------
// Picture
// ---------------------------------------------------------------------------------------------

// Holds one graphic of any class (owned). LoadFromFile picks the class from the extension:
// .bmp bitmap, .jpg/.jpeg JPEG image, .emf metafile; any other: EInvalidGraphic "Unknown picture
// file extension (.ext)".
class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;
  const char* ClassName() const override { return "TPicture"; }
  void Assign(TPersistent* Source) override;  // a TPicture, a TGraphic, or null (clears)

  TGraphic* GetGraphic() const { return FGraphic.get(); }
  void SetGraphic(TGraphic* Value);  // copied into a new instance of its class
  // The graphic as a bitmap: when the picture holds something else it is replaced by an empty
  // bitmap, as on the platform.
  TBitmap* GetBitmap();
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  void LoadFromFile(const std::u16string& FileName);
  void SaveToFile(const std::u16string& FileName);
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

 private:
  void Changed();
  std::unique_ptr<TGraphic> FGraphic;
  TNotifyEvent FOnChange;
};
