// Snapshots, write transactions and batches of file calls, with the writer
// lock, map growth and the fault guard.
#include "kvlio/file_call.h"

#include <sys/stat.h>

#include <utility>

#include "kvlio/page_check.h"

namespace rz::kv {
namespace {

// Begins a write transaction on the calling thread (LMDB return code).
int BeginWriteTxn(EnvEntry* entry, MDB_txn** txn) {
  int rc = mdb_txn_begin(entry->env, nullptr, 0, txn);
  if (rc) *txn = nullptr;
  return rc;
}

int CommitError(int rc) {
  return rc == MDB_MAP_FULL ? kNeedGrow : ErrorFromMdb(rc);
}

}  // namespace

FileCall::FileCall(int fh) : handle_(FindFileHandle(fh)) {
  if (!handle_) return;
  if (!OwnedHere(*handle_->entry)) {
    // Inherited across fork(): the parent's environment is not ours to use.
    handle_->lastError = kKvErrBadHandle;
    handle_ = nullptr;
    return;
  }
  lock_ = std::shared_lock<std::shared_mutex>(handle_->entry->mapLock);
}

FileCall::~FileCall() {
  EndTempRead();
}

void FileCall::OnFault() {
  EnvEntry* entry = handle_->entry;
  entry->faulted.store(true);
  // What LMDB holds for this call is abandoned as it stands: the cursor and the
  // transactions are freed, the map is not read again by them.
  EndScan(handle_);
  EndTempRead();
  // A write transaction interrupted by a fault may have left LMDB's lists of
  // its pages half changed: ending it could free what it never allocated. It
  // is abandoned instead, with the writer lock: later writers of the file get
  // "busy" (other processes) or "damaged" (this one), never a hang.
  if (writeTxn_) entry->writeAbandoned.store(true);
  writeTxn_ = nullptr;
  writerLocked_ = false;
  handle_->lastError = kKvErrDamaged;
  SetEnvMessage(handle_->env, "'" + entry->path +
                                  "' is damaged: reading its pages failed (truncated or "
                                  "overwritten while open?)");
}

int FileCall::Busy(int error, const std::string& message) {
  SetEnvMessage(handle_->env, message);
  return error;
}

int FileCall::VerifyBeforeWrite() {
  EnvEntry* entry = handle_->entry;
  if (entry->pagesVerified.load()) return 0;
  std::lock_guard<std::mutex> lock(entry->verifyMutex);
  if (entry->pagesVerified.load()) return 0;
  struct stat st;
  if (::stat(entry->path.c_str(), &st) == 0 && st.st_size > kVerifyLimit) {
    entry->pagesVerified.store(true);
    return 0;
  }
  int problems = 0;
  std::string text;
  int error = CheckPages(entry->path, &problems, &text, 1);
  if (error) return error;
  if (problems) {
    entry->faulted.store(true);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    SetEnvMessage(handle_->env, "'" + entry->path + "' is damaged (" + text +
                                    "); writes are refused, see kvtool check");
    return kKvErrDamaged;
  }
  entry->pagesVerified.store(true);
  return 0;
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
  if (handle_->readTxn) {
    mdb_txn_abort(handle_->readTxn);
    handle_->readTxn = nullptr;
  }
  for (;;) {
    int rc = mdb_txn_begin(handle_->entry->env, nullptr, MDB_RDONLY, &handle_->readTxn);
    if (rc == 0) return 0;
    handle_->readTxn = nullptr;
    if (rc != MDB_MAP_RESIZED) return ErrorFromMdb(rc);
    // This handle holds no cursor or snapshot now, so the resize leaves it as it is.
    int error = Grow(true);
    if (error) return error;
  }
}

int FileCall::TempRead(MDB_txn** txn) {
  EndTempRead();
  for (;;) {
    int rc = mdb_txn_begin(handle_->entry->env, nullptr, MDB_RDONLY, &tempTxn_);
    if (rc == 0) {
      *txn = tempTxn_;
      return 0;
    }
    tempTxn_ = nullptr;
    if (rc != MDB_MAP_RESIZED) return ErrorFromMdb(rc);
    int error = Grow(true);
    if (error) return error;
  }
}

int FileCall::TempCursor(MDB_dbi dbi, MDB_cursor** cursor) {
  EndTempCursor();
  int rc = mdb_cursor_open(tempTxn_, dbi, &tempCursor_);
  if (rc) {
    tempCursor_ = nullptr;
    return rc;
  }
  *cursor = tempCursor_;
  return 0;
}

void FileCall::EndTempCursor() {
  if (tempCursor_) {
    mdb_cursor_close(tempCursor_);
    tempCursor_ = nullptr;
  }
}

void FileCall::EndTempRead() {
  EndTempCursor();
  if (tempTxn_) {
    mdb_txn_abort(tempTxn_);
    tempTxn_ = nullptr;
  }
}

int FileCall::BeginWrite(MDB_txn** txn) {
  for (;;) {
    int rc = BeginWriteTxn(handle_->entry, txn);
    if (rc == 0) return 0;
    if (rc != MDB_MAP_RESIZED) return ErrorFromMdb(rc);
    // Growth waits for every call of the process on the file: the writer lock
    // is let go meanwhile, since calls waiting for it hold the map shared.
    ReleaseWriterLock(handle_->entry);
    writerLocked_ = false;
    int error = Grow(true);
    if (error) return error;
    std::string message;
    if ((error = AcquireWriterLock(handle_->entry, &message)) != 0) return Busy(error, message);
    writerLocked_ = true;
  }
}

int FileCall::Write(WriteStep step, StepResult* result) {
  EnvEntry* entry = handle_->entry;
  if (handle_->readOnly) return kKvErrReadOnly;
  if (handle_->batch) return WriteInBatch(std::move(step), result);
  {
    std::lock_guard<std::mutex> guard(entry->handlesMutex);
    if (entry->batchOwner) return kKvErrBusy;
  }
  if (entry->readOnlyEnv) return kKvErrReadOnly;
  if (entry->faulted.load()) return kKvErrDamaged;
  std::string message;
  int error = AcquireWriterLock(entry, &message);
  if (error) return Busy(error, message);
  writerLocked_ = true;
  if ((error = VerifyBeforeWrite()) != 0) {
    ReleaseWriterLock(entry);
    writerLocked_ = false;
    return error;
  }
  for (;;) {
    *result = StepResult{};
    error = BeginWrite(&writeTxn_);
    if (error) break;
    error = step(writeTxn_, result);
    if (error == 0) {
      error = CommitError(mdb_txn_commit(writeTxn_));
    } else {
      mdb_txn_abort(writeTxn_);
    }
    writeTxn_ = nullptr;
    if (error != kNeedGrow) break;
    ReleaseWriterLock(entry);
    writerLocked_ = false;
    if ((error = Grow(false)) != 0) return error;
    if ((error = AcquireWriterLock(entry, &message)) != 0) return Busy(error, message);
    writerLocked_ = true;
  }
  if (writerLocked_) {
    ReleaseWriterLock(entry);
    writerLocked_ = false;
  }
  return error;
}

int FileCall::BatchThread() const {
  if (handle_->batch->owner == std::this_thread::get_id()) return 0;
  SetEnvMessage(handle_->env,
                "'" + handle_->entry->path + "': a batch is bound to the thread that began it");
  return kKvErrInvalidFunction;
}

namespace {

// Runs every step of the batch's log again (after the map grew).
int ReplayBatch(Batch& batch) {
  return Guarded(kKvErrDamaged, [&] {
    for (const WriteStep& done : batch.log) {
      StepResult ignored;
      if (int e = done(batch.txn, &ignored)) return e;
    }
    return 0;
  });
}

}  // namespace

int FileCall::WriteInBatch(WriteStep step, StepResult* result) {
  if (int error = BatchThread()) return error;
  Batch& batch = *handle_->batch;
  for (;;) {
    *result = StepResult{};
    int error = Guarded(kKvErrDamaged, [&] { return step(batch.txn, result); });
    if (error == 0) {
      batch.log.push_back(std::move(step));
      return 0;
    }
    if (error == kNeedGrow) {
      // The map cannot grow under an open transaction: the batch ends its
      // transaction, the map grows, and the steps done so far run again on a
      // new one. Nobody else wrote meanwhile (the batch holds the writer
      // lock), so they give the same results.
      if ((error = BatchRestart()) != 0) {
        if (error == kKvErrDamaged) return AbandonBatch();
        AbortBatch();
        return error;
      }
      continue;
    }
    if (error == kKvErrDamaged) return AbandonBatch();
    // A half-done change ends the batch: nothing of it is kept.
    if (result->dirty) AbortBatch();
    return error;
  }
}

int FileCall::BatchRestart() {
  Batch& batch = *handle_->batch;
  EnvEntry* entry = handle_->entry;
  mdb_txn_abort(batch.txn);
  batch.txn = nullptr;
  {
    std::lock_guard<std::mutex> guard(entry->handlesMutex);
    entry->batchTxnOpen = false;
  }
  if (int error = Grow(false)) return error;
  if (int rc = BeginWriteTxn(entry, &batch.txn)) return ErrorFromMdb(rc);
  {
    std::lock_guard<std::mutex> guard(entry->handlesMutex);
    entry->batchTxnOpen = true;
  }
  int error = ReplayBatch(batch);
  if (error == kNeedGrow) return BatchRestart();
  return error;
}

int FileCall::BeginBatch() {
  EnvEntry* entry = handle_->entry;
  if (handle_->batch) return kKvErrInvalidFunction;
  if (handle_->readOnly || entry->readOnlyEnv) return kKvErrReadOnly;
  if (entry->faulted.load()) return kKvErrDamaged;
  {
    std::lock_guard<std::mutex> guard(entry->handlesMutex);
    if (entry->batchOwner) return kKvErrBusy;
    entry->batchOwner = handle_;
  }
  auto unclaim = [&](int error) {
    std::lock_guard<std::mutex> guard(entry->handlesMutex);
    entry->batchOwner = nullptr;
    return error;
  };
  std::string message;
  int error = AcquireWriterLock(entry, &message);
  if (error) return unclaim(Busy(error, message));
  if ((error = VerifyBeforeWrite()) != 0) {
    ReleaseWriterLock(entry);
    return unclaim(error);
  }
  auto batch = std::make_unique<Batch>();
  batch->owner = std::this_thread::get_id();
  for (;;) {
    int rc = BeginWriteTxn(entry, &batch->txn);
    if (rc == 0) break;
    ReleaseWriterLock(entry);
    if (rc != MDB_MAP_RESIZED) return unclaim(ErrorFromMdb(rc));
    if ((error = Grow(true)) != 0) return unclaim(error);
    if ((error = AcquireWriterLock(entry, &message)) != 0) return unclaim(Busy(error, message));
  }
  {
    std::lock_guard<std::mutex> guard(entry->handlesMutex);
    entry->batchTxnOpen = true;
  }
  handle_->batch = std::move(batch);
  return 0;
}

int FileCall::EndBatch(bool commit) {
  if (!handle_->batch) return kKvErrInvalidFunction;
  if (int error = BatchThread()) return error;
  if (!commit) {
    AbortBatch();
    return 0;
  }
  Batch& batch = *handle_->batch;
  for (;;) {
    int error = CommitError(mdb_txn_commit(batch.txn));
    batch.txn = nullptr;
    if (error != kNeedGrow) {
      AbortBatch();  // the transaction is gone: this only ends the batch
      return error;
    }
    // Committing found the map full: grow, do the steps again, commit again.
    if ((error = BatchRestart()) != 0) {
      if (error == kKvErrDamaged) return AbandonBatch();
      AbortBatch();
      return error;
    }
  }
}

int FileCall::AbandonBatch() {
  // As after a fault in a single write (OnFault): the transaction and the
  // writer lock are abandoned, not ended.
  EnvEntry* entry = handle_->entry;
  entry->faulted.store(true);
  entry->writeAbandoned.store(true);
  handle_->batch->txn = nullptr;
  handle_->batch.reset();
  std::lock_guard<std::mutex> guard(entry->handlesMutex);
  entry->batchOwner = nullptr;
  return kKvErrDamaged;
}

void FileCall::AbortBatch() {
  DropBatch(handle_);
}

void DropBatch(FileHandle* handle) {
  if (!handle->batch) return;
  Batch& batch = *handle->batch;
  if (batch.txn && batch.owner != std::this_thread::get_id()) {
    // LMDB cannot end another thread's write transaction; it stays open.
    (void)handle->batch.release();
    return;
  }
  if (batch.txn) mdb_txn_abort(batch.txn);
  handle->batch.reset();
  EnvEntry* entry = handle->entry;
  {
    std::lock_guard<std::mutex> guard(entry->handlesMutex);
    entry->batchOwner = nullptr;
    entry->batchTxnOpen = false;
  }
  ReleaseWriterLock(entry);
}

}  // namespace rz::kv
