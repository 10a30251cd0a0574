// Date arithmetic in whole days for DATE + number, DATE - number and DATE - DATE.
// Days are counted on the proleptic Gregorian calendar (the Gregorian rules carried
// back before 1582, year 0 being 1 BC), exactly for every date a DATE value can hold.
#pragma once

#include <sql.h>

#include <cstdint>

namespace rz {

/// The date moved by a number of days. A month or day outside its range rolls over
/// first, as a calendar normalises it (2001-02-29 is 2001-03-01, month 13 is January
/// of the next year). A result outside the years -32768 to 32767 is the all-zero date.
SQL_DATE_STRUCT AddDays(SQL_DATE_STRUCT date, std::int64_t days);

/// Whole days from b to a (a - b), with the same rolling over as AddDays.
std::int64_t DaysBetween(SQL_DATE_STRUCT a, SQL_DATE_STRUCT b);

}  // namespace rz
