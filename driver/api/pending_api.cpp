// Entry points whose functions are not offered yet. Each one is exported with
// its standard signature and answers 1003 ("Not supported", IM001) on its
// handle through the ordinary diagnostics; each moves to its own file when the
// function is built.
#include "driver/entry.h"

using namespace rz;

extern "C" {

// Only the handle is read. The operation argument is unnamed, so every operation gets the same
// answer.
RZ_EXPORT SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT h, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The four name and length pairs are never read, so a null name or a bad length is not checked
// here.
RZ_EXPORT SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The catalog, schema, table and column patterns are all ignored.
RZ_EXPORT SQLRETURN SQL_API SQLColumns(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                       SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The twelve arguments after the handle, a name and a length for each of the six names, are never
// read.
RZ_EXPORT SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                           SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                           SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The data type argument is unnamed, so SQL_ALL_TYPES gets the same answer as any single type.
RZ_EXPORT SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT h, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The catalog, schema and table names are not looked at.
RZ_EXPORT SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                           SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// Procedure and column patterns are ignored just as in SQLColumns.
RZ_EXPORT SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                                SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The three name and length pairs are ignored.
RZ_EXPORT SQLRETURN SQL_API SQLProcedures(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                          SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The row number, operation and lock type are all unused. SQLSETPOSIROW is the platform header's
// type for the row number.
RZ_EXPORT SQLRETURN SQL_API SQLSetPos(SQLHSTMT h, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The identifier type, the names, scope and nullable are not read.
RZ_EXPORT SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT h, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT,
                                              SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                              SQLUSMALLINT, SQLUSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The unique and reserved flags are ignored, as are the names.
RZ_EXPORT SQLRETURN SQL_API SQLStatistics(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                          SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The three name and length pairs are ignored.
RZ_EXPORT SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                               SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

// The catalog, schema, table and table type patterns are ignored.
RZ_EXPORT SQLRETURN SQL_API SQLTables(SQLHSTMT h, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                      SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return NotSupported<StmtRecord>(h);
}

}  // extern "C"
