// Day numbers on the proleptic Gregorian calendar: a date becomes the count of days
// since 1970-01-01 (negative before it) and back, with the usual era arithmetic over
// the 400-year cycle of 146,097 days, so that no range limit of a system clock
// applies.
#include "exec/day_arithmetic.h"

namespace rz {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

/// Days since 1970-01-01 of year y, month m (1-12), day d (1-31).
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<unsigned>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

/// Day number of a date whose month and day may lie outside their ranges.
std::int64_t DayNumber(SQL_DATE_STRUCT date) {
  const std::int64_t months = std::int64_t{date.month} - 1;
  const std::int64_t year = date.year + FloorDiv(months, 12);
  const std::int64_t month = months - FloorDiv(months, 12) * 12 + 1;
  return DaysFromCivil(year, month, 1) + (std::int64_t{date.day} - 1);
}

}  // namespace

SQL_DATE_STRUCT AddDays(SQL_DATE_STRUCT date, std::int64_t days) {
  static const std::int64_t kFirst = DaysFromCivil(-32768, 1, 1);
  static const std::int64_t kLast = DaysFromCivil(32767, 12, 31);
  const std::int64_t start = DayNumber(date);
  // Compared before adding, so that no day count can overflow.
  if (days < kFirst - start || days > kLast - start) return SQL_DATE_STRUCT{0, 0, 0};
  const Civil c = CivilFromDays(start + days);
  return SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(c.year), static_cast<SQLUSMALLINT>(c.month),
                         static_cast<SQLUSMALLINT>(c.day)};
}

std::int64_t DaysBetween(SQL_DATE_STRUCT a, SQL_DATE_STRUCT b) {
  return DayNumber(a) - DayNumber(b);
}

}  // namespace rz
