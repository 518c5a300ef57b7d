/*
 * Expands the folders in a list of input names into the metafiles under them and passes other
 * names through unchanged. WalkFolders takes the names in order and hands each folder to Walk,
 * which calls itself for subfolders. One set of device and inode pairs is shared over the whole
 * call, so a folder is entered once however many paths or links lead to it.
 */
#include "inputfiles.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

bool IsMetafileName(const std::string& Name) {
  // With a shorter name the subtraction below would wrap round and substr would throw.
  if (Name.size() < 4) return false;
  std::string Ending = Name.substr(Name.size() - 4);
  std::transform(Ending.begin(), Ending.end(), Ending.begin(),
                 [](unsigned char C) { return char(C >= 'A' && C <= 'Z' ? C + 32 : C); });
  return Ending == ".emf";
}

// The folder's identity (device and inode, through links), or none when it cannot be read.
bool FolderIdentity(const fs::path& Folder, std::pair<dev_t, ino_t>& Identity) {
  struct stat Info {};
  if (::stat(Folder.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode)) return false;
  Identity = {Info.st_dev, Info.st_ino};
  return true;
}

// The metafiles under Folder, or false when Folder cannot be read.
bool Walk(const fs::path& Folder, std::set<std::pair<dev_t, ino_t>>& Seen,
          std::vector<std::string>& Found) {
  std::error_code Error;
  fs::directory_iterator It(Folder, Error), End;
  if (Error) return false;
  for (; It != End; It.increment(Error)) {
    if (Error) break;
    const fs::path Path = It->path();
    std::pair<dev_t, ino_t> Identity;
    if (FolderIdentity(Path, Identity)) {
      // The folder is marked before it is entered, so a link back to a parent fails the insert and
      // the recursion ends.
      if (Seen.insert(Identity).second) Walk(Path, Seen, Found);
    } else if (IsMetafileName(Path.filename().string()) && It->is_regular_file(Error)) {
      Found.push_back(Path.string());
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> WalkFolders(const std::vector<std::string>& Files) {
  std::vector<std::string> Result;
  std::set<std::pair<dev_t, ino_t>> Seen;
  for (const std::string& File : Files) {
    std::pair<dev_t, ino_t> Identity;
    if (File == "-" || !FolderIdentity(File, Identity)) {
      Result.push_back(File);
      continue;
    }
    std::vector<std::string> Found;
    // A folder already walked leaves Found empty and adds nothing: given "a" and then "a/b", the
    // second was covered by the first.
    if (Seen.insert(Identity).second && !Walk(File, Seen, Found)) {
      Result.push_back(File);
      continue;
    }
    // Sorting is done for each given folder apart, so the order of the arguments is kept.
    std::sort(Found.begin(), Found.end());
    Result.insert(Result.end(), Found.begin(), Found.end());
  }
  return Result;
}
