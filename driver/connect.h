// Connecting and disconnecting: a data source name or a connection string becomes
// an open ISAM session on the connection.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

SQLRETURN SQLConnect(ConnRecord* conn, const char* dsn, SQLSMALLINT dsnLength, const char* uid,
                     SQLSMALLINT uidLength, const char* pwd, SQLSMALLINT pwdLength);
SQLRETURN SQLDriverConnect(ConnRecord* conn, void* window, const char* connStrIn, char* connStrOut,
                           SQLSMALLINT connStrOutMax, SQLSMALLINT* connStrOutLength,
                           SQLUSMALLINT completion);
SQLRETURN SQLDisconnect(ConnRecord* conn);

}  // namespace rz
