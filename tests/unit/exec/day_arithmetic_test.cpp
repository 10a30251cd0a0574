// Day arithmetic: fixed cases on both sides of the range a system clock can represent
// (leap rules of 1600, 1700, 1900, 2000, year 0, negative years, the rollover of an
// impossible day), and random dates checked against the C library's UTC calendar.
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "exec/day_arithmetic.h"

namespace rz {
namespace {

// The year is a signed short, so a DATE runs from -32768 to 32767. The table uses Date(0, 0, 0) as
// the result for a value beyond that range.
SQL_DATE_STRUCT Date(int y, int m, int d) {
  return SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m),
                         static_cast<SQLUSMALLINT>(d)};
}

::testing::AssertionResult SameDate(SQL_DATE_STRUCT got, SQL_DATE_STRUCT want) {
  // An AssertionResult lets a failure print both dates instead of a bare false.
  if (got.year == want.year && got.month == want.month && got.day == want.day) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << got.year << "-" << got.month << "-" << got.day << " instead of " << want.year << "-"
         << want.month << "-" << want.day;
}

// With a shift of 0, impossible fields roll over. 2001-02-29 becomes 2001-03-01, month 13 becomes
// next January, month 0 becomes the previous December, and day 0 becomes the previous month's last
// day. A result beyond the DATE years, including any from an INT64 extreme, is 0-0-0. 23936531
// days spans exactly from -32768-01-01 to 32767-12-31.
TEST(AddDays, Table) {
  struct Case {
    SQL_DATE_STRUCT date;
    std::int64_t days;
    SQL_DATE_STRUCT expected;
  };
  const Case cases[] = {
      {Date(1999, 12, 31), 1, Date(2000, 1, 1)},
      {Date(2000, 1, 1), -1, Date(1999, 12, 31)},
      {Date(2000, 2, 28), 1, Date(2000, 2, 29)},
      {Date(1900, 2, 28), 1, Date(1900, 3, 1)},
      {Date(1600, 2, 28), 1, Date(1600, 2, 29)},
      {Date(1700, 2, 28), 1, Date(1700, 3, 1)},
      {Date(1582, 10, 4), 1, Date(1582, 10, 5)},  // no calendar gap: proleptic
      {Date(1850, 6, 15), 365, Date(1851, 6, 15)},
      {Date(2038, 1, 19), 1, Date(2038, 1, 20)},
      {Date(9999, 12, 31), 1, Date(10000, 1, 1)},
      {Date(1, 1, 1), -1, Date(0, 12, 31)},
      {Date(0, 2, 28), 1, Date(0, 2, 29)},  // year 0 is a leap year
      {Date(-1, 12, 31), 1, Date(0, 1, 1)},
      {Date(-4, 3, 1), -1, Date(-4, 2, 29)},
      {Date(2001, 2, 29), 0, Date(2001, 3, 1)},  // an impossible day rolls over
      {Date(2001, 13, 1), 0, Date(2002, 1, 1)},
      {Date(2001, 0, 1), 0, Date(2000, 12, 1)},
      {Date(2001, 3, 0), 0, Date(2001, 2, 28)},
      {Date(32767, 12, 31), 0, Date(32767, 12, 31)},
      {Date(32767, 12, 31), 1, Date(0, 0, 0)},  // beyond a DATE value
      {Date(-32768, 1, 1), -1, Date(0, 0, 0)},
      {Date(-32768, 1, 1), 23936531, Date(32767, 12, 31)},
      {Date(2000, 1, 1), INT64_MAX, Date(0, 0, 0)},
      {Date(2000, 1, 1), INT64_MIN, Date(0, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDate(AddDays(c.date, c.days), c.expected))
        << c.date.year << "-" << c.date.month << "-" << c.date.day << " + " << c.days;
  }
}

// DaysBetween gives the first date minus the second. Across the end of February that is 2 in leap
// 2000 but 1 in 1900. From 1700 to 1800 it is 36524 (36500 + 24 leap days, since 1700 is not
// leap). 400 years give 146097. The impossible 2001-02-29 equals 2001-03-01.
TEST(DaysBetween, Table) {
  EXPECT_EQ(DaysBetween(Date(2000, 3, 1), Date(2000, 2, 28)), 2);
  EXPECT_EQ(DaysBetween(Date(1900, 3, 1), Date(1900, 2, 28)), 1);
  EXPECT_EQ(DaysBetween(Date(2000, 2, 28), Date(2000, 3, 1)), -2);
  EXPECT_EQ(DaysBetween(Date(1970, 1, 1), Date(1, 1, 1)), 719162);
  EXPECT_EQ(DaysBetween(Date(1800, 1, 1), Date(1700, 1, 1)), 36524);
  EXPECT_EQ(DaysBetween(Date(2000, 1, 1), Date(1600, 1, 1)), 146097);
  EXPECT_EQ(DaysBetween(Date(32767, 12, 31), Date(-32768, 1, 1)), 23936531);
  EXPECT_EQ(DaysBetween(Date(2001, 2, 29), Date(2001, 3, 1)), 0);
  EXPECT_EQ(DaysBetween(Date(1999, 5, 5), Date(1999, 5, 5)), 0);
}

// The C library's UTC calendar (64-bit time) as the reference.
std::int64_t UtcDay(int y, int m, int d) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  return static_cast<std::int64_t>(timegm(&t)) / 86400;
}

TEST(DayArithmetic, AgreesWithUtcCalendar) {
  // The fixed seed makes every run draw the same dates, so a failure repeats.
  std::mt19937 random(1999);
  for (int round = 0; round < 20000; ++round) {
    // Half inside the years a 32-bit clock holds, half anywhere from year 1 to 9999.
    const bool narrow = round % 2 == 0;
    // The narrow half, 1970 to 2037, stays within a 32-bit clock. The wide half covers years 1 to
    // 9999.
    const int y =
        narrow ? 1970 + static_cast<int>(random() % 68) : 1 + static_cast<int>(random() % 9999);
    const int m = 1 + static_cast<int>(random() % 12);
    // Days up to 31 produce impossible dates such as 02-31, which AddDays and timegm must both
    // roll over the same way.
    const int d = 1 + static_cast<int>(random() % 31);
    const int shift = static_cast<int>(random() % 2001) - 1000;
    const SQL_DATE_STRUCT date = Date(y, m, d);

    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    // Adding the shift to tm_mday lets timegm do the moving. For example, 2001-03-01 with a shift
    // of -1 gives tm_mday 0, which becomes 2001-02-28.
    t.tm_mday = d + shift;
    const std::time_t moved = timegm(&t);
    std::tm out{};
    ASSERT_NE(gmtime_r(&moved, &out), nullptr);
    ASSERT_TRUE(
        SameDate(AddDays(date, shift), Date(out.tm_year + 1900, out.tm_mon + 1, out.tm_mday)))
        << y << "-" << m << "-" << d << " + " << shift;

    const int y2 =
        narrow ? 1970 + static_cast<int>(random() % 68) : 1 + static_cast<int>(random() % 9999);
    const int m2 = 1 + static_cast<int>(random() % 12);
    // Days stop at 28, so the second date is always a real day.
    const int d2 = 1 + static_cast<int>(random() % 28);
    ASSERT_EQ(DaysBetween(date, Date(y2, m2, d2)), UtcDay(y, m, d) - UtcDay(y2, m2, d2))
        << y << "-" << m << "-" << d << " from " << y2 << "-" << m2 << "-" << d2;
  }
}

}  // namespace
}  // namespace rz
