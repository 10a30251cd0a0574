// Date, time and timestamp values read from text: the plain form
// ("2001-02-03", "12:30:00", "2001-02-03 12:30:00.5"), the brace escape
// ({d '2001-02-03'}, {t '...'}, {ts '...'}) and the long vendor escape
// (--(*VENDOR(MICROSOFT),PRODUCT(ODBC) d '2001-02-03'*)--). Used by the parser
// for literals and by data conversion for character values.
#pragma once

#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

/// Reads a date. `length` is the byte count, or negative for a NUL-terminated
/// text; a NUL byte also ends the text. 0, or 1009 for any other shape or a field
/// out of range (nothing is written then).
[[nodiscard]] ErrorCode ParseDate(const char* text, std::int64_t length, DateValue* value);
/// Reads a time of day (hour 0-23, minute and second 0-59).
[[nodiscard]] ErrorCode ParseTime(const char* text, std::int64_t length, TimeValue* value);
/// Reads a timestamp: a date, blanks, a time and an optional fraction of up to
/// nine digits after a point.
[[nodiscard]] ErrorCode ParseTimestamp(const char* text, std::int64_t length,
                                       TimestampValue* value);

/// True for a valid Gregorian calendar date (29 February only in leap years).
bool IsValidDate(int year, int month, int day);

}  // namespace rz
