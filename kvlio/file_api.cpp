// Creating, opening, closing and describing keyed files.
#include <cstring>

#include "kvlio/file_call.h"
#include "kvlio/kvlio.h"
#include "kvlio/paths.h"

using namespace rz::kv;

namespace {

// Stores the error in the caller's 16-bit slot when there is one and returns kKvFail, so callers
// can return it directly.
int SetError(std::uint16_t* out, int error) {
  if (out) *out = static_cast<std::uint16_t>(error);
  return kKvFail;
}

}  // namespace

int KVK_CreateExt(int env, const char* path, const char* password, int passwordLength,
                  const KvFileInfo* info, const KvKeyDesc* keys, const KvSegmentDesc* segments,
                  std::uint16_t* error) {
  // Cleared first so that a successful create leaves 0 in the slot.
  if (error) *error = 0;
  if (!path || !*path || !info) {
    SetEnvMessage(env, "create: path or description missing");
    return SetError(error, kKvErrNotEnoughInfo);
  }
  std::string name = SubstitutePath(env, path);
  // The remote check runs on the name after substitution, not on the path as given.
  if (IsRemotePath(name)) {
    SetEnvMessage(env, "create: files on a file server are not reachable");
    return SetError(error, kKvErrNetwork);
  }
  FileLayout layout;
  int code = 0;
  std::string message;
  // The description blocks are checked and turned into a layout here; a bad one reports its own
  // error code and message.
  if (!LayoutFromBlocks(*info, keys, segments, &layout, &code, &message)) {
    SetEnvMessage(env, "create '" + name + "': " + message);
    return SetError(error, code);
  }
  // The password becomes part of the layout before the file is created.
  SetPassword(&layout, password, passwordLength);
  code = CreateStore(name, layout, &message);
  if (code) {
    SetEnvMessage(env, message);
    return SetError(error, code);
  }
  return 0;
}

int KVK_OpenExt(int env, const char* path, const char* password, int passwordLength, int flags,
                std::uint16_t* error) {
  if (error) *error = 0;
  auto state = FindEnv(env);
  if (!state) return SetError(error, kKvErrBadHandle);
  if (!path || !*path) return SetError(error, kKvErrNotEnoughInfo);
  std::string name = SubstitutePath(env, path);
  if (IsRemotePath(name)) {
    state->SetMessage("open '" + name + "': the file server is not reachable");
    return SetError(error, kKvErrNetwork);
  }
  EnvEntry* entry = nullptr;
  std::string message;
  int code = AcquireEnv(name, &entry, &message);
  if (code) {
    state->SetMessage(message);
    return SetError(error, code);
  }
  // Each successful AcquireEnv is matched by one ReleaseEnv: here when the password is wrong,
  // otherwise in KVK_close.
  if (!PasswordMatches(entry->layout, password, passwordLength)) {
    ReleaseEnv(entry);
    state->SetMessage("open '" + name + "': password incorrect");
    return SetError(error, kKvErrPassword);
  }
  auto handle = std::make_unique<FileHandle>();
  handle->env = env;
  handle->entry = entry;
  // Read-only if any one holds: the open flag, the environment's read-only mode set to exactly 1,
  // or the entry itself opened read-only.
  handle->readOnly =
      (flags & kKvOpenReadOnly) != 0 || state->IntMode(kKvModeReadOnly) == 1 || entry->readOnlyEnv;
  FileHandle* raw = handle.get();
  {
    // The handle is listed on the entry before its number is handed out; KVK_close removes it
    // again.
    std::lock_guard<std::mutex> lock(entry->handlesMutex);
    entry->handles.push_back(raw);
  }
  return AddFileHandle(std::move(handle));
}

int KVK_close(int fh) {
  std::unique_ptr<FileHandle> handle = TakeFileHandle(fh);
  if (!handle) return kKvFail;
  EnvEntry* entry = handle->entry;
  if (!OwnedHere(*entry)) {
    // Inherited across fork(): the parent's transactions and environment are
    // left alone (freeing them here would disturb the parent's reader slots).
    (void)handle->batch.release();
    handle->cursor = nullptr;
    handle->readTxn = nullptr;
    return 0;
  }
  {
    // The batch is dropped and the handle unlisted before its transactions are released, and
    // ReleaseEnv comes last so the entry stays alive while these steps use it.
    std::shared_lock<std::shared_mutex> lock(entry->mapLock);
    DropBatch(handle.get());
  }
  {
    std::lock_guard<std::mutex> lock(entry->handlesMutex);
    std::erase(entry->handles, handle.get());
  }
  {
    std::shared_lock<std::shared_mutex> lock(entry->mapLock);
    ReleaseTransactions(handle.get());
  }
  ReleaseEnv(entry);
  return 0;
}

int KVDescribeFile(int fh, KvFileInfo* info) {
  FileCall call(fh);
  if (!call.handle() || !info) return 0;
  // The layout is filled in before any transaction; only the two counts need a read, and a fault
  // during it returns 0.
  DescribeLayout(call.layout(), info);
  return call.Guard(
      [&] {
        MDB_txn* txn = nullptr;
        int error = call.TempRead(&txn);
        if (error) {
          call.Fail(error);
          return 0;
        }
        MDB_stat stat;
        Counters counters;
        int rc = mdb_stat(txn, call.handle()->entry->recordsDbi, &stat);
        if (rc == 0) rc = GetCounters(txn, call.handle()->entry->metaDbi, &counters);
        call.EndTempRead();
        if (rc) {
          call.Fail(ErrorFromMdb(rc));
          return 0;
        }
        // The LMDB entry count is cut to 32 bits.
        info->recordCount = static_cast<std::uint32_t>(stat.ms_entries);
        info->nextRecord = counters.nextRecord;
        return 1;
      },
      0);
}

int KVDescribeIndex(int fh, int, int* keyCount, int* segmentCount, KvKeyDesc* keys,
                    KvSegmentDesc* segments) {
  FileCall call(fh);
  if (!call.handle() || !keyCount || !segmentCount) return 0;
  const FileLayout& layout = call.layout();
  // Null arrays mean count only; on entry *keyCount and *segmentCount give the room, on exit the
  // totals. For example, two keys with 3 and 1 segments and room for 1 key and 2 segments fill
  // keys[0] and segments[0..1], then report 2 and 4.
  int keyRoom = keys ? *keyCount : 0;
  int segRoom = segments ? *segmentCount : 0;
  int seg = 0;
  for (int k = 0; k < static_cast<int>(layout.keys.size()); ++k) {
    // `seg` is the key's first segment in the numbering that runs across all keys.
    if (k < keyRoom) DescribeKey(layout, k, seg, &keys[k]);
    for (const auto& s : layout.keys[k].segments) {
      if (seg < segRoom) DescribeSegment(s, &segments[seg]);
      ++seg;
    }
  }
  *keyCount = static_cast<int>(layout.keys.size());
  *segmentCount = seg;
  return 1;
}
