// Statement rules: SELECT with the outer-join second pass, INSERT, DELETE,
// UPDATE, CREATE TABLE / INDEX and DROP TABLE / INDEX.
#include "sql/parser_internal.h"

namespace rz {

// The saved mark is the position a second pass restarts from. The first pass below may set the
// state flags that are tested after it.
ErrorCode Parser::SelectStatement(NodeIndex* out) {
  // Outer-join rewriting is active whenever the context's optimizeOuterJoins setting is 1 or more.
  ojActive_ = ctx_->optimizeOuterJoins >= 1;
  const Mark afterSelect = Save();
  if (ErrorCode rc = QueryWithOrder(out)) return rc;
  ParserState& st = State();
  // A second pass runs only when rewriting is active, nothing blocked it, and the first pass saw
  // both an outer-join escape and an ORDER BY. Otherwise the first tree is the result.
  if (ojActive_ && !st.OjBlocked && st.OjEscapeSeen && st.OrderBySeen) {
    // Second pass over the (possibly rewritten) text into the same tree; the
    // first pass's nodes stay allocated but unreachable, and parameters are
    // numbered from 1 again.
    st.OjSecondPass = 1;
    Restore(afterSelect);
    // The parameter chain and count are cleared so that the second pass links and counts its
    // parameters afresh instead of appending them after the first pass's.
    tree_->header().firstParameter = kNoNode;
    lastParameter_ = kNoNode;
    parameterCount_ = 0;
    if (ErrorCode rc = QueryWithOrder(out)) return rc;
  }
  return 0;
}

// Reads one or more comma-separated values into a chain of list items and sets *first to the head.
// If a later value fails, *first may already point at a partial chain.
ErrorCode Parser::ValueList(NodeIndex* first) {
  NodeIndex last = kNoNode;
  do {
    NodeIndex value = kNoNode;
    // The NULL keyword is tried before Expression, so it becomes a NODE_NULL value.
    if (TryKeyword("NULL")) {
      if (ErrorCode rc = New(NODE_NULL, &value)) return rc;
    } else if (ErrorCode rc = Expression(&value)) {
      return rc;
    }
    NodeIndex item;
    if (ErrorCode rc = New(NODE_LIST_ITEM, &item)) return rc;
    N(item).listItem.expression = value;
    // The first item becomes the head and each later one is linked from the previous item, so the
    // chain keeps source order.
    if (last == kNoNode) {
      *first = item;
    } else {
      N(last).listItem.next = item;
    }
    last = item;
  } while (TrySymbol(","));
  return 0;
}

// Parses INSERT INTO table, an optional column list, then VALUES (...) or a SELECT query. The
// statement kind is recorded in the context before any parsing, so it is set even when parsing
// fails.
ErrorCode Parser::Insert(NodeIndex* out) {
  ctx_->statementKind = NODE_INSERT;
  NodeIndex ins;
  if (ErrorCode rc = New(NODE_INSERT, &ins)) return rc;
  StrOffset name;
  if (ErrorCode rc = Keyword("INTO")) return rc;
  if (ErrorCode rc = Name(&name)) return rc;
  NodeIndex table;
  if (ErrorCode rc = NewTable(name, kNoString, &table)) return rc;
  N(ins).insert.table = table;

  // The column list is optional. When present it holds at least one name, each wrapped as an
  // unqualified column reference inside a column item.
  if (TrySymbol("(")) {
    NodeIndex last = kNoNode;
    do {
      StrOffset column;
      NodeIndex ref, item;
      if (ErrorCode rc = Name(&column)) return rc;
      if (ErrorCode rc = NewColumn(kNoString, column, &ref)) return rc;
      if (ErrorCode rc = New(NODE_COLUMN_ITEM, &item)) return rc;
      N(item).columnItem.column = ref;
      if (last == kNoNode) {
        N(ins).insert.columnList = item;
      } else {
        N(last).columnItem.next = item;
      }
      last = item;
    } while (TrySymbol(","));
    if (ErrorCode rc = Symbol(")")) return rc;
  }

  NodeIndex values = kNoNode;
  // Without VALUES, the SELECT keyword is required and consumed here and Query parses the rest. So
  // insert.values holds either a value chain or a query node.
  if (TryKeyword("VALUES")) {
    if (ErrorCode rc = Symbol("(")) return rc;
    if (ErrorCode rc = ValueList(&values)) return rc;
    if (ErrorCode rc = Symbol(")")) return rc;
  } else {
    if (ErrorCode rc = Keyword("SELECT")) return rc;
    if (ErrorCode rc = Query(&values)) return rc;
  }
  N(ins).insert.values = values;
  *out = ins;
  return 0;
}

// Parses DELETE FROM table with an optional WHERE condition stored in deleteStmt.where.
ErrorCode Parser::Delete(NodeIndex* out) {
  ctx_->statementKind = NODE_DELETE;
  NodeIndex del, table;
  StrOffset name;
  if (ErrorCode rc = New(NODE_DELETE, &del)) return rc;
  if (ErrorCode rc = Keyword("FROM")) return rc;
  if (ErrorCode rc = Name(&name)) return rc;
  if (ErrorCode rc = NewTable(name, kNoString, &table)) return rc;
  N(del).deleteStmt.table = table;
  if (TryKeyword("WHERE")) {
    NodeIndex where;
    if (ErrorCode rc = Condition(&where)) return rc;
    N(del).deleteStmt.where = where;
  }
  *out = del;
  return 0;
}

// Parses UPDATE table SET column = value, ... with an optional WHERE. The set list always has at
// least one item, chained through setItem.next.
ErrorCode Parser::Update(NodeIndex* out) {
  ctx_->statementKind = NODE_UPDATE;
  NodeIndex upd, table;
  StrOffset name;
  if (ErrorCode rc = New(NODE_UPDATE, &upd)) return rc;
  if (ErrorCode rc = Name(&name)) return rc;
  if (ErrorCode rc = NewTable(name, kNoString, &table)) return rc;
  N(upd).update.table = table;
  if (ErrorCode rc = Keyword("SET")) return rc;
  NodeIndex last = kNoNode;
  do {
    StrOffset column;
    NodeIndex ref, value, item;
    if (ErrorCode rc = Name(&column)) return rc;
    if (ErrorCode rc = NewColumn(kNoString, column, &ref)) return rc;
    if (ErrorCode rc = Symbol("=")) return rc;
    // As in ValueList, NULL is recognised as a keyword before an expression is tried.
    if (TryKeyword("NULL")) {
      if (ErrorCode rc = New(NODE_NULL, &value)) return rc;
    } else if (ErrorCode rc = Expression(&value)) {
      return rc;
    }
    if (ErrorCode rc = New(NODE_SET_ITEM, &item)) return rc;
    N(item).setItem.column = ref;
    N(item).setItem.value = value;
    if (last == kNoNode) {
      N(upd).update.setList = item;
    } else {
      N(last).setItem.next = item;
    }
    last = item;
  } while (TrySymbol(","));
  if (TryKeyword("WHERE")) {
    NodeIndex where;
    if (ErrorCode rc = Condition(&where)) return rc;
    N(upd).update.where = where;
  }
  *out = upd;
  return 0;
}

// The keyword after CREATE picks the rule. UNIQUE must be followed by INDEX and gives CreateIndex
// a unique flag of 1; plain INDEX gives 0.
ErrorCode Parser::Create(NodeIndex* out) {
  // A failed keyword read is reported as an expected TABLE, and so is any word other than TABLE,
  // INDEX or UNIQUE.
  if (Keyword(nullptr) != 0) return Fail(kErrExpectedToken, "TABLE");
  if (TokenIs("TABLE")) return CreateTable(out);
  if (TokenIs("INDEX")) return CreateIndex(0, out);
  if (TokenIs("UNIQUE")) {
    if (!TryKeyword("INDEX")) return Fail(kErrExpectedToken, "UNIQUE");
    return CreateIndex(1, out);
  }
  return Fail(kErrExpectedToken, "TABLE");
}

// Reads a column name, a type name and up to two sizes in parentheses. sizeCount tells how many
// sizes were given: DECIMAL(8,2) gives count 2, size1 8, size2 2, while CHAR(10) gives count 1,
// size1 10, size2 0.
ErrorCode Parser::ColumnDef(NodeIndex* out) {
  StrOffset name, type;
  if (ErrorCode rc = Name(&name)) return rc;
  if (ErrorCode rc = Name(&type)) return rc;
  std::uint16_t count = 0;
  std::uint32_t sizes[2] = {0, 0};
  if (TrySymbol("(")) {
    if (ErrorCode rc = Unsigned(&sizes[0])) return rc;
    count = 1;
    if (TrySymbol(",")) {
      if (ErrorCode rc = Unsigned(&sizes[1])) return rc;
      count = 2;
    }
    if (ErrorCode rc = Symbol(")")) return rc;
  }
  // The node is allocated only after the whole definition has been read, so a syntax error inside
  // it allocates no column node.
  if (ErrorCode rc = New(NODE_COLUMN_DEF, out)) return rc;
  ColumnDefFields& def = N(*out).columnDef;
  def.name = name;
  def.typeName = type;
  def.sizeCount = count;
  def.size1 = sizes[0];
  def.size2 = sizes[1];
  return 0;
}

// Parses CREATE TABLE name (definition, ...) with at least one column definition, chained through
// columnDef.next in source order.
ErrorCode Parser::CreateTable(NodeIndex* out) {
  NodeIndex create;
  StrOffset name;
  if (ErrorCode rc = New(NODE_CREATE_TABLE, &create)) return rc;
  if (ErrorCode rc = Name(&name)) return rc;
  N(create).createTable.tableName = name;
  if (ErrorCode rc = Symbol("(")) return rc;
  NodeIndex last = kNoNode;
  do {
    NodeIndex def;
    if (ErrorCode rc = ColumnDef(&def)) return rc;
    if (last == kNoNode) {
      N(create).createTable.firstColumn = def;
    } else {
      N(last).columnDef.next = def;
    }
    last = def;
  } while (TrySymbol(","));
  if (ErrorCode rc = Symbol(")")) return rc;
  *out = create;
  return 0;
}

// The index keys are built as order items that hold unqualified column references. DESC sets
// descending, and ASC is accepted but leaves the item as it was created.
ErrorCode Parser::CreateIndex(std::uint32_t unique, NodeIndex* out) {
  NodeIndex create, table;
  StrOffset index, name;
  if (ErrorCode rc = New(NODE_CREATE_INDEX, &create)) return rc;
  if (ErrorCode rc = Name(&index)) return rc;
  if (ErrorCode rc = Keyword("ON")) return rc;
  if (ErrorCode rc = Name(&name)) return rc;
  if (ErrorCode rc = NewTable(name, kNoString, &table)) return rc;
  N(create).createIndex.indexName = index;
  N(create).createIndex.table = table;
  N(create).createIndex.unique = unique;
  if (ErrorCode rc = Symbol("(")) return rc;
  NodeIndex last = kNoNode;
  do {
    StrOffset column;
    NodeIndex ref, key;
    if (ErrorCode rc = Name(&column)) return rc;
    if (ErrorCode rc = NewColumn(kNoString, column, &ref)) return rc;
    if (ErrorCode rc = New(NODE_ORDER_ITEM, &key)) return rc;
    N(key).orderItem.expression = ref;
    if (TryKeyword("DESC")) {
      N(key).orderItem.descending = 1;
    } else {
      (void)TryKeyword("ASC");
    }
    if (last == kNoNode) {
      N(create).createIndex.firstKey = key;
    } else {
      N(last).orderItem.next = key;
    }
    last = key;
  } while (TrySymbol(","));
  if (ErrorCode rc = Symbol(")")) return rc;
  *out = create;
  return 0;
}

// DROP TABLE and DROP INDEX share one path: the kind word selects both the node type and the field
// that receives the name. Any other word is reported as an expected TABLE.
ErrorCode Parser::Drop(NodeIndex* out) {
  if (Keyword(nullptr) != 0) return Fail(kErrExpectedToken, "TABLE");
  const bool index = TokenIs("INDEX");
  if (!index && !TokenIs("TABLE")) return Fail(kErrExpectedToken, "TABLE");
  StrOffset name;
  if (ErrorCode rc = Name(&name)) return rc;
  if (ErrorCode rc = New(index ? NODE_DROP_INDEX : NODE_DROP_TABLE, out)) return rc;
  if (index) {
    N(*out).dropIndex.indexName = name;
  } else {
    N(*out).dropTable.tableName = name;
  }
  return 0;
}

}  // namespace rz
