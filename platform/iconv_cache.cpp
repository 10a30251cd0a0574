// The per-thread cache of iconv descriptors.
#include "platform/iconv_cache.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz {
namespace {

// The most descriptors a thread keeps open; when a ninth pair is opened, the oldest one is closed.
constexpr std::size_t kCachedPairs = 8;

class IconvCache {
 public:
  IconvCache() = default;
  IconvCache(const IconvCache&) = delete;
  IconvCache& operator=(const IconvCache&) = delete;
  ~IconvCache() {
    for (auto& e : entries_) iconv_close(e.descriptor);
  }

  iconv_t Find(const char* to, const char* from) {
    for (auto& e : entries_) {
      if (e.to == to && e.from == from) {
        // Calling iconv with all null arguments resets the descriptor's shift state, so each
        // caller starts fresh.
        iconv(e.descriptor, nullptr, nullptr, nullptr, nullptr);
        return e.descriptor;
      }
    }
    iconv_t d = iconv_open(to, from);
    if (reinterpret_cast<std::intptr_t>(d) == -1) return nullptr;  // iconv's (iconv_t)-1
    // Eviction removes the front, which is the pair opened earliest; hits do not move an entry.
    if (entries_.size() >= kCachedPairs) {
      iconv_close(entries_.front().descriptor);
      entries_.erase(entries_.begin());
    }
    entries_.push_back({to, from, d});
    return d;
  }

 private:
  struct Entry {
    std::string to;
    std::string from;
    iconv_t descriptor;
  };
  std::vector<Entry> entries_;
};

// Each thread gets its own cache, and its destructor closes that thread's descriptors when the
// thread ends.
thread_local IconvCache tCache;

}  // namespace

iconv_t CachedIconv(const char* to, const char* from) {
  return tCache.Find(to, from);
}

}  // namespace rz
