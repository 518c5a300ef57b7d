// The output files of one document and the older files they replace: each older file is kept
// under a hidden name beside it until the document ends, then deleted when the document's files
// stand, or put back when they are deleted, so that a failed document loses nothing it found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <qd/signalcleanup.h>
#include <qd/types.h>

class TqdReplacedFiles {
 public:
  TqdReplacedFiles() = default;
  TqdReplacedFiles(const TqdReplacedFiles&) = delete;
  TqdReplacedFiles& operator=(const TqdReplacedFiles&) = delete;

  // Writes Size bytes to AFileName through a temporary file in its folder, flushed to disk and
  // renamed over AFileName in one step. An existing file of that name that this document has
  // not written yet is kept aside first. On any failure the temporary file is removed,
  // AFileName is left as it was and the error is raised.
  void WriteReplacing(const std::u16string& AFileName, const Byte* Data, int64_t Size);
  // Whether AFileName replaced an older file that is still kept aside.
  bool HasOlderFile(const std::u16string& AFileName) const;
  // Puts every older file back under its name, over what the document wrote there. A file
  // that cannot go back stays under its hidden name rather than being lost.
  void RestoreOlderFiles();
  // Deletes the older files kept aside: the document's files stand.
  void DeleteOlderFiles();

 private:
  struct TOlderFile {
    std::u16string FullName;
    std::u16string HiddenName;
    // Puts the older file back should a signal end the process before the document does.
    TUndoOnSignal Undo;
  };
  // Keeps the existing file AFullName under a hidden name and returns it with that name,
  // nothing when there is no such file. A second name (a link) leaves AFullName in place until the rename
  // replaces it; where the file system has no links, the file itself is moved aside.
  static std::optional<TOlderFile> KeepAside(const std::u16string& AFullName);
  bool WrittenBefore(const std::u16string& AFullName) const;
  void Clear();

  // Full names (ExpandFileName) of the files this document has written.
  std::vector<std::u16string> FWritten;
  std::vector<TOlderFile> FOlderFiles;
};
