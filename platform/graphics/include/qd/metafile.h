// Enhanced metafiles: a graphic holding the bytes of an EMF file, the canvas that records
// drawing calls as EMF records, and the walk and playback of any metafile's records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <qd/graphics.h>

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

class TMetafileCanvas;

// A metafile graphic. Width and Height are in pixels of the screen (Screen.PixelsPerInch): the
// picture frame's size at the screen's resolution, whatever the device the metafile was made
// for; Enhanced is always True here (only the enhanced format is read and written).
class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  const char* ClassName() const override { return "TMetafile"; }
  void Assign(TPersistent* Source) override;

  bool GetEmpty() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  TGraphic* NewEmpty() const override { return new TMetafile; }
  // Checks the header (EMR_HEADER first, the " EMF" signature, sizes inside the data) and
  // raises EInvalidGraphic when it is not an enhanced metafile. A stream that ends before the
  // byte count of the header is read to its end (the handle's Truncated() tells). The records
  // are read by the sizes they give: reading stops a block after a record whose size makes no
  // sense (the player reports it), so a header that counts more than its records fill costs no
  // more than what they fill. A metafile of more bytes than the limit on bytes of a file raises
  // EOutOfResources naming the limit before its records are read.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

  bool GetEnhanced() const { return true; }
  void SetEnhanced(bool Value) {}
  // Size in .01 mm.
  int32_t GetMMWidth() const;
  int32_t GetMMHeight() const;
  void SetMMWidth(int32_t Value);
  void SetMMHeight(int32_t Value);
  HENHMETAFILE GetHandle() const;
  // Takes ownership of a metafile made by a recording canvas.
  void SetHandle(std::shared_ptr<const TEnhMetaFile> Value);
  void Clear();

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;

 private:
  friend class TMetafileCanvas;
  std::shared_ptr<const TEnhMetaFile> FData;
  int32_t FWidth = 0, FHeight = 0;  // pixels, used when there is no data yet
};

// A canvas whose drawing calls are recorded as EMF records. The reference device is the
// screen at Screen.PixelsPerInch when ReferenceDevice is null. Freeing the canvas completes the
// metafile (header bounds, frame, counts, handles, EMR_EOF) and hands it to the TMetafile.
class TMetafileCanvas : public TCanvas {
 public:
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice);
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice, const std::u16string& CreatedBy,
                  const std::u16string& Description);
  ~TMetafileCanvas() override;
  const char* ClassName() const override { return "TMetafileCanvas"; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
