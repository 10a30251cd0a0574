// Encoders of the stored field forms, the inverse of how the storage layer
// decodes them.
#include "tools/sample_formats.h"

#include <cstdio>
#include <cstdlib>

namespace rz::tools {
namespace {

// Adding 8000 keeps n non-negative for years back to -7999 without changing divisibility, because
// 8000 is a multiple of 4000, 400, 100 and 4. For 2000, n is 10000, which is not divisible by 4000
// but is by 400, so 2000 is a leap year. For 4000, n is 12000, divisible by 4000, so it is not.
bool IsLeap(int y) {
  long long n = static_cast<long long>(y) + 8000;
  if (n % 4000 == 0) return false;
  if (n % 100 == 0 && n % 400 != 0) return false;
  return n % 4 == 0;
}

// m must be 1–12, and DayOfEpoch checks this before indexing.
int MonthLength(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::string Digits(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, v);
  return buf;
}

}  // namespace

// n is the number of year slots from -7999 up to y, and the expression adds 365 per year plus the
// leap days under IsLeap's rules. Once n reaches 8000 (y = 1 or later), one year of 365 days is
// taken off because there is no year 0. For y = -7999 the result is 0.
long long DaysBeforeYear(int y) {
  long long n = static_cast<long long>(y) + 7999;
  long long days = 365 * n + n / 4 - n / 100 + n / 400 - n / 4000;
  if (n >= 8000) days -= 365;
  return days;
}

// Rejects an impossible day or month with -1, then adds the lengths of the earlier months. For 1
// March of a common year that is DaysBeforeYear(y) + 31 + 28.
long long DayOfEpoch(int y, int m, int d) {
  if (d < 1 || m < 1 || m > 12 || d > MonthLength(y, m)) return -1;
  long long days = DaysBeforeYear(y) + d - 1;
  for (int i = 1; i < m; ++i) days += MonthLength(y, i);
  return days;
}

// Base 0 counts from 40 days before 1 January -4713; any other base counts from 1 January of that
// year. So DateToDayNumber(1970, 1970, 1, 2) is 1.
long long DateToDayNumber(int base, int y, int m, int d) {
  long long origin = base == 0 ? DaysBeforeYear(-4713) - 40 : DaysBeforeYear(base);
  return DayOfEpoch(y, m, d) - origin;
}

// Keeps the last `length` digits of YYYYMMDD, or left-pads with zeros. For 2024-03-05, length 8
// gives "20240305" and length 6 gives "240305".
std::string DatePlain(int y, int m, int d, int length) {
  long long v = static_cast<long long>(y) * 10000 + m * 100LL + d;
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) >= length) return digits.substr(digits.size() - length);
  return std::string(length - digits.size(), '0') + digits;
}

// %6.6llX gives uppercase hex zero-padded to at least six digits; a larger day number gives more
// digits.
std::string DateSsi(int y, int m, int d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%6.6llX", DateToDayNumber(0, y, m, d));
  return buf;
}

std::string DateJulian(int y, int m, int d, int base) {
  return std::to_string(DateToDayNumber(base, y, m, d));
}

// The year is split into two base-64 digits, each stored as value + 32; two-digit month and day
// follow, with the day only when length is 5 or more. For 2024, the digits are 31 and 40, stored
// as bytes 63 and 72.
std::string DateOrmak(int y, int m, int d, int length) {
  std::string out;
  out.push_back(static_cast<char>(y / 64 + 32));
  out.push_back(static_cast<char>(y % 64 + 32));
  out += Digits(m, 2);
  if (length >= 5) out += Digits(d, 2);
  return out;
}

// Splits YYYYMMDD into two-digit pairs from the right and stores each as bias + pair. For
// 2024-03-05 with length 4 and bias 32 the bytes are 52, 56, 35, 37; a shorter length keeps only
// the rightmost pairs.
std::string DatePack(int y, int m, int d, int length, int bias) {
  long long v = static_cast<long long>(y) * 10000 + m * 100LL + d;
  std::string out(length, ' ');
  for (int i = length - 1; i >= 0; --i) {
    out[i] = static_cast<char>(bias + v % 100);
    v /= 100;
  }
  return out;
}

// Writes only the magnitude: -1234 with length 6 gives "001234".
std::string NumberImplied(long long scaled, int length) {
  return Digits(std::llabs(scaled), length);
}

// -1234 with length 6 gives "01234-", and 1234 gives "01234+".
std::string NumberSignLast(long long scaled, int length) {
  return Digits(std::llabs(scaled), length - 1) + (scaled < 0 ? "-" : "+");
}

// -12345 with 2 decimals gives "-123.45", and 5 gives "0.05". With 0 decimals no point is written.
std::string NumberPoint(long long scaled, int decimals) {
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  long long a = std::llabs(scaled);
  std::string out = (scaled < 0 ? "-" : "") + std::to_string(a / scale);
  if (decimals > 0) out += "." + Digits(a % scale, decimals);
  return out;
}

std::string NumberPointRight(long long scaled, int decimals, int length) {
  return TextRight(NumberPoint(scaled, decimals), length, ' ');
}

// Writes the low `length` bytes of the two's-complement value, most significant first. -2 over 4
// bytes gives FF FF FF FE.
std::string BinarySigned(long long scaled, int length) {
  std::string out(length, '\0');
  unsigned long long v = static_cast<unsigned long long>(scaled);
  for (int i = length - 1; i >= 0; --i) {
    out[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
  return out;
}

// Writes the low 2 bytes (for length up to 2) or low 4 bytes, least significant first, then
// NUL-pads to length. 300 with length 2 gives 2C 01; length 1 keeps only 2C.
std::string BinaryUnsigned(unsigned long long value, int length) {
  int width = length <= 2 ? 2 : 4;
  std::string out;
  for (int i = 0; i < width && i < length; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  out.resize(length, '\0');
  return out;
}

std::string Text(const std::string& value, int length) {
  std::string out = value.substr(0, length);
  out.resize(length, ' ');
  return out;
}

// Too long a value keeps its rightmost `length` characters; a shorter one is left-filled with
// `fill`.
std::string TextRight(const std::string& value, int length, char fill) {
  if (static_cast<int>(value.size()) >= length) return value.substr(value.size() - length);
  return std::string(length - value.size(), fill) + value;
}

// Walks mask and value side by side, up to the shorter of the two, and keeps the value's character
// wherever the mask has a data position. "(555) 123-4567" against "(999) 999-9999" gives
// "5551234567".
std::string TextMasked(const std::string& value, const std::string& mask) {
  std::string out;
  for (std::size_t i = 0; i < mask.size() && i < value.size(); ++i) {
    char c = mask[i];
    if (c == 'A' || c == 'a' || c == 'X' || c == 'x' || c == '9') out.push_back(value[i]);
  }
  return out;
}

}  // namespace rz::tools
