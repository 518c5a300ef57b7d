/*
 * Plays the records of an enhanced metafile into a device context for as long as a TEmfPlayer
 * lives. The constructor saves the context, composes the placement that carries the metafile's
 * frame onto the target rectangle, and resets the attributes to defaults; the destructor undoes
 * this in reverse and frees the objects the file created. In between, Play takes one record at a
 * time, in file order because records build on the state left by earlier ones, and hands it to the
 * handler of its group. A per-thread stack of players lets Active turn a handle table pointer back
 * into its player.
 */
#include <qd/emf_player.h>
#include <qd/screendc.h>

#include <algorithm>
#include <cmath>

namespace {

// Players of the enumerations in progress on this thread, innermost last.
thread_local std::vector<TEmfPlayer*> GActivePlayers;

}  // namespace

// =============================================================================================
// Life of a playback
// =============================================================================================

TEmfPlayer::TEmfPlayer(HDC DC, const TEnhMetaFile& File, const RECT& Rect)
    : FDC(DC), FFile(File), FObjects(std::max<size_t>(File.Header().Handles, 1), nullptr) {
  // The caller's clip is kept from before any record runs, since KeepClipInside later cuts the
  // file's own clips down to it.
  FHadClip = DC->State().HasClip;
  FInitialClip = DC->State().Clip;
  FSavedLevel = DC->SaveDC();

  // The frame (reference pixels) onto Rect, then the context's own mapping at this moment.
  const RECT F = File.FramePixels();
  // A frame 200 pixels wide shown in a Rect 100 wide gives Sx = 0.5.
  const double Sx = double(Rect.Right - Rect.Left) / (F.Right - F.Left);
  const double Sy = double(Rect.Bottom - Rect.Top) / (F.Bottom - F.Top);
  // QTransform products apply from left to right. With a frame from 10 to 210 and a Rect from 50
  // to 150, x = 110 moves to 100, scales to 50 and lands on 100, and only then passes through the
  // caller's world and page mapping.
  FPlacement = QTransform::fromTranslate(-F.Left, -F.Top) * QTransform::fromScale(Sx, Sy) *
               QTransform::fromTranslate(Rect.Left, Rect.Top) * DC->WorldTransform() *
               DC->PageTransform();
  DC->PushPlaybackTransform(FPlacement);

  // A metafile starts from the platform's default state.
  DC->SetMapMode(MM_TEXT);
  // The caller's mapping is already folded into FPlacement, so clearing it here does not lose it;
  // left in place, it would apply twice.
  DC->SetWindowOrgEx(0, 0, nullptr);
  DC->SetViewportOrgEx(0, 0, nullptr);
  // GDI changes the world transform only in advanced mode, so that mode is switched on just for
  // the reset.
  DC->SetGraphicsMode(GM_ADVANCED);
  DC->ModifyWorldTransform(nullptr, MWT_IDENTITY);
  DC->SetGraphicsMode(GM_COMPATIBLE);
  DC->SelectObject(GetStockObject(BLACK_PEN));
  DC->SelectObject(GetStockObject(WHITE_BRUSH));
  DC->SelectObject(GetStockObject(SYSTEM_FONT));
  DC->SetBkMode(OPAQUE);
  DC->SetBkColor(0xFFFFFF);
  DC->SetTextColor(0);
  DC->SetTextAlign(TA_LEFT | TA_TOP | TA_NOUPDATECP);
  DC->SetPolyFillMode(ALTERNATE);
  DC->SetROP2(R2_COPYPEN);
  DC->SetStretchBltMode(BLACKONWHITE);
  DC->SetArcDirection(AD_COUNTERCLOCKWISE);
  DC->SetMiterLimit(10.0f, nullptr);
  DC->SetBrushOrgEx(0, 0, nullptr);
  DC->MoveToEx(0, 0, nullptr);
  DC->BeginWork();
  // Innermost last: a metafile played from within another one's enumeration is found first by
  // Active.
  GActivePlayers.push_back(this);
}

TEmfPlayer::~TEmfPlayer() {
  GActivePlayers.erase(std::find(GActivePlayers.begin(), GActivePlayers.end(), this));
  FDC->EndWork();
  // Restoring comes before the deletions below, so that the caller's pen, brush and font are
  // selected again and no object of the file is still in use when it is freed.
  FDC->RestoreDC(FSavedLevel);
  FDC->PopPlaybackTransform();
  // An object is either in the table or in FRetired, not in both, so these two loops free each one
  // once.
  for (HGDIOBJ& Object : FObjects)
    if (Object != nullptr) DeleteObject(Object);
  for (HGDIOBJ Object : FRetired) DeleteObject(Object);
  if (FMemoryDC != nullptr) DeleteDC(FMemoryDC);
}

// The address of the slot array doubles as the player's identity in Active; resizing FObjects
// during playback would leave callers with a stale pointer.
HANDLETABLE* TEmfPlayer::HandleTable() { return reinterpret_cast<HANDLETABLE*>(FObjects.data()); }

// Returns null when no playback in progress on this thread owns Table.
TEmfPlayer* TEmfPlayer::Active(HANDLETABLE* Table) {
  for (auto It = GActivePlayers.rbegin(); It != GActivePlayers.rend(); ++It)
    if ((*It)->HandleTable() == Table) return *It;
  return nullptr;
}

// =============================================================================================
// The dispatch: one case per record type of the table, no default, so that a type added to
// the table without a decision here breaks the build.
// =============================================================================================

void TEmfPlayer::Play(const TEmfRecord& R) {
  // The check has to precede the cast below, because the switch has no default for a foreign
  // value.
  if (!IsKnownEmrType(R.Type())) return;  // skipped by its size
  switch (static_cast<TEmrType>(R.Type())) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_GDICOMMENT:
    case EMR_SETMAPPERFLAGS:
    case EMR_SETCOLORADJUSTMENT:
    case EMR_SETMETARGN:
    case EMR_SELECTPALETTE:
    case EMR_CREATEPALETTE:
    case EMR_SETPALETTEENTRIES:
    case EMR_RESIZEPALETTE:
    case EMR_REALIZEPALETTE:
    case EMR_EXTFLOODFILL:
    case EMR_SETICMMODE:
    case EMR_CREATECOLORSPACE:
    case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE:
    case EMR_GLSRECORD:
    case EMR_GLSBOUNDEDRECORD:
    case EMR_PIXELFORMAT:
    case EMR_DRAWESCAPE:
    case EMR_EXTESCAPE:
    case EMR_FORCEUFIMAPPING:
    case EMR_NAMEDESCAPE:
    case EMR_COLORCORRECTPALETTE:
    case EMR_SETICMPROFILEA:
    case EMR_SETICMPROFILEW:
    case EMR_SETLAYOUT:
    case EMR_SETLINKEDUFIS:
    case EMR_SETTEXTJUSTIFICATION:
    case EMR_COLORMATCHTOTARGETW:
    case EMR_CREATECOLORSPACEW:
    case EMR_PLGBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
    case EMR_GRADIENTFILL:
      // Nothing a raster or recording context shows: palettes, colour management, escapes,
      // comments, and the blends and gradients this platform does not draw.
      return;

    // A type listed here also needs a case in its handler: the handlers do have a default, which
    // drops a record without notice.
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETBRUSHORGEX:
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_MOVETOEX:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
    case EMR_SAVEDC:
    case EMR_RESTOREDC:
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM:
    case EMR_SETARCDIRECTION:
    case EMR_SETMITERLIMIT:
    case EMR_OFFSETCLIPRGN:
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
      PlayState(R);
      return;

    case EMR_SELECTOBJECT:
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_DELETEOBJECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEPEN:
      PlayObject(R);
      return;

    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_SETPIXELV:
    case EMR_ANGLEARC:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_LINETO:
    case EMR_ARCTO:
    case EMR_POLYDRAW:
    case EMR_BEGINPATH:
    case EMR_ENDPATH:
    case EMR_CLOSEFIGURE:
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH:
    case EMR_SELECTCLIPPATH:
    case EMR_ABORTPATH:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
    case EMR_POLYDRAW16:
      PlayFigure(R);
      return;

    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
    case EMR_EXTSELECTCLIPRGN:
      PlayRegion(R);
      return;

    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
      PlayBitmap(R);
      return;

    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
    case EMR_SMALLTEXTOUT:
      PlayText(R);
      return;
  }
}
