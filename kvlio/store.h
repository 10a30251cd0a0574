// The store under a keyed file: one LMDB environment per file, shared by every
// handle of the process that has the file open (LMDB allows one environment per
// file per process), with its named databases:
//   "kv.meta"    layout of the file and its counters;
//   "kv.records" record number (native 32-bit, MDB_INTEGERKEY) -> stored record;
//   "kv.keyN"    one index per key: stored key bytes -> record number; a
//                non-unique key appends the 8-byte insertion sequence, so that
//                duplicates keep insertion order.
// A stored record is the 8-byte sequences of its non-unique keys followed by the
// record bytes.
//
// The registry of open environments is keyed by device and inode, so that every
// name of a file (links, other spellings) shares one environment. Its mutex is
// held only to look entries up: opening and closing an environment run outside
// it while the entry is marked opening or closing, and others wanting the same
// file wait for that to end. An entry remembers the process that opened it: a
// child after fork() never uses (or closes) its parent's environments; it opens
// its own, and handles it inherited answer "invalid handle".
//
// The map starts small (the file's size and half again, at least a few
// megabytes) and grows without user action: a write that finds the map full,
// or a process that finds it grown by another, suspends every scan of the
// process on that file, resizes, and goes on.
//
// Writers take the file's writer lock (a flock on the lock file, and a flag
// for the threads of this process) before LMDB's own, waiting at most the
// writer wait (5 seconds unless set otherwise) and then answering "busy":
// a stopped or hung writer elsewhere never blocks a caller for good.
#pragma once

#include <lmdb.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kvlio/file_layout.h"

namespace rz::kv {

struct FileHandle;

/// Life of a registry entry (guarded by the registry's mutex).
enum class EntryState { kOpening, kReady, kClosing };

/// One open environment, shared by all handles on the same file.
struct EnvEntry {
  std::string path;  ///< canonical path at open
  dev_t device = 0;
  ino_t inode = 0;
  pid_t ownerPid = 0;  ///< process that opened the environment
  MDB_env* env = nullptr;
  int lockFd = -1;           ///< our descriptor of the lock file (writer flock)
  bool readOnlyEnv = false;  ///< opened MDB_RDONLY (file not writable)
  MDB_dbi metaDbi = 0;
  MDB_dbi recordsDbi = 0;
  std::vector<MDB_dbi> keyDbis;
  FileLayout layout;
  /// A read of the map faulted: the file is damaged, writes are refused.
  std::atomic<bool> faulted{false};
  /// A write transaction was abandoned after a fault: LMDB's state of the
  /// environment cannot be trusted to close, so it stays open (and registered,
  /// refusing writes) until the process ends.
  std::atomic<bool> writeAbandoned{false};
  /// The pages were checked (page_check.h) before this process's first write.
  std::atomic<bool> pagesVerified{false};
  std::mutex verifyMutex;
  int refCount = 0;                         ///< guarded by the registry's mutex
  EntryState state = EntryState::kOpening;  ///< guarded by the registry's mutex

  /// Held shared by every call that touches the map, exclusively to resize it.
  std::shared_mutex mapLock;

  /// Guards `handles`, `batchOwner` and `batchTxnOpen`.
  std::mutex handlesMutex;
  std::vector<FileHandle*> handles;
  FileHandle* batchOwner = nullptr;
  bool batchTxnOpen = false;  ///< the batch's write transaction is open

  /// The writer lock's part inside the process (any thread may release it).
  std::mutex writerMutex;
  std::condition_variable writerCv;
  bool writerHeld = false;
};

/// Files up to this size (16 MB unless set otherwise) have all their pages
/// checked when a process opens them; larger ones only their main database
/// (page_check.h). Tests set 0 to reach damage through reads. Returns the
/// previous value.
std::uint64_t SetOpenCheckLimit(std::uint64_t bytes);

/// Counters kept in the meta database.
struct Counters {
  std::uint32_t nextRecord = 1;
  std::uint64_t nextSequence = 1;
};

/// Smallest initial map of environments opened from now on (tests make it
/// small to exercise growth). Returns the previous value.
std::size_t SetInitialMapSize(std::size_t bytes);
/// Longest wait for the writer lock, in milliseconds. Returns the previous value.
int SetWriterWait(int milliseconds);
/// Number of map resizes (growth or adoption) done by this process.
int MapResizeCount();

/// Creates a new keyed file with a layout. Returns a library error number (0 ok).
[[nodiscard]] int CreateStore(const std::string& path, const FileLayout& layout,
                              std::string* message);

/// Opens or shares the environment of an existing file. Returns a library error
/// number (0 = ok, *entry set).
[[nodiscard]] int AcquireEnv(const std::string& path, EnvEntry** entry, std::string* message);
/// Drops one reference; the last one closes the environment.
void ReleaseEnv(EnvEntry* entry);
/// True when the entry belongs to this process (false in a child after fork).
bool OwnedHere(const EnvEntry& entry);

/// Takes and releases the writer lock of a file. Library error number: 0 taken,
/// 23 busy after the writer wait (with *message saying who holds it).
[[nodiscard]] int AcquireWriterLock(EnvEntry* entry, std::string* message);
void ReleaseWriterLock(EnvEntry* entry);

/// Maps an LMDB return code to a library error number.
int ErrorFromMdb(int rc);

/// Reads and writes the counters (LMDB return codes).
[[nodiscard]] int GetCounters(MDB_txn* txn, MDB_dbi meta, Counters* counters);
[[nodiscard]] int PutCounters(MDB_txn* txn, MDB_dbi meta, const Counters& counters);

/// True when a stored record is large enough for its sequence header and no
/// larger than the largest record (anything else is a damaged value).
inline bool StoredRecordSizeOk(const EnvEntry& entry, const MDB_val& value) {
  std::size_t header = 8u * static_cast<std::size_t>(entry.layout.dupKeyCount);
  return value.mv_size >= header && value.mv_size - header <= kKvMaxRecordLength;
}

/// Parts of a stored record (check StoredRecordSizeOk first).
inline std::string_view RecordBytes(const EnvEntry& entry, const MDB_val& value) {
  std::size_t header = 8u * static_cast<std::size_t>(entry.layout.dupKeyCount);
  if (value.mv_size < header) return {};
  return {static_cast<const char*>(value.mv_data) + header, value.mv_size - header};
}
std::uint64_t RecordSequence(const MDB_val& value, int slot);

/// Appends the 8-byte big-endian form of a sequence.
void AppendSequence(std::string* out, std::uint64_t sequence);

/// Resizes the map of an environment: grows it (adopt = false) or takes at
/// least the size the file's data needs now (adopt = true, after another
/// process grew it). The caller holds no lock on mapLock. Every scan of the
/// process on the file is suspended first.
[[nodiscard]] int ResizeMap(EnvEntry* entry, bool adopt);

}  // namespace rz::kv
