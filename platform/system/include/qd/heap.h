// The allocator's policy for programs that make many pages or documents one after another.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

// Keeps the large blocks a page's work frees (its bitmap, the encoder's coefficients, the
// compressed page) in the heap for the next page, instead of glibc handing them back to the
// kernel and the next page faulting fresh, zeroed memory in again, which on some machines costs
// more than the page's drawing: blocks up to 32 MiB (the most glibc lets come from the heap)
// are taken from the heap, and up to 512 MiB of free heap is kept. It changes the whole
// process's allocator, so the engine never calls it itself; a program calls it once, early.
void KeepFreedMemoryForReuse();

// Faults fresh heap memory in on a thread of its own while the caller does other work (decodes
// a photograph, waits for the fonts), and hands it to the heap at Finish, so that the large
// blocks the caller takes next (a page's bitmap, the encoder's coefficients) find their pages
// there instead of the kernel zeroing them on the caller's thread. The thread stops where it has
// got to when Finish is called: pages it has not reached cost nothing. It does nothing for less
// than 8 MiB (small blocks taken meanwhile mingle with it and it saves nothing), when
// KeepFreedMemoryForReuse has not been called (the heap would give the block straight back),
// with fewer than three threads wanted (it would take a core from the work it is to speed up),
// or under a limit on the address space (where every block and thread stack counts).
class THeapWarmUp {
 public:
  explicit THeapWarmUp(size_t Bytes);
  ~THeapWarmUp() { Finish(); }
  THeapWarmUp(const THeapWarmUp&) = delete;
  THeapWarmUp& operator=(const THeapWarmUp&) = delete;

  // Stops the thread and frees the block; later calls do nothing. Called before the blocks
  // that are to find the memory are taken.
  void Finish();

 private:
  char* FBlock = nullptr;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};
