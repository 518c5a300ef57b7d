// Coverage of the raster device context: the pixels a figure fills, masks combined, and the
// painting of covered pixels with a raster operation.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "rasterdc_p.h"

namespace {

// The first nonzero byte from P on, or End; eight bytes at a time, since a figure's mask is
// mostly empty around an outline.
const uchar* SkipZeros(const uchar* P, const uchar* End) {
  // The word loop runs only while eight bytes remain, so it never reads past End; memcpy lets P
  // start at any alignment. A word with a nonzero byte is left to the byte loop below, which finds
  // its exact position.
  while (End - P >= 8) {
    uint64_t Word;
    std::memcpy(&Word, P, 8);
    if (Word != 0) break;
    P += 8;
  }
  while (P < End && *P == 0) ++P;
  return P;
}

// With a mask, (X, Y) must lie inside C.Bounds, as nothing here checks it; without one the answer
// is true for any point.
bool Covered(const TCoverage& C, int X, int Y) {
  return C.Mask.isNull() || C.Mask.constScanLine(Y - C.Bounds.top())[X - C.Bounds.left()] != 0;
}

}  // namespace

// bits() detaches an image that shares its pixels, so copies taken earlier keep their contents.
// The pointer is kept, so the image must not be reassigned or detached while this object is in
// use.
TPixels::TPixels(QImage& Image, bool Monochrome) : FImage(Image), FMonochrome(Monochrome) {
  if (IsDirectFormat(Image.format())) {
    FBits = Image.bits();
    FStride = Image.bytesPerLine();
  }
}

// Nothing is clipped here: the run must already lie inside the image. Monochrome targets and
// formats without direct bits go through Set, which converts each pixel.
void TPixels::Fill(int X, int Y, int Count, QRgb C) {
  if (FBits == nullptr || FMonochrome) {
    for (int I = 0; I < Count; ++I) Set(X + I, Y, C);
    return;
  }
  if (Count <= 0) return;
  QRgb* Row = reinterpret_cast<QRgb*>(FBits + FStride * Y) + X;
  // The C library's wide fill stores many pixels at a time (a page background is millions).
  static_assert(sizeof(wchar_t) == sizeof(QRgb));
  std::wmemset(reinterpret_cast<wchar_t*>(Row), static_cast<wchar_t>(C | 0xFF000000u),
               static_cast<size_t>(Count));
}

// Operation 0xAA yields the destination itself, so there is nothing to do. The source operand is
// passed as 0, so Rop should depend on pattern and destination only.
void PaintCoverage(TPixels& Pixels, const QRegion& Clip, const TCoverage& C, const TRasterPaint& Paint, Byte Rop) {
  if (C.Empty() || !Paint.Visible || Rop == 0xAA) return;
  const bool SolidCopy = Paint.Tile.isNull() && Rop == RopPatCopy;
  for (const QRect& Part : Clip) {
    const QRect R = Part & C.Bounds;
    if (R.isEmpty()) continue;
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
      if (SolidCopy && C.Mask.isNull()) {
        Pixels.Fill(R.left(), Y, R.width(), Paint.Color);
        continue;
      }
      // The mask's row from the part's left edge; covered pixels come in runs.
      const uchar* Row = C.Mask.isNull() ? nullptr : C.Mask.constScanLine(Y - C.Bounds.top()) - C.Bounds.left();
      // Row is offset so that a device X indexes it directly. Each pass either skips a gap or
      // paints one run and moves X past it.
      for (int X = R.left(); X <= R.right();) {
        if (Row != nullptr && Row[X] == 0) {
          X = static_cast<int>(SkipZeros(Row + X, Row + R.right() + 1) - Row);
          continue;
        }
        int End = X + 1;
        while (End <= R.right() && (Row == nullptr || Row[End] != 0)) ++End;
        if (SolidCopy) {
          Pixels.Fill(X, Y, End - X, Paint.Color);
        } else {
          for (int I = X; I < End; ++I) {
            QRgb P;
            if (Paint.At(I, Y, P)) Pixels.Set(I, Y, Rop == RopPatCopy ? P : ApplyRop3(Rop, P, 0, Pixels.Get(I, Y)));
          }
        }
        X = End;
      }
    }
  }
}

// A new QImage has uninitialised pixels, hence the clearing; an empty size or a failed allocation
// gives a null image.
QImage BlankMask(const QSize& Size) {
  QImage Mask(Size, QImage::Format_Alpha8);
  if (!Mask.isNull()) std::memset(Mask.bits(), 0, static_cast<size_t>(Mask.sizeInBytes()));
  return Mask;
}

TCoverage CoverPath(const QPainterPath& Device, Qt::FillRule Rule, const QRect& Limit) {
  TCoverage C;
  if (Device.isEmpty()) return C;
  // The control points enclose every curve, so their box is a cheap outer bound of the figure.
  C.Bounds = PixelsWithin(Device.controlPointRect().translated(SampleShift, SampleShift), Limit, 1);
  if (C.Bounds.isEmpty()) return C;
  C.Mask = BlankMask(C.Bounds.size());
  QPainterPath Path = Device;
  Path.setFillRule(Rule);
  QPainter Painter(&C.Mask);
  Painter.setRenderHint(QPainter::Antialiasing, false);
  // Moves device coordinates into the mask. For a figure from 10 to 19 with Bounds starting at 9,
  // the edges land at 1.484 and 10.484: centre 1.5 (pixel 10) is inside, centre 10.5 (pixel 19) is
  // not.
  Painter.translate(SampleShift - C.Bounds.left(), SampleShift - C.Bounds.top());
  Painter.fillPath(Path, QColor(255, 255, 255, 255));
  return C;
}

TCoverage Subtract(const TCoverage& A, const TCoverage& B) {
  if (A.Empty() || B.Empty()) return A;
  // The mask is shared with A until scanLine or fill detaches it, so A stays unchanged.
  TCoverage R = A;
  if (R.Mask.isNull()) {
    R.Mask = QImage(R.Bounds.size(), QImage::Format_Alpha8);
    R.Mask.fill(0xFF);
  }
  const QRect Both = A.Bounds & B.Bounds;
  for (int Y = Both.top(); Y <= Both.bottom(); ++Y)
    for (int X = Both.left(); X <= Both.right(); ++X)
      if (Covered(B, X, Y)) R.Mask.scanLine(Y - R.Bounds.top())[X - R.Bounds.left()] = 0;
  return R;
}

TCoverage CoverRegion(const QRegion& Region, const QRect& Limit) {
  TCoverage C;
  const QRegion Inside = Region.intersected(Limit);
  if (Inside.isEmpty()) return C;
  C.Bounds = Inside.boundingRect();
  // A single rectangle needs no mask, since a null mask means all of Bounds.
  if (Inside.rectCount() == 1) return C;
  C.Mask = BlankMask(C.Bounds.size());
  for (const QRect& R : Inside)
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
      std::fill_n(C.Mask.scanLine(Y - C.Bounds.top()) + (R.left() - C.Bounds.left()), R.width(), 0xFF);
  return C;
}

QRegion RegionOf(const TCoverage& C) {
  if (C.Empty()) return QRegion();
  if (C.Mask.isNull()) return QRegion(C.Bounds);
  QRegion R;
  for (int Y = 0; Y < C.Bounds.height(); ++Y) {
    const uchar* Row = C.Mask.constScanLine(Y);
    for (int X = 0; X < C.Bounds.width();) {
      if (Row[X] == 0) {
        ++X;
        continue;
      }
      int End = X;
      while (End < C.Bounds.width() && Row[End] != 0) ++End;
      // With Bounds starting at 10, a row 0 0 1 1 0 adds a rectangle at 12, two pixels wide and
      // one high.
      R += QRect(C.Bounds.left() + X, C.Bounds.top() + Y, End - X, 1);
      X = End;
    }
  }
  return R;
}

QRect PixelsWithin(const QRectF& Extent, const QRect& Limit, int Margin) {
  if (Limit.isEmpty()) return QRect();
  // Clamp before converting to integers: the extent may be far beyond their range.
  const QRectF E = Extent.normalized();
  // The slack beyond Margin keeps a far-off extent outside Limit even after growing. With Limit 0
  // to 99 and Margin 1, an extent from 500 to 600 clamps to 102, grows back to 101 and still cuts
  // to nothing.
  const double L = Limit.left() - Margin - 1.0, R = Limit.right() + Margin + 2.0;
  const double T = Limit.top() - Margin - 1.0, B = Limit.bottom() + Margin + 2.0;
  const int X0 = static_cast<int>(std::floor(std::clamp(E.left(), L, R)));
  const int X1 = static_cast<int>(std::ceil(std::clamp(E.right(), L, R)));
  const int Y0 = static_cast<int>(std::floor(std::clamp(E.top(), T, B)));
  const int Y1 = static_cast<int>(std::ceil(std::clamp(E.bottom(), T, B)));
  // Both corners are inclusive, so the result may hold a pixel more than the extent touches, but
  // not fewer within Limit.
  return QRect(QPoint(X0 - Margin, Y0 - Margin), QPoint(X1 + Margin, Y1 + Margin)) & Limit;
}

void ContinuePath(QPainterPath& Path, const QPainterPath& Figure) {
  if (Figure.elementCount() == 0) return;
  if (Path.currentPosition() != QPointF(Figure.elementAt(0))) Path.lineTo(Figure.elementAt(0));
  for (int I = 1; I < Figure.elementCount(); ++I) {
    const QPainterPath::Element E = Figure.elementAt(I);
    // A cubic takes three elements, the first control point and two data elements; the extra step
    // of 2 skips those.
    if (E.isCurveTo() && I + 2 < Figure.elementCount()) {
      Path.cubicTo(E, Figure.elementAt(I + 1), Figure.elementAt(I + 2));
      I += 2;
    } else if (E.isMoveTo()) {
      Path.moveTo(E);
    } else {
      Path.lineTo(E);
    }
  }
}
