// ConvertValue: the conversion matrix. Each source class (character, exact text,
// binary, integer, floating, date and time) has one function that chooses, per
// target C type, what the value becomes; character data and the text forms of the
// other classes all end in ConvertText. DefaultCType resolves SQL_C_DEFAULT for a
// column from the data type table.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "driver/convert.h"
#include "driver/convert_internal.h"
#include "exec/number_text.h"
#include "resources/sql_types.h"

namespace rz {

using namespace convert_internal;

namespace {

bool IsCharacterType(SQLSMALLINT t) {
  return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR;
}
bool IsBinaryType(SQLSMALLINT t) {
  return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}
// These helpers treat SQL_C_DATE and SQL_C_TYPE_DATE alike as targets, and the time and timestamp
// pairs the same way.
bool IsDateTarget(SQLSMALLINT c) {
  return c == SQL_C_DATE || c == SQL_C_TYPE_DATE;
}
bool IsTimeTarget(SQLSMALLINT c) {
  return c == SQL_C_TIME || c == SQL_C_TYPE_TIME;
}
bool IsTimestampTarget(SQLSMALLINT c) {
  return c == SQL_C_TIMESTAMP || c == SQL_C_TYPE_TIMESTAMP;
}
bool IsTextTarget(SQLSMALLINT c) {
  return c == SQL_C_CHAR || c == SQL_C_WCHAR;
}

// Length of character data: `length` bytes, cut at a NUL, or up to the NUL for SQL_NTS.
std::size_t TextLength(const char* text, SQLLEN length) {
  // A null pointer is empty, and so is any negative length other than SQL_NTS; with length 5 and
  // "ab\0cd" the result is 2.
  if (!text) return 0;
  if (length == SQL_NTS) return std::strlen(text);
  if (length <= 0) return 0;
  return strnlen(text, static_cast<std::size_t>(length));
}

// Text produced by the driver (numbers, dates, hexadecimal) to a text target.
ErrorCode DeliverAsciiText(const char* text, std::size_t length, SQLSMALLINT cType,
                           const Delivery& out) {
  // Each ASCII byte is widened to one UTF-16 unit with no code page decoding. Each caller checks
  // for a text target first, so any other type here is SQL_C_CHAR.
  if (cType == SQL_C_WCHAR) return DeliverWide(WidenAscii(text, length), out);
  return DeliverChars(text, length, out);
}

ErrorCode ConvertBinary(const unsigned char* bytes, std::size_t length, SQLSMALLINT cType,
                        const Delivery& out) {
  // SQL_C_DEFAULT also gets the raw bytes, delivered in pieces from the running offset like
  // BINARY.
  if (cType == SQL_C_BINARY || cType == SQL_C_DEFAULT) return DeliverBytes(bytes, length, out);
  if (IsTextTarget(cType)) {
    // Each byte becomes two digits, so the bytes 0A FF become "0AFF" and the delivered length is
    // double the byte count.
    const std::string hex = HexText(bytes, length);
    return DeliverAsciiText(hex.data(), hex.size(), cType, out);
  }
  // The first bytes of the value, taken as the target type (zeros beyond a short value).
  std::size_t size = 0;
  switch (cType) {
    case SQL_C_BIT:
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
      size = 1;
      break;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
      size = 2;
      break;
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
      size = 4;
      break;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
      size = 8;
      break;
    default:
      return kErrConversion;
  }
  // The bytes are copied in host byte order. A 2-byte value read as SQL_C_LONG fills the two
  // low-address bytes and leaves the other two zero. Bytes past size are ignored with no
  // truncation result.
  unsigned char value[8] = {};
  std::memcpy(value, bytes, length < size ? length : size);
  DeliverFixed(value, size, out);
  return 0;
}

ErrorCode ConvertInteger(const SourceValue& source, SQLSMALLINT cType, const Delivery& out,
                         const ConvertOptions& options) {
  std::size_t size = 0;
  std::int64_t value = 0;
  const auto* p = static_cast<const unsigned char*>(source.data);
  switch (source.sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
      size = 1;
      // The byte is sign-extended only for signed sources: 0xFF reads as -1 when signed and 255
      // when isUnsigned.
      value = source.isUnsigned ? std::int64_t{p[0]} : std::int64_t{static_cast<std::int8_t>(p[0])};
      break;
    case SQL_SMALLINT: {
      size = 2;
      std::uint16_t u = 0;
      std::memcpy(&u, p, 2);
      value = source.isUnsigned ? std::int64_t{u} : std::int64_t{static_cast<std::int16_t>(u)};
      break;
    }
    // ConvertValue sends only BIT, TINYINT, SMALLINT and INTEGER here, so this case is
    // SQL_INTEGER, read as 4 bytes.
    default: {
      size = 4;
      std::uint32_t u = 0;
      std::memcpy(&u, p, 4);
      value = source.isUnsigned ? std::int64_t{u} : std::int64_t{static_cast<std::int32_t>(u)};
      break;
    }
  }
  if (cType == SQL_C_BINARY) return DeliverBytes(p, size, out);
  // SQL_C_DEFAULT copies the source bytes at their own size, with no offset and no range check.
  if (cType == SQL_C_DEFAULT) {
    DeliverFixed(p, size, out);
    return 0;
  }
  // Every 32-bit value is exact in a double, so StoreNumber's range test alone decides; 300 to
  // SQL_C_UTINYINT is out of range.
  if (IsNumberTarget(cType) && cType != SQL_C_SBIGINT && cType != SQL_C_UBIGINT)
    return StoreNumber(static_cast<double>(value), false, cType, out);
  // Text, exact numeric and 64-bit targets take the value's text.
  char text[kInt64TextSize];
  // Going through text lets ParseInt64 and ParseUInt64 judge the 64-bit targets exactly: -1 to
  // SQL_C_UBIGINT is out of range.
  const std::size_t length = FormatInt64(value, text);
  return ConvertText(text, length, false, cType, out, options);
}

ErrorCode ConvertFloating(const SourceValue& source, SQLSMALLINT cType, const Delivery& out,
                          const ConvertOptions& options) {
  // SQL_REAL holds a 4-byte float, widened to double here; FLOAT and DOUBLE hold 8 bytes.
  const std::size_t size = source.sqlType == SQL_REAL ? sizeof(float) : sizeof(double);
  double value = 0;
  if (source.sqlType == SQL_REAL) {
    float f = 0;
    std::memcpy(&f, source.data, sizeof f);
    value = f;
  } else {
    std::memcpy(&value, source.data, sizeof value);
  }
  if (cType == SQL_C_BINARY) return DeliverBytes(source.data, size, out);
  if (cType == SQL_C_DEFAULT) {
    DeliverFixed(source.data, size, out);
    return 0;
  }
  // Integer targets take the value cut toward zero: 3.9 to SQL_C_SLONG gives 3 with kErrTruncated.
  if (IsNumberTarget(cType)) return StoreNumber(value, false, cType, out);
  if (cType == SQL_C_NUMERIC) {
    // NaN and the infinities have no plain digits, so they are refused before formatting.
    if (!std::isfinite(value)) return kErrOutOfRange;
    char plain[400];
    if (FormatDouble(value, false, plain, sizeof plain) != 0) return kErrOutOfRange;
    return ConvertText(plain, std::strlen(plain), false, cType, out, options);
  }
  if (!IsTextTarget(cType)) return kErrConversion;
  // The text is chosen for the room there is (the exponent form when the plain one
  // does not fit); when neither fits, the plain text is delivered cut.
  std::size_t room = 32;
  // Room is counted in characters: a 20-byte WCHAR buffer gives 10. With no buffer, 32 is assumed.
  if (out.target && out.targetLength > 0)
    room = static_cast<std::size_t>(cType == SQL_C_WCHAR ? out.targetLength / 2 : out.targetLength);
  char fitted[400];
  char full[400];
  const bool fits =
      FormatDouble(value, true, fitted, room < sizeof fitted ? room : sizeof fitted) == 0;
  FormatDouble(value, true, full, sizeof full);
  // The fitted text is used only on the first call, at offset zero. Later pieces always come from
  // the full text, which is the one the first piece was cut from whenever nothing fitted.
  const char* text = fits && out.Offset() == 0 ? fitted : full;
  return DeliverAsciiText(text, std::strlen(text), cType, out);
}

ErrorCode ConvertDateTime(const SourceValue& source, SQLSMALLINT cType, const Delivery& out) {
  char text[kDateTimeTextSize];
  std::size_t length = 0;
  if (source.sqlType == SQL_DATE || source.sqlType == SQL_TYPE_DATE) {
    DateValue date{};
    std::memcpy(&date, source.data, sizeof date);
    if (cType == SQL_C_BINARY) return DeliverBytes(&date, sizeof date, out);
    if (IsDateTarget(cType) || cType == SQL_C_DEFAULT) {
      DeliverFixed(&date, sizeof date, out);
      return 0;
    }
    if (IsTimestampTarget(cType)) {
      // A date becomes midnight of that day with a zero fraction.
      const TimestampValue ts{date.year, date.month, date.day, 0, 0, 0, 0};
      DeliverFixed(&ts, sizeof ts, out);
      return 0;
    }
    length = FormatDate(date, text);
  } else if (source.sqlType == SQL_TIME || source.sqlType == SQL_TYPE_TIME) {
    TimeValue time{};
    std::memcpy(&time, source.data, sizeof time);
    if (cType == SQL_C_BINARY) return DeliverBytes(&time, sizeof time, out);
    if (IsTimeTarget(cType) || cType == SQL_C_DEFAULT) {
      DeliverFixed(&time, sizeof time, out);
      return 0;
    }
    if (IsTimestampTarget(cType)) {
      // A time of day becomes a moment of today (local date).
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      // Only the local date at the moment of the call is used, so calls on either side of midnight
      // give different dates; the fraction is zero.
      const TimestampValue ts{static_cast<std::int16_t>(local.tm_year + 1900),
                              static_cast<std::uint16_t>(local.tm_mon + 1),
                              static_cast<std::uint16_t>(local.tm_mday),
                              time.hour,
                              time.minute,
                              time.second,
                              0};
      DeliverFixed(&ts, sizeof ts, out);
      return 0;
    }
    length = FormatTime(time, text);
  } else {
    TimestampValue ts{};
    std::memcpy(&ts, source.data, sizeof ts);
    if (cType == SQL_C_BINARY) return DeliverBytes(&ts, sizeof ts, out);
    if (IsTimestampTarget(cType) || cType == SQL_C_DEFAULT) {
      DeliverFixed(&ts, sizeof ts, out);
      return 0;
    }
    // A timestamp to a date or time target drops the other fields and the fraction, with no
    // truncation result.
    if (IsDateTarget(cType)) {
      const DateValue date{ts.year, ts.month, ts.day};
      DeliverFixed(&date, sizeof date, out);
      return 0;
    }
    if (IsTimeTarget(cType)) {
      const TimeValue time{ts.hour, ts.minute, ts.second};
      DeliverFixed(&time, sizeof time, out);
      return 0;
    }
    length = FormatTimestamp(ts, text);
  }
  // Any other target, numbers included, is refused after the text was formed. A date to a time
  // target, or a time to a date target, also ends here.
  if (!IsTextTarget(cType)) return kErrConversion;
  return DeliverAsciiText(text, length, cType, out);
}

}  // namespace

namespace convert_internal {

ErrorCode ConvertText(const char* text, std::size_t length, bool storedText, SQLSMALLINT cType,
                      const Delivery& out, const ConvertOptions& options) {
  const auto signedLength = static_cast<std::ptrdiff_t>(length);
  switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_DEFAULT:
      // Character data with SQL_C_DEFAULT is delivered as SQL_C_CHAR, with no decoding of stored
      // text.
      return DeliverChars(text, length, out);
    case SQL_C_BINARY:
      return DeliverBytes(text, length, out);
    case SQL_C_WCHAR: {
      // Driver-made ASCII is widened byte by byte. Only stored text goes through the connection's
      // code page, and a code page iconv does not know returns kErrNotCapable before anything is
      // delivered.
      if (!storedText) return DeliverWide(WidenAscii(text, length), out);
      std::u16string units;
      if (const ErrorCode rc = DecodeText(text, length, options.charset, &units); rc != 0)
        return rc;
      return DeliverWide(units, out);
    }
    case SQL_C_SBIGINT: {
      std::int64_t v = 0;
      const ErrorCode rc = ParseInt64(text, signedLength, &v);
      // kErrTruncated still stores the whole part and passes the outcome on; other errors leave
      // the target and length untouched.
      if (rc != 0 && rc != kErrTruncated) return rc;
      StoreInt64(v, out);
      return rc;
    }
    case SQL_C_UBIGINT: {
      std::uint64_t v = 0;
      const ErrorCode rc = ParseUInt64(text, signedLength, &v);
      if (rc != 0 && rc != kErrTruncated) return rc;
      StoreUInt64(v, out);
      return rc;
    }
    case SQL_C_NUMERIC: {
      SQL_NUMERIC_STRUCT v{};
      // Any outcome other than success stops the conversion, so nothing is written.
      if (const ErrorCode rc = ParseNumeric(text, signedLength, &v); rc != 0) return rc;
      DeliverFixed(&v, sizeof v, out);
      return 0;
    }
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE: {
      DateValue v{};
      if (const ErrorCode rc = ParseDate(text, signedLength, &v); rc != 0) return rc;
      DeliverFixed(&v, sizeof v, out);
      return 0;
    }
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME: {
      TimeValue v{};
      if (const ErrorCode rc = ParseTime(text, signedLength, &v); rc != 0) return rc;
      DeliverFixed(&v, sizeof v, out);
      return 0;
    }
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP: {
      TimestampValue v{};
      if (const ErrorCode rc = ParseTimestamp(text, signedLength, &v); rc != 0) return rc;
      DeliverFixed(&v, sizeof v, out);
      return 0;
    }
    default:
      break;
  }
  // Targets with no case above that are also outside the number table are conversion errors.
  if (!IsNumberTarget(cType)) return kErrConversion;
  double value = 0;
  const bool integerTarget = cType != SQL_C_FLOAT && cType != SQL_C_DOUBLE;
  // The whole range of a double here: the target's range is checked on the value
  // cut toward zero, so 255.5 still reaches an unsigned byte as 255.
  const ErrorCode rc = ParseNumber(text, signedLength, integerTarget, -DBL_MAX, DBL_MAX, &value);
  if (rc != 0 && rc != kErrTruncated) return rc;
  // A fraction already dropped by ParseNumber is passed on, so StoreNumber reports kErrTruncated
  // even when the value it gets is whole.
  return StoreNumber(value, rc == kErrTruncated, cType, out);
}

}  // namespace convert_internal

ErrorCode ConvertValue(const SourceValue& source, std::uint32_t* offset, SQLSMALLINT cType,
                       SQLPOINTER target, SQLLEN targetLength, SQLLEN* resultLength,
                       const ConvertOptions& options) {
  // Every conversion below writes through this one Delivery, so all of them share its offset,
  // buffer and length rules.
  const Delivery out{offset, target, targetLength, resultLength};
  const SQLSMALLINT type = source.sqlType;
  const bool known = IsCharacterType(type) || IsBinaryType(type) || type == SQL_NUMERIC ||
                     type == SQL_DECIMAL || type == SQL_BIT || type == SQL_TINYINT ||
                     type == SQL_SMALLINT || type == SQL_INTEGER || type == SQL_REAL ||
                     type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_DATE ||
                     type == SQL_TYPE_DATE || type == SQL_TIME || type == SQL_TYPE_TIME ||
                     type == SQL_TIMESTAMP || type == SQL_TYPE_TIMESTAMP;
  // NULL is checked before the type, so a NULL of any type, known or not, reports SQL_NULL_DATA
  // and delivers nothing.
  if (source.length == SQL_NULL_DATA) {
    out.SetLength(SQL_NULL_DATA);
    return 0;
  }
  if (!known) return kErrNotCapable;
  const auto* text = static_cast<const char*>(source.data);
  if (IsCharacterType(type))
    return ConvertText(text, TextLength(text, source.length), true, cType, out, options);
  if (type == SQL_NUMERIC || type == SQL_DECIMAL) {
    // Decimal text holds no integer digits for a value below one: zero at scale
    // 0 is the empty text and 0.5 is ".5". Delivered, a number reads "0", "0.5"
    // and "-0.5".
    std::size_t length = TextLength(text, source.length);
    std::size_t first = 0;
    while (first < length && text[first] == ' ') ++first;
    if (first == length) {
      text = "0";
      length = 1;
    }
    const bool negative = first < length && text[first] == '-';
    const std::size_t digits = first + (negative ? 1 : 0);
    if (digits < length && text[digits] == '.') {
      std::string padded(negative ? "-0" : "0");
      padded.append(text + digits, length - digits);
      return ConvertText(padded.data(), padded.size(), false, cType, out, options);
    }
    return ConvertText(text, length, false, cType, out, options);
  }
  if (IsBinaryType(type)) {
    // The binary length is taken as given, with no NUL cut; a negative length other than
    // SQL_NULL_DATA reads as empty.
    const std::size_t length = source.length > 0 ? static_cast<std::size_t>(source.length) : 0;
    return ConvertBinary(static_cast<const unsigned char*>(source.data), length, cType, out);
  }
  if (type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE)
    return ConvertFloating(source, cType, out, options);
  if (type == SQL_BIT || type == SQL_TINYINT || type == SQL_SMALLINT || type == SQL_INTEGER) {
    // Integer sources have no date or time form, so those targets are refused before the value is
    // read.
    if (IsDateTarget(cType) || IsTimeTarget(cType) || IsTimestampTarget(cType))
      return kErrConversion;
    return ConvertInteger(source, cType, out, options);
  }
  // The known list leaves only the date, time and timestamp types here.
  return ConvertDateTime(source, cType, out);
}

// Maps a SQL type to its default C type; a type missing from the type table gives kErrIsam and
// leaves cType unchanged.
ErrorCode DefaultCType(SQLSMALLINT sqlType, bool isUnsigned, SQLSMALLINT* cType) {
  // The type table holds the ODBC 2 date and time codes.
  SQLSMALLINT lookup = sqlType;
  if (sqlType == SQL_TYPE_DATE) lookup = SQL_DATE;
  if (sqlType == SQL_TYPE_TIME) lookup = SQL_TIME;
  if (sqlType == SQL_TYPE_TIMESTAMP) lookup = SQL_TIMESTAMP;
  if (!FindSqlType(lookup)) return kErrIsam;
  switch (lookup) {
    case SQL_BIT:
      *cType = SQL_C_BIT;
      return 0;
    case SQL_TINYINT:
      *cType = isUnsigned ? SQL_C_UTINYINT : SQL_C_STINYINT;
      return 0;
    case SQL_INTEGER:
      *cType = isUnsigned ? SQL_C_ULONG : SQL_C_SLONG;
      return 0;
    case SQL_SMALLINT:
      *cType = isUnsigned ? SQL_C_USHORT : SQL_C_SSHORT;
      return 0;
    case SQL_FLOAT:
    // FLOAT is double precision, so it maps to SQL_C_DOUBLE like DOUBLE.
    case SQL_DOUBLE:
      *cType = SQL_C_DOUBLE;
      return 0;
    case SQL_REAL:
      *cType = SQL_C_FLOAT;
      return 0;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
      // Date, time and timestamp columns get no default and return kErrNotSupported with cType
      // unchanged.
      return kErrNotSupported;
    default:
      break;
  }
  *cType = IsBinaryType(lookup) ? SQL_C_BINARY : SQL_C_CHAR;
  return 0;
}

}  // namespace rz
