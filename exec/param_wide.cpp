// UTF-16LE parameter data encoded into the data source's code page through iconv
// descriptors from the per-thread cache (platform/iconv_cache.h).
#include "exec/param_wide.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/data_source_settings.h"  // kDefaultCharset
#include "platform/iconv_cache.h"

namespace rz {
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
  iconv_t d = CachedIconv(charset, "UTF-16LE");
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
