// Semantic analysis of real statements against the sample database: the
// refusals with their codes and message arguments, the types expressions get,
// parameters typed by the operators around them, column resolution through
// scopes and enclosing queries, and the rewrites (IN with a subquery, negated
// literals, the column list of an INSERT without one).
#include <gtest/gtest.h>

#include <string>

#include "isam/table_record.h"
#include "resources/sql_types.h"
#include "sql/analyze.h"
#include "tests/unit/sql/analysis_fixture.h"

namespace rz {
namespace {

using test::AnalysisTest;

// One statement and the exact Outcome text it must produce. Error arguments are compared verbatim,
// including the trailing space when the argument is empty.
struct OutcomeCase {
  std::string sql;
  std::string outcome;  ///< "0", or code and message argument
};

// Lets gtest print the statement itself when a parameterised case fails, rather than the struct's
// raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
  *os << c.sql;
}

// Combines the shared database fixture with a parameter, so every OutcomeCase runs as a separate
// test on a fresh session.
class AnalysisOutcome : public AnalysisTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(AnalysisOutcome, Is) {
  EXPECT_EQ(Outcome(GetParam().sql), GetParam().outcome);
}

// Names built around the length limits, as the table shows. A table name of 65 characters (k64
// plus Y) is refused with 1025, while 64 is accepted. Column and index names of 64 characters are
// refused (1034, 1056), while 63 are accepted.
const std::string k64(64, 'X');
const std::string k63(63, 'X');
const std::string kCreateLong = "CREATE TABLE " + k64 + "Y (A CHAR(5))";
const std::string kCreateLongest = "CREATE TABLE " + k64 + " (A CHAR(5))";
const std::string kColumnLong = "CREATE TABLE T (" + k64 + " CHAR(5))";
const std::string kColumnLongest = "CREATE TABLE T (" + k63 + " CHAR(5))";
const std::string kIndexLong = "CREATE INDEX " + k64 + " ON CUSTOMERS (NAME)";
const std::string kIndexLongest = "CREATE INDEX " + k63 + " ON CUSTOMERS (NAME)";
const std::string kDropIndexLong = "DROP INDEX " + k64;
const std::string kDropTableLong = "DROP TABLE " + k64 + "Y";

// Joins n copies of item with ", ". For example, Repeat("NAME", 3) gives "NAME, NAME, NAME"; n = 0
// gives an empty string.
std::string Repeat(const char* item, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(item);
  return s;
}
// Fifteen key columns are accepted and sixteen are refused with 1057. The same column repeated
// still counts once per occurrence.
const std::string kIndex15 = "CREATE INDEX I ON CUSTOMERS (" + Repeat("NAME", 15) + ")";
const std::string kIndex16 = "CREATE INDEX I ON CUSTOMERS (" + Repeat("NAME", 16) + ")";

// Identifiers match regardless of case: c.Custno resolves, and the aliases x and X collide,
// reported as written first ("1032 x"). Error arguments keep a qualifier when one was given, as in
// "1021 x.NAME".
const OutcomeCase kOutcomes[] = {
    // Aggregates and grouping.
    {"SELECT NAME, COUNT(*) FROM CUSTOMERS", "1021 NAME"},
    {"SELECT NAME, COUNT(*) FROM CUSTOMERS GROUP BY NAME", "0"},
    {"SELECT CITY, COUNT(*) FROM CUSTOMERS GROUP BY NAME", "1021 CITY"},
    {"SELECT NAME, CREDIT + 1 FROM CUSTOMERS GROUP BY NAME", "1021 CREDIT"},
    {"SELECT NAME, SUM(CREDIT + 1) FROM CUSTOMERS GROUP BY NAME", "0"},
    {"SELECT NAME FROM CUSTOMERS WHERE COUNT(*) > 1", "1049 COUNT"},
    {"SELECT SUM(COUNT(*)) FROM CUSTOMERS", "1049 COUNT"},
    {"SELECT NAME FROM CUSTOMERS GROUP BY NAME HAVING MAX(CITY) > 'A'", "0"},
    {"SELECT NAME FROM CUSTOMERS HAVING NAME = 'A'", "1052 "},
    {"SELECT * FROM CUSTOMERS GROUP BY NAME", "1050 "},
    {"SELECT SUM(NAME) FROM CUSTOMERS", "1024 SUM"},
    {"SELECT AVG(JOINED) FROM CUSTOMERS", "1024 AVG"},
    {"SELECT MAX(JOINED), MIN(NAME) FROM CUSTOMERS", "0"},
    {"SELECT COUNT(*) FROM CUSTOMERS ORDER BY NAME", "1021 NAME"},
    // Tables, aliases and columns.
    {"SELECT * FROM CUSTOMERS, CUSTOMERS", "1032 CUSTOMERS"},
    {"SELECT * FROM CUSTOMERS x, CUSTOMERS y", "0"},
    {"SELECT * FROM CUSTOMERS x, ORDERS X", "1032 x"},
    {"SELECT NOPE FROM CUSTOMERS", "1021 NOPE"},
    {"SELECT x.NAME FROM CUSTOMERS", "1021 x.NAME"},
    {"SELECT name FROM CUSTOMERS c WHERE C.Custno = 'C00001'", "0"},
    {"SELECT CUSTNO FROM CUSTOMERS, ORDERS", "1037 CUSTNO"},
    {"SELECT CUSTOMERS.CUSTNO FROM CUSTOMERS, ORDERS", "0"},
    {"SELECT NAME FROM NOSUCH", "12 NOSUCH"},
    {"SELECT y.* FROM CUSTOMERS x", "1022 y"},
    {"SELECT x.*, y.NAME FROM CUSTOMERS x, PRODUCTS y", "0"},
    {"SELECT NAME AS N FROM CUSTOMERS ORDER BY N", "1021 N"},
    // ON conditions see the tables of their join only: a nested join's ON
    // condition sees neither the outer join's left side nor later FROM tables.
    {"SELECT c.NAME FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o ON c.CUSTNO = o.CUSTNO}", "0"},
    {"SELECT c.NAME FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o ON CUSTNO = o.CUSTNO}",
     "1037 CUSTNO"},
    {"SELECT 1 FROM PRODUCTS p, {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o ON p.PRODNO = o.CUSTNO}",
     "1021 p.PRODNO"},
    {"SELECT c.NAME FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o LEFT OUTER JOIN NOTES n "
     "ON n.CUSTNO = o.CUSTNO ON c.CUSTNO = o.CUSTNO}",
     "0"},
    {"SELECT c.NAME FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o LEFT OUTER JOIN NOTES n "
     "ON n.CUSTNO = c.CUSTNO ON c.CUSTNO = o.CUSTNO}",
     "1021 c.CUSTNO"},
    {"SELECT c.NAME FROM {oj CUSTOMERS c INNER JOIN ORDERS o ON c.CUSTNO = o.CUSTNO}, NOTES n "
     "WHERE n.CUSTNO = o.CUSTNO",
     "0"},
    {"SELECT c.NAME FROM {oj CUSTOMERS c INNER JOIN ORDERS o ON n.CUSTNO = o.CUSTNO}, NOTES n",
     "1021 n.CUSTNO"},
    // Predicates.
    {"SELECT NAME FROM CUSTOMERS WHERE CREDIT IN (1, NULL)", "1031 "},
    {"SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN ('C00001', NAME)", "1031 "},
    {"SELECT NAME FROM CUSTOMERS WHERE CREDIT NOT IN (1, -2.5, ?)", "0"},
    {"SELECT NAME FROM CUSTOMERS WHERE CREDIT IN (1, 'x')", "1024 IN"},
    {"SELECT NAME FROM CUSTOMERS WHERE CUSTNO = (SELECT CUSTNO, TOTAL FROM ORDERS)", "1066 "},
    {"SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN (SELECT * FROM ORDERS)", "1066 "},
    {"SELECT NAME FROM CUSTOMERS WHERE CUSTNO = ANY (SELECT BLURB FROM WIDE)", "1024 ="},
    {"SELECT NAME FROM CUSTOMERS WHERE CREDIT LIKE 'a%'", "1024 LIKE"},
    {"SELECT NAME FROM CUSTOMERS WHERE NAME NOT LIKE ?", "0"},
    {"SELECT NAME FROM CUSTOMERS WHERE ? = ?", "1023 "},
    {"SELECT NAME FROM CUSTOMERS WHERE -? > CREDIT", "1023 "},
    {"SELECT NAME FROM CUSTOMERS WHERE JOINED BETWEEN ? AND {d '2020-12-31'}", "0"},
    {"SELECT NAME FROM CUSTOMERS WHERE CREDIT BETWEEN 1 AND 'x'", "1024 BETWEEN"},
    {"SELECT NAME FROM CUSTOMERS WHERE JOINED + 'x' > JOINED", "1024 +"},
    {"SELECT NAME FROM CUSTOMERS WHERE JOINED IS NULL AND NOT (CITY IS NOT NULL)", "0"},
    // ORDER BY ordinals.
    {"SELECT CUSTNO, NAME FROM CUSTOMERS ORDER BY 3", "1026 "},
    {"SELECT CUSTNO, NAME FROM CUSTOMERS ORDER BY 0", "1026 "},
    {"SELECT CREDIT + 1, NAME FROM CUSTOMERS ORDER BY 1", "1028 "},
    {"SELECT CREDIT + 1, NAME FROM CUSTOMERS ORDER BY 2 DESC", "0"},
    // INSERT, UPDATE.
    {"INSERT INTO CUSTOMERS (NAME, NAME) VALUES ('a', 'b')", "1033 NAME"},
    {"INSERT INTO CUSTOMERS (CREDIT) VALUES (CREDIT + 1)", "1030 "},
    {"INSERT INTO CUSTOMERS (CUSTNO, NAME) VALUES ('C1')", "1029 "},
    {"INSERT INTO CUSTOMERS (CUSTNO) VALUES ('C1', 'x')", "1029 "},
    {"INSERT INTO CUSTOMERS (JOINED) VALUES ('x')", "1024 <assignment>"},
    {"INSERT INTO CUSTOMERS (CUSTNO, CREDIT, JOINED) VALUES (USER, -5, NULL)", "0"},
    {"INSERT INTO NOTES (NOTENO, TEXT) SELECT CUSTNO, NAME FROM CUSTOMERS", "0"},
    {"INSERT INTO NOTES (NOTENO) SELECT NOTENO FROM CUSTOMERS", "1021 NOTENO"},
    {"INSERT INTO NOTES (NOTENO) SELECT CUSTNO, NAME FROM CUSTOMERS", "1029 "},
    {"INSERT INTO NOTES SELECT * FROM NOTES", "0"},
    {"INSERT INTO NOTES SELECT * FROM CUSTOMERS", "1029 "},
    {"UPDATE CUSTOMERS SET CREDIT = 'x'", "1024 <assignment>"},
    {"UPDATE CUSTOMERS SET CREDIT = CREDIT * 2, NAME = ? WHERE CUSTNO = ?", "0"},
    {"DELETE FROM CUSTOMERS WHERE NOPE = 1", "1021 NOPE"},
    // CREATE and DROP.
    {kCreateLong, "1025 " + k64 + "Y"},
    {kCreateLongest, "0"},
    {kColumnLong, "1034 " + k64},
    {kColumnLongest, "0"},
    {"CREATE TABLE T (A CHAR(5), B DATE, C DECIMAL(9,2), D integer)", "0"},
    {"CREATE TABLE T (A DECIMAL(5))", "1036 DECIMAL"},
    {"CREATE TABLE T (A DATE(5))", "1036 DATE"},
    {"CREATE TABLE T (A CHAR)", "1036 CHAR"},
    {"CREATE TABLE T (A NOTYPE)", "1035 NOTYPE"},
    {kDropTableLong, "1025 " + k64 + "Y"},
    {kIndexLong, "1056 " + k64},
    {kIndexLongest, "0"},
    {kDropIndexLong, "1056 " + k64},
    {kIndex15, "0"},
    {kIndex16, "1057 "},
    {"CREATE INDEX I ON CUSTOMERS (NOPE)", "1021 NOPE"},
    {"SQL", "1015 CREATE, DROP, SELECT, INSERT, UPDATE, or DELETE"},
    // Scalar functions (more in scalar_check_test).
    {"SELECT {fn UCASE(NAME)} FROM CUSTOMERS GROUP BY CITY", "1021 NAME"},
    {"SELECT {fn UCASE(NAME)} FROM CUSTOMERS ORDER BY 1", "1028 "},
};
// Each row of kOutcomes becomes its own test, so one failing row does not hide the rest.
INSTANTIATE_TEST_SUITE_P(Analysis, AnalysisOutcome, ::testing::ValuesIn(kOutcomes));

// Types of the first select-list expression.
struct TypeCase {
  const char* sql;
  // Compared with TypeText, so it follows that function's field order and signed scale.
  const char* type;  ///< class/type/precision/scale
};

void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << c.sql;
}

class ExpressionType : public AnalysisTest, public ::testing::WithParamInterface<TypeCase> {};

// Analysis must succeed first; ASSERT stops the test before a failed tree is walked.
TEST_P(ExpressionType, Is) {
  ASSERT_EQ(Outcome(GetParam().sql), "0");
  EXPECT_EQ(TypeText(SelectItem(Root(), 0)), GetParam().type);
}

// Some precisions can be traced across rows. NAME + 'x' is 30 + 1 = 31, and NAME + CITY is 50, so
// CITY is 20. SUM(CREDIT) widens CREDIT's precision 8 to 15 at the same scale 2.
const TypeCase kTypes[] = {
    // Columns by their SQL type.
    {"SELECT CUSTNO FROM CUSTOMERS", "1/1/6/-1"},
    {"SELECT ACTIVE FROM CUSTOMERS", "4/-7/1/0"},
    {"SELECT CREDIT FROM CUSTOMERS", "2/3/8/2"},
    {"SELECT JOINED FROM CUSTOMERS", "9/9/10/-1"},
    {"SELECT BLURB FROM WIDE", "1/-1/300/-1"},
    // Arithmetic.
    {"SELECT 5 + PRICE FROM PRODUCTS", "2/3/13/2"},
    {"SELECT 5 * PRICE FROM PRODUCTS", "2/3/15/2"},
    {"SELECT PRICE * WEIGHT FROM PRODUCTS", "2/3/14/5"},
    {"SELECT PRICE + 1.5E0 FROM PRODUCTS", "8/8/15/-1"},
    {"SELECT NAME + CITY FROM CUSTOMERS", "1/1/50/-1"},
    {"SELECT NAME + 'x' FROM CUSTOMERS", "1/12/31/-1"},
    {"SELECT {d '2020-01-01'} - JOINED FROM CUSTOMERS", "4/4/10/0"},
    {"SELECT JOINED + 30 FROM CUSTOMERS", "9/9/10/-1"},
    {"SELECT -CREDIT FROM CUSTOMERS", "2/3/8/2"},
    // Aggregates.
    {"SELECT COUNT(*) FROM CUSTOMERS", "4/4/10/0"},
    {"SELECT AVG(CREDIT) FROM CUSTOMERS", "8/8/15/-1"},
    {"SELECT MAX(NAME) FROM CUSTOMERS", "1/1/30/-1"},
    {"SELECT SUM(CREDIT) FROM CUSTOMERS", "2/3/15/2"},  // a sum outgrows its column
    // Literals.
    {"SELECT 'abc' FROM CUSTOMERS", "1/12/3/-1"},
    {"SELECT 12 FROM CUSTOMERS", "4/4/10/0"},
    {"SELECT 1.50 FROM CUSTOMERS", "2/3/3/2"},
    {"SELECT USER FROM CUSTOMERS", "1/12/7/-1"},
    {"SELECT {t '10:11:12'} FROM CUSTOMERS", "10/10/8/-1"},
    {"SELECT {ts '2020-01-02 10:11:12'} FROM CUSTOMERS", "11/11/23/3"},
    {"SELECT ? FROM CUSTOMERS", "0/0/0/-1"},
    // Subqueries take the type of their one column.
    {"SELECT NAME FROM CUSTOMERS WHERE CREDIT > ALL (SELECT TOTAL FROM ORDERS)", "1/1/30/-1"},
};
INSTANTIATE_TEST_SUITE_P(Analysis, ExpressionType, ::testing::ValuesIn(kTypes));

// Under version 3, the date, time and timestamp items get type codes 91, 92 and 93. Under version
// 2 they get 9, 10 and 11, matching kTypes. Class, precision and scale stay the same either way.
TEST_F(AnalysisTest, DateTypeCodesFollowTheOdbcVersion) {
  const char* sql =
      "SELECT JOINED, {d '2020-01-01'}, {t '10:00:00'}, {ts '2020-01-01 10:00:00'} "
      "FROM CUSTOMERS";
  // The version is read from the context during analysis, so it must be set before Outcome runs.
  ctx.odbcVersion = 3;
  ASSERT_EQ(Outcome(sql), "0");
  EXPECT_EQ(TypeText(SelectItem(Root(), 0)), "9/91/10/-1");
  EXPECT_EQ(TypeText(SelectItem(Root(), 1)), "9/91/10/-1");
  EXPECT_EQ(TypeText(SelectItem(Root(), 2)), "10/92/8/-1");
  EXPECT_EQ(TypeText(SelectItem(Root(), 3)), "11/93/23/3");
  // The same context is reused, and Analyze frees the version-3 tree before building the new one.
  ctx.odbcVersion = 2;
  ASSERT_EQ(Outcome(sql), "0");
  EXPECT_EQ(TypeText(SelectItem(Root(), 0)), "9/9/10/-1");
  EXPECT_EQ(TypeText(SelectItem(Root(), 3)), "11/11/23/3");
}

// A parameter takes its type from the operator it stands beside.
TEST_F(AnalysisTest, ParametersAreTypedByTheirOperators) {
  const struct {
    const char* sql;
    // Type of the parameter that the tree header's firstParameter points to.
    const char* first;  ///< type of parameter 1
  } cases[] = {
      {"SELECT NAME FROM CUSTOMERS WHERE CREDIT = ?", "2/3/15/2"},
      {"SELECT NAME FROM CUSTOMERS WHERE ? < NAME", "1/1/30/-1"},
      {"SELECT NAME FROM CUSTOMERS WHERE NAME + ? = 'x'", "1/12/32766/-1"},
      {"SELECT NAME FROM CUSTOMERS WHERE JOINED - ? > 5", "9/9/10/-1"},
      {"SELECT NAME FROM CUSTOMERS WHERE JOINED + ? > {d '2020-01-01'}", "4/4/10/0"},
      {"SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN (?, 'C00002')", "1/1/6/-1"},
      {"SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN (SELECT ? FROM ORDERS)", "1/1/6/-1"},
      {"UPDATE CUSTOMERS SET NAME = ?", "1/1/30/-1"},
      {"INSERT INTO CUSTOMERS (JOINED) VALUES (?)", "9/9/10/-1"},
      {"INSERT INTO CUSTOMERS (CUSTNO) SELECT ? FROM ORDERS", "1/1/6/-1"},
  };
  // Each case re-analyses into a fresh tree, and the statement text is attached to any failure.
  for (const auto& c : cases) {
    ASSERT_EQ(Outcome(c.sql), "0") << c.sql;
    EXPECT_EQ(TypeText(tree->header().firstParameter), c.first) << c.sql;
  }
}

TEST_F(AnalysisTest, InWithASubqueryBecomesAQuantifiedComparison) {
  // IN with a subquery becomes = ANY, and NOT IN becomes <> ALL. The right operand is the
  // subquery, typed as its one column CUSTNO. The predicate itself gets the same type as the bit
  // column ACTIVE.
  ASSERT_EQ(Outcome("SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN (SELECT CUSTNO FROM ORDERS)"), "0");
  EXPECT_EQ(N(Where()).predicate.op, kOpEqual);
  EXPECT_EQ(N(Where()).predicate.quantifier, kQuantAny);
  EXPECT_EQ(TypeText(N(Where()).predicate.right), "1/1/6/-1");
  EXPECT_EQ(TypeText(Where()), "4/-7/1/0");
  ASSERT_EQ(Outcome("SELECT NAME FROM CUSTOMERS WHERE CUSTNO NOT IN (SELECT CUSTNO FROM ORDERS)"),
            "0");
  EXPECT_EQ(N(Where()).predicate.op, kOpNotEqual);
  EXPECT_EQ(N(Where()).predicate.quantifier, kQuantAll);
  // A value list keeps its operator.
  ASSERT_EQ(Outcome("SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN ('a', 'b')"), "0");
  EXPECT_EQ(N(Where()).predicate.op, kOpIn);
  EXPECT_EQ(N(Where()).predicate.quantifier, kQuantNone);
}

TEST_F(AnalysisTest, NegatedNumberLiteralsFoldIntoLiterals) {
  // Each item ends up as a single NUMBER node. "- -3" folds twice to 3. For "-0" the sign is
  // dropped from both value and text. -1.5E3 keeps its exponent text and a double type. -2.50 has
  // the same 3/2 precision and scale as 1.50, so the sign is not counted.
  ASSERT_EQ(Outcome("SELECT -5, -2.50, - -3, -0, -1.5E3 FROM CUSTOMERS"), "0");
  const struct {
    double value;
    const char* text;
    const char* type;
  } expected[] = {{-5, "-5", "4/4/10/0"},
                  {-2.5, "-2.50", "2/3/3/2"},
                  {3, "3", "4/4/10/0"},
                  {0, "0", "4/4/10/0"},
                  {-1500, "-1.5E3", "8/8/15/-1"}};
  // Five iterations, one per select item and one per entry in expected.
  for (int k = 0; k < 5; ++k) {
    const NodeIndex item = SelectItem(Root(), k);
    ASSERT_EQ(N(item).kind, NODE_NUMBER) << k;
    EXPECT_EQ(N(item).number.value, expected[k].value) << k;
    EXPECT_EQ(Text(N(item).number.text), expected[k].text) << k;
    EXPECT_EQ(TypeText(item), expected[k].type) << k;
  }
}

// A subquery sees the columns of the queries around it when its own tables do
// not have them; its own tables come first.
TEST_F(AnalysisTest, SubqueriesResolveOutward) {
  // NAME exists only in CUSTOMERS, so it resolves outward. CUSTNO exists in ORDERS, so unqualified
  // it binds to the subquery's own table.
  ASSERT_EQ(Outcome("SELECT NAME FROM CUSTOMERS WHERE EXISTS (SELECT ORDERNO FROM ORDERS "
                    "WHERE STATUS = NAME AND CUSTNO = CUSTOMERS.CUSTNO)"),
            "0");
  // The outer table is the first FROM item of the root. The subquery is the left operand of the
  // EXISTS predicate.
  const NodeIndex outerTable = N(N(Root()).select.fromList).fromItem.table;
  const NodeIndex subquery = N(Where()).predicate.left;
  const NodeIndex innerTable = N(N(subquery).select.fromList).fromItem.table;
  EXPECT_EQ(N(subquery).select.outerStatement, Root());
  // The subquery's WHERE is an AND: the left side is STATUS = NAME and the right side is CUSTNO =
  // CUSTOMERS.CUSTNO.
  const BooleanFields& both = N(N(subquery).select.where).boolean;
  const PredicateFields& byName = N(both.left).predicate;
  const PredicateFields& byCustomer = N(both.right).predicate;
  EXPECT_EQ(N(byName.right).column.table, outerTable);  // NAME: only the outer query has it
  // A column that resolves outward without a qualifier gets the outer table's name filled in as
  // its qualifier.
  EXPECT_EQ(Text(N(byName.right).column.qualifier), "CUSTOMERS");
  EXPECT_EQ(N(byCustomer.left).column.table, innerTable);   // CUSTNO: the subquery's own
  EXPECT_EQ(N(byCustomer.right).column.table, outerTable);  // CUSTOMERS.CUSTNO
  // statement records the query in which the reference appears, the subquery, even though the
  // table belongs to the outer query.
  EXPECT_EQ(N(byCustomer.right).column.statement, subquery);
}

TEST_F(AnalysisTest, TablesOpenAndColumnsResolve) {
  ASSERT_EQ(Outcome("SELECT c.CITY, PRODNO FROM CUSTOMERS c, PRODUCTS WHERE PRICE > 1"), "0");
  const NodeIndex first = N(N(Root()).select.fromList).fromItem.table;
  // The second FROM item is reached through the first item's next link.
  const NodeIndex second = N(N(N(Root()).select.fromList).fromItem.next).fromItem.table;
  ASSERT_NE(N(first).table.openTable, nullptr);
  ASSERT_NE(N(second).table.openTable, nullptr);
  EXPECT_EQ(N(first).table.openTable->name, "CUSTOMERS");
  EXPECT_EQ(Text(N(first).table.alias), "c");
  EXPECT_EQ(Text(N(second).table.alias), "PRODUCTS");  // no alias given: the name

  const NodeIndex city = SelectItem(Root(), 0);
  EXPECT_EQ(N(city).column.table, first);
  // CITY's position in CUSTOMERS, counted from zero.
  EXPECT_EQ(N(city).column.columnIndex, 2);
  EXPECT_EQ(N(city).column.statement, Root());
  // Each resolved column is given a value buffer in the tree's string space.
  EXPECT_NE(N(city).column.valueBuffer, kNoString);
  const NodeIndex prodno = SelectItem(Root(), 1);
  EXPECT_EQ(N(prodno).column.table, second);
  EXPECT_EQ(Text(N(prodno).column.qualifier), "PRODUCTS");  // filled in
}

TEST_F(AnalysisTest, AnInsertWithoutColumnsGetsEveryColumnOfItsTable) {
  // Eight values, one per CUSTOMERS column in table order.
  ASSERT_EQ(Outcome("INSERT INTO CUSTOMERS VALUES ('C9', 'n', 'c', '1', {d '2020-01-01'}, 1, "
                    "5.5, 'e')"),
            "0");
  const InsertFields& ins = N(Root()).insert;
  const TableRecord* table = N(ins.table).table.openTable;
  ASSERT_NE(table, nullptr);
  int k = 0;
  // Walks the generated column list and the table's columns in step, with k as the shared
  // position.
  for (NodeIndex i = ins.columnList; i != kNoNode; i = N(i).columnItem.next, ++k) {
    const ColumnFields& c = N(N(i).columnItem.column).column;
    EXPECT_EQ(Text(c.name), table->columns[static_cast<std::size_t>(k)].name);
    EXPECT_EQ(Text(c.qualifier), "CUSTOMERS");
    EXPECT_EQ(c.table, ins.table);
    EXPECT_EQ(c.columnIndex, k);
  }
  // The list has exactly one entry per table column. Since eight values were accepted, CUSTOMERS
  // has eight columns.
  EXPECT_EQ(k, static_cast<int>(table->columns.size()));
  // A single value against every column is refused with 1029.
  EXPECT_EQ(Outcome("INSERT INTO CUSTOMERS VALUES ('C9')"), "1029 ");
}

TEST_F(AnalysisTest, CreateTableRecordsTheTypeOfEachColumn) {
  // The lowercase "char" resolves to the typeTable entry named CHAR, so type names match
  // regardless of case.
  ASSERT_EQ(Outcome("CREATE TABLE T (A char(5), B DECIMAL(9,2))"), "0");
  const NodeIndex a = N(Root()).createTable.firstColumn;
  const NodeIndex b = N(a).columnDef.next;
  EXPECT_STREQ(session->typeTable[N(a).columnDef.typeIndex].typeName, "CHAR");
  EXPECT_STREQ(session->typeTable[N(b).columnDef.typeIndex].typeName, "DECIMAL");
}

// The aggregates of a SELECT are chained in the order analysis meets them:
// select list, then HAVING; each has its accumulator.
TEST_F(AnalysisTest, AggregatesAreChainedWithTheirAccumulators) {
  ASSERT_EQ(
      Outcome("SELECT COUNT(*), MAX(NAME), AVG(CREDIT) FROM CUSTOMERS HAVING SUM(CREDIT) > 1"),
      "0");
  const struct {
    std::uint16_t function;
    std::uint32_t length;
    bool buffer;
  } expected[] = {
      {kAggCount, 8, false}, {kAggMax, 30, true}, {kAggAvg, 8, false}, {kAggSum, 17, true}};
  NodeIndex g = N(Root()).select.firstAggregate;
  for (const auto& e : expected) {
    ASSERT_NE(g, kNoNode);
    EXPECT_EQ(N(g).aggregate.function, e.function);
    EXPECT_EQ(N(g).aggregate.accumulatorLength, e.length);
    EXPECT_EQ(N(g).aggregate.accumulator != kNoString, e.buffer);
    EXPECT_EQ(N(g).aggregate.statement, Root());
    g = N(g).aggregate.nextAggregate;
  }
  EXPECT_EQ(g, kNoNode);
  // Set because the SELECT contains aggregates.
  EXPECT_EQ(N(Root()).select.aggregateQuery, 1u);
}

// A statement analysed a second time (as a re-prepared tree would be) keeps
// its tables and its aggregate chain instead of linking an aggregate to itself.
TEST_F(AnalysisTest, AnalysingAgainChangesNothing) {
  ASSERT_EQ(Outcome("SELECT CITY, COUNT(*), MAX(NAME) FROM CUSTOMERS GROUP BY CITY"), "0");
  const NodeIndex table = N(N(Root()).select.fromList).fromItem.table;
  // Kept to show that the second pass keeps the same open table record rather than opening
  // another.
  const TableRecord* open = N(table).table.openTable;
  // Called directly on the existing tree, bypassing Analyze, so the tree is not freed or
  // re-parsed.
  ASSERT_EQ(AnalyzeStatement(&ctx, &storage, tree), 0);
  EXPECT_EQ(N(table).table.openTable, open);
  int aggregates = 0;
  // The cap of 10 ends the walk if the chain loops back on itself, so the count check fails
  // instead of hanging.
  for (NodeIndex g = N(Root()).select.firstAggregate; g != kNoNode && aggregates < 10;
       g = N(g).aggregate.nextAggregate)
    ++aggregates;
  EXPECT_EQ(aggregates, 2);
  // After the second pass, the orderBy list still holds one item.
  EXPECT_EQ(N(N(Root()).select.orderBy).orderItem.next, kNoNode);
}

TEST_F(AnalysisTest, ArithmeticReservesResultAndWorkBuffers) {
  ASSERT_EQ(Outcome("SELECT PRICE + 1, PRICE * 2, PRICE / 3, NAME + 'x', 2 * 3 FROM PRODUCTS"),
            "0");
  const struct {
    bool result;
    int work;
  } expected[] = {{true, 0}, {true, 1}, {true, 3}, {true, 0}, {false, 0}};
  for (int k = 0; k < 5; ++k) {
    const ArithmeticFields& f = N(SelectItem(Root(), k)).arithmetic;
    EXPECT_EQ(f.result != kNoString, expected[k].result) << k;
    int work = 0;
    // Counts the work slots that were given a string-space offset.
    for (StrOffset w : f.work) work += w != kNoString;
    EXPECT_EQ(work, expected[k].work) << k;
    EXPECT_EQ(f.statement, Root());
  }
}

}  // namespace
}  // namespace rz
