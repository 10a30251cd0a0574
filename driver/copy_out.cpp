// The truncating copies with which every function returns text to the
// application. The full length is always reported, so an application can retry
// with a buffer that fits.
#include <cstring>

#include "driver/diagnostics.h"

namespace rz {
namespace {

template <class Length, class LengthOut>
ErrorCode CopyOut(char* dest, Length bufferLength, LengthOut* lengthOut, const char* source) {
  const std::size_t length = std::strlen(source);
  if (lengthOut) *lengthOut = static_cast<LengthOut>(length);
  if (!dest) return 0;
  if (bufferLength > 0 && static_cast<std::size_t>(bufferLength) > length) {
    std::memcpy(dest, source, length + 1);
    return 0;
  }
  if (bufferLength >= 1) {
    std::memcpy(dest, source, static_cast<std::size_t>(bufferLength) - 1);
    dest[bufferLength - 1] = '\0';
  }
  return kErrTruncated;
}

}  // namespace

ErrorCode CopyOutShort(char* dest, std::int16_t bufferLength, std::uint16_t* lengthOut,
                       const char* source) {
  return CopyOut(dest, bufferLength, lengthOut, source);
}

ErrorCode CopyOutLong(char* dest, std::int32_t bufferLength, std::int32_t* lengthOut,
                      const char* source) {
  return CopyOut(dest, bufferLength, lengthOut, source);
}

}  // namespace rz
