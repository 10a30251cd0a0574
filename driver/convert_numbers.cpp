// Numbers on their way to numeric C types: the range of each type, storing a value
// cut toward zero with the truncation and range outcomes, exact reading of text
// into 64-bit integers and into the ODBC numeric structure, and 64-bit integers
// written as text.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "driver/convert_internal.h"
#include "exec/number_text.h"

namespace rz {

using convert_internal::Delivery;

namespace {

// The signed and unsigned kinds are written as integers of the entry's size; the float and double
// kinds are copied as a float or a double after a plain range test, with no cutting toward zero.
enum class NumberKind { kSigned, kUnsigned, kFloat, kDouble };

// A numeric C type: its size and the range of whole parts it holds. For the 64-bit
// types the upper limit (2^63, 2^64) is itself outside the range.
struct NumberTarget {
  SQLSMALLINT cType;
  std::size_t size;
  NumberKind kind;
  double minimum;
  double maximum;
  // When true, the whole part must be strictly below maximum. 2^63 and 2^64 are exact doubles, but
  // the largest 64-bit integers are not: 9223372036854775807 as a double rounds to 2^63 and is
  // refused.
  bool maximumExcluded;
};

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// BIT is an unsigned one-byte target with the range 0 to 1, so 1.7 is stored as 1 with
// kErrTruncated and 2 is out of range.
constexpr NumberTarget kNumberTargets[] = {
    {SQL_C_UTINYINT, 1, NumberKind::kUnsigned, 0, 255, false},
    {SQL_C_STINYINT, 1, NumberKind::kSigned, -128, 127, false},
    {SQL_C_TINYINT, 1, NumberKind::kSigned, -128, 127, false},
    {SQL_C_USHORT, 2, NumberKind::kUnsigned, 0, 65535, false},
    {SQL_C_SSHORT, 2, NumberKind::kSigned, -32768, 32767, false},
    {SQL_C_SHORT, 2, NumberKind::kSigned, -32768, 32767, false},
    {SQL_C_ULONG, 4, NumberKind::kUnsigned, 0, 4294967295.0, false},
    {SQL_C_SLONG, 4, NumberKind::kSigned, -2147483648.0, 2147483647.0, false},
    {SQL_C_LONG, 4, NumberKind::kSigned, -2147483648.0, 2147483647.0, false},
    {SQL_C_SBIGINT, 8, NumberKind::kSigned, -kTwoTo63, kTwoTo63, true},
    {SQL_C_UBIGINT, 8, NumberKind::kUnsigned, 0, kTwoTo64, true},
    {SQL_C_BIT, 1, NumberKind::kUnsigned, 0, 1, false},
    {SQL_C_FLOAT, 4, NumberKind::kFloat, -FLT_MAX, FLT_MAX, false},
    {SQL_C_DOUBLE, 8, NumberKind::kDouble, -DBL_MAX, DBL_MAX, false},
};

// This is a linear search. It returns null for every type outside the table, such as SQL_C_NUMERIC
// or SQL_C_CHAR, which is how IsNumberTarget tells number targets apart.
const NumberTarget* FindNumberTarget(SQLSMALLINT cType) {
  for (const auto& t : kNumberTargets)
    if (t.cType == cType) return &t;
  return nullptr;
}

// Narrows v to size bytes (any size other than 1, 2 or 4 is taken as 8) and copies it in host byte
// order through memcpy, so the target needs no alignment. StoreNumber checks the range first, so
// the narrowing keeps the value.
void WriteSigned(std::int64_t v, std::size_t size, void* target) {
  if (size == 1) {
    const auto x = static_cast<std::int8_t>(v);
    std::memcpy(target, &x, 1);
  } else if (size == 2) {
    const auto x = static_cast<std::int16_t>(v);
    std::memcpy(target, &x, 2);
  } else if (size == 4) {
    const auto x = static_cast<std::int32_t>(v);
    std::memcpy(target, &x, 4);
  } else {
    std::memcpy(target, &v, 8);
  }
}

void WriteUnsigned(std::uint64_t v, std::size_t size, void* target) {
  if (size == 1) {
    const auto x = static_cast<std::uint8_t>(v);
    std::memcpy(target, &x, 1);
  } else if (size == 2) {
    const auto x = static_cast<std::uint16_t>(v);
    std::memcpy(target, &x, 2);
  } else if (size == 4) {
    const auto x = static_cast<std::uint32_t>(v);
    std::memcpy(target, &x, 4);
  } else {
    std::memcpy(target, &v, 8);
  }
}

// The parts of a plain decimal number read from text.
struct PlainNumber {
  bool negative = false;
  std::string digits;     // integer digits then fraction digits
  std::size_t scale = 0;  // how many of them are fraction digits
  bool hasExponent = false;
};

// Reads [blanks][+|-]digits[.digits][blanks]; a NUL ends the text. A text with
// an exponent is only noted (hasExponent) for the caller to read another way.
ErrorCode ReadPlainNumber(const char* text, std::ptrdiff_t length, PlainNumber* number) {
  // Null text, a zero length, or a negative length other than SQL_NTS leaves n at zero. The text
  // then has no digits and still reads without error, which ReadWhole takes as zero.
  std::size_t n = 0;
  if (text && length == SQL_NTS)
    n = std::strlen(text);
  else if (text && length > 0)
    n = strnlen(text, static_cast<std::size_t>(length));
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  // One sign is allowed, only after the leading blanks; "-" with no digits reads as zero.
  if (i < n && (text[i] == '+' || text[i] == '-')) number->negative = text[i++] == '-';
  bool point = false;
  // A blank ends the number and only blanks may follow, so "12 3" gives kErrAssignment, and so
  // does a second '.'.
  for (; i < n && text[i] != ' '; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      number->digits += c;
      if (point) ++number->scale;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == 'E' || c == 'e') {
      number->hasExponent = true;
      return 0;
    } else {
      return kErrAssignment;
    }
  }
  while (i < n)
    if (text[i++] != ' ') return kErrAssignment;
  return 0;
}

// Reads text into a magnitude and sign, cutting the fraction; 1002 when a non-zero
// fraction digit was cut. A form with an exponent is read through ParseNumber.
ErrorCode ReadWhole(const char* text, std::ptrdiff_t length, bool* negative,
                    unsigned __int128* magnitude, double* viaDouble, bool* usedDouble) {
  PlainNumber number;
  if (const ErrorCode rc = ReadPlainNumber(text, length, &number); rc != 0) return rc;
  *usedDouble = number.hasExponent;
  // The fraction of an exponent form is judged on the value: 1.5E3 has none.
  if (number.hasExponent) return ParseNumber(text, length, false, -DBL_MAX, DBL_MAX, viaDouble);
  const std::size_t whole = number.digits.size() - number.scale;
  unsigned __int128 m = 0;
  // Accumulation stops once the magnitude passes 2^65, above both 64-bit ranges, so no string of
  // digits can overflow 128 bits; ParseInt64 and ParseUInt64 test the exact limits.
  constexpr unsigned __int128 kLimit = static_cast<unsigned __int128>(1) << 65;
  for (std::size_t k = 0; k < whole; ++k) {
    m = m * 10 + static_cast<unsigned>(number.digits[k] - '0');
    if (m > kLimit) return kErrOutOfRange;
  }
  *negative = number.negative && m != 0;
  *magnitude = m;
  // The magnitude is already stored when the fraction digits are checked. "12.30" gives 12 with no
  // truncation, "12.03" gives 12 with kErrTruncated, and "-0.7" reads as a non-negative zero.
  for (std::size_t k = whole; k < number.digits.size(); ++k)
    if (number.digits[k] != '0') return kErrTruncated;
  return 0;
}

}  // namespace

namespace convert_internal {

bool IsNumberTarget(SQLSMALLINT cType) {
  return FindNumberTarget(cType) != nullptr;
}

ErrorCode StoreNumber(double value, bool fractionDropped, SQLSMALLINT cType, const Delivery& out) {
  const NumberTarget* t = FindNumberTarget(cType);
  if (!t) return kErrConversion;
  ErrorCode rc = 0;
  if (t->kind == NumberKind::kFloat || t->kind == NumberKind::kDouble) {
    // NaN fails both comparisons and is out of range. A FLOAT target may round the value to the
    // nearest float.
    if (!(value >= t->minimum && value <= t->maximum)) return kErrOutOfRange;
    if (out.target) {
      if (t->kind == NumberKind::kFloat) {
        const auto f = static_cast<float>(value);
        std::memcpy(out.target, &f, sizeof f);
      } else {
        std::memcpy(out.target, &value, sizeof value);
      }
    }
  } else {
    // For example, 255.5 to SQL_C_UTINYINT cuts to 255, which is in range and stored with
    // kErrTruncated; -0.5 cuts to -0, which passes the minimum 0 and stores 0.
    const double whole = std::trunc(value);
    const bool inRange =
        whole >= t->minimum && (t->maximumExcluded ? whole < t->maximum : whole <= t->maximum);
    if (!inRange) return kErrOutOfRange;  // NaN lands here too
    if (fractionDropped || whole != value) rc = kErrTruncated;
    if (out.target) {
      if (t->kind == NumberKind::kSigned)
        WriteSigned(static_cast<std::int64_t>(whole), t->size, out.target);
      else
        WriteUnsigned(static_cast<std::uint64_t>(whole), t->size, out.target);
    }
  }
  // The length is the size of the C type even with no target or with kErrTruncated.
  out.SetLength(static_cast<SQLLEN>(t->size));
  return rc;
}

// The value is copied whole with no trip through double, so values beyond 2^53 keep every digit;
// there is no range check here.
void StoreInt64(std::int64_t value, const Delivery& out) {
  DeliverFixed(&value, sizeof value, out);
}

void StoreUInt64(std::uint64_t value, const Delivery& out) {
  DeliverFixed(&value, sizeof value, out);
}

}  // namespace convert_internal

// Splits the value at 10^10 and pads the low part to ten digits: 12345678901234 is high 1234 and
// low 5678901234. A value below 10^10 prints as low alone, unpadded. The result is snprintf's
// character count, without the NUL.
std::size_t FormatUInt64(std::uint64_t value, char* text) {
  constexpr std::uint64_t kTenTo10 = 10000000000ULL;
  const std::uint64_t high = value / kTenTo10;
  const std::uint64_t low = value % kTenTo10;
  const int n = high != 0 ? std::snprintf(text, kInt64TextSize, "%lu%010lu", high, low)
                          : std::snprintf(text, kInt64TextSize, "%lu", low);
  return static_cast<std::size_t>(n);
}

// A negative value writes '-' and then the magnitude one character on, so the length gains one: -5
// gives magnitude 5 and the text "-5" of length 2.
std::size_t FormatInt64(std::int64_t value, char* text) {
  if (value >= 0) return FormatUInt64(static_cast<std::uint64_t>(value), text);
  text[0] = '-';
  // The magnitude of the most negative value does not fit the signed type.
  const std::uint64_t magnitude = ~static_cast<std::uint64_t>(value) + 1;
  return FormatUInt64(magnitude, text + 1) + 1;
}

ErrorCode ParseInt64(const char* text, std::ptrdiff_t length, std::int64_t* value) {
  bool negative = false;
  unsigned __int128 magnitude = 0;
  double viaDouble = 0;
  bool usedDouble = false;
  const ErrorCode rc = ReadWhole(text, length, &negative, &magnitude, &viaDouble, &usedDouble);
  if (rc != 0 && rc != kErrTruncated) return rc;
  // An exponent form comes back as a double, and its whole part must lie in [-2^63, 2^63). So
  // 1.5E3 gives 1500 with no truncation, and 1.25E1 gives 12 with kErrTruncated.
  if (usedDouble) {
    const double whole = std::trunc(viaDouble);
    if (!(whole >= -kTwoTo63 && whole < kTwoTo63)) return kErrOutOfRange;
    *value = static_cast<std::int64_t>(whole);
    return rc != 0 || whole != viaDouble ? kErrTruncated : ErrorCode{0};
  }
  constexpr unsigned __int128 kMaxMagnitude = static_cast<unsigned __int128>(1) << 63;
  // A magnitude of 2^63 is accepted only with a minus sign; ~m + 1 then yields the bit pattern of
  // the most negative value.
  if (magnitude > kMaxMagnitude || (!negative && magnitude == kMaxMagnitude)) return kErrOutOfRange;
  const auto m = static_cast<std::uint64_t>(magnitude);
  *value = negative ? static_cast<std::int64_t>(~m + 1) : static_cast<std::int64_t>(m);
  return rc;
}

ErrorCode ParseUInt64(const char* text, std::ptrdiff_t length, std::uint64_t* value) {
  bool negative = false;
  unsigned __int128 magnitude = 0;
  double viaDouble = 0;
  bool usedDouble = false;
  const ErrorCode rc = ReadWhole(text, length, &negative, &magnitude, &viaDouble, &usedDouble);
  if (rc != 0 && rc != kErrTruncated) return rc;
  if (usedDouble) {
    const double whole = std::trunc(viaDouble);
    if (!(whole >= 0 && whole < kTwoTo64)) return kErrOutOfRange;
    *value = static_cast<std::uint64_t>(whole);
    return rc != 0 || whole != viaDouble ? kErrTruncated : ErrorCode{0};
  }
  // Any negative value, even -1, is out of range; "-0" was already cleared by ReadWhole and reads
  // as 0.
  if (negative || magnitude > ~std::uint64_t{0}) return kErrOutOfRange;
  *value = static_cast<std::uint64_t>(magnitude);
  return rc;
}

// All the digits, integer and fraction, become one unscaled integer, with the count of fraction
// digits as the scale: "-12.50" is 1250 at scale 2 with sign 0.
ErrorCode ParseNumeric(const char* text, std::ptrdiff_t length, SQL_NUMERIC_STRUCT* value) {
  PlainNumber number;
  if (const ErrorCode rc = ReadPlainNumber(text, length, &number); rc != 0) return rc;
  if (number.hasExponent) {
    // Rewritten in plain digits: "%lf" keeps six fraction digits, trailing zeros dropped.
    double d = 0;
    if (const ErrorCode rc = ParseNumber(text, length, false, -DBL_MAX, DBL_MAX, &d); rc != 0)
      return rc;
    char plain[400];
    if (FormatDouble(d, false, plain, sizeof plain) != 0) return kErrOutOfRange;
    number = PlainNumber{};
    if (const ErrorCode rc = ReadPlainNumber(plain, SQL_NTS, &number); rc != 0) return rc;
  }
  // The scale field is a signed char.
  if (number.scale > 127) return kErrOutOfRange;
  unsigned __int128 m = 0;
  std::size_t significant = 0;
  for (const char c : number.digits) {
    const auto digit = static_cast<unsigned>(c - '0');
    // m * 10 + digit passes the 128-bit maximum exactly when m exceeds (max - digit) / 10, so this
    // test runs before the multiplication.
    if (m > (~static_cast<unsigned __int128>(0) - digit) / 10) return kErrOutOfRange;
    m = m * 10 + digit;
    // Digits are counted from the first non-zero one. "0.05" has the digits 005 and one
    // significant digit, and its precision is the largest of 1, the scale 2 and 1, which is 2.
    if (m != 0) ++significant;
  }
  SQL_NUMERIC_STRUCT result{};
  result.precision = static_cast<SQLCHAR>(std::max({significant, number.scale, std::size_t{1}}));
  result.scale = static_cast<SQLSCHAR>(number.scale);
  // In the ODBC structure, 1 is positive and 0 negative; a negative zero is stored as positive.
  result.sign = number.negative && m != 0 ? 0 : 1;
  // SQL_MAX_NUMERIC_LEN is 16 bytes, so the whole 128-bit magnitude is stored, least significant
  // byte first.
  for (std::size_t k = 0; k < SQL_MAX_NUMERIC_LEN; ++k) {
    result.val[k] = static_cast<SQLCHAR>(m & 0xFF);
    m >>= 8;
  }
  *value = result;
  return 0;
}

}  // namespace rz
