// Calendar arithmetic of the stored date forms. The year count n = year + 7999 runs
// over a virtual year 0 (n = 7999) that DaysBeforeYear removes again, so that the
// usual cycle arithmetic (4000, 400, 100, 4 and 1 years) applies unchanged; YearOfDay
// puts the virtual year back before taking the cycles apart.
#include "isam/calendar.h"

#include <algorithm>

namespace rz {
namespace {

constexpr std::int64_t kDaysBeforeYearOne = 2921573;
constexpr std::int64_t kDays4000 = 1460969;
constexpr std::int64_t kDays400 = 146097;
constexpr std::int64_t kDays100 = 36524;
constexpr std::int64_t kDays4 = 1461;
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kLastYear = 99999;

/// Absolute day number of a base year's day 0.
std::int64_t Origin(int base) {
  if (base == 0) return DaysBeforeYear(-4713) - 40;
  return DaysBeforeYear(base);
}

}  // namespace

bool IsLeapYear(int year) {
  if ((year + 8000) % 4 != 0) return false;
  if (year % 4000 == 0) return false;
  return year % 100 != 0 || year % 400 == 0;
}

int MonthLength(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

std::int64_t DaysBeforeYear(int year) {
  const std::int64_t n = std::int64_t{year} + 7999;
  std::int64_t days = 365 * n + n / 4 - n / 100 + n / 400 - n / 4000;
  if (n >= 8000) days -= 365;
  return days;
}

std::int64_t DayOfEpoch(int year, int month, int day) {
  if (day < 1 || month < 1 || month > 12 || day > MonthLength(year, month)) return -1;
  std::int64_t days = DaysBeforeYear(year) + day - 1;
  for (int m = 1; m < month; ++m) days += MonthLength(year, m);
  return days;
}

YearAndDay YearOfDay(std::int64_t day) {
  std::int64_t n = day;
  if (n >= kDaysBeforeYearOne) n += 365;
  const std::int64_t q4000 = n / kDays4000;
  n -= q4000 * kDays4000;
  const std::int64_t q400 = std::min<std::int64_t>(n / kDays400, 9);
  n -= q400 * kDays400;
  const std::int64_t q100 = std::min<std::int64_t>(n / kDays100, 3);
  n -= q100 * kDays100;
  const std::int64_t q4 = std::min<std::int64_t>(n / kDays4, 24);
  n -= q4 * kDays4;
  const std::int64_t q1 = std::min<std::int64_t>(n / 365, 3);
  n -= q1 * 365;
  const std::int64_t year = 4000 * q4000 + 400 * q400 + 100 * q100 + 4 * q4 + q1 - 7999;
  return YearAndDay{static_cast<int>(year), static_cast<int>(n)};
}

std::optional<std::int64_t> DateToDayNumber(int base, int year, int month, int day) {
  const std::int64_t absolute = DayOfEpoch(year, month, day);
  if (absolute < 0) return std::nullopt;
  return absolute - Origin(base);
}

std::optional<CalendarDate> DayNumberToDate(std::int64_t k, int base) {
  static const std::int64_t kEnd = DaysBeforeYear(kLastYear + 1);
  const std::int64_t origin = Origin(base);
  // Compared before adding, so that no day count can overflow.
  if (k < -origin || k >= kEnd - origin) return std::nullopt;
  const YearAndDay yd = YearOfDay(origin + k);
  CalendarDate date{yd.year, 1, yd.dayOfYear + 1};
  while (date.day > MonthLength(date.year, date.month)) {
    date.day -= MonthLength(date.year, date.month);
    ++date.month;
  }
  return date;
}

}  // namespace rz
