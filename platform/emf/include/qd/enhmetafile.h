// The platform's calls on enhanced metafiles: the record and header layouts a caller sees, and
// the walk and playback of a metafile's records on any device context (through emf_player.h).
// The graphic that holds a metafile, TMetafile, is in metafile.h.
#pragma once

#include <cstdint>

#include <qd/gdi.h>

struct ENHMETARECORD {
  DWORD iType = 0;
  DWORD nSize = 0;  // bytes, including these two fields
  DWORD dParm[1] = {};
};

struct ENHMETAHEADER {
  DWORD iType = 1;
  DWORD nSize = 0;
  RECT rclBounds;      // device units of the reference device, inclusive
  RECT rclFrame;       // .01 mm, inclusive
  DWORD dSignature = 0x464D4520;  // " EMF"
  DWORD nVersion = 0x10000;
  DWORD nBytes = 0;
  DWORD nRecords = 0;
  Word nHandles = 0;
  Word sReserved = 0;
  DWORD nDescription = 0;
  DWORD offDescription = 0;
  DWORD nPalEntries = 0;
  SIZE szlDevice;      // reference device, pixels
  SIZE szlMillimeters; // reference device, millimetres
};

// The metafile bytes behind a TMetafile; immutable once made, shared by copies.
class TEnhMetaFile;
using HENHMETAFILE = const TEnhMetaFile*;

// A record handed to an enumeration callback, with a table of the objects the playback made.
struct HANDLETABLE {
  HGDIOBJ objectHandle[1];
};
using ENHMFENUMPROC = int (*)(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record,
                              int HandleCount, intptr_t Data);

// Walks the records of Metafile in order, calling Proc for each (DC and Rect may be null: no
// playback then). Every record is validated before Proc sees it: size at least 8, a multiple
// of 4, inside the file, and every count, offset and size of the fields the player reads inside
// the record; a failed check ends the walk with EInvalidMetafile naming the record index, type
// and byte offset. Returns FALSE when Proc stopped the walk by returning 0.
BOOL EnumEnhMetaFile(HDC DC, HENHMETAFILE Metafile, ENHMFENUMPROC Proc, intptr_t Data,
                     const RECT* Rect);
// Plays every record onto DC, mapping the metafile's frame onto Rect (logical coordinates).
// Records that were damaged but could still be played in part (a colour table cut short, an
// embedded picture that does not decode) are counted in Warnings when it is not null, also
// when a bad record ends the playback.
BOOL PlayEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const RECT* Rect, int* Warnings = nullptr);
// Plays one record, with the handle table of an enumeration (inside an EnumEnhMetaFile callback).
BOOL PlayEnhMetaFileRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, UINT Count);
UINT GetEnhMetaFileHeader(HENHMETAFILE Metafile, UINT Size, ENHMETAHEADER* Header);
