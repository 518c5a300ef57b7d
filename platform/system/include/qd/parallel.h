// Runs independent pieces of work on the cores of the machine: a process-wide set of worker
// threads, started when work first needs them, shared by every caller.
#pragma once

#include <cstddef>
#include <functional>

// Calls Task(0) .. Task(Count - 1), each exactly once, spread over the worker threads and the
// calling thread, and returns when all calls have returned. Tasks are taken in index order, so
// putting the longest first shortens the whole. The first exception a task throws is rethrown
// here once every task has ended (tasks not yet begun are then skipped). A call made from inside
// a task, or on a machine with one core, runs its tasks one after another on the calling thread.
// MaxThreads, when not 0, bounds the threads used (the caller included): work too small to pay
// for waking many threads keeps to few.
void ParallelFor(size_t Count, const std::function<void(size_t)>& Task, size_t MaxThreads = 0);

// The threads worth using for Work units of work of which a thread should have at least
// UnitsWorthAThread: 1 up to ParallelThreadCount().
size_t ThreadsWorthUsing(int64_t Work, int64_t UnitsWorthAThread);

// The number of threads ParallelFor spreads work over (the workers and the caller): the
// machine's cores, at most the number the environment variable QD_THREADS gives.
size_t ParallelThreadCount();

// The threads wanted for work: the machine's cores, or fewer when the environment variable
// QD_THREADS (a whole number from 1 up) asks for fewer. Starts no thread.
size_t WantedThreadCount();

// Under a limit on the address space (ulimit -v), where every thread's stack and heap count,
// threads must be frugal and must never be needed later when they can no longer start: Qt
// divides large image conversions among the threads of its global pool and waits for every
// part, and a pool thread that fails to start loses its part, so that wait would never end.
// This caps the heaps that threads make, holds Qt's pool to the threads that can start now with
// small stacks, starts them and keeps them. Without such a limit it does nothing. Called before
// the first drawing and before the workers above start; later calls return at once.
void FitThreadsToAddressSpace();
