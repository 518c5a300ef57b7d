/*
 * Turns device-context calls into metafile records instead of drawing them. A drawing call
 * typically syncs the mapping, works out bounds, appends a record to the writer held by FImpl, and
 * then moves the current position in the base class state. Attribute setters compare with that
 * state and write only on a change. Pens, brushes and fonts are referred to by number, and the
 * helpers at the top serialise them and regions into record bytes. Saved states live on stacks
 * that must stay in step with the base class, and Finish ends the recording and hands back the
 * bytes.
 */
#include "emf_recorder_p.h"

namespace emf_recorder {

// Both limits are inclusive, so 32767 fits and 32768 does not. One coordinate outside the range
// rejects the whole array, and an empty array fits.
bool FitsShort(const POINT* Points, size_t Count) {
  for (size_t I = 0; I < Count; ++I)
    if (Points[I].X < -32768 || Points[I].X > 32767 || Points[I].Y < -32768 || Points[I].Y > 32767)
      return false;
  return true;
}

// Interleaves the coordinates, so (3,-4),(5,6) becomes 3,-4,5,6, four bytes a point. Call it only
// after FitsShort has accepted the same points: the casts check nothing, and 40000 would come out
// as -25536.
std::vector<int16_t> ShortPoints(const POINT* Points, size_t Count) {
  std::vector<int16_t> Result(Count * 2);
  for (size_t I = 0; I < Count; ++I) {
    Result[I * 2] = static_cast<int16_t>(Points[I].X);
    Result[I * 2 + 1] = static_cast<int16_t>(Points[I].Y);
  }
  return Result;
}

namespace {

// Copies the value's bytes as they lie in memory, padding included, so T has to be a plain type
// without pointers to data that matters.
template <typename T>
void AppendBytes(std::vector<Byte>& Out, const T& Value) {
  const auto* P = reinterpret_cast<const Byte*>(&Value);
  Out.insert(Out.end(), P, P + sizeof(T));
}

}  // namespace

// Lays out a header followed by one RECT for each rectangle of the region. Right and bottom are
// computed as start plus size because QRect::right() is one less than the exclusive edge a RECT
// holds: left 10 and width 5 give 15, where right() gives 14. An empty region yields the header
// alone, with a count of zero.
std::vector<Byte> RegionData(const QRegion& Region) {
  const QRect B = Region.boundingRect();
  TEmrRgnDataHeader H{32, 1, static_cast<DWORD>(Region.rectCount()),
                      static_cast<DWORD>(Region.rectCount() * sizeof(RECT)),
                      RECT{B.left(), B.top(), B.left() + B.width(), B.top() + B.height()}};
  std::vector<Byte> Out;
  AppendBytes(Out, H);
  for (const QRect& R : Region)
    AppendBytes(Out, RECT{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()});
  return Out;
}

// Flattens the values that define a pen, brush or font, so that objects with equal values give
// equal bytes. Pens and brushes are written field by field, which keeps structure padding out of
// the result. An object of another kind gives an empty vector.
std::vector<Byte> SnapshotOf(HGDIOBJ Object) {
  std::vector<Byte> S;
  S.reserve(128);  // room for any object's values (a font's record, a styled pen's) at once
  if (TGdiPen* P = AsPen(Object)) {
    AppendBytes(S, P->Extended);
    AppendBytes(S, P->Log.elpPenStyle);
    AppendBytes(S, P->Log.elpWidth);
    AppendBytes(S, P->Log.elpBrushStyle);
    AppendBytes(S, P->Log.elpColor);
    AppendBytes(S, P->Log.elpHatch);
    // The number of entries is not stored. Two pens with a different number of entries still
    // differ, because the other fields have fixed sizes and the total length changes.
    for (DWORD E : P->Log.elpStyleEntry) AppendBytes(S, E);
    // The cache key stands in for the pixels and is cheap to take. Copies of one QImage share it
    // until one is modified, while two images built separately differ even if their pixels match.
    AppendBytes(S, P->Pattern.cacheKey());
  } else if (TGdiBrush* B = AsBrush(Object)) {
    AppendBytes(S, B->Log.lbStyle);
    AppendBytes(S, B->Log.lbColor);
    AppendBytes(S, B->Log.lbHatch);
    AppendBytes(S, B->Pattern.cacheKey());
  } else if (TGdiFont* F = AsFont(Object)) {
    AppendBytes(S, F->Log);
  }
  return S;
}

namespace {

// Tells whether a brush takes its look from an image. WriteBrush uses it both to pick the record
// type and to replace a pattern style that has no image.
bool IsPatternStyle(UINT Style) {
  return Style == BS_PATTERN || Style == BS_DIBPATTERN || Style == BS_DIBPATTERNPT ||
         Style == BS_PATTERN8X8 || Style == BS_DIBPATTERN8X8;
}

// A plain pen fits a fixed-size record. An extended one is followed by up to three variable parts:
// style entries, then the pattern's bitmap info, then its bits.
void WritePen(TEmfWriter& W, const TGdiPen& P, DWORD Index) {
  const EXTLOGPEN& L = P.Log;
  if (!P.Extended) {
    // The record stores the width as a point of which only X carries the value, hence the zero Y.
    W.Append<EMR_CREATEPEN>(TEmrCreatePen{
        Index, TEmrLogPen{L.elpPenStyle, POINT{static_cast<LONG>(L.elpWidth), 0}, L.elpColor}});
    return;
  }
  TEncodedDib Dib;
  if (!P.Pattern.isNull()) Dib = EncodeDib(P.Pattern.convertToFormat(QImage::Format_RGB32), 24);
  const size_t EntriesSize = L.elpStyleEntry.size() * 4;
  TEmrExtCreatePen F{};
  F.Index = Index;
  F.Pen = TEmrExtLogPen{L.elpPenStyle, L.elpWidth, L.elpBrushStyle, L.elpColor,
                        static_cast<DWORD>(L.elpHatch), static_cast<DWORD>(L.elpStyleEntry.size())};
  // Each offset is computed from the sizes of the parts ahead of it. With two style entries and a
  // 40-byte info block, the info is placed after {8} and the bits after {8, 40}. Without a pattern
  // the four fields keep the zeros from F's initialisation.
  if (!Dib.Info.empty()) {
    F.OffBmi = TEmfWriter::PartOffset<EMR_EXTCREATEPEN>({EntriesSize});
    F.CbBmi = static_cast<DWORD>(Dib.Info.size());
    F.OffBits = TEmfWriter::PartOffset<EMR_EXTCREATEPEN>({EntriesSize, Dib.Info.size()});
    F.CbBits = static_cast<DWORD>(Dib.Bits.size());
  }
  // The parts must be listed in the order the offsets assume. Without a pattern the last two are
  // simply empty.
  W.Append<EMR_EXTCREATEPEN>(F, {{L.elpStyleEntry.data(), EntriesSize},
                                 {Dib.Info.data(), Dib.Info.size()},
                                 {Dib.Bits.data(), Dib.Bits.size()}});
}

// Uses the small fixed record unless there is an image to store; an image goes out as a one-bit or
// a 24-bit bitmap behind a pattern record.
void WriteBrush(TEmfWriter& W, const TGdiBrush& B, DWORD Index) {
  const LOGBRUSH& L = B.Log;
  if (!IsPatternStyle(L.lbStyle) || B.Pattern.isNull()) {
    // This record has no room for an image, so a pattern style whose image is null is written as a
    // solid brush in lbColor. Other styles pass through unchanged.
    const DWORD Style = IsPatternStyle(L.lbStyle) ? BS_SOLID : L.lbStyle;
    W.Append<EMR_CREATEBRUSHINDIRECT>(
        TEmrCreateBrush{Index, TEmrLogBrush{Style, L.lbColor, static_cast<DWORD>(L.lbHatch)}});
    return;
  }
  // Tested on the original image, since the converted copy below is RGB32 whatever the pattern
  // was.
  const bool Mono =
      B.Pattern.format() == QImage::Format_Mono || B.Pattern.format() == QImage::Format_MonoLSB;
  // A monochrome pattern keeps its two levels, 0 bits black and 1 bits white; the colours of
  // the context it is used on replace them.
  const QImage Rgb = B.Pattern.convertToFormat(QImage::Format_RGB32);
  const TEncodedDib Dib =
      Mono ? EncodeDib(Rgb, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}) : EncodeDib(Rgb, 24);
  // These offsets serve both record types below, although they are computed for the colour one.
  // That holds only while the two fixed parts, filled from the same six values, have the same
  // size.
  const DWORD OffBmi = TEmfWriter::PartOffset<EMR_CREATEDIBPATTERNBRUSHPT>();
  const DWORD OffBits = TEmfWriter::PartOffset<EMR_CREATEDIBPATTERNBRUSHPT>({Dib.Info.size()});
  const DWORD CbBmi = static_cast<DWORD>(Dib.Info.size());
  const DWORD CbBits = static_cast<DWORD>(Dib.Bits.size());
  // The parts only point into Dib, which therefore has to stay alive until the Append below has
  // run.
  const std::initializer_list<TEmfWriter::TPart> Parts = {{Dib.Info.data(), Dib.Info.size()},
                                                          {Dib.Bits.data(), Dib.Bits.size()}};
  if (Mono)
    W.Append<EMR_CREATEMONOBRUSH>(
        TEmrCreateMonoBrush{Index, DIB_RGB_COLORS, OffBmi, CbBmi, OffBits, CbBits}, Parts);
  else
    W.Append<EMR_CREATEDIBPATTERNBRUSHPT>(
        TEmrCreateDibBrush{Index, DIB_RGB_COLORS, OffBmi, CbBmi, OffBits, CbBits}, Parts);
}

void WriteFont(TEmfWriter& W, const TGdiFont& F, DWORD Index) {
  // Guards the memcpy below, which copies the logical font as one block. Only the size is checked,
  // so the fields must also keep the same order in both structures.
  static_assert(sizeof(LOGFONTW) == sizeof(TEmrLogFont));
  TEmrExtCreateFont R{};
  R.Index = Index;
  std::memcpy(&R.Font, &F.Log, sizeof(R.Font));
  // The full name, style, script and design-vector fields of the larger font description that
  // readers expect after the logical font, left empty.
  static const Byte Rest[228] = {};
  W.Append<EMR_EXTCREATEFONTINDIRECTW>(R, {{Rest, sizeof(Rest)}});
}

}  // namespace

// Writes the record that defines the object under the number Index. An object that is not a pen,
// brush or font writes nothing.
void WriteCreateRecord(TEmfWriter& W, HGDIOBJ Object, DWORD Index) {
  if (TGdiPen* P = AsPen(Object)) WritePen(W, *P, Index);
  else if (TGdiBrush* B = AsBrush(Object)) WriteBrush(W, *B, Index);
  else if (TGdiFont* F = AsFont(Object)) WriteFont(W, *F, Index);
}

}  // namespace emf_recorder


TRecordingDC::TRecordingDC(int LogPixels, const std::u16string& Description)
    : TDeviceContext(LogPixels), FImpl(std::make_unique<TImpl>(*this, Description)) {}

TRecordingDC::~TRecordingDC() = default;

// The implementation finishes first, so that any record it still appends is in the stream before
// the writer produces the bytes.
std::vector<Byte> TRecordingDC::Finish(const RECT* FramePixels) {
  FImpl->Finish();
  return FImpl->Writer.Finish(FramePixels);
}

// Reports a screen of fixed size in inches, so pixels and millimetres describe the same surface at
// the context's resolution. Multiplying by 254 before dividing by 10 keeps the 25.4 factor in
// whole numbers: 13 inches give 3302 / 10 = 330 mm.
int TRecordingDC::GetDeviceCaps(int Index) {
  switch (Index) {
    case HORZRES: return ScreenInchesX * LogPixels();
    case VERTRES: return ScreenInchesY * LogPixels();
    case HORZSIZE: return ScreenInchesX * 254 / 10;
    case VERTSIZE: return ScreenInchesY * 254 / 10;
    default: return TDeviceContext::GetDeviceCaps(Index);
  }
}

// =============================================================================================
// Objects and saved states
// =============================================================================================

HGDIOBJ TRecordingDC::SelectObject(HGDIOBJ Object) {
  // Null objects and selections made after the recording is finished go straight to the base,
  // leaving the record stream alone.
  if (Object == nullptr || FImpl->Finished) return TDeviceContext::SelectObject(Object);
  switch (GetObjectKind(Object)) {
    case gokPen: FImpl->Select(FImpl->Selected.Pen, FImpl->RefFor(Object)); break;
    case gokBrush: FImpl->Select(FImpl->Selected.Brush, FImpl->RefFor(Object)); break;
    case gokFont: FImpl->Select(FImpl->Selected.Font, FImpl->RefFor(Object)); break;
    case gokRegion:
      // Selecting a region means replacing the clip. That call writes its own record and updates
      // the base, so this returns early, and the region's complexity code travels back in the
      // handle as GDI does it.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(ExtSelectClipRgn(Object, RGN_COPY)));
    case gokBitmap:
    case gokPalette:
      break;
  }
  // Runs once Selected already holds the new reference, so the sweep sees the selection as it will
  // be from now on.
  FImpl->Sweep();
  return TDeviceContext::SelectObject(Object);
}

int TRecordingDC::SaveDC() {
  // Refused before anything is written, so the records, the two stacks here and the base's own
  // saved states keep the same depth.
  if (SaveCount() >= MaxSavedDCs) return 0;
  FImpl->Writer.Append<EMR_SAVEDC>(TEmrEmpty{});
  FImpl->SavedSelections.push_back(FImpl->Selected);
  FImpl->SavedFiles.push_back(FImpl->File);
  return TDeviceContext::SaveDC();
}

BOOL TRecordingDC::RestoreDC(int SavedDC) {
  const int Depth = static_cast<int>(FImpl->SavedSelections.size());
  // Turns an absolute level into a relative one, which is what the record stores. With three saved
  // states, level 2 becomes 2 - 3 - 1 = -2, the same as passing -2. Level 0 becomes -4 and level 4
  // becomes 0, and both are rejected by the next line.
  const int Relative = SavedDC < 0 ? SavedDC : SavedDC - Depth - 1;
  if (Relative >= 0 || -Relative > Depth) return FALSE;
  // The base restores first, so that if it refuses, no record is written and the stacks stay
  // untouched.
  if (!TDeviceContext::RestoreDC(SavedDC)) return FALSE;
  FImpl->Writer.Append<EMR_RESTOREDC>(TEmrRestoreDC{Relative});
  // Index of the state to return to, and also the number of states left afterwards. With a depth
  // of 3 and -2 this is 1: the second saved entry is copied back, then it and the one above it are
  // dropped. The copies must come before the resizes, which destroy those entries.
  const size_t Keep = static_cast<size_t>(Depth + Relative);
  FImpl->Selected = FImpl->SavedSelections[Keep];
  FImpl->File = FImpl->SavedFiles[Keep];
  FImpl->SavedSelections.resize(Keep);
  FImpl->SavedFiles.resize(Keep);
  FImpl->Sweep();
  return TRUE;
}

// =============================================================================================
// Attributes
// =============================================================================================

// Writes an attribute record when the value changes, then lets the base keep it.
#define QD_RECORD_ATTRIBUTE(Record, Field, Value)                                   \
  if (static_cast<DWORD>(State().Field) != static_cast<DWORD>(Value))               \
    FImpl->Writer.Append<Record>(TEmrDword{static_cast<DWORD>(Value)});

// The comparison has to run before the base call. Once the base has stored the new value the two
// would be equal and the record would be skipped. The same order holds for the other setters
// below.
int TRecordingDC::SetBkMode(int Mode) {
  QD_RECORD_ATTRIBUTE(EMR_SETBKMODE, BkMode, Mode)
  return TDeviceContext::SetBkMode(Mode);
}
UINT TRecordingDC::SetTextAlign(UINT Align) {
  QD_RECORD_ATTRIBUTE(EMR_SETTEXTALIGN, TextAlign, Align)
  return TDeviceContext::SetTextAlign(Align);
}
int TRecordingDC::SetPolyFillMode(int Mode) {
  QD_RECORD_ATTRIBUTE(EMR_SETPOLYFILLMODE, PolyFillMode, Mode)
  return TDeviceContext::SetPolyFillMode(Mode);
}
int TRecordingDC::SetROP2(int Rop2) {
  QD_RECORD_ATTRIBUTE(EMR_SETROP2, Rop2, Rop2)
  return TDeviceContext::SetROP2(Rop2);
}
int TRecordingDC::SetStretchBltMode(int Mode) {
  QD_RECORD_ATTRIBUTE(EMR_SETSTRETCHBLTMODE, StretchMode, Mode)
  return TDeviceContext::SetStretchBltMode(Mode);
}
int TRecordingDC::SetArcDirection(int Direction) {
  QD_RECORD_ATTRIBUTE(EMR_SETARCDIRECTION, ArcDirection, Direction)
  return TDeviceContext::SetArcDirection(Direction);
}
#undef QD_RECORD_ATTRIBUTE

COLORREF TRecordingDC::SetBkColor(COLORREF Color) {
  if (State().BkColor != Color) FImpl->Writer.Append<EMR_SETBKCOLOR>(TEmrColor{Color});
  return TDeviceContext::SetBkColor(Color);
}
COLORREF TRecordingDC::SetTextColor(COLORREF Color) {
  if (State().TextColor != Color) FImpl->Writer.Append<EMR_SETTEXTCOLOR>(TEmrColor{Color});
  return TDeviceContext::SetTextColor(Color);
}
BOOL TRecordingDC::SetMiterLimit(float Limit, float* Old) {
  if (State().MiterLimit != Limit) FImpl->Writer.Append<EMR_SETMITERLIMIT>(TEmrMiterLimit{Limit});
  return TDeviceContext::SetMiterLimit(Limit, Old);
}
BOOL TRecordingDC::SetBrushOrgEx(int X, int Y, POINT* Old) {
  if (State().BrushOrg != POINT{X, Y}) FImpl->Writer.Append<EMR_SETBRUSHORGEX>(TEmrPoint{POINT{X, Y}});
  return TDeviceContext::SetBrushOrgEx(X, Y, Old);
}
// Unlike the attribute setters, this writes its record even if the point equals the current
// position. The mapping is synced first because the coordinates are logical.
BOOL TRecordingDC::MoveToEx(int X, int Y, POINT* Old) {
  FImpl->SyncMapping();
  FImpl->Writer.Append<EMR_MOVETOEX>(TEmrPoint{POINT{X, Y}});
  return TDeviceContext::MoveToEx(X, Y, Old);
}

// =============================================================================================
// Clipping
// =============================================================================================

int TRecordingDC::IntersectClipRect(int Left, int Top, int Right, int Bottom) {
  FImpl->SyncMapping();
  FImpl->Writer.Append<EMR_INTERSECTCLIPRECT>(TEmrRect{RECT{Left, Top, Right, Bottom}});
  return TDeviceContext::IntersectClipRect(Left, Top, Right, Bottom);
}
int TRecordingDC::ExcludeClipRect(int Left, int Top, int Right, int Bottom) {
  FImpl->SyncMapping();
  FImpl->Writer.Append<EMR_EXCLUDECLIPRECT>(TEmrRect{RECT{Left, Top, Right, Bottom}});
  return TDeviceContext::ExcludeClipRect(Left, Top, Right, Bottom);
}
int TRecordingDC::OffsetClipRgn(int X, int Y) {
  FImpl->SyncMapping();
  FImpl->Writer.Append<EMR_OFFSETCLIPRGN>(TEmrPoint{POINT{X, Y}});
  return TDeviceContext::OffsetClipRgn(X, Y);
}
// A handle that yields no region gives a record with zero bytes of data; with RGN_COPY that is
// GDI's way of removing the clip. No mapping sync is needed because the region is in device units.
int TRecordingDC::ExtSelectClipRgn(HRGN Rgn, int Mode) {
  const TGdiRegion* R = AsRegion(Rgn);
  // The region is in device pixels of the metafile being played, when one is: the file gets
  // it where the playback transform puts it.
  const QTransform& Playback = PlaybackTransform();
  const std::vector<Byte> Data =
      R ? RegionData(Playback.isIdentity() ? R->Region : Playback.map(R->Region)) : std::vector<Byte>{};
  FImpl->Writer.Append<EMR_EXTSELECTCLIPRGN>(
      TEmrExtSelectClipRgn{static_cast<DWORD>(Data.size()), static_cast<DWORD>(Mode)},
      {{Data.data(), Data.size()}});
  // The base gets the region as passed in; only the file's copy went through the playback
  // transform.
  return TDeviceContext::ExtSelectClipRgn(Rgn, Mode);
}

// =============================================================================================
// Lines and figures
// =============================================================================================

BOOL TRecordingDC::LineTo(int X, int Y) {
  FImpl->SyncMapping();
  // Takes the line's start from the current position, so it must be read before that is
  // overwritten below.
  const POINT P[2] = {State().CurrentPosition, POINT{X, Y}};
  FImpl->Bounds(P, 2, FImpl->PenMargin());
  FImpl->Writer.Append<EMR_LINETO>(TEmrPoint{POINT{X, Y}});
  // Set directly rather than through MoveToEx, which would add a record of its own. A player moves
  // its position by itself when it plays the line.
  FState.CurrentPosition = POINT{X, Y};
  return TRUE;
}

BOOL TRecordingDC::Rectangle(int Left, int Top, int Right, int Bottom) {
  FImpl->WriteBox<EMR_RECTANGLE>(Left, Top, Right, Bottom);
  return TRUE;
}

BOOL TRecordingDC::Ellipse(int Left, int Top, int Right, int Bottom) {
  FImpl->WriteBox<EMR_ELLIPSE>(Left, Top, Right, Bottom);
  return TRUE;
}

BOOL TRecordingDC::RoundRect(int Left, int Top, int Right, int Bottom, int Width, int Height) {
  FImpl->SyncMapping();
  // Called for its effect on the collected bounds alone, as this record has no field for the
  // result.
  FImpl->BoxBounds(Left, Top, Right, Bottom);
  FImpl->Writer.Append<EMR_ROUNDRECT>(
      TEmrRoundRect{RECT{Left, Top, Right, Bottom}, SIZE{Width, Height}});
  return TRUE;
}

BOOL TRecordingDC::Arc(int L, int T, int R, int B, int XS, int YS, int XE, int YE) {
  FImpl->WriteArc<EMR_ARC>(L, T, R, B, XS, YS, XE, YE);
  return TRUE;
}
BOOL TRecordingDC::Pie(int L, int T, int R, int B, int XS, int YS, int XE, int YE) {
  FImpl->WriteArc<EMR_PIE>(L, T, R, B, XS, YS, XE, YE);
  return TRUE;
}
BOOL TRecordingDC::Chord(int L, int T, int R, int B, int XS, int YS, int XE, int YE) {
  FImpl->WriteArc<EMR_CHORD>(L, T, R, B, XS, YS, XE, YE);
  return TRUE;
}

BOOL TRecordingDC::ArcTo(int L, int T, int R, int B, int XS, int YS, int XE, int YE) {
  FImpl->WriteArc<EMR_ARCTO>(L, T, R, B, XS, YS, XE, YE);
  // The current position moves to where the end radial meets the ellipse.
  const double CX = (L + R) / 2.0, CY = (T + B) / 2.0, RX = (R - L) / 2.0, RY = (B - T) / 2.0;
  // Scales the direction by the radii to get the ellipse's parameter angle rather than the plain
  // geometric one. In a box 0,0,200,100 with the radial through (200,100), atan2(50 * 100, 100 *
  // 50) is 45 degrees, which gives (171, 85) on that radial. A zero radius is replaced by 1 so
  // that a flat box does not wipe out the direction.
  const double A = std::atan2((YE - CY) * (RX != 0 ? RX : 1), (XE - CX) * (RY != 0 ? RY : 1));
  FState.CurrentPosition = POINT{static_cast<LONG>(std::lround(CX + RX * std::cos(A))),
                                 static_cast<LONG>(std::lround(CY + RY * std::sin(A)))};
  return TRUE;
}

BOOL TRecordingDC::AngleArc(int X, int Y, DWORD Radius, float StartAngle, float SweepAngle) {
  FImpl->SyncMapping();
  // Limits the radius so that it stays positive as a LONG. Only the bounds and the end position
  // use the limited value; the record keeps the caller's.
  const LONG R = static_cast<LONG>(std::min<DWORD>(Radius, 0x3FFFFFFF));
  // Covers the whole circle whatever the sweep, plus the current position, from which a line leads
  // to the start of the arc.
  const POINT P[3] = {State().CurrentPosition, POINT{X - R, Y - R}, POINT{X + R, Y + R}};
  FImpl->Bounds(P, 3, FImpl->PenMargin());
  FImpl->Writer.Append<EMR_ANGLEARC>(TEmrAngleArc{POINT{X, Y}, Radius, StartAngle, SweepAngle});
  // Angles are in degrees and run counterclockwise, while Y grows downwards, hence the subtraction
  // below. Centre (100,100), radius 50, start 0 and sweep 90 end at (100,50).
  const double End = (StartAngle + SweepAngle) * M_PI / 180.0;
  FState.CurrentPosition = POINT{static_cast<LONG>(std::lround(X + R * std::cos(End))),
                                 static_cast<LONG>(std::lround(Y - R * std::sin(End)))};
  return TRUE;
}

BOOL TRecordingDC::Polygon(const POINT* Points, int Count) {
  // Has to come before the cast, which would turn a negative count into a huge one.
  if (Count < 0) return FALSE;
  FImpl->WritePoly<EMR_POLYGON, EMR_POLYGON16>(Points, static_cast<size_t>(Count));
  return TRUE;
}
BOOL TRecordingDC::Polyline(const POINT* Points, int Count) {
  if (Count < 0) return FALSE;
  FImpl->WritePoly<EMR_POLYLINE, EMR_POLYLINE16>(Points, static_cast<size_t>(Count));
  return TRUE;
}
BOOL TRecordingDC::PolyBezier(const POINT* Points, DWORD Count) {
  FImpl->WritePoly<EMR_POLYBEZIER, EMR_POLYBEZIER16>(Points, Count);
  return TRUE;
}
BOOL TRecordingDC::PolylineTo(const POINT* Points, DWORD Count) {
  FImpl->WritePoly<EMR_POLYLINETO, EMR_POLYLINETO16>(Points, Count);
  // An empty array leaves the position alone; without the test, Count - 1 would wrap round and
  // index far outside the array.
  if (Count > 0) FState.CurrentPosition = Points[Count - 1];
  return TRUE;
}
BOOL TRecordingDC::PolyBezierTo(const POINT* Points, DWORD Count) {
  FImpl->WritePoly<EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16>(Points, Count);
  if (Count > 0) FState.CurrentPosition = Points[Count - 1];
  return TRUE;
}

BOOL TRecordingDC::PolyPolygon(const POINT* Points, const int* Counts, int PolyCount) {
  if (PolyCount < 0) return FALSE;
  std::vector<DWORD> C(static_cast<size_t>(PolyCount));
  for (int I = 0; I < PolyCount; ++I) {
    // The counts are all checked before the write below, so a negative one leaves the file
    // unchanged.
    if (Counts[I] < 0) return FALSE;
    C[I] = static_cast<DWORD>(Counts[I]);
  }
  FImpl->WritePolyPoly<EMR_POLYPOLYGON, EMR_POLYPOLYGON16>(Points, C);
  return TRUE;
}
BOOL TRecordingDC::PolyPolyline(const POINT* Points, const DWORD* Counts, DWORD PolyCount) {
  FImpl->WritePolyPoly<EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16>(
      Points, std::vector<DWORD>(Counts, Counts + PolyCount));
  return TRUE;
}

BOOL TRecordingDC::PolyDraw(const POINT* Points, const Byte* Types, int Count) {
  if (Count < 0) return FALSE;
  FImpl->SyncMapping();
  const size_t N = static_cast<size_t>(Count);
  const RECT B = FImpl->Bounds(Points, N, FImpl->PenMargin());
  // Picks the compact record when the points allow it. Three points take 12 bytes there against 24
  // in the wide form, and in both the three type bytes follow the points.
  if (FitsShort(Points, N)) {
    const std::vector<int16_t> P = ShortPoints(Points, N);
    FImpl->Writer.Append<EMR_POLYDRAW16>(TEmrPolyDraw16{B, static_cast<DWORD>(N)},
                                         {{P.data(), P.size() * 2}, {Types, N}});
  } else {
    FImpl->Writer.Append<EMR_POLYDRAW>(TEmrPolyDraw{B, static_cast<DWORD>(N)},
                                       {{Points, N * 8}, {Types, N}});
  }
  if (N > 0) FState.CurrentPosition = Points[N - 1];
  return TRUE;
}

COLORREF TRecordingDC::SetPixel(int X, int Y, COLORREF Color) {
  FImpl->SyncMapping();
  const POINT P{X, Y};
  // The margin is zero because a pixel does not depend on the pen.
  FImpl->Bounds(&P, 1, 0);
  FImpl->Writer.Append<EMR_SETPIXELV>(TEmrSetPixel{P, Color});
  return Color;
}

// Nothing is rendered while recording, so there is no pixel to read and GDI's failure value is
// returned.
COLORREF TRecordingDC::GetPixel(int, int) { return CLR_INVALID; }

int TRecordingDC::FillRect(const RECT& Rect, HBRUSH Brush) {
  if (Brush == nullptr) return FALSE;
  FImpl->WritePatternFill(Rect, Brush);
  FImpl->Sweep();
  return TRUE;
}

int TRecordingDC::FrameRect(const RECT& Rect, HBRUSH Brush) {
  if (Brush == nullptr || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return FALSE;
  // One logical unit wide on each side, as four pattern fills.
  const RECT R = Rect;
  // For a rectangle 0,0,10,5 the strips are 0,0,10,1 and 0,4,10,5, then 0,0,1,5 and 9,0,10,5. They
  // overlap at the corners, and one sweep follows after the last.
  FImpl->WritePatternFill(RECT{R.Left, R.Top, R.Right, R.Top + 1}, Brush);
  FImpl->WritePatternFill(RECT{R.Left, R.Bottom - 1, R.Right, R.Bottom}, Brush);
  FImpl->WritePatternFill(RECT{R.Left, R.Top, R.Left + 1, R.Bottom}, Brush);
  FImpl->WritePatternFill(RECT{R.Right - 1, R.Top, R.Right, R.Bottom}, Brush);
  FImpl->Sweep();
  return TRUE;
}

BOOL TRecordingDC::FillRgn(HRGN Rgn, HBRUSH Brush) {
  const TGdiRegion* R = AsRegion(Rgn);
  // Checked before the mapping sync, so a refused call adds nothing to the file.
  if (R == nullptr || Brush == nullptr) return FALSE;
  FImpl->SyncMapping();
  const std::vector<Byte> Data = RegionData(R->Region);
  // Fetched before the fill is appended, so that any record needed to define the brush stands
  // ahead of the one that refers to it.
  const DWORD BrushRef = FImpl->RefFor(Brush);
  FImpl->Writer.Append<EMR_FILLRGN>(
      TEmrFillRgn{FImpl->RegionBounds(R->Region), static_cast<DWORD>(Data.size()), BrushRef},
      {{Data.data(), Data.size()}});
  FImpl->Sweep();
  return TRUE;
}

BOOL TRecordingDC::FrameRgn(HRGN Rgn, HBRUSH Brush, int Width, int Height) {
  const TGdiRegion* R = AsRegion(Rgn);
  if (R == nullptr || Brush == nullptr) return FALSE;
  FImpl->SyncMapping();
  const std::vector<Byte> Data = RegionData(R->Region);
  const DWORD BrushRef = FImpl->RefFor(Brush);
  FImpl->Writer.Append<EMR_FRAMERGN>(TEmrFrameRgn{FImpl->RegionBounds(R->Region, true),
                                                  static_cast<DWORD>(Data.size()), BrushRef,
                                                  SIZE{Width, Height}},
                                     {{Data.data(), Data.size()}});
  FImpl->Sweep();
  return TRUE;
}

// Carries no brush reference: it paints with whatever brush is selected, which SelectObject has
// already recorded. With no new reference taken, there is no sweep either.
BOOL TRecordingDC::PaintRgn(HRGN Rgn) {
  const TGdiRegion* R = AsRegion(Rgn);
  if (R == nullptr) return FALSE;
  FImpl->SyncMapping();
  const std::vector<Byte> Data = RegionData(R->Region);
  FImpl->Writer.Append<EMR_PAINTRGN>(
      TEmrPaintRgn{FImpl->RegionBounds(R->Region), static_cast<DWORD>(Data.size())},
      {{Data.data(), Data.size()}});
  return TRUE;
}

BOOL TRecordingDC::InvertRgn(HRGN Rgn) {
  const TGdiRegion* R = AsRegion(Rgn);
  if (R == nullptr) return FALSE;
  FImpl->SyncMapping();
  const std::vector<Byte> Data = RegionData(R->Region);
  FImpl->Writer.Append<EMR_INVERTRGN>(
      TEmrInvertRgn{FImpl->RegionBounds(R->Region), static_cast<DWORD>(Data.size())},
      {{Data.data(), Data.size()}});
  return TRUE;
}
