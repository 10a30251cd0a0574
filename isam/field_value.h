// Reading a column's value from its stored bytes: DecodeFieldValue turns the bytes
// located for a column in the current record into NULL, a number (machine values
// and unsigned little-endian integers) or text (dates as "YYYY-MM-DD", numbers as
// decimal text with their decimal point, plain text); ConvertFieldValue delivers
// that value in the C type a caller asks for. Together they are the column side of
// ISAMGetData; locating the bytes in the record is the caller's part.
#pragma once

#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "isam/table_def.h"
#include "resources/messages.h"

namespace rz {

/// A column's value in the current record.
struct FieldValue {
  enum class Kind : std::uint8_t { kNull, kNumber, kText };
  Kind kind = Kind::kNull;
  double number = 0;  ///< kNumber
  std::string text;   ///< kText
};

/// The file's field separator passed when the file has none.
inline constexpr int kNoSeparator = -1;

/// Decodes a column's stored bytes. data and length are the bytes located for the
/// column (only the first column.length of them are used; binary forms missing
/// trailing bytes read them as 0x00, as records lose trailing NUL bytes); separator
/// is the file's field separator byte or kNoSeparator.
FieldValue DecodeFieldValue(const ColumnDef& column, const std::uint8_t* data, std::size_t length,
                            int separator);

/// The session settings that shape a delivered value.
struct GetDataOptions {
  bool stripTrailingSpaces = false;  ///< drop trailing blanks of subtype "F" text
  bool enforceNullDate = false;      ///< a date that does not read is NULL, not message 9
};

/// Delivers a value as C type cType into buffer (bufferSize bytes). SQL_C_CHAR: the
/// text (numbers formatted without exponent), NUL-terminated, cut to bufferSize - 1
/// characters with message 2 "Data truncated"; *outLength is the full length.
/// SQL_C_DOUBLE: 8 bytes (text read as its leading number, 0 when it has none).
/// SQL_C_DATE: a 6-byte SQL_DATE_STRUCT from "YYYY-MM-DD" text; any other content
/// gives message 9 "Invalid Date contents", or NULL with enforceNullDate. Other C
/// types: message 15. NULL sets *outLength to SQL_NULL_DATA (and an empty text for
/// SQL_C_CHAR). Returns 0, 2, 9 or 15.
[[nodiscard]] ErrorCode ConvertFieldValue(const ColumnDef& column, const FieldValue& value,
                                          SQLSMALLINT cType, void* buffer, SQLLEN bufferSize,
                                          SQLLEN* outLength, const GetDataOptions& options);

/// DecodeFieldValue followed by ConvertFieldValue.
[[nodiscard]] ErrorCode GetFieldData(const ColumnDef& column, const std::uint8_t* data,
                                     std::size_t length, int separator, SQLSMALLINT cType,
                                     void* buffer, SQLLEN bufferSize, SQLLEN* outLength,
                                     const GetDataOptions& options);

/// True for the columns whose bytes are binary and may hold the separator byte, so
/// that they run from their offset to the end of the record: type "B", subtype "B",
/// subtype "I" of type "N", and dates whose format contains "BIN" or "PAW".
bool IsBinaryColumn(const ColumnDef& column);

}  // namespace rz
