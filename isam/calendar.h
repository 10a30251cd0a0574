// The calendar of the stored date forms: a proleptic Gregorian calendar without a
// year 0 (year -1 is followed by year 1) in which years divisible by 4000 are not
// leap years. Days are counted from 1 January of year -7999 (absolute day 0); day
// numbers relative to a base year count from 1 January of that year, and base 0
// gives Julian Day Numbers. This is not the calendar of SQL date arithmetic
// (exec/day_arithmetic.h), which has a year 0 and no 4000-year rule.
#pragma once

#include <cstdint>
#include <optional>

namespace rz {

struct CalendarDate {
  int year = 0;
  int month = 0;  ///< 1-12
  int day = 0;    ///< 1-31
};

struct YearAndDay {
  int year = 0;
  int dayOfYear = 0;  ///< 0-based
};

bool IsLeapYear(int year);
/// Days of a month (1-12) in a year; 0 for a month outside 1-12.
int MonthLength(int year, int month);

/// Absolute day number of 1 January of a year (year -7999 and later).
std::int64_t DaysBeforeYear(int year);
/// Absolute day number of a date; -1 when the month or day is out of range.
std::int64_t DayOfEpoch(int year, int month, int day);
/// Year and 0-based day in the year of an absolute day number (0 or more).
YearAndDay YearOfDay(std::int64_t day);

/// Day number k of a date counted from the base year's origin (base 0: Julian Day
/// Number); none for an impossible date.
std::optional<std::int64_t> DateToDayNumber(int base, int year, int month, int day);
/// The date of day number k counted from the base year's origin; none when the day
/// lies before 1 January of year -7999 or after year 99999.
std::optional<CalendarDate> DayNumberToDate(std::int64_t k, int base);

}  // namespace rz
