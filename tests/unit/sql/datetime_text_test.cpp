// Date, time and timestamp text in the plain, brace-escape and vendor-escape
// forms: accepted values, calendar checks, and every other shape refused with
// 1009. Texts are read from exact-length heap blocks.
#include "sql/datetime_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace rz {
namespace {

// Selects which parser Read calls and how the value is formatted.
enum class Kind { Date, Time, Timestamp };

// The value read, formatted, or "!1009".
std::string Read(Kind kind, const std::string& text) {
  // Only the text's bytes are copied and its length is passed as n, so the outcome depends on the
  // length, not on a terminator.
  std::unique_ptr<char[]> bytes(new char[text.size() + 1]);
  std::memcpy(bytes.get(), text.data(), text.size());
  const auto n = static_cast<std::int64_t>(text.size());
  char out[64];
  ErrorCode rc = 0;
  if (kind == Kind::Date) {
    // The value starts zeroed, so the formatting below is defined even when parsing fails; the
    // formatted text is then discarded in favour of "!code".
    DateValue d{};
    rc = ParseDate(bytes.get(), n, &d);
    // Month and day are printed with two digits, so the input "2001-2-3" reads back as
    // "2001-02-03".
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", d.year, d.month, d.day);
  } else if (kind == Kind::Time) {
    TimeValue t{};
    rc = ParseTime(bytes.get(), n, &t);
    std::snprintf(out, sizeof out, "%02u:%02u:%02u", t.hour, t.minute, t.second);
  } else {
    TimestampValue v{};
    rc = ParseTimestamp(bytes.get(), n, &v);
    // The fraction is printed as nine digits, so ".5" reads back as 500000000.
    std::snprintf(out, sizeof out, "%04d-%02u-%02u %02u:%02u:%02u.%09u", v.year, v.month, v.day,
                  v.hour, v.minute, v.second, v.fraction);
  }
  return rc == 0 ? std::string(out) : "!" + std::to_string(rc);
}

struct Case {
  Kind kind;
  std::string text;
  std::string expected;
};

TEST(DateTimeText, Table) {
  // Prefix of the vendor escape form; the clause must end with "*)--".
  const char* vendor = "--(*vendor(Microsoft),product(ODBC) ";
  // Leap days pass in 2000 and 2004 but fail in 1900 and 2001. Spaces are allowed around the text
  // and inside braces, and the escape keywords match regardless of case. A missing closing "-", an
  // unquoted value, an unknown vendor or a wrong escape letter is refused with 1009.
  const Case cases[] = {
      {Kind::Date, "2001-02-03", "2001-02-03"},
      {Kind::Date, "  2001-2-3  ", "2001-02-03"},
      {Kind::Date, "{d '2001-02-03'}", "2001-02-03"},
      {Kind::Date, "{ D  '2001-02-03' }", "2001-02-03"},
      {Kind::Date, std::string(vendor) + "d '2001-02-03'*)--", "2001-02-03"},
      {Kind::Date, "--( * VENDOR ( MICROSOFT ) , PRODUCT ( ODBC ) d '1999-12-31' * ) --",
       "1999-12-31"},
      {Kind::Date, "2000-02-29", "2000-02-29"},
      {Kind::Date, "2004-02-29", "2004-02-29"},
      {Kind::Date, "1900-02-29", "!1009"},
      {Kind::Date, "2001-02-29", "!1009"},
      {Kind::Date, "{d '2001-02-30'}", "!1009"},
      {Kind::Date, "2001-04-31", "!1009"},
      {Kind::Date, "2001-13-01", "!1009"},
      {Kind::Date, "2001-00-10", "!1009"},
      {Kind::Date, "2001-01-00", "!1009"},
      {Kind::Date, "20011-01-01", "!1009"},
      {Kind::Date, "2001-02-03x", "!1009"},
      {Kind::Date, "{d 2001-02-03}", "!1009"},
      {Kind::Date, "{d '2001-02-03'", "!1009"},
      {Kind::Date, "{date '2001-02-03'}", "!1009"},
      {Kind::Date, "{t '2001-02-03'}", "!1009"},
      {Kind::Date, "--(*vendor(Other),product(ODBC) d '2001-02-03'*)--", "!1009"},
      {Kind::Date, std::string(vendor) + "d '2001-02-03'*)-", "!1009"},
      {Kind::Date, "", "!1009"},
      {Kind::Time, "12:30:59", "12:30:59"},
      {Kind::Time, "{t '23:59:59'}", "23:59:59"},
      {Kind::Time, std::string(vendor) + "T '00:00:00' *)--", "00:00:00"},
      {Kind::Time, "24:00:00", "!1009"},
      {Kind::Time, "12:60:00", "!1009"},
      {Kind::Time, "12:00:60", "!1009"},
      {Kind::Time, "12:00", "!1009"},
      {Kind::Time, "{ts '12:00:00'}", "!1009"},
      {Kind::Timestamp, "{ts '2001-02-03 12:30:00.5'}", "2001-02-03 12:30:00.500000000"},
      {Kind::Timestamp, "2001-02-03 12:30:00", "2001-02-03 12:30:00.000000000"},
      {Kind::Timestamp, "2001-02-03  1:02:03.123456789", "2001-02-03 01:02:03.123456789"},
      {Kind::Timestamp, "2001-02-03 12:30:00.", "2001-02-03 12:30:00.000000000"},
      {Kind::Timestamp, "2001-02-03 12:30:00.1234567891", "!1009"},
      {Kind::Timestamp, "2001-02-03", "!1009"},
      {Kind::Timestamp, "2001-02-0312:30:00", "!1009"},
      {Kind::Timestamp, "{d '2001-02-03 12:30:00'}", "!1009"},
      {Kind::Timestamp, "2001-02-29 00:00:00", "!1009"},
  };
  // The input text is attached to any failure so the failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(Read(c.kind, c.text), c.expected) << c.text;
}

TEST(DateTimeText, LengthBoundsTheText) {
  DateValue d{};
  // A length of 10 ends the text before " and more".
  EXPECT_EQ(ParseDate("2001-02-03 and more", 10, &d), 0);
  EXPECT_EQ(d.day, 3);
  EXPECT_EQ(ParseDate("2001-02-03", 9, &d), kErrConversion);  // reads 2001-02-0: day 0
  // A negative length reads up to the NUL.
  TimeValue t{};
  EXPECT_EQ(ParseTime("10:11:12", -3, &t), 0);
  EXPECT_EQ(t.second, 12);
  // Nothing is written on failure.
  d = {1, 2, 3};
  EXPECT_EQ(ParseDate("2001-02-30", -3, &d), kErrConversion);
  EXPECT_EQ(d.year, 1);
}

}  // namespace
}  // namespace rz
