// Statements and the trees they parse into, in the tree's text form: every
// statement form, the select list and its aliases, FROM lists and outer-join
// escapes, conditions and predicates, expressions and literals, escapes, and
// the statement-kind field the parser sets. Errors are in parser_errors_test.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/sql/parse_helper.h"

namespace rz {
namespace {

using test::Parse;

// The statement, the tree text it must produce and the expected statementKind. In these tables
// that kind is 4 for SELECT, 5 for INSERT, 7 for UPDATE, 6 for DELETE and 0 for CREATE, DROP and
// SQL.
struct ShapeCase {
  const char* sql;
  const char* tree;
  int statementKind;
};

// The whole statement is printed, since every statement in these tables is short.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.sql;
}

class ParserShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ParserShape, ParsesInto) {
  const ShapeCase& c = GetParam();
  // Level 0 turns the outer-join rewrite off, so FROM lists come out in written order and the
  // statement text is left unchanged.
  const auto r = Parse(c.sql, 0);
  EXPECT_EQ(r.tree, c.tree);
  EXPECT_EQ(r.statementKind, c.statementKind);
}

// In the tree text numbers carry a "#type" suffix, an alias is shown as "AS name" whether written
// with AS, bare or as a second string, DESC is kept while ASC and ALL leave no mark, and TOP and
// DISTINCT become select attributes.
const ShapeCase kSelects[] = {
    {"SELECT a FROM t", "(select list=(a) from=(t))", 4},
    {"select * from t", "(select list=* from=(t))", 4},
    {"SELECT a, b AS x, c y, t.*, 'lit' 'alias' FROM t",
     "(select list=(a b AS x c AS y t.* 'lit' AS alias) from=(t))", 4},
    {"SELECT TOP 10 DISTINCT a FROM t ORDER BY 2 DESC, a ASC, t.b",
     "(select distinct top=10 list=(a) from=(t) order=(2#int DESC a t.b))", 4},
    {"SELECT ALL a FROM t", "(select list=(a) from=(t))", 4},
    {"SELECT a FROM t1 x, t2, \"Order Lines\" y CROSS JOIN t3",
     "(select list=(a) from=(t1 x t2 Order Lines y t3))", 4},
    // A semicolon is a word character: an alias, or part of the table name.
    {"SELECT a FROM t ;", "(select list=(a) from=(t ;))", 4},
    {"SELECT a FROM t;", "(select list=(a) from=(t;))", 4},
    {"SELECT a FROM t WHERE a<>b", "(select list=(a) from=(t) where=(<> a b))", 4},
    {"SELECT a, SUM(b) FROM t GROUP BY a, t.c HAVING SUM(b) > ?",
     "(select list=(a (SUM b)) from=(t) group=(a t.c) having=(> (SUM b) ?1))", 4},
    {"SELECT COUNT(*), COUNT(a), AVG(a), MIN(a), MAX(a), SUM(a+1) FROM t",
     "(select list=((COUNT *) (COUNT a) (AVG a) (MIN a) (MAX a) (SUM (+ a 1#int))) from=(t))", 4},
};
INSTANTIATE_TEST_SUITE_P(Select, ParserShape, ::testing::ValuesIn(kSelects));

// Each joined table lists its ON condition and, as left=, the table it hangs from. Written
// right-nested, t3 hangs from t2; behind a parenthesised join, t3 hangs from t1. The ODBC
// "--(*vendor...*)--" form parses the same as the {oj} escape.
const ShapeCase kJoins[] = {
    {"SELECT a FROM {oj t1 LEFT OUTER JOIN t2 ON t1.a = t2.a}",
     "(select list=(a) from=(t1 (LEFT t2 on=(= t1.a t2.a) left=t1)))", 4},
    {"SELECT a FROM t0, {oj t1 x LEFT JOIN t2 y ON x.a = y.a}, t3",
     "(select list=(a) from=(t0 t1 x (LEFT t2 y on=(= x.a y.a) left=t1) t3))", 4},
    {"SELECT a FROM {oj t1 INNER JOIN t2 ON t1.a = t2.a}",
     "(select list=(a) from=(t1 (INNER t2 on=(= t1.a t2.a) left=t1)))", 4},
    {"SELECT a FROM {oj t1 JOIN t2 ON t1.a = t2.a}",
     "(select list=(a) from=(t1 (INNER t2 on=(= t1.a t2.a) left=t1)))", 4},
    // Joins nest to the right: the inner ON belongs to t2 and t3.
    {"SELECT a FROM {oj t1 LEFT OUTER JOIN t2 LEFT OUTER JOIN t3 ON t2.a = t3.a ON t1.a = t2.a}",
     "(select list=(a) from=(t1 (LEFT t2 on=(= t1.a t2.a) left=t1) (LEFT t3 on=(= t2.a t3.a) "
     "left=t2)))",
     4},
    {"SELECT a FROM {oj (t1 INNER JOIN t2 ON t1.a = t2.a) INNER JOIN t3 ON t2.b = t3.b}",
     "(select list=(a) from=(t1 (INNER t2 on=(= t1.a t2.a) left=t1) (INNER t3 on=(= t2.b t3.b) "
     "left=t1)))",
     4},
    {"SELECT a FROM --(*vendor(Microsoft),product(ODBC) oj t1 LEFT OUTER JOIN t2 ON "
     "t1.a = t2.a*)--",
     "(select list=(a) from=(t1 (LEFT t2 on=(= t1.a t2.a) left=t1)))", 4},
};
INSTANTIATE_TEST_SUITE_P(Joins, ParserShape, ::testing::ValuesIn(kJoins));

// IS NULL and IS NOT NULL become = and <> against NULL. A comparison with a bare subquery is
// marked ONE, next to ANY and ALL. AND and OR each nest rightward, with AND grouped first.
const ShapeCase kConditions[] = {
    {"SELECT a FROM t WHERE a IS NULL", "(select list=(a) from=(t) where=(= a NULL))", 4},
    {"SELECT a FROM t WHERE t.a IS NOT NULL", "(select list=(a) from=(t) where=(<> t.a NULL))", 4},
    {"SELECT a FROM t WHERE NOT (NOT a = 1)",
     "(select list=(a) from=(t) where=(NOT (NOT (= a 1#int))))", 4},
    // AND binds tighter than OR; both chains lean right.
    {"SELECT a FROM t WHERE a = 1 AND b = 2 AND c = 3 OR d = 4 OR e = 5",
     "(select list=(a) from=(t) where=(OR (AND (= a 1#int) (AND (= b 2#int) (= c 3#int))) (OR "
     "(= d 4#int) (= e 5#int))))",
     4},
    {"SELECT a FROM t WHERE a BETWEEN 1 AND 2 AND b NOT BETWEEN c AND d",
     "(select list=(a) from=(t) where=(AND (BETWEEN a 1#int 2#int) (NOT BETWEEN b c d)))", 4},
    {"SELECT a FROM t WHERE a IN (1, 'x', ?, NULL) AND b NOT IN (SELECT c FROM u)",
     "(select list=(a) from=(t) where=(AND (IN a (1#int 'x' ?1 NULL)) (NOT IN b (select "
     "list=(c) from=(u)))))",
     4},
    {"SELECT a FROM t WHERE a LIKE 'x%' OR b NOT LIKE ? OR c LIKE USER",
     "(select list=(a) from=(t) where=(OR (LIKE a 'x%') (OR (NOT LIKE b ?1) (LIKE c USER))))", 4},
    {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.b = t.a)",
     "(select list=(a) from=(t) where=(EXISTS (select list=* from=(u) where=(= u.b t.a))))", 4},
    {"SELECT a FROM t WHERE a = ANY (SELECT b FROM u) AND a > ALL (SELECT b FROM u) AND "
     "a <= (SELECT MAX(b) FROM u)",
     "(select list=(a) from=(t) where=(AND (= ANY a (select list=(b) from=(u))) (AND (> ALL a "
     "(select list=(b) from=(u))) (<= ONE a (select list=((MAX b)) from=(u))))))",
     4},
    // A parenthesised expression is not taken for a parenthesised condition.
    {"SELECT a FROM t WHERE (a + 1) * 2 >= 3 AND ((b < 1) OR c > 2)",
     "(select list=(a) from=(t) where=(AND (>= (* (+ a 1#int) 2#int) 3#int) (OR (< b 1#int) (> "
     "c 2#int))))",
     4},
};
INSTANTIATE_TEST_SUITE_P(Conditions, ParserShape, ::testing::ValuesIn(kConditions));

// Unary minus becomes NEG, unary plus leaves no node, and binary minus groups to the left. A
// ten-digit integer is typed double while nine digits stay int. "12." is an int. "00.250" shows as
// ".250" but is dec(5,3), counting all five written digits.
const ShapeCase kExpressions[] = {
    {"SELECT a - -5, -a * b / c, +a, a - b - c FROM t",
     "(select list=((- a (NEG 5#int)) (/ (* (NEG a) b) c) a (- (- a b) c)) from=(t))", 4},
    // Literal types: 10 characters make an integer a double; exact numerics keep
    // digits and scale with leading zeros dropped.
    {"SELECT 1.50, 007, 1234567890, 123456789, 12., .5, 00.250, 1e5, 1.5E-3 FROM t",
     "(select list=(1.50#dec(3,2) 007#int 1234567890#dbl 123456789#int 12#int .5#dec(1,1) "
     ".250#dec(5,3) 1e5#dbl 1.5E-3#dbl) from=(t))",
     4},
    {"SELECT 'it''s', USER, ? FROM t WHERE a = ?",
     "(select list=('it's' USER ?1) from=(t) "
     "where=(= a ?2))",
     4},
    {"SELECT a FROM t WHERE a = {d '2001-02-03'} AND b = {t '12:30:00'} AND "
     "c = {ts '2001-02-03 12:30:00.5'} AND d = --(*vendor(Microsoft),product(ODBC) d "
     "'1999-12-31'*)--",
     "(select list=(a) from=(t) where=(AND (= a {d 2001-02-03}) (AND (= b {t 12:30:00}) (AND (= "
     "c {ts 2001-02-03 12:30:00.500000000}) (= d {d 1999-12-31})))))",
     4},
    {"SELECT {fn UCASE(a)}, {fn POSITION('a' IN b)}, {fn EXTRACT(YEAR FROM d)}, {fn NOW()}, "
     "{fn LEFT(a, 2)} FROM t",
     "(select list=((fn UCASE (a)) (fn POSITION ('a' b)) (fn EXTRACT (YEAR d)) (fn NOW) (fn "
     "LEFT (a 2#int))) from=(t))",
     4},
    {"SELECT --(*vendor(Microsoft),product(ODBC) fn CONCAT(a, NULL)*)-- FROM t",
     "(select list=((fn CONCAT (a NULL))) from=(t))", 4},
};
INSTANTIATE_TEST_SUITE_P(Expressions, ParserShape, ::testing::ValuesIn(kExpressions));

// A scalar-function escape longer than a raw escape clause may be.
TEST(Parser, LongScalarEscapeIsNotARawClause) {
  // A 300-byte string inside a {fn} escape must come back whole as a scalar function argument,
  // with no error for its length.
  const std::string sql = "SELECT {fn CONCAT('" + std::string(300, 'x') + "', a)} FROM t";
  EXPECT_EQ(Parse(sql).tree,
            "(select list=((fn CONCAT ('" + std::string(300, 'x') + "' a))) from=(t))");
}

// A nested SELECT is parsed after the INSERT or UPDATE word, so INSERT ... SELECT and UPDATE ...
// IN (SELECT ...) both report 4.
const ShapeCase kOtherStatements[] = {
    {"INSERT INTO t (a, b) VALUES (1, NULL)", "(insert t cols=(a b) values=(1#int NULL))", 5},
    {"INSERT INTO t VALUES (?, 'x', {d '2001-01-01'}, -1)",
     "(insert t values=(?1 'x' {d 2001-01-01} (NEG 1#int)))", 5},
    // The last SELECT, INSERT, DELETE or UPDATE parsed sets the statement kind.
    {"INSERT INTO t SELECT a FROM u", "(insert t values=(select list=(a) from=(u)))", 4},
    {"UPDATE t SET a = 1, b = NULL WHERE c = ?", "(update t set=(a=1#int b=NULL) where=(= c ?1))",
     7},
    {"UPDATE t SET a = a + 1 WHERE b IN (SELECT c FROM u)",
     "(update t set=(a=(+ a 1#int)) where=(IN b (select list=(c) from=(u))))", 4},
    {"DELETE FROM t WHERE a = 1", "(delete t where=(= a 1#int))", 6},
    {"DELETE FROM t", "(delete t)", 6},
    {"CREATE TABLE t (a CHAR(10), b NUMERIC(10,2), c INTEGER)",
     "(create-table t (a:CHAR(10) b:NUMERIC(10,2) c:INTEGER))", 0},
    {"CREATE INDEX i ON t (a)", "(create-index i t (a))", 0},
    {"CREATE UNIQUE INDEX i ON t (a DESC, b ASC)", "(create-unique-index i t (a DESC b))", 0},
    {"DROP TABLE t", "(drop-table t)", 0},
    {"DROP INDEX i", "(drop-index i)", 0},
    {"SQL", "(sql)", 0},
    {"SELECT * FROM \"Customer List\"", "(select list=* from=(Customer List))", 4},
};
INSTANTIATE_TEST_SUITE_P(Statements, ParserShape, ::testing::ValuesIn(kOtherStatements));

TEST(Parser, NodeFieldsOfLiteralsAndJoins) {
  ParseTree* tree = nullptr;
  // Level 1 is on, but with no ORDER BY the rewrite does not happen, so the FROM chain stays a,
  // then b.
  ASSERT_EQ(Parse("SELECT 1.50, 1e5, 42 FROM {oj a LEFT JOIN b ON a.k = b.k}", 1, &tree).rc, 0);
  const Node& select = (*tree)[tree->header().root];
  ASSERT_EQ(select.kind, NODE_SELECT);
  // The select list is a chain of list-item nodes linked by next, each pointing at a separate
  // expression node.
  NodeIndex item = select.select.selectList;
  const Node& dec = (*tree)[(*tree)[item].listItem.expression];
  // For 1.50 the literal's precision counts its digits (3) and its scale the digits after the
  // point (2). The double takes precision 15 and scale -1, and the integer takes precision 10 and
  // keeps its source text "42".
  EXPECT_EQ(dec.valueClass, kClassNumeric);
  EXPECT_EQ(dec.sqlType, 3);
  EXPECT_EQ(dec.precision, 3u);
  EXPECT_EQ(dec.scale, 2);
  EXPECT_DOUBLE_EQ(dec.number.value, 1.5);
  item = (*tree)[item].listItem.next;
  const Node& dbl = (*tree)[(*tree)[item].listItem.expression];
  EXPECT_EQ(dbl.valueClass, kClassDouble);
  EXPECT_EQ(dbl.sqlType, 8);
  EXPECT_EQ(dbl.precision, 15u);
  EXPECT_EQ(dbl.scale, -1);
  EXPECT_DOUBLE_EQ(dbl.number.value, 100000.0);
  item = (*tree)[item].listItem.next;
  const Node& integer = (*tree)[(*tree)[item].listItem.expression];
  EXPECT_EQ(integer.valueClass, kClassInteger);
  EXPECT_EQ(integer.sqlType, 4);
  EXPECT_EQ(integer.precision, 10u);
  EXPECT_EQ(integer.scale, 0);
  EXPECT_STREQ(tree->text(integer.number.text), "42");

  const NodeIndex first = select.select.fromList;
  const NodeIndex second = (*tree)[first].fromItem.next;
  const TableFields& left = (*tree)[(*tree)[first].fromItem.table].table;
  const TableFields& right = (*tree)[(*tree)[second].fromItem.table].table;
  // The first table carries no join: it is inner with no ON condition.
  EXPECT_EQ(left.joinKind, kJoinInner);
  EXPECT_EQ(left.onCondition, kNoNode);
  EXPECT_EQ(right.joinKind, kJoinLeftOuter);
  // leftSide holds the index of the first FROM item, not of its table node.
  EXPECT_EQ(right.leftSide, first);
  EXPECT_EQ((*tree)[right.onCondition].kind, NODE_PREDICATE);
  EXPECT_EQ((*tree)[second].fromItem.next, kNoNode);
  FreeTree(tree);
}

// Parameters are chained from the header in order and numbered from 1; a
// parameter met by an alternative that failed does not stay in the chain.
TEST(Parser, ParameterChain) {
  ParseTree* tree = nullptr;
  // "(? + 1)" is first tried as a parenthesised condition, which fails, then as an expression. The
  // five markers must still give a chain of exactly five, numbered 1 to 5 in text order.
  ASSERT_EQ(Parse("SELECT ? FROM t WHERE (? + 1) = a AND b LIKE ? AND c IN (?, ?)", 1, &tree).rc,
            0);
  int count = 0;
  for (NodeIndex p = tree->header().firstParameter; p != kNoNode; p = (*tree)[p].parameter.next) {
    ++count;
    EXPECT_EQ((*tree)[p].kind, NODE_PARAMETER);
    EXPECT_EQ((*tree)[p].parameter.number, count);
  }
  EXPECT_EQ(count, 5);
  FreeTree(tree);
}

// A statement of several hundred nodes grows the node array and the string space
// many times over; the tree still reads back whole.
TEST(Parser, LargeStatementGrowsTheTree) {
  std::string sql = "SELECT ";
  std::string list;
  // The statement and the expected tree text are built side by side: comma-separated in the SQL
  // and blank-separated in the tree text.
  for (int i = 0; i < 300; ++i) {
    sql += (i ? ", c" : "c") + std::to_string(i);
    list += (i ? " c" : "c") + std::to_string(i);
  }
  sql += " FROM t";
  ParseTree* tree = nullptr;
  ASSERT_EQ(Parse(sql, 1, &tree).rc, 0);
  // Each column takes at least a list-item node and an expression node, so 300 columns push the
  // node capacity to 600 or more.
  EXPECT_GE(tree->header().capacity, 600u);
  EXPECT_EQ(TreeText(*tree), "(select list=(" + list + ") from=(t))");
  FreeTree(tree);
}

TEST(Parser, NulEndsTheText) {
  // The string is built with an explicit length of 23, so the NUL and "garbage" are part of the
  // buffer the parser gets; the parse must stop at the NUL.
  EXPECT_EQ(Parse(std::string("SELECT a FROM t\0garbage", 23)).tree, "(select list=(a) from=(t))");
}

}  // namespace
}  // namespace rz
