// Many files converted at once: the jobs are handed out one at a time to worker processes,
// each page waits until the pages being drawn leave it room in memory, and every result is
// reported in the order of the jobs, whatever order they end in.
//
// Workers are processes, not threads, because the toolkit and the platform layer keep
// process-wide state (the application object, fonts and their caches, the screen) that is
// not safe to share between threads drawing at once. They are forked before the toolkit
// starts, while the program is still one thread, so each is a clean copy of the parsed
// command line and of the limits in force, and starts the toolkit itself. A worker that
// crashes loses its own job only; another takes its place. What the libraries write to a
// worker's standard error is kept with the job it was doing and reported with its result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What one job has to say: lines for standard output and for standard error, and whether it
// failed.
struct TJobResult {
  std::string Out;
  std::string Err;
  bool Failed = false;
};

// Called by a job before it draws a page of Pixels pixels; returns when that page may take its
// memory.
using TAdmission = std::function<void(int64_t Pixels)>;

struct TJobs {
  size_t Count = 0;    // the jobs 0 .. Count - 1
  size_t Workers = 1;  // processes at once; 1 runs every job in this process, one after another
  // The pixels of all pages drawn at once: a page that would take the sum past it waits until
  // others end; a page alone is always let through (its own limit is the job's to check).
  int64_t PixelBudget = INT64_MAX;
  // The order in which workers take the jobs (the largest first shortens the whole); empty:
  // 0 .. Count - 1. Results are reported in job order all the same.
  std::vector<size_t> Order;
  // Does job Index, in a worker (or in this process); calls Admit before it draws.
  std::function<TJobResult(size_t Index, const TAdmission& Admit)> Run;
  // The result of job Index when its worker ended without one; Reason says how it ended.
  std::function<TJobResult(size_t Index, const std::string& Reason)> Lost;
  // Called in this process, in the order of the jobs: Begin just before job Index runs or its
  // result is reported, End with its result.
  std::function<void(size_t Index)> Begin;
  std::function<void(size_t Index, const TJobResult& Result)> End;
};

// Runs every job and returns 0, or the signal (SIGINT, SIGTERM, SIGHUP) that stopped the run:
// then every worker has ended and undone its unfinished files, and the jobs that had finished
// are reported, in their order. In a single process the signal ends the process instead, once
// its unfinished files are undone.
int RunJobs(const TJobs& Jobs);

// The memory pages may take at once: half of what the system has available now (what its
// memory and this process's control group allow), in bytes.
int64_t MemoryForPages();
