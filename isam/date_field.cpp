// Decoding and encoding of the stored date forms. The tag after "DATE" is parsed
// once into its transformations; decoding applies them in the fixed order (unpack
// or BCD or binary to digits, then "-PAW", "-JUL" or the picture), encoding runs the
// same chain backwards from the date. Byte forms ("-PACK", "-BCD", "-BIN", "-PAW")
// keep their trailing bytes: a byte 0x20 there is data, not padding.
#include "isam/date_field.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "isam/calendar.h"
#include "isam/number_forms.h"

namespace rz {
namespace {

constexpr std::size_t kMaxDateBytes = 29;
constexpr int kDefaultPackBase = 32;
constexpr int kDefaultJulianBase = 1970;
constexpr std::string_view kDefaultPicture = "YYYYMMDD";
constexpr int kLargestComponent = 999999999;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Upper(text[i]) != word[i]) return false;
  }
  return true;
}

bool EqualsNoCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && StartsWithNoCase(text, word);
}

/// Four decimal digits at pos: their value, or -1.
int FourDigitsAt(std::string_view text, std::size_t pos) {
  if (text.size() < pos + 4) return -1;
  int value = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

/// The stored form named by a date column's format text.
struct DateTag {
  enum class Kind { kSsi, kOrmak, kChain };
  Kind kind = Kind::kChain;
  bool pack = false;
  int packBase = kDefaultPackBase;
  bool bcd = false;
  bool bin = false;
  bool paw = false;
  bool jul = false;
  int julBase = kDefaultJulianBase;
  std::string_view picture = kDefaultPicture;

  bool ByteForm() const { return pack || bcd || bin || paw; }
};

DateTag ParseTag(std::string_view format) {
  std::string_view tag = format;
  if (StartsWithNoCase(tag, "DATE")) tag.remove_prefix(4);
  while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
  DateTag t;
  if (EqualsNoCase(tag, "*SSI")) {
    t.kind = DateTag::Kind::kSsi;
    return t;
  }
  if (EqualsNoCase(tag, "*ORMAK")) {
    t.kind = DateTag::Kind::kOrmak;
    return t;
  }
  if (StartsWithNoCase(tag, "-PACK")) {
    tag.remove_prefix(5);
    t.pack = true;
    if (!tag.empty() && IsDigit(tag.front())) {
      int base = 0;
      while (!tag.empty() && IsDigit(tag.front())) {
        base = std::min(base * 10 + (tag.front() - '0'), 1000);
        tag.remove_prefix(1);
      }
      t.packBase = base;
    }
  }
  if (StartsWithNoCase(tag, "-BCD")) {
    tag.remove_prefix(4);
    t.bcd = true;
  }
  if (StartsWithNoCase(tag, "-BIN")) {
    tag.remove_prefix(4);
    t.bin = true;
  }
  if (StartsWithNoCase(tag, "-PAW")) {
    tag.remove_prefix(4);
    t.paw = true;
  }
  if (StartsWithNoCase(tag, "-JUL")) {
    tag.remove_prefix(4);
    t.jul = true;
    if (const int base = FourDigitsAt(tag, 0); base >= 0) {
      t.julBase = base;
      tag.remove_prefix(4);
    } else if (const int later = FourDigitsAt(tag, 1); later >= 0) {
      t.julBase = later;
      tag.remove_prefix(5);
    }
  }
  if (!tag.empty() && tag.front() == '-') tag.remove_prefix(1);
  if (!tag.empty()) t.picture = tag;
  return t;
}

// ---- decoding -------------------------------------------------------------

std::size_t NullText(char* text) {
  text[0] = '\0';
  return 0;
}

/// The final step of every decoding: month 0 is NULL, two-digit years are windowed.
std::size_t DateText(int year, int month, int day, char* text) {
  if (month == 0 || year < 0) return NullText(text);
  if (year < 100) year += year < 70 ? 2000 : 1900;
  const int n = std::snprintf(text, kDateTextSize, "%04d-%02d-%02d", year, month, day);
  return n > 0 && static_cast<std::size_t>(n) < kDateTextSize ? static_cast<std::size_t>(n)
                                                              : NullText(text);
}

/// A date part gathered by a picture, read as its leading number after blanks (0 when
/// it has no digits). False when it is too large to be a date part.
bool PartValue(const std::string& part, int* value) {
  const std::size_t first = part.find_first_not_of(' ');
  if (first == std::string::npos || !IsDigit(part[first])) {
    *value = 0;
    return true;
  }
  std::int64_t v = 0;
  if (!LeadingNumber(part, false, &v) || v > kLargestComponent) return false;
  *value = static_cast<int>(v);
  return true;
}

std::size_t DecodeSsi(const std::string& field, char* text) {
  if (field.size() > 8) return NullText(text);
  std::int64_t k = 0;
  for (char c : field) {
    int v;
    if (IsDigit(c)) {
      v = c - '0';
    } else if (Upper(c) >= 'A' && Upper(c) <= 'F') {
      v = Upper(c) - 'A' + 10;
    } else {
      return NullText(text);
    }
    k = k * 16 + v;
  }
  const auto date = DayNumberToDate(k, 0);
  if (!date) return NullText(text);
  return DateText(date->year, date->month, date->day, text);
}

/// Two decimal digits at pos (one when the field ends after the first); -1 otherwise.
int DigitsAt(const std::string& field, std::size_t pos) {
  if (pos >= field.size() || !IsDigit(field[pos])) return -1;
  if (pos + 1 >= field.size()) return field[pos] - '0';
  if (!IsDigit(field[pos + 1])) return -1;
  return (field[pos] - '0') * 10 + (field[pos + 1] - '0');
}

std::size_t DecodeOrmak(const std::string& field, char* text) {
  const auto b0 = static_cast<unsigned char>(field[0]);
  if (b0 < 33 || field.size() < 4) return NullText(text);
  const auto b1 = static_cast<unsigned char>(field[1]);
  const int year = (b0 - 32) * 64 + (b1 - 32);
  const int month = DigitsAt(field, 2);
  const int day = field.size() < 5 ? 1 : DigitsAt(field, 4);
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1500 || year > 5999) {
    return NullText(text);
  }
  return DateText(year, month, day, text);
}

/// "-PACK": each byte gives the two digits of (byte - base), 0 when negative.
std::string Unpack(const std::string& bytes, int base) {
  std::string digits;
  for (char c : bytes) {
    const int v = std::max(static_cast<unsigned char>(c) - base, 0) % 100;
    digits += static_cast<char>('0' + v / 10);
    digits += static_cast<char>('0' + v % 10);
  }
  return digits;
}

/// "-BCD": two digits per byte, high half first; false for a half above 9.
bool FromBcd(const std::string& bytes, std::string* digits) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >> 4) > 9 || (b & 0x0F) > 9) return false;
    out += static_cast<char>('0' + (b >> 4));
    out += static_cast<char>('0' + (b & 0x0F));
  }
  *digits = std::move(out);
  return true;
}

/// "-BIN": the digits of the big-endian two's-complement integer divided by 10 to the
/// power of the decimals; "-" in front when negative.
std::string BinaryDigits(const std::string& bytes, int decimals) {
  bool negative = false;
  std::string digits = BigEndianDigits(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size(), true, &negative);
  if (decimals > 0) {
    const auto drop = static_cast<std::size_t>(decimals);
    digits = drop >= digits.size() ? "0" : digits.substr(0, digits.size() - drop);
  }
  if (negative && digits != "0") digits.insert(0, 1, '-');
  return digits;
}

std::size_t ReadPicture(std::string_view digits, std::string_view picture, char* text) {
  std::string year;
  std::string month;
  std::string day;
  bool yearStarted = false;
  for (std::size_t i = 0; i < picture.size() && i < digits.size(); ++i) {
    const char c = digits[i];
    const char p = Upper(picture[i]);
    if (p == 'Y' || ((p == 'A' || p == 'K') && yearStarted)) {
      year += c;
      yearStarted = true;
    } else if (p == 'M') {
      month += c;
    } else if (p == 'D') {
      day += c;
    } else if (p == 'A') {
      // The decade: "9" is the 1990s, "A" the 2000s, "B" the 2010s.
      yearStarted = true;
      if (IsDigit(c)) {
        year = std::to_string(190 + (c - '0'));
      } else if (IsLetter(c)) {
        year = std::to_string(200 + (Upper(c) - 'A'));
      } else {
        return NullText(text);
      }
    } else if (p == 'K') {
      yearStarted = true;
      year = std::to_string(static_cast<unsigned char>(c) + 125);
    }
  }
  int y = 0;
  int m = 0;
  int d = 0;
  if (!PartValue(year, &y) || !PartValue(month, &m) || !PartValue(day, &d)) {
    return NullText(text);
  }
  return DateText(y, m, d, text);
}

// ---- encoding -------------------------------------------------------------

/// The last n digits of a non-negative value, zero-padded to n.
std::string LastDigits(int value, std::size_t n) {
  const std::string s = std::to_string(value);
  if (s.size() >= n) return s.substr(s.size() - n);
  return std::string(n - s.size(), '0') + s;
}

ErrorCode WritePicture(std::string_view picture, const CalendarDate& date, std::string* text) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char p = Upper(picture[i]);
    std::size_t run = 1;
    while (i + run < picture.size() && Upper(picture[i + run]) == p) ++run;
    switch (p) {
      case 'Y':
        out += LastDigits(date.year, run);
        break;
      case 'M':
        out += LastDigits(date.month, run);
        break;
      case 'D':
        out += LastDigits(date.day, run);
        break;
      case 'A':
        if (date.year >= 2000 && date.year <= 2259) {
          out += static_cast<char>('A' + (date.year - 2000) / 10);
        } else if (date.year >= 1900 && date.year < 2000) {
          out += static_cast<char>('0' + (date.year - 1900) / 10);
        } else {
          return kErrOutOfRange;
        }
        out += LastDigits(date.year, run - 1);
        break;
      case 'K': {
        const int decades = date.year / 10;
        if (decades < 125 || decades > 380) return kErrOutOfRange;
        out += static_cast<char>((decades + 131) % 256);
        out += LastDigits(date.year, run - 1);
        break;
      }
      default:
        out.append(picture.substr(i, run));
        break;
    }
    i += run;
  }
  *text = std::move(out);
  return 0;
}

/// Digits of text as pairs packed into columnLength bytes: a number (a "-JUL" day
/// count) right-aligned after leading zero pairs, a picture left-aligned before
/// trailing zero pairs, since the picture reads from the first position.
ErrorCode PackPairs(const DateTag& tag, std::string text, std::size_t columnLength,
                    std::string* bytes) {
  if (!text.empty() && text.front() == '-') return kErrOutOfRange;
  for (char& c : text) {
    if (!IsDigit(c)) c = '0';
  }
  if (text.size() % 2 != 0) {
    if (tag.jul) {
      text.insert(0, 1, '0');
    } else {
      text += '0';
    }
  }
  const std::size_t pairs = text.size() / 2;
  if (pairs > columnLength) return kErrOutOfRange;
  const std::string zeros((columnLength - pairs) * 2, '0');
  text = tag.jul ? zeros + text : text + zeros;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = text[i] - '0';
    const int lo = text[i + 1] - '0';
    if (tag.bcd) {
      out += static_cast<char>(hi << 4 | lo);
    } else {
      const int b = tag.packBase + hi * 10 + lo;
      if (b > 255) return kErrOutOfRange;
      out += static_cast<char>(b);
    }
  }
  *bytes = std::move(out);
  return 0;
}

ErrorCode EncodeChain(const DateTag& tag, const ColumnDef& column, const CalendarDate& date,
                      std::size_t columnLength, std::string* bytes) {
  const int byteForms = (tag.pack ? 1 : 0) + (tag.bcd ? 1 : 0) + (tag.bin ? 1 : 0);
  if (tag.paw) {
    if (byteForms > 0) return kMsgTypeNotSupported;
    if (columnLength < 4) return kErrOutOfRange;
    std::string out(columnLength, '\0');
    out[0] = static_cast<char>(date.day);
    out[1] = static_cast<char>(date.month);
    out[2] = static_cast<char>(date.year & 0xFF);
    out[3] = static_cast<char>(date.year >> 8);
    *bytes = std::move(out);
    return 0;
  }
  if (byteForms > 1) return kMsgTypeNotSupported;

  std::string text;
  if (tag.jul) {
    const auto k = DateToDayNumber(tag.julBase, date.year, date.month, date.day);
    if (!k) return kMsgInvalidDate;
    text = std::to_string(*k);
    // A lone "0" reads as NULL; "00" reads as day 0, the base date itself.
    if (byteForms == 0 && text == "0") text = "00";
  } else if (const ErrorCode rc = WritePicture(tag.picture, date, &text); rc != 0) {
    return rc;
  }

  if (tag.bin) {
    bool negative = false;
    if (tag.jul && !text.empty() && text.front() == '-') {
      negative = true;
      text.erase(0, 1);
    }
    for (char& c : text) {
      if (!IsDigit(c)) c = '0';
    }
    if (column.decimals > 0) text.append(static_cast<std::size_t>(column.decimals), '0');
    std::string out(columnLength, '\0');
    if (!DigitsToBigEndian(negative, text, true, reinterpret_cast<std::uint8_t*>(out.data()),
                           columnLength)) {
      return kErrOutOfRange;
    }
    *bytes = std::move(out);
    return 0;
  }
  if (tag.pack || tag.bcd) return PackPairs(tag, std::move(text), columnLength, bytes);
  *bytes = std::move(text);
  return 0;
}

/// The bytes that read back as NULL. Digit pairs of 0 are month 0 for a picture,
/// but day 0 for a day count, so BCD day counts use bytes that are no BCD; packed
/// and binary day counts have no NULL form and read back as their base date.
std::string NullForm(const DateTag& tag, std::size_t columnLength) {
  if (tag.kind == DateTag::Kind::kChain) {
    if (tag.pack) return std::string(columnLength, static_cast<char>(tag.packBase & 0xFF));
    if (tag.bcd && tag.jul) return std::string(columnLength, '\xFF');
    if (tag.ByteForm()) return std::string(columnLength, '\0');
  }
  return std::string(columnLength, ' ');
}

}  // namespace

std::size_t DecodeDateField(const ColumnDef& column, const std::uint8_t* data, std::size_t length,
                            char* text) {
  text[0] = '\0';
  if (data == nullptr || length == 0) return 0;
  const DateTag tag = ParseTag(column.dateFormat);
  std::string field(reinterpret_cast<const char*>(data), std::min(length, kMaxDateBytes));
  if (!tag.ByteForm()) {
    while (!field.empty() && field.back() == ' ') field.pop_back();
    if (field.empty() || field == "0") return 0;
  }
  if (tag.kind == DateTag::Kind::kSsi) return DecodeSsi(field, text);
  if (tag.kind == DateTag::Kind::kOrmak) return DecodeOrmak(field, text);

  std::string current = std::move(field);
  if (tag.pack) current = Unpack(current, tag.packBase);
  if (tag.bcd && !FromBcd(current, &current)) return NullText(text);
  if (tag.bin) {
    current = BinaryDigits(current, column.decimals);
    if (!tag.jul && !tag.paw) {
      if (current.front() == '-') return NullText(text);
      // The integer has no leading zeros; the picture counts positions from the left.
      if (current.size() < tag.picture.size()) {
        current.insert(0, tag.picture.size() - current.size(), '0');
      }
    }
  }
  if (tag.paw) {
    if (current.size() < 4) return NullText(text);
    const auto* b = reinterpret_cast<const unsigned char*>(current.data());
    return DateText(b[2] | b[3] << 8, b[1], b[0], text);
  }
  if (tag.jul) {
    std::int64_t k = 0;
    if (!LeadingNumber(current, true, &k)) return NullText(text);
    const auto date = DayNumberToDate(k, tag.julBase);
    if (!date) return NullText(text);
    return DateText(date->year, date->month, date->day, text);
  }
  return ReadPicture(current, tag.picture, text);
}

ErrorCode EncodeDateField(const ColumnDef& column, std::string_view value, std::uint8_t* out,
                          std::size_t* outLength) {
  const DateTag tag = ParseTag(column.dateFormat);
  const std::size_t columnLength = column.length > 0 ? static_cast<std::size_t>(column.length) : 0;

  std::vector<std::string_view> groups;
  for (std::size_t i = 0; i < value.size();) {
    if (!IsDigit(value[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < value.size() && IsDigit(value[end])) ++end;
    groups.push_back(value.substr(i, end - i));
    i = end;
  }

  std::string bytes;
  if (groups.empty()) {
    bytes = NullForm(tag, columnLength);
  } else {
    if (groups.size() < 3) return kMsgInvalidDate;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
      std::int64_t v = 0;
      if (!LeadingNumber(groups[groups.size() - 3 + i], false, &v) || v > kLargestComponent) {
        return kMsgInvalidDate;
      }
      parts[i] = static_cast<int>(v);
    }
    const CalendarDate date{parts[0], parts[1], parts[2]};
    if (date.year < 1 || date.year > 9999 || DayOfEpoch(date.year, date.month, date.day) < 0) {
      return kMsgInvalidDate;
    }
    char text[16];
    switch (tag.kind) {
      case DateTag::Kind::kSsi: {
        const auto k = DateToDayNumber(0, date.year, date.month, date.day);
        std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(*k));
        bytes = text;
        break;
      }
      case DateTag::Kind::kOrmak:
        if (date.year < 1500 || date.year > 5999) return kErrOutOfRange;
        bytes += static_cast<char>(date.year / 64 + 32);
        bytes += static_cast<char>(date.year % 64 + 32);
        bytes += LastDigits(date.month, 2);
        if (columnLength >= 5) bytes += LastDigits(date.day, 2);
        break;
      case DateTag::Kind::kChain:
        if (const ErrorCode rc = EncodeChain(tag, column, date, columnLength, &bytes); rc != 0) {
          return rc;
        }
        break;
    }
  }
  if (bytes.size() > columnLength) return kErrOutOfRange;
  std::copy(bytes.begin(), bytes.end(), out);  // stored bytes, not a text
  *outLength = bytes.size();
  return 0;
}

}  // namespace rz
