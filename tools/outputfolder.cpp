/*
 * Tests whether a folder can take files and turns the first obstacle into a one-line message.
 * PrepareOutputFolder looks at existence, kind and permission in that order, and can make a
 * missing folder. OutputFolderProblem runs the same checks without making anything, then looks at
 * the free space.
 */
#include "outputfolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

std::string PrepareOutputFolder(const std::string& Folder, bool Create) {
  struct stat Info {};
  if (::stat(Folder.c_str(), &Info) != 0) {
    // Saved at once, because building the message may change errno.
    const int Missing = errno;
    if (!Create || Missing != ENOENT)
      return "cannot use the folder '" + Folder + "': " + std::strerror(Missing);
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    if (Error) return "cannot create the folder '" + Folder + "': " + std::strerror(Error.value());
  } else if (!S_ISDIR(Info.st_mode)) {
    return "cannot use the folder '" + Folder + "': " + std::strerror(ENOTDIR);
  }
  // Making a file in a folder takes search permission as well as write permission.
  if (::access(Folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write in the folder '" + Folder + "': " + std::strerror(errno);
  return {};
}

std::string OutputFolderProblem(const std::string& FolderPath) {
  // The folder as it is named in messages, without the trailing '/' of a path.
  const std::string Folder = FolderPath.size() > 1 && FolderPath.back() == '/'
                                 ? FolderPath.substr(0, FolderPath.size() - 1)
                                 : FolderPath;
  if (std::string Problem = PrepareOutputFolder(Folder, false); !Problem.empty()) return Problem;
  struct statvfs Space {};
  // When statvfs itself fails the space is unknown, and no problem is reported.
  if (::statvfs(Folder.c_str(), &Space) == 0 && (Space.f_bavail == 0 || Space.f_favail == 0))
    return "cannot write in the folder '" + Folder + "': " + std::strerror(ENOSPC);
  return {};
}
