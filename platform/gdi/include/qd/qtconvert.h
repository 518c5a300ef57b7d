// Conversions between the platform's value types and Qt's, shared by the platform's sources.
#pragma once

#include <algorithm>
#include <cstdint>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QTransform>

#include <qd/gdi.h>
#include <qd/types.h>

// $00BBGGRR -> opaque QColor.
inline QColor ToQColor(COLORREF C) { return QColor(GetRValue(C), GetGValue(C), GetBValue(C)); }
inline QRgb ToQRgb(COLORREF C) { return qRgb(GetRValue(C), GetGValue(C), GetBValue(C)); }
inline COLORREF FromQRgb(QRgb C) { return RGB(qRed(C), qGreen(C), qBlue(C)); }
inline QPoint ToQPoint(const POINT& P) { return QPoint(P.X, P.Y); }
// The QRect between edges (right and bottom outside). The edges stop at +-2^29, as device
// coordinates do, so that widths and heights of rectangles from outside input (a metafile's
// region, a start plus a length taken from a record) stay integers.
inline QRect ToQRect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom) {
  const auto Edge = [](int64_t V) {
    return static_cast<int>(std::clamp<int64_t>(V, -(int64_t{1} << 29), int64_t{1} << 29));
  };
  const int L = Edge(Left), T = Edge(Top);
  return QRect(L, T, Edge(Right) - L, Edge(Bottom) - T);
}
// A platform rectangle as a QRect of the same pixels, its edges stopped as above.
inline QRect ToQRect(const RECT& R) { return ToQRect(R.Left, R.Top, R.Right, R.Bottom); }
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
