// Private to the recording device context: the state of a recording (object table, saved
// selections, the mapping the file holds) shared by the files of emf_recorder.
#pragma once

#include <QPointF>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <qd/dib.h>
#include <qd/emf_recorder.h>
#include <qd/emf_writer.h>
#include <qd/gdiobjects.h>
#include <qd/qtconvert.h>

namespace emf_recorder {

constexpr DWORD StockFlag = 0x80000000u;
constexpr int StockObjectCount = 20;

// The reference screen of a recording: 20 x 15 inches, as the writer's header says.
constexpr int ScreenInchesX = 20, ScreenInchesY = 15;

// The part of the drawing state that decides how the file maps logical coordinates.
struct TFileMapping {
  int MapMode = MM_TEXT;
  POINT WindowOrg, ViewportOrg;
  SIZE WindowExt{1, 1}, ViewportExt{1, 1};
  XFORM World;
  bool ExtentsKnown = true;  // false after a change of mode, whose effect on extents is the player's
};

inline bool SameXform(const XFORM& A, const XFORM& B) {
  return A.eM11 == B.eM11 && A.eM12 == B.eM12 && A.eM21 == B.eM21 && A.eM22 == B.eM22 &&
         A.eDx == B.eDx && A.eDy == B.eDy;
}

bool FitsShort(const POINT* Points, size_t Count);
std::vector<int16_t> ShortPoints(const POINT* Points, size_t Count);
// A region as region data: the 32-byte header, then its rectangles (right and bottom outside).
std::vector<Byte> RegionData(const QRegion& Region);
// The file's values of a logical object, to tell whether a handle selected again still has
// the values written for it.
std::vector<Byte> SnapshotOf(HGDIOBJ Object);
// Writes the creation record of a pen, brush or font with table index Index.
void WriteCreateRecord(TEmfWriter& W, HGDIOBJ Object, DWORD Index);

}  // namespace emf_recorder

// =============================================================================================
// State of a recording
// =============================================================================================

using namespace emf_recorder;

struct TRecordingDC::TImpl {
  TImpl(TRecordingDC& ADC, const std::u16string& Description)
      : DC(ADC), Writer(ADC.LogPixels(), Description) {}

  TRecordingDC& DC;
  TEmfWriter Writer;
  bool Finished = false;

  // The metafile's object table: slot I holds the object with index I (0 is never used).
  struct TSlot {
    bool Used = false;
    HGDIOBJ Handle = nullptr;
    std::vector<Byte> Snapshot;
  };
  std::vector<TSlot> Slots{1};
  std::unordered_map<HGDIOBJ, DWORD> IndexOf;

  // What the file has selected: a table index, or a stock object's index with StockFlag.
  struct TSelection {
    DWORD Pen = StockFlag | BLACK_PEN;
    DWORD Brush = StockFlag | WHITE_BRUSH;
    DWORD Font = StockFlag | SYSTEM_FONT;
  };
  TSelection Selected;
  std::vector<TSelection> SavedSelections;

  TFileMapping File;
  std::vector<TFileMapping> SavedFiles;

  bool InPath = false;
  RECT PathBounds{0, 0, -1, -1};

  // ----- objects -----

  // The file's reference to Object, writing its creation record first when no slot holds it
  // with its current values.
  DWORD RefFor(HGDIOBJ Object) {
    // Only objects marked as stock can be one of the stock objects.
    if (Object != nullptr && Object->Stock)
      for (int S = 0; S < StockObjectCount; ++S)
        if (GetStockObject(S) == Object) return StockFlag | static_cast<DWORD>(S);
    std::vector<Byte> Snapshot = SnapshotOf(Object);
    const auto It = IndexOf.find(Object);
    if (It != IndexOf.end() && Slots[It->second].Snapshot == Snapshot) return It->second;
    DWORD Index = 1;
    while (Index < Slots.size() && Slots[Index].Used) ++Index;
    if (Index == Slots.size()) Slots.emplace_back();
    WriteCreateRecord(Writer, Object, Index);
    Slots[Index] = TSlot{true, Object, std::move(Snapshot)};
    IndexOf[Object] = Index;
    Writer.NoteHandles(Slots.size());
    return Index;
  }

  bool Referenced(DWORD Index) const {
    auto In = [Index](const TSelection& S) {
      return S.Pen == Index || S.Brush == Index || S.Font == Index;
    };
    if (In(Selected)) return true;
    return std::any_of(SavedSelections.begin(), SavedSelections.end(), In);
  }

  // Deletes from the file every object that neither the current nor a saved state selects.
  void Sweep() {
    for (DWORD I = 1; I < Slots.size(); ++I) {
      if (!Slots[I].Used || Referenced(I)) continue;
      Writer.Append<EMR_DELETEOBJECT>(TEmrObject{I});
      const auto It = IndexOf.find(Slots[I].Handle);
      if (It != IndexOf.end() && It->second == I) IndexOf.erase(It);
      Slots[I] = TSlot{};
    }
  }

  void Select(DWORD& Current, DWORD Ref) {
    if (Current == Ref) return;
    Writer.Append<EMR_SELECTOBJECT>(TEmrObject{Ref});
    Current = Ref;
  }

  // ----- mapping -----

  // The mapping the file must hold now: the context's own, or, while a playback transform is
  // in force, the whole transform to device pixels: as an anisotropic mapping when it only
  // scales and moves, as a world transform otherwise.
  TFileMapping Desired() const {
    TFileMapping M;
    const TDCState& S = DC.State();
    if (DC.PlaybackTransform().isIdentity()) {
      M.MapMode = S.MapMode;
      M.WindowOrg = S.WindowOrg;
      M.ViewportOrg = S.ViewportOrg;
      M.WindowExt = S.WindowExt;
      M.ViewportExt = S.ViewportExt;
      M.World = S.World;
    } else {
      const QTransform T = DC.LogicalToDevice();
      if (T.type() <= QTransform::TxScale && T.m11() != 0 && T.m22() != 0 &&
          std::abs(T.m11()) < 1024 && std::abs(T.m22()) < 1024) {
        // A scale and an offset stay in the compatible graphics mode (as the drawing was
        // made), written as an anisotropic mapping of fine extents.
        constexpr double Fine = 65536;
        M.MapMode = MM_ANISOTROPIC;
        M.WindowExt = SIZE{LONG(Fine), LONG(Fine)};
        M.ViewportExt = SIZE{LONG(std::lround(T.m11() * Fine)), LONG(std::lround(T.m22() * Fine))};
        M.ViewportOrg = POINT{LONG(std::lround(std::clamp(T.dx(), -1e9, 1e9))),
                              LONG(std::lround(std::clamp(T.dy(), -1e9, 1e9)))};
      } else {
        M.World = FromQTransform(T);
      }
    }
    return M;
  }

  // Writes the mapping records that bring the file's mapping to what the context has.
  void SyncMapping() {
    const TFileMapping D = Desired();
    TFileMapping& F = File;
    if (D.MapMode != F.MapMode) {
      Writer.Append<EMR_SETMAPMODE>(TEmrDword{static_cast<DWORD>(D.MapMode)});
      F.MapMode = D.MapMode;
      F.ExtentsKnown = false;
    }
    if (D.MapMode == MM_ISOTROPIC || D.MapMode == MM_ANISOTROPIC) {
      if (!F.ExtentsKnown || D.WindowExt != F.WindowExt)
        Writer.Append<EMR_SETWINDOWEXTEX>(TEmrSize{D.WindowExt});
      if (!F.ExtentsKnown || D.ViewportExt != F.ViewportExt)
        Writer.Append<EMR_SETVIEWPORTEXTEX>(TEmrSize{D.ViewportExt});
      F.WindowExt = D.WindowExt;
      F.ViewportExt = D.ViewportExt;
      F.ExtentsKnown = true;
    }
    if (D.WindowOrg != F.WindowOrg) Writer.Append<EMR_SETWINDOWORGEX>(TEmrPoint{D.WindowOrg});
    if (D.ViewportOrg != F.ViewportOrg)
      Writer.Append<EMR_SETVIEWPORTORGEX>(TEmrPoint{D.ViewportOrg});
    F.WindowOrg = D.WindowOrg;
    F.ViewportOrg = D.ViewportOrg;
    if (!SameXform(D.World, F.World)) {
      Writer.Append<EMR_SETWORLDTRANSFORM>(TEmrXform{D.World});
      F.World = D.World;
    }
  }

  // ----- bounds -----

  // The device pixels (inclusive) that logical points, widened by Margin logical units, reach;
  // also widens the picture's bounds.
  // The device box of Points, widened by Margin logical units and Pad pixels on every side.
  RECT Bounds(const POINT* Points, size_t Count, double Margin, double Pad = 1) {
    if (Count == 0) return RECT{0, 0, -1, -1};
    const QTransform T = DC.LogicalToDevice();
    double X0 = std::numeric_limits<double>::max(), Y0 = X0, X1 = -X0, Y1 = -X0;
    for (size_t I = 0; I < Count; ++I) {
      const QPointF P = T.map(QPointF(Points[I].X, Points[I].Y));
      X0 = std::min(X0, P.x());
      Y0 = std::min(Y0, P.y());
      X1 = std::max(X1, P.x());
      Y1 = std::max(Y1, P.y());
    }
    const double Scale = std::sqrt(std::abs(T.determinant()));
    const double M = Margin * Scale + Pad;
    auto Clamp = [](double V) {
      return static_cast<LONG>(std::clamp(V, -2147483000.0, 2147483000.0));
    };
    const RECT R{Clamp(std::floor(X0 - M)), Clamp(std::floor(Y0 - M)), Clamp(std::ceil(X1 + M)),
                 Clamp(std::ceil(Y1 + M))};
    Writer.AddBounds(R);
    if (InPath) {
      if (PathBounds.Right < PathBounds.Left) PathBounds = R;
      PathBounds = RECT{std::min(PathBounds.Left, R.Left), std::min(PathBounds.Top, R.Top),
                        std::max(PathBounds.Right, R.Right), std::max(PathBounds.Bottom, R.Bottom)};
    }
    return R;
  }
  RECT BoxBounds(int Left, int Top, int Right, int Bottom) {
    const POINT P[4] = {{Left, Top}, {Right, Top}, {Right, Bottom}, {Left, Bottom}};
    return Bounds(P, 4, PenMargin());
  }
  // Half the selected pen's width, in logical units.
  double PenMargin() const {
    const TGdiPen* P = AsPen(DC.State().Pen);
    return P ? P->Log.elpWidth / 2.0 : 0.5;
  }

  // ----- figures -----

  // A point list as its 16-bit record when every coordinate fits, else the 32-bit one.
  template <TEmrType Long, TEmrType Short>
  void WritePoly(const POINT* Points, size_t Count) {
    SyncMapping();
    const RECT B = Bounds(Points, Count, PenMargin());
    if (FitsShort(Points, Count)) {
      const std::vector<int16_t> P = ShortPoints(Points, Count);
      Writer.Append<Short>(TEmrPoly16{B, static_cast<DWORD>(Count)}, {{P.data(), P.size() * 2}});
    } else {
      Writer.Append<Long>(TEmrPoly{B, static_cast<DWORD>(Count)}, {{Points, Count * 8}});
    }
  }

  template <TEmrType Long, TEmrType Short>
  void WritePolyPoly(const POINT* Points, const std::vector<DWORD>& Counts) {
    SyncMapping();
    size_t Total = 0;
    for (DWORD C : Counts) Total += C;
    const RECT B = Bounds(Points, Total, PenMargin());
    const DWORD N = static_cast<DWORD>(Counts.size());
    if (FitsShort(Points, Total)) {
      const std::vector<int16_t> P = ShortPoints(Points, Total);
      Writer.Append<Short>(TEmrPolyPoly16{B, N, static_cast<DWORD>(Total)},
                           {{Counts.data(), Counts.size() * 4}, {P.data(), P.size() * 2}});
    } else {
      Writer.Append<Long>(TEmrPolyPoly{B, N, static_cast<DWORD>(Total)},
                          {{Counts.data(), Counts.size() * 4}, {Points, Total * 8}});
    }
  }

  template <TEmrType T>
  void WriteBox(int Left, int Top, int Right, int Bottom) {
    SyncMapping();
    BoxBounds(Left, Top, Right, Bottom);
    Writer.Append<T>(TEmrBox{RECT{Left, Top, Right, Bottom}});
  }

  template <TEmrType T>
  void WriteArc(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
                int YEnd) {
    SyncMapping();
    BoxBounds(Left, Top, Right, Bottom);
    Writer.Append<T>(TEmrArc{RECT{Left, Top, Right, Bottom}, POINT{XStart, YStart}, POINT{XEnd, YEnd}});
  }

  // A pattern fill of a logical rectangle with Brush (selected for the record only).
  void WritePatternFill(const RECT& R, HBRUSH Brush) {
    SyncMapping();
    const DWORD Previous = Selected.Brush;
    Select(Selected.Brush, RefFor(Brush));
    TEmrBitBlt F{};
    F.Bounds = BoxBounds(R.Left, R.Top, R.Right - 1, R.Bottom - 1);
    F.XDest = R.Left;
    F.YDest = R.Top;
    F.CxDest = R.Right - R.Left;
    F.CyDest = R.Bottom - R.Top;
    F.Rop = PATCOPY;
    Writer.Append<EMR_BITBLT>(F);
    Select(Selected.Brush, Previous);
  }

  // Region records: the device box of the region's pixels, right and bottom edges included
  // (a frame widens it by the pen's half width and a pixel, as figures do).
  RECT RegionBounds(const QRegion& Region, bool Framed = false) {
    const QRect B = Region.boundingRect();
    if (Framed) return BoxBounds(B.left(), B.top(), B.left() + B.width() - 1, B.top() + B.height() - 1);
    const POINT P[4] = {{B.left(), B.top()}, {B.left() + B.width(), B.top()},
                        {B.left() + B.width(), B.top() + B.height()}, {B.left(), B.top() + B.height()}};
    RECT R = Bounds(P, 4, 0, 0);
    R.Right = std::max(R.Left, R.Right - 1);
    R.Bottom = std::max(R.Top, R.Bottom - 1);
    return R;
  }

  void Finish() {
    Select(Selected.Pen, StockFlag | BLACK_PEN);
    Select(Selected.Brush, StockFlag | WHITE_BRUSH);
    Select(Selected.Font, StockFlag | SYSTEM_FONT);
    SavedSelections.clear();
    Sweep();
    Finished = true;
  }
};

