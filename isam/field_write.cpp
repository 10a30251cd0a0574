// Writing stored column values. The forms are chosen in the order reading uses, so
// that every value written reads back as the same value: machine values, unsigned
// little-endian integers, dates, two-character and two-byte years, big-endian
// integers, numeric text (zero-filled with an implied point, or with its point),
// then plain text with its mask and justification.
#include "isam/field_write.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "isam/date_field.h"
#include "isam/number_forms.h"

namespace rz {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

bool IsYearAa(const ColumnDef& column) {
  if (column.dateFormat.size() != 7) return false;
  for (std::size_t i = 0; i < 7; ++i) {
    if (Upper(column.dateFormat[i]) != "YEAR-AA"[i]) return false;
  }
  return true;
}

/// Text parsed as a number; blank text is zero. False when it is not a number.
bool NumberOrZero(std::string_view text, DecimalNumber* number) {
  if (IsBlank(text)) {
    *number = DecimalNumber{};
    return true;
  }
  return ParseDecimal(text, number);
}

/// The integer part of a number as a 64-bit value (the fraction dropped); false when
/// it has more than 18 digits.
bool IntegerPart(const DecimalNumber& number, std::int64_t* value) {
  if (number.integer.size() > 18) return false;
  std::int64_t v = 0;
  for (char c : number.integer) v = v * 10 + (c - '0');
  *value = number.negative ? -v : v;
  return true;
}

void PutLittleEndian(std::uint64_t value, std::size_t count, std::string* bytes) {
  for (std::size_t i = 0; i < count; ++i) {
    (*bytes)[i] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
}

/// Subtype "8": 1 byte unsigned, 2 and 4 bytes signed (fraction dropped), 8 or more
/// bytes a double; other lengths cannot be written.
ErrorCode WriteMachine(std::string_view text, std::size_t length, std::string* bytes) {
  DecimalNumber number;
  if (!NumberOrZero(text, &number)) return kMsgNumberMismatch;
  if (length == 1 || length == 2 || length == 4) {
    std::int64_t v = 0;
    if (!IntegerPart(number, &v)) return kErrOutOfRange;
    const std::int64_t low = length == 1 ? 0 : length == 2 ? INT16_MIN : INT32_MIN;
    const std::int64_t high = length == 1 ? 255 : length == 2 ? INT16_MAX : INT32_MAX;
    if (v < low || v > high) return kErrOutOfRange;
    PutLittleEndian(static_cast<std::uint64_t>(v), length, bytes);
    return 0;
  }
  if (length < 8) return kMsgTypeNotSupported;
  const std::string plain = (number.integer.empty() ? "0" : number.integer) + "." +
                            (number.fraction.empty() ? "0" : number.fraction);
  double d = 0.0;
  const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), d);
  if (result.ec != std::errc()) return kErrOutOfRange;
  if (number.negative) d = -d;
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutLittleEndian(bits, 8, bytes);
  return 0;
}

/// Type "U": unsigned little-endian over the bytes reading takes (2 up to a length
/// of 2, else 4, never more than the column), not scaled.
ErrorCode WriteUnsigned(std::string_view text, std::size_t length, std::string* bytes) {
  DecimalNumber number;
  if (!NumberOrZero(text, &number)) return kMsgNumberMismatch;
  std::int64_t v = 0;
  if (!IntegerPart(number, &v) || v < 0) return kErrOutOfRange;
  const std::size_t count = std::min<std::size_t>(length <= 2 ? 2 : 4, length);
  if (static_cast<std::uint64_t>(v) >> (8 * count) != 0) return kErrOutOfRange;
  PutLittleEndian(static_cast<std::uint64_t>(v), count, bytes);
  return 0;
}

/// The year a value gives (its leading number); none for blank text.
ErrorCode YearOf(std::string_view text, bool* blank, std::int64_t* year) {
  *blank = IsBlank(text);
  if (*blank) return 0;
  if (!LeadingNumber(text, false, year)) return kMsgNumberMismatch;
  return 0;
}

/// "YEAR-AA": the decade as a digit (1900s) or a letter from "A" (2000s), then the
/// last digit; a two-digit year is written as it is and reads back in the 1900s.
ErrorCode WriteYearAa(std::string_view text, std::size_t length, std::string* bytes) {
  bool blank = false;
  std::int64_t year = 0;
  if (const ErrorCode rc = YearOf(text, &blank, &year); rc != 0) return rc;
  if (blank) return 0;
  if (length < 2) return kErrOutOfRange;
  if (year >= 0 && year <= 99) {
    (*bytes)[0] = static_cast<char>('0' + year / 10);
  } else if (year >= 1900 && year <= 2259) {
    const auto decades = static_cast<int>(year / 10);
    (*bytes)[0] = static_cast<char>(decades >= 200 ? 'A' + (decades - 200) : '0' + decades % 10);
  } else {
    return kErrOutOfRange;
  }
  (*bytes)[1] = static_cast<char>('0' + year % 10);
  return 0;
}

/// Type "R": two characters Y / 64 + 32 and Y mod 64 + 32.
ErrorCode WriteTwoByteYear(std::string_view text, std::size_t length, std::string* bytes) {
  bool blank = false;
  std::int64_t year = 0;
  if (const ErrorCode rc = YearOf(text, &blank, &year); rc != 0) return rc;
  if (blank) return 0;
  if (length < 2 || year < 1 || year > 9999) return kErrOutOfRange;
  (*bytes)[0] = static_cast<char>(year / 64 + 32);
  (*bytes)[1] = static_cast<char>(year % 64 + 32);
  return 0;
}

/// Type "B" and subtypes "I" and "B": the number scaled by the decimals (further
/// fraction digits dropped) as a big-endian integer over the column's bytes.
ErrorCode WriteBinary(const ColumnDef& column, std::string_view text, std::string* bytes) {
  DecimalNumber number;
  if (!NumberOrZero(text, &number)) return kMsgNumberMismatch;
  std::string digits = number.integer;
  std::string fraction = number.fraction;
  fraction.resize(static_cast<std::size_t>(std::max(column.decimals, 0)), '0');
  digits += fraction;
  const bool isSigned = column.type == 'B' || column.subtype == 'B';
  if (!DigitsToBigEndian(number.negative, digits, isSigned,
                         reinterpret_cast<std::uint8_t*>(bytes->data()), bytes->size())) {
    return kErrOutOfRange;
  }
  return 0;
}

/// Type "N" subtypes "F", "P", "S", "L", "G": digits right-aligned and zero-filled
/// with the decimal point implied; a negative value has "-" in front, except for
/// "G", which ends with its sign.
ErrorCode WriteFixedNumber(const ColumnDef& column, std::string_view text, std::string* bytes) {
  DecimalNumber number;
  if (!NumberOrZero(text, &number)) return kMsgNumberMismatch;
  const auto decimals = static_cast<std::size_t>(std::max(column.decimals, 0));
  std::string fraction = number.fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() > decimals) return kMsgNumberMismatch;
  fraction.resize(decimals, '0');
  const bool negative = number.negative && !number.IsZero();
  const bool trailingSign = column.subtype == 'G';
  const auto width = static_cast<long>(bytes->size()) - static_cast<long>(decimals) -
                     ((trailingSign || negative) ? 1 : 0);
  if (width < 0 || static_cast<long>(number.integer.size()) > width) return kMsgNumberMismatch;
  std::string out = std::string(static_cast<std::size_t>(width) - number.integer.size(), '0') +
                    number.integer + fraction;
  if (trailingSign) {
    out += negative ? '-' : '+';
  } else if (negative) {
    out.insert(0, 1, '-');
  }
  *bytes = std::move(out);
  return 0;
}

/// Type "N" with other subtypes: the number keeps its decimal point; for "D" the
/// fraction loses its zeros beyond the decimals and is written from the left,
/// otherwise ("C", "Z") the fraction is cut after the decimals and the text is
/// right-aligned. Blanks are filled in.
ErrorCode WritePointNumber(const ColumnDef& column, std::string_view text, std::string* bytes) {
  if (IsBlank(text)) return 0;
  DecimalNumber number;
  if (!ParseDecimal(text, &number)) return kMsgNumberMismatch;
  const auto decimals = static_cast<std::size_t>(std::max(column.decimals, 0));
  const bool delimited = column.subtype == 'D';
  std::string fraction = number.fraction;
  if (delimited) {
    while (fraction.size() > decimals && fraction.back() == '0') fraction.pop_back();
  } else if (fraction.size() > decimals) {
    fraction.resize(decimals);
  }
  std::string out = (number.negative && !number.IsZero() ? "-" : "") +
                    (number.integer.empty() ? std::string("0") : number.integer);
  if (!fraction.empty()) out += "." + fraction;
  if (out.size() > bytes->size()) return kMsgNumberMismatch;
  if (delimited) {
    std::copy(out.begin(), out.end(), bytes->begin());
  } else {
    std::copy(out.begin(), out.end(), bytes->end() - static_cast<std::ptrdiff_t>(out.size()));
  }
  return 0;
}

/// Text: a mask keeps the characters at its data positions; a right-justified column
/// is filled on the left with its fill character, others with blanks on the right.
ErrorCode WriteText(const ColumnDef& column, std::string_view text, std::string* bytes) {
  std::string value;
  if (column.type == 'S' && !column.mask.empty()) {
    for (std::size_t i = 0; i < text.size() && i < column.mask.size(); ++i) {
      const char m = column.mask[i];
      if (m == 'A' || m == 'a' || m == 'X' || m == 'x' || m == '9') value += text[i];
    }
  } else {
    value = text;
  }
  const std::size_t length = bytes->size();
  const bool cut = value.size() > length;
  if (cut) value.resize(length);
  if (column.justification & kColumnRightJustified) {
    value.insert(0, length - value.size(), column.fillChar);
  } else {
    value.resize(length, ' ');
  }
  *bytes = std::move(value);
  return cut ? kMsgDataTruncated : ErrorCode{};
}

}  // namespace

ErrorCode EncodeFieldValue(const ColumnDef& column, std::string_view text, std::uint8_t* out) {
  const std::size_t length = column.length > 0 ? static_cast<std::size_t>(column.length) : 0;
  const char subtype = column.subtype;
  std::string bytes(length, '\0');
  ErrorCode rc = 0;
  if (column.subtype == '8') {
    rc = WriteMachine(text, length, &bytes);
  } else if (column.type == 'U') {
    rc = WriteUnsigned(text, length, &bytes);
  } else if (column.type == 'D') {
    std::size_t written = 0;
    rc = EncodeDateField(column, text, reinterpret_cast<std::uint8_t*>(bytes.data()), &written);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(written), bytes.end(), ' ');
  } else if (IsYearAa(column)) {
    bytes.assign(length, ' ');
    rc = WriteYearAa(text, length, &bytes);
  } else if (column.type == 'R') {
    bytes.assign(length, ' ');
    rc = WriteTwoByteYear(text, length, &bytes);
  } else if (column.type == 'B' || subtype == 'I' || subtype == 'B') {
    rc = WriteBinary(column, text, &bytes);
  } else if (column.type == 'N') {
    bytes.assign(length, ' ');
    if (subtype == 'F' || subtype == 'P' || subtype == 'S' || subtype == 'L' || subtype == 'G') {
      rc = WriteFixedNumber(column, text, &bytes);
    } else {
      rc = WritePointNumber(column, text, &bytes);
    }
  } else {
    rc = WriteText(column, text, &bytes);
  }
  if (rc != 0 && rc != kMsgDataTruncated) return rc;
  std::memcpy(out, bytes.data(), length);
  return rc;
}

}  // namespace rz
