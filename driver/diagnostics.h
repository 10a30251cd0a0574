// Posting errors on handles and building the texts that the diagnostic functions
// report. A handle holds at most one pending error: a code, the argument that
// replaces a trailing "%s", and, for storage-layer codes, the message line that
// was current when the error was posted.
#pragma once

#include <sql.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "driver/handles.h"

namespace rz {

/// Truncating string copy for every text returned to the application: the full
/// length goes to *lengthOut; returns 0, or kErrTruncated when bufferLength is not
/// larger than the length (bufferLength-1 characters and a zero are copied).
[[nodiscard]] ErrorCode CopyOutShort(char* dest, std::int16_t bufferLength,
                                     std::uint16_t* lengthOut, const char* source);
/// The same with 32-bit lengths (descriptor and attribute functions).
[[nodiscard]] ErrorCode CopyOutLong(char* dest, std::int32_t bufferLength, std::int32_t* lengthOut,
                                    const char* source);

/// Stores a number answer of type T through an application pointer (when given)
/// and its size through the length pointer; SQL_SUCCESS.
template <class T>
SQLRETURN StoreNumber(SQLPOINTER value, SQLSMALLINT* stringLength, T number) {
  if (value) std::memcpy(value, &number, sizeof number);
  if (stringLength) *stringLength = static_cast<SQLSMALLINT>(sizeof number);
  return SQL_SUCCESS;
}

/// Not a message: the code an implementation returns for SQL_NEED_DATA.
inline constexpr ErrorCode kNeedData{0xFFFF};

/// Posts an error on a handle: the code, the argument that replaces the
/// message's trailing "%s" (cleared when none is given), and for storage-layer
/// codes the message line, followed by the library's detail when the
/// connection's session holds one for that code.
void PostError(EnvRecord* env, ErrorCode code);
void PostError(ConnRecord* conn, ErrorCode code, const char* arg = nullptr);
void PostError(StmtRecord* stmt, ErrorCode code, const char* arg = nullptr);
void PostError(DescRecord* desc, ErrorCode code, const char* arg = nullptr);

/// Copies message line `line` (a storage-layer code) into an errorText buffer.
void LoadMessageLine(ErrorCode line, char* errorText);

/// Passing an error upward: the parent takes the child's code, argument and text.
void PassUp(EnvRecord* env, const ConnRecord* conn);
void PassUp(ConnRecord* conn, const StmtRecord* stmt);
void PassUp(ConnRecord* conn, const DescRecord* desc);

/// Result convention of the entry points, the one place where a code becomes an
/// ODBC return code: 0 SQL_SUCCESS; 1069, the DDL warnings 1063 and 1064, and
/// (when the function returns text) 1002 SQL_SUCCESS_WITH_INFO; 1038 SQL_NO_DATA; kNeedData
/// SQL_NEED_DATA; any other code SQL_ERROR.
SQLRETURN ResultOf(ErrorCode code, bool returnsText = false);

/// The environment above a handle of any type (null when the chain is broken).
const EnvRecord* EnvOf(SQLSMALLINT handleType, const void* handle);

/// The texts of a handle's pending error as an application reads them.
struct DiagnosticTexts {
  char state[6] = {};   ///< SQLSTATE for the handle's ODBC version
  char state3[6] = {};  ///< the ODBC 3.x state (class and subclass origin)
  std::string message;  ///< text with errorArg in place of a trailing "%s"
};
DiagnosticTexts BuildDiagnostic(SQLSMALLINT handleType, const void* handle, ErrorCode code);

}  // namespace rz
