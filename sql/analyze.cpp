// The walk of semantic analysis: the entry for a whole statement, the dispatch
// of AnalyzeNode by node kind, the types of literals, and the helpers the other
// analysis files share.
#include <sqlext.h>

#include <cstring>

#include "isam/session.h"
#include "platform/text.h"
#include "sql/analyze_internal.h"

namespace rz {

namespace analysis {

// Copies the message argument into ctx->errorArg, cut to fit its size, and returns the code
// unchanged so callers can return Fail(...) directly.
ErrorCode Fail(const Analysis& a, ErrorCode code, const char* arg) {
  CopyText(a.ctx->errorArg, sizeof a.ctx->errorArg, arg);
  return code;
}

ErrorCode Reserve(const Analysis& a, std::uint32_t size, StrOffset* offset) {
  // Allocation failures carry an empty message argument.
  if (ErrorCode rc = AllocString(a.tree, size, offset)) return Fail(a, rc, "");
  // The space is zeroed, so a new buffer starts as an empty text.
  std::memset(a.tree->text(*offset), 0, size);
  return 0;
}

std::int16_t DateTypeCode(const ParseContext* ctx, std::int16_t sqlType) {
  // Below version 3 the ODBC 2.x date, time and timestamp codes are used, else the 3.x SQL_TYPE_
  // codes; e.g. SQL_TYPE_DATE under version 2 becomes SQL_DATE. Every other code passes through.
  const bool odbc2 = ctx->odbcVersion < 3;
  switch (sqlType) {
    case SQL_DATE:
    case SQL_TYPE_DATE:
      return odbc2 ? SQL_DATE : SQL_TYPE_DATE;
    case SQL_TIME:
    case SQL_TYPE_TIME:
      return odbc2 ? SQL_TIME : SQL_TYPE_TIME;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
      return odbc2 ? SQL_TIMESTAMP : SQL_TYPE_TIMESTAMP;
    default:
      return sqlType;
  }
}

ErrorCode ColumnType(const ParseContext* ctx, const ColumnDescriptor& column, ValueType* type) {
  // A negative column size counts as 0 for the types that take their length from the column.
  const auto length = static_cast<std::uint32_t>(column.columnSize < 0 ? 0 : column.columnSize);
  switch (column.sqlType) {
    // Each initializer is class, SQL type, precision and scale: the SQL type is left 0 and filled
    // in after the switch, and a scale of -1 marks a type without one.
    case SQL_BIT:
      *type = {kClassInteger, 0, 1, 0};
      break;
    case SQL_TINYINT:
      *type = {kClassInteger, 0, 3, 0};
      break;
    case SQL_BIGINT:
      *type = {kClassNumeric, 0, length, 0};
      break;
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
    case SQL_BINARY:
      *type = {kClassBinary, 0, length, -1};
      break;
    case SQL_LONGVARCHAR:
    case SQL_CHAR:
    case SQL_VARCHAR:
      *type = {kClassChar, 0, length, -1};
      break;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      *type = {kClassNumeric, 0, length, column.decimals};
      break;
    case SQL_INTEGER:
      *type = {kClassInteger, 0, 10, 0};
      break;
    case SQL_SMALLINT:
      *type = {kClassInteger, 0, 5, 0};
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      *type = {kClassDouble, 0, 15, -1};
      break;
    case SQL_REAL:
      *type = {kClassDouble, 0, 7, -1};
      break;
    case SQL_DATE:
    case SQL_TYPE_DATE:
      *type = {kClassDate, 0, 10, -1};
      break;
    case SQL_TIME:
    case SQL_TYPE_TIME:
      *type = {kClassTime, 0, 8, -1};
      break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
      *type = {kClassTimestamp, 0, 23, 3};
      break;
    default:
      // Any other SQL type cannot be typed; AnalyzeColumn reports it with the column's name.
      return kErrNotSupported;
  }
  // The column keeps its own SQL type; only date and time codes are mapped to the ODBC version in
  // use.
  type->sqlType = DateTypeCode(ctx, column.sqlType);
  return 0;
}

const char* Text(const Analysis& a, StrOffset s) {
  // An absent string reads as empty, so message and comparison code need no null check.
  return s == kNoString ? "" : a.tree->text(s);
}

// Builds an unresolved column from a qualifier and a name only; AnalyzeOrderList uses it to
// replace an ordinal and then analyses it.
ErrorCode NewColumn(const Analysis& a, StrOffset qualifier, StrOffset name, NodeIndex* column) {
  if (ErrorCode rc = AllocNode(a.tree, NODE_COLUMN, column)) return Fail(a, rc, "");
  ColumnFields& c = (*a.tree)[*column].column;
  c.qualifier = qualifier;
  c.name = name;
  return 0;
}

// Columns, expressions and subqueries are never simple values; NULL counts only when the caller
// allows it.
bool IsSimpleValue(const Node& n, bool nullAllowed) {
  switch (n.kind) {
    case NODE_STRING:
    case NODE_NUMBER:
    case NODE_PARAMETER:
    case NODE_USER:
    case NODE_DATE:
    case NODE_TIME:
    case NODE_TIMESTAMP:
      return true;
    case NODE_NULL:
      return nullAllowed;
    default:
      return false;
  }
}

namespace {

// Literals, parameters, NULL and USER: their types (parameters and NULL stay
// untyped until an operator types them).
void TypeLiteral(const Analysis& a, NodeIndex node) {
  ParseTree& t = *a.tree;
  Node& n = t[node];
  switch (n.kind) {
    // A string's precision is its length, e.g. 'abc' gives a VARCHAR of 3.
    case NODE_STRING:
      SetType(a.tree, node,
              {kClassChar, SQL_VARCHAR,
               static_cast<std::uint32_t>(std::strlen(Text(a, n.string.content))), -1});
      break;
    case NODE_NUMBER:
      // A number that already has a class keeps it; otherwise it is typed as a double of precision
      // 15.
      if (n.valueClass == kClassUnknown) SetType(a.tree, node, {kClassDouble, SQL_DOUBLE, 15, -1});
      break;
    case NODE_PARAMETER:
    case NODE_NULL:
      SetType(a.tree, node, {kClassUnknown, 0, 0, -1});
      break;
    case NODE_USER: {
      const IsamSession* session = t.header().session;
      // USER is as long as the session's user id, or 0 when the tree has no session.
      const auto length =
          static_cast<std::uint32_t>(session == nullptr ? 0 : std::strlen(session->userId));
      SetType(a.tree, node, {kClassChar, SQL_VARCHAR, length, -1});
      break;
    }
    case NODE_DATE:
      // Date, time and timestamp literals get the codes of the ODBC version in use and the same
      // precisions ColumnType gives such columns.
      SetType(a.tree, node, {kClassDate, DateTypeCode(a.ctx, SQL_DATE), 10, -1});
      break;
    case NODE_TIME:
      SetType(a.tree, node, {kClassTime, DateTypeCode(a.ctx, SQL_TIME), 8, -1});
      break;
    case NODE_TIMESTAMP:
      SetType(a.tree, node, {kClassTimestamp, DateTypeCode(a.ctx, SQL_TIMESTAMP), 23, 3});
      break;
    default:
      break;
  }
}

// Every element of a select-list or GROUP BY chain.
ErrorCode AnalyzeElements(const Analysis& a, NodeIndex first, bool aggregates, NodeIndex scope,
                          NodeIndex statement) {
  // NextInList follows the chain for list items and group items alike; a list item holds its
  // expression, a group item its column.
  for (NodeIndex i = first; i != kNoNode; i = NextInList((*a.tree)[i])) {
    const Node& n = (*a.tree)[i];
    const NodeIndex element = n.kind == NODE_LIST_ITEM ? n.listItem.expression : n.groupItem.column;
    if (element == kNoNode) return Fail(a, kErrInternal, "");  // an unexpanded table.*
    if (ErrorCode rc = AnalyzeNode(a, element, aggregates, scope, statement)) return rc;
  }
  return 0;
}

}  // namespace

}  // namespace analysis

using namespace analysis;

ErrorCode AnalyzeStatement(ParseContext* ctx, StorageContext* storage, ParseTree* tree) {
  // Cleared first, so a success leaves no stale message argument.
  ctx->errorArg[0] = '\0';
  if (tree == nullptr || tree->header().root == kNoNode) return kErrInternal;
  const Analysis a{ctx, storage, tree};
  // Node 0 is the root node, which leads to the header's root statement with no scope or enclosing
  // statement.
  return AnalyzeNode(a, 0, false, kNoNode, kNoNode);
}

ErrorCode AnalyzeNode(const Analysis& a, NodeIndex node, bool aggregates, NodeIndex scope,
                      NodeIndex statement) {
  if (node == kNoNode) return 0;
  ParseTree& t = *a.tree;
  switch (t[node].kind) {
    case NODE_ROOT:
      return AnalyzeNode(a, t.header().root, false, kNoNode, kNoNode);
    case NODE_CREATE_TABLE:
      return AnalyzeCreateTable(a, node);
    case NODE_DROP_TABLE: {
      const char* name = Text(a, t[node].dropTable.tableName);
      // A table name longer than kMaxTableName fails, while an index name below must be shorter
      // than kMaxIndexName.
      if (std::strlen(name) > kMaxTableName) return Fail(a, kErrInvalidTableName, name);
      return 0;
    }
    case NODE_CREATE_INDEX:
      return AnalyzeCreateIndex(a, node);
    case NODE_DROP_INDEX: {
      const char* name = Text(a, t[node].dropIndex.indexName);
      if (std::strlen(name) >= kMaxIndexName) return Fail(a, kErrInvalidIndexName, name);
      return 0;
    }
    case NODE_SELECT:
      return AnalyzeSelect(a, node, statement);
    case NODE_INSERT:
      return AnalyzeInsert(a, node);
    case NODE_DELETE: {
      const DeleteFields d = t[node].deleteStmt;
      // The table is opened before WHERE so that WHERE columns resolve against it; WHERE never
      // allows aggregates.
      if (ErrorCode rc = AnalyzeTable(a, d.table, node)) return rc;
      return AnalyzeNode(a, d.where, false, kNoNode, node);
    }
    case NODE_UPDATE: {
      const UpdateFields u = t[node].update;
      if (ErrorCode rc = AnalyzeTable(a, u.table, node)) return rc;
      // The SET list is analysed before WHERE, and both see the UPDATE as their statement.
      if (ErrorCode rc = AnalyzeSetList(a, u.setList, node)) return rc;
      return AnalyzeNode(a, u.where, false, kNoNode, node);
    }
    case NODE_PASSTHROUGH:
      // A passthrough node is rejected with the list of statements that are accepted.
      return Fail(a, kErrExpectedToken, "CREATE, DROP, SELECT, INSERT, UPDATE, or DELETE");
    case NODE_FROM_ITEM:
      return AnalyzeFromList(a, node, statement);
    case NODE_LIST_ITEM:
    case NODE_GROUP_ITEM:
      // A list or group item heads a chain that is analysed element by element.
      return AnalyzeElements(a, node, aggregates, scope, statement);
    case NODE_COLUMN_ITEM:
      return AnalyzeColumnList(a, node, statement);
    case NODE_ORDER_ITEM:
      return AnalyzeOrderList(a, node, aggregates, statement);
    case NODE_SET_ITEM:
      return AnalyzeSetList(a, node, statement);
    case NODE_BOOLEAN: {
      const BooleanFields b = t[node].boolean;
      if (ErrorCode rc = AnalyzeNode(a, b.left, aggregates, scope, statement)) return rc;
      if (ErrorCode rc = AnalyzeNode(a, b.right, aggregates, scope, statement)) return rc;
      // AND, OR and NOT are typed as SQL_BIT integers of precision 1 once their operands pass.
      SetType(a.tree, node, {kClassInteger, SQL_BIT, 1, 0});
      return 0;
    }
    case NODE_PREDICATE:
      return AnalyzePredicate(a, node, aggregates, scope, statement);
    case NODE_ARITHMETIC:
      return AnalyzeArithmetic(a, node, aggregates, scope, statement);
    case NODE_AGGREGATE:
      return AnalyzeAggregate(a, node, aggregates, scope, statement);
    case NODE_TABLE:
      return AnalyzeTable(a, node, statement);
    case NODE_COLUMN:
      return AnalyzeColumn(a, node, aggregates, scope, statement);
    case NODE_SCALAR_FUNCTION:
      return AnalyzeScalarFunction(a, node, aggregates, scope, statement);
    case NODE_STRING:
    case NODE_NUMBER:
    case NODE_PARAMETER:
    case NODE_USER:
    case NODE_NULL:
    case NODE_DATE:
    case NODE_TIME:
    case NODE_TIMESTAMP:
      TypeLiteral(a, node);
      return 0;
    default:
      // Any other node kind means the tree is inconsistent.
      return Fail(a, kErrInternal, "");
  }
}

}  // namespace rz
