// Snapshots and write transactions of file calls, with map growth.
#include "kvlio/file_call.h"

namespace rz::kv {

FileCall::FileCall(int fh) : handle_(FindFileHandle(fh)) {
  if (handle_) lock_ = std::shared_lock<std::shared_mutex>(handle_->entry->mapLock);
}

int FileCall::Grow(bool adopt) {
  lock_.unlock();
  int error = ResizeMap(handle_->entry, adopt);
  lock_.lock();
  return error;
}

int FileCall::NewSnapshot() {
  if (handle_->cursor) {
    mdb_cursor_close(handle_->cursor);
    handle_->cursor = nullptr;
  }
  if (handle_->readActive) {
    mdb_txn_reset(handle_->readTxn);
    handle_->readActive = false;
  }
  for (;;) {
    int rc;
    if (handle_->readTxn) {
      rc = mdb_txn_renew(handle_->readTxn);
    } else {
      rc = mdb_txn_begin(handle_->entry->env, nullptr, MDB_RDONLY, &handle_->readTxn);
      if (rc) handle_->readTxn = nullptr;
    }
    if (rc == 0) {
      handle_->readActive = true;
      return 0;
    }
    if (rc != MDB_MAP_RESIZED) return ErrorFromMdb(rc);
    if (handle_->readTxn) {
      mdb_txn_abort(handle_->readTxn);
      handle_->readTxn = nullptr;
    }
    // This handle holds no cursor or snapshot now, so the resize leaves it as it is.
    int error = Grow(true);
    if (error) return error;
  }
}

int FileCall::TempRead(MDB_txn** txn) {
  for (;;) {
    int rc = mdb_txn_begin(handle_->entry->env, nullptr, MDB_RDONLY, txn);
    if (rc == 0) return 0;
    if (rc != MDB_MAP_RESIZED) return ErrorFromMdb(rc);
    int error = Grow(true);
    if (error) return error;
  }
}

int FileCall::BeginWrite(MDB_txn** txn) {
  {
    std::lock_guard<std::mutex> guard(handle_->entry->handlesMutex);
    if (handle_->entry->batchOwner && handle_->entry->batchOwner != handle_) return kKvErrBusy;
  }
  if (handle_->entry->readOnlyEnv) return kKvErrReadOnly;
  for (;;) {
    int rc = mdb_txn_begin(handle_->entry->env, nullptr, 0, txn);
    if (rc == 0) return 0;
    if (rc != MDB_MAP_RESIZED) return ErrorFromMdb(rc);
    int error = Grow(true);
    if (error) return error;
  }
}

int FileCall::BeginBatch() {
  if (handle_->batchTxn) return kKvErrInvalidFunction;
  if (handle_->readOnly) return kKvErrReadOnly;
  {
    std::lock_guard<std::mutex> guard(handle_->entry->handlesMutex);
    if (handle_->entry->batchOwner) return kKvErrBusy;
    handle_->entry->batchOwner = handle_;
  }
  MDB_txn* txn = nullptr;
  int error = BeginWrite(&txn);
  if (error) {
    std::lock_guard<std::mutex> guard(handle_->entry->handlesMutex);
    handle_->entry->batchOwner = nullptr;
    return error;
  }
  handle_->batchTxn = txn;
  return 0;
}

int FileCall::EndBatch(bool commit) {
  if (!handle_->batchTxn) return kKvErrInvalidFunction;
  if (!commit) {
    AbortBatch();
    return 0;
  }
  int rc = mdb_txn_commit(handle_->batchTxn);
  handle_->batchTxn = nullptr;
  {
    std::lock_guard<std::mutex> guard(handle_->entry->handlesMutex);
    handle_->entry->batchOwner = nullptr;
  }
  return ErrorFromMdb(rc);
}

void FileCall::AbortBatch() {
  mdb_txn_abort(handle_->batchTxn);
  handle_->batchTxn = nullptr;
  std::lock_guard<std::mutex> guard(handle_->entry->handlesMutex);
  handle_->entry->batchOwner = nullptr;
}

int FileCall::Commit(MDB_txn* txn) {
  int rc = mdb_txn_commit(txn);
  if (rc == MDB_MAP_FULL) return kNeedGrow;
  return ErrorFromMdb(rc);
}

}  // namespace rz::kv
