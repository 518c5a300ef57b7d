// The metafile player behind PlayEnhMetaFile, PlayEnhMetaFileRecord and TMetafile's drawing:
// replays validated records (emf_reader.h) onto any device context, with the metafile's frame
// placed on a destination rectangle. The player keeps the metafile's object table, converts
// the metric mapping modes with the metafile's own reference device, never lets the
// metafile's clipping widen the clip the context had, and leaves the context as it found it.
#pragma once

#include <memory>
#include <vector>

#include <qd/devicecontext.h>
#include <qd/emf_reader.h>

struct HANDLETABLE;

// The window and viewport extents of the fixed metric mapping mode Mode (lometric, himetric,
// loenglish, hienglish, twips) on File's reference device; y grows upwards, so the viewport
// height is negative. False, extents untouched, for the other modes.
bool MetricModeExtents(const TEnhMetaFile& File, int Mode, SIZE& Window, SIZE& Viewport);

class TEmfPlayer {
 public:
  // Starts a playback of File onto DC (not owned; must outlive the player) with the frame
  // placed on Rect, in DC's logical coordinates. The DC's state is saved first.
  TEmfPlayer(HDC DC, const TEnhMetaFile& File, const RECT& Rect);
  // Deletes every object the playback made and restores the DC's state.
  ~TEmfPlayer();
  TEmfPlayer(const TEmfPlayer&) = delete;
  TEmfPlayer& operator=(const TEmfPlayer&) = delete;

  // Plays one validated record.
  void Play(const TEmfRecord& R);

  HDC DC() const { return FDC; }
  // Records that were damaged but could still be played (a colour table cut short).
  int Warnings() const { return FWarnings; }
  // The metafile's object table as an enumeration callback sees it (entry 0 unused).
  HANDLETABLE* HandleTable();
  int HandleCount() const { return static_cast<int>(FObjects.size()); }

  // The player of an enumeration in progress on this thread whose handle table is Table;
  // null when there is none.
  static TEmfPlayer* Active(HANDLETABLE* Table);

 private:
  void PlayState(const TEmfRecord& R);
  void PlayObject(const TEmfRecord& R);
  void PlayFigure(const TEmfRecord& R);
  void PlayBitmap(const TEmfRecord& R);
  void PlayRegion(const TEmfRecord& R);
  void PlayText(const TEmfRecord& R);

  void Store(DWORD Index, HGDIOBJ Object);
  HGDIOBJ Lookup(DWORD Index) const;
  void Forget(HGDIOBJ Object);
  void FreeUnreferenced();
  void SetMapMode(int Mode);
  void KeepClipInside();
  void Blit(int X, int Y, int Width, int Height, const QImage& Image, const QRect& Source,
            DWORD Rop);

  HDC FDC;
  const TEnhMetaFile& FFile;
  int FSavedLevel = 0;
  int FFileSaves = 0;   // states the metafile itself saved and did not restore
  int FMapMode = MM_TEXT;
  bool FHadClip = false;
  QRegion FInitialClip;
  QTransform FPlacement;
  std::vector<HGDIOBJ> FObjects;   // the metafile's table
  std::vector<HGDIOBJ> FRetired;   // deleted by the metafile while a state might still use them
  HDC FMemoryDC = nullptr;
  int FWarnings = 0;
};
