// The stored-form calendar: the fixed points around year 1 and the 4000-year rule,
// a sweep over every day from year -7999 to 9999 checking that day numbers and
// dates convert both ways and that consecutive days are consecutive dates, and the
// years 1 to 3999 (where it agrees with the ordinary Gregorian calendar) checked
// against the standard library's civil calendar.
#include "isam/calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace rz {
namespace {

TEST(Calendar, FixedPoints) {
  EXPECT_EQ(DaysBeforeYear(-7999), 0);
  EXPECT_EQ(DaysBeforeYear(1), 2921573);
  const YearAndDay first = YearOfDay(2921573);
  EXPECT_EQ(first.year, 1);
  EXPECT_EQ(first.dayOfYear, 0);
  const YearAndDay before = YearOfDay(2921572);
  EXPECT_EQ(before.year, -1);
  EXPECT_EQ(before.dayOfYear, 364);
  const auto lastOfMinusOne = DayNumberToDate(2921572, -7999);  // base -7999: absolute days
  ASSERT_TRUE(lastOfMinusOne.has_value());
  EXPECT_EQ(lastOfMinusOne->year, -1);
  EXPECT_EQ(lastOfMinusOne->month, 12);
  EXPECT_EQ(lastOfMinusOne->day, 31);

  // Base 0 counts Julian Day Numbers; other bases count from 1 January.
  EXPECT_EQ(DateToDayNumber(0, 2000, 1, 1), 2451545);
  EXPECT_EQ(DateToDayNumber(0, 1999, 12, 31), 0x256858);
  EXPECT_EQ(DateToDayNumber(1970, 1970, 1, 1), 0);
  EXPECT_EQ(DateToDayNumber(1967, 1967, 1, 2), 1);
  EXPECT_EQ(DateToDayNumber(1970, 1969, 12, 31), -1);
}

TEST(Calendar, YearLengths) {
  const struct {
    int year;
    int next;
    std::int64_t days;
  } cases[] = {{1900, 1901, 365}, {2000, 2001, 366}, {4000, 4001, 365}, {8000, 8001, 365},
               {2004, 2005, 366}, {2100, 2101, 365}, {2400, 2401, 366}, {-1, 1, 365},
               {-5, -4, 365},     {-4, -3, 366}};
  for (const auto& c : cases) {
    EXPECT_EQ(DaysBeforeYear(c.next) - DaysBeforeYear(c.year), c.days) << c.year;
  }
  EXPECT_EQ(DayOfEpoch(4000, 2, 29), -1);
  EXPECT_EQ(DayOfEpoch(4000, 3, 1) - DayOfEpoch(4000, 2, 28), 1);
  EXPECT_EQ(DayOfEpoch(2000, 3, 1) - DayOfEpoch(2000, 2, 28), 2);
}

TEST(Calendar, ImpossibleDates) {
  const int cases[][3] = {{2001, 2, 29}, {2000, 13, 1}, {2000, 0, 1}, {2000, 1, 0}, {2000, 4, 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(DayOfEpoch(c[0], c[1], c[2]), -1) << c[0] << "-" << c[1] << "-" << c[2];
    EXPECT_FALSE(DateToDayNumber(1970, c[0], c[1], c[2]).has_value());
  }
  EXPECT_FALSE(DayNumberToDate(-1, -7999).has_value());
  EXPECT_FALSE(DayNumberToDate(std::int64_t{1} << 40, 1970).has_value());
  EXPECT_FALSE(DayNumberToDate(-(std::int64_t{1} << 40), 1970).has_value());
}

TEST(Calendar, EveryDayConvertsBothWays) {
  const std::int64_t end = DaysBeforeYear(10000);
  CalendarDate previous{-8000, 12, 31};
  for (std::int64_t n = 0; n < end; ++n) {
    const auto date = DayNumberToDate(n, -7999);
    ASSERT_TRUE(date.has_value()) << n;
    ASSERT_EQ(DayOfEpoch(date->year, date->month, date->day), n);
    // The successor of the previous day: next day, next month or next year.
    const bool nextDay = date->year == previous.year && date->month == previous.month &&
                         date->day == previous.day + 1;
    const bool nextMonth = date->year == previous.year && date->month == previous.month + 1 &&
                           date->day == 1 &&
                           previous.day == MonthLength(previous.year, previous.month);
    const int nextYear = previous.year == -1 ? 1 : previous.year + 1;
    const bool newYear = date->year == nextYear && date->month == 1 && date->day == 1 &&
                         previous.month == 12 && previous.day == 31;
    ASSERT_TRUE(nextDay || nextMonth || newYear)
        << n << ": " << date->year << "-" << date->month << "-" << date->day;
    previous = *date;
  }
}

TEST(Calendar, AgreesWithCivilCalendarFromYear1To3999) {
  using namespace std::chrono;
  const sys_days first = year{1} / January / 1;
  const sys_days last = year{3999} / December / 31;
  for (sys_days d = first; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const auto k = DateToDayNumber(1970, y, m, dd);
    ASSERT_TRUE(k.has_value());
    ASSERT_EQ(*k, d.time_since_epoch().count()) << y << "-" << m << "-" << dd;
  }
}

}  // namespace
}  // namespace rz
