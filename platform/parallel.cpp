#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The most worker threads started; more cores than this gain little for a page's work.
constexpr size_t MaxWorkers = 31;

thread_local bool InsideTask = false;

// One batch of tasks handed to the workers; the caller works on it too.
struct TBatch {
  const std::function<void(size_t)>* Task = nullptr;
  size_t Count = 0;
  std::atomic<size_t> Next{0};
  std::atomic<bool> Failed{false};
  std::exception_ptr Error;  // the first failure, guarded by ErrorLock
  std::mutex ErrorLock;

  // Takes and runs tasks until none is left.
  void Work() {
    InsideTask = true;
    for (size_t I = Next.fetch_add(1); I < Count; I = Next.fetch_add(1)) {
      if (Failed.load(std::memory_order_relaxed)) continue;
      try {
        (*Task)(I);
      } catch (...) {
        std::lock_guard<std::mutex> Guard(ErrorLock);
        if (!Error) Error = std::current_exception();
        Failed = true;
      }
    }
    InsideTask = false;
  }
};

// The machine's cores, or fewer when QD_THREADS asks for fewer (a whole number from 1 up).
size_t ThreadsWanted() {
  const size_t Cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  const char* Setting = std::getenv("QD_THREADS");
  if (Setting == nullptr || *Setting == '\0') return Cores;
  char* End = nullptr;
  const unsigned long Value = std::strtoul(Setting, &End, 10);
  if (*End != '\0' || Value == 0) return Cores;
  return std::min<size_t>(Value, Cores);
}

class TWorkerPool {
 public:
  static TWorkerPool& Instance() {
    static TWorkerPool Pool;
    return Pool;
  }

  size_t Threads() const { return Workers.size() + 1; }

  void Run(size_t Count, const std::function<void(size_t)>& Task) {
    std::lock_guard<std::mutex> OneBatch(RunLock);
    TBatch Batch;
    Batch.Task = &Task;
    Batch.Count = Count;
    // Workers beyond the number of tasks would only wake to find nothing.
    const size_t Helpers = std::min(Workers.size(), Count - 1);
    {
      std::lock_guard<std::mutex> Guard(Lock);
      Current = &Batch;
      Wanted = Helpers;
      Active = Helpers;
      ++Generation;
    }
    Wake.notify_all();
    Batch.Work();
    {
      std::unique_lock<std::mutex> Guard(Lock);
      Done.wait(Guard, [this] { return Active == 0; });
      Current = nullptr;
    }
    if (Batch.Error) std::rethrow_exception(Batch.Error);
  }

  ~TWorkerPool() {
    {
      std::lock_guard<std::mutex> Guard(Lock);
      Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& Worker : Workers) Worker.join();
  }

 private:
  TWorkerPool() {
    const size_t Count = std::min(ThreadsWanted() - 1, MaxWorkers);
    Workers.reserve(Count);
    for (size_t I = 0; I < Count; ++I) Workers.emplace_back([this] { Serve(); });
  }

  void Serve() {
    uint64_t Seen = 0;
    std::unique_lock<std::mutex> Guard(Lock);
    for (;;) {
      Wake.wait(Guard, [&] { return Stopping || (Generation != Seen && Wanted > 0); });
      if (Stopping) return;
      Seen = Generation;
      --Wanted;
      TBatch* Batch = Current;
      Guard.unlock();
      Batch->Work();
      Guard.lock();
      if (--Active == 0) Done.notify_one();
    }
  }

  std::vector<std::thread> Workers;
  std::mutex RunLock;  // one batch at a time
  std::mutex Lock;     // guards the fields below
  std::condition_variable Wake, Done;
  TBatch* Current = nullptr;
  uint64_t Generation = 0;
  size_t Wanted = 0;  // workers still to join the current batch
  size_t Active = 0;  // workers that have not yet finished with it
  bool Stopping = false;
};

}  // namespace

void ParallelFor(size_t Count, const std::function<void(size_t)>& Task) {
  if (Count == 0) return;
  if (Count == 1 || InsideTask || ParallelThreadCount() == 1) {
    for (size_t I = 0; I < Count; ++I) Task(I);
    return;
  }
  TWorkerPool::Instance().Run(Count, Task);
}

size_t ParallelThreadCount() { return TWorkerPool::Instance().Threads(); }
