// Stored field forms written by gen-sample: dates in the day-number calendar of
// the data files ("DATE", "*SSI", "-JUL", "*ORMAK", "-PACK"), numbers as the
// storage layer reads them (types N with their subtypes, B and U), masked and
// right-justified text.
#pragma once

#include <cstdint>
#include <string>

namespace rz::tools {

/// Days from 1 January of year -7999 to 1 January of year y (no year 0; years
/// divisible by 4000 are not leap years).
long long DaysBeforeYear(int y);
/// Day number of a date counted from 1 January -7999; -1 for an invalid date.
long long DayOfEpoch(int y, int m, int d);
/// Day number of a date from a base year (base 0: Julian Day Number).
long long DateToDayNumber(int base, int y, int m, int d);

/// Date encodings, each for the date y-m-d.
std::string DatePlain(int y, int m, int d, int length);  ///< "DATE": YYYYMMDD digits
std::string DateSsi(int y, int m, int d);                ///< "DATE*SSI": 6 hex digits of the JDN
std::string DateJulian(int y, int m, int d, int base);   ///< "DATE-JUL": days since base
std::string DateOrmak(int y, int m, int d, int length);  ///< "DATE*ORMAK": 4 or 6 bytes
std::string DatePack(int y, int m, int d, int length, int bias = 32);  ///< "DATE-PACK"

/// Numbers. `cents` style: value given scaled by 10^decimals as an integer.
/// N/F, N/P, N/S, N/L: zero-filled digits with the decimal point implied.
std::string NumberImplied(long long scaled, int length);
/// N/G: zero-filled digits with the sign as last character.
std::string NumberSignLast(long long scaled, int length);
/// N/C, N/Z: text with its decimal point, right-aligned in blanks.
std::string NumberPointRight(long long scaled, int decimals, int length);
/// N/D: text with its decimal point, no padding.
std::string NumberPoint(long long scaled, int decimals);
/// B: big-endian two's complement over `length` bytes.
std::string BinarySigned(long long scaled, int length);
/// U: little-endian unsigned, 16-bit for lengths up to 2, else 32-bit.
std::string BinaryUnsigned(unsigned long long value, int length);

/// Text: blank-padded or cut; right-justified with a fill character; the data
/// characters of a mask only ("A", "a", "X", "x", "9" positions).
std::string Text(const std::string& value, int length);
std::string TextRight(const std::string& value, int length, char fill);
std::string TextMasked(const std::string& value, const std::string& mask);

}  // namespace rz::tools
