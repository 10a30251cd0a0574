// SELECT analysis against the sample database: grouping and the ORDER BY it
// appends, star expansion, and the work records with their descriptions for
// sorting, grouping, single-group aggregates, DISTINCT and plain row positions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "tests/unit/sql/analysis_fixture.h"

namespace rz {
namespace {

using test::AnalysisTest;

// The work directory as descriptions name it.
std::string Dir() {
  return "W(" + TempDirectory() + "/)";
}

struct LayoutCase {
  const char* sql;
  std::string sort;          ///< sort description ("" for none)
  std::uint32_t sortLength;  ///< sort (or aggregate, or row-position) record length
  std::uint32_t keyLength;
  std::uint32_t rowPosition;
  std::string distinct;  ///< DISTINCT description ("" for none)
  std::uint32_t distinctLength;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.sql;
}

class WorkRecord : public AnalysisTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WorkRecord, IsLaidOut) {
  const LayoutCase& c = GetParam();
  ASSERT_EQ(Outcome(c.sql), "0");
  const SelectFields& s = N(Root()).select;
  EXPECT_EQ(Text(s.sortDescription), c.sort.empty() ? "" : c.sort + Dir());
  EXPECT_EQ(s.sortRecordLength, c.sortLength);
  EXPECT_EQ(s.sortKeyLength, c.keyLength);
  EXPECT_EQ(s.rowPositionOffset, c.rowPosition);
  EXPECT_EQ(Text(s.distinctDescription), c.distinct.empty() ? "" : c.distinct + Dir());
  EXPECT_EQ(s.distinctRecordLength, c.distinctLength);
  EXPECT_NE(s.workFileName, kNoString);
}

const LayoutCase kLayouts[] = {
    // CHAR(10) then a BIT (an integer, 8 bytes) on one table: segments at 1
    // and 12, the row position at 21, 24 bytes.
    {"SELECT K1 FROM WIDE ORDER BY NOTE, FLAG DESC", "S(1,10,C,A,12,8,E,D)F(FIX,24)", 24, 20, 21,
     "", 0},
    // Two tables: a row position of 4 bytes each; DECIMAL(11,2) takes 13 bytes.
    {"SELECT c.NAME FROM CUSTOMERS c, ORDERS o ORDER BY o.TOTAL DESC", "S(1,13,N,D)F(FIX,22)", 22,
     14, 15, "", 0},
    // Grouping: the ORDER BY on the grouping column is appended, the
    // accumulator of SUM(CREDIT) (DECIMAL(8,2): 10 bytes) follows the key.
    {"SELECT NAME, SUM(CREDIT) FROM CUSTOMERS GROUP BY NAME", "S(1,30,C,A)F(FIX,49)", 49, 31, 0, "",
     0},
    // ORDER BY columns first, then the grouping columns not ordered on; every
    // grouping column keeps its place in the record.
    {"SELECT NAME, CITY, COUNT(*) FROM CUSTOMERS GROUP BY NAME, CITY ORDER BY CITY DESC",
     "S(32,20,C,D,1,30,C,A)F(FIX,61)", 61, 52, 0, "", 0},
    // One group: the accumulators from offset 1, no sort.
    {"SELECT COUNT(*), MAX(NAME) FROM CUSTOMERS", "", 40, 0, 0, "", 0},
    // Nothing to sort or group: row positions from offset 1.
    {"SELECT c.NAME FROM CUSTOMERS c, ORDERS o, PRODUCTS p", "", 12, 0, 1, "", 0},
    // DISTINCT: computed items from offset 6; literals are left out.
    {"SELECT DISTINCT NAME, 'x', CREDIT, CREDIT * 2 FROM CUSTOMERS", "", 0, 0, 0,
     "S(6,30,C,A,37,10,N,A,48,17,N,A)DUPO(B65,6,60)F(FIX,65)", 65},
    {"SELECT DISTINCT 1 FROM CUSTOMERS", "", 0, 0, 0, "S(1,3,C,A)DUPO(B3,6,0)F(FIX,3)", 3},
    {"SELECT DISTINCT NAME FROM CUSTOMERS ORDER BY NAME", "S(1,30,C,A)F(FIX,35)", 35, 31, 32,
     "S(6,30,C,A)DUPO(B36,6,31)F(FIX,36)", 36},
};
INSTANTIATE_TEST_SUITE_P(Layout, WorkRecord, ::testing::ValuesIn(kLayouts));

std::string Repeat(const char* item, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(item);
  return s;
}

TEST_F(AnalysisTest, WorkRecordLimits) {
  const struct {
    std::string sql;
    const char* outcome;
  } cases[] = {
      {"SELECT NAME FROM CUSTOMERS GROUP BY " + Repeat("NAME", 20), "0"},
      {"SELECT NAME FROM CUSTOMERS GROUP BY " + Repeat("NAME", 21), "1047 "},
      {"SELECT NAME FROM CUSTOMERS ORDER BY " + Repeat("NAME", 20), "0"},
      {"SELECT NAME FROM CUSTOMERS ORDER BY " + Repeat("NAME", 21), "1027 "},
      {"SELECT DISTINCT " + Repeat("NAME", 20) + " FROM CUSTOMERS", "0"},
      {"SELECT DISTINCT " + Repeat("NAME", 21) + " FROM CUSTOMERS", "1027 "},
      {"SELECT K1 FROM WIDE ORDER BY MEMO", "1045 MEMO"},
      {"SELECT K1 FROM WIDE ORDER BY BLURB", "0"},
      {"SELECT K1 FROM WIDE GROUP BY MEMO", "1048 MEMO"},
      {"SELECT DISTINCT K1, MEMO FROM WIDE", "1045 MEMO"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.sql), c.outcome) << c.sql;
}

TEST_F(AnalysisTest, GroupingColumnsShareTheirPlaceInTheRecord) {
  ASSERT_EQ(Outcome("SELECT CITY, NAME, COUNT(*) FROM CUSTOMERS GROUP BY NAME, CITY"), "0");
  const NodeIndex city = SelectItem(Root(), 0);
  const NodeIndex name = SelectItem(Root(), 1);
  EXPECT_EQ(N(city).column.grouping, 1u);
  EXPECT_EQ(N(city).column.groupOffset, 32u);
  EXPECT_EQ(N(city).column.groupLength, 20u);
  EXPECT_EQ(N(name).column.groupOffset, 1u);
  EXPECT_EQ(N(name).column.groupLength, 30u);
  const NodeIndex count = SelectItem(Root(), 2);
  EXPECT_EQ(N(count).aggregate.accumulatorOffset, 53u);
  // Both grouping columns were appended to ORDER BY, in GROUP BY order.
  const NodeIndex first = N(Root()).select.orderBy;
  const NodeIndex second = N(first).orderItem.next;
  EXPECT_EQ(Text(N(N(first).orderItem.expression).column.name), "NAME");
  EXPECT_EQ(Text(N(N(second).orderItem.expression).column.name), "CITY");
  EXPECT_EQ(N(second).orderItem.next, kNoNode);
  // Ordered on already: nothing is appended.
  ASSERT_EQ(Outcome("SELECT NAME FROM CUSTOMERS GROUP BY NAME ORDER BY NAME"), "0");
  EXPECT_EQ(N(N(Root()).select.orderBy).orderItem.next, kNoNode);
}

TEST_F(AnalysisTest, StarsExpandToQualifiedColumns) {
  ASSERT_EQ(Outcome("SELECT * FROM COMPANY x, NOTES"), "0");
  std::string list;
  for (NodeIndex i = N(Root()).select.selectList; i != kNoNode; i = N(i).listItem.next) {
    const ColumnFields& c = N(N(i).listItem.expression).column;
    list += Text(c.qualifier) + "." + Text(c.name) + " ";
  }
  EXPECT_EQ(list, "x.NAME x.CITY x.COUNTRY NOTES.NOTENO NOTES.CUSTNO NOTES.TEXT ");

  ASSERT_EQ(Outcome("SELECT 1, y.*, x.CITY FROM COMPANY x, COMPANY y ORDER BY 2"), "0");
  list.clear();
  for (NodeIndex i = N(Root()).select.selectList; i != kNoNode; i = N(i).listItem.next) {
    const Node& e = N(N(i).listItem.expression);
    list += e.kind == NODE_COLUMN ? Text(e.column.qualifier) + "." + Text(e.column.name) : "1";
    list += " ";
  }
  EXPECT_EQ(list, "1 y.NAME y.CITY y.COUNTRY x.CITY ");
  // The ordinal names the first expanded column.
  const NodeIndex ordered = N(N(Root()).select.orderBy).orderItem.expression;
  EXPECT_EQ(Text(N(ordered).column.qualifier), "y");
  EXPECT_EQ(Text(N(ordered).column.name), "NAME");
}

TEST_F(AnalysisTest, EverySubqueryGetsItsOwnLayout) {
  ASSERT_EQ(Outcome("SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN (SELECT DISTINCT CUSTNO FROM "
                    "ORDERS)"),
            "0");
  const NodeIndex subquery = N(Where()).predicate.right;
  const SelectFields& s = N(subquery).select;
  EXPECT_EQ(Text(s.distinctDescription), "S(6,6,C,A)DUPO(B12,6,7)F(FIX,12)" + Dir());
  EXPECT_NE(s.workFileName, kNoString);
  EXPECT_NE(s.workFileName, N(Root()).select.workFileName);
  EXPECT_EQ(s.outerStatement, Root());
  EXPECT_EQ(N(Root()).select.outerStatement, kNoNode);
}

// Without a usable directory for work files, a sort cannot be described.
TEST_F(AnalysisTest, AnUnusableTemporaryDirectoryRefusesTheSort) {
  const char* saved = std::getenv("TMPDIR");
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", std::string(300, 'd').c_str(), 1);
  const std::string ordered = Outcome("SELECT NAME FROM CUSTOMERS ORDER BY NAME");
  const std::string plain = Outcome("SELECT NAME FROM CUSTOMERS");
  if (saved) {
    setenv("TMPDIR", keep.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(ordered, "1046 ");
  EXPECT_EQ(plain, "0");
}

}  // namespace
}  // namespace rz
