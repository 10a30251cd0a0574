// Reading stored column values. The forms are tried in a fixed order: machine values
// (subtype "8"), unsigned little-endian integers (type "U"), dates (type "D"),
// two-character years ("YEAR-AA"), two-byte years (type "R"), big-endian integers
// (type "B", subtypes "I" and "B"), then text, with the implied decimal point of
// numeric text and the fill characters of right-justified columns.
#include "isam/field_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "isam/calendar.h"
#include "isam/date_field.h"
#include "isam/number_forms.h"

namespace rz {
namespace {

// Only ASCII '0' to '9' count; other characters, including bytes above 0x7F, are never digits.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only text is upper-cased, so word must already be upper case to match. An empty word matches any
// text, even an empty one.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; same && j < word.size(); ++j) same = Upper(text[i + j]) == word[j];
    if (same) return true;
  }
  return false;
}

// The length test and the search together accept only a format that is exactly "YEAR-AA", in any
// letter case.
bool IsYearAa(const ColumnDef& column) {
  return column.dateFormat.size() == 7 && ContainsNoCase(column.dateFormat, "YEAR-AA");
}

FieldValue Null() {
  return FieldValue{};
}

// A machine double can hold NaN or infinity; those come back as NULL, not as a number.
FieldValue Number(double number) {
  if (!std::isfinite(number)) return Null();
  FieldValue v;
  v.kind = FieldValue::Kind::kNumber;
  v.number = number;
  return v;
}

FieldValue Text(std::string text) {
  FieldValue v;
  v.kind = FieldValue::Kind::kText;
  v.text = std::move(text);
  return v;
}

/// The column's bytes padded with 0x00 to at least minimum bytes.
std::string Padded(std::string_view bytes, std::size_t minimum) {
  std::string out(bytes);
  if (out.size() < minimum) out.resize(minimum, '\0');
  return out;
}

// Byte 0 is least significant: bytes 0x34 0x12 with count 2 give 0x1234. bytes must hold at least
// count bytes, which callers ensure through Padded.
std::uint64_t LittleEndian(const std::string& bytes, std::size_t count) {
  std::uint64_t v = 0;
  for (std::size_t i = count; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

/// Subtype "8": 1 byte unsigned, 2 and 4 bytes signed, any other length a double.
FieldValue MachineValue(std::string_view bytes, int columnLength) {
  // Padding to 8 bytes lets the default case read a full double even from a 3-byte column, the
  // missing high bytes being zero. For example, a 2-byte FF FF is -1 and a 1-byte FF is 255.
  const std::string b = Padded(bytes, 8);
  switch (columnLength) {
    case 1:
      return Number(static_cast<unsigned char>(b[0]));
    case 2:
      return Number(static_cast<std::int16_t>(LittleEndian(b, 2)));
    case 4:
      return Number(static_cast<std::int32_t>(LittleEndian(b, 4)));
    default: {
      const std::uint64_t bits = LittleEndian(b, 8);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return Number(d);
    }
  }
}

/// Type "U": unsigned little-endian, 16-bit up to 2 bytes, else 32-bit; a shorter
/// column contributes only its own bytes.
FieldValue UnsignedValue(std::string_view bytes, int columnLength) {
  // Length 1 or 2 reads that many bytes, 3 reads 3 and anything longer reads only the first 4.
  const std::size_t width = columnLength <= 2 ? 2 : 4;
  const std::size_t count = std::min(width, static_cast<std::size_t>(columnLength));
  return Number(static_cast<double>(LittleEndian(Padded(bytes, count), count)));
}

// Lower-case letters count as upper: "b5" gives "2015" (2000 + 10 * 1 + 5) and "97" gives "1997".
// Anything else, or a second byte that is no digit, is NULL.
FieldValue YearAa(std::string_view bytes) {
  if (bytes.size() < 2 || !IsDigit(bytes[1])) return Null();
  const char first = Upper(bytes[0]);
  char text[8];
  if (first >= 'A' && first <= 'Z') {
    std::snprintf(text, sizeof text, "%04d", 2000 + 10 * (first - 'A') + (bytes[1] - '0'));
    return Text(text);
  }
  if (IsDigit(first)) return Text(std::string("19") + first + bytes[1]);
  return Null();
}

FieldValue TwoByteYear(std::string_view bytes) {
  if (bytes.size() < 2) return Null();
  // This undoes the year characters of "*ORMAK", (b0 - 32) * 64 + (b1 - 32). For example, bytes 63
  // and 45 give 4032 + 45 - 2080 = 1997.
  const int year =
      static_cast<unsigned char>(bytes[0]) * 64 + static_cast<unsigned char>(bytes[1]) - 2080;
  if (year <= 0) return Null();
  char text[8];
  std::snprintf(text, sizeof text, "%04d", year);
  return Text(text);
}

/// Rounds a digit string (no leading zeros) to count significant digits, the digits
/// after them becoming zeros.
std::string RoundSignificant(std::string digits, std::size_t count) {
  // "123456" to 3 gives "123000". "19960" to 3 carries through the nines to give "20000". "9995"
  // to 3 carries past the front to give "10000", one digit longer.
  if (digits.size() <= count) return digits;
  const bool up = digits[count] >= '5';
  std::fill(digits.begin() + static_cast<std::ptrdiff_t>(count), digits.end(), '0');
  if (!up) return digits;
  for (std::size_t i = count; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

/// Digits with a decimal point before the last decimals of them ("0." in front of a
/// value below 1); sign is "-", "+" or empty and stays in front.
std::string WithPoint(const std::string& sign, std::string digits, int decimals) {
  if (decimals > 0) {
    const auto d = static_cast<std::size_t>(decimals);
    // Zeros are added so at least one digit stays before the point: "5" with 2 decimals becomes
    // "005", then "0.05". "12345" becomes "123.45".
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    digits.insert(digits.size() - d, 1, '.');
  }
  return sign + digits;
}

/// Type "B" and subtypes "I" and "B": a big-endian integer scaled by the decimals.
FieldValue BinaryNumber(const ColumnDef& column, std::string_view bytes) {
  // Data shorter than the column gets zero bytes at its end, which for a big-endian integer are
  // its low-order bytes.
  const std::string b = Padded(bytes, static_cast<std::size_t>(column.length));
  const bool isSigned = column.type == 'B' || column.subtype == 'B';
  bool negative = false;
  std::string digits = BigEndianDigits(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(),
                                       isSigned, &negative);
  // The cap is 3 * (length + 1) digits, at most 15: a 2-byte column keeps 9 significant digits and
  // a 4-byte one keeps 15, the rest rounded to zeros before the point is placed.
  const auto significant = static_cast<std::size_t>(std::min(3 * (column.length + 1), 15));
  digits = RoundSignificant(std::move(digits), significant);
  return Text(WithPoint(negative ? "-" : "", std::move(digits), column.decimals));
}

/// Numeric text of type "N": blanks and NUL bytes around it dropped; the implied
/// decimal point for subtypes "F", "P", "S", "L" and "G", the trailing sign of "G".
std::string NumericText(const ColumnDef& column, std::string_view bytes) {
  const auto isPad = [](char c) { return c == ' ' || c == '\0'; };
  while (!bytes.empty() && isPad(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && isPad(bytes.back())) bytes.remove_suffix(1);
  std::string text(bytes);
  if (text.empty()) return text;
  const char subtype = column.subtype;
  // A trailing "-" moves to the front. Without one, a '0' goes in front instead, so "12345" with 2
  // decimals reads "0123.45".
  if (subtype == 'G') {
    bool negative = false;
    if (text.back() == '-' || text.back() == '+') {
      negative = text.back() == '-';
      text.pop_back();
    }
    text.insert(0, 1, negative ? '-' : '0');
  } else if (subtype != 'F' && subtype != 'P' && subtype != 'S' && subtype != 'L') {
    return text;
  }
  // Text that already has a point, or a column without decimals, is returned as it stands. For "F"
  // with 2 decimals, "-5" becomes "-0.05".
  if (text.find('.') != std::string::npos || column.decimals <= 0) return text;
  std::string sign;
  if (text.front() == '-' || text.front() == '+') {
    sign = text.substr(0, 1);
    text.erase(0, 1);
  }
  return WithPoint(sign, std::move(text), column.decimals);
}

/// A double as text without exponent, at most 15 significant digits.
std::string FormatNumber(double value) {
  char text[400];
  // Non-finite values never reach here, since Number turns them into NULL. Whole values below 1e15
  // print as plain integers.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  std::snprintf(text, sizeof text, "%.15g", value);
  if (std::strchr(text, 'e') == nullptr) return text;
  // When "%.15g" falls back to an exponent, the value is printed fixed with 15 significant digits
  // and trailing zeros trimmed. 1e-5 becomes "0.00001", and 1e20 becomes "100000000000000000000".
  // The 400-byte buffer holds the widest such text a double can give.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  std::snprintf(text, sizeof text, "%.*f", std::max(0, 14 - exponent), value);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

/// The number at the start of text after blanks; 0 when there is none.
double LeadingDouble(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  // std::from_chars takes no '+' and no leading blanks, so both are handled here. A second sign,
  // as in "--5", leaves no number and gives 0.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) return 0.0;
  double value = 0.0;
  // Parsing stops at the first character that cannot continue the number, so "2015-03-04" gives
  // 2015. An out-of-range value gives 0.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

/// "Y-M-D" with a date that exists (year 1 to 32767); false otherwise.
bool ParseDateText(std::string_view text, SQL_DATE_STRUCT* date) {
  int parts[3] = {0, 0, 0};
  std::size_t i = 0;
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      if (i >= text.size() || text[i] != '-') return false;
      ++i;
    }
    const std::size_t start = i;
    // Each part is cut at 6 digits so it cannot overflow an int; a seventh digit then fails the
    // '-' or end test.
    while (i < text.size() && IsDigit(text[i]) && i - start < 6) {
      parts[p] = parts[p] * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start) return false;
  }
  // Nothing may follow the day, and the year must fit SQLSMALLINT.
  if (i != text.size() || parts[0] < 1 || parts[0] > 32767) return false;
  if (DayOfEpoch(parts[0], parts[1], parts[2]) < 0) return false;
  date->year = static_cast<SQLSMALLINT>(parts[0]);
  date->month = static_cast<SQLUSMALLINT>(parts[1]);
  date->day = static_cast<SQLUSMALLINT>(parts[2]);
  return true;
}

}  // namespace

// These columns store raw bytes rather than text, so DecodeFieldValue pads a short date of this
// kind with zero bytes. "BIN" or "PAW" may appear anywhere in the format.
bool IsBinaryColumn(const ColumnDef& column) {
  if (column.type == 'B' || column.subtype == 'B') return true;
  if (column.type == 'N' && column.subtype == 'I') return true;
  return column.type == 'D' &&
         (ContainsNoCase(column.dateFormat, "BIN") || ContainsNoCase(column.dateFormat, "PAW"));
}

FieldValue DecodeFieldValue(const ColumnDef& column, const std::uint8_t* data, std::size_t length,
                            int separator) {
  const std::size_t columnLength = column.length > 0 ? static_cast<std::size_t>(column.length) : 0;
  // Data longer than the column is cut to the column length. Null data, zero length or a column
  // length of 0 or less all give NULL.
  const std::size_t n = data == nullptr ? 0 : std::min(length, columnLength);
  if (n == 0) return Null();
  const std::string_view bytes(reinterpret_cast<const char*>(data), n);
  if (column.subtype == 'F' && bytes.find_first_not_of(' ') == std::string_view::npos) {
    return Null();
  }
  // The checks run in this order, so a subtype "8" column reads as a machine value whatever its
  // type is.
  if (column.subtype == '8') return MachineValue(bytes, column.length);
  if (column.type == 'U') return UnsignedValue(bytes, column.length);
  if (column.type == 'D') {
    // A record whose date field starts with the separator byte reads as NULL before the format is
    // consulted.
    if (separator != kNoSeparator && data[0] == static_cast<std::uint8_t>(separator)) return Null();
    const std::string field =
        IsBinaryColumn(column) ? Padded(bytes, columnLength) : std::string(bytes);
    char text[kDateTextSize];
    const std::size_t len = DecodeDateField(
        column, reinterpret_cast<const std::uint8_t*>(field.data()), field.size(), text);
    return len == 0 ? Null() : Text(std::string(text, len));
  }
  // YEAR-AA is tested before type "R" and type "B", so the format wins over those types.
  if (IsYearAa(column)) return YearAa(bytes);
  if (column.type == 'R') return TwoByteYear(bytes);
  if (column.type == 'B' || column.subtype == 'I' || column.subtype == 'B') {
    return BinaryNumber(column, bytes);
  }

  std::string text = column.type == 'N' ? NumericText(column, bytes) : std::string(bytes);
  if (column.type == 'N' && text.empty()) return Null();
  // Leading fill characters are dropped. A numeric value left empty or starting with '.' gets a
  // "0" in front: with fill '0', "000.50" becomes "0.50" and "0000" becomes "0".
  if (column.justification & kColumnRightJustified) {
    const std::size_t first = text.find_first_not_of(column.fillChar);
    text.erase(0, first == std::string::npos ? text.size() : first);
    if (column.type == 'N' && (text.empty() || text.front() == '.')) text.insert(0, 1, '0');
  }
  return Text(std::move(text));
}

ErrorCode ConvertFieldValue(const ColumnDef& column, const FieldValue& value, SQLSMALLINT cType,
                            void* buffer, SQLLEN bufferSize, SQLLEN* outLength,
                            const GetDataOptions& options) {
  if (cType != SQL_C_CHAR && cType != SQL_C_DOUBLE && cType != SQL_C_DATE) {
    return kMsgTypeNotSupported;
  }
  const auto setLength = [outLength](SQLLEN n) {
    if (outLength != nullptr) *outLength = n;
  };
  // NULL leaves an empty string in a character buffer that has room and reports SQL_NULL_DATA for
  // every accepted type.
  if (value.kind == FieldValue::Kind::kNull) {
    if (cType == SQL_C_CHAR && buffer != nullptr && bufferSize > 0) {
      static_cast<char*>(buffer)[0] = '\0';
    }
    setLength(SQL_NULL_DATA);
    return 0;
  }
  const bool isNumber = value.kind == FieldValue::Kind::kNumber;

  if (cType == SQL_C_DOUBLE) {
    // Text converts through its leading number, so a date text "2015-03-04" reads as 2015 and text
    // with no number reads as 0.
    const double d = isNumber ? value.number : LeadingDouble(value.text);
    if (buffer != nullptr) std::memcpy(buffer, &d, sizeof d);
    setLength(sizeof d);
    return 0;
  }

  std::string text = isNumber ? FormatNumber(value.number) : value.text;
  if (cType == SQL_C_DATE) {
    SQL_DATE_STRUCT date{};
    // Only an exact "Y-M-D" text is a date; a number's text never is. Such values fail with
    // kMsgInvalidDate, or read as NULL when enforceNullDate is set.
    if (!ParseDateText(text, &date)) {
      if (!options.enforceNullDate) return kMsgInvalidDate;
      setLength(SQL_NULL_DATA);
      return 0;
    }
    if (buffer != nullptr) std::memcpy(buffer, &date, sizeof date);
    setLength(sizeof date);
    return 0;
  }

  if (column.subtype == 'F' && options.stripTrailingSpaces) {
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
  }
  // The length reported is the full text length even when the copy is cut. With "12345" and
  // bufferSize 4, "123" and a NUL are written, 5 is reported and kMsgDataTruncated is returned.
  setLength(static_cast<SQLLEN>(text.size()));
  if (buffer == nullptr) return 0;
  // One byte is kept for the NUL. A bufferSize of 0 copies nothing and writes no NUL, and any
  // non-empty text then counts as truncated.
  const std::size_t room = bufferSize > 0 ? static_cast<std::size_t>(bufferSize) - 1 : 0;
  const std::size_t copied = std::min(text.size(), room);
  std::memcpy(buffer, text.data(), copied);
  if (bufferSize > 0) static_cast<char*>(buffer)[copied] = '\0';
  return copied < text.size() ? kMsgDataTruncated : ErrorCode{};
}

ErrorCode GetFieldData(const ColumnDef& column, const std::uint8_t* data, std::size_t length,
                       int separator, SQLSMALLINT cType, void* buffer, SQLLEN bufferSize,
                       SQLLEN* outLength, const GetDataOptions& options) {
  // Decoding and conversion keep no state, so each call stands alone.
  return ConvertFieldValue(column, DecodeFieldValue(column, data, length, separator), cType, buffer,
                           bufferSize, outLength, options);
}

}  // namespace rz
