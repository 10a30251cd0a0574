// Host facts through POSIX: getpwuid for the user, gethostname, mkstemp for
// temporary files, dladdr for the module's own path.
#include "platform/host.h"

#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace rz {

std::string UserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, in which case a 16384-byte buffer is used.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returning 0 with found null means the user id has no entry; this and a failed call
  // both give an empty name.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name ? found->pw_name : "";
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // The last byte is held back so the name stays NUL-terminated even if gethostname cuts it off
  // without a terminator.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir && *dir) ? dir : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

int CreateTempFile(const char* prefix, std::string* path) {
  std::string pattern = TempDirectory() + "/" + prefix + "XXXXXX";
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd >= 0 && path) *path = name.data();
  return fd;
}

std::uint32_t ClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Adding 1 keeps the result non-zero even when the monotonic clock reads 0 seconds.
  return static_cast<std::uint32_t>(now.tv_sec) + 1;
}

std::string ModulePath() {
  Dl_info info{};
  // The address of this very function identifies the module that contains it.
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved)) return resolved;
  // When realpath fails, the unresolved name from dladdr is returned.
  return info.dli_fname;
}

}  // namespace rz
