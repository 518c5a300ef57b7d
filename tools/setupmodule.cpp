#include "setupmodule.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* ModuleName = "qdposter-setup.so";

// The module's place: beside the program in the build folder; in an installed prefix, the
// module folder QDPOSTER_MODULE_DIR relative to the program's (bin/../lib/qd). Both are
// found from the program itself, wherever it was started from or the prefix was moved.
std::filesystem::path ModulePath() {
  std::error_code Error;
  const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error) throw std::runtime_error("the program's own folder is unknown: " + Error.message());
  const std::filesystem::path Beside = Program.parent_path() / ModuleName;
  if (std::filesystem::exists(Beside, Error)) return Beside;
  return Program.parent_path() / QDPOSTER_MODULE_DIR / ModuleName;
}

}  // namespace

void LoadSetupDialogs() {
  const std::filesystem::path Path = ModulePath();
  // Resolved at once, so that a module that does not fit the program fails here, clearly.
  void* Module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Module == nullptr)
    throw std::runtime_error(std::string("the setup dialogs could not be loaded: ") + dlerror());
  // The module stays loaded for the life of the process: its widgets are used up to the end.
  using TEntry = decltype(&qdposterInstallSetupDialogs);
  auto Entry = reinterpret_cast<TEntry>(dlsym(Module, "qdposterInstallSetupDialogs"));
  if (Entry == nullptr)
    throw std::runtime_error(std::string("the setup dialogs could not be loaded: ") + dlerror());
  Entry();
}
