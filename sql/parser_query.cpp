// Query rules: the SELECT body with TOP, DISTINCT, the select list, FROM with
// its outer-join escapes, WHERE, GROUP BY and HAVING, and the ORDER BY list of
// the outermost query.
#include <cstring>

#include "sql/outer_join_rewrite.h"
#include "sql/parser_internal.h"

namespace rz {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// ORDER BY is read only here, after the whole query, so it attaches to the outermost select node.
ErrorCode Parser::QueryWithOrder(NodeIndex* out) {
  NodeIndex select;
  if (ErrorCode rc = Query(&select)) return rc;
  if (TryKeyword("ORDER")) {
    if (ErrorCode rc = Keyword("BY")) return rc;
    NodeIndex first;
    if (ErrorCode rc = OrderList(&first)) return rc;
    N(select).select.orderBy = first;
    // OrderBySeen is recorded only while the outer-join handling is active.
    if (ojActive_) State().OrderBySeen = 1;
  }
  *out = select;
  return 0;
}

ErrorCode Parser::Query(NodeIndex* out) {
  Depth depth(this);
  if (ErrorCode rc = depth.Check()) return rc;
  ctx_->statementKind = NODE_SELECT;
  NodeIndex select;
  // The select node is created first so that each clause can be stored into it as it is read.
  if (ErrorCode rc = New(NODE_SELECT, &select)) return rc;

  if (TryKeyword("TOP")) {
    double value;
    std::int16_t type;
    std::uint16_t scale;
    if (ErrorCode rc = Number(&value, &type, &scale)) return rc;
    // Only an unsigned whole number is accepted: "-5" and "+5" fail the first-digit test, and a
    // literal with a fraction fails on its scale. The refusal is final.
    if (!IsDigit(token_[0]) || scale != 0) return Fatal(kErrMalformedNumber, token_);
    std::uint32_t top = 0;
    for (const char* p = token_; IsDigit(*p); ++p) {
      const std::uint32_t digit = static_cast<std::uint32_t>(*p - '0');
      // The sum saturates. At top 429496729 a digit 6 exceeds (4294967295 - 6) / 10 = 429496728
      // and pins top at 4294967295, where every further digit keeps it.
      top = top > (0xFFFFFFFFu - digit) / 10u ? 0xFFFFFFFFu : top * 10u + digit;
    }
    N(select).select.top = top;
  }
  // ALL, when present, is consumed and DISTINCT is then not looked for; only DISTINCT alone sets
  // the flag.
  if (!TryKeyword("ALL") && TryKeyword("DISTINCT")) N(select).select.distinct = 1;

  // A bare "*" leaves the select list unset; otherwise the items are chained through
  // listItem.next.
  if (!TrySymbol("*")) {
    NodeIndex last = kNoNode;
    do {
      NodeIndex item;
      if (ErrorCode rc = SelectItem(&item)) return rc;
      if (last == kNoNode) {
        N(select).select.selectList = item;
      } else {
        N(last).listItem.next = item;
      }
      last = item;
    } while (TrySymbol(","));
  }

  NodeIndex node;
  // FROM is required. WHERE, GROUP BY and HAVING are optional and read only in this order, with
  // node reused for each.
  if (ErrorCode rc = Keyword("FROM")) return rc;
  if (ErrorCode rc = FromList(&node)) return rc;
  N(select).select.fromList = node;
  if (TryKeyword("WHERE")) {
    if (ErrorCode rc = Condition(&node)) return rc;
    N(select).select.where = node;
  }
  if (TryKeyword("GROUP")) {
    if (ErrorCode rc = Keyword("BY")) return rc;
    if (ErrorCode rc = GroupList(&node)) return rc;
    N(select).select.groupBy = node;
  }
  if (TryKeyword("HAVING")) {
    if (ErrorCode rc = Condition(&node)) return rc;
    N(select).select.having = node;
  }
  *out = select;
  return 0;
}

ErrorCode Parser::SelectItem(NodeIndex* out) {
  NodeIndex item;
  // table.* first
  const Mark m = Save();
  StrOffset tableName;
  // The three tests short-circuit, so "t.col" fails at the star and is read again from the mark as
  // an expression.
  if (Name(&tableName) == 0 && TrySymbol(".") && TrySymbol("*")) {
    // A "t.*" item carries only the table name, held in alias, and no expression.
    if (ErrorCode rc = New(NODE_LIST_ITEM, &item)) return rc;
    N(item).listItem.alias = tableName;
    *out = item;
    return 0;
  }
  if (fatal_) return fatalCode_;
  Restore(m);

  NodeIndex expression;
  if (ErrorCode rc = Expression(&expression)) return rc;
  StrOffset alias = kNoString;
  if (TryKeyword("AS")) {
    if (ErrorCode rc = Name(&alias)) return rc;
  } else {
    // Without AS, a following name is taken as the alias if Name accepts it; otherwise the mark is
    // restored and the item has no alias.
    const Mark beforeAlias = Save();
    if (Name(&alias) != 0) {
      if (fatal_) return fatalCode_;
      Restore(beforeAlias);
      alias = kNoString;
    }
  }
  if (ErrorCode rc = New(NODE_LIST_ITEM, &item)) return rc;
  N(item).listItem.expression = expression;
  N(item).listItem.alias = alias;
  *out = item;
  return 0;
}

// Runs at the start of each FROM list, before its first item. It does nothing outside the
// outer-join handling or once the text has been rewritten.
void Parser::PrepareFromList() {
  ParserState& st = State();
  if (!ojActive_ || st.OjRewritten) return;
  if (st.FirstTableName[0] == '\0') {
    // The first table's name is worked out once from the text at the cursor and kept for
    // SimpleTerm in the clauses that follow.
    DetermineFirstTableName(cur_.pos, cur_.remaining, st.FirstTableName, sizeof(st.FirstTableName));
  }
  // The text is rewritten only on the second pass and only if no term blocked the rewrite. A
  // failed rewrite blocks it in turn.
  if (st.OjSecondPass && !st.OjBlocked) {
    // cur_ points into text_, so the items that follow are read from whatever RewriteOuterJoin
    // leaves in that buffer from this offset on.
    const std::size_t fromOffset = static_cast<std::size_t>(cur_.pos - text_);
    if (RewriteOuterJoin(text_, length_, fromOffset)) {
      st.OjRewritten = 1;
    } else {
      st.OjBlocked = 1;
    }
  }
}

ErrorCode Parser::FromList(NodeIndex* first) {
  PrepareFromList();
  NodeIndex last;
  if (ErrorCode rc = FromItem(first, &last)) return rc;
  for (;;) {
    // A comma and CROSS JOIN both add an item; CROSS without JOIN is an error.
    if (!TrySymbol(",")) {
      if (!TryKeyword("CROSS")) break;
      if (ErrorCode rc = Keyword("JOIN")) return rc;
    }
    NodeIndex itemFirst, itemLast;
    if (ErrorCode rc = FromItem(&itemFirst, &itemLast)) return rc;
    // An item may be a chain of joined tables, so the next item links from the previous item's
    // last table.
    N(last).fromItem.next = itemFirst;
    last = itemLast;
  }
  // The Try calls report only true or false, so any final error they met is taken from fatal_
  // here.
  return fatal_ ? fatalCode_ : ErrorCode{};
}

ErrorCode Parser::FromItem(NodeIndex* first, NodeIndex* last) {
  // An item that opens with an escape delimiter is an outer-join escape.
  const Mark m = Save();
  TokenKind kind;
  // The first token is only peeked: the mark is restored either way so that the chosen rule reads
  // it again.
  if (ErrorCode rc = Scan(&kind)) return rc;
  const bool escape =
      kind == TOKEN_SYMBOL && (std::strcmp(token_, "{") == 0 || std::strcmp(token_, "--") == 0);
  Restore(m);
  if (!escape) return TableRef(first, last);
  if (ErrorCode rc = OuterJoinEscape(first, last)) return rc;
  if (ojActive_) State().OjEscapeSeen = 1;
  return 0;
}

ErrorCode Parser::TableRef(NodeIndex* first, NodeIndex* last) {
  StrOffset name;
  if (ErrorCode rc = Name(&name)) return rc;
  StrOffset alias = kNoString;
  const Mark m = Save();
  // The alias is optional: a failed Name is undone unless its error is final.
  if (Name(&alias) != 0) {
    if (fatal_) return fatalCode_;
    Restore(m);
    alias = kNoString;
  }
  NodeIndex table, item;
  if (ErrorCode rc = NewTable(name, alias, &table)) return rc;
  if (ErrorCode rc = New(NODE_FROM_ITEM, &item)) return rc;
  N(item).fromItem.table = table;
  *first = *last = item;
  return 0;
}

// Reads the fixed opening of the vendor escape token by token; the first mismatch fails, naming
// the token it expected.
ErrorCode Parser::VendorPrefix() {
  if (ErrorCode rc = Symbol("--")) return rc;
  if (ErrorCode rc = Symbol("(")) return rc;
  if (ErrorCode rc = Symbol("*")) return rc;
  if (ErrorCode rc = Word("vendor")) return rc;
  if (ErrorCode rc = Symbol("(")) return rc;
  if (ErrorCode rc = Word("Microsoft")) return rc;
  if (ErrorCode rc = Symbol(")")) return rc;
  if (ErrorCode rc = Symbol(",")) return rc;
  if (ErrorCode rc = Word("product")) return rc;
  if (ErrorCode rc = Symbol("(")) return rc;
  if (ErrorCode rc = Word("ODBC")) return rc;
  return Symbol(")");
}

// Two forms are accepted: braces around "oj" and a join, or the vendor prefix, "oj" and a join
// closed by "*)" and "--".
ErrorCode Parser::OuterJoinEscape(NodeIndex* first, NodeIndex* last) {
  if (TrySymbol("{")) {
    if (ErrorCode rc = Word("oj")) return rc;
    if (ErrorCode rc = JoinedTable(false, first, last)) return rc;
    return Symbol("}");
  }
  if (ErrorCode rc = VendorPrefix()) return rc;
  if (ErrorCode rc = Word("oj")) return rc;
  if (ErrorCode rc = JoinedTable(false, first, last)) return rc;
  if (ErrorCode rc = Symbol("*")) return rc;
  if (ErrorCode rc = Symbol(")")) return rc;
  return Symbol("--");
}

ErrorCode Parser::JoinedTable(bool innerOnly, NodeIndex* first, NodeIndex* last) {
  Depth depth(this);
  if (ErrorCode rc = depth.Check()) return rc;

  NodeIndex leftFirst, leftLast;
  bool parenthesised = false;
  if (TrySymbol("(")) {
    // Inside a parenthesised left operand only inner joins are allowed.
    if (ErrorCode rc = JoinedTable(true, &leftFirst, &leftLast)) return rc;
    if (ErrorCode rc = Symbol(")")) return rc;
    parenthesised = true;
  } else if (ErrorCode rc = TableRef(&leftFirst, &leftLast)) {
    return rc;
  }

  // Any keyword is read and then checked: LEFT [OUTER] JOIN, INNER JOIN or a bare JOIN, the last
  // two both inner.
  if (ErrorCode rc = Keyword(nullptr)) return rc;
  std::uint32_t joinKind = kJoinInner;
  if (TokenIs("LEFT")) {
    // The refusal is final: no other reading of the text could accept it.
    if (innerOnly || parenthesised) return Fatal(kErrExpectedToken, "INNER");
    (void)TryKeyword("OUTER");
    if (ErrorCode rc = Keyword("JOIN")) return rc;
    joinKind = kJoinLeftOuter;
  } else if (TokenIs("INNER")) {
    if (ErrorCode rc = Keyword("JOIN")) return rc;
  } else if (!TokenIs("JOIN")) {
    return Fail(kErrExpectedToken, "LEFT, INNER");
  }

  NodeIndex rightFirst, rightLast;
  const Mark m = Save();
  // The right operand is tried first as a further join. So "a LEFT JOIN b INNER JOIN c ON x ON y"
  // joins b with c on x, and a with that pair on y. After a non-fatal failure it is read again as
  // a single table.
  if (JoinedTable(innerOnly || parenthesised, &rightFirst, &rightLast) != 0) {
    if (fatal_) return fatalCode_;
    Restore(m);
    if (ErrorCode rc = TableRef(&rightFirst, &rightLast)) return rc;
  }

  NodeIndex condition;
  if (ErrorCode rc = Keyword("ON")) return rc;
  if (ErrorCode rc = Condition(&condition)) return rc;

  // The chains are linked left then right. The join's condition, kind and left side are stored on
  // the first table of the right chain.
  N(leftLast).fromItem.next = rightFirst;
  TableFields& right = N(N(rightFirst).fromItem.table).table;
  right.onCondition = condition;
  right.joinKind = joinKind;
  right.leftSide = leftFirst;
  *first = leftFirst;
  *last = rightLast;
  return 0;
}

ErrorCode Parser::OrderList(NodeIndex* first) {
  NodeIndex last = kNoNode;
  do {
    NodeIndex expression;
    const Mark m = Save();
    TokenKind kind;
    if (ErrorCode rc = Scan(&kind)) return rc;
    Restore(m);
    // A number is a column ordinal, read by Unsigned and built as an integer node like
    // NumberNode's. Anything else must be a column reference, not a general expression.
    if (kind == TOKEN_NUMBER) {
      std::uint32_t ordinal;
      if (ErrorCode rc = Unsigned(&ordinal)) return rc;
      if (ErrorCode rc = New(NODE_NUMBER, &expression)) return rc;
      StrOffset text;
      if (StoreString(tree_, token_, &text) != 0) return Fatal(kErrMemory, "");
      Node& n = N(expression);
      n.valueClass = kClassInteger;
      n.sqlType = SQL_INTEGER;
      n.precision = 10;
      n.scale = 0;
      n.number = {static_cast<double>(ordinal), text};
    } else if (ErrorCode rc = ColumnRef(&expression)) {
      return rc;
    }
    NodeIndex item;
    if (ErrorCode rc = New(NODE_ORDER_ITEM, &item)) return rc;
    N(item).orderItem.expression = expression;
    // ASC is accepted and ignored; only DESC changes the item.
    if (TryKeyword("DESC")) {
      N(item).orderItem.descending = 1;
    } else {
      (void)TryKeyword("ASC");
    }
    if (last == kNoNode) {
      *first = item;
    } else {
      N(last).orderItem.next = item;
    }
    last = item;
  } while (TrySymbol(","));
  return fatal_ ? fatalCode_ : ErrorCode{};
}

ErrorCode Parser::GroupList(NodeIndex* first) {
  NodeIndex last = kNoNode;
  do {
    NodeIndex column, item;
    // Only column references may be grouped; they are chained through groupItem.next.
    if (ErrorCode rc = ColumnRef(&column)) return rc;
    if (ErrorCode rc = New(NODE_GROUP_ITEM, &item)) return rc;
    N(item).groupItem.column = column;
    if (last == kNoNode) {
      *first = item;
    } else {
      N(last).groupItem.next = item;
    }
    last = item;
  } while (TrySymbol(","));
  return fatal_ ? fatalCode_ : ErrorCode{};
}

}  // namespace rz
