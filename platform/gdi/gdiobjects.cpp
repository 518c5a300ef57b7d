/*
 * Narrows a generic object handle to a typed pointer by its Kind tag, yielding null for a null
 * handle or another kind.
 */
#include <qd/gdiobjects.h>

TGdiObject::~TGdiObject() = default;

namespace {

template <typename T>
T* As(HGDIOBJ Object, TGdiObjectKind Kind) {
  // The static_cast checks nothing itself, so Kind must match the object's real type.
  return Object != nullptr && Object->Kind == Kind ? static_cast<T*>(Object) : nullptr;
}

}  // namespace

TGdiPen* AsPen(HGDIOBJ Object) { return As<TGdiPen>(Object, gokPen); }
TGdiBrush* AsBrush(HGDIOBJ Object) { return As<TGdiBrush>(Object, gokBrush); }
TGdiFont* AsFont(HGDIOBJ Object) { return As<TGdiFont>(Object, gokFont); }
TGdiBitmap* AsBitmap(HGDIOBJ Object) { return As<TGdiBitmap>(Object, gokBitmap); }
TGdiRegion* AsRegion(HGDIOBJ Object) { return As<TGdiRegion>(Object, gokRegion); }
