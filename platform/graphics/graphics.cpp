/*
 * Keeps pens, brushes and fonts as plain properties and turns them into GDI objects when GetHandle
 * is first called. The handle is then cached until a property that shapes it changes: the setter
 * stores the value, calls Changed while the old handle is still alive, and frees it. SetHandle
 * goes the other way, taking over an existing object and reading the properties back from it.
 * Assign copies properties but not handles, so each object deletes only its own. TGraphic adds
 * change notices and file access built on its stream methods.
 */
#include <qd/graphics.h>

#include <algorithm>
#include <cstdlib>

#include <qd/screen.h>

namespace {

// A × B ÷ C rounded to the nearest integer, halves away from zero, as the platform's MulDiv.
int32_t MulDiv(int32_t A, int32_t B, int32_t C) {
  // Division by zero gives -1 instead of a fault.
  if (C == 0) return -1;
  // Widened before multiplying, since the product of two 32-bit values can exceed 32 bits.
  const int64_t Product = static_cast<int64_t>(A) * B;
  const int64_t Divisor = std::llabs(C);
  // Adding half the divisor to the magnitude rounds halves up, and the sign is put back
  // afterwards. For -5 × 1 ÷ 2 this is (5 + 1) / 2 = 3, returned as -3.
  const int64_t Quotient = (std::llabs(Product) + Divisor / 2) / Divisor;
  return static_cast<int32_t>((Product < 0) != (C < 0) ? -Quotient : Quotient);
}

constexpr Byte CLEARTYPE_NATURAL_QUALITY = 6;

Byte PitchToLog(TFontPitch Pitch) {
  switch (Pitch) {
    case fpDefault: return DEFAULT_PITCH;
    case fpVariable: return VARIABLE_PITCH;
    case fpFixed: return FIXED_PITCH;
  }
  return DEFAULT_PITCH;
}

TFontPitch PitchFromLog(Byte PitchAndFamily) {
  // The pitch sits in the two lowest bits; the font family in the high bits is masked off.
  switch (PitchAndFamily & 0x3) {
    case FIXED_PITCH: return fpFixed;
    case VARIABLE_PITCH: return fpVariable;
    default: return fpDefault;
  }
}

Byte QualityToLog(TFontQuality Quality) {
  switch (Quality) {
    case fqDefault: return DEFAULT_QUALITY;
    case fqDraft: return DRAFT_QUALITY;
    case fqProof: return PROOF_QUALITY;
    case fqNonAntialiased: return NONANTIALIASED_QUALITY;
    case fqAntialiased: return ANTIALIASED_QUALITY;
    case fqClearType: return CLEARTYPE_QUALITY;
    case fqClearTypeNatural: return CLEARTYPE_NATURAL_QUALITY;
  }
  return DEFAULT_QUALITY;
}

TFontQuality QualityFromLog(Byte Quality) {
  // The cast relies on TFontQuality being numbered like the platform's quality values 0 to 6.
  // Anything above that becomes fqDefault.
  return Quality <= CLEARTYPE_NATURAL_QUALITY ? static_cast<TFontQuality>(Quality) : fqDefault;
}

}  // namespace

// =============================================================================================
// TGraphicsObject
// =============================================================================================

// Setters call Changed before they free the old logical object, so that a canvas using it can
// select it out of its device context first.
void TGraphicsObject::Changed() {
  // The handler is optional; a pen, brush or font outside a canvas works without one.
  if (FOnChange) FOnChange(this);
}

// =============================================================================================
// TPen
// =============================================================================================

TPen::TPen() = default;

TPen::~TPen() { FreeHandle(); }

void TPen::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TPen*>(Source);
  if (Other == nullptr) {
    // A source of another class is left to the base class.
    TPersistent::Assign(Source);
    return;
  }
  // Assigning an object to itself would change nothing but would discard a good handle.
  if (Other == this) return;
  FColor = Other->FColor;
  FWidth = Other->FWidth;
  FStyle = Other->FStyle;
  FMode = Other->FMode;
  FEndCap = Other->FEndCap;
  FJoin = Other->FJoin;
  // The handle is not copied from the source: both objects would then delete the same one.
  Changed();
  FreeHandle();
}

void TPen::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
  FreeHandle();
}

void TPen::SetWidth(int32_t Value) {
  // Negative widths are ignored and the old width stays; 0 is valid and means a hairline.
  if (Value < 0 || FWidth == Value) return;
  FWidth = Value;
  Changed();
  FreeHandle();
}

void TPen::SetStyle(TPenStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
  FreeHandle();
}

void TPen::SetMode(TPenMode Value) {
  if (FMode == Value) return;
  FMode = Value;
  // The mode is not part of the GDI pen, so the handle is kept. Changed is still needed to make
  // the canvas set the drawing mode again.
  Changed();
}

void TPen::SetEndCap(TPenEndCap Value) {
  if (FEndCap == Value) return;
  FEndCap = Value;
  Changed();
  FreeHandle();
}

void TPen::SetJoin(TPenJoin Value) {
  if (FJoin == Value) return;
  FJoin = Value;
  Changed();
  FreeHandle();
}

HPEN TPen::GetHandle() {
  if (FHandle != nullptr) return FHandle;
  // The pen styles are numbered as the platform's PS_ values. A pen of width 0 is a hairline,
  // one device pixel wide at every scale, with no ends or joins to show.
  if (FWidth == 0 || (FEndCap == pecRound && FJoin == pjRound)) {
    FHandle = CreatePen(static_cast<int>(FStyle), FWidth, ColorToRGB(FColor));
    return FHandle;
  }
  // Indexed by FEndCap and FJoin, so both tables must keep the order of their enumerations.
  static constexpr UINT EndCaps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
  static constexpr UINT Joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
  const LOGBRUSH Brush{BS_SOLID, ColorToRGB(FColor), 0};
  // End caps and joins other than round can be had only from a geometric pen, which takes its
  // colour from a brush record.
  FHandle = ExtCreatePen(PS_GEOMETRIC | static_cast<UINT>(FStyle) | EndCaps[FEndCap] | Joins[FJoin],
                         static_cast<DWORD>(FWidth), &Brush, 0, nullptr);
  return FHandle;
}

// Takes ownership of Value: FreeHandle will delete it later. With null, the properties stay and
// the next GetHandle builds a pen from them.
void TPen::SetHandle(HPEN Value) {
  if (Value == FHandle) return;
  LOGPEN Log;
  // Read before anything is released. If the object does not yield a full LOGPEN, the handle is
  // still adopted but the properties keep their old values.
  const bool Known = Value != nullptr && GetObjectW(Value, sizeof(Log), &Log) == sizeof(Log);
  Changed();
  FreeHandle();
  if (Known) {
    FColor = static_cast<TColor>(Log.lopnColor);
    FWidth = Log.lopnWidth.X;
    const UINT Style = Log.lopnStyle & PS_STYLE_MASK;
    // Styles beyond PS_INSIDEFRAME have no counterpart here and are recorded as solid.
    FStyle = Style <= PS_INSIDEFRAME ? static_cast<TPenStyle>(Style) : psSolid;
    FEndCap = pecRound;
    FJoin = pjRound;
  }
  FHandle = Value;
}

void TPen::FreeHandle() {
  if (FHandle == nullptr) return;
  DeleteObject(FHandle);
  FHandle = nullptr;
}

// =============================================================================================
// TBrush
// =============================================================================================

TBrush::TBrush() = default;

TBrush::~TBrush() { FreeHandle(); }

void TBrush::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TBrush*>(Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (Other == this) return;
  FColor = Other->FColor;
  FStyle = Other->FStyle;
  if (Other->FBitmap) {
    // The brush gets a bitmap of its own, so later changes to the source brush or its release do
    // not affect it.
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(Other->FBitmap.get());
    FBitmap = std::move(Copy);
  } else {
    FBitmap.reset();
  }
  Changed();
  FreeHandle();
}

void TBrush::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  Changed();
  FreeHandle();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
  FreeHandle();
}

void TBrush::SetBitmap(TBitmap* Value) {
  if (Value == nullptr && !FBitmap) return;
  if (Value != nullptr) {
    // The copy is finished before the old bitmap is released, so a failed copy leaves the old one
    // in place and passing the brush's own bitmap works.
    auto Copy = std::make_unique<TBitmap>();
    Copy->Assign(Value);
    FBitmap = std::move(Copy);
  } else {
    FBitmap.reset();
  }
  Changed();
  FreeHandle();
}

HBRUSH TBrush::GetHandle() {
  if (FHandle != nullptr) return FHandle;
  // A non-empty bitmap takes precedence over style and colour; an empty one is passed over and the
  // style decides.
  if (FBitmap && !FBitmap->GetEmpty()) {
    FHandle = CreatePatternBrush(FBitmap->GetHandle());
    return FHandle;
  }
  const COLORREF Color = ColorToRGB(FColor);
  switch (FStyle) {
    case bsSolid:
      FHandle = CreateSolidBrush(Color);
      break;
    case bsClear: {
      // A clear brush is still a real GDI object, so the canvas can select it like any other.
      LOGBRUSH Log;
      Log.lbStyle = BS_NULL;
      Log.lbColor = Color;
      FHandle = CreateBrushIndirect(&Log);
      break;
    }
    case bsHorizontal: FHandle = CreateHatchBrush(HS_HORIZONTAL, Color); break;
    case bsVertical: FHandle = CreateHatchBrush(HS_VERTICAL, Color); break;
    case bsFDiagonal: FHandle = CreateHatchBrush(HS_FDIAGONAL, Color); break;
    case bsBDiagonal: FHandle = CreateHatchBrush(HS_BDIAGONAL, Color); break;
    case bsCross: FHandle = CreateHatchBrush(HS_CROSS, Color); break;
    case bsDiagCross: FHandle = CreateHatchBrush(HS_DIAGCROSS, Color); break;
  }
  return FHandle;
}

void TBrush::SetHandle(HBRUSH Value) {
  if (Value == FHandle) return;
  LOGBRUSH Log;
  const bool Known = Value != nullptr && GetObjectW(Value, sizeof(Log), &Log) == sizeof(Log);
  Changed();
  FreeHandle();
  if (Known) {
    FColor = static_cast<TColor>(Log.lbColor);
    // The adopted handle now defines the brush. A bitmap left here would win again at the next
    // rebuild.
    FBitmap.reset();
    // Hatches are mapped by adding the HS_ number, so bsHorizontal to bsDiagCross must follow the
    // HS_ order: HS_CROSS, 4, gives bsCross. Other styles, patterns included, are recorded as
    // solid, though the adopted handle goes on painting as it is.
    if (Log.lbStyle == BS_NULL)
      FStyle = bsClear;
    else if (Log.lbStyle == BS_HATCHED && Log.lbHatch <= HS_DIAGCROSS)
      FStyle = static_cast<TBrushStyle>(bsHorizontal + Log.lbHatch);
    else
      FStyle = bsSolid;
  }
  FHandle = Value;
}

void TBrush::FreeHandle() {
  if (FHandle == nullptr) return;
  DeleteObject(FHandle);
  FHandle = nullptr;
}

// =============================================================================================
// TFont
// =============================================================================================

TFont::TFont() : FPixelsPerInch(Screen->GetPixelsPerInch()) { FHeight = -MulDiv(8, FPixelsPerInch, 72); }

TFont::~TFont() { FreeHandle(); }

void TFont::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TFont*>(Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (Other == this) return;
  FName = Other->FName;
  // A font made at another resolution keeps its size in points.
  FHeight = Other->FPixelsPerInch == FPixelsPerInch ? Other->FHeight
                                                    : -MulDiv(Other->GetSize(), FPixelsPerInch, 72);
  FColor = Other->FColor;
  FStyle = Other->FStyle;
  FCharset = Other->FCharset;
  FPitch = Other->FPitch;
  FQuality = Other->FQuality;
  FOrientation = Other->FOrientation;
  // The adopted record goes along, so the copy's rebuilt font keeps the width, precisions and
  // family too.
  FAdoptedLog = Other->FAdoptedLog;
  FHasAdoptedLog = Other->FHasAdoptedLog;
  Changed();
  FreeHandle();
}

void TFont::SetName(const std::u16string& Value) {
  // An empty name is ignored, so the font keeps the last real one.
  if (Value.empty() || FName == Value) return;
  FName = Value;
  Changed();
  FreeHandle();
}

// Heights are negative when they measure the characters and positive when they measure the whole
// cell, so the size carries the opposite sign. At 96 pixels per inch, height -11 gives 8 points
// and height 16 gives -12.
int32_t TFont::GetSize() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

// At 96 pixels per inch, 8 points are 768 / 72 = 10.67 pixels, stored as height -11. SetHeight
// then does the notifying and freeing.
void TFont::SetSize(int32_t Value) { SetHeight(-MulDiv(Value, FPixelsPerInch, 72)); }

void TFont::SetHeight(int32_t Value) {
  if (FHeight == Value) return;
  FHeight = Value;
  Changed();
  FreeHandle();
}

void TFont::SetColor(TColor Value) {
  // The colour is not part of the logical font: the handle stays.
  if (FColor == Value) return;
  FColor = Value;
  // Needed even though the handle stays, because the canvas sets the text colour only when it
  // selects the font again.
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
  FreeHandle();
}

void TFont::SetCharset(TFontCharset Value) {
  if (FCharset == Value) return;
  FCharset = Value;
  Changed();
  FreeHandle();
}

void TFont::SetPitch(TFontPitch Value) {
  if (FPitch == Value) return;
  FPitch = Value;
  Changed();
  FreeHandle();
}

void TFont::SetQuality(TFontQuality Value) {
  if (FQuality == Value) return;
  FQuality = Value;
  Changed();
  FreeHandle();
}

void TFont::SetOrientation(int32_t Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  Changed();
  FreeHandle();
}

void TFont::SetPixelsPerInch(int32_t Value) {
  // Only the conversion between points and pixels changes. The height and handle stay, so height
  // -11 reads as 8 points at 96 pixels per inch but as 4 at 192. Values of zero or less are
  // ignored, as this is used as a divisor.
  if (Value > 0) FPixelsPerInch = Value;
}

HFONT TFont::GetHandle() {
  if (FHandle != nullptr) return FHandle;
  // An adopted record supplies what TFont has no property for (width, precisions, family);
  // its orientation stays while the escapement is the one it came with.
  LOGFONTW Log = FHasAdoptedLog ? FAdoptedLog : LOGFONTW{};
  // Must run before lfEscapement is overwritten below. A record with escapement 0 and orientation
  // 900 keeps 900 while FOrientation is 0; once that is set to 450, both fields become 450.
  if (!FHasAdoptedLog || Log.lfEscapement != FOrientation) Log.lfOrientation = FOrientation;
  if (!FHasAdoptedLog) {
    Log.lfOutPrecision = OUT_DEFAULT_PRECIS;
    Log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  }
  Log.lfHeight = FHeight;
  Log.lfEscapement = FOrientation;
  // Only two weights are produced, so an adopted font of weight 600, read as bold, is rebuilt with
  // 700.
  Log.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  Log.lfItalic = FStyle.Contains(fsItalic) ? 1 : 0;
  Log.lfUnderline = FStyle.Contains(fsUnderline) ? 1 : 0;
  Log.lfStrikeOut = FStyle.Contains(fsStrikeOut) ? 1 : 0;
  Log.lfCharSet = FCharset;
  Log.lfQuality = QualityToLog(FQuality);
  // Replaces the pitch in the low bits and keeps the family of an adopted record in the high ones.
  Log.lfPitchAndFamily = static_cast<Byte>((Log.lfPitchAndFamily & 0xF0) | PitchToLog(FPitch));
  // Clears any adopted name and supplies the terminator, which copy does not write. Names longer
  // than 31 characters are cut.
  std::fill(std::begin(Log.lfFaceName), std::end(Log.lfFaceName), u'\0');
  FName.copy(Log.lfFaceName, LF_FACESIZE - 1);
  FHandle = CreateFontIndirectW(&Log);
  return FHandle;
}

// Takes ownership of Value, as FreeHandle will delete it. The properties are read back so that a
// later setter rebuilds a font close to the adopted one.
void TFont::SetHandle(HFONT Value) {
  if (Value == FHandle) return;
  LOGFONTW Log;
  const bool Known = Value != nullptr && GetObjectW(Value, sizeof(Log), &Log) == sizeof(Log);
  Changed();
  FreeHandle();
  FHandle = Value;
  // Cleared before the early return, so a null or unreadable handle does not leave the previous
  // font's record in use.
  FHasAdoptedLog = false;
  if (!Known) return;
  size_t Length = 0;
  while (Length < LF_FACESIZE && Log.lfFaceName[Length] != u'\0') ++Length;
  // The length was counted within the array, so a name that fills it without a terminator is still
  // read correctly. An empty name leaves FName as it was.
  if (Length > 0) FName.assign(Log.lfFaceName, Length);
  FHeight = Log.lfHeight;
  FStyle = TFontStyles{};
  // Semibold, 600, and heavier count as bold; lighter weights such as medium, 500, count as
  // normal.
  if (Log.lfWeight >= FW_SEMIBOLD) FStyle.Include(fsBold);
  if (Log.lfItalic) FStyle.Include(fsItalic);
  if (Log.lfUnderline) FStyle.Include(fsUnderline);
  if (Log.lfStrikeOut) FStyle.Include(fsStrikeOut);
  FCharset = Log.lfCharSet;
  FPitch = PitchFromLog(Log.lfPitchAndFamily);
  FQuality = QualityFromLog(Log.lfQuality);
  // The escapement, not lfOrientation, becomes the property; GetHandle compares the two to tell
  // whether the angle has been changed since.
  FOrientation = Log.lfEscapement;
  FAdoptedLog = Log;
  FHasAdoptedLog = true;
}

void TFont::FreeHandle() {
  if (FHandle == nullptr) return;
  DeleteObject(FHandle);
  FHandle = nullptr;
}

// =============================================================================================
// TGraphic
// =============================================================================================

void TGraphic::SetTransparent(bool Value) {
  // Setting the current value again raises no notice.
  if (FTransparent == Value) return;
  FTransparent = Value;
  Changed();
}

void TGraphic::LoadFromFile(const std::u16string& FileName) {
  // Other programs may read the file while it is being loaded, but not write to it.
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TGraphic::SaveToFile(const std::u16string& FileName) {
  // Encoded in memory first, so that a graphic that cannot be written leaves an existing file
  // as it was.
  TMemoryStream Encoded;
  SaveToStream(&Encoded);
  // Creating the file empties an existing one, so this comes only after the encoding has
  // succeeded.
  TFileStream Stream(FileName, fmCreate);
  Stream.WriteBuffer(Encoded.GetMemory(), Encoded.GetSize());
}

void TGraphic::Changed() {
  if (FOnChange) FOnChange(this);
}
