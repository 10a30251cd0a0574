// The process-wide registry of open LMDB environments, the creation of new
// keyed files, the writer lock, and map growth.
#include "kvlio/store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "kvlio/file_probe.h"
#include "kvlio/handles.h"
#include "kvlio/map_guard.h"
#include "kvlio/page_check.h"

namespace rz::kv {
namespace {

// Names of the databases inside every environment and of the two meta keys; CreateStore writes
// them and ReadLayout expects them.
constexpr const char* kMetaDb = "kv.meta";
constexpr const char* kRecordsDb = "kv.records";
constexpr const char* kLayoutKey = "layout";
constexpr const char* kCountersKey = "counters";
// Reader slots shared by all processes on the file; when they run out LMDB answers
// MDB_READERS_FULL, which ErrorFromMdb turns into busy.
constexpr unsigned kMaxReaders = 1024;
// Lower bound for one growth step, so a small map does not resize on every few writes.
constexpr std::size_t kMinGrowth = std::size_t{64} << 20;
// Room added on top of the data's size when the map size written by another process is adopted.
constexpr std::size_t kAdoptHeadroom = std::size_t{4} << 20;

// The smallest initial map: a few megabytes, so that opening reserves little
// address space; the map grows when the data need more.
std::atomic<std::size_t> gInitialMapSize{std::size_t{4} << 20};
// Default writer wait of 5 seconds, read once at the start of each AcquireWriterLock.
std::atomic<int> gWriterWaitMs{5000};
// Files up to this size get every page checked when opened.
std::atomic<std::uint64_t> gOpenCheckLimit{std::uint64_t{16} << 20};
// Counts only the mapsize calls that succeeded.
std::atomic<int> gResizes{0};

using FileKey = std::pair<dev_t, ino_t>;

std::mutex gRegistryMutex;
std::condition_variable gRegistryCv;  // an entry finished opening or closing

// Allocated once and never deleted, so it is still usable by calls made while static objects are
// being destroyed.
std::map<FileKey, EnvEntry*>& Registry() {
  static auto* registry = new std::map<FileKey, EnvEntry*>;
  return *registry;
}

// This process's id, renewed in a child after fork() (getpid() is a system
// call, and every file call asks).
std::atomic<pid_t> gPid{::getpid()};

// A child must not find the registry mutex held by a thread that fork() left behind.
void LockRegistryForFork() {
  // Taken just before fork() so that no other thread holds the mutex at the moment the child is
  // copied.
  gRegistryMutex.lock();
}
void UnlockRegistryInParent() {
  gRegistryMutex.unlock();
}
void UnlockRegistryInChild() {
  // The pid is renewed before the unlock, so every entry the child inherited already compares as
  // foreign.
  gPid.store(::getpid());
  gRegistryMutex.unlock();
}
// Registers the fork handlers during static initialization; the value is kept only so that the
// call is made.
[[maybe_unused]] const int kForkHandlers =
    pthread_atfork(LockRegistryForFork, UnlockRegistryInParent, UnlockRegistryInChild);

// Index database of key k, for example "kv.key2" for key 2.
std::string KeyDbName(int key) {
  return "kv.key" + std::to_string(key);
}

// The const_cast exists only because MDB_val holds a non-const pointer.
MDB_val Val(const void* data, std::size_t size) {
  return MDB_val{size, const_cast<void*>(data)};
}

std::string LockPath(const std::string& path) {
  return path + "-lock";
}

// LMDB's assertions fail on damaged pages: inside a guarded call that ends
// the call with the "damaged file" error; elsewhere LMDB aborts as it would.
void OnAssert(MDB_env*, const char*) {
  EscapeToGuard();
}

// Opens an environment handle on a file (not registered).
int OpenEnvHandle(const std::string& path, unsigned flags, std::size_t mapSize, MDB_env** out) {
  MDB_env* env = nullptr;
  // Every setting has to come before mdb_env_open. Room is made for the meta and records databases
  // plus one index per key. MDB_NOSUBDIR makes path the data file itself, and MDB_NOTLS ties
  // reader slots to transactions rather than threads.
  int rc = mdb_env_create(&env);
  if (rc) return rc;
  if ((rc = mdb_env_set_assert(env, &OnAssert)) || (rc = mdb_env_set_maxdbs(env, kKvMaxKeys + 4)) ||
      (rc = mdb_env_set_maxreaders(env, kMaxReaders)) || (rc = mdb_env_set_mapsize(env, mapSize)) ||
      (rc = mdb_env_open(env, path.c_str(), flags | MDB_NOSUBDIR | MDB_NOTLS, 0644))) {
    // A failed step closes the half-set-up handle, so *out is written only on success.
    mdb_env_close(env);
    return rc;
  }
  *out = env;
  return 0;
}

// Reads the layout and opens the databases of a freshly opened environment.
int ReadLayout(EnvEntry* entry, const std::string& path, std::string* message) {
  MDB_txn* txn = nullptr;
  // Read-only is enough here, because the transaction only reads the layout and opens databases.
  int rc = mdb_txn_begin(entry->env, nullptr, MDB_RDONLY, &txn);
  if (rc) {
    *message = "cannot read '" + path + "': " + mdb_strerror(rc);
    return ErrorFromMdb(rc);
  }
  // The reads run inside Guarded, because a damaged page can fault while LMDB reads it.
  int error = Guarded(kKvErrDamaged, [&] {
    int r = mdb_dbi_open(txn, kMetaDb, 0, &entry->metaDbi);
    MDB_val key = Val(kLayoutKey, std::strlen(kLayoutKey)), value;
    if (r == 0) r = mdb_get(txn, entry->metaDbi, &key, &value);
    if (r) {
      *message = "'" + path + "' is not a keyed file";
      // With no meta database or no layout key, the file is an LMDB file but not a keyed one.
      if (r == MDB_NOTFOUND || r == MDB_INCOMPATIBLE) return kKvErrNotKeyed;
      *message = "'" + path + "' is damaged: " + mdb_strerror(r);
      return ErrorFromMdb(r);
    }
    if (!DecodeLayout(value.mv_data, value.mv_size, &entry->layout)) {
      *message = "'" + path + "': the file description is damaged or of another version";
      return kKvErrHeader;
    }
    r = mdb_dbi_open(txn, kRecordsDb, MDB_INTEGERKEY, &entry->recordsDbi);
    // The loop stops at the first error. On success keyDbis[k] is the index of key k, in the
    // layout's order.
    for (std::size_t k = 0; !r && k < entry->layout.keys.size(); ++k) {
      MDB_dbi dbi;
      r = mdb_dbi_open(txn, KeyDbName(static_cast<int>(k)).c_str(), 0, &dbi);
      entry->keyDbis.push_back(dbi);
    }
    if (r) {
      *message =
          "'" + path + "' is damaged: an index is missing or unreadable (" + mdb_strerror(r) + ")";
      // An index that the layout names but the file lacks counts as a damaged file description.
      return r == MDB_NOTFOUND || r == MDB_INCOMPATIBLE ? kKvErrHeader : ErrorFromMdb(r);
    }
    return 0;
  });
  // A fault caught by the guard leaves no message, so a general one is given here.
  if (error == kKvErrDamaged && message->empty())
    *message = "'" + path + "' is damaged: a read of its pages failed";
  if (error) {
    mdb_txn_abort(txn);
    return error;
  }
  // The transaction is committed rather than aborted, so the database handles opened in it stay
  // valid for the environment.
  if ((rc = mdb_txn_commit(txn)) != 0) {
    *message = "cannot read '" + path + "': " + mdb_strerror(rc);
    return ErrorFromMdb(rc);
  }
  return 0;
}

// Opens the environment of a registered (opening) entry. Runs without the
// registry's mutex. Library error number.
int OpenEntry(EnvEntry* entry, const std::string& shownPath, std::string* message) {
  const std::string& path = entry->path;
  // O_NONBLOCK keeps the open from waiting on a special file; fstat then rejects anything that is
  // not a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    int err = errno;
    *message = "cannot open '" + shownPath + "': " + std::strerror(err);
    return err == ENOENT ? kKvErrNoFile : kKvErrCannotOpen;
  }
  struct stat st;
  // Device and inode must match the ones AcquireEnv keyed the registry with, because the name may
  // now point to another file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != entry->device ||
      st.st_ino != entry->inode) {
    ::close(fd);
    *message = "'" + shownPath + "' is not a keyed file (or changed while it was opened)";
    return kKvErrNotKeyed;
  }
  MetaSummary meta;
  // The header is probed from this descriptor before LMDB touches the file; meta.pageSize is used
  // below to round the map.
  int error = ProbeDataFile(fd, static_cast<std::uint64_t>(st.st_size), shownPath, &meta, message);
  ::close(fd);
  if (error) return error;
  // Small files are checked page by page before LMDB reads them (damage in a
  // tree can make LMDB loop for ever, which no guard catches); larger ones
  // only in the main database, which every open reads.
  const bool whole = static_cast<std::uint64_t>(st.st_size) <= gOpenCheckLimit.load();
  int problems = 0;
  std::string found;
  error =
      whole ? CheckPages(path, &problems, &found, 1) : CheckMainDatabase(path, &problems, &found);
  if (error) {
    *message = found;
    return error;
  }
  if (problems) {
    // The checker's text ends in a newline, which would break the one-line message.
    if (!found.empty() && found.back() == '\n') found.pop_back();
    *message = "'" + shownPath + "' is damaged: " + found;
    return kKvErrDamaged;
  }
  // Set only after a check of the whole file; a check of the main database alone does not count.
  if (whole) entry->pagesVerified.store(true);

  const std::string lockPath = LockPath(path);
  bool createdLock = false;
  // createdLock records whether this call made the lock file, so that failed removes only a lock
  // file it created.
  error = OpenLockFile(lockPath, &entry->lockFd, &createdLock, message);
  if (error) return error;
  // Undoes the environment and the lock descriptor in that order, so LMDB is closed before its
  // lock file is.
  auto failed = [&](int code) {
    if (entry->env) mdb_env_close(entry->env);
    entry->env = nullptr;
    ::close(entry->lockFd);
    entry->lockFd = -1;
    if (createdLock) ::unlink(lockPath.c_str());
    return code;
  };

  entry->readOnlyEnv = ::access(path.c_str(), W_OK) != 0;
  const std::size_t fileSize = static_cast<std::size_t>(st.st_size);
  // Example: a 10,000,000-byte file with a 4 MB floor gives 15,000,000 bytes. With 4096-byte pages
  // that rounds up to 3663 pages, 15,003,648 bytes.
  std::size_t mapSize = std::max(gInitialMapSize.load(), fileSize + fileSize / 2);
  mapSize = (mapSize + meta.pageSize - 1) / meta.pageSize * meta.pageSize;
  int rc = OpenEnvHandle(path, entry->readOnlyEnv ? MDB_RDONLY : 0, mapSize, &entry->env);
  if (rc) {
    entry->env = nullptr;
    *message = "cannot open '" + shownPath + "': " + mdb_strerror(rc);
    if (rc == EACCES || rc == EPERM)
      *message += " (the file and its lock file '" + lockPath + "' need read and write access)";
    // These codes mean the file is not an environment this LMDB can use; a version mismatch is
    // reported on its own.
    if (rc == MDB_INVALID || rc == MDB_VERSION_MISMATCH || rc == EINVAL)
      return failed(rc == MDB_VERSION_MISMATCH ? kKvErrVersion : kKvErrDamaged);
    return failed(ErrorFromMdb(rc));
  }
  // The lock LMDB opened must still be the regular file we checked.
  struct stat ours, now;
  // lstat is used so that a symbolic link now standing at the lock path fails the inode
  // comparison.
  if (::fstat(entry->lockFd, &ours) != 0 || ::lstat(lockPath.c_str(), &now) != 0 ||
      !S_ISREG(now.st_mode) || ours.st_ino != now.st_ino || ours.st_dev != now.st_dev) {
    *message = "lock file '" + lockPath + "' was replaced while the file was opened";
    return failed(kKvErrCannotOpen);
  }
  // Readers of processes that died without ending their snapshots.
  int dead = 0;
  // Clears reader slots of dead processes, so their old snapshots no longer hold pages. The count
  // itself is not used.
  if ((rc = mdb_reader_check(entry->env, &dead)) != 0) {
    *message = "cannot open '" + shownPath + "': reader table: " + mdb_strerror(rc);
    return failed(ErrorFromMdb(rc));
  }
  if ((error = ReadLayout(entry, shownPath, message)) != 0) return failed(error);
  return 0;
}

}  // namespace

std::size_t SetInitialMapSize(std::size_t bytes) {
  return gInitialMapSize.exchange(bytes);
}

std::uint64_t SetOpenCheckLimit(std::uint64_t bytes) {
  return gOpenCheckLimit.exchange(bytes);
}

int SetWriterWait(int milliseconds) {
  return gWriterWaitMs.exchange(milliseconds);
}

int MapResizeCount() {
  return gResizes.load();
}

// LMDB returns both its own codes and plain errno values, so both are mapped here; CreateStore
// also passes raw errno. Zero stays zero, and anything not listed becomes Unknown.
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
    case MDB_CURSOR_FULL:
    case MDB_INCOMPATIBLE:
    case MDB_BAD_VALSIZE:
      return kKvErrDamaged;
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

// The value is 12 bytes, big-endian: 4 for nextRecord, then 8 for nextSequence. For example 00 00
// 00 05 followed by 00 00 00 00 00 00 00 09 gives 5 and 9. CreateStore always writes it, so a
// missing value counts as damage.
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

// Writes the exact 12-byte layout that GetCounters reads.
int PutCounters(MDB_txn* txn, MDB_dbi meta, const Counters& counters) {
  unsigned char buf[12];
  for (int i = 0; i < 4; ++i)
    buf[i] = static_cast<unsigned char>((counters.nextRecord >> (8 * (3 - i))) & 0xFF);
  for (int i = 0; i < 8; ++i)
    buf[4 + i] = static_cast<unsigned char>((counters.nextSequence >> (8 * (7 - i))) & 0xFF);
  MDB_val key = Val(kCountersKey, std::strlen(kCountersKey)), value = Val(buf, sizeof buf);
  return mdb_put(txn, meta, &key, &value, 0);
}

// Slot k is bytes 8k to 8k+7 of the stored record, big-endian. The slot must be below the layout's
// count of non-unique keys.
std::uint64_t RecordSequence(const MDB_val& value, int slot) {
  const auto* p = static_cast<const unsigned char*>(value.mv_data) + std::ptrdiff_t{8} * slot;
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// Big-endian order makes byte comparison in an index match numeric order: 1 (…00 01) sorts before
// 256 (…01 00).
void AppendSequence(std::string* out, std::uint64_t sequence) {
  for (int i = 7; i >= 0; --i) out->push_back(static_cast<char>((sequence >> (8 * i)) & 0xFF));
}

int CreateStore(const std::string& path, const FileLayout& layout, std::string* message) {
  // Claiming the name first makes two creators of one file fail cleanly: the
  // second finds it taken. No process-wide lock is needed.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    int err = errno;
    *message = "cannot create '" + path + "': " + std::strerror(err);
    // An existing file is reported as a failed write; other errno values go through ErrorFromMdb.
    return err == EEXIST ? kKvErrWriteFailed : ErrorFromMdb(err);
  }
  ::close(fd);
  // A lock file left by an earlier file of this name is replaced; anything
  // that is not a regular file there is refused.
  const std::string lockPath = LockPath(path);
  struct stat lockStat;
  // lstat does not follow links, so a symbolic link at the lock path counts as not a regular file.
  if (::lstat(lockPath.c_str(), &lockStat) == 0) {
    if (!S_ISREG(lockStat.st_mode)) {
      *message = "lock file '" + lockPath + "' is not a regular file; refusing to use it";
      ::unlink(path.c_str());
      return kKvErrCannotOpen;
    }
    ::unlink(lockPath.c_str());
  }
  int lockFd = -1;
  bool createdLock = false;
  int error = OpenLockFile(lockPath, &lockFd, &createdLock, message);
  if (error) {
    ::unlink(path.c_str());
    return error;
  }
  // On failure the new file and its lock file are both removed, leaving nothing behind.
  auto failed = [&](int rc, const char* what) {
    *message = std::string(what) + " '" + path + "': " + mdb_strerror(rc);
    ::close(lockFd);
    ::unlink(path.c_str());
    ::unlink(lockPath.c_str());
    return ErrorFromMdb(rc);
  };
  MDB_env* env = nullptr;
  int rc = OpenEnvHandle(path, 0, gInitialMapSize.load(), &env);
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
  // Only the creation of each index matters here, so its handle is overwritten each time.
  for (std::size_t k = 0; !rc && k < layout.keys.size(); ++k)
    rc = mdb_dbi_open(txn, KeyDbName(static_cast<int>(k)).c_str(), MDB_CREATE, &index);
  if (!rc) rc = mdb_put(txn, meta, &key, &value, 0);
  // A new file starts with record number 1 and sequence 1.
  if (!rc) rc = PutCounters(txn, meta, Counters{});
  if (rc) {
    mdb_txn_abort(txn);
    mdb_env_close(env);
    return failed(rc, "cannot write new file");
  }
  rc = mdb_txn_commit(txn);
  // The environment is closed before the lock descriptor, because closing any descriptor of the
  // lock file drops LMDB's record locks on it.
  mdb_env_close(env);
  if (rc) return failed(rc, "cannot commit new file");
  ::close(lockFd);
  return 0;
}

int AcquireEnv(const std::string& path, EnvEntry** out, std::string* message) {
  char resolved[PATH_MAX];
  // The canonical name is kept in the entry and used in later messages.
  if (!::realpath(path.c_str(), resolved)) {
    int err = errno;
    *message = "cannot open '" + path + "': " + std::strerror(err);
    return err == ENOENT || err == ENOTDIR ? kKvErrNoFile : kKvErrCannotOpen;
  }
  struct stat st;
  if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
    *message = "'" + path + "' is not a keyed file (not a regular file)";
    return kKvErrNotKeyed;
  }
  // Keying by device and inode makes every name of one file share one entry.
  const FileKey key{st.st_dev, st.st_ino};
  const pid_t self = gPid.load();
  EnvEntry* entry = nullptr;
  {
    std::unique_lock<std::mutex> lock(gRegistryMutex);
    auto& registry = Registry();
    for (;;) {
      auto found = registry.find(key);
      if (found == registry.end()) break;
      EnvEntry* e = found->second;
      if (e->ownerPid != self) {
        // The parent's environment: never used or closed here (closing it would
        // clear the parent's reader slots). It is left as it is.
        registry.erase(found);
        break;
      }
      // A ready entry is shared. Its reference count is raised under the mutex, so ReleaseEnv
      // cannot close it at the same moment.
      if (e->state == EntryState::kReady) {
        ++e->refCount;
        *out = e;
        return 0;
      }
      // An entry that is opening or closing is waited for. The lookup is then repeated, because
      // the entry may be gone or replaced by then.
      gRegistryCv.wait(lock);
    }
    // The entry is registered as opening before the mutex is dropped. Other threads wanting this
    // file then wait instead of opening a second environment.
    entry = new EnvEntry;
    entry->path = resolved;
    entry->device = st.st_dev;
    entry->inode = st.st_ino;
    entry->ownerPid = self;
    entry->refCount = 1;
    registry.emplace(key, entry);
  }
  // The slow open runs without the registry mutex, so other files can be looked up meanwhile.
  int error = OpenEntry(entry, path, message);
  {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    if (error) {
      // A failed entry is removed, so waiters find nothing and try the open themselves.
      Registry().erase(key);
    } else {
      entry->state = EntryState::kReady;
    }
  }
  gRegistryCv.notify_all();
  if (error) {
    // Deleting is safe only after the erase, because other threads reach entries only through the
    // registry, under its mutex.
    delete entry;
    return error;
  }
  *out = entry;
  return 0;
}

void ReleaseEnv(EnvEntry* entry) {
  {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    // In a child after fork() the inherited entry is left alone; closing it would disturb the
    // parent.
    if (entry->ownerPid != gPid.load()) return;
    // An entry with an abandoned write is kept open, whatever its count.
    if (--entry->refCount > 0 || entry->writeAbandoned.load()) return;
    // Marked closing so that AcquireEnv waits instead of sharing an environment about to be
    // closed.
    entry->state = EntryState::kClosing;
  }
  mdb_env_close(entry->env);
  // Closed only now: closing any descriptor of the lock file drops the
  // process's record locks on it, which LMDB holds until mdb_env_close.
  if (entry->lockFd >= 0) ::close(entry->lockFd);
  {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto& registry = Registry();
    auto found = registry.find(FileKey{entry->device, entry->inode});
    // The entry is erased only if the key still maps to this entry.
    if (found != registry.end() && found->second == entry) registry.erase(found);
  }
  gRegistryCv.notify_all();
  delete entry;
}

bool OwnedHere(const EnvEntry& entry) {
  // Relaxed is enough, because gPid changes only in the child's fork handler, before any other
  // thread exists there.
  return entry.ownerPid == gPid.load(std::memory_order_relaxed);
}

int AcquireWriterLock(EnvEntry* entry, std::string* message) {
  const int waitMs = gWriterWaitMs.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // Example: 5000 ms gives "5.000000", cut to "5.00".
  const std::string seconds = std::to_string(waitMs / 1000.0).substr(0, 4);
  {
    std::unique_lock<std::mutex> lock(entry->writerMutex);
    // The in-process flag comes first because flock locks belong to the open file description:
    // threads sharing lockFd would all succeed, so only the flag keeps them apart.
    if (!entry->writerCv.wait_until(lock, deadline, [&] { return !entry->writerHeld; })) {
      *message = "'" + entry->path + "' is busy: another writer of this process held it for " +
                 seconds + " s";
      return kKvErrBusy;
    }
    entry->writerHeld = true;
  }
  auto sleep = std::chrono::milliseconds(1);
  for (;;) {
    // Non-blocking, so the wait can be bounded by the deadline instead of blocking for good.
    if (::flock(entry->lockFd, LOCK_EX | LOCK_NB) == 0) return 0;
    int err = errno;
    // EINTR is retried like a lock held elsewhere; any other error ends the attempt and drops the
    // flag taken above.
    if (err != EWOULDBLOCK && err != EINTR) {
      ReleaseWriterLock(entry);
      *message = "cannot lock '" + entry->path + "-lock' for writing: " + std::strerror(err);
      return kKvErrWriteFailed;
    }
    // Both waits share one deadline, so the whole call waits at most the writer wait.
    if (std::chrono::steady_clock::now() >= deadline) {
      {
        std::lock_guard<std::mutex> lock(entry->writerMutex);
        // No flock is held here, so only the flag is cleared.
        entry->writerHeld = false;
      }
      entry->writerCv.notify_one();
      *message = "'" + entry->path + "' is busy: another process has held its write lock for " +
                 seconds + " s";
      return kKvErrBusy;
    }
    std::this_thread::sleep_for(sleep);
    // The pause doubles from 1 ms (1, 2, 4, 8, 16 ms) and then stays at 20 ms.
    sleep = std::min(sleep * 2, std::chrono::milliseconds(20));
  }
}

void ReleaseWriterLock(EnvEntry* entry) {
  ::flock(entry->lockFd, LOCK_UN);
  {
    std::lock_guard<std::mutex> lock(entry->writerMutex);
    entry->writerHeld = false;
  }
  entry->writerCv.notify_one();
}

int ResizeMap(EnvEntry* entry, bool adopt) {
  // The exclusive map lock waits until no call holds the map shared. It is taken before
  // handlesMutex, so the handle list cannot change during the resize.
  std::unique_lock<std::shared_mutex> exclusive(entry->mapLock);
  std::lock_guard<std::mutex> lock(entry->handlesMutex);
  // An open write transaction of a batch: LMDB cannot remap under it.
  if (entry->batchTxnOpen) return kKvErrTableSize;
  // Guarded here, under the locks: a fault must not leave them held.
  int error = Guarded(kKvErrDamaged, [&] {
    // LMDB accepts a new map size only when this process has no active transaction on the
    // environment, so the scans are suspended before it.
    for (FileHandle* handle : entry->handles) SuspendScan(handle);
    MDB_envinfo info;
    MDB_stat stat;
    int rc = mdb_env_info(entry->env, &info);
    if (rc == 0) rc = mdb_env_stat(entry->env, &stat);
    if (rc) return ErrorFromMdb(rc);
    // Bytes in use: for example, last page 999 with 4096-byte pages needs 4,096,000 bytes.
    const std::size_t needed = (info.me_last_pgno + 1) * std::size_t{stat.ms_psize};
    std::size_t size;
    if (adopt) {
      // Example: needing 4,096,000 bytes gives 6,144,000 plus 4 MB, or 10,338,304 bytes, unless
      // the current map is already larger.
      size = std::max(info.me_mapsize, needed + needed / 2 + kAdoptHeadroom);
    } else {
      // Example: a 16 MB map grows to 80 MB (16 plus 64 beats doubling); a 128 MB map grows to 256
      // MB, unless twice the data needed is larger still.
      size = std::max({info.me_mapsize * 2, info.me_mapsize + kMinGrowth, needed * 2});
    }
    rc = mdb_env_set_mapsize(entry->env, size);
    if (rc == 0) ++gResizes;
    return ErrorFromMdb(rc);
  });
  // A fault during the resize marks the file damaged, so later writes are refused.
  if (error == kKvErrDamaged) entry->faulted.store(true);
  return error;
}

}  // namespace rz::kv
