#include "outputfolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

std::string PrepareOutputFolder(const std::string& Folder, bool Create) {
  struct stat Info {};
  if (::stat(Folder.c_str(), &Info) != 0) {
    const int Missing = errno;
    if (!Create || Missing != ENOENT)
      return "cannot use the folder '" + Folder + "': " + std::strerror(Missing);
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    if (Error) return "cannot create the folder '" + Folder + "': " + std::strerror(Error.value());
  } else if (!S_ISDIR(Info.st_mode)) {
    return "cannot use the folder '" + Folder + "': " + std::strerror(ENOTDIR);
  }
  if (::access(Folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write in the folder '" + Folder + "': " + std::strerror(errno);
  return {};
}
