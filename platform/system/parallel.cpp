#include <qd/parallel.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <QThreadPool>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

namespace {

// The most worker threads started; more cores than this gain little for a page's work.
constexpr size_t MaxWorkers = 31;

// The stack of each thread of Qt's pool under an address-space limit: its pieces of image work
// need little, and the default would be the 8 MiB of a main thread.
constexpr size_t QtThreadStack = 512 * 1024;

thread_local bool InsideTask = false;

// The soft limit of a resource, or 0 when it has none.
uint64_t SoftLimit(int Resource) {
  rlimit Limit{};
  if (getrlimit(Resource, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY) return 0;
  return Limit.rlim_cur;
}

// Under an address-space limit the worker threads' stacks (each as large as the main thread's)
// may take a sixteenth of it; the rest is for the pages and the libraries.
size_t WorkersTheAddressSpaceAllows() {
  const uint64_t Space = SoftLimit(RLIMIT_AS);
  if (Space == 0) return MaxWorkers;
  const uint64_t Stack = std::max<uint64_t>(SoftLimit(RLIMIT_STACK), 8u << 20);
  return size_t(Space / 16 / Stack);
}

// One batch of tasks handed to the workers; the caller works on it too.
struct TBatch {
  const std::function<void(size_t)>* Task = nullptr;
  size_t Count = 0;
  std::atomic<size_t> Next{0};
  std::atomic<bool> Failed{false};
  std::exception_ptr Error;  // the first failure, guarded by ErrorLock
  std::mutex ErrorLock;
  size_t Wanted = 0;  // workers still to join, guarded by the pool's lock
  size_t Joined = 0;  // workers inside, guarded by the pool's lock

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

// Workers are started when a batch first has work for them, never more than its tasks can keep
// busy, so that a process whose batches are small starts few threads. Callers on several threads
// (documents made at the same time) each hand their batch in at once, and an idle worker joins
// the oldest batch that still wants one. The caller of a batch waits only for the workers that
// joined it: once the caller has taken the last task the batch is retired, and a worker that
// wakes later does not join it, so that a busy machine, which may leave a woken worker waiting
// for a core, does not hold the caller up.
class TWorkerPool {
 public:
  // Never destroyed: at exit the idle workers end with the process, which spares every one of
  // them waking, ending and giving its stack back (a flush of every core's address cache each).
  static TWorkerPool& Instance() {
    static TWorkerPool* Pool = new TWorkerPool;
    return *Pool;
  }

  size_t Threads() const { return Limit + 1; }

  // Runs the batch on the caller and at most Threads - 1 workers.
  void Run(size_t Count, const std::function<void(size_t)>& Task, size_t Threads) {
    // Workers beyond the number of tasks would only wake to find nothing.
    const size_t Helpers = StartWorkers(std::min(Limit.load(), Threads - 1));
    TBatch Batch;
    Batch.Task = &Task;
    Batch.Count = Count;
    {
      std::lock_guard<std::mutex> Guard(Lock);
      Batch.Wanted = Helpers;
      Open.push_back(&Batch);
    }
    if (Helpers >= Started)
      Wake.notify_all();
    else
      for (size_t I = 0; I < Helpers; ++I) Wake.notify_one();
    Batch.Work();
    {
      std::unique_lock<std::mutex> Guard(Lock);
      Open.erase(std::find(Open.begin(), Open.end(), &Batch));
      Done.wait(Guard, [&Batch] { return Batch.Joined == 0; });
    }
    if (Batch.Error) std::rethrow_exception(Batch.Error);
  }

 private:
  TWorkerPool() {
    FitThreadsToAddressSpace();
    Limit = std::min({WantedThreadCount() - 1, MaxWorkers, WorkersTheAddressSpaceAllows()});
  }

  // Starts workers until Count run, and returns how many run: a thread that cannot start (the
  // address space or the number of processes is at its limit) leaves the work to those that did
  // and the caller, and no more are tried.
  size_t StartWorkers(size_t Count) {
    std::lock_guard<std::mutex> Guard(StartLock);
    try {
      for (; Started < Count; ++Started) std::thread([this] { Serve(); }).detach();
    } catch (const std::system_error&) {
      Limit = Started.load();
    }
    return std::min(Count, Started.load());
  }

  // The oldest open batch that wants another worker, or none.
  TBatch* Wanting() const {
    for (TBatch* Batch : Open)
      if (Batch->Wanted > 0) return Batch;
    return nullptr;
  }

  [[noreturn]] void Serve() {
    std::unique_lock<std::mutex> Guard(Lock);
    for (;;) {
      TBatch* Batch = nullptr;
      Wake.wait(Guard, [&] { return (Batch = Wanting()) != nullptr; });
      --Batch->Wanted;
      ++Batch->Joined;
      Guard.unlock();
      Batch->Work();
      Guard.lock();
      // Every caller waits on Done for its own batch.
      if (--Batch->Joined == 0) Done.notify_all();
    }
  }

  std::atomic<size_t> Limit{0};    // the most workers that may run
  std::mutex StartLock;            // one thread starts workers at a time
  std::atomic<size_t> Started{0};  // workers running
  std::mutex Lock;                 // guards the batches' Wanted and Joined, and Open
  std::condition_variable Wake, Done;
  std::vector<TBatch*> Open;  // batches whose callers still take tasks, oldest first
};

// Threads that wait together until all Expected have come, or until they are let go.
struct TGate {
  explicit TGate(int Expected) : Expected(Expected) {}

  void Wait() {
    std::unique_lock<std::mutex> Guard(Lock);
    ++Arrived;
    Change.notify_all();
    Change.wait(Guard, [this] { return Open || Arrived >= Expected; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> Guard(Lock);
      Open = true;
    }
    Change.notify_all();
  }
  // Notifies under the lock: the waiter may end the gate's life as soon as it can see Left.
  void Leave() {
    std::lock_guard<std::mutex> Guard(Lock);
    ++Left;
    Change.notify_all();
  }
  void WaitUntilAllLeft() {
    std::unique_lock<std::mutex> Guard(Lock);
    Change.wait(Guard, [this] { return Left >= Expected; });
  }

 private:
  const int Expected;
  std::mutex Lock;
  std::condition_variable Change;
  int Arrived = 0, Left = 0;
  bool Open = false;
};

// Starts threads with Qt's pool's stack until Wanted run at once or one cannot start, and
// returns how many ran; all have ended when it returns.
int CountStartableThreads(int Wanted) {
  TGate Gate(Wanted);
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, QtThreadStack);
  std::vector<pthread_t> Threads;
  Threads.reserve(size_t(Wanted));
  for (int I = 0; I < Wanted; ++I) {
    pthread_t Thread;
    const auto Wait = [](void* Data) -> void* {
      static_cast<TGate*>(Data)->Wait();
      return nullptr;
    };
    if (pthread_create(&Thread, &Attributes, Wait, &Gate) != 0) break;
    Threads.push_back(Thread);
  }
  pthread_attr_destroy(&Attributes);
  Gate.Release();
  for (pthread_t Thread : Threads) pthread_join(Thread, nullptr);
  return int(Threads.size());
}

}  // namespace

void FitThreadsToAddressSpace() {
  static const bool Kept = [] {
    if (SoftLimit(RLIMIT_AS) == 0) return false;
    // Every thread that allocates would otherwise get a heap of its own, each reserving 64 MiB
    // of address space: a few threads would take what the pages need.
    mallopt(M_ARENA_MAX, 2);
    QThreadPool* Pool = QThreadPool::globalInstance();
    Pool->setStackSize(QtThreadStack);
    const int Startable = std::max(CountStartableThreads(Pool->maxThreadCount()), 1);
    Pool->setMaxThreadCount(Startable);
    Pool->setExpiryTimeout(-1);
    // Each of these tasks holds its thread until all have begun, so that every one of the
    // pool's threads is started now, while it can be.
    TGate Gate(Startable);
    for (int I = 0; I < Startable; ++I)
      Pool->start([&Gate] {
        Gate.Wait();
        Gate.Leave();
      });
    Gate.WaitUntilAllLeft();
    return true;
  }();
  (void)Kept;
}

void ParallelFor(size_t Count, const std::function<void(size_t)>& Task, size_t MaxThreads) {
  if (Count == 0) return;
  if (Count == 1 || InsideTask || ParallelThreadCount() == 1 || MaxThreads == 1) {
    for (size_t I = 0; I < Count; ++I) Task(I);
    return;
  }
  TWorkerPool::Instance().Run(Count, Task, MaxThreads == 0 ? Count : std::min(Count, MaxThreads));
}

size_t ParallelThreadCount() { return TWorkerPool::Instance().Threads(); }

size_t ThreadsWorthUsing(int64_t Work, int64_t UnitsWorthAThread) {
  const int64_t Worth = std::max<int64_t>(Work / std::max<int64_t>(UnitsWorthAThread, 1), 1);
  return size_t(std::min<uint64_t>(uint64_t(Worth), ParallelThreadCount()));
}

size_t WantedThreadCount() {
  const size_t Cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  const char* Setting = std::getenv("QD_THREADS");
  if (Setting == nullptr || *Setting == '\0') return Cores;
  char* End = nullptr;
  const unsigned long Value = std::strtoul(Setting, &End, 10);
  if (*End != '\0' || Value == 0) return Cores;
  return std::min<size_t>(Value, Cores);
}

