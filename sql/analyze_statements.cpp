// Analysis of the statements other than SELECT: CREATE TABLE (names, types and
// their size arguments), CREATE INDEX (names and key columns), INSERT (the
// column list, filled in when none was given, and the pairing of columns with
// values), and the SET list of UPDATE; and the column lists they share.
#include <cstring>
#include <string>

#include "isam/session.h"
#include "isam/table_record.h"
#include "platform/text.h"
#include "resources/sql_types.h"
#include "sql/analyze_internal.h"

namespace rz::analysis {

namespace {

// Number of comma-separated create parameters of a type ("max length" 1,
// "precision, scale" 2; none 0).
std::uint16_t CreateParameterCount(const SqlTypeInfo& type) {
  if (type.createParams == nullptr || type.createParams[0] == '\0') return 0;
  std::uint16_t count = 1;
  for (const char* p = type.createParams; *p != '\0'; ++p)
    if (*p == ',') ++count;
  return count;
}

// The session's type table is used when one exists, otherwise the built-in kSqlTypes; the count
// comes from the same source, so the search below never indexes past the chosen table.
ErrorCode AnalyzeColumnDefs(const Analysis& a, NodeIndex first) {
  const IsamSession* session = a.tree->header().session;
  const SqlTypeInfo* types = session != nullptr ? session->typeTable : kSqlTypes;
  const int typeCount = session != nullptr ? session->typeCount : kSqlTypeCount;
  for (NodeIndex i = first; i != kNoNode; i = (*a.tree)[i].columnDef.next) {
    // A reference into the tree, so typeIndex is stored on the definition node itself.
    ColumnDefFields& d = (*a.tree)[i].columnDef;
    const char* name = Text(a, d.name);
    // The limit is inclusive: a 63-character column name passes, a 64-character one fails.
    if (std::strlen(name) > kMaxColumnName) return Fail(a, kErrInvalidColumnName, name);
    const char* typeName = Text(a, d.typeName);
    int found = -1;
    // The first case-insensitive match wins, because the loop stops once found is set.
    for (int t = 0; t < typeCount && found < 0; ++t)
      if (CompareNoCase(types[t].typeName, typeName) == 0) found = t;
    if (found < 0) return Fail(a, kErrNoSuchType, typeName);
    // The index is a position in whichever table was chosen above, so it is only meaningful
    // against that same table.
    d.typeIndex = static_cast<std::uint16_t>(found);
    // The written size arguments must match exactly, e.g. a type whose createParams holds
    // "precision,scale" written with one argument fails, and so does one given three.
    if (d.sizeCount != CreateParameterCount(types[found])) return Fail(a, kErrTypeParams, typeName);
  }
  return 0;
}

// A column list for every column of the INSERT's table, in table order.
ErrorCode BuildInsertColumns(const Analysis& a, NodeIndex insert) {
  const NodeIndex table = (*a.tree)[insert].insert.table;
  const TableRecord* record = (*a.tree)[table].table.openTable;
  // Needs AnalyzeTable to have run first, since it is what leaves openTable set on the table node.
  if (record == nullptr) return Fail(a, kErrInternal, "");
  NodeIndex last = kNoNode;
  for (std::size_t c = 0; c < record->columns.size(); ++c) {
    StrOffset name;
    // The name is copied into the tree's string space so the new column node can refer to it by
    // offset.
    if (ErrorCode rc = StoreString(a.tree, record->columns[c].name.c_str(), &name))
      return Fail(a, rc, "");
    NodeIndex column, item;
    // The table's alias offset is the qualifier, so each generated column names this table the way
    // a written qualified column would.
    if (ErrorCode rc = NewColumn(a, (*a.tree)[table].table.alias, name, &column)) return rc;
    if (ErrorCode rc = AllocNode(a.tree, NODE_COLUMN_ITEM, &item)) return Fail(a, rc, "");
    ParseTree& t = *a.tree;
    t[column].column.table = table;
    // The column is bound to its table and position c here, before AnalyzeColumnList analyses it.
    t[column].column.columnIndex = static_cast<std::uint16_t>(c);
    t[item].columnItem.column = column;
    // The first item becomes the INSERT's column list; each later item is chained onto the
    // previous one through last.
    if (last == kNoNode) {
      t[insert].insert.columnList = item;
    } else {
      t[last].columnItem.next = item;
    }
    last = item;
  }
  return 0;
}

}  // namespace

ErrorCode AnalyzeCreateTable(const Analysis& a, NodeIndex node) {
  const char* name = Text(a, (*a.tree)[node].createTable.tableName);
  // Inclusive limit for table names (64 passes), unlike index names below, where 64 characters
  // already fail.
  if (std::strlen(name) > kMaxTableName) return Fail(a, kErrInvalidTableName, name);
  return AnalyzeColumnDefs(a, (*a.tree)[node].createTable.firstColumn);
}

ErrorCode AnalyzeCreateIndex(const Analysis& a, NodeIndex node) {
  const CreateIndexFields f = (*a.tree)[node].createIndex;
  const char* name = Text(a, f.indexName);
  if (std::strlen(name) >= kMaxIndexName) return Fail(a, kErrInvalidIndexName, name);
  if (ErrorCode rc = AnalyzeTable(a, f.table, node)) return rc;
  int keys = 0;
  // Each key expression is analysed with aggregates refused and no scope, the CREATE INDEX node
  // acting as the statement.
  for (NodeIndex i = f.firstKey; i != kNoNode; i = (*a.tree)[i].orderItem.next) {
    if (ErrorCode rc = AnalyzeNode(a, (*a.tree)[i].orderItem.expression, false, kNoNode, node))
      return rc;
    ++keys;
  }
  // Checked only after every key is analysed: 15 keys pass, 16 fail.
  if (keys >= kMaxIndexKeys) return Fail(a, kErrIndexTooManyKeys, "");
  return 0;
}

ErrorCode AnalyzeColumnList(const Analysis& a, NodeIndex first, NodeIndex statement) {
  // All columns are analysed first; the second loop then compares every pair by name,
  // case-insensitively, and reports the earlier of the first duplicate pair found.
  for (NodeIndex i = first; i != kNoNode; i = (*a.tree)[i].columnItem.next) {
    if (ErrorCode rc = AnalyzeNode(a, (*a.tree)[i].columnItem.column, false, kNoNode, statement))
      return rc;
  }
  for (NodeIndex i = first; i != kNoNode; i = (*a.tree)[i].columnItem.next) {
    const char* name = Text(a, (*a.tree)[(*a.tree)[i].columnItem.column].column.name);
    for (NodeIndex j = (*a.tree)[i].columnItem.next; j != kNoNode;
         j = (*a.tree)[j].columnItem.next) {
      if (CompareNoCase(name, Text(a, (*a.tree)[(*a.tree)[j].columnItem.column].column.name)) == 0)
        return Fail(a, kErrColumnTwice, name);
    }
  }
  return 0;
}

ErrorCode AnalyzeSetList(const Analysis& a, NodeIndex first, NodeIndex statement) {
  for (NodeIndex i = first; i != kNoNode; i = (*a.tree)[i].setItem.next) {
    const SetItemFields s = (*a.tree)[i].setItem;
    if (ErrorCode rc = AnalyzeNode(a, s.column, false, kNoNode, statement)) return rc;
    if (ErrorCode rc = AnalyzeNode(a, s.value, false, kNoNode, statement)) return rc;
    // Each pair is typed as an assignment of the value to the column, after both have been
    // analysed.
    if (ErrorCode rc = TypeOperation(a.ctx, a.tree, s.column, s.value, kOpAssign, nullptr))
      return rc;
  }
  return 0;
}

ErrorCode AnalyzeInsert(const Analysis& a, NodeIndex node) {
  // The table is analysed first so that BuildInsertColumns finds its open table record.
  if (ErrorCode rc = AnalyzeTable(a, (*a.tree)[node].insert.table, node)) return rc;
  if ((*a.tree)[node].insert.columnList == kNoNode) {
    if (ErrorCode rc = BuildInsertColumns(a, node)) return rc;
  }
  // Copied after BuildInsertColumns, so f holds the generated column list when none was written.
  const InsertFields f = (*a.tree)[node].insert;
  if (ErrorCode rc = AnalyzeColumnList(a, f.columnList, node)) return rc;
  if (ErrorCode rc = AnalyzeNode(a, f.values, false, kNoNode, node)) return rc;

  // The values are either a SELECT, whose select list supplies them, or a list of value items
  // directly.
  const bool fromQuery = f.values != kNoNode && (*a.tree)[f.values].kind == NODE_SELECT;
  const NodeIndex firstValue = fromQuery ? (*a.tree)[f.values].select.selectList : f.values;
  int columns = 0, values = 0;
  for (NodeIndex i = f.columnList; i != kNoNode; i = (*a.tree)[i].columnItem.next) ++columns;
  for (NodeIndex i = firstValue; i != kNoNode; i = (*a.tree)[i].listItem.next) ++values;
  // Counts are compared before any typing, e.g. three columns with two values fail here.
  if (columns != values) return Fail(a, kErrInsertCount, "");

  NodeIndex column = f.columnList;
  for (NodeIndex v = firstValue; v != kNoNode; v = (*a.tree)[v].listItem.next) {
    const NodeIndex value = (*a.tree)[v].listItem.expression;
    // Written VALUES must be simple values, NULL allowed; items of a SELECT are not restricted.
    if (!fromQuery && !IsSimpleValue((*a.tree)[value], true)) return Fail(a, kErrInsertValue, "");
    // The column list is walked in step with the values; the equal counts keep it from running
    // out.
    const NodeIndex target = (*a.tree)[column].columnItem.column;
    if (ErrorCode rc = TypeOperation(a.ctx, a.tree, target, value, kOpAssign, nullptr)) return rc;
    column = (*a.tree)[column].columnItem.next;
  }
  return 0;
}

}  // namespace rz::analysis
