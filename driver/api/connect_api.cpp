// Exported connection functions.
#include <cstring>
#include <string>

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
                                             SQLSMALLINT cbConnStrIn, SQLCHAR* szConnStrOut,
                                             SQLSMALLINT cbConnStrOutMax,
                                             SQLSMALLINT* pcbConnStrOut,
                                             SQLUSMALLINT fDriverCompletion) {
  // The input is cbConnStrIn bytes long, or runs to its zero for SQL_NTS (a zero
  // inside the given length ends it too); the driver reads a terminated copy.
  return EnterText<ConnRecord>(hdbc, [&](ConnRecord* conn) -> ErrorCode {
    // No line of its own for HY090: the nearest is S1009 / HY024.
    if (cbConnStrIn < 0 && cbConnStrIn != SQL_NTS) return kErrAttributeValue;
    const auto* in = reinterpret_cast<const char*>(szConnStrIn);
    std::string text;
    if (in)
      text.assign(in, cbConnStrIn == SQL_NTS ? std::strlen(in)
                                             : strnlen(in, static_cast<std::size_t>(cbConnStrIn)));
    return rz::SQLDriverConnect(conn, hwnd, text.c_str(), reinterpret_cast<char*>(szConnStrOut),
                                cbConnStrOutMax, pcbConnStrOut, fDriverCompletion);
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
