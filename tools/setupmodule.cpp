#include "setupmodule.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* ModuleName = "qdposter-setup.so";

// The module's place: beside the program, wherever the program was started from.
std::filesystem::path ModulePath() {
  std::error_code Error;
  const std::filesystem::path Program = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error) throw std::runtime_error("the program's own folder is unknown: " + Error.message());
  return Program.parent_path() / ModuleName;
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
