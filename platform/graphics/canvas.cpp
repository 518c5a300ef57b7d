/*
 * Draws on a GDI device context with a font, pen and brush that the canvas owns. Drawing methods
 * first call the Require methods, which obtain the context on demand and select an object only
 * while its flag is clear. When the font, pen or brush changes, its callback puts a stock object
 * back and clears the flag, so the next drawing call selects a newly made one. Text, figures and
 * fills also take the background colour and mode from the brush, and methods that draw end with
 * Changed.
 */
#include <qd/graphics.h>

namespace {

int Rop2OfMode(TPenMode Mode) {
  switch (Mode) {
    case pmBlack: return R2_BLACK;
    case pmWhite: return R2_WHITE;
    case pmNop: return R2_NOP;
    case pmNot: return R2_NOT;
    case pmCopy: return R2_COPYPEN;
    case pmNotCopy: return R2_NOTCOPYPEN;
    case pmMergePenNot: return R2_MERGEPENNOT;
    case pmMaskPenNot: return R2_MASKPENNOT;
    case pmMergeNotPen: return R2_MERGENOTPEN;
    case pmMaskNotPen: return R2_MASKNOTPEN;
    case pmMerge: return R2_MERGEPEN;
    case pmNotMerge: return R2_NOTMERGEPEN;
    case pmMask: return R2_MASKPEN;
    case pmNotMask: return R2_NOTMASKPEN;
    case pmXor: return R2_XORPEN;
    case pmNotXor: return R2_NOTXORPEN;
  }
  // Reached only by a value outside the cases above, which then draws as a plain copy pen.
  return R2_COPYPEN;
}

int Count(const std::vector<TPoint>& Points) { return static_cast<int>(Points.size()); }

}  // namespace

// =============================================================================================
// The context and the objects selected into it
// =============================================================================================

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  // The handlers capture this, so the canvas must stay at one address. They must also stay
  // installed: without them a setter would delete an object that is still selected.
  FFont->SetOnChange([this](TObject* Sender) { ObjectChanged(Sender); });
  FPen->SetOnChange([this](TObject* Sender) { ObjectChanged(Sender); });
  FBrush->SetOnChange([this](TObject* Sender) { ObjectChanged(Sender); });
}

// Runs before the members are destroyed, so the font, pen and brush are out of the context when
// their destructors delete the handles.
TCanvas::~TCanvas() { SetHandle(nullptr); }

HDC TCanvas::RequireHandle() {
  // CreateHandle may leave the handle null. The second test turns that into an exception, so
  // callers can use the result without checking it.
  if (FHandle == nullptr) CreateHandle();
  if (FHandle == nullptr) RaiseError(EInvalidOperation(u"Canvas does not allow drawing"));
  return FHandle;
}

// For code that uses the context directly: all three objects are selected, but the background
// colour and mode are left as they were.
HDC TCanvas::GetHandle() {
  RequireHandle();
  RequireFont();
  RequirePen();
  RequireBrush();
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  // Setting the same handle again keeps the flags, since the objects are still selected in it.
  if (Value == FHandle) return;
  if (FHandle != nullptr) {
    // Hands the context back with stock objects, so that ours can be freed.
    if (FFontSelected) SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    if (FPenSelected) SelectObject(FHandle, GetStockObject(BLACK_PEN));
    if (FBrushSelected) SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
  }
  FHandle = Value;
  // The flags describe one context only. Left set, they would make the Require methods skip the
  // selection in the new one.
  FFontSelected = FPenSelected = FBrushSelected = false;
}

void TCanvas::AttachHandle(HDC Value) { SetHandle(Value); }

void TCanvas::ObjectChanged(TObject* Sender) {
  // The object is about to free its logical object: take it out of the context first.
  if (FHandle == nullptr) return;
  if (Sender == FFont.get() && FFontSelected) {
    SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
    // With the flag clear, the next RequireFont asks the font for its handle again and selects
    // that.
    FFontSelected = false;
  } else if (Sender == FPen.get() && FPenSelected) {
    SelectObject(FHandle, GetStockObject(BLACK_PEN));
    FPenSelected = false;
  } else if (Sender == FBrush.get() && FBrushSelected) {
    SelectObject(FHandle, GetStockObject(WHITE_BRUSH));
    FBrushSelected = false;
  }
}

void TCanvas::RequireFont() {
  if (FFontSelected) return;
  HDC DC = RequireHandle();
  SelectObject(DC, FFont->GetHandle());
  // The text colour is state of the context, not of the font object, so it is set along with the
  // selection. A colour change clears the flag and so gets here too.
  SetTextColor(DC, ColorToRGB(FFont->GetColor()));
  FFontSelected = true;
}

void TCanvas::RequirePen() {
  if (FPenSelected) return;
  HDC DC = RequireHandle();
  SelectObject(DC, FPen->GetHandle());
  // The drawing mode also belongs to the context, which is why a new pen mode needs the flag
  // cleared even though the pen object stays the same.
  SetROP2(DC, Rop2OfMode(FPen->GetMode()));
  FPenSelected = true;
}

void TCanvas::RequireBrush() {
  if (FBrushSelected) return;
  HDC DC = RequireHandle();
  SelectObject(DC, FBrush->GetHandle());
  FBrushSelected = true;
}

void TCanvas::ApplyBrushBackground() {
  // A hatch is drawn over what is there; only a solid brush fills the background of text, dashes
  // and hatches.
  const bool Solid = FBrush->GetStyle() == bsSolid;
  const COLORREF Color = ColorToRGB(FBrush->GetColor());
  // The inverse keeps the background distinct from the brush colour: 0x0000FF gives 0xFFFF00. The
  // mask leaves the top byte of the COLORREF zero.
  const COLORREF Background = Solid ? Color : ~Color & 0xFFFFFF;
  const int Mode = Solid ? OPAQUE : TRANSPARENT;
  // Compared with the context itself rather than with a flag, so a change made by outside code
  // through the handle is corrected before drawing.
  if (GetBkMode(FHandle) != Mode) SetBkMode(FHandle, Mode);
  if (GetBkColor(FHandle) != Background) SetBkColor(FHandle, Background);
}

// Figures without an inside need the brush as well, because a solid brush colours the gaps of a
// dashed pen.
void TCanvas::PrepareFigure() {
  RequirePen();
  RequireBrush();
  // Comes after the Require calls, as it uses FHandle without checking it.
  ApplyBrushBackground();
}

TPoint TCanvas::GetPenPos() {
  TPoint P;
  GetCurrentPositionEx(RequireHandle(), &P);
  return P;
}

TRect TCanvas::GetClipRect() {
  TRect R;
  GetClipBox(RequireHandle(), &R);
  return R;
}

// =============================================================================================
// Drawing
// =============================================================================================

void TCanvas::FillRect(const TRect& Rect) {
  RequireBrush();
  ApplyBrushBackground();
  // A clear brush has nothing to paint, so the call is skipped, yet Changed still runs.
  if (FBrush->GetStyle() != bsClear) ::FillRect(FHandle, &Rect, FBrush->GetHandle());
  Changed();
}

void TCanvas::FrameRect(const TRect& Rect) {
  // The border is painted with the brush; the pen plays no part in it.
  RequireBrush();
  ::FrameRect(FHandle, &Rect, FBrush->GetHandle());
  Changed();
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  // A null or empty graphic is ignored before the context is requested, so it raises no error even
  // on a canvas that does not allow drawing.
  if (Graphic == nullptr || Graphic->GetEmpty()) return;
  RequireHandle();
  Graphic->Draw(this, Bounds(X, Y, Graphic->GetWidth(), Graphic->GetHeight()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
  if (Graphic == nullptr || Graphic->GetEmpty()) return;
  RequireHandle();
  // The graphic fits itself to Rect, whereas Draw passes a rectangle of the graphic's own size.
  Graphic->Draw(this, Rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect) {
  // A copy mode that includes a pattern takes it from the brush selected in the destination.
  RequireBrush();
  Source->PixelsNeeded();
  ::StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Source->GetHandle(),
               SourceRect.Left, SourceRect.Top, SourceRect.Width(), SourceRect.Height(), FCopyMode);
  Changed();
}

void TCanvas::MoveTo(int32_t X, int32_t Y) { MoveToEx(RequireHandle(), X, Y, nullptr); }

void TCanvas::LineTo(int32_t X, int32_t Y) {
  PrepareFigure();
  ::LineTo(FHandle, X, Y);
  Changed();
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  PrepareFigure();
  ::Rectangle(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  PrepareFigure();
  ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
  Changed();
}

void TCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  PrepareFigure();
  ::Ellipse(FHandle, X1, Y1, X2, Y2);
  Changed();
}

void TCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                  int32_t Y4) {
  // The first two points bound the ellipse; the last two set the directions from its centre at
  // which the arc starts and ends. Pie and Chord read them the same way.
  PrepareFigure();
  ::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Pie(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4,
                  int32_t Y4) {
  PrepareFigure();
  ::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Chord(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3,
                    int32_t X4, int32_t Y4) {
  PrepareFigure();
  ::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  PrepareFigure();
  ::Polygon(FHandle, Points.data(), Count(Points));
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  PrepareFigure();
  ::Polyline(FHandle, Points.data(), Count(Points));
  Changed();
}

// Expects a start point and then three points per curve, so two joined curves take 7 points.
void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  PrepareFigure();
  ::PolyBezier(FHandle, Points.data(), static_cast<DWORD>(Points.size()));
  Changed();
}

// =============================================================================================
// Text
// =============================================================================================

void TCanvas::TextOut(int32_t X, int32_t Y, const std::u16string& Text) {
  RequireFont();
  RequireBrush();
  ApplyBrushBackground();
  ExtTextOutW(FHandle, X, Y, 0, nullptr, Text.data(), static_cast<UINT>(Text.size()), nullptr);
  // Leaves the pen position at the end of the text, so a following LineTo starts there: text 45
  // wide drawn at X 10 moves it to 55.
  MoveTo(X + TextWidth(Text), Y);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, int32_t X, int32_t Y, const std::u16string& Text) {
  RequireFont();
  RequireBrush();
  ApplyBrushBackground();
  UINT Options = ETO_CLIPPED;
  // ETO_OPAQUE fills the whole of Rect with the background colour, not just the cells behind the
  // characters.
  if (FBrush->GetStyle() != bsClear) Options |= ETO_OPAQUE;
  ExtTextOutW(FHandle, X, Y, Options, &Rect, Text.data(), static_cast<UINT>(Text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const std::u16string& Text) {
  // The measurement is made with whatever font the context holds, so ours must be selected first.
  RequireFont();
  TSize Size;
  GetTextExtentPoint32W(FHandle, Text.data(), static_cast<int>(Text.size()), &Size);
  return Size;
}

int32_t TCanvas::TextWidth(const std::u16string& Text) { return TextExtent(Text).cx; }

int32_t TCanvas::TextHeight(const std::u16string& Text) { return TextExtent(Text).cy; }

// =============================================================================================
// Pixels
// =============================================================================================

TColor TCanvas::GetPixels(int32_t X, int32_t Y) {
  HDC DC = RequireHandle();
  PixelsNeeded();
  // For a point outside the clipping region GetPixel returns CLR_INVALID, which is passed on as a
  // colour value.
  return static_cast<TColor>(GetPixel(DC, X, Y));
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Value) {
  // Needs neither pen nor brush, so only the context itself is requested.
  SetPixel(RequireHandle(), X, Y, ColorToRGB(Value));
  Changed();
}
