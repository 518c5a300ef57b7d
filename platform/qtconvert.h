// Conversions between the platform's value types and Qt's, shared by the platform's sources.
#pragma once

#include <algorithm>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QTransform>

#include "gdi.h"
#include "types.h"

// $00BBGGRR -> opaque QColor.
inline QColor ToQColor(COLORREF C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }
inline QRgb ToQRgb(COLORREF C) { return qRgb(GetRValue(C), GetGValue(C), GetBValue(C)); }
inline COLORREF FromQRgb(QRgb C) { return RGB(qRed(C), qGreen(C), qBlue(C)); }
inline QPoint ToQPoint(const POINT& P) { return QPoint(P.X, P.Y); }
// A platform rectangle (right and bottom outside) as a QRect of the same pixels. Its edges stop
// at +-2^29, as device coordinates do, so that widths and heights of rectangles from outside
// input (a metafile's region, say) stay integers.
inline QRect ToQRect(const RECT& R) {
  const auto Edge = [](LONG V) { return std::clamp<LONG>(V, -(LONG{1} << 29), LONG{1} << 29); };
  const int Left = Edge(R.Left), Top = Edge(R.Top);
  return QRect(Left, Top, Edge(R.Right) - Left, Edge(R.Bottom) - Top);
}
inline QTransform ToQTransform(const XFORM& X) {
  return QTransform(X.eM11, X.eM12, X.eM21, X.eM22, X.eDx, X.eDy);
}
// True when T only scales and moves: horizontal lines stay horizontal, vertical ones vertical.
inline bool IsAxisAligned(const QTransform& T) { return T.m12() == 0 && T.m21() == 0; }
inline XFORM FromQTransform(const QTransform& T) {
  return XFORM{static_cast<float>(T.m11()), static_cast<float>(T.m12()),
               static_cast<float>(T.m21()), static_cast<float>(T.m22()),
               static_cast<float>(T.dx()), static_cast<float>(T.dy())};
}
