#include <qd/heap.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <qd/parallel.h>

namespace {

bool GFreedMemoryKept = false;

bool AddressSpaceLimited() {
  rlimit Limit{};
  return getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

void KeepFreedMemoryForReuse() {
  // glibc refuses a threshold above half its largest heap (64 MiB on 64-bit systems): a larger
  // one would leave the threshold where it was.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  GFreedMemoryKept = true;
}

THeapWarmUp::THeapWarmUp(size_t Bytes) {
  // Below a few MiB the blocks taken meanwhile and afterwards interleave with the warm one and
  // the thread saves nothing; the most is below the mapping threshold, since larger blocks are
  // mapped apart and unmapped when freed.
  constexpr size_t MinBytes = 8 * 1024 * 1024, MaxBytes = 31 * 1024 * 1024;
  if (!GFreedMemoryKept || Bytes < MinBytes || WantedThreadCount() < 3 || AddressSpaceLimited()) return;
  Bytes = std::min(Bytes, MaxBytes);
  FBlock = static_cast<char*>(std::malloc(Bytes));
  if (FBlock == nullptr) return;
  const size_t Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  try {
    FThread = std::thread([this, Bytes, Page] {
      // A write faults a page in; a read would only map the shared zero page.
      for (size_t At = 0; At < Bytes && !FStop.load(std::memory_order_relaxed); At += Page) FBlock[At] = 0;
    });
  } catch (const std::system_error&) {
    // No thread to spare: the caller faults its memory in itself.
  }
}

void THeapWarmUp::Finish() {
  FStop.store(true, std::memory_order_relaxed);
  if (FThread.joinable()) FThread.join();
  std::free(FBlock);
  FBlock = nullptr;
}
