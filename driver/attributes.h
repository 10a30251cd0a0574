// Environment, connection and statement attributes and options. The ODBC 3
// attribute functions hand every attribute that has an ODBC 2 option to the
// option function, so each setting is decided in one place. A value the driver
// cannot take as given is replaced by the one it can and reported with 1069
// ("Option value changed.", 01S02).
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

[[nodiscard]] ErrorCode SQLSetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value);
[[nodiscard]] ErrorCode SQLGetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value,
                                      SQLINTEGER* stringLength);

/// Connection options (ODBC 2): the connection's own settings and the defaults
/// it gives its statements, some of which also reach every existing statement.
[[nodiscard]] ErrorCode SQLSetConnectOption(ConnRecord* conn, SQLUSMALLINT option, SQLULEN value);
/// Integer answers are 32-bit; string answers (assumed to fit the ODBC maximum
/// option length) are empty strings.
[[nodiscard]] ErrorCode SQLGetConnectOption(ConnRecord* conn, SQLUSMALLINT option,
                                            SQLPOINTER value);
[[nodiscard]] ErrorCode SQLSetConnectAttr(ConnRecord* conn, SQLINTEGER attribute, SQLPOINTER value);
/// String answers go through the truncating copy (1002 when cut).
[[nodiscard]] ErrorCode SQLGetConnectAttr(ConnRecord* conn, SQLINTEGER attribute, SQLPOINTER value,
                                          SQLINTEGER bufferLength, SQLINTEGER* stringLength);

/// Statement options (ODBC 2).
[[nodiscard]] ErrorCode SQLSetStmtOption(StmtRecord* stmt, SQLUSMALLINT option, SQLULEN value);
/// The row limits and sizes (max rows, max length, keyset and rowset size) are
/// answered as SQLULEN, every other option as a 32-bit integer.
[[nodiscard]] ErrorCode SQLGetStmtOption(StmtRecord* stmt, SQLUSMALLINT option, SQLPOINTER value);
[[nodiscard]] ErrorCode SQLSetStmtAttr(StmtRecord* stmt, SQLINTEGER attribute, SQLPOINTER value);
/// Integer answers are SQLULEN (length 8), pointers and descriptor handles
/// pointer-sized.
[[nodiscard]] ErrorCode SQLGetStmtAttr(StmtRecord* stmt, SQLINTEGER attribute, SQLPOINTER value,
                                       SQLINTEGER* stringLength);

/// SQLSetScrollOptions: concurrency, then cursor type or keyset size, then
/// rowset size; a failure ends it, the last warning (1069) is kept.
[[nodiscard]] ErrorCode SQLSetScrollOptions(StmtRecord* stmt, SQLUSMALLINT concurrency,
                                            SQLLEN keyset, SQLUSMALLINT rowset);
/// SQLParamOptions: parameter arrays are one set long (other sizes 1069);
/// processed is the parameters-processed pointer.
[[nodiscard]] ErrorCode SQLParamOptions(StmtRecord* stmt, SQLULEN count, SQLULEN* processed);

}  // namespace rz
