// Exported connection functions.
#include "driver/connect.h"
#include "driver/entry.h"

using namespace rz;

extern "C" {

RZ_EXPORT SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR* szDSN, SQLSMALLINT cbDSN,
                                       SQLCHAR* szUID, SQLSMALLINT cbUID, SQLCHAR* szAuthStr,
                                       SQLSMALLINT cbAuthStr) {
  return Enter<ConnRecord>(hdbc, [&](ConnRecord* conn) {
    return rz::SQLConnect(conn, reinterpret_cast<const char*>(szDSN), cbDSN,
                          reinterpret_cast<const char*>(szUID), cbUID,
                          reinterpret_cast<const char*>(szAuthStr), cbAuthStr);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR* szConnStrIn,
                                             SQLSMALLINT /*cbConnStrIn*/, SQLCHAR* szConnStrOut,
                                             SQLSMALLINT cbConnStrOutMax,
                                             SQLSMALLINT* pcbConnStrOut,
                                             SQLUSMALLINT fDriverCompletion) {
  // The input string is read to its terminating zero.
  return Enter<ConnRecord>(hdbc, [&](ConnRecord* conn) {
    return rz::SQLDriverConnect(conn, hwnd, reinterpret_cast<const char*>(szConnStrIn),
                                reinterpret_cast<char*>(szConnStrOut), cbConnStrOutMax,
                                pcbConnStrOut, fDriverCompletion);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                             SQLSMALLINT, SQLSMALLINT*) {
  return NotSupported<ConnRecord>(hdbc);
}

RZ_EXPORT SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) {
  return Enter<ConnRecord>(hdbc, [](ConnRecord* conn) { return rz::SQLDisconnect(conn); });
}

}  // extern "C"
