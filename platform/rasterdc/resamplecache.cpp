#include "resamplecache.h"

#include <sys/mman.h>

#include <cstring>
#include <list>
#include <mutex>

namespace {

// What a result depends on besides the source's pixels.
struct TRequest {
  QSize Size;
  QImage::Format Format = QImage::Format_Invalid;
  TResampleAxis X, Y;
  QRect Wanted;

  bool operator==(const TRequest&) const = default;
};

// A request seen before; once it has come twice, with a copy of the source's pixels and the
// result made from them.
struct TEntry {
  TRequest Request;
  QImage Source;  // null until the request comes a second time
  TResampled Result;

  qsizetype Bytes() const { return Source.sizeInBytes() + Result.Pixels.sizeInBytes(); }
};

constexpr size_t MostEntries = 8;
constexpr qsizetype MostBytes = qsizetype{48} << 20;

bool SamePixels(const QImage& A, const QImage& B) {
  if (A.size() != B.size() || A.format() != B.format()) return false;
  const size_t RowBytes = static_cast<size_t>(A.width()) * static_cast<size_t>(A.depth() / 8);
  for (int Y = 0; Y < A.height(); ++Y)
    if (std::memcmp(A.constScanLine(Y), B.constScanLine(Y), RowBytes) != 0) return false;
  return true;
}

// A copy of Image in pages of its own, outside the allocator's heap: kept for long, a copy in the
// heap can divide it, and the allocator then gives back and takes again, page after page, the
// memory above it that each page's work uses. Null when out of memory.
QImage CopyOutsideTheHeap(const QImage& Image) {
  struct TMapping {
    void* Address;
    size_t Bytes;
  };
  const size_t Bytes = static_cast<size_t>(Image.sizeInBytes());
  if (Bytes == 0) return {};
  void* Address = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Address == MAP_FAILED) return {};
  std::memcpy(Address, Image.constBits(), Bytes);
  const auto Unmap = [](void* Info) {
    const auto* Mapping = static_cast<TMapping*>(Info);
    munmap(Mapping->Address, Mapping->Bytes);
    delete Mapping;
  };
  return QImage(static_cast<uchar*>(Address), Image.width(), Image.height(), Image.bytesPerLine(), Image.format(),
                Unmap, new TMapping{Address, Bytes});
}

// The entries, the most recently used first; a request may have several, one for each source
// it has been made from. Pages may be drawn on several threads.
class TResampleCache {
 public:
  // The kept result for Request from pixels equal to Source's, if there is one; Seen tells
  // whether the request has come before.
  bool Find(const TRequest& Request, const QImage& Source, TResampled& Result, bool& Seen) {
    const std::lock_guard<std::mutex> Hold(FLock);
    Seen = false;
    for (auto It = FEntries.begin(); It != FEntries.end(); ++It) {
      if (It->Request != Request) continue;
      Seen = true;
      if (It->Source.isNull() || !SamePixels(It->Source, Source)) continue;
      FEntries.splice(FEntries.begin(), FEntries, It);
      Result = It->Result;
      return true;
    }
    return false;
  }

  // Notes a request seen for the first time; for one seen before, keeps Result with a copy of
  // Source's pixels in place of the note.
  void Store(const TRequest& Request, const QImage& Source, const TResampled& Result, bool Seen) {
    TEntry Entry{Request, {}, {}};
    if (Seen) {
      Entry.Source = CopyOutsideTheHeap(Source);
      Entry.Result = {Result.Area, CopyOutsideTheHeap(Result.Pixels)};
      if (Entry.Source.isNull() || Entry.Result.Pixels.isNull() || Entry.Bytes() > MostBytes) return;
    }
    const std::lock_guard<std::mutex> Hold(FLock);
    FEntries.remove_if([&](const TEntry& E) { return E.Source.isNull() && E.Request == Request; });
    FEntries.push_front(std::move(Entry));
    qsizetype Bytes = 0;
    for (const TEntry& E : FEntries) Bytes += E.Bytes();
    while (FEntries.size() > MostEntries || Bytes > MostBytes) {
      Bytes -= FEntries.back().Bytes();
      FEntries.pop_back();
    }
  }

 private:
  std::mutex FLock;
  std::list<TEntry> FEntries;
};

TResampleCache& Cache() {
  static TResampleCache Instance;
  return Instance;
}

}  // namespace

TResampled ResampleReusing(const QImage& Source, const TResampleAxis& X, const TResampleAxis& Y, const QRect& Wanted) {
  const TRequest Request{Source.size(), Source.format(), X, Y, Wanted};
  TResampled Result;
  bool Seen = false;
  if (Cache().Find(Request, Source, Result, Seen)) return Result;
  Result = Resample(Source, X, Y, Wanted);
  Cache().Store(Request, Source, Result, Seen);
  return Result;
}
