// The process-wide registry of open LMDB environments, the creation of new
// keyed files, and map growth.
#include "kvlio/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "kvlio/handles.h"

namespace rz::kv {
namespace {

constexpr const char* kMetaDb = "kv.meta";
constexpr const char* kRecordsDb = "kv.records";
constexpr const char* kLayoutKey = "layout";
constexpr const char* kCountersKey = "counters";
constexpr unsigned kMaxReaders = 1024;
constexpr std::size_t kMinGrowth = std::size_t{64} << 20;

// Large enough that a map rarely grows: address space is reserved, not memory.
std::atomic<std::size_t> gInitialMapSize{sizeof(void*) == 8 ? std::size_t{64} << 30
                                                            : std::size_t{512} << 20};

std::atomic<int> gResizes{0};

std::mutex gRegistryMutex;
std::unordered_map<std::string, std::unique_ptr<EnvEntry>>& Registry() {
  static auto* registry = new std::unordered_map<std::string, std::unique_ptr<EnvEntry>>;
  return *registry;
}

std::string KeyDbName(int key) {
  return "kv.key" + std::to_string(key);
}

MDB_val Val(const void* data, std::size_t size) {
  return MDB_val{size, const_cast<void*>(data)};
}

std::string LockPath(const std::string& path) {
  return path + "-lock";
}

// Opens an environment handle on a file (not registered).
int OpenEnvHandle(const std::string& path, unsigned flags, std::size_t fileSize, MDB_env** out) {
  MDB_env* env = nullptr;
  int rc = mdb_env_create(&env);
  if (rc) return rc;
  std::size_t mapSize = std::max(gInitialMapSize.load(), fileSize + fileSize / 2);
  if ((rc = mdb_env_set_maxdbs(env, kKvMaxKeys + 4)) ||
      (rc = mdb_env_set_maxreaders(env, kMaxReaders)) || (rc = mdb_env_set_mapsize(env, mapSize)) ||
      (rc = mdb_env_open(env, path.c_str(), flags | MDB_NOSUBDIR | MDB_NOTLS, 0644))) {
    mdb_env_close(env);
    return rc;
  }
  *out = env;
  return 0;
}

}  // namespace

std::size_t SetInitialMapSize(std::size_t bytes) {
  return gInitialMapSize.exchange(bytes);
}

int MapResizeCount() {
  return gResizes.load();
}

int ErrorFromMdb(int rc) {
  switch (rc) {
    case 0:
      return 0;
    case MDB_MAP_FULL:
      return kKvErrTableSize;
    case MDB_READERS_FULL:
      return kKvErrBusy;
    case MDB_KEYEXIST:
      return kKvErrDuplicateKey;
    case MDB_NOTFOUND:
      return kKvErrNoRecord;
    case MDB_CORRUPTED:
    case MDB_PAGE_NOTFOUND:
      return kKvErrHeader;
    case MDB_INVALID:
      return kKvErrNotKeyed;
    case MDB_VERSION_MISMATCH:
      return kKvErrVersion;
    case ENOMEM:
      return kKvErrMemory;
    case EACCES:
    case EPERM:
    case EROFS:
      return kKvErrCannotOpen;
    case ENOENT:
      return kKvErrNoFile;
    case EBUSY:
    case EAGAIN:
      return kKvErrBusy;
    case ENOSPC:
    case EIO:
      return kKvErrWriteFailed;
    default:
      return kKvErrUnknown;
  }
}

int GetCounters(MDB_txn* txn, MDB_dbi meta, Counters* counters) {
  MDB_val key = Val(kCountersKey, std::strlen(kCountersKey)), value;
  int rc = mdb_get(txn, meta, &key, &value);
  if (rc) return rc == MDB_NOTFOUND ? MDB_CORRUPTED : rc;
  if (value.mv_size != 12) return MDB_CORRUPTED;
  const auto* p = static_cast<const unsigned char*>(value.mv_data);
  std::uint32_t next = 0;
  std::uint64_t seq = 0;
  for (int i = 0; i < 4; ++i) next = (next << 8) | p[i];
  for (int i = 4; i < 12; ++i) seq = (seq << 8) | p[i];
  counters->nextRecord = next;
  counters->nextSequence = seq;
  return 0;
}

int PutCounters(MDB_txn* txn, MDB_dbi meta, const Counters& counters) {
  unsigned char buf[12];
  for (int i = 0; i < 4; ++i) buf[i] = (counters.nextRecord >> (8 * (3 - i))) & 0xFF;
  for (int i = 0; i < 8; ++i) buf[4 + i] = (counters.nextSequence >> (8 * (7 - i))) & 0xFF;
  MDB_val key = Val(kCountersKey, std::strlen(kCountersKey)), value = Val(buf, sizeof buf);
  return mdb_put(txn, meta, &key, &value, 0);
}

std::uint64_t RecordSequence(const MDB_val& value, int slot) {
  const auto* p = static_cast<const unsigned char*>(value.mv_data) + 8 * slot;
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void AppendSequence(std::string* out, std::uint64_t sequence) {
  for (int i = 7; i >= 0; --i) out->push_back(static_cast<char>((sequence >> (8 * i)) & 0xFF));
}

int CreateStore(const std::string& path, const FileLayout& layout, std::string* message) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  // Claim the name first so that two creators cannot both succeed.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    *message = "cannot create '" + path + "': " + std::strerror(err);
    return err == EEXIST ? kKvErrWriteFailed : ErrorFromMdb(err);
  }
  ::close(fd);
  ::unlink(LockPath(path).c_str());
  auto failed = [&](int rc, const char* what) {
    *message = std::string(what) + " '" + path + "': " + mdb_strerror(rc);
    ::unlink(path.c_str());
    ::unlink(LockPath(path).c_str());
    return ErrorFromMdb(rc);
  };
  MDB_env* env = nullptr;
  int rc = OpenEnvHandle(path, 0, 0, &env);
  if (rc) return failed(rc, "cannot open new file");
  MDB_txn* txn = nullptr;
  rc = mdb_txn_begin(env, nullptr, 0, &txn);
  if (rc) {
    mdb_env_close(env);
    return failed(rc, "cannot write new file");
  }
  MDB_dbi meta, records, index;
  std::string layoutValue = EncodeLayout(layout);
  MDB_val key = Val(kLayoutKey, std::strlen(kLayoutKey)),
          value = Val(layoutValue.data(), layoutValue.size());
  rc = mdb_dbi_open(txn, kMetaDb, MDB_CREATE, &meta);
  if (!rc) rc = mdb_dbi_open(txn, kRecordsDb, MDB_CREATE | MDB_INTEGERKEY, &records);
  for (std::size_t k = 0; !rc && k < layout.keys.size(); ++k)
    rc = mdb_dbi_open(txn, KeyDbName(static_cast<int>(k)).c_str(), MDB_CREATE, &index);
  if (!rc) rc = mdb_put(txn, meta, &key, &value, 0);
  if (!rc) rc = PutCounters(txn, meta, Counters{});
  if (rc) {
    mdb_txn_abort(txn);
    mdb_env_close(env);
    return failed(rc, "cannot write new file");
  }
  rc = mdb_txn_commit(txn);
  mdb_env_close(env);
  if (rc) return failed(rc, "cannot commit new file");
  return 0;
}

int AcquireEnv(const std::string& path, EnvEntry** out, std::string* message) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) {
    int err = errno;
    *message = "cannot open '" + path + "': " + std::strerror(err);
    return err == ENOENT || err == ENOTDIR ? kKvErrNoFile : kKvErrCannotOpen;
  }
  std::string canonical(resolved);
  struct stat st;
  if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
    *message = "'" + path + "' is not a keyed file";
    return kKvErrNotKeyed;
  }
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  auto& registry = Registry();
  auto found = registry.find(canonical);
  if (found != registry.end()) {
    // Readers of processes that died since the environment was opened.
    int dead = 0;
    mdb_reader_check(found->second->env, &dead);
    ++found->second->refCount;
    *out = found->second.get();
    return 0;
  }
  auto entry = std::make_unique<EnvEntry>();
  entry->path = canonical;
  entry->readOnlyEnv = ::access(resolved, W_OK) != 0;
  int rc = OpenEnvHandle(canonical, entry->readOnlyEnv ? MDB_RDONLY : 0,
                         static_cast<std::size_t>(st.st_size), &entry->env);
  if (rc) {
    *message = "cannot open '" + path + "': " + mdb_strerror(rc);
    return rc == MDB_INVALID || rc == EINVAL ? kKvErrNotKeyed : ErrorFromMdb(rc);
  }
  int dead = 0;
  mdb_reader_check(entry->env, &dead);
  MDB_txn* txn = nullptr;
  rc = mdb_txn_begin(entry->env, nullptr, MDB_RDONLY, &txn);
  int error = 0;
  if (rc) {
    error = ErrorFromMdb(rc);
    *message = "cannot read '" + path + "': " + mdb_strerror(rc);
  } else {
    rc = mdb_dbi_open(txn, kMetaDb, 0, &entry->metaDbi);
    MDB_val key = Val(kLayoutKey, std::strlen(kLayoutKey)), value;
    if (rc == 0) rc = mdb_get(txn, entry->metaDbi, &key, &value);
    if (rc) {
      error = rc == MDB_NOTFOUND ? kKvErrNotKeyed : ErrorFromMdb(rc);
      *message = "'" + path + "' is not a keyed file";
    } else if (!DecodeLayout(value.mv_data, value.mv_size, &entry->layout)) {
      error = kKvErrHeader;
      *message = "'" + path + "': the file description is damaged or of another version";
    } else {
      rc = mdb_dbi_open(txn, kRecordsDb, MDB_INTEGERKEY, &entry->recordsDbi);
      for (std::size_t k = 0; !rc && k < entry->layout.keys.size(); ++k) {
        MDB_dbi dbi;
        rc = mdb_dbi_open(txn, KeyDbName(static_cast<int>(k)).c_str(), 0, &dbi);
        entry->keyDbis.push_back(dbi);
      }
      if (rc) {
        error = kKvErrHeader;
        *message = "'" + path + "': an index is missing";
      }
    }
    if (error) {
      mdb_txn_abort(txn);
    } else if ((rc = mdb_txn_commit(txn)) != 0) {
      error = ErrorFromMdb(rc);
      *message = "cannot read '" + path + "': " + mdb_strerror(rc);
    }
  }
  if (error) {
    mdb_env_close(entry->env);
    return error;
  }
  entry->refCount = 1;
  *out = entry.get();
  registry.emplace(canonical, std::move(entry));
  return 0;
}

void ReleaseEnv(EnvEntry* entry) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  if (--entry->refCount > 0) return;
  mdb_env_close(entry->env);
  Registry().erase(entry->path);
}

int ResizeMap(EnvEntry* entry, bool adopt) {
  std::unique_lock<std::shared_mutex> exclusive(entry->mapLock);
  {
    std::lock_guard<std::mutex> lock(entry->handlesMutex);
    // An open batch is a write transaction: LMDB cannot remap under it.
    if (entry->batchOwner && entry->batchOwner->batchTxn) return kKvErrTableSize;
    for (FileHandle* handle : entry->handles) SuspendScan(handle);
  }
  int rc;
  if (adopt) {
    rc = mdb_env_set_mapsize(entry->env, 0);
  } else {
    MDB_envinfo info;
    mdb_env_info(entry->env, &info);
    std::size_t grown = std::max(info.me_mapsize * 2, info.me_mapsize + kMinGrowth);
    rc = mdb_env_set_mapsize(entry->env, grown);
  }
  if (rc == 0) ++gResizes;
  return ErrorFromMdb(rc);
}

}  // namespace rz::kv
