// The process-wide debug log: flag, stream and path behind one mutex. The file
// is opened so that the log cannot be turned against another file: a symbolic
// link, anything but a regular file, or a file of another user is refused, and
// the driver then writes nothing.
#include "config/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/host.h"

namespace rz {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* stream = nullptr;
  char path[kLogPathSize] = {};
  bool pathSet = false;
};

std::atomic<bool> gLogging{false};

LogState& State() {
  static auto* state = new LogState;
  return *state;
}

// The default path is filled in on first need (the temporary directory and the
// user are facts of the running process).
void EnsurePath(LogState& s) {
  if (s.pathSet) return;
  std::snprintf(s.path, kLogPathSize, "%s", DefaultLogPath().c_str());
  s.pathSet = true;
}

// Opens the log for appending, creating it with mode 0600. O_NOFOLLOW refuses a
// symbolic link; O_NONBLOCK keeps a FIFO without a reader from holding the
// caller (and one with a reader is refused below with every other file that is
// not a regular file of this user).
std::FILE* OpenLog(const char* path) {
  if (!path[0]) return nullptr;
  const int fd =
      open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool usable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
  const int flags = usable ? fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, "ab");
  if (!stream) close(fd);
  return stream;
}

}  // namespace

std::string DefaultLogPath() {
  return TempDirectory() + "/RIZEDIV-" + std::to_string(geteuid()) + ".LOG";
}

void DebugLog(const char* text) {
  if (!gLogging.load(std::memory_order_relaxed)) return;
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!gLogging.load(std::memory_order_relaxed)) return;
  if (!s.stream) {
    EnsurePath(s);
    s.stream = OpenLog(s.path);
    if (!s.stream) {
      gLogging = false;
      return;
    }
  }
  if (!text) {
    std::fclose(s.stream);
    s.stream = nullptr;
    return;
  }
  std::fputs(text, s.stream);
  std::fputs("\r\n", s.stream);
  std::fflush(s.stream);
}

void DebugLogF(const char* format, ...) {
  if (!LoggingOn()) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n >= 0) {
    std::vector<char> line(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), format, args);
    DebugLog(line.data());
  }
  va_end(args);
}

void SetLogging(bool on) {
  gLogging = on;
}

bool LoggingOn() {
  return gLogging.load(std::memory_order_relaxed);
}

void SetLogPath(const char* path) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  char next[kLogPathSize] = {};
  const char* given = path ? path : "";
  // A path that does not fit is not cut (its prefix names another file): it
  // leaves an empty path, which no line is written to.
  if (std::strlen(given) < kLogPathSize) std::memcpy(next, given, std::strlen(given));
  EnsurePath(s);
  if (s.stream && std::strcmp(next, s.path) != 0) {
    std::fclose(s.stream);
    s.stream = nullptr;
  }
  std::memcpy(s.path, next, kLogPathSize);
}

std::string LogPath() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  EnsurePath(s);
  return s.path;
}

}  // namespace rz
