// Scalar-function calls checked against the function table: overload choice by
// argument classes, the result types (from the entry, the first argument, the
// type union of IFNULL or the target of CONVERT), keyword arguments, and the
// refusals with the function's name.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "sql/scalar_functions.h"
#include "tests/unit/sql/analysis_fixture.h"

namespace rz {
namespace {

using test::AnalysisTest;

struct CallCase {
  const char* call;     ///< a select-list expression over CUSTOMERS
  const char* outcome;  ///< "0", or code and argument
  const char* type;     ///< class/type/precision/scale when accepted
  int entry;            ///< expected table index when accepted
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.call;
}

class ScalarCall : public AnalysisTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(ScalarCall, Is) {
  const CallCase& c = GetParam();
  ASSERT_EQ(Outcome(std::string("SELECT ") + c.call + " FROM CUSTOMERS"), c.outcome);
  if (std::strcmp(c.outcome, "0") != 0) return;
  const NodeIndex f = SelectItem(Root(), 0);
  ASSERT_EQ(N(f).kind, NODE_SCALAR_FUNCTION);
  EXPECT_EQ(TypeText(f), c.type);
  EXPECT_EQ(N(f).function.functionIndex, c.entry);
  EXPECT_EQ(N(f).function.statement, Root());
  // Text and numeric results get a buffer; others none.
  const bool buffered = N(f).valueClass == 1 || N(f).valueClass == 2 || N(f).valueClass == -2;
  EXPECT_EQ(N(f).function.result != kNoString, buffered);
}

const CallCase kCalls[] = {
    {"{fn UCASE(NAME)}", "0", "1/1/30/0", 23},
    {"{fn ucase(NAME)}", "0", "1/1/30/0", 23},
    {"{fn LEFT(NAME, 3)}", "0", "1/12/30/0", 9},
    {"{fn LOCATE('a', NAME, 2)}", "0", "4/5/5/0", 12},
    {"{fn CONCAT(NAME, CITY)}", "0", "1/12/30/0", 5},
    {"{fn SPACE(5)}", "0", "1/12/32766/0", 21},
    // Numeric overloads keep their argument's type.
    {"{fn ABS(CREDIT)}", "0", "2/3/8/2", 25},
    {"{fn ABS(-5)}", "0", "4/4/10/0", 26},
    {"{fn ROUND(CREDIT, 1)}", "0", "2/3/8/2", 58},
    {"{fn MOD(7, 2)}", "0", "4/4/10/0", 45},
    {"{fn POWER(CREDIT, 2)}", "0", "8/6/15/-1", 48},
    {"{fn SIGN(CREDIT)}", "0", "4/-6/3/0", 61},
    {"{fn PI()}", "0", "8/6/15/-1", 46},
    {"{fn NUM(CITY)}", "0", "8/8/15/-1", 115},
    // Dates.
    {"{fn YEAR(JOINED)}", "0", "4/4/10/0", 106},
    {"{fn DAYNAME(JOINED)}", "0", "1/12/32766/0", 76},
    {"{fn NOW()}", "0", "11/11/23/3", 95},
    {"{fn CURDATE()}", "0", "9/9/10/0", 74},
    {"{fn TIMESTAMPADD(SQL_TSI_DAY, 1, {ts '2020-01-01 00:00:00'})}", "0", "11/11/23/3", 102},
    {"{fn TIMESTAMPDIFF(SQL_TSI_MONTH, JOINED, JOINED)}", "0", "4/4/10/0", 103},
    {"{fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, 1, JOINED)}", "1003 ", "", 0},
    {"{fn TIMESTAMPADD(SQL_TSI_CENTURY, 1, JOINED)}", "1059 TIMESTAMPADD", "", 0},
    {"{fn TIMESTAMPADD(x.SQL_TSI_DAY, 1, JOINED)}", "1059 TIMESTAMPADD", "", 0},
    // IFNULL: a type that holds both arguments.
    {"{fn IFNULL(NAME, CITY)}", "0", "1/1/30/-1", 109},
    {"{fn IFNULL(CREDIT, 1)}", "0", "2/3/12/2", 109},
    {"{fn IFNULL(NAME, 1)}", "1059 IFNULL", "", 0},
    // CONVERT: the target type names the result.
    {"{fn CONVERT(CREDIT, SQL_VARCHAR)}", "0", "1/12/10/0", 111},
    {"{fn CONVERT(NAME, SQL_BIGINT)}", "0", "2/-5/20/0", 111},
    {"{fn CONVERT(CREDIT, SQL_DECIMAL)}", "0", "2/3/15/2", 111},
    {"{fn CONVERT(JOINED, SQL_BINARY)}", "0", "-2/-2/6/-1", 111},
    {"{fn CONVERT(NAME, SQL_TYPE_DATE)}", "0", "9/9/10/0", 111},
    {"{fn CONVERT(JOINED, SQL_BIGINT)}", "1009 CONVERT", "", 0},
    {"{fn CONVERT(NAME, SQL_NOTHING)}", "1059 CONVERT", "", 0},
    {"{fn CONVERT(NAME)}", "1059 CONVERT", "", 0},
    // Refusals.
    {"{fn NOSUCH(NAME)}", "1058 NOSUCH", "", 0},
    {"{fn LEFT(NAME, 'x')}", "1059 LEFT", "", 0},
    {"{fn LEFT(NAME)}", "1059 LEFT", "", 0},
    {"{fn SQRT(CREDIT)}", "1059 SQRT", "", 0},
    {"{fn LENGTH(?)}", "1023 ", "", 0},
    {"{fn LENGTH(NULL)}", "1059 LENGTH", "", 0},
    {"{fn LENGTH(NOPE)}", "1021 NOPE", "", 0},
};
INSTANTIATE_TEST_SUITE_P(Scalar, ScalarCall, ::testing::ValuesIn(kCalls));

TEST_F(AnalysisTest, ScalarFunctionsInContext) {
  // A long text argument is refused; aggregates may stand in the arguments of
  // a grouping select list.
  EXPECT_EQ(Outcome("SELECT {fn LENGTH(BLURB)} FROM WIDE"), "1059 LENGTH");
  ASSERT_EQ(Outcome("SELECT {fn ABS(SUM(CREDIT))} FROM CUSTOMERS"), "0");
  EXPECT_EQ(N(Root()).select.aggregateQuery, 1u);
  EXPECT_EQ(Outcome("SELECT NAME FROM CUSTOMERS WHERE {fn ABS(SUM(CREDIT))} > 1"), "1049 SUM");
  EXPECT_EQ(Outcome("SELECT NAME FROM CUSTOMERS WHERE {fn UCASE(NAME)} = ?"), "0");
  EXPECT_EQ(TypeText(tree->header().firstParameter), "1/1/30/0");
  ctx.odbcVersion = 3;
  ASSERT_EQ(Outcome("SELECT {fn CURDATE()} FROM CUSTOMERS"), "0");
  EXPECT_EQ(TypeText(SelectItem(Root(), 0)), "9/91/10/0");
  ASSERT_EQ(Outcome("SELECT DISTINCT {fn UCASE(NAME)} FROM CUSTOMERS"), "0");
  EXPECT_EQ(N(SelectItem(Root(), 0)).function.distinctOffset, 6u);
  EXPECT_EQ(N(SelectItem(Root(), 0)).function.distinctLength, 30u);
}

TEST_F(AnalysisTest, KeywordArgumentsLeaveTheArgumentList) {
  ASSERT_EQ(Outcome("SELECT {fn TIMESTAMPDIFF(SQL_TSI_WEEK, JOINED, JOINED)}, "
                    "{fn EXTRACT(MONTH FROM JOINED)} FROM CUSTOMERS"),
            "0");
  const Node& diff = N(SelectItem(Root(), 0));
  EXPECT_EQ(diff.function.interval, kIntervalWeek);
  int arguments = 0;
  for (NodeIndex i = diff.function.firstArgument; i != kNoNode; i = N(i).listItem.next) ++arguments;
  EXPECT_EQ(arguments, 2);
  const Node& extract = N(SelectItem(Root(), 1));
  EXPECT_EQ(extract.function.extractField, 'M');
  EXPECT_EQ(N(N(extract.function.firstArgument).listItem.expression).kind, NODE_COLUMN);
  EXPECT_EQ(N(extract.function.firstArgument).listItem.next, kNoNode);
}

// Overload resolution walks the entries of one name: they must be neighbours.
TEST(ScalarFunctionTable, OverloadsOfANameAreConsecutive) {
  ASSERT_EQ(kScalarFunctionCount, 117);
  std::set<std::string> done;
  for (int i = 0; i < kScalarFunctionCount; ++i) {
    const std::string name = kScalarFunctions[i].name;
    if (i > 0 && name == kScalarFunctions[i - 1].name) continue;
    EXPECT_TRUE(done.insert(name).second) << name << " appears apart at " << i;
  }
  EXPECT_STREQ(kScalarFunctions[kScalarFunctionCount].name, "");
}

}  // namespace
}  // namespace rz
