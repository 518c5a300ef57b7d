#include "renderjobs.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qd/signalcleanup.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Messages between the program and its workers
// ---------------------------------------------------------------------------------------------
// Each is a header, then Length bytes. To a worker: a job to do, or leave to draw. From a
// worker: a page waiting for leave (Value: its pixels), or a job's result (Value: 1 when it
// failed; the text: the standard output's length as 8 decimal digits, the output, the errors).
enum TMessageType : uint32_t { mtJob, mtGo, mtWaiting, mtResult };

struct TMessageHeader {
  uint32_t Type = 0;
  uint32_t Length = 0;
  int64_t Value = 0;
};

bool WriteAll(int Fd, const void* Data, size_t Size) {
  const char* Bytes = static_cast<const char*>(Data);
  while (Size > 0) {
    const ssize_t Written = ::write(Fd, Bytes, Size);
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return false;
    Bytes += Written;
    Size -= size_t(Written);
  }
  return true;
}

// False at the end of the pipe (the other side has ended) or on an error.
bool ReadAll(int Fd, void* Data, size_t Size) {
  char* Bytes = static_cast<char*>(Data);
  while (Size > 0) {
    const ssize_t Read = ::read(Fd, Bytes, Size);
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) return false;
    Bytes += Read;
    Size -= size_t(Read);
  }
  return true;
}

// False when the other side has ended. That raises no SIGPIPE: the program goes on without the
// worker, and a worker ends by itself.
bool Send(int Fd, TMessageType Type, int64_t Value, const std::string& Text = {}) {
  sigset_t Pipe, Former;
  sigemptyset(&Pipe);
  sigaddset(&Pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &Pipe, &Former);
  const TMessageHeader Header{Type, uint32_t(Text.size()), Value};
  const bool Sent = WriteAll(Fd, &Header, sizeof Header) && WriteAll(Fd, Text.data(), Text.size());
  if (!Sent && errno == EPIPE) {
    const timespec Now{};
    sigtimedwait(&Pipe, nullptr, &Now);
  }
  pthread_sigmask(SIG_SETMASK, &Former, nullptr);
  return Sent;
}

bool Receive(int Fd, TMessageHeader& Header, std::string& Text) {
  if (!ReadAll(Fd, &Header, sizeof Header)) return false;
  Text.resize(Header.Length);
  return ReadAll(Fd, Text.data(), Text.size());
}

std::string EncodeResult(const TJobResult& Result) {
  char Length[16];
  std::snprintf(Length, sizeof Length, "%08zu", Result.Out.size());
  return Length + Result.Out + Result.Err;
}

std::optional<TJobResult> DecodeResult(const std::string& Text, int64_t Failed) {
  if (Text.size() < 8) return std::nullopt;
  const size_t OutLength = std::strtoul(Text.substr(0, 8).c_str(), nullptr, 10);
  if (OutLength > Text.size() - 8) return std::nullopt;
  return TJobResult{Text.substr(8, OutLength), Text.substr(8 + OutLength), Failed != 0};
}

// ---------------------------------------------------------------------------------------------
// A worker's side
// ---------------------------------------------------------------------------------------------
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What has been written to the file Fd since it was last emptied, from its start; empties it.
std::string TakeWritten(int Fd) {
  std::string Text;
  char Buffer[4096];
  for (off_t At = 0;;) {
    const ssize_t Read = pread(Fd, Buffer, sizeof Buffer, At);
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) break;
    Text.append(Buffer, size_t(Read));
    At += Read;
  }
  if (ftruncate(Fd, 0) == 0) lseek(Fd, 0, SEEK_SET);
  return Text;
}

// Does the jobs it is given until its pipe ends, its standard error going to the file
// Errors; never returns.
[[noreturn]] void ServeJobs(const TJobs& Jobs, int FromProgram, int ToProgram, int Errors,
                            pid_t Program) {
  // Ends with the program, whatever ends it; undoes its unfinished files when stopped.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != Program) _exit(1);
  UndoFilesOnSignals();
  sigset_t Stops;
  sigemptyset(&Stops);
  for (const int Signal : StopSignals) sigaddset(&Stops, Signal);
  sigprocmask(SIG_UNBLOCK, &Stops, nullptr);
  dup2(Errors, STDERR_FILENO);
  close(Errors);

  TMessageHeader Header;
  std::string Text;
  while (Receive(FromProgram, Header, Text) && Header.Type == mtJob) {
    const size_t Index = size_t(Header.Value);
    const TAdmission Admit = [&](int64_t Pixels) {
      TMessageHeader Leave;
      std::string Nothing;
      if (!Send(ToProgram, mtWaiting, Pixels) || !Receive(FromProgram, Leave, Nothing) ||
          Leave.Type != mtGo)
        _exit(1);  // the program has gone
    };
    TJobResult Result;
    try {
      Result = Jobs.Run(Index, Admit);
    } catch (const std::exception& E) {
      Result = Jobs.Lost(Index, E.what());
    }
    std::fflush(stderr);
    Result.Err = TakeWritten(STDERR_FILENO) + Result.Err;
    if (!Send(ToProgram, mtResult, Result.Failed ? 1 : 0, EncodeResult(Result))) _exit(1);
  }
  std::exit(0);
}

// ---------------------------------------------------------------------------------------------
// The program's side
// ---------------------------------------------------------------------------------------------
volatile sig_atomic_t GStopSignal = 0;

void NoteStop(int Signal) { GStopSignal = Signal; }

struct TWorker {
  pid_t Pid = -1;
  int ToWorker = -1, FromWorker = -1;
  int Errors = -1;  // the file that receives its standard error
  std::optional<size_t> Job;
  int64_t Asked = 0;    // pixels of the page that waits to be drawn
  int64_t Granted = 0;  // pixels of the page it draws, once let through
};

// Waits for the worker's process to end; its wait status.
int Reap(pid_t Pid) {
  int Status = 0;
  while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
  }
  return Status;
}

// How a worker's process ended, for the message of the job it lost.
std::string HowItEnded(int Status) {
  if (WIFSIGNALED(Status))
    return "its worker was killed by signal " + std::to_string(WTERMSIG(Status)) + " (" +
           strsignal(WTERMSIG(Status)) + ")";
  if (WIFEXITED(Status)) return "its worker ended with status " + std::to_string(WEXITSTATUS(Status));
  return "its worker ended";
}

bool IsStopSignal(int Signal) {
  return std::find(std::begin(StopSignals), std::end(StopSignals), Signal) != std::end(StopSignals);
}

class TScheduler {
 public:
  explicit TScheduler(const TJobs& Jobs) : FJobs(Jobs), FResults(Jobs.Count) {}

  int Run() {
    // Stop signals are held back except while waiting in ppoll, so that none is missed between
    // a look at GStopSignal and the wait.
    sigset_t Stops;
    sigemptyset(&Stops);
    for (const int Signal : StopSignals) sigaddset(&Stops, Signal);
    sigprocmask(SIG_BLOCK, &Stops, &FFormerMask);
    FWaitMask = FFormerMask;
    struct sigaction Action {};
    Action.sa_handler = NoteStop;
    sigemptyset(&Action.sa_mask);
    for (size_t I = 0; I < std::size(StopSignals); ++I) {
      sigaction(StopSignals[I], nullptr, &FFormerActions[I]);
      // One the program was started to ignore stays ignored, in the workers too.
      if (FFormerActions[I].sa_handler == SIG_IGN) continue;
      sigaction(StopSignals[I], &Action, nullptr);
      sigdelset(&FWaitMask, StopSignals[I]);
    }

    for (size_t I = 0; I < std::min(FJobs.Workers, FJobs.Count); ++I)
      if (!Spawn()) break;
    while (FReported < FJobs.Count && GStopSignal == 0) {
      if (FWorkers.empty() && !Spawn()) {
        RunRestHere();
        break;
      }
      Wait();
      Report(false);
    }
    const int Signal = GStopSignal;
    StopWorkers(Signal);
    if (Signal != 0) Report(true);
    for (size_t I = 0; I < std::size(StopSignals); ++I)
      sigaction(StopSignals[I], &FFormerActions[I], nullptr);
    sigprocmask(SIG_SETMASK, &FFormerMask, nullptr);
    return Signal;
  }

 private:
  // Starts a worker and gives it the next job; false when no process can be started.
  bool Spawn() {
    int ToWorker[2], FromWorker[2];
    const int Errors = memfd_create("qdrender-errors", MFD_CLOEXEC);
    if (Errors < 0) return false;
    if (pipe(ToWorker) != 0) {
      close(Errors);
      return false;
    }
    if (pipe(FromWorker) != 0) {
      close(Errors);
      close(ToWorker[0]);
      close(ToWorker[1]);
      return false;
    }
    std::fflush(nullptr);  // nothing buffered here is written twice
    const pid_t Program = getpid();
    const pid_t Pid = fork();
    if (Pid == 0) {
      // Only its own ends stay open: a pipe of another worker must end when the program ends it.
      for (const TWorker& Other : FWorkers) {
        close(Other.ToWorker);
        close(Other.FromWorker);
        close(Other.Errors);
      }
      close(ToWorker[1]);
      close(FromWorker[0]);
      ServeJobs(FJobs, ToWorker[0], FromWorker[1], Errors, Program);
    }
    close(ToWorker[0]);
    close(FromWorker[1]);
    if (Pid < 0) {
      close(Errors);
      close(ToWorker[1]);
      close(FromWorker[0]);
      return false;
    }
    TWorker Worker;
    Worker.Pid = Pid;
    Worker.ToWorker = ToWorker[1];
    Worker.FromWorker = FromWorker[0];
    Worker.Errors = Errors;
    FWorkers.push_back(Worker);
    GiveNextJob(FWorkers.back());
    return true;
  }

  // Hands the worker the next job, or ends its pipe when none is left (it then ends).
  void GiveNextJob(TWorker& Worker) {
    Worker.Job.reset();
    if (FNextJob < FJobs.Count && Send(Worker.ToWorker, mtJob, int64_t(JobAt(FNextJob)))) {
      Worker.Job = JobAt(FNextJob++);
    } else if (Worker.ToWorker >= 0) {
      close(Worker.ToWorker);
      Worker.ToWorker = -1;
    }
  }

  // When no process can be started, the jobs left are done in this one, as without workers
  // (the toolkit then starts here, so no worker is forked after that).
  void RunRestHere() {
    for (size_t I = 0; I < std::size(StopSignals); ++I)
      sigaction(StopSignals[I], &FFormerActions[I], nullptr);
    sigprocmask(SIG_SETMASK, &FFormerMask, nullptr);
    UndoFilesOnSignals();
    while (FNextJob < FJobs.Count) {
      const size_t Index = JobAt(FNextJob++);
      FResults[Index] = FJobs.Run(Index, [](int64_t) {});
      Report(false);
    }
  }

  // Waits for messages from the workers and acts on them.
  void Wait() {
    std::vector<pollfd> Polled;
    for (const TWorker& Worker : FWorkers) Polled.push_back(pollfd{Worker.FromWorker, POLLIN, 0});
    if (ppoll(Polled.data(), Polled.size(), nullptr, &FWaitMask) < 0) return;  // a signal
    std::vector<pid_t> Ended;
    for (size_t I = 0; I < Polled.size(); ++I)
      if (Polled[I].revents != 0 && !Take(FWorkers[I])) Ended.push_back(FWorkers[I].Pid);
    for (const pid_t Pid : Ended) Replace(Pid);
    Admit();
  }

  // Takes one message of the worker; false when the worker has ended.
  bool Take(TWorker& Worker) {
    TMessageHeader Header;
    std::string Text;
    if (!Receive(Worker.FromWorker, Header, Text)) return false;
    if (Header.Type == mtWaiting && Worker.Job) {
      FWaiting.push_back(Worker.Pid);
      Worker.Asked = std::max<int64_t>(Header.Value, 1);
      return true;
    }
    if (Header.Type == mtResult && Worker.Job) {
      std::optional<TJobResult> Result = DecodeResult(Text, Header.Value);
      if (!Result) return false;
      FResults[*Worker.Job] = std::move(*Result);
      FInFlight -= Worker.Granted;
      Worker.Granted = 0;
      GiveNextJob(Worker);
      return true;
    }
    return false;
  }

  // The worker has ended: its job, if it had one, is lost; another worker takes its place
  // while jobs are left.
  void Replace(pid_t Pid) {
    auto It = std::find_if(FWorkers.begin(), FWorkers.end(),
                           [Pid](const TWorker& W) { return W.Pid == Pid; });
    TWorker Worker = *It;
    FWorkers.erase(It);
    if (Worker.ToWorker >= 0) close(Worker.ToWorker);
    close(Worker.FromWorker);
    // What it wrote before it ended (a crash report, say) goes with its job.
    const std::string Written = TakeWritten(Worker.Errors);
    close(Worker.Errors);
    FWaiting.erase(std::remove(FWaiting.begin(), FWaiting.end(), Pid), FWaiting.end());
    FInFlight -= Worker.Granted;
    const int Status = Reap(Pid);
    // A worker stopped by a stop signal (Ctrl-C reaches every process of the terminal's group)
    // stops the run: its job is not lost but unfinished.
    if (WIFSIGNALED(Status) && IsStopSignal(WTERMSIG(Status))) {
      if (GStopSignal == 0) GStopSignal = WTERMSIG(Status);
      std::fputs(Written.c_str(), stderr);
      return;
    }
    const std::string Reason = HowItEnded(Status);
    if (Worker.Job) {
      TJobResult Result = FJobs.Lost(*Worker.Job, Reason);
      Result.Err = Written + Result.Err;
      FResults[*Worker.Job] = std::move(Result);
    } else {
      std::fputs(Written.c_str(), stderr);
    }
    if (FNextJob < FJobs.Count && GStopSignal == 0) Spawn();
  }

  // Lets waiting pages draw, in the order they asked, while their pixels fit in the budget;
  // the first page of an idle run always goes.
  void Admit() {
    for (auto It = FWaiting.begin(); It != FWaiting.end();) {
      TWorker* Worker = Find(*It);
      const int64_t Pixels = Worker->Asked;
      if (FInFlight == 0 || Pixels <= FJobs.PixelBudget - FInFlight) {
        FInFlight += Pixels;
        Worker->Granted = Pixels;
        Worker->Asked = 0;
        Send(Worker->ToWorker, mtGo, 0);
        It = FWaiting.erase(It);
      } else {
        ++It;
      }
    }
  }

  // The job handed out N-th.
  size_t JobAt(size_t N) const { return FJobs.Order.empty() ? N : FJobs.Order[N]; }

  TWorker* Find(pid_t Pid) {
    for (TWorker& Worker : FWorkers)
      if (Worker.Pid == Pid) return &Worker;
    return nullptr;
  }

  // Reports the results that are in, in job order; after a stop, also those past a job that
  // did not finish.
  void Report(bool Stopped) {
    for (; FReported < FJobs.Count; ++FReported) {
      if (!FResults[FReported]) {
        if (!Stopped) return;
        continue;
      }
      FJobs.Begin(FReported);
      FJobs.End(FReported, *FResults[FReported]);
    }
  }

  // Ends every worker: at once after a stop (each undoes its unfinished files), else when its
  // pipe ends.
  void StopWorkers(int Signal) {
    for (TWorker& Worker : FWorkers) {
      if (Signal != 0) kill(Worker.Pid, SIGTERM);
      if (Worker.ToWorker >= 0) close(Worker.ToWorker);
    }
    for (TWorker& Worker : FWorkers) {
      close(Worker.FromWorker);
      Reap(Worker.Pid);
      std::fputs(TakeWritten(Worker.Errors).c_str(), stderr);
      close(Worker.Errors);
    }
    FWorkers.clear();
  }

  const TJobs& FJobs;
  std::vector<std::optional<TJobResult>> FResults;
  std::vector<TWorker> FWorkers;
  std::deque<pid_t> FWaiting;  // workers whose page waits, in the order they asked
  int64_t FInFlight = 0;       // pixels of the pages let through and not yet ended
  size_t FNextJob = 0, FReported = 0;
  sigset_t FFormerMask;  // the signal mask before the run, and the stop signals' actions
  struct sigaction FFormerActions[std::size(StopSignals)];
  sigset_t FWaitMask;    // the same with the stop signals let through, while waiting
};

}  // namespace

int RunJobs(const TJobs& Jobs) {
  if (Jobs.Workers <= 1 || Jobs.Count <= 1) {
    UndoFilesOnSignals();
    for (size_t I = 0; I < Jobs.Count; ++I) {
      Jobs.Begin(I);
      Jobs.End(I, Jobs.Run(I, [](int64_t) {}));
    }
    return 0;
  }
  return TScheduler(Jobs).Run();
}

namespace {

// The memory this process's control group (cgroup v2) may still take, or -1 when it has no
// limit.
int64_t ControlGroupRoom() {
  std::ifstream Membership("/proc/self/cgroup");
  std::string Line, Group;
  while (std::getline(Membership, Line))
    if (Line.rfind("0::", 0) == 0) Group = Line.substr(3);
  const std::string Folder = "/sys/fs/cgroup" + Group;
  std::ifstream Max(Folder + "/memory.max"), Current(Folder + "/memory.current");
  int64_t Limit = 0, Used = 0;
  if (!(Max >> Limit) || !(Current >> Used)) return -1;  // "max": no limit
  return std::max<int64_t>(Limit - Used, 0);
}

}  // namespace

int64_t MemoryForPages() {
  int64_t Available = -1;
  std::ifstream MemInfo("/proc/meminfo");
  std::string Key;
  int64_t Kilobytes = 0;
  while (MemInfo >> Key >> Kilobytes) {
    if (Key == "MemAvailable:") Available = Kilobytes * 1024;
    MemInfo.ignore(64, '\n');
  }
  const int64_t Room = ControlGroupRoom();
  if (Room >= 0) Available = Available < 0 ? Room : std::min(Available, Room);
  return Available < 0 ? INT64_MAX : Available / 2;
}
