// Internal pieces shared by the source files of the raster device context (rasterdc*.cpp):
// where colour comes from (solid, hatch or pattern), pens ready for drawing, the pixels a
// figure covers, and reading and writing the target's pixels in any paintable format.
//
// Geometry convention: a device coordinate X names pixel X. Figures are built in device
// coordinates; filling samples each pixel at its centre against the figure moved by half a
// pixel, with edges that run exactly through a centre counting on their top and left side
// only. So a rectangle from 10 to 19 fills pixels 10 to 18, and a one-pixel outline on it
// covers 10 and 19.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <vector>

#include <qd/rasterdc.h>
#include "rop.h"

// ---------------------------------------------------------------------------------------------
// Paint: the colour a drawing operation puts on each device pixel
// ---------------------------------------------------------------------------------------------

struct TRasterPaint {
  bool Visible = false;  // false: paints nothing (a null pen or brush)
  QRgb Color = 0;        // the colour when there is no tile
  QImage Tile;           // Format_ARGB32, repeated from Origin; alpha 0 leaves the pixel alone
  QPoint Origin;         // device pixel of the tile's top-left corner

  // The colour at device pixel (X, Y); false when the pixel is left alone.
  bool At(int X, int Y, QRgb& C) const {
    if (Tile.isNull()) {
      C = Color;
      return true;
    }
    const int W = Tile.width(), H = Tile.height();
    int TX = (X - Origin.x()) % W, TY = (Y - Origin.y()) % H;
    if (TX < 0) TX += W;
    if (TY < 0) TY += H;
    C = reinterpret_cast<const QRgb*>(Tile.constScanLine(TY))[TX];
    return qAlpha(C) != 0;
  }
};

// A solid paint of a COLORREF.
TRasterPaint SolidPaint(COLORREF Color);
// The paint of a brush in a context's state. Hatches draw their lines in the brush colour over
// the background colour (OPAQUE) or over what is there (TRANSPARENT). Monochrome patterns draw
// 0 bits in the text colour and 1 bits in the background colour. Patterns start at the brush
// origin.
TRasterPaint PaintOfBrush(const LOGBRUSH& Log, const QImage& Pattern, const TDCState& State);

// ---------------------------------------------------------------------------------------------
// Pens
// ---------------------------------------------------------------------------------------------

struct TRasterPen {
  bool Visible = false;
  // Cosmetic pens are one pixel wide and drawn pixel by pixel, each line without its last pixel;
  // geometric pens are outlines of Width device pixels filled like figures.
  bool Cosmetic = true;
  double Width = 1;
  TRasterPaint Paint;
  // Dash lengths, on and off in turn: pixels along the line for cosmetic pens, device units for
  // geometric ones; empty for a solid line.
  std::vector<double> Dashes;
  Qt::PenCapStyle Cap = Qt::RoundCap;
  Qt::PenJoinStyle Join = Qt::RoundJoin;
  double MiterLimit = 10;
  bool InsideFrame = false;  // box figures shrink so the whole outline stays inside the box
};

// The pen of a logical pen in a context's state, at Scale device pixels per logical unit.
TRasterPen PenOf(const TGdiPen& Pen, const TDCState& State, double Scale);
// The outline a geometric pen covers along a device figure: its width, caps and joins, with
// the pen's dashes when Dashed (the whole line otherwise).
QPainterPath GeometricStroke(const QPainterPath& Device, const TRasterPen& Pen, bool Dashed);

// ---------------------------------------------------------------------------------------------
// Coverage: the pixels an operation paints
// ---------------------------------------------------------------------------------------------

struct TCoverage {
  QRect Bounds;  // device pixels
  QImage Mask;   // Format_Alpha8 over Bounds, nonzero = covered; null: all of Bounds
  bool Empty() const { return Bounds.isEmpty(); }
};

// An Alpha8 mask of Size with nothing covered.
QImage BlankMask(const QSize& Size);
// The pixels a device figure fills under Rule, within Limit.
TCoverage CoverPath(const QPainterPath& Device, Qt::FillRule Rule, const QRect& Limit);
// The pixels of a cosmetic pen along the figure's outline (curves flattened, every vertex
// rounded to its pixel), within Limit: On gets the dashes, Off (when not null) the gaps.
void CoverCosmetic(const QPainterPath& Device, const std::vector<double>& Dashes, const QRect& Limit,
                   TCoverage& On, TCoverage* Off);
// The pixels covered in A and not in B (both over the same bounds or B empty).
TCoverage Subtract(const TCoverage& A, const TCoverage& B);
// The pixels of a region.
TCoverage CoverRegion(const QRegion& Region, const QRect& Limit);
// The region of the covered pixels.
QRegion RegionOf(const TCoverage& C);

// The pixels of Extent (device coordinates, possibly far outside any image) that lie within
// Limit, grown by Margin pixels on every side before cutting.
QRect PixelsWithin(const QRectF& Extent, const QRect& Limit, int Margin);

// The number of pixels of a rectangle.
inline int64_t Area(const QRect& R) { return R.isEmpty() ? 0 : int64_t{R.width()} * R.height(); }

// Continues Path's last figure with Figure: a line to Figure's start (when it lies elsewhere),
// then Figure's lines and curves.
void ContinuePath(QPainterPath& Path, const QPainterPath& Figure);

// ---------------------------------------------------------------------------------------------
// Target pixels
// ---------------------------------------------------------------------------------------------

// The formats whose pixels are QRgb words that can be written directly.
inline bool IsDirectFormat(QImage::Format F) {
  return F == QImage::Format_RGB32 || F == QImage::Format_ARGB32 || F == QImage::Format_ARGB32_Premultiplied;
}

// Reads and writes the target's pixels as opaque QRgb values; 32-bit formats directly, the
// others through QImage. With Monochrome every colour written becomes black or white.
class TPixels {
 public:
  TPixels(QImage& Image, bool Monochrome);
  QRgb Get(int X, int Y) const {
    if (FBits != nullptr) return reinterpret_cast<const QRgb*>(FBits + FStride * Y)[X] | 0xFF000000u;
    return FImage.pixel(X, Y) | 0xFF000000u;
  }
  void Set(int X, int Y, QRgb C) {
    if (FMonochrome) C = qGray(C) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
    if (FBits != nullptr)
      reinterpret_cast<QRgb*>(FBits + FStride * Y)[X] = C | 0xFF000000u;
    else
      FImage.setPixel(X, Y, C | 0xFF000000u);
  }
  // Fills a run of pixels with one colour.
  void Fill(int X, int Y, int Count, QRgb C);

 private:
  QImage& FImage;
  uchar* FBits = nullptr;
  qsizetype FStride = 0;
  bool FMonochrome;
};

// Paints the covered pixels inside Clip: each becomes Rop(P, D) of the paint's colour P and the
// pixel's colour D (pixels the paint leaves alone stay).
void PaintCoverage(TPixels& Pixels, const QRegion& Clip, const TCoverage& C, const TRasterPaint& Paint, Byte Rop);

// ---------------------------------------------------------------------------------------------
// The context's own state
// ---------------------------------------------------------------------------------------------

struct TRasterDC::TImpl {
  bool IntegerFastPath = true;

  // The path bracket: figures go into Path between BeginPath and EndPath; after EndPath the
  // path waits for FillPath, StrokePath, SelectClipPath and the like.
  bool PathOpen = false;
  bool PathReady = false;
  bool FigureOpen = false;  // the last figure of Path may be continued by lines
  QPainterPath Path;

  // The pen and brush built from the selected objects, rebuilt when the selection or an
  // attribute they depend on changes.
  struct TKey {
    uint64_t Serial = ~uint64_t{0};
    int BkMode = 0;
    COLORREF BkColor = 0, TextColor = 0;
    POINT BrushOrg;
    double Scale = 0;
    float MiterLimit = 0;
    bool operator==(const TKey&) const = default;
  };
  TKey PenKey, BrushKey;
  TRasterPen Pen;
  TRasterPaint Brush;
};

// The fill rule of a polygon fill mode (ALTERNATE or WINDING).
inline Qt::FillRule RuleOf(int PolyFillMode) { return PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill; }

// Half a pixel less a little: the shift from device coordinates to the sampling grid that makes
// edges through pixel centres count on their top and left side.
constexpr double SampleShift = 0.5 - 1.0 / 64;
