// Facts about the host and this process: the current user, the host name, the
// temporary directory and temporary files, and the path of the loaded driver.
#pragma once

#include <cstdint>
#include <string>

namespace rz {

/// Login name of the effective user; empty when the system does not know it.
std::string UserName();
/// This machine's host name; empty when it cannot be read.
std::string HostName();
/// $TMPDIR when set and not empty, else "/tmp"; without a trailing slash.
std::string TempDirectory();

/// A new, empty temporary file "<dir>/<prefix>XXXXXX" opened read-write and
/// created with mode 0600. Returns the descriptor (or -1 with errno set) and
/// stores the path in *path.
int CreateTempFile(const char* prefix, std::string* path);

/// A steady clock in whole seconds, never 0 (0 means "no start time" to callers).
std::uint32_t ClockSeconds();

/// Path of the shared object (or executable) that contains this function.
std::string ModulePath();

}  // namespace rz
