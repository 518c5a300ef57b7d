// Helpers of the tests that read and write files: a folder of its own for each test, the names
// in a folder, and a file's bytes or text.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <qd/types.h>

namespace qdtest {

// The shared test files, or nothing when the folder is not there.
inline std::optional<std::filesystem::path> SharedPhotos() {
  const char* Shared = std::getenv("QD_SHARED");
  if (!Shared) return std::nullopt;
  const std::filesystem::path Photos = std::filesystem::path(Shared) / "photos";
  if (!std::filesystem::is_directory(Photos)) return std::nullopt;
  return Photos;
}

inline std::vector<Byte> ReadBytes(const std::filesystem::path& File) {
  std::ifstream In(File, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& File, const std::vector<Byte>& Bytes) {
  std::ofstream Out(File, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

// The text of File; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& File) {
  std::ifstream In(File);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The names in Folder, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    Names.push_back(Entry.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

// A folder of its own for one test, removed at the end.
class TTempDir {
 public:
  TTempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "qdtest-XXXXXX").string();
    if (mkdtemp(Pattern.data()) == nullptr) std::abort();
    FPath = Pattern;
  }
  ~TTempDir() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }
  const std::filesystem::path& Path() const { return FPath; }
  std::u16string U16(const std::string& Name = "") const {
    return (FPath / Name).u16string();
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace qdtest
