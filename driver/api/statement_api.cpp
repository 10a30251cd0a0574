// Exported statement functions: prepare and execute, data at execution,
// closing, cursor names, binding and describing.
#include "driver/entry.h"
#include "driver/statement.h"

using namespace rz;

namespace {

// Casts SQLCHAR text to char. A null pointer stays null, and no length is checked here.
const char* Text(SQLCHAR* text) {
  return reinterpret_cast<const char*>(text);
}

}  // namespace

extern "C" {

// cbSqlStr goes on unchanged, whether it is a length, SQL_NTS or negative; PrepareStatement
// decides how to read it.
RZ_EXPORT SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return Enter<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return PrepareStatement(stmt, Text(szSqlStr), cbSqlStr); });
}

// Execution answers 1002 (a parameter cut), 1063 and 1064 as warnings.
RZ_EXPORT SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) {
  // Execution goes through EnterText, while preparing goes through Enter.
  return EnterText<StmtRecord>(hstmt, [](StmtRecord* stmt) { return ExecuteStatement(stmt); });
}

// Like SQLPrepare, the text and its length pass straight to ExecuteDirect.
RZ_EXPORT SQLRETURN SQL_API SQLExecDirect(SQLHSTMT hstmt, SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  return EnterText<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return ExecuteDirect(stmt, Text(szSqlStr), cbSqlStr); });
}

// prgbValue is passed on as given; rz::SQLParamData decides what to write into it.
RZ_EXPORT SQLRETURN SQL_API SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue) {
  return EnterText<StmtRecord>(hstmt,
                               [&](StmtRecord* stmt) { return rz::SQLParamData(stmt, prgbValue); });
}

// cbValue may be a length or a special length value; rz::SQLPutData decides which, and this entry
// only forwards it.
RZ_EXPORT SQLRETURN SQL_API SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLLEN cbValue) {
  return EnterText<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return rz::SQLPutData(stmt, rgbValue, cbValue); });
}

// Cancel, close, more results and row count below all go through Enter.
RZ_EXPORT SQLRETURN SQL_API SQLCancel(SQLHSTMT hstmt) {
  return Enter<StmtRecord>(hstmt, [](StmtRecord* stmt) { return rz::SQLCancel(stmt); });
}

RZ_EXPORT SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT hstmt) {
  return Enter<StmtRecord>(hstmt, [](StmtRecord* stmt) { return rz::SQLCloseCursor(stmt); });
}

RZ_EXPORT SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  return Enter<StmtRecord>(hstmt, [](StmtRecord* stmt) { return rz::SQLMoreResults(stmt); });
}

// pcrow reaches rz::SQLRowCount unchecked.
RZ_EXPORT SQLRETURN SQL_API SQLRowCount(SQLHSTMT hstmt, SQLLEN* pcrow) {
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) { return rz::SQLRowCount(stmt, pcrow); });
}

// pcpar is forwarded unchecked; rz::SQLNumParams fills it.
RZ_EXPORT SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) { return rz::SQLNumParams(stmt, pcpar); });
}

// ipar and the four output pointers are forwarded unchecked; any of those pointers may be null.
RZ_EXPORT SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar,
                                             SQLSMALLINT* pfSqlType, SQLULEN* pcbParamDef,
                                             SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLDescribeParam(stmt, ipar, pfSqlType, pcbParamDef, pibScale, pfNullable);
  });
}

// This is the one entry here that takes a connection handle. The input text and its length are
// forwarded, and the output buffer is cast to char.
RZ_EXPORT SQLRETURN SQL_API SQLNativeSql(SQLHDBC hdbc, SQLCHAR* szSqlStrIn, SQLINTEGER cbSqlStrIn,
                                         SQLCHAR* szSqlStr, SQLINTEGER cbSqlStrMax,
                                         SQLINTEGER* pcbSqlStr) {
  return EnterText<ConnRecord>(hdbc, [&](ConnRecord* conn) {
    return rz::SQLNativeSql(conn, Text(szSqlStrIn), cbSqlStrIn, reinterpret_cast<char*>(szSqlStr),
                            cbSqlStrMax, pcbSqlStr);
  });
}

// cbCursor is passed on unchanged; SetCursorName measures the name.
RZ_EXPORT SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor,
                                             SQLSMALLINT cbCursor) {
  return Enter<StmtRecord>(
      hstmt, [&](StmtRecord* stmt) { return SetCursorName(stmt, Text(szCursor), cbCursor); });
}

// The name buffer is cast to char and bounded by cbCursorMax inside rz::SQLGetCursorName.
RZ_EXPORT SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR* szCursor,
                                             SQLSMALLINT cbCursorMax, SQLSMALLINT* pcbCursor) {
  return EnterText<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLGetCursorName(stmt, reinterpret_cast<char*>(szCursor), cbCursorMax, pcbCursor);
  });
}

// pccol is forwarded unchecked.
RZ_EXPORT SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT* pccol) {
  return Enter<StmtRecord>(hstmt,
                           [&](StmtRecord* stmt) { return rz::SQLNumResultCols(stmt, pccol); });
}

// icol and every output pointer pass straight on; the column name buffer is cast to char.
RZ_EXPORT SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR* szColName,
                                           SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName,
                                           SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                                           SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return EnterText<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLDescribeCol(stmt, icol, reinterpret_cast<char*>(szColName), cbColNameMax,
                              pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable);
  });
}

// The ODBC 3 form hands every iField value to ColumnAttribute unfiltered.
RZ_EXPORT SQLRETURN SQL_API SQLColAttribute(SQLHSTMT hstmt, SQLUSMALLINT iCol, SQLUSMALLINT iField,
                                            SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax,
                                            SQLSMALLINT* pcbCharAttr, SQLLEN* pNumAttr) {
  return EnterText<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return ColumnAttribute(stmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr);
  });
}

// The ODBC 2 form answers the identifiers 0 to 18.
RZ_EXPORT SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol,
                                             SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                                             SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                             SQLLEN* pfDesc) {
  return EnterText<StmtRecord>(hstmt, [&](StmtRecord* stmt) -> ErrorCode {
    // SQL_COLUMN_LABEL is 18. An ODBC 3 identifier such as SQL_DESC_NAME (1011) is therefore
    // answered with kErrNotSupported before ColumnAttribute sees it. The type is unsigned, so no
    // negative value arrives.
    if (fDescType > SQL_COLUMN_LABEL) return kErrNotSupported;
    return ColumnAttribute(stmt, icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
  });
}

// icol is passed as given, column 0 included.
RZ_EXPORT SQLRETURN SQL_API SQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                       SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLBindCol(stmt, icol, fCType, rgbValue, cbValueMax, pcbValue);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar,
                                             SQLSMALLINT fParamType, SQLSMALLINT fCType,
                                             SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                             SQLSMALLINT /*ibScale*/, SQLPOINTER rgbValue,
                                             SQLLEN /*cbValueMax*/, SQLLEN* pcbValue) {
  // ibScale and cbValueMax are not forwarded. The statement gets only the parameter number, the
  // kinds and types, the column size and the two pointers.
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) {
    return rz::SQLBindParameter(stmt, ipar, fParamType, fCType, fSqlType, cbColDef, rgbValue,
                                pcbValue);
  });
}

}  // extern "C"
