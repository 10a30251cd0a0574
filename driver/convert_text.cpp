// Text and bytes on their way to the application: character and binary data
// delivered piece by piece from the running offset, fixed-size values, the
// hexadecimal text of binary values, and the text forms of dates and times.
#include <cstdio>
#include <cstring>

#include "driver/convert_internal.h"

namespace rz {

namespace convert_internal {

namespace {

// Delivers length units of `unitSize` bytes from the offset (counted in bytes):
// at most `capacity` units, then `terminatorSize` zero bytes when there is room for
// them. cutBefore, when given, may move the cut back (to a character boundary).
template <typename CutFn>
ErrorCode DeliverUnits(const void* data, std::size_t count, std::size_t unitSize,
                       std::size_t terminatorSize, const Delivery& out, CutFn cutBefore) {
  const std::size_t done = out.Offset() / unitSize;
  const std::size_t remaining = done < count ? count - done : 0;
  out.SetLength(static_cast<SQLLEN>(remaining * unitSize));
  std::size_t n = 0;
  if (out.target && out.targetLength > 0 &&
      static_cast<std::size_t>(out.targetLength) >= terminatorSize) {
    const std::size_t capacity =
        (static_cast<std::size_t>(out.targetLength) - terminatorSize) / unitSize;
    n = remaining < capacity ? remaining : capacity;
    if (n < remaining) n = cutBefore(done, n);
    auto* dest = static_cast<unsigned char*>(out.target);
    if (n > 0)
      std::memcpy(dest, static_cast<const unsigned char*>(data) + done * unitSize, n * unitSize);
    std::memset(dest + n * unitSize, 0, terminatorSize);
  }
  if (out.offset) *out.offset += static_cast<std::uint32_t>(n * unitSize);
  return n < remaining ? kErrTruncated : ErrorCode{0};
}

std::size_t NoCut(std::size_t, std::size_t n) {
  return n;
}

}  // namespace

ErrorCode DeliverChars(const char* text, std::size_t length, const Delivery& out) {
  return DeliverUnits(text, length, 1, 1, out, NoCut);
}

ErrorCode DeliverBytes(const void* bytes, std::size_t length, const Delivery& out) {
  return DeliverUnits(bytes, length, 1, 0, out, NoCut);
}

ErrorCode DeliverWide(const std::u16string& units, const Delivery& out) {
  // A surrogate pair is one character: never leave its first half at the end.
  const auto cut = [&units](std::size_t done, std::size_t n) {
    if (n > 0 && units[done + n - 1] >= 0xD800 && units[done + n - 1] <= 0xDBFF) --n;
    return n;
  };
  return DeliverUnits(units.data(), units.size(), 2, 2, out, cut);
}

void DeliverFixed(const void* value, std::size_t size, const Delivery& out) {
  if (out.target) std::memcpy(out.target, value, size);
  out.SetLength(static_cast<SQLLEN>(size));
}

std::string HexText(const unsigned char* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(length * 2, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace convert_internal

std::size_t FormatDate(const DateValue& value, char* text) {
  const int n = std::snprintf(text, kDateTimeTextSize, "%04d-%02u-%02u", value.year,
                              unsigned{value.month}, unsigned{value.day});
  return static_cast<std::size_t>(n);
}

std::size_t FormatTime(const TimeValue& value, char* text) {
  const int n = std::snprintf(text, kDateTimeTextSize, "%02u:%02u:%02u", unsigned{value.hour},
                              unsigned{value.minute}, unsigned{value.second});
  return static_cast<std::size_t>(n);
}

std::size_t FormatTimestamp(const TimestampValue& value, char* text) {
  const unsigned long milliseconds = value.fraction / 1000000u;
  const int n =
      std::snprintf(text, kDateTimeTextSize, "%04d-%02u-%02u %02u:%02u:%02u.%03lu", value.year,
                    unsigned{value.month}, unsigned{value.day}, unsigned{value.hour},
                    unsigned{value.minute}, unsigned{value.second}, milliseconds);
  return static_cast<std::size_t>(n);
}

}  // namespace rz
