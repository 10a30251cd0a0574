// Exported fetch functions. A truncated value (1002) is a warning for each.
#include "driver/entry.h"
#include "driver/statement.h"

using namespace rz;

extern "C" {

// Every fetch entry goes through EnterText and passes its arguments on unchanged.
RZ_EXPORT SQLRETURN SQL_API SQLFetch(SQLHSTMT hstmt) {
  return EnterText<StmtRecord>(hstmt, [](StmtRecord* stmt) { return rz::SQLFetch(stmt); });
}

RZ_EXPORT SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT hstmt, SQLSMALLINT fetchOrientation,
                                           SQLLEN fetchOffset) {
  return EnterText<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLFetchScroll(stmt, fetchOrientation, fetchOffset);
  });
}

// pcrow and rgfRowStatus are handed on unchecked, so rz::SQLExtendedFetch decides what a null
// means.
RZ_EXPORT SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT fFetchType, SQLLEN irow,
                                             SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus) {
  return EnterText<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLExtendedFetch(stmt, fFetchType, irow, pcrow, rgfRowStatus);
  });
}

// icol, the C type and cbValueMax reach rz::SQLGetData as given. Column 0 and a negative buffer
// size are not filtered here.
RZ_EXPORT SQLRETURN SQL_API SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                       SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  return EnterText<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLGetData(stmt, icol, fCType, rgbValue, cbValueMax, pcbValue);
  });
}

}  // extern "C"
