// Scratch folders for tests: made under $TMPDIR (or /tmp) with a recognisable
// name, and removed with everything in them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace rz::test {

/// Makes a new empty folder "$TMPDIR/rz-NAME-XXXXXX"; empty on failure.
inline std::string ScratchDir(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rz-" + name + "-XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

/// Removes a folder made by ScratchDir and everything in it.
inline void RemoveScratchDir(const std::string& dir) {
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

}  // namespace rz::test
