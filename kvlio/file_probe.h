// Checks made on a keyed file before LMDB maps it, with bounds-checked reads
// (pread) only: the two meta pages must be LMDB meta pages of one page size,
// name no page beyond the end of the file and no map smaller than the data;
// and the "-lock" file beside it must be a regular file (never a symbolic link,
// folder or device), created by us when missing so that a failed open can
// remove it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rz::kv {

/// What the meta pages of a keyed file say.
struct MetaSummary {
  std::uint32_t pageSize = 0;
  std::uint64_t lastPage = 0;  ///< highest page number in use (newest meta)
  std::uint64_t mapSize = 0;   ///< map size the newest meta records
};

/// Checks the meta pages of an open data file of `fileSize` bytes. Returns a
/// library error number (0 sound; 5 not a keyed file; 16 shorter than its meta
/// pages say; 9 damaged meta page) with *message naming `path` and the cause.
[[nodiscard]] int ProbeDataFile(int fd, std::uint64_t fileSize, const std::string& path,
                                MetaSummary* summary, std::string* message);

/// True when the file at `path` begins with an LMDB meta page (a keyed file, or
/// at least something that once was one). Used before replacing a file.
bool HasKeyedFileMagic(const std::string& path);

/// Opens (creating when missing) the lock file of a data file, refusing one
/// that is not a regular file. Returns a library error number; on success *fd
/// is an open descriptor of it and *created tells whether this call made it.
[[nodiscard]] int OpenLockFile(const std::string& lockPath, int* fd, bool* created,
                               std::string* message);

}  // namespace rz::kv
