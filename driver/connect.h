// Connecting and disconnecting: a data source name or a connection string becomes
// an open ISAM session on the connection.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

[[nodiscard]] ErrorCode SQLConnect(ConnRecord* conn, const char* dsn, SQLSMALLINT dsnLength,
                                   const char* uid, SQLSMALLINT uidLength, const char* pwd,
                                   SQLSMALLINT pwdLength);
[[nodiscard]] ErrorCode SQLDriverConnect(ConnRecord* conn, void* window, const char* connStrIn,
                                         char* connStrOut, SQLSMALLINT connStrOutMax,
                                         SQLSMALLINT* connStrOutLength, SQLUSMALLINT completion);
[[nodiscard]] ErrorCode SQLDisconnect(ConnRecord* conn);

}  // namespace rz
