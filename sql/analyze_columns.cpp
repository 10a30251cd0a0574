// Tables and columns: opening the tables a statement names, the FROM list with
// its aliases and ON conditions, resolving a column reference (within the
// tables an ON condition sees, or outward through the enclosing statements, so
// that a subquery sees the columns of the queries around it), grouping columns,
// value buffers, and the ordinals of ORDER BY.
#include <sqlext.h>

#include <cmath>
#include <cstring>
#include <string>

#include "isam/table_record.h"
#include "platform/text.h"
#include "sql/analyze_internal.h"

namespace rz::analysis {

namespace {

// The index of the column of `table` that `column` names, or -1. A qualifier
// must equal the table's alias.
int FindInTable(const Analysis& a, NodeIndex column, NodeIndex table) {
  const ParseTree& t = *a.tree;
  const ColumnFields& c = t[column].column;
  const TableFields& tf = t[table].table;
  if (tf.openTable == nullptr) return -1;
  if (c.qualifier != kNoString && CompareNoCase(Text(a, c.qualifier), Text(a, tf.alias)) != 0)
    return -1;
  const char* name = Text(a, c.name);
  const auto& columns = tf.openTable->columns;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (CompareNoCase(columns[i].name.c_str(), name) == 0) return static_cast<int>(i);
  return -1;
}

// The column as written, for messages: "q.name" or "name".
std::string Written(const Analysis& a, NodeIndex column) {
  const ColumnFields& c = (*a.tree)[column].column;
  std::string s;
  if (c.qualifier != kNoString) s = std::string(Text(a, c.qualifier)) + ".";
  return s + Text(a, c.name);
}

// One match found while searching: the table and the column index.
struct Match {
  NodeIndex table = kNoNode;
  int index = -1;
};

// Tries a table; a second match of the same reference is 1037.
ErrorCode TryTable(const Analysis& a, NodeIndex column, NodeIndex table, Match* match) {
  const int index = FindInTable(a, column, table);
  if (index < 0) return 0;
  if (match->table != kNoNode) return Fail(a, kErrAmbiguousColumn, Written(a, column).c_str());
  *match = {table, index};
  return 0;
}

// Inside an ON condition: the scope's FROM item and the joined tables that follow it.
ErrorCode SearchScope(const Analysis& a, NodeIndex column, NodeIndex scope, Match* match) {
  const ParseTree& t = *a.tree;
  for (NodeIndex item = scope; item != kNoNode;) {
    if (ErrorCode rc = TryTable(a, column, t[item].fromItem.table, match)) return rc;
    const NodeIndex next = t[item].fromItem.next;
    if (next == kNoNode) break;
    const TableFields& following = t[t[next].fromItem.table].table;
    if (following.leftSide == kNoNode && following.onCondition == kNoNode) break;
    item = next;
  }
  return 0;
}

// Outward from the enclosing statement: a SELECT's FROM tables, then its outer
// statement's; the table of an UPDATE, DELETE or CREATE INDEX; the table of an
// INSERT only when the INSERT itself encloses the reference.
ErrorCode SearchOutward(const Analysis& a, NodeIndex column, NodeIndex statement, Match* match) {
  const ParseTree& t = *a.tree;
  const bool qualified = t[column].column.qualifier != kNoString;
  for (NodeIndex s = statement; s != kNoNode && match->table == kNoNode;) {
    const Node& st = t[s];
    switch (st.kind) {
      case NODE_SELECT:
        for (NodeIndex item = st.select.fromList; item != kNoNode; item = t[item].fromItem.next) {
          if (ErrorCode rc = TryTable(a, column, t[item].fromItem.table, match)) return rc;
          if (qualified && match->table != kNoNode) break;
        }
        s = st.select.outerStatement;
        break;
      case NODE_INSERT:
        if (s == statement) {
          if (ErrorCode rc = TryTable(a, column, st.insert.table, match)) return rc;
        }
        s = kNoNode;
        break;
      case NODE_DELETE:
        if (ErrorCode rc = TryTable(a, column, st.deleteStmt.table, match)) return rc;
        s = kNoNode;
        break;
      case NODE_UPDATE:
        if (ErrorCode rc = TryTable(a, column, st.update.table, match)) return rc;
        s = kNoNode;
        break;
      case NODE_CREATE_INDEX:
        if (ErrorCode rc = TryTable(a, column, st.createIndex.table, match)) return rc;
        s = kNoNode;
        break;
      default:
        s = kNoNode;
        break;
    }
  }
  return 0;
}

// In the select list, ORDER BY or HAVING of a grouping SELECT a column must be
// one of the GROUP BY columns; it takes that column's place in the work record.
ErrorCode MatchGroupingColumn(const Analysis& a, NodeIndex column, NodeIndex statement) {
  ParseTree& t = *a.tree;
  const char* name = Text(a, t[column].column.name);
  if (statement == kNoNode || t[statement].kind != NODE_SELECT)
    return Fail(a, kErrColumnNotFound, name);
  const char* qualifier = Text(a, t[column].column.qualifier);
  for (NodeIndex g = t[statement].select.groupBy; g != kNoNode; g = t[g].groupItem.next) {
    const ColumnFields& group = t[t[g].groupItem.column].column;
    if (CompareNoCase(Text(a, group.name), name) == 0 &&
        CompareNoCase(Text(a, group.qualifier), qualifier) == 0) {
      ColumnFields& c = t[column].column;
      c.grouping = 1;
      c.groupOffset = group.groupOffset;
      c.groupLength = group.groupLength;
      return 0;
    }
  }
  return Fail(a, kErrColumnNotFound, name);
}

// Value buffer of a column by its class.
ErrorCode ReserveValueBuffer(const Analysis& a, NodeIndex column) {
  const Node& n = (*a.tree)[column];
  std::uint32_t size = 0;
  switch (n.valueClass) {
    case kClassBinary:
      size = n.precision + 4 > 259 ? 259 : n.precision + 4;
      break;
    case kClassChar:
      size = n.precision + 1 > 32767 ? 32767 : n.precision + 1;
      break;
    case kClassNumeric:
      size = n.precision + 3;
      break;
    default:
      return 0;
  }
  StrOffset buffer;
  if (ErrorCode rc = Reserve(a, size, &buffer)) return rc;
  (*a.tree)[column].column.valueBuffer = buffer;
  return 0;
}

}  // namespace

ErrorCode AnalyzeTable(const Analysis& a, NodeIndex node, NodeIndex statement) {
  ParseTree& t = *a.tree;
  const std::string name = Text(a, t[node].table.name);
  if (name.size() > kMaxTableName) return Fail(a, kErrInvalidTableName, name.c_str());
  if (t[node].table.openTable == nullptr) {
    IsamSession* session = t.header().session;
    if (session == nullptr || a.storage == nullptr) return Fail(a, kErrInternal, name.c_str());
    // The flag says how the statement reads; the storage layer decides on the
    // session's own read-only setting.
    const int readOnly = statement != kNoNode && t[statement].kind == NODE_SELECT &&
                         a.ctx->concurrency == SQL_CONCUR_READ_ONLY;
    TableRecord* record = nullptr;
    if (ErrorCode rc = ISAMOpenTable(a.storage, session, name.c_str(), readOnly, &record))
      return Fail(a, rc, name.c_str());
    t[node].table.openTable = record;
  }
  if (t[node].table.alias == kNoString) t[node].table.alias = t[node].table.name;
  return 0;
}

ErrorCode AnalyzeFromList(const Analysis& a, NodeIndex first, NodeIndex statement) {
  // Open every table first; then, from the last item back to the first, check
  // that the alias is not used again further on and analyse the ON condition.
  int count = 0;
  for (NodeIndex i = first; i != kNoNode; i = (*a.tree)[i].fromItem.next) {
    if (ErrorCode rc = AnalyzeTable(a, (*a.tree)[i].fromItem.table, statement)) return rc;
    ++count;
  }
  for (int k = count - 1; k >= 0; --k) {
    NodeIndex item = first;
    for (int step = 0; step < k; ++step) item = (*a.tree)[item].fromItem.next;
    const NodeIndex table = (*a.tree)[item].fromItem.table;
    const char* alias = Text(a, (*a.tree)[table].table.alias);
    for (NodeIndex j = (*a.tree)[item].fromItem.next; j != kNoNode;
         j = (*a.tree)[j].fromItem.next) {
      if (CompareNoCase(alias, Text(a, (*a.tree)[(*a.tree)[j].fromItem.table].table.alias)) == 0)
        return Fail(a, kErrAliasTwice, alias);
    }
    const TableFields tf = (*a.tree)[table].table;
    if (tf.onCondition != kNoNode) {
      if (ErrorCode rc = AnalyzeNode(a, tf.onCondition, false, tf.leftSide, statement)) return rc;
    }
  }
  return 0;
}

ErrorCode AnalyzeColumn(const Analysis& a, NodeIndex node, bool aggregates, NodeIndex scope,
                        NodeIndex statement) {
  ParseTree& t = *a.tree;
  t[node].column.statement = statement;
  Match match;
  if (scope != kNoNode) {
    if (ErrorCode rc = SearchScope(a, node, scope, &match)) return rc;
  } else if (ErrorCode rc = SearchOutward(a, node, statement, &match)) {
    return rc;
  }
  if (match.table == kNoNode) return Fail(a, kErrColumnNotFound, Written(a, node).c_str());

  const TableRecord* record = t[match.table].table.openTable;
  ValueType type;
  if (ErrorCode rc =
          ColumnType(a.ctx, record->columns[static_cast<std::size_t>(match.index)], &type))
    return Fail(a, rc, Text(a, t[node].column.name));
  SetType(a.tree, node, type);
  ColumnFields& c = t[node].column;
  c.table = match.table;
  c.columnIndex = static_cast<std::uint16_t>(match.index);
  if (c.qualifier == kNoString) c.qualifier = t[match.table].table.alias;

  if (aggregates) {
    if (ErrorCode rc = MatchGroupingColumn(a, node, statement)) return rc;
  }
  return ReserveValueBuffer(a, node);
}

ErrorCode AnalyzeOrderList(const Analysis& a, NodeIndex first, bool aggregates,
                           NodeIndex statement) {
  for (NodeIndex i = first; i != kNoNode; i = (*a.tree)[i].orderItem.next) {
    const NodeIndex expression = (*a.tree)[i].orderItem.expression;
    if ((*a.tree)[expression].kind == NODE_NUMBER) {
      // An ordinal names a select-list element by its 1-based position.
      if (statement == kNoNode || (*a.tree)[statement].kind != NODE_SELECT)
        return Fail(a, kErrInternal, "");
      const double position = std::trunc((*a.tree)[expression].number.value);
      NodeIndex item = (*a.tree)[statement].select.selectList;
      for (double k = 1; item != kNoNode && k < position; ++k) item = (*a.tree)[item].listItem.next;
      if (position < 1 || item == kNoNode) return Fail(a, kErrOrderByOrdinal, "");
      const NodeIndex selected = (*a.tree)[item].listItem.expression;
      if (selected == kNoNode || (*a.tree)[selected].kind != NODE_COLUMN)
        return Fail(a, kErrOrderByExpression, "");
      const ColumnFields source = (*a.tree)[selected].column;
      NodeIndex column;
      if (ErrorCode rc = NewColumn(a, source.qualifier, source.name, &column)) return rc;
      (*a.tree)[i].orderItem.expression = column;
    }
    if (ErrorCode rc =
            AnalyzeNode(a, (*a.tree)[i].orderItem.expression, aggregates, kNoNode, statement))
      return rc;
  }
  return 0;
}

}  // namespace rz::analysis
