// The diagnostic entry points: SQLError (ODBC 2.x), SQLGetDiagRec and
// SQLGetDiagField (ODBC 3.x). A handle has at most one diagnostic record.
#pragma once

#include <sql.h>

namespace rz {

SQLRETURN SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* sqlState,
                   SQLINTEGER* nativeError, SQLCHAR* messageText, SQLSMALLINT bufferLength,
                   SQLSMALLINT* textLength);
SQLRETURN SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                        SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* messageText,
                        SQLSMALLINT bufferLength, SQLSMALLINT* textLength);
SQLRETURN SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                          SQLSMALLINT identifier, SQLPOINTER info, SQLSMALLINT bufferLength,
                          SQLSMALLINT* stringLength);

}  // namespace rz
