#include <qd/heap.h>

#include <malloc.h>

void KeepFreedMemoryForReuse() {
  // glibc refuses a threshold above half its largest heap (64 MiB on 64-bit systems): a larger
  // one would leave the threshold where it was.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}
