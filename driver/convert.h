// Data conversion: every value that leaves the driver for an application buffer
// goes through ConvertValue, which turns an internal value of an SQL type into the
// C type the application bound or asked for, piece by piece for character, wide
// character and binary data, with the ODBC truncation and range outcomes. The same
// module holds the text routines shared by the rest of the driver: date, time and
// timestamp to text (reading them back is sql/datetime_text.h), and 64-bit integer
// and exact-numeric text conversions.
//
// Source values (SourceValue::data points at):
//   character  SQL_CHAR 1, SQL_VARCHAR 12, SQL_LONGVARCHAR -1: bytes in the data's
//              code page; `length` bytes (a NUL byte before that ends the text)
//              or SQL_NTS.
//   binary     SQL_BINARY -2, SQL_VARBINARY -3, SQL_LONGVARBINARY -4: `length` bytes.
//   exact      SQL_NUMERIC 2, SQL_DECIMAL 3: decimal text as the executor holds it
//              (exec/decimal_text.h), `length` bytes or SQL_NTS. The empty text is
//              zero and is delivered as "0"; otherwise it converts as character.
//   integers   SQL_BIT -7 and SQL_TINYINT -6: one byte; SQL_SMALLINT 5: 16 bits;
//              SQL_INTEGER 4: 32 bits; signed, or unsigned with isUnsigned.
//   floating   SQL_REAL 7: float; SQL_FLOAT 6 and SQL_DOUBLE 8: double.
//   dates      SQL_DATE 9/91: DateValue; SQL_TIME 10/92: TimeValue;
//              SQL_TIMESTAMP 11/93: TimestampValue (sql/parse_tree.h; the layouts of
//              the ODBC date, time and timestamp structures).
// Any other source type (BIGINT among them: it travels as text or double) gives
// kErrNotCapable. `length` SQL_NULL_DATA (-1) is a null value, whatever the type.
//
// Wide characters (SQL_C_WCHAR) are UTF-16LE, as unixODBC's SQLWCHAR on Linux;
// lengths and offsets for them count bytes. Character data is decoded from the data
// source's code page (ConvertOptions::charset, an iconv name; windows-1252 when
// none is given) through iconv. A byte or byte sequence that the code page does not
// define (0x81, 0x8D, 0x8F, 0x90 and 0x9D in windows-1252; a cut multibyte
// sequence in a multibyte code page) is delivered as U+FFFD, the replacement
// character, one per undecodable byte. SQL_C_CHAR delivers the stored bytes
// unchanged. The other sources deliver their text form (ASCII) as UTF-16.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "config/data_source_settings.h"  // kDefaultCharset
#include "resources/messages.h"
#include "sql/datetime_text.h"  // ParseDate, ParseTime, ParseTimestamp
#include "sql/parse_tree.h"     // DateValue, TimeValue, TimestampValue

namespace rz {

/// One internal value to convert (see the table at the top of this file).
struct SourceValue {
  SQLSMALLINT sqlType = SQL_VARCHAR;
  /// Integer sources: the bytes hold an unsigned number.
  bool isUnsigned = false;
  const void* data = nullptr;
  /// Bytes of the value; SQL_NULL_DATA for null, SQL_NTS for zero-terminated text.
  SQLLEN length = SQL_NULL_DATA;
};

/// Settings of the connection that shape a conversion.
struct ConvertOptions {
  /// iconv name of the character data's code page (the data source's Charset);
  /// null or empty for windows-1252.
  const char* charset = nullptr;
};

/// Converts source into the C type cType at target.
///
/// offset: may be null (read as 0). For SQL_C_CHAR, SQL_C_WCHAR and SQL_C_BINARY
/// (and SQL_C_DEFAULT of character and binary values) it holds the bytes of this
/// value already delivered by earlier calls (for WCHAR, bytes of UTF-16; for a
/// binary value to CHAR, hexadecimal characters) and is advanced by the bytes this
/// call delivers. Other targets always take the whole value and leave it alone.
///
/// target may be null and targetLength 0: nothing is written but the length. For
/// CHAR, targetLength - 1 characters and a NUL at most are written; for WCHAR,
/// whole UTF-16 characters in targetLength - 2 bytes and a two-byte NUL; for
/// BINARY, targetLength bytes. *resultLength (when not null) receives the length
/// of what remains from the offset, before any cut, in bytes; the size of the
/// C type for fixed-size targets (SQL_NUMERIC_STRUCT is 19); SQL_NULL_DATA for a
/// null source, which writes nothing else.
///
/// cType may be SQL_C_DEFAULT (each source class has its default, as the matrix
/// says: character -> CHAR, binary -> BINARY, numbers -> their own value, dates
/// and times -> their structure) and the ODBC 2 or ODBC 3 date and time codes. An
/// integer or BIT target takes a number cut toward zero and its range applies to
/// that whole part: 255.5 reaches SQL_C_UTINYINT as 255 with kErrTruncated.
///
/// Returns 0; kErrTruncated (01004) when text or bytes were cut or a fraction was
/// dropped on the way to an integer or BIT target, the value still delivered;
/// kErrConversion (07006) for a combination that has no conversion or malformed
/// date or time text; kErrNotCapable for an unknown source type or a code page
/// that iconv does not know; kErrOutOfRange (22003); kErrAssignment (22005) for
/// text that is not a number. After the last four, nothing is written at all.
[[nodiscard]] ErrorCode ConvertValue(const SourceValue& source, std::uint32_t* offset,
                                     SQLSMALLINT cType, SQLPOINTER target, SQLLEN targetLength,
                                     SQLLEN* resultLength, const ConvertOptions& options);

/// The C type that SQL_C_DEFAULT stands for with a column of sqlType, from the
/// data type table: BIT -> BIT; TINYINT -> UTINYINT (isUnsigned) or STINYINT;
/// BIGINT, character types, NUMERIC and DECIMAL -> CHAR; binary types -> BINARY;
/// INTEGER -> ULONG or SLONG; SMALLINT -> USHORT or SSHORT; FLOAT and DOUBLE ->
/// DOUBLE; REAL -> FLOAT. kErrNotSupported for a date, time or timestamp column
/// (ConvertValue itself copies those for SQL_C_DEFAULT); kErrIsam for a type that
/// the table lacks.
[[nodiscard]] ErrorCode DefaultCType(SQLSMALLINT sqlType, bool isUnsigned, SQLSMALLINT* cType);

/// Buffer size that holds any text of FormatDate, FormatTime or FormatTimestamp.
inline constexpr std::size_t kDateTimeTextSize = 40;

/// "yyyy-mm-dd" ("%04d-%02u-%02u"); returns the text's length.
std::size_t FormatDate(const DateValue& value, char* text);
/// "hh:mm:ss" ("%02u:%02u:%02u"); returns the text's length.
std::size_t FormatTime(const TimeValue& value, char* text);
/// "yyyy-mm-dd hh:mm:ss.fff": the fraction in milliseconds, cut (not rounded) to
/// three digits. Returns the text's length.
std::size_t FormatTimestamp(const TimestampValue& value, char* text);

/// Buffer size that holds any text of FormatInt64 or FormatUInt64.
inline constexpr std::size_t kInt64TextSize = 24;

/// Decimal text of a 64-bit number; returns its length.
std::size_t FormatInt64(std::int64_t value, char* text);
std::size_t FormatUInt64(std::uint64_t value, char* text);

/// Reads [blanks][+|-]digits[.digits][blanks] (or a form with an exponent, read
/// through ParseNumber) exactly into a 64-bit integer. length: bytes, or SQL_NTS;
/// a NUL ends the text. Returns 0; kErrTruncated when a non-zero fraction was
/// dropped (the value cut toward zero is stored); kErrOutOfRange; kErrAssignment
/// for text that is not a number. Nothing is stored after an error.
[[nodiscard]] ErrorCode ParseInt64(const char* text, std::ptrdiff_t length, std::int64_t* value);
[[nodiscard]] ErrorCode ParseUInt64(const char* text, std::ptrdiff_t length, std::uint64_t* value);

/// Reads a number from text exactly into the ODBC numeric structure: precision the
/// count of significant digits, raised to the scale and to 1 (0.05 has precision 2,
/// zero 1), scale the count of fraction digits as
/// written, sign 1 for positive and zero, val the unscaled magnitude little-endian.
/// A form with an exponent is read through ParseNumber first. Returns 0;
/// kErrOutOfRange when the magnitude needs more than 128 bits or the scale exceeds
/// 127; kErrAssignment for text that is not a number.
[[nodiscard]] ErrorCode ParseNumeric(const char* text, std::ptrdiff_t length,
                                     SQL_NUMERIC_STRUCT* value);

}  // namespace rz
