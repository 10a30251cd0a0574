// The shape of a prepared SELECT's result as the application sees it: the
// number of result columns and each column's name, type, size, scale and
// nullability; and the type-code mapping between ODBC 2.x and 3.x.
#include <cstring>

#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "isam/table_record.h"
#include "resources/sql_types.h"

namespace rz {
namespace {

// The root SELECT of the statement's tree, or -1 when the tree holds another
// statement (or none).
NodeIndex RootSelect(const StmtRecord* stmt) {
  if (!stmt->parseTree) return kNoNode;
  const NodeIndex root = stmt->parseTree->header().root;
  return root != kNoNode && (*stmt->parseTree)[root].kind == NODE_SELECT ? root : kNoNode;
}

// The select-list item of column `number` (1-based), or -1.
NodeIndex SelectItem(const ParseTree& tree, NodeIndex select, int number) {
  int n = 0;
  for (NodeIndex item = tree[select].select.selectList; item != kNoNode;
       item = tree[item].listItem.next)
    if (++n == number) return item;
  return kNoNode;
}

int SelectItemCount(const ParseTree& tree, NodeIndex select) {
  int n = 0;
  for (NodeIndex item = tree[select].select.selectList; item != kNoNode;
       item = tree[item].listItem.next)
    ++n;
  return n;
}

}  // namespace

SQLSMALLINT MapTypeCode(const StmtRecord* stmt, SQLSMALLINT type) {
  const EnvRecord* env = stmt->conn ? stmt->conn->env : nullptr;
  const bool odbc2 = env && env->odbcVersion == 2;
  if (odbc2) {
    if (type == SQL_TYPE_DATE) return SQL_DATE;
    if (type == SQL_TYPE_TIME) return SQL_TIME;
    if (type == SQL_TYPE_TIMESTAMP) return SQL_TIMESTAMP;
  } else {
    if (type == SQL_DATE) return SQL_TYPE_DATE;
    if (type == SQL_TIME) return SQL_TYPE_TIME;
    if (type == SQL_TIMESTAMP) return SQL_TYPE_TIMESTAMP;
  }
  return type;
}

ErrorCode SQLNumResultCols(StmtRecord* stmt, SQLSMALLINT* count) {
  const NodeIndex select = RootSelect(stmt);
  const int n = select == kNoNode ? 0 : SelectItemCount(*stmt->parseTree, select);
  if (count) *count = static_cast<SQLSMALLINT>(n);
  return 0;
}

ErrorCode DescribeResultColumn(const StmtRecord* stmt, int column, ResultColumn* out) {
  if (!stmt->parseTree) return kErrInvalidCursorState;
  const NodeIndex select = RootSelect(stmt);
  if (select == kNoNode) return kErrInvalidColumnId;
  const ParseTree& tree = *stmt->parseTree;
  const NodeIndex item = column <= 0 ? kNoNode : SelectItem(tree, select, column);
  if (item == kNoNode) return kErrInvalidColumnId;
  const NodeIndex expression = tree[item].listItem.expression;
  if (expression == kNoNode) return kErrInternal;
  const Node& e = tree[expression];
  // The data type table holds the ODBC 2 codes of the date and time types.
  out->type = FindSqlType(e.sqlType == SQL_TYPE_DATE        ? SQL_DATE
                          : e.sqlType == SQL_TYPE_TIME      ? SQL_TIME
                          : e.sqlType == SQL_TYPE_TIMESTAMP ? SQL_TIMESTAMP
                                                            : e.sqlType);
  if (!out->type) return kErrIsam;
  out->sqlType = e.sqlType;
  out->precision = e.precision;
  out->scale = e.scale < 0 ? 0 : e.scale;
  out->nullable = out->type->nullable;
  out->name.clear();
  out->baseName.clear();
  out->tableName.clear();
  // A plain column reference describes itself: its name, table and nullability.
  if (e.kind == NODE_COLUMN) {
    out->baseName = tree.text(e.column.name);
    const NodeIndex table = e.column.table;
    const TableRecord* open = table == kNoNode ? nullptr : tree[table].table.openTable;
    if (open) {
      out->tableName = open->name;
      if (e.column.columnIndex < open->columns.size())
        out->nullable = open->columns[e.column.columnIndex].nullable;
    }
  }
  out->name =
      tree[item].listItem.alias != kNoString ? tree.text(tree[item].listItem.alias) : out->baseName;
  return 0;
}

ErrorCode SQLDescribeCol(StmtRecord* stmt, SQLUSMALLINT column, char* name, SQLSMALLINT nameMax,
                         SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                         SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  ResultColumn c;
  if (const ErrorCode rc = DescribeResultColumn(stmt, column, &c)) return rc;
  if (sqlType) *sqlType = MapTypeCode(stmt, c.sqlType);
  if (columnSize) *columnSize = c.precision;
  if (decimalDigits) *decimalDigits = c.scale;
  if (nullable) *nullable = c.nullable;
  return CopyOutShort(name, nameMax, reinterpret_cast<std::uint16_t*>(nameLength), c.name.c_str());
}

}  // namespace rz
