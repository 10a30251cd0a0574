// Predicates: comparisons, BETWEEN, LIKE, IN with a value list or a subquery,
// quantified comparisons with subqueries and EXISTS. IN and NOT IN with a
// subquery become "= ANY" and "<> ALL"; every operand pair is typed by the
// operator rules; the predicate itself is a truth value (BIT).
#include <sqlext.h>

#include "sql/analyze_internal.h"

namespace rz::analysis {

namespace {

ErrorCode RefuseOperator(const Analysis& a, std::uint16_t op) {
  return Fail(a, kErrInvalidOperand, OperatorName(op));
}

// A subquery compared with a value: exactly one column, not a long one; the
// SELECT node takes that column's type.
ErrorCode TypeSubquery(const Analysis& a, NodeIndex subquery, std::uint16_t op,
                       NodeIndex* element) {
  ParseTree& t = *a.tree;
  if (subquery == kNoNode || t[subquery].kind != NODE_SELECT) return Fail(a, kErrInternal, "");
  const NodeIndex first = t[subquery].select.selectList;
  if (first == kNoNode || t[first].listItem.next != kNoNode)
    return Fail(a, kErrSubqueryColumns, "");
  *element = t[first].listItem.expression;
  const std::int16_t sqlType = t[*element].sqlType;
  if (sqlType == SQL_LONGVARCHAR || sqlType == SQL_LONGVARBINARY) return RefuseOperator(a, op);
  SetType(a.tree, subquery, TypeOf(t, *element));
  return 0;
}

}  // namespace

ErrorCode AnalyzePredicate(const Analysis& a, NodeIndex node, bool aggregates, NodeIndex scope,
                           NodeIndex statement) {
  ParseTree& t = *a.tree;
  {
    const PredicateFields p = t[node].predicate;
    if (ErrorCode rc = AnalyzeNode(a, p.left, aggregates, scope, statement)) return rc;
    if (ErrorCode rc = AnalyzeNode(a, p.right, aggregates, scope, statement)) return rc;
    if (ErrorCode rc = AnalyzeNode(a, p.upper, aggregates, scope, statement)) return rc;
  }
  PredicateFields& pf = t[node].predicate;
  const bool subqueryRight = pf.right != kNoNode && t[pf.right].kind == NODE_SELECT;
  if (subqueryRight && (pf.op == kOpIn || pf.op == kOpNotIn)) {
    pf.quantifier = pf.op == kOpIn ? kQuantAny : kQuantAll;
    pf.op = pf.op == kOpIn ? kOpEqual : kOpNotEqual;
  }
  const PredicateFields p = t[node].predicate;
  const ValueType truth{kClassInteger, SQL_BIT, 1, 0};
  if (p.op == kOpExists) {
    SetType(a.tree, node, truth);
    return 0;
  }

  if (p.op == kOpIn || p.op == kOpNotIn) {
    for (NodeIndex i = p.right; i != kNoNode; i = t[i].listItem.next) {
      const NodeIndex value = t[i].listItem.expression;
      if (!IsSimpleValue(t[value], false)) return Fail(a, kErrInValue, "");
      if (ErrorCode rc = TypeOperation(a.ctx, a.tree, p.left, value, p.op, nullptr)) return rc;
    }
  } else {
    NodeIndex element = kNoNode;
    const bool quantified =
        p.quantifier == kQuantAll || p.quantifier == kQuantAny || p.quantifier == kQuantSingleRow;
    if (quantified) {
      if (ErrorCode rc = TypeSubquery(a, p.right, p.op, &element)) return rc;
    }
    if (ErrorCode rc = TypeOperation(a.ctx, a.tree, p.left, p.right, p.op, nullptr)) return rc;
    // A parameter selected by the subquery takes the type the comparison gave it.
    if (element != kNoNode && t[element].valueClass == kClassUnknown)
      SetType(a.tree, element, TypeOf(t, p.right));
    if (p.upper != kNoNode) {
      if (ErrorCode rc = TypeOperation(a.ctx, a.tree, p.left, p.upper, p.op, nullptr)) return rc;
    }
  }

  const Node& left = t[p.left];
  if ((p.op == kOpLike || p.op == kOpNotLike) && left.valueClass != kClassChar)
    return RefuseOperator(a, p.op);
  if (left.valueClass == kClassBinary &&
      ((p.op != kOpEqual && p.op != kOpNotEqual) || left.precision >= 256))
    return RefuseOperator(a, p.op);
  SetType(a.tree, node, truth);
  return 0;
}

}  // namespace rz::analysis
