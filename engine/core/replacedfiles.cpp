// Writing output files over older ones, with the older files kept aside until the document
// ends.
#include <qd/replacedfiles.h>

#include <algorithm>
#include <optional>
#include <random>

#include <qd/classes.h>
#include <qd/signalcleanup.h>
#include <qd/sysutils.h>

namespace {

// A hidden name beside AFileName, in the same folder, that no other writer picks: a rename
// between the two stays within one file system.
std::u16string HiddenNameBeside(const std::u16string& AFileName, const std::u16string& Suffix) {
  static std::mt19937_64 Generator{std::random_device{}()};
  return ExtractFilePath(AFileName) + u"." + ExtractFileName(AFileName) + u"." +
         IntToStr(static_cast<int64_t>(Generator() >> 1)) + u"." + Suffix;
}

[[noreturn]] void RaiseCannotCreate(const std::u16string& AFullName) {
  RaiseError(EFCreateError(u"Cannot create file \"" + AFullName + u"\""));
}

// Gives AFullName back the file kept under AHiddenName. When the hidden name is a second link
// of the file still standing there, the rename changes nothing and the link is removed.
bool PutBack(const std::u16string& AHiddenName, const std::u16string& AFullName) {
  const bool Renamed = RenameFile(AHiddenName, AFullName);
  if (Renamed && FileExists(AHiddenName)) DeleteFile(AHiddenName);
  return Renamed;
}

}  // namespace

void TqdReplacedFiles::WriteReplacing(const std::u16string& AFileName, const Byte* Data,
                                      int64_t Size) {
  const std::u16string FullName = ExpandFileName(AFileName);
  const std::u16string TempName = HiddenNameBeside(FullName, u"tmp");
  // A signal that ends the process before the rename leaves no temporary file behind.
  TUndoOnSignal TempUndo = TUndoOnSignal::Removing(TempName);
  try {
    {
      TFileStream Stream(TempName, fmCreate);
      Stream.WriteBuffer(Data, Size);
      Stream.FlushToDisk();
    }
    // A name written earlier in this document holds its own page, not the file it found.
    std::optional<TOlderFile> Older;
    if (!WrittenBefore(FullName)) Older = KeepAside(FullName);
    if (!RenameFile(TempName, FullName)) {
      if (Older) PutBack(Older->HiddenName, FullName);
      RaiseCannotCreate(FullName);
    }
    FWritten.push_back(FullName);
    if (Older) FOlderFiles.push_back(std::move(*Older));
  } catch (...) {
    if (FileExists(TempName)) DeleteFile(TempName);
    throw;
  }
}

std::optional<TqdReplacedFiles::TOlderFile> TqdReplacedFiles::KeepAside(
    const std::u16string& AFullName) {
  TOlderFile Older{AFullName, HiddenNameBeside(AFullName, u"old"), {}};
  // Armed before the hidden name exists, so that no moment leaves the file under it alone.
  Older.Undo = TUndoOnSignal::PuttingBack(Older.HiddenName, AFullName);
  if (LinkFile(AFullName, Older.HiddenName)) return Older;
  // No file of that name (a folder is none: the rename over it fails).
  if (!FileExists(AFullName)) return std::nullopt;
  if (!RenameFile(AFullName, Older.HiddenName)) RaiseCannotCreate(AFullName);
  return Older;
}

bool TqdReplacedFiles::WrittenBefore(const std::u16string& AFullName) const {
  return std::find(FWritten.begin(), FWritten.end(), AFullName) != FWritten.end();
}

bool TqdReplacedFiles::HasOlderFile(const std::u16string& AFileName) const {
  const std::u16string FullName = ExpandFileName(AFileName);
  return std::any_of(FOlderFiles.begin(), FOlderFiles.end(),
                     [&](const TOlderFile& Older) { return Older.FullName == FullName; });
}

void TqdReplacedFiles::RestoreOlderFiles() {
  for (const TOlderFile& Older : FOlderFiles)
    if (!PutBack(Older.HiddenName, Older.FullName)) DeleteFile(Older.FullName);
  Clear();
}

void TqdReplacedFiles::DeleteOlderFiles() {
  for (const TOlderFile& Older : FOlderFiles) DeleteFile(Older.HiddenName);
  Clear();
}

void TqdReplacedFiles::Clear() {
  FWritten.clear();
  FOlderFiles.clear();
}
