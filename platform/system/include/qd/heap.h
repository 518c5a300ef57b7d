// The allocator's policy for programs that make many pages or documents one after another.
#pragma once

// Keeps the large blocks a page's work frees (its bitmap, the encoder's coefficients, the
// compressed page) in the heap for the next page, instead of glibc handing them back to the
// kernel and the next page faulting fresh, zeroed memory in again, which on some machines costs
// more than the page's drawing: blocks up to 32 MiB (the most glibc lets come from the heap)
// are taken from the heap, and up to 512 MiB of free heap is kept. It changes the whole
// process's allocator, so the engine never calls it itself; a program calls it once, early.
void KeepFreedMemoryForReuse();
