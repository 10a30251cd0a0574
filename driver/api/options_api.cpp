// Exported connection and statement attribute and option functions, ODBC 2 and
// ODBC 3 forms.
#include "driver/attributes.h"
#include "driver/entry.h"

using namespace rz;

extern "C" {

// The ODBC 3 setters drop stringLength and pass the value pointer itself, so integer attributes
// arrive as the pointer's value.
RZ_EXPORT SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC hdbc, SQLINTEGER attribute, SQLPOINTER value,
                                              SQLINTEGER /*stringLength*/) {
  return Enter<ConnRecord>(
      hdbc, [&](ConnRecord* conn) { return rz::SQLSetConnectAttr(conn, attribute, value); });
}

// Unlike SQLGetStmtAttr, this getter goes through EnterText and passes bufferLength on, so string
// connection attributes can be bounded.
RZ_EXPORT SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC hdbc, SQLINTEGER attribute, SQLPOINTER value,
                                              SQLINTEGER bufferLength, SQLINTEGER* stringLength) {
  return EnterText<ConnRecord>(hdbc, [&](ConnRecord* conn) {
    return rz::SQLGetConnectAttr(conn, attribute, value, bufferLength, stringLength);
  });
}

// In the ODBC 2 form the value is an SQLULEN integer, not a pointer. rz::SQLSetConnectOption
// receives it as that type.
RZ_EXPORT SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value) {
  return Enter<ConnRecord>(
      hdbc, [&](ConnRecord* conn) { return rz::SQLSetConnectOption(conn, option, value); });
}

// The ODBC 2 getter has no buffer length or string length argument, so only the pointer is handed
// on.
RZ_EXPORT SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT option,
                                                SQLPOINTER value) {
  return Enter<ConnRecord>(
      hdbc, [&](ConnRecord* conn) { return rz::SQLGetConnectOption(conn, option, value); });
}

// The statement setter, like the connection setter, ignores stringLength.
RZ_EXPORT SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT hstmt, SQLINTEGER attribute, SQLPOINTER value,
                                           SQLINTEGER /*stringLength*/) {
  return Enter<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return rz::SQLSetStmtAttr(stmt, attribute, value); });
}

// bufferLength is dropped here, and the call goes through Enter rather than EnterText.
RZ_EXPORT SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT hstmt, SQLINTEGER attribute, SQLPOINTER value,
                                           SQLINTEGER /*bufferLength*/, SQLINTEGER* stringLength) {
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLGetStmtAttr(stmt, attribute, value, stringLength);
  });
}

// As with connections, the ODBC 2 statement option passes an integer value.
RZ_EXPORT SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT option, SQLULEN value) {
  return Enter<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return rz::SQLSetStmtOption(stmt, option, value); });
}

RZ_EXPORT SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT option,
                                             SQLPOINTER value) {
  return Enter<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return rz::SQLGetStmtOption(stmt, option, value); });
}

// concurrency, keyset and rowset pass through unchanged; rz::SQLSetScrollOptions checks their
// ranges.
RZ_EXPORT SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT concurrency,
                                                SQLLEN keyset, SQLUSMALLINT rowset) {
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLSetScrollOptions(stmt, concurrency, keyset, rowset);
  });
}

// count is the number of parameter sets; processed is passed on as a pointer and may be null.
RZ_EXPORT SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN count, SQLULEN* processed) {
  return Enter<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return rz::SQLParamOptions(stmt, count, processed); });
}

}  // extern "C"
