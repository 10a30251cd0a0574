// Loads the built driver library with dlopen, as a Driver Manager does, and
// resolves its exported functions with the signatures of the ODBC headers.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace rz::test {

class DriverLibrary {
 public:
  DriverLibrary() {
    const std::string path = std::string(RZ_BINARY_DIR) + "/driver/librizediv.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
  }
  ~DriverLibrary() {
    if (handle_) dlclose(handle_);
  }
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  void* Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

  template <class F>
  F* Function(const char* name) const {
    return reinterpret_cast<F*>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace rz::test

/// The driver's own export `name`, typed as the ODBC headers declare it.
#define DRIVER_FN(lib, name) (lib).Function<decltype(::name)>(#name)
