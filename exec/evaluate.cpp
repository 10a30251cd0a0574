// The expression evaluator: one recursive walk that computes a node's operands,
// then stores the node's own value in its result slot. Conditions are
// three-valued: TRUE 1.0, FALSE 0.0, and NULL stored as 0.0 with the null flag
// set. Column values come from the current record of their table (or the
// NULL-extended row of an outer join); subqueries are opened and fetched through
// the executor.
#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "exec/decimal_text.h"
#include "exec/exec_state.h"
#include "exec/execution.h"
#include "exec/join.h"
#include "isam/record_layout.h"
#include "isam/table_record.h"

namespace rz {
namespace {

// Limits on a parameter value copied from its own buffer: text up to 32766 characters, binary up
// to 255 bytes after the length.
constexpr std::size_t kMaxCharParam = 32766;
constexpr std::uint32_t kMaxBinaryParam = 255;

// An operand of AND, OR and NOT counts as true when its value, truncated to a
// whole number, is not 0.
bool Holds(const Node& n) {
  // Truncation toward zero makes 0.7 count as false and -1.2 as true.
  return std::trunc(n.value.number) != 0.0;
}

// A known truth value also clears any null flag left by an earlier evaluation of the node.
void SetTruth(Node& n, bool truth) {
  n.isNull = 0;
  n.value.number = truth ? 1.0 : 0.0;
}

void SetNullTruth(Node& n) {
  n.isNull = 1;
  n.value.number = 0.0;
}

// AND chains lean right. FALSE as soon as an operand is FALSE (not NULL and
// zero); otherwise NULL when an operand was NULL, else TRUE.
ErrorCode EvaluateAnd(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  bool sawNull = false;
  // Walks a right-leaning chain such as a AND (b AND c) in a loop instead of recursing, and only
  // the top node receives the result. Evaluation stops at the first FALSE, so later operands are
  // never evaluated. NULL, TRUE, FALSE gives FALSE; NULL, TRUE, TRUE gives NULL.
  NodeIndex at = node;
  for (;;) {
    const NodeIndex left = t[at].boolean.left;
    const NodeIndex right = t[at].boolean.right;
    if (ErrorCode e = Evaluate(ctx, left)) return e;
    if (t[left].isNull) {
      sawNull = true;
    } else if (!Holds(t[left])) {
      SetTruth(t[node], false);
      return 0;
    }
    if (right != kNoNode && t[right].kind == NODE_BOOLEAN && t[right].boolean.op == kOpAnd) {
      at = right;
      continue;
    }
    if (ErrorCode e = Evaluate(ctx, right)) return e;
    if (t[right].isNull) {
      sawNull = true;
    } else if (!Holds(t[right])) {
      SetTruth(t[node], false);
      return 0;
    }
    break;
  }
  if (sawNull) {
    SetNullTruth(t[node]);
  } else {
    SetTruth(t[node], true);
  }
  return 0;
}

ErrorCode EvaluateBoolean(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  const BooleanFields b = t[node].boolean;
  switch (b.op) {
    case kOpAnd:
      return EvaluateAnd(ctx, node);
    // OR evaluates both operands before deciding. NULL OR TRUE is TRUE, and NULL OR FALSE is NULL.
    case kOpOr: {
      if (ErrorCode e = Evaluate(ctx, b.left)) return e;
      if (ErrorCode e = Evaluate(ctx, b.right)) return e;
      const Node& l = t[b.left];
      const Node& r = t[b.right];
      if ((!l.isNull && Holds(l)) || (!r.isNull && Holds(r))) {
        SetTruth(t[node], true);
      } else if (l.isNull || r.isNull) {
        SetNullTruth(t[node]);
      } else {
        SetTruth(t[node], false);
      }
      return 0;
    }
    case kOpNot: {
      if (ErrorCode e = Evaluate(ctx, b.left)) return e;
      if (t[b.left].isNull) {
        SetNullTruth(t[node]);
      } else {
        SetTruth(t[node], !Holds(t[b.left]));
      }
      return 0;
    }
    default:
      return kErrInternal;
  }
}

// The first select-list expression of a subquery.
NodeIndex FirstSelected(const ParseTree& t, NodeIndex query) {
  const NodeIndex item = t[query].select.selectList;
  // Gives kNoNode for an empty select list, which EvaluateQuantified turns into kErrInternal.
  return item == kNoNode ? kNoNode : t[item].listItem.expression;
}

ErrorCode EvaluateExists(ExecutionContext* ctx, NodeIndex node, NodeIndex query) {
  ParseTree& t = *ctx->tree;
  ErrorCode opened = ExecuteTree(ctx, query);
  // kErrTruncated from opening is passed over here. The query is still probed, and that code
  // becomes the return value once the truth is set.
  if (opened != 0 && opened != kErrTruncated) return opened;
  const ErrorCode moved = MoveCursor(ctx, query, SQL_FETCH_NEXT, 0);
  // The query is closed before a fetch error is returned, so one probe never leaves it open.
  CloseQuery(ctx, query);
  if (moved != 0 && moved != kErrNoData) return moved;
  SetTruth(t[node], moved == 0);
  return opened;
}

// ALL, ANY and the single-row comparison over a subquery's first column.
ErrorCode EvaluateQuantified(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  const PredicateFields p = t[node].predicate;
  // A NULL left operand gives NULL without opening the subquery.
  if (t[p.left].isNull) {
    SetNullTruth(t[node]);
    return 0;
  }
  const ErrorCode opened = ExecuteTree(ctx, p.right);
  if (opened != 0 && opened != kErrTruncated) return opened;
  const NodeIndex column = FirstSelected(t, p.right);
  if (column == kNoNode) return kErrInternal;
  bool sawNull = false;
  bool anyRow = false;
  bool decided = false;
  // ALL starts TRUE and ANY starts FALSE, and these are their results over an empty subquery. A
  // single-row comparison instead needs exactly one row: a second row closes the query and fails,
  // and zero rows fail after the loop.
  bool truth = p.quantifier == kQuantAll;
  for (;;) {
    const ErrorCode moved = MoveCursor(ctx, p.right, SQL_FETCH_NEXT, 0);
    if (moved == kErrNoData) break;
    if (moved != 0) return moved;
    if (p.quantifier == kQuantSingleRow && anyRow) {
      CloseQuery(ctx, p.right);
      return kErrSubqueryRows;
    }
    anyRow = true;
    if (ErrorCode e = Evaluate(ctx, column)) return e;
    // NULL values are skipped but remembered, and if no row decides, the result is NULL. 5 > ALL
    // (1, NULL) is NULL, while 5 > ALL (9, NULL) is FALSE.
    if (t[column].isNull) {
      sawNull = true;
      continue;
    }
    // Compare uses this node's value as scratch for each row's result; SetTruth overwrites it at
    // the end.
    if (ErrorCode e = Compare(ctx->tree, node, p.left, p.op, column)) return e;
    const bool holds = t[node].value.number == 1.0;
    if (p.quantifier == kQuantAll && !holds) {
      truth = false;
      decided = true;
      break;
    }
    if (p.quantifier == kQuantAny && holds) {
      truth = true;
      decided = true;
      break;
    }
    if (p.quantifier == kQuantSingleRow) truth = holds;
  }
  CloseQuery(ctx, p.right);
  if (p.quantifier == kQuantSingleRow && !anyRow) return kErrSubqueryRows;
  if (!decided && sawNull) {
    SetNullTruth(t[node]);
  } else {
    SetTruth(t[node], truth);
  }
  return opened;
}

ErrorCode EvaluateInList(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  const PredicateFields p = t[node].predicate;
  if (t[p.left].isNull) {
    SetNullTruth(t[node]);
    return 0;
  }
  bool found = false;
  // Items are evaluated only until the first match, and NULL items are skipped.
  for (NodeIndex item = p.right; item != kNoNode && !found; item = t[item].listItem.next) {
    const NodeIndex e = t[item].listItem.expression;
    if (ErrorCode rc = Evaluate(ctx, e)) return rc;
    if (t[e].isNull) continue;
    if (ErrorCode rc = Compare(ctx->tree, node, p.left, kOpEqual, e)) return rc;
    found = t[node].value.number == 1.0;
  }
  SetTruth(t[node], found == (p.op == kOpIn));
  return 0;
}

ErrorCode EvaluatePredicate(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  const PredicateFields p = t[node].predicate;
  // For EXISTS the subquery sits in left, so it is handled before left is evaluated as an
  // expression. Quantified comparisons evaluate only left here and leave the subquery in right to
  // EvaluateQuantified.
  if (p.op == kOpExists || p.quantifier == kQuantExists) return EvaluateExists(ctx, node, p.left);
  if (ErrorCode e = Evaluate(ctx, p.left)) return e;
  if (p.quantifier == kQuantAll || p.quantifier == kQuantAny || p.quantifier == kQuantSingleRow)
    return EvaluateQuantified(ctx, node);
  if (p.op == kOpIn || p.op == kOpNotIn) return EvaluateInList(ctx, node);

  if (ErrorCode e = Evaluate(ctx, p.right)) return e;
  const bool between = p.op == kOpBetween || p.op == kOpNotBetween;
  if (between) {
    if (ErrorCode e = Evaluate(ctx, p.upper)) return e;
  }
  const Node& l = t[p.left];
  const Node& r = t[p.right];
  // The null test: IS NULL and IS NOT NULL, and = or <> with a NULL parameter.
  if (r.isNull && (r.kind == NODE_NULL || r.kind == NODE_PARAMETER) &&
      (p.op == kOpEqual || p.op == kOpNotEqual)) {
    // For example, col = ? with a NULL parameter is TRUE where col is NULL, and col <> ? is TRUE
    // where it is not.
    SetTruth(t[node], (l.isNull != 0) == (p.op == kOpEqual));
    return 0;
  }
  if (l.isNull || r.isNull || (between && t[p.upper].isNull)) {
    SetNullTruth(t[node]);
    return 0;
  }
  // Compare writes only the value, so the null flag is cleared here first.
  t[node].isNull = 0;
  if (!between) return Compare(ctx->tree, node, p.left, p.op, p.right);

  // Symmetric: the bounds may come in either order.
  if (ErrorCode e = Compare(ctx->tree, node, p.left, kOpEqual, p.right)) return e;
  // A value equal to the first bound is inside. Otherwise, lying above the first bound tests <=
  // upper, and lying below it tests >= upper. For 7 BETWEEN 10 AND 5, 7 is not above 10, so 7 >= 5
  // is tested, and it holds.
  bool inside = t[node].value.number == 1.0;
  if (!inside) {
    if (ErrorCode e = Compare(ctx->tree, node, p.left, kOpGreater, p.right)) return e;
    const int op = t[node].value.number == 1.0 ? kOpLessEqual : kOpGreaterEqual;
    if (ErrorCode e = Compare(ctx->tree, node, p.left, op, p.upper)) return e;
    inside = t[node].value.number == 1.0;
  }
  SetTruth(t[node], inside == (p.op == kOpBetween));
  return 0;
}

ErrorCode EvaluateArithmetic(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  const ArithmeticFields a = t[node].arithmetic;
  // Text results are written into the node's own result buffer; value.text is pointed there before
  // the operands run.
  if (t[node].valueClass == kClassChar || t[node].valueClass == kClassNumeric)
    t[node].value.text = a.result;
  if (ErrorCode e = Evaluate(ctx, a.left)) return e;
  if (a.right != kNoNode) {
    if (ErrorCode e = Evaluate(ctx, a.right)) return e;
  }
  if (t[a.left].isNull || (a.right != kNoNode && t[a.right].isNull)) {
    t[node].isNull = 1;
    return 0;
  }
  t[node].isNull = 0;
  return Combine(ctx->tree, node, a.left, a.op, a.right);
}

// The value of a column on the NULL-extended row: NULL, with an empty value.
void ClearColumn(ParseTree& t, Node& n) {
  n.isNull = 1;
  // Empty text for char and numeric, a zero 4-byte length for binary, and zeroed value bytes for
  // every other class.
  switch (n.valueClass) {
    case kClassChar:
    case kClassNumeric:
      t.text(n.column.valueBuffer)[0] = '\0';
      break;
    case kClassBinary:
      std::memset(t.text(n.column.valueBuffer), 0, 4);
      break;
    default:
      std::memset(n.value.bytes, 0, sizeof n.value.bytes);
      break;
  }
}

ErrorCode EvaluateColumn(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  Node& n = t[node];
  const std::int16_t c = n.valueClass;
  if (c == kClassBinary || c == kClassChar || c == kClassNumeric) {
    if (n.column.valueBuffer == kNoString) return kErrInternal;
    n.value.text = n.column.valueBuffer;
  }
  if (n.column.table == kNoNode) return kErrInternal;
  const TableFields& table = t[n.column.table].table;
  // A table on the NULL-extended side of an outer join yields NULL for each column without
  // touching storage.
  if (table.nullExtended) {
    ClearColumn(t, n);
    return 0;
  }
  if (table.openTable == nullptr) return kErrInternal;
  SQLLEN indicator = 0;
  ErrorCode rc;
  const int column = n.column.columnIndex;
  switch (c) {
    case kClassBinary: {
      // The buffer holds the 4-byte length and at most 255 bytes.
      const SQLLEN room = n.precision + 4 > 259 ? 255 : static_cast<SQLLEN>(n.precision);
      // room is the capacity after the length prefix: the precision, capped at 255 (precision 300
      // gives 255). The stored length is the indicator clamped to room, and a negative indicator
      // gives 0.
      char* buffer = t.text(n.value.text);
      rc = ISAMGetData(table.openTable, column, SQL_C_BINARY, buffer + 4, room, &indicator);
      const std::int32_t length =
          indicator < 0 ? 0 : static_cast<std::int32_t>(indicator > room ? room : indicator);
      std::memcpy(buffer, &length, sizeof length);
      break;
    }
    case kClassChar: {
      // room counts the terminating NUL: precision + 1, capped at 32767.
      const SQLLEN room = n.precision + 1 > 32767 ? 32767 : static_cast<SQLLEN>(n.precision) + 1;
      rc = ISAMGetData(table.openTable, column, SQL_C_CHAR, t.text(n.value.text), room, &indicator);
      break;
    }
    case kClassNumeric: {
      char* buffer = t.text(n.value.text);
      // Read as text with room for precision plus three characters, then rewritten in place to the
      // column's precision and scale. Cut fraction digits are accepted; other normalising errors
      // are returned.
      const SQLLEN room = static_cast<SQLLEN>(n.precision) + 3;
      rc = ISAMGetData(table.openTable, column, SQL_C_CHAR, buffer, room, &indicator);
      if ((rc == 0 || rc == kMsgDataTruncated) && indicator >= 0) {
        const ErrorCode normalised =
            NormaliseDecimal(buffer, buffer, static_cast<std::size_t>(room),
                             static_cast<int>(n.precision), n.scale < 0 ? 0 : n.scale);
        if (normalised != 0 && normalised != kErrTruncated) return normalised;
      }
      break;
    }
    case kClassInteger:
    case kClassDouble:
      // Integer and double columns are both read as SQL_C_DOUBLE into value.number.
      rc = ISAMGetData(table.openTable, column, SQL_C_DOUBLE, &n.value.number, 8, &indicator);
      break;
    case kClassDate:
      rc = ISAMGetData(table.openTable, column, SQL_C_DATE, &n.value.date, 6, &indicator);
      break;
    case kClassTime:
      rc = ISAMGetData(table.openTable, column, SQL_C_TIME, &n.value.time, 6, &indicator);
      break;
    case kClassTimestamp:
      rc =
          ISAMGetData(table.openTable, column, SQL_C_TIMESTAMP, &n.value.timestamp, 16, &indicator);
      break;
    default:
      return kErrInternal;
  }
  // kMsgDataTruncated counts as a successful read; any other storage result goes through
  // StorageFailure.
  if (rc != 0 && rc != kMsgDataTruncated) return StorageFailure(ctx, rc);
  ctx->transactionActive = 1;
  Node& m = t[node];
  // SQL_NULL_DATA also clears the value, so text buffers hold an empty text.
  if (indicator == SQL_NULL_DATA) {
    ClearColumn(t, m);
  } else {
    m.isNull = 0;
  }
  return 0;
}

ErrorCode EvaluateParameter(ParseTree& t, NodeIndex node) {
  Node& n = t[node];
  const ParameterFields& p = n.parameter;
  // A NULL parameter keeps its flag and value untouched, and non-text classes need nothing more
  // here.
  if (n.isNull) return 0;
  switch (n.valueClass) {
    case kClassChar:
    case kClassNumeric:
    case kClassBinary:
      if (p.valueBuffer == kNoString) return kErrInternal;
      n.value.text = p.valueBuffer;
      break;
    default:
      return 0;
  }
  // Only a value held in ownBuffer is copied into string space.
  if (p.ownBuffer == nullptr) return 0;
  // A value put at execution that was too long for the buffer in string space.
  char* buffer = t.text(p.valueBuffer);
  if (n.valueClass == kClassChar) {
    // Text is copied up to its first NUL, reading at most the smaller of ownBufferSize and 32766
    // bytes, and is terminated again.
    const std::size_t length = strnlen(static_cast<const char*>(p.ownBuffer),
                                       std::min<std::size_t>(p.ownBufferSize, kMaxCharParam));
    std::memcpy(buffer, p.ownBuffer, length);
    buffer[length] = '\0';
  } else if (n.valueClass == kClassBinary) {
    // The 4-byte length prefix is clamped to 0..255 before the bytes are copied, so a stored
    // length of 300 copies 255 bytes.
    std::int32_t length = 0;
    std::memcpy(&length, p.ownBuffer, sizeof length);
    if (length < 0) length = 0;
    if (static_cast<std::uint32_t>(length) > kMaxBinaryParam) length = kMaxBinaryParam;
    std::memcpy(buffer, &length, sizeof length);
    std::memcpy(buffer + 4, static_cast<const char*>(p.ownBuffer) + 4,
                static_cast<std::size_t>(length));
  }
  return 0;
}

}  // namespace

// Computes the node's value into its own slot, recursing into operands through the helpers.
// Literals copy their parsed value and clear the null flag. Callers read the result from the node
// afterwards.
ErrorCode Evaluate(ExecutionContext* ctx, NodeIndex node) {
  ParseTree& t = *ctx->tree;
  if (node == kNoNode) return kErrInternal;
  Node& n = t[node];
  switch (n.kind) {
    case NODE_BOOLEAN:
      return EvaluateBoolean(ctx, node);
    case NODE_PREDICATE:
      return EvaluatePredicate(ctx, node);
    case NODE_ARITHMETIC:
      return EvaluateArithmetic(ctx, node);
    case NODE_COLUMN:
      return EvaluateColumn(ctx, node);
    case NODE_STRING:
      n.value.text = n.string.content;
      n.isNull = 0;
      return 0;
    case NODE_NUMBER:
      // A NUMERIC literal points at its text; integer and double literals copy the parsed number.
      if (n.valueClass == kClassNumeric) {
        n.value.text = n.number.text;
      } else if (n.valueClass == kClassInteger || n.valueClass == kClassDouble) {
        n.value.number = n.number.value;
      } else {
        return kErrInternal;
      }
      n.isNull = 0;
      return 0;
    case NODE_PARAMETER:
      return EvaluateParameter(t, node);
    case NODE_USER:
      // ExecuteTree stored the user name in the node's slot.
      if (n.value.text == kNoString) return kErrInternal;
      n.isNull = 0;
      return 0;
    case NODE_NULL:
      n.isNull = 1;
      return 0;
    case NODE_DATE:
      n.value.date = n.date.date;
      n.isNull = 0;
      return 0;
    case NODE_TIME:
      n.value.time = n.time.time;
      n.isNull = 0;
      return 0;
    case NODE_TIMESTAMP:
      n.value.timestamp = n.timestamp.timestamp;
      n.isNull = 0;
      return 0;
    case NODE_AGGREGATE:
      // Aggregates of a whole query hold their value once computed; grouped
      // ones are read from a work table, which is not built yet.
      if (AggregatesReady(ctx, n.aggregate.statement)) return 0;
      // Until the aggregates are ready, the function's name is attached to the kErrGroupBy error.
      SetErrorArg(ctx, AggregateName(n.aggregate.function));
      return kErrGroupBy;
    case NODE_SCALAR_FUNCTION:
      // Scalar functions are not evaluated here; the error names the function.
      SetErrorArg(ctx, t.text(n.function.name));
      return kErrScalarNotSupported;
    default:
      return kErrInternal;
  }
}

}  // namespace rz
