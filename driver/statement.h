// Statement lifecycle pieces shared by the entry points that close, reset and
// drop statements.
#pragma once

#include <sql.h>

#include <sqlext.h>

#include <string>

#include "driver/handles.h"
#include "resources/sql_types.h"
#include "sql/parse_tree.h"

namespace rz {

/// SQLFreeStmt with SQL_CLOSE: ends the open result and everything it holds; a
/// prepared statement stays ready for SQLExecute.
[[nodiscard]] ErrorCode CloseCursor(StmtRecord* stmt);
/// Rolls back through the connection when closing failed while dropping.
void RollbackForDrop(StmtRecord* stmt);
/// Releases the parse tree and the storage layer's native-statement block.
void DiscardTree(StmtRecord* stmt);
/// Resets the data-at-execution and position fields.
void ResetExecutionState(StmtRecord* stmt);

/// Releases the records of a descriptor with the buffers they own; with
/// keepBookmark the record numbered 0 stays.
void ReleaseDescItems(DescRecord* desc, bool keepBookmark);

/// SQL_DIAG_* dynamic function code of a root node kind; false for a kind that
/// is no statement.
bool FunctionCodeOf(std::uint16_t rootKind, std::int32_t* code);
/// A type code as the statement's ODBC version reads it: 9, 10, 11 under ODBC 2
/// for 91, 92, 93 and the other way round under ODBC 3.
SQLSMALLINT MapTypeCode(const StmtRecord* stmt, SQLSMALLINT type);
/// Starts the query time limit of an execution when one is set.
void StartQueryTimer(StmtRecord* stmt);
/// Number of parameter markers, and the marker numbered `number` (or -1).
int ParameterCount(const ParseTree& tree);
NodeIndex ParameterNode(const ParseTree& tree, int number);

/// SQLPrepare: native statements, then parse, analysis and planning of a copy of
/// the text; parameter buffers; a cursor name for a SELECT.
[[nodiscard]] ErrorCode PrepareStatement(StmtRecord* stmt, const char* text, SQLINTEGER length);
/// SQLExecute: parameter values, data at execution, and the run.
[[nodiscard]] ErrorCode ExecuteStatement(StmtRecord* stmt);
/// SQLExecDirect: prepare and execute, leaving no tree behind unless a result
/// or data at execution needs it.
[[nodiscard]] ErrorCode ExecuteDirect(StmtRecord* stmt, const char* text, SQLINTEGER length);
[[nodiscard]] ErrorCode SQLParamData(StmtRecord* stmt, SQLPOINTER* value);
[[nodiscard]] ErrorCode SQLPutData(StmtRecord* stmt, SQLPOINTER data, SQLLEN length);
[[nodiscard]] ErrorCode SQLCancel(StmtRecord* stmt);
[[nodiscard]] ErrorCode SQLCloseCursor(StmtRecord* stmt);
[[nodiscard]] ErrorCode SQLMoreResults(StmtRecord* stmt);
[[nodiscard]] ErrorCode SQLRowCount(StmtRecord* stmt, SQLLEN* rowCount);
[[nodiscard]] ErrorCode SQLNumParams(StmtRecord* stmt, SQLSMALLINT* count);
[[nodiscard]] ErrorCode SQLDescribeParam(StmtRecord* stmt, SQLUSMALLINT number,
                                         SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                         SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable);
/// SQLNativeSql: the text comes back unchanged once it parses.
[[nodiscard]] ErrorCode SQLNativeSql(ConnRecord* conn, const char* textIn, SQLINTEGER lengthIn,
                                     char* textOut, SQLINTEGER lengthOutMax, SQLINTEGER* lengthOut);

/// Cursor names: 1 to 18 characters, unique on the connection without regard to
/// case (1004, 1005). EnsureCursorName generates "SQL_CUR_nnnnn" when unnamed.
[[nodiscard]] ErrorCode SetCursorName(StmtRecord* stmt, const char* name, SQLSMALLINT length);
void EnsureCursorName(StmtRecord* stmt);
[[nodiscard]] ErrorCode SQLGetCursorName(StmtRecord* stmt, char* name, SQLSMALLINT bufferLength,
                                         SQLSMALLINT* length);

/// One result column of a prepared SELECT as it is described.
struct ResultColumn {
  std::string name;       ///< the alias, else the column name of a plain column, else empty
  std::string baseName;   ///< the column name of a plain column reference
  std::string tableName;  ///< the table of a plain column reference
  SQLSMALLINT sqlType = 0;
  std::uint32_t precision = 0;
  SQLSMALLINT scale = 0;
  SQLSMALLINT nullable = SQL_NULLABLE;
  const SqlTypeInfo* type = nullptr;  ///< the data type table's entry
};
/// Describes result column `column` (1-based): 1007 without a tree, 1008 for a
/// number outside the result, 1020 for a type missing from the data type table.
[[nodiscard]] ErrorCode DescribeResultColumn(const StmtRecord* stmt, int column, ResultColumn* out);

/// The shape of a prepared SELECT's result.
[[nodiscard]] ErrorCode SQLNumResultCols(StmtRecord* stmt, SQLSMALLINT* count);
[[nodiscard]] ErrorCode SQLDescribeCol(StmtRecord* stmt, SQLUSMALLINT column, char* name,
                                       SQLSMALLINT nameMax, SQLSMALLINT* nameLength,
                                       SQLSMALLINT* sqlType, SQLULEN* columnSize,
                                       SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable);

/// Delivers column `column` of the current row (0: the bookmark) in C type
/// cType; the bind offset is added to the three addresses. 0, 1002 (cut; the
/// rest is read by the next SQLGetData of the column) or an error.
[[nodiscard]] ErrorCode DeliverColumn(StmtRecord* stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                      SQLPOINTER data, SQLLEN bufferLength, SQLLEN* lengthPtr,
                                      SQLLEN* indicatorPtr, SQLLEN bindOffset);
/// Fetching the next row of a result (the rowset is one row).
[[nodiscard]] ErrorCode SQLFetch(StmtRecord* stmt);
[[nodiscard]] ErrorCode SQLFetchScroll(StmtRecord* stmt, SQLSMALLINT orientation, SQLLEN offset);
[[nodiscard]] ErrorCode SQLExtendedFetch(StmtRecord* stmt, SQLUSMALLINT orientation, SQLLEN row,
                                         SQLULEN* rowCount, SQLUSMALLINT* rowStatus);
[[nodiscard]] ErrorCode SQLGetData(StmtRecord* stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                   SQLPOINTER value, SQLLEN bufferLength,
                                   SQLLEN* lengthOrIndicator);

/// One attribute of result column `column`: text attributes through
/// text/textMax/textLength (1002 when cut), numbers through *number. Answers the
/// ODBC 2 identifiers 0 to 18 and the ODBC 3 descriptor fields of a row.
[[nodiscard]] ErrorCode ColumnAttribute(StmtRecord* stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                        SQLPOINTER text, SQLSMALLINT textMax,
                                        SQLSMALLINT* textLength, SQLLEN* number);

/// Descriptor fields and records (SQLGetDescField, SQLSetDescField,
/// SQLGetDescRec, SQLSetDescRec, SQLCopyDesc). The implementation row and
/// parameter descriptors answer from the prepared statement.
[[nodiscard]] ErrorCode GetDescField(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT field,
                                     SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length);
[[nodiscard]] ErrorCode SetDescField(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT field,
                                     SQLPOINTER value, SQLINTEGER bufferLength);
[[nodiscard]] ErrorCode GetDescRec(DescRecord* desc, SQLSMALLINT number, char* name,
                                   SQLSMALLINT nameMax, SQLSMALLINT* nameLength, SQLSMALLINT* type,
                                   SQLSMALLINT* subType, SQLLEN* length, SQLSMALLINT* precision,
                                   SQLSMALLINT* scale, SQLSMALLINT* nullable);
[[nodiscard]] ErrorCode SetDescRec(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT type,
                                   SQLSMALLINT subType, SQLLEN length, SQLSMALLINT precision,
                                   SQLSMALLINT scale, SQLPOINTER data, SQLLEN* octetLength,
                                   SQLLEN* indicator);
[[nodiscard]] ErrorCode CopyDesc(DescRecord* source, DescRecord* target);

/// Binding columns and parameters into the current application descriptors.
[[nodiscard]] ErrorCode SQLBindCol(StmtRecord* stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                                   SQLPOINTER value, SQLLEN bufferLength,
                                   SQLLEN* lengthOrIndicator);
[[nodiscard]] ErrorCode SQLBindParameter(StmtRecord* stmt, SQLUSMALLINT number,
                                         SQLSMALLINT paramType, SQLSMALLINT cType,
                                         SQLSMALLINT sqlType, SQLULEN columnSize, SQLPOINTER value,
                                         SQLLEN* lengthOrIndicator);

/// SQLFreeStmt: options 0 close, 1 drop, 2 unbind, 3 reset parameters; other
/// values do nothing.
[[nodiscard]] ErrorCode SQLFreeStmt(StmtRecord* stmt, SQLUSMALLINT option);

}  // namespace rz
