// The library's load hook: when the driver is loaded it records the path of its
// own shared object, the module whose resources and neighbours it later uses.
#include "driver/load_hook.h"

#include "platform/host.h"

namespace rz {
namespace {

std::string& ModuleStore() {
  static std::string path;
  return path;
}

__attribute__((constructor)) void OnLibraryLoad() {
  ModuleStore() = ModulePath();
}

}  // namespace

const std::string& DriverModulePath() {
  return ModuleStore();
}

}  // namespace rz
