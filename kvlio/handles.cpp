// Handle tables of the library and the scan bookkeeping shared by reads and
// map growth.
#include "kvlio/handles.h"

#include <cstring>
#include <unordered_map>

#include "kvlio/file_call.h"

namespace rz::kv {
namespace {

// Ids start at 1 and only grow, so a freed id is never handed out again; the mutex guards both
// nextId and items.
template <typename T>
struct Table {
  std::mutex mutex;
  int nextId = 1;
  std::unordered_map<int, T> items;
};

Table<std::shared_ptr<EnvState>>& Envs() {
  // Allocated and never deleted, so no destructor runs at exit and the table stays usable during
  // other static destruction.
  static auto* table = new Table<std::shared_ptr<EnvState>>;
  return *table;
}
Table<std::shared_ptr<LogonState>>& Logons() {
  static auto* table = new Table<std::shared_ptr<LogonState>>;
  return *table;
}
Table<std::unique_ptr<FileHandle>>& Files() {
  static auto* table = new Table<std::unique_ptr<FileHandle>>;
  return *table;
}

std::shared_ptr<EnvState> DefaultEnv() {
  // Env id 0 maps to this state, which is not in the table, so FreeEnv(0) finds nothing and
  // returns false.
  static auto* env = new std::shared_ptr<EnvState>(std::make_shared<EnvState>());
  return *env;
}

}  // namespace

int EnvState::IntMode(int mode) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = intModes.find(mode);
  // A mode never set reads as 0; TextMode gives an empty string in the same case.
  return it == intModes.end() ? 0 : it->second;
}

std::string EnvState::TextMode(int mode) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = textModes.find(mode);
  return it == textModes.end() ? std::string() : it->second;
}

void EnvState::SetMessage(std::string text) {
  std::lock_guard<std::mutex> lock(mutex);
  lastMessage = std::move(text);
}

int NewEnv() {
  auto& t = Envs();
  std::lock_guard<std::mutex> lock(t.mutex);
  int id = t.nextId++;
  t.items.emplace(id, std::make_shared<EnvState>());
  return id;
}

// Returns shared ownership, so a caller keeps the state alive even after FreeEnv removes it from
// the table.
std::shared_ptr<EnvState> FindEnv(int env) {
  if (env == 0) return DefaultEnv();
  auto& t = Envs();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.items.find(env);
  return it == t.items.end() ? nullptr : it->second;
}

// The env lock is released before the logon lock is taken, so the two mutexes are never held at
// once; logons of the freed env are dropped with it.
bool FreeEnv(int env) {
  {
    auto& t = Envs();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.items.erase(env) == 0) return false;
  }
  auto& l = Logons();
  std::lock_guard<std::mutex> lock(l.mutex);
  for (auto it = l.items.begin(); it != l.items.end();) {
    if (it->second->env == env)
      it = l.items.erase(it);
    else
      ++it;
  }
  return true;
}

void SetEnvMessage(int env, std::string text) {
  auto state = FindEnv(env);
  // An unknown env falls back to the default one, so the message is never lost.
  if (!state) state = DefaultEnv();
  state->SetMessage(std::move(text));
}

int NewLogon(int env, std::string directory) {
  auto& t = Logons();
  std::lock_guard<std::mutex> lock(t.mutex);
  int id = t.nextId++;
  auto logon = std::make_shared<LogonState>();
  logon->env = env;
  logon->directory = std::move(directory);
  t.items.emplace(id, std::move(logon));
  return id;
}

std::shared_ptr<LogonState> FindLogon(int hLogon) {
  auto& t = Logons();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.items.find(hLogon);
  return it == t.items.end() ? nullptr : it->second;
}

bool FreeLogon(int hLogon) {
  auto& t = Logons();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.items.erase(hLogon) != 0;
}

int AddFileHandle(std::unique_ptr<FileHandle> handle) {
  auto& t = Files();
  std::lock_guard<std::mutex> lock(t.mutex);
  int id = t.nextId++;
  // The handle learns its own id before it goes into the table.
  handle->id = id;
  t.items.emplace(id, std::move(handle));
  return id;
}

FileHandle* FindFileHandle(int fh) {
  auto& t = Files();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.items.find(fh);
  // The raw pointer is used after the lock is released; it stays valid only until TakeFileHandle
  // removes the handle and its new owner destroys it.
  return it == t.items.end() ? nullptr : it->second.get();
}

std::unique_ptr<FileHandle> TakeFileHandle(int fh) {
  auto& t = Files();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.items.find(fh);
  if (it == t.items.end()) return nullptr;
  // Ownership moves out to the caller, who decides when the handle is destroyed.
  std::unique_ptr<FileHandle> handle = std::move(it->second);
  t.items.erase(it);
  return handle;
}

FileHandle::FileHandle() = default;
FileHandle::~FileHandle() = default;

namespace {

void EndSnapshot(FileHandle* handle) {
  if (handle->readTxn) {
    // Aborting is how a read transaction ends here; the pointer is cleared so a second call does
    // nothing.
    mdb_txn_abort(handle->readTxn);
    handle->readTxn = nullptr;
  }
}

}  // namespace

// For a pending or delivered scan the current key is saved in resumeKey before the cursor closes;
// with no current record the scan becomes kEnd. Then the read snapshot is dropped.
void SuspendScan(FileHandle* handle) {
  if (handle->cursor) {
    if (handle->state == ScanState::kPending || handle->state == ScanState::kDelivered) {
      MDB_val key, value;
      // key.mv_data points into the map and stays valid only while the read transaction lives, so
      // it is copied before EndSnapshot.
      if (mdb_cursor_get(handle->cursor, &key, &value, MDB_GET_CURRENT) == 0) {
        // Sized first, copied after: a fault in the copy leaves it whole.
        handle->resumeKey.resize(key.mv_size);
        std::memcpy(handle->resumeKey.data(), key.mv_data, key.mv_size);
      } else
        handle->state = ScanState::kEnd;
    }
    mdb_cursor_close(handle->cursor);
    handle->cursor = nullptr;
  }
  EndSnapshot(handle);
}

void EndScan(FileHandle* handle) {
  if (handle->cursor) {
    mdb_cursor_close(handle->cursor);
    handle->cursor = nullptr;
  }
  EndSnapshot(handle);
  // Unlike SuspendScan, this drops every trace of the scan: state, scanKey of −1, resumeKey and
  // scanPosition.
  handle->state = ScanState::kNone;
  handle->scanKey = -1;
  handle->resumeKey.clear();
  handle->scanPosition.clear();
}

void ReleaseTransactions(FileHandle* handle) {
  // Ending the scan releases both the cursor and the read transaction.
  EndScan(handle);
}

}  // namespace rz::kv
