// Smooth resampling of 32-bit pictures: each destination pixel is the area average of the source
// pixels its footprint covers when shrinking, and the bilinear blend of the nearest source pixels
// when enlarging. The two axes are filtered one after the other with weights computed once per
// row and column, in fixed point, in premultiplied colour so that transparent pixels do not
// bleed their colour into their neighbours.
#pragma once

#include <QImage>
#include <QRect>

// How one axis of the destination maps onto the source: the centre of destination pixel D lies
// at source coordinate Scale * (D + 0.5) + Offset (a negative Scale mirrors), and only the
// source pixels from First to End - 1 are read.
struct TResampleAxis {
  double Scale = 1;
  double Offset = 0;
  int First = 0;
  int End = 0;

  bool operator==(const TResampleAxis&) const = default;
};

struct TResampled {
  QRect Area;     // the destination pixels that received a colour (within the wanted ones)
  QImage Pixels;  // their colours, Area's size, in the source's format (RGB32, ARGB32 or premultiplied)
};

// The destination pixels of Wanted resampled from Source (RGB32, ARGB32 or
// ARGB32_Premultiplied). Pixels whose footprint meets no source pixel are left out of the
// result's area, which is empty when none remain.
TResampled Resample(const QImage& Source, const TResampleAxis& X, const TResampleAxis& Y, const QRect& Wanted);
