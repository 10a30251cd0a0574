// The store under a keyed file: one LMDB environment per file, shared by every
// handle of the process that has the file open (LMDB allows one environment per
// file per process), with its named databases:
//   "kv.meta"    layout of the file and its counters;
//   "kv.records" record number (native 32-bit, MDB_INTEGERKEY) -> stored record;
//   "kv.keyN"    one index per key: stored key bytes -> record number; a
//                non-unique key appends the 8-byte insertion sequence, so that
//                duplicates keep insertion order.
// A stored record is the 8-byte sequences of its non-unique keys followed by the
// record bytes. The map grows without user action: a write that finds the map
// full, or a process that finds it grown by another, suspends every scan of the
// process on that file, resizes, and goes on.
#pragma once

#include <lmdb.h>

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kvlio/file_layout.h"

namespace rz::kv {

struct FileHandle;

/// One open environment, shared by all handles on the same canonical path.
struct EnvEntry {
  std::string path;
  MDB_env* env = nullptr;
  bool readOnlyEnv = false;  ///< opened MDB_RDONLY (file not writable)
  MDB_dbi metaDbi = 0;
  MDB_dbi recordsDbi = 0;
  std::vector<MDB_dbi> keyDbis;
  FileLayout layout;
  int refCount = 0;  ///< guarded by the registry's mutex
  /// Held shared by every call that touches the map, exclusively to resize it.
  std::shared_mutex mapLock;
  /// Guards `handles` and `batchOwner`.
  std::mutex handlesMutex;
  std::vector<FileHandle*> handles;
  FileHandle* batchOwner = nullptr;
};

/// Counters kept in the meta database.
struct Counters {
  std::uint32_t nextRecord = 1;
  std::uint64_t nextSequence = 1;
};

/// Initial map size of environments opened from now on (tests make it small to
/// exercise growth). Returns the previous value.
std::size_t SetInitialMapSize(std::size_t bytes);
/// Number of map resizes (growth or adoption) done by this process.
int MapResizeCount();

/// Creates a new keyed file with a layout. Returns a library error number (0 ok).
int CreateStore(const std::string& path, const FileLayout& layout, std::string* message);

/// Opens or shares the environment of an existing file. Returns a library error
/// number (0 = ok, *entry set).
int AcquireEnv(const std::string& path, EnvEntry** entry, std::string* message);
/// Drops one reference; the last one closes the environment.
void ReleaseEnv(EnvEntry* entry);

/// Maps an LMDB return code to a library error number.
int ErrorFromMdb(int rc);

/// Reads and writes the counters (LMDB return codes).
int GetCounters(MDB_txn* txn, MDB_dbi meta, Counters* counters);
int PutCounters(MDB_txn* txn, MDB_dbi meta, const Counters& counters);

/// Parts of a stored record.
inline std::string_view RecordBytes(const EnvEntry& entry, const MDB_val& value) {
  std::size_t header = 8u * entry.layout.dupKeyCount;
  if (value.mv_size < header) return {};
  return {static_cast<const char*>(value.mv_data) + header, value.mv_size - header};
}
std::uint64_t RecordSequence(const MDB_val& value, int slot);

/// Appends the 8-byte big-endian form of a sequence.
void AppendSequence(std::string* out, std::uint64_t sequence);

/// Resizes the map of an environment: grows it (adopt = false) or takes the size
/// that another process set (adopt = true). The caller holds no lock on mapLock.
/// Every scan of the process on the file is suspended first.
int ResizeMap(EnvEntry* entry, bool adopt);

}  // namespace rz::kv
