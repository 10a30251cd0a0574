// Parameter values at execution: the application's C value of a bound parameter,
// or a piece of data put at execution, converted into the value class of its
// parameter node and left in the node's value slot exactly as the executor reads
// a literal's (exec/execution.h): CHAR NUL-terminated text and NUMERIC decimal
// text in the node's string-space buffer, BINARY a 32-bit length and the bytes
// there, numbers in value.number, dates and times in their structures.
//
// A CHAR value longer than 32,766 bytes or a BINARY value longer than 255 bytes
// (reached through bound data or appended pieces) moves to an own buffer of the
// node (malloc'd, exact size: the text and a NUL, or the length and the bytes),
// freed with the tree or when the next value fits; the string-space buffer then
// holds the first 32,766 bytes or 255 bytes of the value, which is what
// expressions see.
#pragma once

#include <sqlext.h>

#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

/// Length of a character parameter's value buffer (the longest literal and a NUL).
inline constexpr std::uint32_t kCharParamBuffer = 32767;

/// Stores the value of a parameter marker node (its value class and declared SQL
/// type fixed by analysis, its buffer reserved by preparation).
///
/// appendOffset: null for a bound value, which replaces the old one; for data at
/// execution, the bytes of the value stored so far (0 for the first piece): CHAR
/// and BINARY data are appended there and the offset is advanced by the bytes
/// added (code-page bytes for wide text, bytes for hexadecimal text). Other
/// classes take each piece as the whole value.
///
/// length: bytes of data, SQL_NTS (a NUL byte, or a 16-bit zero for SQL_C_WCHAR,
/// ends the text), SQL_NULL_DATA for NULL, SQL_DEFAULT_PARAM (refused with 1003);
/// other negative lengths count as 0. Fixed-size C types ignore it. NULL clears
/// the slot (empty text, binary length 0, zero numbers and dates) and gives back
/// an own buffer; it needs no value buffer.
///
/// cType: every C type of ODBC but the interval and GUID types; SQL_C_DEFAULT and
/// the sign-less SQL_C_TINYINT, SQL_C_SHORT and SQL_C_LONG are resolved by the
/// node's SQL type and the data type table. SQL_C_WCHAR is UTF-16LE, encoded into
/// the session's Charset (windows-1252 when none), then converted as SQL_C_CHAR;
/// each piece put at execution must hold whole characters (an even byte count, no
/// surrogate pair split between two pieces), else it is refused with 1012.
///
/// Returns 0; kErrTruncated (1002) when digits or a fraction were cut (the value
/// is stored); kErrNotSupported (1003) for SQL_DEFAULT_PARAM, an unknown C type or
/// value class; kErrConversion (1009) for a C type that cannot become the value
/// class, malformed date or time text, a non-hexadecimal digit, or binary data
/// shorter than the structure it stands for; kErrOutOfRange (1011);
/// kErrAssignment (1012) for text that is not a number or wide text that the code
/// page cannot hold (see EncodeWideText); kErrInternal (1019) for binary data to a
/// number, or a node without its buffer; kErrNotCapable (1010) for a code page
/// iconv does not know; kErrMemory (1001), with the old value left in place.
/// After an error other than 1002 the old value (or NULL) stays as it was and the
/// offset is not advanced.
/// The C type a parameter binding stands for: SQL_C_DEFAULT by the declared SQL
/// type, and SQL_C_TINYINT, SQL_C_SHORT and SQL_C_LONG signed or unsigned by the
/// data type table; 0 when the SQL type has no default.
SQLSMALLINT ResolveParamCType(SQLSMALLINT cType, SQLSMALLINT sqlType);

[[nodiscard]] ErrorCode SetParamValue(ParseTree* tree, NodeIndex parameter,
                                      std::int32_t* appendOffset, SQLSMALLINT cType,
                                      const void* data, SQLLEN length);

}  // namespace rz
