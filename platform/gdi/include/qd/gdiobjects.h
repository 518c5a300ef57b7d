// The logical objects behind the GDI handles (gdi.h): each handle points to one of these.
// Internal to the platform layer; the engine only holds handles.
#pragma once

#include <QImage>
#include <QRegion>
#include <memory>

#include <qd/gdi.h>

class TResolvedFont;

struct TGdiObject {
  explicit TGdiObject(TGdiObjectKind AKind) : Kind(AKind) {}
  virtual ~TGdiObject();
  TGdiObjectKind Kind;
  bool Stock = false;       // never freed by DeleteObject
  int SelectCount = 0;      // device contexts that have it selected
};

struct TGdiPen : TGdiObject {
  TGdiPen() : TGdiObject(gokPen) {}
  EXTLOGPEN Log;           // a plain pen keeps its LOGPEN values here too
  bool Extended = false;   // made by ExtCreatePen
  QImage Pattern;          // the brush pattern of a geometric pen with a pattern brush
};

struct TGdiBrush : TGdiObject {
  TGdiBrush() : TGdiObject(gokBrush) {}
  LOGBRUSH Log;
  // Pattern brushes: the pattern's pixels. A monochrome pattern (Format_Mono) is drawn with the
  // text colour for 0 bits and the background colour for 1 bits of the context it is used on.
  QImage Pattern;
};

struct TGdiFont : TGdiObject {
  TGdiFont() : TGdiObject(gokFont) {}
  LOGFONTW Log;
};

struct TGdiBitmap : TGdiObject {
  TGdiBitmap() : TGdiObject(gokBitmap) {}
  QImage Image;
  Word BitCount = 32;
};

struct TGdiRegion : TGdiObject {
  TGdiRegion() : TGdiObject(gokRegion) {}
  QRegion Region;
};

struct TGdiPalette : TGdiObject {
  TGdiPalette() : TGdiObject(gokPalette) {}
  std::vector<RGBQUAD> Entries;
};

// The type of a region as the region and clip calls report it: NULLREGION, SIMPLEREGION or
// COMPLEXREGION.
int RegionType(const QRegion& R);

// Typed access to a handle's object; null when the handle is null or of another kind.
TGdiPen* AsPen(HGDIOBJ Object);
TGdiBrush* AsBrush(HGDIOBJ Object);
TGdiFont* AsFont(HGDIOBJ Object);
TGdiBitmap* AsBitmap(HGDIOBJ Object);
TGdiRegion* AsRegion(HGDIOBJ Object);
