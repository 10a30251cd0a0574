// Writing column values into their stored form, the inverse of DecodeFieldValue:
// a value given as text (a number as decimal text, a date as "YYYY-MM-DD", empty
// for NULL) becomes the bytes the column holds in a record.
#pragma once

#include <cstdint>
#include <string_view>

#include "isam/table_def.h"
#include "resources/messages.h"

namespace rz {

/// Encodes text into the column's stored form; out (room for column.length bytes)
/// receives exactly column.length bytes. Empty text is NULL: blanks for text forms
/// (which read back as NULL), the NULL form of a date, zero for numbers stored as
/// digits or binary. Returns 0; 2 "Data truncated" when text was cut to the column
/// (written all the same); and with out untouched: 9 for a date that is not one,
/// 22 "Number doesn't match the definition." for text that is not a number or a
/// number with more integer or fraction digits than the column defines,
/// kErrOutOfRange for a value outside the range of the stored form (a binary
/// integer that does not fit, a negative unsigned value, a year the form cannot
/// hold), 15 for a stored form that cannot be written.
[[nodiscard]] ErrorCode EncodeFieldValue(const ColumnDef& column, std::string_view text,
                                         std::uint8_t* out);

}  // namespace rz
