// The frame of every call on a file handle: finds the handle, holds the map of
// its environment shared for the call, records the error of a failed call,
// guards the call's map reads against faults (map_guard.h), and runs snapshots
// and write transactions with the writer lock, map growth and retry.
//
// Writes: LMDB changes a file's pages in memory before it writes them, and a
// damaged page can make it write outside its buffers. So before the first write
// of the process to a file, its pages are checked with bounds-checked reads
// (page_check.h); a damaged file then refuses writes with error 9. Files larger
// than kVerifyLimit are not checked (the check reads the whole file).
//
// Threads: LMDB binds a write transaction to the thread that began it, and a
// handle's calls may come from different threads. A single write runs its
// transaction within one call, on the caller's thread. A batch keeps its
// transaction open across calls: it belongs to the thread that opened it, and
// a batch call (write or end) from any other thread is refused with error 17,
// the transaction untouched.
#pragma once

#include <functional>
#include <shared_mutex>
#include <thread>

#include "kvlio/handles.h"
#include "kvlio/map_guard.h"

namespace rz::kv {

/// Returned by a write step when the map is full: the transaction is retried
/// after the map has grown.
inline constexpr int kNeedGrow = 1000;

/// Largest file whose pages are checked before the first write to it (256 MB).
inline constexpr long long kVerifyLimit = 256LL << 20;

/// Maps an LMDB code inside a write step (a full map asks for growth).
inline int WriteError(int rc) {
  return rc == MDB_MAP_FULL ? kNeedGrow : ErrorFromMdb(rc);
}

/// What a write step reports besides its error number.
struct StepResult {
  bool dirty = false;       ///< the step changed something: a later failure spoils a batch
  std::uint32_t recno = 0;  ///< record number the step wrote
};

/// One change, run in a write transaction: returns a library error number
/// (0 = keep) or kNeedGrow. It checks everything it can before its first change
/// and sets result->dirty then. It owns copies of all it reads, because a batch
/// runs its steps again on a new transaction after the map has grown.
using WriteStep = std::function<int(MDB_txn*, StepResult*)>;

/// An open batch: its write transaction, the thread that owns it, and the steps
/// done so far.
struct Batch {
  MDB_txn* txn = nullptr;
  std::thread::id owner;  ///< the thread that began the transaction
  std::vector<WriteStep> log;
};

class FileCall {
 public:
  /// Finds the handle; an unknown one, or one inherited from the parent
  /// process after fork(), leaves handle() null.
  explicit FileCall(int fh);
  ~FileCall();
  FileCall(const FileCall&) = delete;
  FileCall& operator=(const FileCall&) = delete;

  /// The handle, or null for an unknown one.
  FileHandle* handle() const { return handle_; }
  const FileLayout& layout() const { return handle_->entry->layout; }

  /// Records `error` as the handle's last error and returns -1.
  int Fail(int error) {
    handle_->lastError = error;
    return kKvFail;
  }

  /// Runs `body` (returning the call's result) under the fault guard of the
  /// file's map. A fault ends the scan and every transaction of this call and
  /// gives error 9 and `faultResult`.
  template <typename Body>
  int Guard(Body&& body, int faultResult = kKvFail);

  /// Gives the handle a fresh snapshot (a new read transaction). Library error
  /// number, 0 = ok.
  [[nodiscard]] int NewSnapshot();

  /// Begins a short read transaction of its own, ended by EndTempRead or at the
  /// end of the call, which leaves the handle's scan alone. Library error number.
  [[nodiscard]] int TempRead(MDB_txn** txn);
  void EndTempRead();
  /// A cursor on the short read transaction, closed with it (also after a fault).
  [[nodiscard]] int TempCursor(MDB_dbi dbi, MDB_cursor** cursor);
  void EndTempCursor();

  /// Runs `step` in one write transaction and commits it (or in the open batch).
  /// Library error number.
  [[nodiscard]] int Write(WriteStep step, StepResult* result);

  /// Opens and ends the handle's batch. Library error numbers.
  [[nodiscard]] int BeginBatch();
  [[nodiscard]] int EndBatch(bool commit);

 private:
  int Grow(bool adopt);
  int WriteInBatch(WriteStep step, StepResult* result);
  int BeginWrite(MDB_txn** txn);
  int BatchRestart();
  int BatchThread() const;
  void AbortBatch();
  int AbandonBatch();
  void OnFault();
  int Busy(int error, const std::string& message);
  int VerifyBeforeWrite();

  FileHandle* handle_ = nullptr;
  std::shared_lock<std::shared_mutex> lock_;
  MDB_txn* tempTxn_ = nullptr;
  MDB_cursor* tempCursor_ = nullptr;
  MDB_txn* writeTxn_ = nullptr;
  bool writerLocked_ = false;
};

template <typename Body>
int FileCall::Guard(Body&& body, int faultResult) {
  int result = 0;
  int fault = Guarded(1, [&] {
    result = body();
    return 0;
  });
  if (!fault) return result;
  OnFault();
  return faultResult;
}

/// Ends a handle's batch without keeping anything of it (KVK_close). From a
/// thread other than the batch's, LMDB cannot end the transaction: it is left
/// as it is, and the file stays locked for writing (busy) in this process.
void DropBatch(FileHandle* handle);

}  // namespace rz::kv
