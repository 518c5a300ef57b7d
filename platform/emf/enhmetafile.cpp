// The walk and playback of a metafile's records (enhmetafile.h): the reader validates each record,
// the player draws it.
#include <qd/enhmetafile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <qd/emf_player.h>
#include <qd/emf_reader.h>

namespace {

// Marks the record a callback is handed, and the one before it again afterwards, so that
// nested enumerations keep their places.
class TCurrentRecord {
 public:
  // Until the first Set, an empty place is current, so a nested walk doesn't report the outer
  // record as its own.
  TCurrentRecord() : FPrevious(ExchangeCurrentEmfRecord({})) {}
  ~TCurrentRecord() { ExchangeCurrentEmfRecord(FPrevious); }
  TCurrentRecord(const TCurrentRecord&) = delete;
  TCurrentRecord& operator=(const TCurrentRecord&) = delete;
  void Set(const TEmfRecord& R) {
    ExchangeCurrentEmfRecord({reinterpret_cast<const ENHMETARECORD*>(R.Data()), R.Index(), R.Offset()});
  }

 private:
  TEmfRecordPlace FPrevious;
};

// A 0 from here ends the walk, so a record refused by PlayEnhMetaFileRecord makes PlayEnhMetaFile
// return FALSE.
int PlayEveryRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, int, intptr_t) {
  return PlayEnhMetaFileRecord(DC, Table, Record, 0);
}

// The walk of EnumEnhMetaFile; the player's warnings go to Warnings (when not null) however
// the walk ends.
BOOL Enumerate(HDC DC, HENHMETAFILE Metafile, ENHMFENUMPROC Proc, intptr_t Data,
               const RECT* Rect, int* Warnings) {
  std::unique_ptr<TEmfPlayer> Player;
  // At least one entry even when the header counts no handles, so the callback's table pointer is
  // not null.
  std::vector<HGDIOBJ> Table(std::max<size_t>(Metafile->Header().Handles, 1), nullptr);
  // Without both a context and a rectangle nothing is set up to draw: the callback then gets the
  // table of nulls above.
  if (DC != nullptr && Rect != nullptr) Player = std::make_unique<TEmfPlayer>(DC, *Metafile, *Rect);
  HANDLETABLE* Handles = Player ? Player->HandleTable() : reinterpret_cast<HANDLETABLE*>(Table.data());
  const int Count = Player ? Player->HandleCount() : static_cast<int>(Table.size());
  // Declared after Player and so destroyed before it: the count is read while the player still
  // exists, also when a damaged record raises an exception out of the loop.
  struct TWarningsOut {
    const TEmfPlayer* Player;
    int* Warnings;
    ~TWarningsOut() {
      if (Player != nullptr && Warnings != nullptr) *Warnings = Player->Warnings();
    }
  } Out{Player.get(), Warnings};

  TEmfReader Reader(*Metafile);
  TEmfRecord R(nullptr, 0, 0, 0);
  TCurrentRecord Current;
  while (Reader.Next(R)) {
    Current.Set(R);
    if (Proc(DC, Handles, reinterpret_cast<const ENHMETARECORD*>(R.Data()), Count, Data) == 0)
      return FALSE;
  }
  // A truncated file also ends here, as Next stops quietly at the cut record.
  return TRUE;
}

}  // namespace

BOOL EnumEnhMetaFile(HDC DC, HENHMETAFILE Metafile, ENHMFENUMPROC Proc, intptr_t Data,
                     const RECT* Rect) {
  if (Metafile == nullptr || Proc == nullptr) return FALSE;
  return Enumerate(DC, Metafile, Proc, Data, Rect, nullptr);
}

BOOL PlayEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const RECT* Rect, int* Warnings) {
  // Cleared before the checks, so a refused call still leaves a defined count.
  if (Warnings != nullptr) *Warnings = 0;
  if (DC == nullptr || Metafile == nullptr || Rect == nullptr) return FALSE;
  return Enumerate(DC, Metafile, PlayEveryRecord, 0, Rect, Warnings);
}

BOOL PlayEnhMetaFileRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, UINT) {
  TEmfPlayer* Player = TEmfPlayer::Active(Table);
  // The table identifies the playback, and the context must be the one that playback draws on.
  if (Player == nullptr || Player->DC() != DC || Record == nullptr) return FALSE;
  Player->Play(TEmfRecord::FromRecord(Record));
  return TRUE;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE Metafile, UINT Size, ENHMETAHEADER* Header) {
  if (Metafile == nullptr) return 0;
  static_assert(sizeof(ENHMETAHEADER) == 8 + sizeof(TEmrHeader));
  if (Header == nullptr) return sizeof(ENHMETAHEADER);
  // A smaller buffer gets only the leading bytes: Size 40 copies and returns 40. A larger one is
  // filled only up to the structure's size.
  const size_t N = std::min<size_t>(Size, sizeof(ENHMETAHEADER));
  ENHMETAHEADER Full;
  std::memcpy(&Full, Metafile->Bytes().data(), sizeof(Full));
  std::memcpy(Header, &Full, N);
  return static_cast<UINT>(N);
}
