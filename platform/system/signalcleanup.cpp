#include <qd/signalcleanup.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <qd/types.h>

// The registered files live in entries of a list that only grows: a signal handler may walk it
// at any moment, so an entry is never freed, only marked free and taken again by a later file
// whose names fit its buffers.
struct TUndoOnSignal::TEntry {
  enum : int { Free, Busy, Armed };
  std::atomic<int> State{Busy};
  bool PutBack = false;
  size_t Capacity = 0;        // of each buffer, with the terminating zero
  char* Name = nullptr;       // the file to remove, or the name to put back
  char* HiddenName = nullptr; // where the file to put back is kept
  TEntry* Next = nullptr;
};

namespace {

std::atomic<TUndoOnSignal::TEntry*> GEntries{nullptr};

// A free entry whose buffers hold Length bytes and a zero, marked busy; a new one if none is.
TUndoOnSignal::TEntry* TakeEntry(size_t Length) {
  using TEntry = TUndoOnSignal::TEntry;
  for (TEntry* Entry = GEntries.load(std::memory_order_acquire); Entry; Entry = Entry->Next) {
    int Expected = TEntry::Free;
    if (Entry->Capacity > Length &&
        Entry->State.compare_exchange_strong(Expected, TEntry::Busy, std::memory_order_acquire))
      return Entry;
  }
  auto* Entry = new TEntry;
  Entry->Capacity = std::max<size_t>(Length + 1, 256);
  Entry->Name = new char[Entry->Capacity];
  Entry->HiddenName = new char[Entry->Capacity];
  Entry->Next = GEntries.load(std::memory_order_relaxed);
  while (!GEntries.compare_exchange_weak(Entry->Next, Entry, std::memory_order_release,
                                         std::memory_order_relaxed)) {
  }
  return Entry;
}

void Copy(char* Buffer, const std::string& Text) {
  std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
}

void Handle(int Signal) {
  UndoRegisteredFiles();
  // The handler was reset on entry and the signal is blocked until it returns: raised again,
  // it ends the process the default way once the handler is done.
  std::raise(Signal);
}

}  // namespace

TUndoOnSignal TUndoOnSignal::Removing(const std::u16string& Name) {
  const std::string Bytes = FileNameToBytes(Name);
  TEntry* Entry = TakeEntry(Bytes.size());
  Entry->PutBack = false;
  Copy(Entry->Name, Bytes);
  Entry->State.store(TEntry::Armed, std::memory_order_release);
  return TUndoOnSignal(Entry);
}

TUndoOnSignal TUndoOnSignal::PuttingBack(const std::u16string& HiddenName,
                                         const std::u16string& Name) {
  const std::string Bytes = FileNameToBytes(Name), HiddenBytes = FileNameToBytes(HiddenName);
  TEntry* Entry = TakeEntry(std::max(Bytes.size(), HiddenBytes.size()));
  Entry->PutBack = true;
  Copy(Entry->Name, Bytes);
  Copy(Entry->HiddenName, HiddenBytes);
  Entry->State.store(TEntry::Armed, std::memory_order_release);
  return TUndoOnSignal(Entry);
}

TUndoOnSignal::TUndoOnSignal(TUndoOnSignal&& Other) noexcept : FEntry(Other.FEntry) {
  Other.FEntry = nullptr;
}

TUndoOnSignal& TUndoOnSignal::operator=(TUndoOnSignal&& Other) noexcept {
  if (this != &Other) {
    Reset();
    FEntry = Other.FEntry;
    Other.FEntry = nullptr;
  }
  return *this;
}

void TUndoOnSignal::Reset() {
  if (FEntry != nullptr) FEntry->State.store(TEntry::Free, std::memory_order_release);
  FEntry = nullptr;
}

void UndoRegisteredFiles() {
  using TEntry = TUndoOnSignal::TEntry;
  // Temporary files first, then the older files: a put-back name may be where a temporary file
  // was about to be renamed.
  for (const bool PutBack : {false, true})
    for (TEntry* Entry = GEntries.load(std::memory_order_acquire); Entry; Entry = Entry->Next) {
      if (Entry->State.load(std::memory_order_acquire) != TEntry::Armed ||
          Entry->PutBack != PutBack)
        continue;
      if (!PutBack) {
        ::unlink(Entry->Name);
      } else if (std::rename(Entry->HiddenName, Entry->Name) == 0) {
        // A rename between two links of one file changes nothing: the hidden link goes.
        ::unlink(Entry->HiddenName);
      }
    }
}

void UndoFilesOnSignals() {
  struct sigaction Action {};
  Action.sa_handler = Handle;
  Action.sa_flags = SA_RESETHAND;
  sigemptyset(&Action.sa_mask);
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the process was started to ignore (nohup, a job in the background of a
    // script) stays ignored.
    struct sigaction Current {};
    if (sigaction(Signal, nullptr, &Current) == 0 && Current.sa_handler == SIG_IGN) continue;
    sigaction(Signal, &Action, nullptr);
  }
}
