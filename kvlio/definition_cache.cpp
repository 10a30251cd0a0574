// The process-wide cache of parsed definition files, guarded by one mutex. The
// file is stat'ed on every request; a changed file is read again.
#include "kvlio/definition_cache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

namespace rz::kv {
namespace {

// What identifies one version of a file.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp& other) const {
    return std::tie(device, inode, size, modifiedNs) ==
           std::tie(other.device, other.inode, other.size, other.modifiedNs);
  }
};

struct Entry {
  FileStamp stamp;
  std::shared_ptr<const Definitions> definitions;
};

// Files kept at most; past it the cache starts again (a session reads a handful).
constexpr std::size_t kMaxEntries = 64;

std::mutex gMutex;
std::map<std::string, Entry>& Cache() {
  static auto* cache = new std::map<std::string, Entry>;
  return *cache;
}

bool StampOf(const std::string& path, FileStamp* stamp) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  stamp->device = st.st_dev;
  stamp->inode = st.st_ino;
  stamp->size = st.st_size;
  stamp->modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

int CachedDefinitions(const std::string& path, std::shared_ptr<const Definitions>* out,
                      std::string* message) {
  FileStamp stamp;
  const bool known = StampOf(path, &stamp);
  if (known) {
    std::lock_guard<std::mutex> lock(gMutex);
    const auto it = Cache().find(path);
    if (it != Cache().end() && it->second.stamp == stamp) {
      *out = it->second.definitions;
      return 0;
    }
  }
  // Read outside the lock: parsing a large dictionary must not hold up others.
  auto definitions = std::make_shared<Definitions>();
  const int code = LoadDefinitions(path, definitions.get(), message);
  if (code != 0) return code;
  *out = definitions;
  FileStamp after;
  // A file that changed while it was read is not kept: the next request reads it again.
  if (known && StampOf(path, &after) && after == stamp) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (Cache().size() >= kMaxEntries) Cache().clear();
    Cache()[path] = Entry{stamp, std::move(definitions)};
  }
  return 0;
}

}  // namespace rz::kv
