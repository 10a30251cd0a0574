// The planning pass: the walk over statements and the subqueries of their
// conditions, ORDER BY placement, restriction collection and the batched
// key-lookup test. Nothing here decides syntax or types; anything that cannot
// be used for planning is skipped, and only an inconsistent tree is an error.
#include "sql/access_plan.h"

#include <sqlext.h>

#include "isam/table_record.h"
#include "platform/text.h"
#include "sql/parse_context.h"

namespace rz {

namespace {

// Batched lookups: ten OR-ed groups of at most six "column = ?" tests.
constexpr int kBatchedOrNodes = 9;
// Nine right-leaning OR nodes separate the ten groups, which is why FindTenthGroup counts ORs and
// not groups; each group is an AND chain whose number of tests IsKeyEqualityGroup caps here.
constexpr int kMaxGroupTests = 6;
// The work record of a batched lookup.
constexpr std::uint32_t kBatchedRecordLength = 9;
// PlanSelect writes both values into sortRecordLength and rowPositionOffset of a SELECT it marks
// as a batched lookup.
constexpr std::uint32_t kBatchedRowPosition = 6;

// An absent string reads as empty, so a missing alias or qualifier can go to CompareNoCase without
// a null check.
const char* Text(const ParseTree& tree, StrOffset s) {
  return s == kNoString ? "" : tree.text(s);
}

// A kNoNode operand is never a column, so callers may test optional operands directly.
bool IsColumn(const ParseTree& tree, NodeIndex i) {
  return i != kNoNode && tree[i].kind == NODE_COLUMN;
}

// Operands a restriction may compare a key column with.
bool IsRestrictionValue(const ParseTree& tree, NodeIndex i) {
  // A column is accepted because a join comparison or a column of an enclosing query arrives here
  // as the compared value; any other node kind, such as arithmetic or a function, makes the
  // comparison unusable.
  switch (tree[i].kind) {
    case NODE_COLUMN:
    case NODE_STRING:
    case NODE_NUMBER:
    case NODE_PARAMETER:
    case NODE_USER:
    case NODE_NULL:
    case NODE_DATE:
    case NODE_TIME:
    case NODE_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

// Position (0-based) in the SELECT's FROM list of the table with this alias; -1.
int FromPositionOfAlias(const ParseTree& tree, NodeIndex select, const char* alias) {
  // Aliases compare case-insensitively; e.g. FROM a, b gives 0 for "A" and 1 for "b", and -1 for
  // an alias of an enclosing query, which CollectRestrictions treats as a constant.
  int k = 0;
  for (NodeIndex i = tree[select].select.fromList; i != kNoNode; i = tree[i].fromItem.next, ++k)
    if (CompareNoCase(Text(tree, tree[tree[i].fromItem.table].table.alias), alias) == 0) return k;
  return -1;
}

// Matches by table node rather than alias, and walks the list as it stands, so it sees the order
// left by ORDER BY placement.
int FromPositionOfTable(const ParseTree& tree, NodeIndex select, NodeIndex table) {
  int k = 0;
  for (NodeIndex i = tree[select].select.fromList; i != kNoNode; i = tree[i].fromItem.next, ++k)
    if (tree[i].fromItem.table == table) return k;
  return -1;
}

ErrorCode PlanCondition(const ParseContext* ctx, ParseTree* tree, NodeIndex node);

// ORDER BY placement: when every ORDER BY column belongs to one table (taken in
// one run), that table goes to the front so that a key can deliver the order.
ErrorCode PlaceOrderTable(const ParseContext* ctx, ParseTree* tree, NodeIndex select) {
  ParseTree& t = *tree;
  // Only forward-only cursors with an ORDER BY are considered; otherwise no table is marked.
  if (ctx->cursorType != SQL_CURSOR_FORWARD_ONLY || t[select].select.orderBy == kNoNode) return 0;
  const SelectFields& s = t[select].select;
  // With GROUP BY, aggregates or DISTINCT the loop never runs, position stays 0 and the marks are
  // cleared below.
  const bool eligible = s.groupBy == kNoNode && !s.aggregateQuery && !s.distinct;
  std::uint16_t position = 0;
  bool allTaken = eligible;
  // Each table ORDER BY reaches gets the next position; a table met again continues its run only
  // if it is the most recent one. Example: ORDER BY b.x, b.y gives b position 1 with two columns;
  // ORDER BY b.x, a.z, b.y fails at b.y, because b holds 1 while position is 2.
  for (NodeIndex o = s.orderBy; o != kNoNode && allTaken; o = t[o].orderItem.next) {
    const NodeIndex e = t[o].orderItem.expression;
    if (!IsColumn(t, e)) {
      allTaken = false;
      break;
    }
    NodeIndex table = kNoNode;
    // Analysis fills an unqualified column's qualifier with its table's alias, so the qualifier
    // alone finds the table.
    const char* qualifier = Text(t, t[e].column.qualifier);
    for (NodeIndex i = s.fromList; i != kNoNode && table == kNoNode; i = t[i].fromItem.next)
      if (CompareNoCase(Text(t, t[t[i].fromItem.table].table.alias), qualifier) == 0)
        table = t[i].fromItem.table;
    // An ORDER BY column whose qualifier matches no FROM alias is treated as an inconsistent tree.
    if (table == kNoNode) return kErrInternal;
    TableFields& tf = t[table].table;
    // A table joined by LEFT OUTER JOIN with an ON condition is never moved to the front, so it
    // ends placement.
    if (tf.onCondition != kNoNode && tf.joinKind == kJoinLeftOuter) {
      allTaken = false;
    } else if (tf.orderPosition != 0) {
      if (tf.orderPosition != position) {
        allTaken = false;
      } else {
        ++tf.orderColumns;
      }
    } else {
      tf.orderPosition = ++position;
      tf.orderColumns = 1;
      tf.firstOrderItem = o;
    }
  }
  SelectFields& sel = t[select].select;
  // Placement happens only when a single table covers every ORDER BY column, that is, when
  // position 1 is the only position handed out.
  if (allTaken && position == 1) {
    NodeIndex previous = kNoNode;
    // Unlinks the marked item and pushes it to the head of the FROM list; if it is already first,
    // the list is left as it is. Its orderPosition, orderColumns and firstOrderItem stay set on
    // the table that now leads.
    for (NodeIndex i = sel.fromList; i != kNoNode; previous = i, i = t[i].fromItem.next) {
      if (t[t[i].fromItem.table].table.orderPosition != 1) continue;
      if (previous != kNoNode) {
        t[previous].fromItem.next = t[i].fromItem.next;
        t[i].fromItem.next = sel.fromList;
        sel.fromList = i;
      }
      break;
    }
    // Set even when the table was already first.
    sel.orderTableMoved = 1;
    return 0;
  }
  // When placement fails, the marks of a partial run are cleared on every table, so none is left
  // looking like an order source.
  for (NodeIndex i = sel.fromList; i != kNoNode; i = t[i].fromItem.next) {
    TableFields& tf = t[t[i].fromItem.table].table;
    tf.orderPosition = 0;
    tf.orderColumns = 0;
    tf.firstOrderItem = kNoNode;
  }
  return 0;
}

// Restrictions of one table: from its ON condition when it has one, else from
// the statement's condition.
ErrorCode RestrictTable(ParseTree* tree, NodeIndex table, NodeIndex condition,
                        NodeIndex statement) {
  TableFields& tf = (*tree)[table].table;
  // Clearing first meets CollectRestrictions' precondition and drops any list left by an earlier
  // planning of this table.
  tf.restrictionCount = 0;
  tf.firstRestriction = kNoNode;
  // A table with an ON condition takes restrictions only from it; WHERE comparisons on that table
  // are not collected.
  const NodeIndex from = tf.onCondition != kNoNode ? tf.onCondition : condition;
  std::uint16_t count = 0;
  NodeIndex first = kNoNode;
  if (ErrorCode rc = CollectRestrictions(tree, table, from, statement, &count, &first)) return rc;
  (*tree)[table].table.restrictionCount = count;
  (*tree)[table].table.firstRestriction = first;
  return 0;
}

ErrorCode PlanSelect(const ParseContext* ctx, ParseTree* tree, NodeIndex select) {
  ParseTree& t = *tree;
  // Subqueries of ON, WHERE and HAVING are planned first, each as a statement of its own.
  for (NodeIndex i = t[select].select.fromList; i != kNoNode; i = t[i].fromItem.next) {
    if (ErrorCode rc = PlanCondition(ctx, tree, t[t[i].fromItem.table].table.onCondition))
      return rc;
  }
  if (ErrorCode rc = PlanCondition(ctx, tree, t[select].select.where)) return rc;
  if (ErrorCode rc = PlanCondition(ctx, tree, t[select].select.having)) return rc;
  // Placement runs before restrictions are collected, because CollectRestrictions judges join
  // comparisons by FROM position, which placement may change.
  if (ErrorCode rc = PlaceOrderTable(ctx, tree, select)) return rc;
  for (NodeIndex i = t[select].select.fromList; i != kNoNode; i = t[i].fromItem.next) {
    if (ErrorCode rc = RestrictTable(tree, t[i].fromItem.table, t[select].select.where, select))
      return rc;
  }
  const SelectFields& s = t[select].select;
  const bool oneTable = s.fromList != kNoNode && t[s.fromList].fromItem.next == kNoNode;
  // A batched lookup is recognised only for the root statement over a single table with no
  // DISTINCT, GROUP BY, HAVING or ORDER BY.
  if (select == t.header().root && !s.distinct && oneTable && s.groupBy == kNoNode &&
      s.having == kNoNode && s.orderBy == kNoNode && IsBatchedLookup(t, s.where)) {
    SelectFields& w = t[select].select;
    w.batchedLookup = 1;
    w.sortRecordLength = kBatchedRecordLength;
    w.rowPositionOffset = kBatchedRowPosition;
  }
  return 0;
}

// Conditions hold subqueries under AND, OR and NOT, in EXISTS and in quantified
// comparisons; each is planned as a statement of its own.
ErrorCode PlanCondition(const ParseContext* ctx, ParseTree* tree, NodeIndex node) {
  // An absent ON, WHERE or HAVING plans nothing.
  if (node == kNoNode) return 0;
  const Node& n = (*tree)[node];
  if (n.kind == NODE_BOOLEAN) {
    // The children are copied out before recursing; an absent side is kNoNode and plans nothing.
    const BooleanFields b = n.boolean;
    if (ErrorCode rc = PlanCondition(ctx, tree, b.left)) return rc;
    return PlanCondition(ctx, tree, b.right);
  }
  if (n.kind != NODE_PREDICATE) return 0;
  const PredicateFields& p = n.predicate;
  // EXISTS holds its subquery on the left; ALL, ANY and single-row comparisons hold it on the
  // right. Other predicates have no subquery to plan.
  if (p.quantifier == kQuantExists) return PlanNode(ctx, tree, p.left);
  if (p.quantifier == kQuantAll || p.quantifier == kQuantAny || p.quantifier == kQuantSingleRow)
    return PlanNode(ctx, tree, p.right);
  return 0;
}

}  // namespace

ErrorCode PlanNode(const ParseContext* ctx, ParseTree* tree, NodeIndex node) {
  if (node == kNoNode) return 0;
  ParseTree& t = *tree;
  switch (t[node].kind) {
    case NODE_ROOT:
      // Node 0 is the root marker; its statement is found through the header.
      return PlanNode(ctx, tree, t.header().root);
    case NODE_SELECT:
      return PlanSelect(ctx, tree, node);
    case NODE_INSERT:
      // The values of an INSERT are either a SELECT, which is planned as usual, or a VALUES list,
      // which plans nothing.
      return PlanNode(ctx, tree, t[node].insert.values);
    case NODE_DELETE: {
      const DeleteFields d = t[node].deleteStmt;
      if (ErrorCode rc = PlanCondition(ctx, tree, d.where)) return rc;
      // The statement passed is the DELETE itself, so CollectRestrictions takes no comparison of
      // two columns here.
      return RestrictTable(tree, d.table, d.where, node);
    }
    case NODE_UPDATE: {
      const UpdateFields u = t[node].update;
      if (ErrorCode rc = PlanCondition(ctx, tree, u.where)) return rc;
      return RestrictTable(tree, u.table, u.where, node);
    }
    case NODE_CREATE_TABLE:
    case NODE_DROP_TABLE:
    case NODE_CREATE_INDEX:
    case NODE_DROP_INDEX:
    case NODE_PASSTHROUGH:
    case NODE_LIST_ITEM:  // the VALUES of an INSERT
      return 0;
    default:
      // Any other node kind at this level means the tree is inconsistent.
      return kErrInternal;
  }
}

ErrorCode CollectRestrictions(ParseTree* tree, NodeIndex table, NodeIndex condition,
                              NodeIndex statement, std::uint16_t* count, NodeIndex* first) {
  if (condition == kNoNode) return 0;
  ParseTree& t = *tree;
  const Node& n = t[condition];
  if (n.kind == NODE_BOOLEAN) {
    // Only AND chains are descended: every comparison under an OR or NOT is skipped.
    if (n.boolean.op != kOpAnd) return 0;
    const BooleanFields b = n.boolean;
    if (ErrorCode rc = CollectRestrictions(tree, table, b.left, statement, count, first)) return rc;
    return CollectRestrictions(tree, table, b.right, statement, count, first);
  }
  if (n.kind != NODE_PREDICATE) return 0;
  const PredicateFields p = n.predicate;
  // Only unquantified comparisons whose operator lies from kOpEqual through kOpGreater qualify.
  if (p.op < kOpEqual || p.op > kOpGreater || p.quantifier != kQuantNone) return 0;
  if (p.left == kNoNode || p.right == kNoNode) return 0;

  const char* alias = Text(t, t[table].table.alias);
  bool swapped = false;
  // Decides which operand is this table's column: swapped means it is the right one.
  if (!IsColumn(t, p.left)) {
    if (!IsColumn(t, p.right)) return 0;
    swapped = true;
  } else if (IsColumn(t, p.right)) {
    // A join comparison restricts only the later of its two tables; a column of
    // an enclosing query counts as a constant.
    if (t[statement].kind != NODE_SELECT) return 0;
    if (CompareNoCase(Text(t, t[p.right].column.qualifier), alias) == 0) swapped = true;
    const NodeIndex other = swapped ? p.left : p.right;
    // Example: FROM a, b WHERE a.k = b.k. For a (position 0) the other table b is at 1, not
    // earlier, so nothing is taken; for b (position 1) the right side is b's, a is at 0, and the
    // comparison is kept as b.k = a.k. An alias not in this FROM list gives -1 and counts as a
    // constant.
    const int otherAt = FromPositionOfAlias(t, statement, Text(t, t[other].column.qualifier));
    if (otherAt >= 0 && otherAt >= FromPositionOfTable(t, statement, table)) return 0;
  }
  const NodeIndex mine = swapped ? p.right : p.left;
  const NodeIndex other = swapped ? p.left : p.right;
  // The value side must be a plain operand; a column of another table only reaches this test after
  // passing the position test above.
  if (!IsRestrictionValue(t, other)) return 0;
  // The column must belong to this table; a comparison on another table's column is left for that
  // table's own call.
  if (CompareNoCase(Text(t, t[mine].column.qualifier), alias) != 0) return 0;

  PredicateFields& w = t[condition].predicate;
  // The predicate itself is rewritten, e.g. 5 < b.k becomes b.k > 5, so a collected restriction
  // has this table's column on the left.
  if (swapped) {
    w.left = mine;
    w.right = other;
    w.op = MirrorOp(w.op);
  }
  const TableRecord* record = t[table].table.openTable;
  const std::uint16_t index = t[mine].column.columnIndex;
  // A missing open table, or a column index past the table's columns, is reported as an
  // inconsistent tree.
  if (record == nullptr || index >= record->columns.size()) return kErrInternal;
  const std::int16_t keyPosition = record->columns[index].primaryKeySeq;
  // A negative primaryKeySeq is clamped to 0; a key position of 0 is written to the predicate but
  // leaves it out of the list.
  w.keyPosition = static_cast<std::uint16_t>(keyPosition < 0 ? 0 : keyPosition);
  if (w.keyPosition == 0) return 0;

  // Descending key position; after the elements of an equal one.
  NodeIndex* link = first;
  // Example: with positions 3, 2, 1 listed, a new 2 walks past 3 and 2 and is linked before 1,
  // giving 3, 2, 2, 1.
  while (*link != kNoNode && t[*link].predicate.keyPosition >= w.keyPosition)
    link = &t[*link].predicate.nextRestriction;
  t[condition].predicate.nextRestriction = *link;
  *link = condition;
  ++*count;
  return 0;
}

bool IsKeyEquality(const ParseTree& tree, NodeIndex predicate) {
  // Only the form column = parameter counts; a literal on the right or any other operator does
  // not.
  if (predicate == kNoNode || tree[predicate].kind != NODE_PREDICATE) return false;
  const PredicateFields& p = tree[predicate].predicate;
  return p.op == kOpEqual && p.quantifier == kQuantNone && IsColumn(tree, p.left) &&
         p.right != kNoNode && tree[p.right].kind == NODE_PARAMETER;
}

bool IsKeyEqualityGroup(const ParseTree& tree, NodeIndex condition) {
  int tests = 0;
  NodeIndex n = condition;
  // The group is a right-leaning AND chain: each left operand must be a key equality, and so must
  // the last right operand.
  while (n != kNoNode && tree[n].kind == NODE_BOOLEAN && tree[n].boolean.op == kOpAnd) {
    if (!IsKeyEquality(tree, tree[n].boolean.left)) return false;
    ++tests;
    n = tree[n].boolean.right;
  }
  // Example: a = ? AND b = ? AND c = ? has two ANDs, so tests is 2 and the final increment makes
  // 3, within the limit of six; a seventh test fails.
  return IsKeyEquality(tree, n) && ++tests <= kMaxGroupTests;
}

NodeIndex FindTenthGroup(const ParseTree& tree, NodeIndex condition) {
  int ors = 0;
  NodeIndex n = condition;
  // Only right-leaning chains count, since the walk follows right operands; eight or ten ORs
  // return kNoNode.
  while (n != kNoNode && tree[n].kind == NODE_BOOLEAN && tree[n].boolean.op == kOpOr) {
    ++ors;
    n = tree[n].boolean.right;
  }
  return ors == kBatchedOrNodes ? n : kNoNode;
}

bool SameShape(const ParseTree& tree, NodeIndex a, NodeIndex b) {
  // Two absent operands match; one absent operand does not.
  if (a == kNoNode || b == kNoNode) return a == b;
  const Node& x = tree[a];
  const Node& y = tree[b];
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case NODE_BOOLEAN:
      return x.boolean.op == y.boolean.op && SameShape(tree, x.boolean.left, y.boolean.left) &&
             SameShape(tree, x.boolean.right, y.boolean.right);
    case NODE_PREDICATE:
      return x.predicate.op == y.predicate.op && x.predicate.quantifier == y.predicate.quantifier &&
             SameShape(tree, x.predicate.left, y.predicate.left) &&
             SameShape(tree, x.predicate.right, y.predicate.right) &&
             SameShape(tree, x.predicate.upper, y.predicate.upper);
    case NODE_COLUMN:
      return x.column.columnIndex == y.column.columnIndex;
    case NODE_PARAMETER:
      return true;
    // Any other node kind never matches.
    default:
      return false;
  }
}

bool IsBatchedLookup(const ParseTree& tree, NodeIndex condition) {
  const NodeIndex tenth = FindTenthGroup(tree, condition);
  if (tenth == kNoNode || !IsKeyEqualityGroup(tree, tenth)) return false;
  // Each of the nine left operands must match the tenth group's shape, which also makes each a
  // group of "column = ?" tests on the same columns.
  for (NodeIndex n = condition; n != tenth; n = tree[n].boolean.right)
    if (!SameShape(tree, tree[n].boolean.left, tenth)) return false;
  return true;
}

}  // namespace rz
