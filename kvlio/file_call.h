// The frame of every call on a file handle: finds the handle, holds the map of
// its environment shared for the call, records the error of a failed call, and
// runs snapshots and write transactions with map growth and retry.
#pragma once

#include <shared_mutex>

#include "kvlio/handles.h"

namespace rz::kv {

/// Returned by a write step when the map is full: the transaction is retried
/// after the map has grown.
inline constexpr int kNeedGrow = 1000;

/// Maps an LMDB code inside a write step (a full map asks for growth).
inline int WriteError(int rc) {
  return rc == MDB_MAP_FULL ? kNeedGrow : ErrorFromMdb(rc);
}

class FileCall {
 public:
  explicit FileCall(int fh);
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

  /// Gives the handle a fresh snapshot (its read transaction renewed). Library
  /// error number, 0 = ok.
  int NewSnapshot();

  /// Begins a short read transaction of its own (aborted by the caller), which
  /// leaves the handle's scan alone. Library error number, 0 = ok.
  int TempRead(MDB_txn** txn);

  /// Runs `step(txn)` in one write transaction and commits it (or in the open
  /// batch). A step returns a library error number (0 = commit) or kNeedGrow; it
  /// checks everything it can before its first change and calls MarkDirty()
  /// then, so that a failure after that point ends an open batch.
  template <typename Step>
  int Write(Step&& step);
  void MarkDirty() { dirty_ = true; }

  /// Opens and ends the handle's batch transaction. Library error numbers.
  int BeginBatch();
  int EndBatch(bool commit);

 private:
  int BeginWrite(MDB_txn** txn);
  int Commit(MDB_txn* txn);
  int Grow(bool adopt);

  void AbortBatch();

  FileHandle* handle_ = nullptr;
  bool dirty_ = false;
  std::shared_lock<std::shared_mutex> lock_;
};

template <typename Step>
int FileCall::Write(Step&& step) {
  if (handle_->readOnly) return kKvErrReadOnly;
  if (handle_->batchTxn) {
    dirty_ = false;
    int error = step(handle_->batchTxn);
    if (error == kNeedGrow || (error && dirty_)) {
      // A half-done change (or a full map, which cannot grow under an open
      // transaction) ends the batch: nothing of it is kept.
      AbortBatch();
      return error == kNeedGrow ? kKvErrTableSize : error;
    }
    return error;
  }
  for (;;) {
    dirty_ = false;
    MDB_txn* txn = nullptr;
    int error = BeginWrite(&txn);
    if (error) return error;
    error = step(txn);
    if (error == 0) {
      error = Commit(txn);
    } else {
      mdb_txn_abort(txn);
    }
    if (error != kNeedGrow) return error;
    if ((error = Grow(false)) != 0) return error;
  }
}

}  // namespace rz::kv
