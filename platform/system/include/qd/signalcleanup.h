// The files a process has half done while it writes its output: a temporary file not yet
// renamed into place, an older file kept aside under a hidden name. Each is registered while it
// stands, and a signal that ends the process (once UndoFilesOnSignals has been called) removes
// the temporary files and puts the older files back, so that an interrupted run leaves only
// whole files behind. Safe to use from several threads; the handler only unlinks and renames.
#pragma once

#include <string>

// One registered file, forgotten when this is destroyed (or reset). Movable, not copyable.
class TUndoOnSignal {
 public:
  TUndoOnSignal() = default;
  // Removes Name should a signal end the process while the result lives.
  static TUndoOnSignal Removing(const std::u16string& Name);
  // Renames HiddenName back to Name (over what stands there by then) should a signal end the
  // process while the result lives; a hidden second link of Name is only removed.
  static TUndoOnSignal PuttingBack(const std::u16string& HiddenName, const std::u16string& Name);

  TUndoOnSignal(TUndoOnSignal&& Other) noexcept;
  TUndoOnSignal& operator=(TUndoOnSignal&& Other) noexcept;
  TUndoOnSignal(const TUndoOnSignal&) = delete;
  TUndoOnSignal& operator=(const TUndoOnSignal&) = delete;
  ~TUndoOnSignal() { Reset(); }

  // Forgets the file: it is whole, or already undone.
  void Reset();

  struct TEntry;

 private:
  explicit TUndoOnSignal(TEntry* Entry) : FEntry(Entry) {}
  TEntry* FEntry = nullptr;
};

// Installs handlers of SIGINT, SIGTERM and SIGHUP that undo every registered file and then
// end the process by the same signal, as it would have ended without them. A signal that is
// ignored is left ignored.
void UndoFilesOnSignals();

// Undoes every registered file now, as the handlers do (for a process that ends otherwise, and
// for tests). Async-signal-safe.
void UndoRegisteredFiles();
