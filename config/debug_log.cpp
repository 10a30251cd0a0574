// The process-wide debug log: flag, stream and path behind one mutex.
#include "config/debug_log.h"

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

// The default path is filled in on first need (the temporary directory is a
// fact of the running process).
void EnsurePath(LogState& s) {
  if (s.pathSet) return;
  std::string def = TempDirectory() + "/RIZEDIV.LOG";
  std::snprintf(s.path, kLogPathSize, "%s", def.c_str());
  s.pathSet = true;
}

}  // namespace

void DebugLog(const char* text) {
  if (!gLogging.load(std::memory_order_relaxed)) return;
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!gLogging.load(std::memory_order_relaxed)) return;
  if (!s.stream) {
    EnsurePath(s);
    s.stream = std::fopen(s.path, "ab");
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
  int n = std::vsnprintf(nullptr, 0, format, copy);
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
  std::snprintf(next, kLogPathSize, "%s", path ? path : "");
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
