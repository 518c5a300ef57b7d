// Warming the heap up: the pages a warm-up faulted in on its thread serve the blocks taken next
// without faulting in again, and a warm-up stopped at any point hands its block back safely.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <qd/heap.h>
#include <qd/parallel.h>
#include "sanitizers.h"

using qdtest::AddressSanitizer;

namespace {

long FaultsOf(int Who) {
  rusage Usage{};
  getrusage(Who, &Usage);
  return Usage.ru_minflt;
}

// Page faults the calling thread takes to allocate Bytes and write every page of them.
long FaultsToFill(size_t Bytes, char*& Block) {
  const long Before = FaultsOf(RUSAGE_THREAD);
  Block = static_cast<char*>(std::malloc(Bytes));
  std::memset(Block, 1, Bytes);
  return FaultsOf(RUSAGE_THREAD) - Before;
}

TEST(HeapWarmUp, PagesFaultedInOnItsThreadServeTheNextBlocks) {
  if (AddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks apart";
  if (WantedThreadCount() < 3) GTEST_SKIP() << "a warm-up needs three threads or more";
  KeepFreedMemoryForReuse();
  const size_t Bytes = 16 * 1024 * 1024;
  const long Pages = static_cast<long>(Bytes / static_cast<size_t>(sysconf(_SC_PAGESIZE)));

  // Fresh memory faults in page by page on the thread that writes it (kept, so that it is not
  // what the warm-up's block reuses).
  char* Fresh = nullptr;
  EXPECT_GT(FaultsToFill(Bytes / 2, Fresh), Pages / 2 * 9 / 10);

  {
    const long Before = FaultsOf(RUSAGE_SELF);
    THeapWarmUp WarmUp(Bytes);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (FaultsOf(RUSAGE_SELF) - Before < Pages * 9 / 10 && std::chrono::steady_clock::now() < Deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WarmUp.Finish();
  }
  char* Warm = nullptr;
  EXPECT_LT(FaultsToFill(Bytes / 2, Warm), Pages / 20);
  std::free(Warm);
  std::free(Fresh);
}

TEST(HeapWarmUp, StopsWhereverItHasGotTo) {
  KeepFreedMemoryForReuse();
  {
    THeapWarmUp Stopped(31 * 1024 * 1024);
    Stopped.Finish();
    Stopped.Finish();
  }
  { THeapWarmUp LeftToItself(31 * 1024 * 1024); }
  { THeapWarmUp TooSmall(1024); }
  THeapWarmUp TooLarge(~size_t{0});  // held to what the heap keeps
  char* Block = nullptr;
  FaultsToFill(1024, Block);
  std::free(Block);
}

}  // namespace
