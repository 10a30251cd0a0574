// Character data decoded from the data source's code page into UTF-16 for wide
// character targets, through iconv descriptors from the per-thread cache
// (platform/iconv_cache.h).
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "driver/convert_internal.h"
#include "platform/iconv_cache.h"

namespace rz::convert_internal {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

ErrorCode DecodeText(const char* text, std::size_t length, const char* charset,
                     std::u16string* units) {
  if (!charset || !*charset) charset = kDefaultCharset;
  iconv_t d = CachedIconv("UTF-16LE", charset);
  if (!d) return kErrNotCapable;
  // No code page gives more UTF-16 units than bytes, save for the replacement of
  // an undecodable byte, which is also one unit; the slack covers a shift sequence.
  std::vector<char> buffer(length * 2 + 16);
  char* in = const_cast<char*>(text);
  std::size_t inLeft = length;
  char* outStart = buffer.data();
  char* outPtr = outStart;
  std::size_t outLeft = buffer.size();
  const auto grow = [&] {
    const std::size_t used = static_cast<std::size_t>(outPtr - outStart);
    buffer.resize(buffer.size() * 2);
    outStart = buffer.data();
    outPtr = outStart + used;
    outLeft = buffer.size() - used;
  };
  while (inLeft > 0) {
    if (iconv(d, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ (a byte the code page does not define) or EINVAL (a multibyte
    // sequence cut by the end of the value): one replacement per byte stepped over.
    if (outLeft < 2) grow();
    outPtr[0] = static_cast<char>(kReplacement & 0xFF);  // little-endian
    outPtr[1] = static_cast<char>(kReplacement >> 8);
    outPtr += 2;
    outLeft -= 2;
    ++in;
    --inLeft;
    iconv(d, nullptr, nullptr, nullptr, nullptr);
  }
  while (iconv(d, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1) &&
         errno == E2BIG)
    grow();
  const std::size_t count = static_cast<std::size_t>(outPtr - outStart) / 2;
  units->resize(count);
  if (count > 0) std::memcpy(units->data(), outStart, count * 2);
  return 0;
}

std::u16string WidenAscii(const char* text, std::size_t length) {
  std::u16string units(length, u'\0');
  for (std::size_t i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);
  return units;
}

}  // namespace rz::convert_internal
