// Loading the ODBC installer functions on first use. Inside a process that
// already runs the unixODBC Driver Manager the library is loaded and shares its
// configuration (ODBCSYSINI, ODBCINI); elsewhere (the setup tool, tests) it is
// loaded here.
#include "config/installer.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "config/debug_log.h"

namespace rz {
namespace {

using GetStringFn = int (*)(const char*, const char*, const char*, char*, int, const char*);
using WriteStringFn = int (*)(const char*, const char*, const char*, const char*);
using WriteDsnFn = int (*)(const char*, const char*);
using RemoveDsnFn = int (*)(const char*);
using ValidDsnFn = int (*)(const char*);

// Shared state of the installer loader, read and changed only under its mutex. path names the
// library to open, library holds the dlopen handle (null when not loaded), and tried records that
// dlopen was already attempted, so that a failed load is not retried until
// SetInstallerLibraryForTesting resets it.
struct InstallerState {
  std::mutex lock;
  std::string path = kInstallerLibrary;
  void* library = nullptr;
  bool tried = false;
};

// A function-local static is built on first call, with thread-safe initialisation, so the mutex
// exists before any caller locks it, whatever the order of static initialisation.
InstallerState& State() {
  static InstallerState state;
  return state;
}

// Resolves one function, loading the library the first time. Failures are
// reported with the installer's own messages.
void* Resolve(const char* function) {
  InstallerState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  // dlopen runs at most once per reset. After a failure, every later call finds tried set and
  // library null, so it only writes the log line again and returns null.
  if (!state.tried) {
    state.tried = true;
    // RTLD_NOW binds every symbol of the library at load time, so unresolved references fail here
    // rather than at the first call. RTLD_GLOBAL lets libraries loaded later see its symbols.
    state.library = dlopen(state.path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  }
  if (!state.library) {
    DebugLog("The ODBC installer DLL (ODBCCP32.DLL) is not installed on this system.");
    return nullptr;
  }
  // The symbol is looked up again on each call, still under the lock; the result is not kept.
  void* symbol = dlsym(state.library, function);
  if (!symbol) {
    // snprintf cuts the message to 511 characters plus the NUL when the program name or path is
    // long.
    char text[512];
    std::snprintf(text, sizeof text,
                  "The program %s, or one of its DLLs attempted to call the function %s which is "
                  "not supported in the loaded ODBC installer DLL (%s).  Press OK to proceed.",
                  program_invocation_name, function, state.path.c_str());
    DebugLog(text);
  }
  return symbol;
}

template <class Fn>
Fn Function(const char* name) {
  // A null from Resolve stays null after the cast; each caller below tests it before calling.
  return reinterpret_cast<Fn>(Resolve(name));
}

}  // namespace

int InstallerGetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       int size, const char* file) {
  const auto fn = Function<GetStringFn>("SQLGetPrivateProfileString");
  // A missing function empties the buffer only when size leaves room for the NUL, then answers -1.
  if (!fn) {
    if (size > 0) buffer[0] = '\0';
    return -1;
  }
  return fn(section, key, defaultValue, buffer, size, file);
}

bool InstallerWriteString(const char* section, const char* key, const char* value,
                          const char* file) {
  const auto fn = Function<WriteStringFn>("SQLWritePrivateProfileString");
  // The installer function is called only when it was resolved; any nonzero answer from it counts
  // as success.
  return fn && fn(section, key, value, file) != 0;
}

bool InstallerWriteDsn(const char* name, const char* driver) {
  const auto fn = Function<WriteDsnFn>("SQLWriteDSNToIni");
  return fn && fn(name, driver) != 0;
}

bool InstallerRemoveDsn(const char* name) {
  const auto fn = Function<RemoveDsnFn>("SQLRemoveDSNFromIni");
  return fn && fn(name) != 0;
}

bool InstallerValidDsn(const char* name) {
  const auto fn = Function<ValidDsnFn>("SQLValidDSN");
  return fn && fn(name) != 0;
}

// A null path restores kInstallerLibrary. The handle is forgotten and tried is cleared, so the
// next Resolve opens the new path.
void SetInstallerLibraryForTesting(const char* path) {
  InstallerState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.path = path ? path : kInstallerLibrary;
  state.tried = false;
  state.library = nullptr;
}

}  // namespace rz
