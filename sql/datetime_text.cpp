// Reading date, time and timestamp text in its three written forms. Every read
// is bounded by the given length; the result is written only when the whole
// text has the expected shape and every field is in range.
#include "sql/datetime_text.h"

#include <cstring>

#include "platform/text.h"

namespace rz {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return FoldCase(static_cast<unsigned char>(c)) != UpperCase(static_cast<unsigned char>(c));
}

// A bounded read position in a text.
struct Reader {
  const char* p;
  const char* end;

  void Blanks() {
    while (p < end && IsBlank(*p)) ++p;
  }
  bool Char(char c) {
    if (p < end && *p == c) {
      ++p;
      return true;
    }
    return false;
  }
  // A word compared without regard to case (blanks before it skipped).
  bool Word(const char* word) {
    Blanks();
    const std::size_t n = std::strlen(word);
    // The remaining length is checked first, so the comparison never reads past end.
    if (static_cast<std::size_t>(end - p) < n || CompareNoCaseN(p, word, n) != 0) return false;
    p += n;
    return true;
  }
  // A symbol, blanks before it skipped.
  bool Sym(char c) {
    Blanks();
    return Char(c);
  }
  // Between minCount and maxCount decimal digits.
  bool Digits(int minCount, int maxCount, int* value, int* count = nullptr) {
    int v = 0;
    int n = 0;
    // At most maxCount digits are taken; a further digit then fails the check below, so five
    // digits for a four-digit field are refused rather than split.
    while (p < end && IsDigit(*p) && n < maxCount) {
      v = v * 10 + (*p - '0');
      ++p;
      ++n;
    }
    if (n < minCount || (p < end && IsDigit(*p))) return false;
    *value = v;
    if (count != nullptr) *count = n;
    return true;
  }
};

bool ReadDate(Reader& r, DateValue* d) {
  int year, month, day;
  // Separators must follow the digits directly, with no blanks; the ranges are checked only after
  // all three fields are read.
  if (!r.Digits(1, 4, &year) || !r.Char('-') || !r.Digits(1, 2, &month) || !r.Char('-') ||
      !r.Digits(1, 2, &day) || !IsValidDate(year, month, day)) {
    return false;
  }
  *d = {static_cast<std::int16_t>(year), static_cast<std::uint16_t>(month),
        static_cast<std::uint16_t>(day)};
  return true;
}

bool ReadTime(Reader& r, TimeValue* t) {
  int hour, minute, second;
  if (!r.Digits(1, 2, &hour) || !r.Char(':') || !r.Digits(1, 2, &minute) || !r.Char(':') ||
      !r.Digits(1, 2, &second) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  *t = {static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
        static_cast<std::uint16_t>(second)};
  return true;
}

bool ReadTimestamp(Reader& r, TimestampValue* ts) {
  DateValue d;
  TimeValue t;
  // At least one blank must separate the date from the time; any further blanks are skipped.
  if (!ReadDate(r, &d) || r.p >= r.end || !IsBlank(*r.p)) return false;
  r.Blanks();
  if (!ReadTime(r, &t)) return false;
  std::uint32_t fraction = 0;
  // The fraction is optional, and a '.' with no digits after it leaves it zero.
  if (r.Char('.')) {
    int digits = 0;
    int n = 0;
    if (r.p < r.end && IsDigit(*r.p)) {
      if (!r.Digits(1, 9, &digits, &n)) return false;
      fraction = static_cast<std::uint32_t>(digits);
      // Scaled to nine digits: ".5" gives 500000000 and ".123" gives 123000000; a tenth digit
      // makes Digits fail.
      for (; n < 9; ++n) fraction *= 10;
    }
  }
  *ts = {d.year, d.month, d.day, t.hour, t.minute, t.second, fraction};
  return true;
}

// The escape letter: matched without regard to case and not followed by a letter.
bool Letter(Reader& r, const char* letter) {
  if (!r.Word(letter)) return false;
  // The letter must not run on into another letter, so the time letter "t" refuses text beginning
  // "{ts".
  return r.p >= r.end || !IsLetter(*r.p);
}

// A value in single quotes, read whole by `read` (blanks around it allowed).
template <typename Value, typename ReadFn>
bool Quoted(Reader& r, Value* value, ReadFn read) {
  if (!r.Sym('\'')) return false;
  // The closing quote is searched within bounds, and the inner reader ends at it, so the value's
  // reader cannot reach past the quotes.
  const char* close = static_cast<const char*>(std::memchr(r.p, '\'', r.end - r.p));
  if (close == nullptr) return false;
  Reader inner{r.p, close};
  inner.Blanks();
  if (!read(inner, value)) return false;
  inner.Blanks();
  // Only blanks may stand between the value and the closing quote.
  if (inner.p != close) return false;
  r.p = close + 1;
  return true;
}

template <typename Value, typename ReadFn>
ErrorCode ParseForms(const char* text, std::int64_t length, const char* letter, Value* out,
                     ReadFn read) {
  if (text == nullptr) return kErrConversion;
  // A negative length means NUL-terminated text; otherwise the read stops at the first NUL within
  // length.
  const std::size_t n =
      length < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(length));
  Reader r{text, text + n};
  Value value;
  r.Blanks();
  // Three forms are accepted: the brace escape, the same escape wrapped in a "--(*vendor...*)--"
  // comment, and bare text.
  if (r.Char('{')) {
    if (!Letter(r, letter) || !Quoted(r, &value, read) || !r.Sym('}')) return kErrConversion;
  } else if (r.end - r.p >= 2 && r.p[0] == '-' && r.p[1] == '-') {
    r.p += 2;
    if (!r.Sym('(') || !r.Sym('*') || !r.Word("VENDOR") || !r.Sym('(') || !r.Word("MICROSOFT") ||
        !r.Sym(')') || !r.Sym(',') || !r.Word("PRODUCT") || !r.Sym('(') || !r.Word("ODBC") ||
        !r.Sym(')') || !Letter(r, letter) || !Quoted(r, &value, read) || !r.Sym('*') ||
        !r.Sym(')') || !r.Sym('-') || !r.Char('-')) {
      return kErrConversion;
    }
  } else if (!read(r, &value)) {
    return kErrConversion;
  }
  r.Blanks();
  // Trailing blanks are allowed, anything else fails; out is written only after the whole text
  // matched.
  if (r.p != r.end) return kErrConversion;
  *out = value;
  return 0;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // Divisible by 4 but not by 100, or by 400: year 1900 is not a leap year, year 2000 is.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

ErrorCode ParseDate(const char* text, std::int64_t length, DateValue* value) {
  return ParseForms(text, length, "d", value, ReadDate);
}

ErrorCode ParseTime(const char* text, std::int64_t length, TimeValue* value) {
  return ParseForms(text, length, "t", value, ReadTime);
}

ErrorCode ParseTimestamp(const char* text, std::int64_t length, TimestampValue* value) {
  return ParseForms(text, length, "ts", value, ReadTimestamp);
}

}  // namespace rz
