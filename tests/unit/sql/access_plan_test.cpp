// Access planning over analysed statements: the restriction list of every
// table (operands swapped, operators mirrored, ordered by key position, join
// comparisons restricting only the later table), the move of the ORDER BY
// table to the front of the FROM list, and the batched key-lookup shape.
// Key positions: CUSTOMERS.CUSTNO 1; ORDERS.ORDERNO 1; ORDERLINES.ORDERNO 1
// and LINENO 2.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>

#include "sql/access_plan.h"
#include "tests/unit/sql/analysis_fixture.h"

namespace rz {
namespace {

class PlanTest : public test::AnalysisTest {
 protected:
  // An operand as text: a column "q.NAME", a literal, "?" or the node kind.
  std::string Operand(NodeIndex i) const {
    const Node& n = N(i);
    switch (n.kind) {
      case NODE_COLUMN:
        return Text(n.column.qualifier) + "." + Text(n.column.name);
      case NODE_STRING:
        return "'" + Text(n.string.content) + "'";
      case NODE_NUMBER:
        return Text(n.number.text);
      case NODE_PARAMETER:
        return "?";
      case NODE_NULL:
        return "NULL";
      case NODE_USER:
        return "USER";
      default:
        return "<" + std::to_string(n.kind) + ">";
    }
  }
  // Every FROM table of a SELECT (or the table of an UPDATE or DELETE) with its
  // restrictions: "o: o.ORDERNO=c.CUSTNO#1 | c:".
  std::string Restrictions(NodeIndex statement) const {
    std::string out;
    auto table = [&](NodeIndex t) {
      if (!out.empty()) out += " | ";
      out += Text(N(t).table.alias) + ":";
      int count = 0;
      for (NodeIndex r = N(t).table.firstRestriction; r != kNoNode;
           r = N(r).predicate.nextRestriction, ++count) {
        const PredicateFields& p = N(r).predicate;
        out += " " + Operand(p.left) + OperatorName(p.op) + Operand(p.right) + "#" +
               std::to_string(p.keyPosition);
      }
      EXPECT_EQ(count, N(t).table.restrictionCount);
    };
    const Node& s = N(statement);
    if (s.kind == NODE_SELECT) {
      for (NodeIndex i = s.select.fromList; i != kNoNode; i = N(i).fromItem.next)
        table(N(i).fromItem.table);
    } else if (s.kind == NODE_DELETE) {
      table(s.deleteStmt.table);
    } else if (s.kind == NODE_UPDATE) {
      table(s.update.table);
    }
    return out;
  }
  // The FROM aliases in their (planned) order.
  std::string FromOrder() const {
    std::string out;
    for (NodeIndex i = N(Root()).select.fromList; i != kNoNode; i = N(i).fromItem.next)
      out += Text(N(N(i).fromItem.table).table.alias) + " ";
    return out;
  }
};

struct RestrictionCase {
  const char* sql;
  const char* restrictions;
};

void PrintTo(const RestrictionCase& c, std::ostream* os) {
  *os << c.sql;
}

class RestrictionList : public PlanTest, public ::testing::WithParamInterface<RestrictionCase> {};

TEST_P(RestrictionList, Is) {
  ASSERT_EQ(Plan(GetParam().sql), 0) << ctx.errorArg;
  EXPECT_EQ(Restrictions(Root()), GetParam().restrictions);
}

const RestrictionCase kRestrictions[] = {
    // Descending key position.
    {"SELECT * FROM ORDERLINES l WHERE l.ORDERNO = 'O1' AND l.LINENO > ?",
     "l: l.LINENO>?#2 l.ORDERNO='O1'#1"},
    // The column goes to the left, the operator is mirrored.
    {"SELECT * FROM ORDERLINES WHERE 'O1' < ORDERNO", "ORDERLINES: ORDERLINES.ORDERNO>'O1'#1"},
    {"SELECT * FROM ORDERLINES WHERE 'a' <= ORDERNO AND 'b' >= LINENO AND 'c' > ORDERNO AND "
     "'d' <> ORDERNO",
     "ORDERLINES: ORDERLINES.LINENO<='b'#2 ORDERLINES.ORDERNO>='a'#1 ORDERLINES.ORDERNO<'c'#1 "
     "ORDERLINES.ORDERNO<>'d'#1"},
    {"SELECT * FROM ORDERLINES WHERE ORDERNO = USER AND LINENO IS NULL",
     "ORDERLINES: ORDERLINES.LINENO=NULL#2 ORDERLINES.ORDERNO=USER#1"},
    // Aliases compare without regard to case.
    {"SELECT * FROM CUSTOMERS c WHERE C.CUSTNO = 'x'", "c: C.CUSTNO='x'#1"},
    // Not usable: a column outside every key, OR, BETWEEN, IN, LIKE, NOT, an
    // expression, a subquery.
    {"SELECT * FROM ORDERLINES WHERE PRODNO = 'P1'", "ORDERLINES:"},
    {"SELECT * FROM CUSTOMERS a WHERE a.CUSTNO = '1' OR a.CUSTNO = '2'", "a:"},
    {"SELECT * FROM CUSTOMERS WHERE CUSTNO BETWEEN 'a' AND 'b' OR CUSTNO IN ('c') OR "
     "CUSTNO LIKE 'd%' OR NOT CUSTNO = 'e'",
     "CUSTOMERS:"},
    {"SELECT * FROM CUSTOMERS WHERE CUSTNO = 'a' + 'b' AND CUSTNO = (SELECT MAX(CUSTNO) FROM "
     "ORDERS) AND CUSTNO IN (SELECT CUSTNO FROM ORDERS)",
     "CUSTOMERS:"},
    // A join comparison restricts only the later table.
    {"SELECT * FROM CUSTOMERS a, ORDERS b WHERE a.CUSTNO = b.ORDERNO",
     "a: | b: b.ORDERNO=a.CUSTNO#1"},
    {"SELECT * FROM ORDERS b, CUSTOMERS a WHERE a.CUSTNO = b.ORDERNO",
     "b: | a: a.CUSTNO=b.ORDERNO#1"},
    // The right-hand table of a join takes its restrictions from its ON condition.
    {"SELECT * FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o ON c.CUSTNO = o.ORDERNO} WHERE "
     "o.ORDERNO = 'x' AND c.CUSTNO > 'y'",
     "c: c.CUSTNO>'y'#1 | o: o.ORDERNO=c.CUSTNO#1"},
};
INSTANTIATE_TEST_SUITE_P(Plan, RestrictionList, ::testing::ValuesIn(kRestrictions));

TEST_F(PlanTest, SubqueriesUpdatesAndDeletesAreRestrictedToo) {
  // A column of the enclosing query counts as a constant in the subquery.
  ASSERT_EQ(Plan("SELECT NAME FROM CUSTOMERS c WHERE EXISTS (SELECT 1 FROM ORDERS o WHERE "
                 "o.ORDERNO = c.CUSTNO) AND c.CUSTNO = ANY (SELECT ORDERNO FROM ORDERS x "
                 "WHERE x.ORDERNO <= 'O9')"),
            0);
  EXPECT_EQ(Restrictions(Root()), "c:");
  const BooleanFields& both = N(Where()).boolean;
  EXPECT_EQ(Restrictions(N(both.left).predicate.left), "o: o.ORDERNO=c.CUSTNO#1");
  EXPECT_EQ(Restrictions(N(both.right).predicate.right), "x: x.ORDERNO<='O9'#1");

  ASSERT_EQ(
      Plan("DELETE FROM ORDERLINES WHERE LINENO = '001' AND ? = ORDERNO AND ORDERNO = PRODNO"), 0);
  EXPECT_EQ(Restrictions(Root()), "ORDERLINES: ORDERLINES.LINENO='001'#2 ORDERLINES.ORDERNO=?#1");
  ASSERT_EQ(Plan("UPDATE CUSTOMERS SET NAME = 'x' WHERE CUSTNO >= ?"), 0);
  EXPECT_EQ(Restrictions(Root()), "CUSTOMERS: CUSTOMERS.CUSTNO>=?#1");
  EXPECT_EQ(Plan("INSERT INTO NOTES (NOTENO) VALUES ('1')"), 0);
  EXPECT_EQ(Plan("CREATE TABLE T (A CHAR(1))"), 0);
}

TEST_F(PlanTest, TheOrderByTableMovesToTheFront) {
  const struct {
    const char* sql;
    const char* from;  ///< FROM order after planning
    std::uint32_t moved;
    std::uint16_t orderColumns;  ///< of the moved table
  } cases[] = {
      {"SELECT a.NAME FROM CUSTOMERS a, ORDERS b ORDER BY b.STATUS", "b a ", 1, 1},
      {"SELECT a.NAME FROM CUSTOMERS a, ORDERS b, NOTES c ORDER BY c.TEXT DESC, c.NOTENO", "c a b ",
       1, 2},
      {"SELECT NAME FROM CUSTOMERS ORDER BY NAME", "CUSTOMERS ", 1, 1},
      {"SELECT a.NAME FROM CUSTOMERS a, ORDERS b ORDER BY b.STATUS, a.NAME", "a b ", 0, 0},
      {"SELECT a.NAME FROM CUSTOMERS a, ORDERS b ORDER BY b.STATUS, a.NAME, b.TOTAL", "a b ", 0, 0},
      {"SELECT DISTINCT a.NAME FROM CUSTOMERS a, ORDERS b ORDER BY b.STATUS", "a b ", 0, 0},
      {"SELECT b.STATUS FROM CUSTOMERS a, ORDERS b GROUP BY b.STATUS", "a b ", 0, 0},
      {"SELECT c.NAME FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o ON c.CUSTNO = o.CUSTNO} "
       "ORDER BY o.STATUS",
       "c o ", 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Plan(c.sql), 0) << c.sql;
    EXPECT_EQ(FromOrder(), c.from) << c.sql;
    EXPECT_EQ(N(Root()).select.orderTableMoved, c.moved) << c.sql;
    const NodeIndex front = N(N(Root()).select.fromList).fromItem.table;
    EXPECT_EQ(N(front).table.orderColumns, c.orderColumns) << c.sql;
    EXPECT_EQ(N(front).table.orderPosition, c.moved) << c.sql;
    EXPECT_EQ(N(front).table.firstOrderItem, c.moved ? N(Root()).select.orderBy : kNoNode) << c.sql;
    // Only the moved table keeps an ORDER BY position.
    for (NodeIndex i = N(N(Root()).select.fromList).fromItem.next; i != kNoNode;
         i = N(i).fromItem.next)
      EXPECT_EQ(N(N(i).fromItem.table).table.orderPosition, 0) << c.sql;
  }
}

TEST_F(PlanTest, OnlyAForwardOnlyCursorReordersTheFromList) {
  ctx.cursorType = SQL_CURSOR_KEYSET_DRIVEN;
  ASSERT_EQ(Plan("SELECT a.NAME FROM CUSTOMERS a, ORDERS b ORDER BY b.STATUS"), 0);
  EXPECT_EQ(FromOrder(), "a b ");
  EXPECT_EQ(N(Root()).select.orderTableMoved, 0u);
}

// "WHERE g OR g OR ... OR g" with n groups g.
std::string OrGroups(int n, const char* group, const char* last = nullptr) {
  std::string s = "SELECT * FROM ORDERLINES WHERE ";
  for (int i = 0; i < n; ++i) {
    if (i) s += " OR ";
    s += (i == n - 1 && last) ? last : group;
  }
  return s;
}

TEST_F(PlanTest, TenGroupsOfKeyEqualitiesAreABatchedLookup) {
  const char* pair = "ORDERNO = ? AND LINENO = ?";
  const struct {
    std::string sql;
    bool batched;
  } cases[] = {
      {OrGroups(10, pair), true},
      {OrGroups(9, pair), false},
      {OrGroups(11, pair), false},
      {OrGroups(10, "ORDERNO = ?"), true},
      {OrGroups(10,
                "(ORDERNO = ? AND LINENO = ? AND PRODNO = ? AND QTY = ? AND DISCOUNT = ? "
                "AND UNITPRICE = ?)"),
       true},
      {OrGroups(10,
                "(ORDERNO = ? AND LINENO = ? AND PRODNO = ? AND QTY = ? AND DISCOUNT = ? "
                "AND UNITPRICE = ? AND LINEAMOUNT = ?)"),
       false},
      // Every group must have the tenth group's shape and columns.
      {OrGroups(10, pair, "LINENO = ? AND ORDERNO = ?"), false},
      {OrGroups(10, pair, "ORDERNO = ? AND LINENO = ? AND PRODNO = ?"), false},
      {OrGroups(10, pair, "ORDERNO = ? AND LINENO = '1'"), false},
      {OrGroups(10, pair, "ORDERNO = ? AND LINENO > ?"), false},
      {OrGroups(10, pair) + " ORDER BY ORDERNO", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Plan(c.sql), 0) << c.sql << ": " << ctx.errorArg;
    const SelectFields& s = N(Root()).select;
    EXPECT_EQ(s.batchedLookup, c.batched ? 1u : 0u) << c.sql;
    if (c.batched) {
      EXPECT_EQ(s.sortRecordLength, 9u);
      EXPECT_EQ(s.rowPositionOffset, 6u);
    }
  }
  // Not at the root, with a second table, or with DISTINCT: no.
  std::string inner = OrGroups(10, pair);
  inner = "SELECT NAME FROM CUSTOMERS WHERE EXISTS (" + inner + ")";
  ASSERT_EQ(Plan(inner), 0);
  EXPECT_EQ(N(N(Where()).predicate.left).select.batchedLookup, 0u);
  std::string twoTables = OrGroups(10, "l.ORDERNO = ?");
  twoTables.replace(twoTables.find("ORDERLINES"), 10, "ORDERLINES l, CUSTOMERS c");
  ASSERT_EQ(Plan(twoTables), 0);
  EXPECT_EQ(N(Root()).select.batchedLookup, 0u);
  std::string distinct = OrGroups(10, pair);
  distinct.replace(0, 8, "SELECT DISTINCT ORDERNO");
  ASSERT_EQ(Plan(distinct), 0);
  EXPECT_EQ(N(Root()).select.batchedLookup, 0u);
}

TEST_F(PlanTest, BatchedLookupPartsOnTheirOwn) {
  ASSERT_EQ(Plan(OrGroups(10, "ORDERNO = ? AND LINENO = ?")), 0);
  const NodeIndex where = Where();
  const NodeIndex tenth = FindTenthGroup(*tree, where);
  ASSERT_NE(tenth, kNoNode);
  EXPECT_TRUE(IsKeyEqualityGroup(*tree, tenth));
  EXPECT_TRUE(IsKeyEquality(*tree, N(tenth).boolean.left));
  EXPECT_FALSE(IsKeyEquality(*tree, tenth));
  EXPECT_TRUE(SameShape(*tree, N(where).boolean.left, tenth));
  EXPECT_FALSE(SameShape(*tree, N(N(where).boolean.left).boolean.left, tenth));
  EXPECT_EQ(FindTenthGroup(*tree, N(where).boolean.right), kNoNode);  // eight ORs left
  // The collector used per group by the executor: a group's restrictions.
  const NodeIndex table = N(N(Root()).select.fromList).fromItem.table;
  std::uint16_t count = 0;
  NodeIndex first = kNoNode;
  ASSERT_EQ(CollectRestrictions(tree, table, tenth, Root(), &count, &first), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(N(first).predicate.keyPosition, 2);
}

}  // namespace
}  // namespace rz
