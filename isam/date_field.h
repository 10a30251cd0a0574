// Stored date fields. A date column's format text is "DATE" followed by a tag that
// names the stored form: "*SSI" (six hexadecimal digits of a Julian Day Number),
// "*ORMAK" (two year characters, month and day digits), or a chain of
// transformations "-PACK[b]", "-BCD", "-BIN", "-PAW", "-JUL[base]" followed by a
// picture of Y, M, D, A and K positions; an empty tag is the picture "YYYYMMDD".
// DecodeDateField turns stored bytes into the text "YYYY-MM-DD"; EncodeDateField
// turns a date back into the bytes the column stores, for writing records and for
// building key ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "isam/table_def.h"
#include "resources/messages.h"

namespace rz {

/// Room a caller gives DecodeDateField for the text, terminating NUL included.
inline constexpr std::size_t kDateTextSize = 32;

/// Decodes the stored bytes of a date column (data, length; only the first 29 bytes
/// count) into the NUL-terminated text "%04d-%02d-%02d" in text, which has room for
/// kDateTextSize characters. Returns the text length, or 0 for NULL (text empty).
std::size_t DecodeDateField(const ColumnDef& column, const std::uint8_t* data, std::size_t length,
                            char* text);

/// Encodes a date into the column's stored form. value is "YYYY-MM-DD" or any text
/// whose last three digit groups are year, month and day; a value without digits
/// (NULL) gives the form that reads back as NULL. out needs room for column.length
/// bytes; *outLength receives the bytes written, never more than column.length:
/// exactly column.length for the byte forms ("-PACK", "-BCD", "-BIN", "-PAW") and
/// the NULL form, the form's own length for the text forms ("*SSI", "*ORMAK",
/// "-JUL", pictures), whose caller fills the rest of the column with blanks.
/// Returns 0; 9 "Invalid Date contents" for a value that is not a date of the years
/// 1 to 9999; kErrOutOfRange when the form cannot hold the date or the column is too
/// short for it; 15 for a chain that cannot be written ("-PAW" after a byte form, or
/// two byte forms). out is untouched on failure.
[[nodiscard]] ErrorCode EncodeDateField(const ColumnDef& column, std::string_view value,
                                        std::uint8_t* out, std::size_t* outLength);

}  // namespace rz
