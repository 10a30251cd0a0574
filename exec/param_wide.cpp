// UTF-16LE parameter data encoded into the data source's code page through iconv.
// The encoders are iconv descriptors kept per thread and per code page name, so a
// parameter opens nothing after the first use and no descriptor is ever shared
// between threads.
#include "exec/param_wide.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/data_source_settings.h"  // kDefaultCharset

namespace rz {
namespace {

// Code pages a thread keeps open at once; the oldest is closed beyond that.
constexpr std::size_t kCachedEncoders = 4;

class EncoderCache {
 public:
  EncoderCache() = default;
  EncoderCache(const EncoderCache&) = delete;
  EncoderCache& operator=(const EncoderCache&) = delete;
  ~EncoderCache() {
    for (auto& e : entries_) iconv_close(e.descriptor);
  }

  /// The descriptor from UTF-16LE to charset, in its initial state; null when
  /// iconv does not know the name.
  iconv_t Find(const char* charset) {
    for (auto& e : entries_) {
      if (e.name == charset) {
        iconv(e.descriptor, nullptr, nullptr, nullptr, nullptr);
        return e.descriptor;
      }
    }
    iconv_t d = iconv_open(charset, "UTF-16LE");
    if (reinterpret_cast<std::intptr_t>(d) == -1) return nullptr;  // iconv's (iconv_t)-1
    if (entries_.size() >= kCachedEncoders) {
      iconv_close(entries_.front().descriptor);
      entries_.erase(entries_.begin());
    }
    entries_.push_back({charset, d});
    return d;
  }

 private:
  struct Entry {
    std::string name;
    iconv_t descriptor;
  };
  std::vector<Entry> entries_;
};

thread_local EncoderCache tEncoders;

}  // namespace

std::size_t WideTextBytes(const void* data, SQLLEN length) {
  if (data == nullptr) return 0;
  if (length >= 0) return static_cast<std::size_t>(length);
  if (length != SQL_NTS) return 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t count = 0;
  while (bytes[count] != 0 || bytes[count + 1] != 0) count += 2;
  return count;
}

ErrorCode EncodeWideText(const void* data, std::size_t bytes, const char* charset,
                         std::string* text) {
  if (bytes % 2 != 0) return kErrAssignment;
  if (charset == nullptr || *charset == '\0') charset = kDefaultCharset;
  iconv_t d = tEncoders.Find(charset);
  if (d == nullptr) return kErrNotCapable;
  // A code page takes at most 4 bytes for a UTF-16 unit; the slack covers a
  // shift sequence at the end.
  text->assign(bytes * 2 + 16, '\0');
  char* in = static_cast<char*>(const_cast<void*>(data));
  std::size_t inLeft = bytes;
  char* out = text->data();
  std::size_t outLeft = text->size();
  const auto grow = [&] {
    const auto used = static_cast<std::size_t>(out - text->data());
    text->resize(text->size() * 2);
    out = text->data() + used;
    outLeft = text->size() - used;
  };
  std::size_t irreversible = 0;
  while (inLeft > 0) {
    const std::size_t rc = iconv(d, &in, &inLeft, &out, &outLeft);
    if (rc != static_cast<std::size_t>(-1)) {
      irreversible += rc;
      break;
    }
    if (errno != E2BIG) return kErrAssignment;  // EILSEQ: not in the code page; EINVAL: cut
    grow();
  }
  while (iconv(d, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
    if (errno != E2BIG) return kErrAssignment;
    grow();
  }
  // iconv counts characters it wrote as something else (a look-alike): refused.
  if (irreversible != 0) return kErrAssignment;
  text->resize(static_cast<std::size_t>(out - text->data()));
  return 0;
}

}  // namespace rz
