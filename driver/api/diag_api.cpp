// Exported diagnostic functions. They read a handle's pending error and never
// clear it on entry (SQLError consumes it by design).
#include "driver/diag_read.h"
#include "driver/entry.h"

using namespace rz;

extern "C" {

// henv, hdbc and hstmt are passed on without a null check. Any exception thrown inside is caught
// here, so that none crosses the C boundary, and becomes SQL_ERROR.
RZ_EXPORT SQLRETURN SQL_API SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt,
                                     SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                                     SQLCHAR* szErrorMsg, SQLSMALLINT cbErrorMsgMax,
                                     SQLSMALLINT* pcbErrorMsg) {
  try {
    return rz::SQLError(henv, hdbc, hstmt, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax,
                        pcbErrorMsg);
  } catch (...) {
    return SQL_ERROR;
  }
}

RZ_EXPORT SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle,
                                          SQLSMALLINT recNumber, SQLCHAR* sqlState,
                                          SQLINTEGER* nativeError, SQLCHAR* messageText,
                                          SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // A null handle answers SQL_INVALID_HANDLE before handleType is looked at.
  if (!handle) return SQL_INVALID_HANDLE;
  // recNumber is passed on unchecked. Any exception is caught here and answered with SQL_ERROR.
  try {
    return rz::SQLGetDiagRec(handleType, handle, recNumber, sqlState, nativeError, messageText,
                             bufferLength, textLength);
  } catch (...) {
    return SQL_ERROR;
  }
}

RZ_EXPORT SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle,
                                            SQLSMALLINT recNumber, SQLSMALLINT identifier,
                                            SQLPOINTER info, SQLSMALLINT bufferLength,
                                            SQLSMALLINT* stringLength) {
  // As in SQLGetDiagRec, a null handle is refused whatever handleType says, and an exception
  // becomes SQL_ERROR.
  if (!handle) return SQL_INVALID_HANDLE;
  try {
    return rz::SQLGetDiagField(handleType, handle, recNumber, identifier, info, bufferLength,
                               stringLength);
  } catch (...) {
    return SQL_ERROR;
  }
}

}  // extern "C"
