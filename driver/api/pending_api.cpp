// Entry points whose functions are not offered yet. Each one is exported with
// its standard signature and answers 1003 ("Not supported", IM001) on its
// handle through the ordinary diagnostics; each moves to its own file when the
// function is built.
#include "driver/entry.h"

using namespace rz;

extern "C" {

RZ_EXPORT SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT h, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLColumns(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                       SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                           SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                           SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT h, SQLINTEGER, SQLPOINTER, SQLINTEGER,
                                           SQLINTEGER*) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT h, SQLUSMALLINT, SQLPOINTER) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT h, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLParamOptions(SQLHSTMT h, SQLULEN, SQLULEN*) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                           SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLProcedures(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                          SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLSetPos(SQLHSTMT h, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT h, SQLUSMALLINT, SQLLEN, SQLUSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT h, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT h, SQLUSMALLINT, SQLULEN) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT h, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT,
                                              SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                              SQLUSMALLINT, SQLUSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLStatistics(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                          SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                               SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLTables(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                      SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC h, SQLINTEGER, SQLPOINTER, SQLINTEGER,
                                              SQLINTEGER*) {
  return NotSupported<ConnRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC h, SQLUSMALLINT, SQLPOINTER) {
  return NotSupported<ConnRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC h, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  return NotSupported<ConnRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC h, SQLUSMALLINT, SQLULEN) {
  return NotSupported<ConnRecord>(h);
}

RZ_EXPORT SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT) {
  if (type == SQL_HANDLE_ENV) return NotSupported<EnvRecord>(h);
  if (type == SQL_HANDLE_DBC) return NotSupported<ConnRecord>(h);
  return SQL_ERROR;
}

RZ_EXPORT SQLRETURN SQL_API SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT) {
  return hdbc ? NotSupported<ConnRecord>(hdbc) : NotSupported<EnvRecord>(henv);
}

}  // extern "C"
