// Queries run end to end: parsed, analysed, planned and executed against a tiny
// fixture of this test's own (hand-written expectations) and the kvtool sample
// database (expectations from the values the generator wrote). Every query runs
// twice, with key restrictions and key-order sorting on and with them turned off
// through RIZEDIV_NO_KEYS, and both runs must give the same rows.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/data_source_settings.h"
#include "exec/execution.h"
#include "exec/param_value.h"
#include "isam/session.h"
#include "isam/statement_context.h"
#include "isam/table_record.h"
#include "platform/text.h"
#include "sql/access_plan.h"
#include "sql/analyze.h"
#include "sql/parse_context.h"
#include "sql/parser.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

// P: five parents with a NULL text, a NULL number and a NULL date among them;
// C: children of some parents (and one orphan), read through a key on K;
// G: grandchildren of some children; E: an empty table.
constexpr const char* kDefinitions = R"(
[table P]
file = data/p.kv
[columns P]
K = S 2 @1:0
V = S 6 @2:0
N = N 4 @3:0
D = D 8 @4:0 format "DATE"
[layout P]
separator = |
key = PK unique 1:0:2
key = BYV dup 2:0:6

[table C]
file = data/c.kv
[columns C]
PK = S 2 @1:0
K = S 2 @2:0
W = S 4 @3:0
[layout C]
separator = |
key = CK unique 1:0:2
key = BYK dup 2:0:2

[table G]
file = data/g.kv
[columns G]
K = S 2 @1:0
X = S 4 @2:0
[layout G]
separator = |
key = GK dup 1:0:2

[table E]
file = data/e.kv
[columns E]
K = S 2 @1:0
[layout E]
separator = |
key = EK unique 1:0:2
)";

constexpr const char* kRowsP =
    "a1|abc|1|20231231\n"
    "a2|ab  |2|20240228\n"
    "a3||3|20240131\n"
    "a4|Abc||20241231\n"
    "a5|xyz|5|\n";
constexpr const char* kRowsC = "c1|a1|one\nc2|a1|two\nc3|a3|thr\nc4|zz|orp\n";
constexpr const char* kRowsG = "c1|gx\nc4|gy\n";

int RunCommand(const std::string& command) {
  const int status = std::system((command + " > /dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// One value of a result slot as text: NULL, text without trailing blanks,
// numbers as %g, dates as YYYY-MM-DD.
std::string SlotText(ParseTree* tree, NodeIndex e) {
  const Node& n = (*tree)[e];
  if (n.isNull) return "NULL";
  char buf[64];
  switch (n.valueClass) {
    case kClassChar:
      return TrimRight(tree->text(n.value.text));
    case kClassNumeric:  // zero may be the empty text
      return *tree->text(n.value.text) ? tree->text(n.value.text) : "0";
    case kClassInteger:
    case kClassDouble:
      std::snprintf(buf, sizeof buf, "%g", n.value.number);
      return buf;
    case kClassDate:
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", n.value.date.year,
                    static_cast<unsigned>(n.value.date.month),
                    static_cast<unsigned>(n.value.date.day));
      return buf;
    default:
      return "?";
  }
}

class QueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!dir.empty()) return;
    dir = test::ScratchDir("exec");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(RunCommand(std::string(KVTOOL_PATH) + " gen-sample " + dir + " --rows 20 --expect " +
                         dir + "/expect"),
              0);
    std::ofstream(dir + "/exec.ini") << kDefinitions;
    ASSERT_EQ(RunCommand(std::string(KVTOOL_PATH) + " create " + dir + "/exec.ini"), 0);
    const std::pair<const char*, const char*> loads[] = {
        {"p", kRowsP}, {"c", kRowsC}, {"g", kRowsG}};
    for (const auto& [name, rows] : loads) {
      const std::string input = dir + "/" + name + ".txt";
      std::ofstream(input) << rows;
      ASSERT_EQ(
          RunCommand(std::string(KVTOOL_PATH) + " load " + dir + "/data/" + name + ".kv " + input),
          0)
          << name;
    }
  }
  static void TearDownTestSuite() {
    test::RemoveScratchDir(dir);
    dir.clear();
  }
  void SetUp() override {
    DataSourceSettings settings;
    CopyText(settings.directory, sizeof settings.directory, dir.c_str());
    CopyText(settings.iniFile, sizeof settings.iniFile, "exec.ini");
    CopyText(settings.userId, sizeof settings.userId, "tester");
    char message[kErrorTextSize] = {};
    ASSERT_EQ(ISAMOpen(settings, 0, &session, message), 0) << message;
  }
  void TearDown() override {
    if (session != nullptr) ISAMClose(session);
    unsetenv(kNoKeysVariable);
  }

  // Rows as "v1|v2" joined by ";", or "E<code> <argument>" for a failure.
  // params: one per marker, "\N" for NULL (character parameters only).
  std::string RunOnce(const std::string& sql, const std::vector<std::string>& params = {}) {
    ParseContext ctx;
    StorageContext storage;
    ParseTree* tree = nullptr;
    std::string text = sql;
    ErrorCode rc = ParseStatement(&ctx, session, text.data(), text.size(), &tree);
    if (rc == 0) rc = AnalyzeStatement(&ctx, &storage, tree);
    if (rc == 0) rc = PlanNode(&ctx, tree, 0);
    std::size_t k = 0;
    for (NodeIndex p = rc == 0 ? tree->header().firstParameter : kNoNode; p != kNoNode;
         p = (*tree)[p].parameter.next, ++k) {
      const bool isNull = k >= params.size() || params[k] == "\\N";
      if (!isNull && (*tree)[p].parameter.valueBuffer == kNoString) {
        StrOffset buffer = kNoString;
        EXPECT_EQ(AllocString(tree, kCharParamBuffer, &buffer), 0);
        (*tree)[p].parameter.valueBuffer = buffer;
      }
      rc = isNull ? SetParamValue(tree, p, nullptr, SQL_C_CHAR, nullptr, SQL_NULL_DATA)
                  : SetParamValue(tree, p, nullptr, SQL_C_CHAR, params[k].c_str(), SQL_NTS);
      if (rc != 0) break;
    }
    std::string out;
    if (rc != 0) {
      out = "parse/analysis " + std::to_string(rc) + " " + ctx.errorArg;
      FreeTree(tree);
      return out;
    }
    ExecutionContext exec;
    exec.tree = tree;
    exec.storage = &storage;
    exec.parse = &ctx;
    rc = ExecuteTree(&exec, kNoNode);
    int rows = 0;
    while (rc == 0) {
      rc = MoveCursor(&exec, kNoNode, SQL_FETCH_NEXT, 0);
      if (rc != 0) break;
      std::string row;
      const NodeIndex root = tree->header().root;
      for (NodeIndex item = (*tree)[root].select.selectList; item != kNoNode;
           item = (*tree)[item].listItem.next)
        row += (row.empty() ? "" : "|") + SlotText(tree, (*tree)[item].listItem.expression);
      out += (rows++ ? ";" : "") + row;
    }
    if (rc == kErrNoData) {
      // The end stays the end.
      EXPECT_EQ(MoveCursor(&exec, kNoNode, SQL_FETCH_NEXT, 0), kErrNoData) << sql;
    } else {
      out = "E" + std::to_string(rc) + (ctx.errorArg[0] ? std::string(" ") + ctx.errorArg : "");
    }
    FreeTree(tree);
    return out;
  }

  // Runs with keys and without; both must agree (a refusal to order without a
  // key is the one expected difference, and is reported as the keyed result).
  std::string Run(const std::string& sql, const std::vector<std::string>& params = {}) {
    unsetenv(kNoKeysVariable);
    const std::string keyed = RunOnce(sql, params);
    setenv(kNoKeysVariable, "1", 1);
    const std::string plain = RunOnce(sql, params);
    unsetenv(kNoKeysVariable);
    if (plain.rfind("E1046", 0) != 0) {
      EXPECT_EQ(keyed, plain) << sql << " (keys off)";
    }
    return keyed;
  }

  IsamSession* session = nullptr;
  static std::string dir;
};

std::string QueryTest::dir;

struct QueryCase {
  const char* sql;
  const char* rows;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << c.sql;
}

class FixtureQuery : public QueryTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(FixtureQuery, GivesRows) {
  EXPECT_EQ(Run(GetParam().sql), GetParam().rows);
}

const QueryCase kFixtureCases[] = {
    // Plain reads and empty tables.
    {"SELECT K, V, N, D FROM P",
     "a1|abc|1|2023-12-31;a2|ab|2|2024-02-28;a3|NULL|3|2024-01-31;a4|Abc|NULL|2024-12-31;"
     "a5|xyz|5|NULL"},
    {"SELECT K FROM E", ""},
    {"SELECT E.K, P.K FROM E, P", ""},
    {"SELECT P.K, E.K FROM P, E", ""},
    // Joins: inner, left outer with and without matches, chained outer joins.
    {"SELECT P.K, C.PK FROM P, C WHERE C.K = P.K", "a1|c1;a1|c2;a3|c3"},
    {"SELECT P.K, C.PK FROM {oj P INNER JOIN C ON C.K = P.K}", "a1|c1;a1|c2;a3|c3"},
    {"SELECT P.K, C.PK, C.W FROM {oj P LEFT OUTER JOIN C ON C.K = P.K}",
     "a1|c1|one;a1|c2|two;a2|NULL|NULL;a3|c3|thr;a4|NULL|NULL;a5|NULL|NULL"},
    {"SELECT P.K, C.PK FROM {oj P LEFT OUTER JOIN C ON C.K = P.K} WHERE C.PK IS NULL",
     "a2|NULL;a4|NULL;a5|NULL"},
    {"SELECT P.K, C.PK, G.X FROM {oj P LEFT OUTER JOIN C "
     "LEFT OUTER JOIN G ON G.K = C.PK ON C.K = P.K}",
     "a1|c1|gx;a1|c2|NULL;a2|NULL|NULL;a3|c3|NULL;a4|NULL|NULL;a5|NULL|NULL"},
    {"SELECT P.K, E.K FROM {oj P LEFT OUTER JOIN E ON E.K = P.K}",
     "a1|NULL;a2|NULL;a3|NULL;a4|NULL;a5|NULL"},
    // NULL in conditions.
    {"SELECT K FROM P WHERE V = 'abc'", "a1"},
    {"SELECT K FROM P WHERE V <> 'abc'", "a2;a4;a5"},
    {"SELECT K FROM P WHERE V IS NULL", "a3"},
    {"SELECT K FROM P WHERE N IS NOT NULL", "a1;a2;a3;a5"},
    // AND is three-valued: NULL AND TRUE is NULL, so NOT of it is NULL too.
    {"SELECT K FROM P WHERE NOT (V <> 'zzz' AND N > 1)", "a1"},
    {"SELECT K FROM P WHERE NOT (N > 1 AND V <> 'zzz')", "a1"},
    {"SELECT K FROM P WHERE NOT (V = 'abc' AND N > 0 AND D > {d '2000-01-01'})", "a2;a4;a5"},
    {"SELECT K FROM P WHERE V = 'q' OR N = 3", "a3"},
    {"SELECT K FROM P WHERE NOT (V = 'q' OR N > 4)", "a1;a2"},
    // BETWEEN takes its bounds in either order.
    {"SELECT K FROM P WHERE N BETWEEN 4 AND 2", "a2;a3"},
    {"SELECT K FROM P WHERE N BETWEEN 2 AND 4", "a2;a3"},
    {"SELECT K FROM P WHERE N BETWEEN 5 AND 1", "a1;a2;a3;a5"},
    {"SELECT K FROM P WHERE N NOT BETWEEN 4 AND 2", "a1;a5"},
    // IN lists.
    {"SELECT K FROM P WHERE K IN ('a2', 'a5', 'zz')", "a2;a5"},
    // Quantified comparisons and EXISTS, plain and correlated.
    {"SELECT K FROM P WHERE K > ALL (SELECT K FROM E)", "a1;a2;a3;a4;a5"},
    {"SELECT K FROM P WHERE K > ANY (SELECT K FROM E)", ""},
    {"SELECT K FROM P WHERE K = (SELECT K FROM E)", "E1067"},
    {"SELECT K FROM P WHERE K = (SELECT K FROM C)", "E1067"},
    {"SELECT K FROM P WHERE K = (SELECT K FROM C WHERE PK = 'c3')", "a3"},
    {"SELECT K FROM P WHERE N >= ALL (SELECT N FROM P)", ""},
    {"SELECT K FROM P WHERE N >= ALL (SELECT N FROM P WHERE N IS NOT NULL)", "a5"},
    {"SELECT K FROM P WHERE K = ANY (SELECT K FROM C)", "a1;a3"},
    {"SELECT K FROM P WHERE K IN (SELECT K FROM C WHERE W <> 'one')", "a1;a3"},
    {"SELECT K FROM P WHERE EXISTS (SELECT PK FROM C WHERE C.K = P.K)", "a1;a3"},
    {"SELECT K FROM P WHERE NOT EXISTS (SELECT PK FROM C WHERE C.K = P.K)", "a2;a4;a5"},
    {"SELECT PK FROM C WHERE K = (SELECT K FROM P WHERE P.K = C.K)", "E1067"},
    {"SELECT PK FROM C WHERE K <> 'zz' AND K = (SELECT K FROM P WHERE P.K = C.K)", "c1;c2;c3"},
    {"SELECT K FROM P WHERE EXISTS (SELECT K FROM E)", ""},
    // Text: blank padding, case-sensitive LIKE.
    {"SELECT K FROM P WHERE V = 'ab'", "a2"},
    {"SELECT K FROM P WHERE V = 'abc   '", "a1"},
    {"SELECT K FROM P WHERE V < 'abd' AND V > 'ab'", "a1"},
    {"SELECT K FROM P WHERE V LIKE 'a%'", "a1;a2"},
    {"SELECT K FROM P WHERE V LIKE 'A%'", "a4"},
    {"SELECT K FROM P WHERE V NOT LIKE '_b%'", "a5"},
    {"SELECT K, V + K FROM P WHERE K = 'a1'", "a1|abca1"},
    // Arithmetic and dates across month and year ends.
    {"SELECT K, N * 2 + 1, N - 3 FROM P WHERE N > 1", "a2|5|-1;a3|7|0;a5|11|2"},
    {"SELECT D + 1, D - 1, D - D FROM P WHERE N < 4",
     "2024-01-01|2023-12-30|0;2024-02-29|2024-02-27|0;2024-02-01|2024-01-30|0"},
    {"SELECT K, D - {d '2023-12-01'} FROM P WHERE K < 'a3'", "a1|30;a2|89"},
    {"SELECT K, 1 + D FROM P WHERE K = 'a4'", "a4|2025-01-01"},
    {"SELECT K FROM P WHERE N / 0 > 1", "E1053"},
    {"SELECT K FROM P WHERE 1.0 / 0.0 > 1", "E1053"},
    // Key restrictions on an inner table whose value comes from the outer row.
    {"SELECT C.PK, P.V FROM C, P WHERE P.K = C.K AND P.K >= 'a2'", "c3|NULL"},
    {"SELECT K FROM P WHERE K >= 'a2' AND K < 'a4'", "a2;a3"},
    {"SELECT K, V FROM P WHERE V >= 'ab' ORDER BY V", "a2|ab;a1|abc;a5|xyz"},
    // Key order for ORDER BY on a table moved to the front of a join.
    {"SELECT C.PK, P.K FROM P, C WHERE C.K = P.K ORDER BY C.PK", "c1|a1;c2|a1;c3|a3"},
    {"SELECT TOP 2 K FROM P", "a1;a2"},
    {"SELECT USER, K FROM P WHERE USER = 'tester' AND K < 'a3'", "tester|a1;tester|a2"},
    {"SELECT K FROM P WHERE N > 1.5 AND N < 4.25", "a2;a3"},
    // What is not built yet says so.
    {"SELECT {fn UCASE(V)} FROM P", "E1060 UCASE"},
    {"SELECT DISTINCT V FROM P", "E1077 DISTINCT needs a work table"},
    {"SELECT V, COUNT(*) FROM P GROUP BY V", "E1051 GROUP BY needs a work table"},
    // Aggregates of a whole query: one row, also over no rows at all.
    {"SELECT COUNT(*), COUNT(V), COUNT(N), SUM(N), AVG(N), MIN(N), MAX(N) FROM P",
     "5|4|4|11|2.75|1|5"},
    {"SELECT MIN(V), MAX(V), MIN(D), MAX(D), MIN(K) FROM P", "Abc|xyz|2023-12-31|2024-12-31|a1"},
    {"SELECT COUNT(*), SUM(N), AVG(N), MIN(V), MAX(D) FROM P WHERE K > 'z'",
     "0|NULL|NULL|NULL|NULL"},
    {"SELECT COUNT(*), MAX(K) FROM E", "0|NULL"},
    {"SELECT COUNT(*) FROM E, P", "0"},
    {"SELECT COUNT(*), MAX(G.X) FROM {oj C LEFT OUTER JOIN G ON G.K = C.PK}", "4|gy"},
    {"SELECT K FROM P WHERE N = (SELECT MAX(N) FROM P)", "a5"},
    {"SELECT PK FROM C WHERE 1 < (SELECT COUNT(*) FROM C X WHERE X.K = C.K)", "c1;c2"},
    {"SELECT K FROM P WHERE 0 = (SELECT COUNT(*) FROM E)", "a1;a2;a3;a4;a5"},
};

INSTANTIATE_TEST_SUITE_P(Fixture, FixtureQuery, ::testing::ValuesIn(kFixtureCases));

TEST_F(QueryTest, OrderByWithoutKeyNeedsAWorkTable) {
  EXPECT_EQ(RunOnce("SELECT K FROM P ORDER BY N"),
            "E1046 ORDER BY needs a work table: no key delivers the order");
  setenv(kNoKeysVariable, "1", 1);
  EXPECT_EQ(RunOnce("SELECT K, V FROM P ORDER BY V"),
            "E1046 ORDER BY needs a work table: no key delivers the order");
}

// The switch works: with keys an equality on the key reads one record (and the
// inner table of a join one per outer row); without, every record is read.
TEST_F(QueryTest, KeysNarrowTheReads) {
  const auto reads = [&](const char* sql, int table) {
    ParseContext ctx;
    StorageContext storage;
    ParseTree* tree = nullptr;
    std::string text = sql;
    EXPECT_EQ(ParseStatement(&ctx, session, text.data(), text.size(), &tree), 0);
    EXPECT_EQ(AnalyzeStatement(&ctx, &storage, tree), 0);
    EXPECT_EQ(PlanNode(&ctx, tree, 0), 0);
    ExecutionContext exec;
    exec.tree = tree;
    exec.storage = &storage;
    exec.parse = &ctx;
    EXPECT_EQ(ExecuteTree(&exec, kNoNode), 0);
    int rows = 0;
    while (MoveCursor(&exec, kNoNode, SQL_FETCH_NEXT, 0) == 0) ++rows;
    NodeIndex from = (*tree)[tree->header().root].select.fromList;
    for (int i = 0; i < table; ++i) from = (*tree)[from].fromItem.next;
    const long n = (*tree)[(*tree)[from].fromItem.table].table.openTable->fileReads;
    FreeTree(tree);
    return std::to_string(rows) + " rows, " + std::to_string(n) + " reads";
  };
  const char* one = "SELECT K FROM P WHERE K = 'a3'";
  const char* join = "SELECT C.PK, P.V FROM C, P WHERE P.K = C.K";
  // G is read only under the three C rows: under a NULL-extended C it is
  // NULL-extended without a scan.
  const char* chained =
      "SELECT P.K, C.PK, G.X FROM {oj P LEFT OUTER JOIN C LEFT OUTER JOIN G ON G.K = C.PK "
      "ON C.K = P.K}";
  EXPECT_EQ(reads(one, 0), "1 rows, 1 reads");
  EXPECT_EQ(reads(join, 1), "3 rows, 3 reads");
  EXPECT_EQ(reads(chained, 2), "6 rows, 1 reads");
  setenv(kNoKeysVariable, "1", 1);
  EXPECT_EQ(reads(one, 0), "1 rows, 5 reads");
  EXPECT_EQ(reads(join, 1), "3 rows, 20 reads");
  EXPECT_EQ(reads(chained, 2), "6 rows, 12 reads");
}

// What a consumer reads from the slots: the bytes of a text value as decoded
// (with the blanks the field holds), decimal text, and the empty text of zero.
TEST_F(QueryTest, SlotsAsTheDriverReadsThem) {
  ParseContext ctx;
  StorageContext storage;
  ParseTree* tree = nullptr;
  std::string text = "SELECT V, N - 2, V + '|', D FROM P WHERE K = 'a2'";
  ASSERT_EQ(ParseStatement(&ctx, session, text.data(), text.size(), &tree), 0);
  ASSERT_EQ(AnalyzeStatement(&ctx, &storage, tree), 0);
  ASSERT_EQ(PlanNode(&ctx, tree, 0), 0);
  ExecutionContext exec;
  exec.tree = tree;
  exec.storage = &storage;
  exec.parse = &ctx;
  ASSERT_EQ(ExecuteTree(&exec, kNoNode), 0);
  EXPECT_EQ(exec.functionCode, SQL_DIAG_SELECT_CURSOR);
  ASSERT_EQ(MoveCursor(&exec, kNoNode, SQL_FETCH_NEXT, 0), 0);
  EXPECT_EQ(MoveCursor(&exec, kNoNode, SQL_FETCH_RELATIVE, 0), 0);
  EXPECT_EQ(exec.transactionActive, 1u);
  std::vector<NodeIndex> e;
  for (NodeIndex item = (*tree)[tree->header().root].select.selectList; item != kNoNode;
       item = (*tree)[item].listItem.next)
    e.push_back((*tree)[item].listItem.expression);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ((*tree)[e[0]].valueClass, kClassChar);
  EXPECT_EQ(std::string(tree->text((*tree)[e[0]].value.text)), "ab  ");
  EXPECT_EQ((*tree)[e[1]].valueClass, kClassNumeric);
  EXPECT_EQ(std::string(tree->text((*tree)[e[1]].value.text)), "");
  EXPECT_EQ((*tree)[e[1]].isNull, 0u);
  EXPECT_EQ(std::string(tree->text((*tree)[e[2]].value.text)), "ab  |");
  EXPECT_EQ((*tree)[e[3]].value.date.month, 2);
  EXPECT_EQ(MoveCursor(&exec, kNoNode, SQL_FETCH_NEXT, 0), kErrNoData);
  EXPECT_EQ(MoveCursor(&exec, kNoNode, SQL_FETCH_RELATIVE, 0), kErrNoData);
  EXPECT_EQ(MoveCursor(&exec, kNoNode, SQL_FETCH_FIRST, 0), kErrInternal);
  FreeTree(tree);
}

// A NULL parameter compared with = or <> tests for NULL; with other operators,
// and as an IN item, it is NULL.
TEST_F(QueryTest, NullParameters) {
  EXPECT_EQ(Run("SELECT K FROM P WHERE V = ?", {"\\N"}), "a3");
  EXPECT_EQ(Run("SELECT K FROM P WHERE V <> ?", {"\\N"}), "a1;a2;a4;a5");
  EXPECT_EQ(Run("SELECT K FROM P WHERE V < ?", {"\\N"}), "");
  EXPECT_EQ(Run("SELECT K FROM P WHERE V = ?", {"ab"}), "a2");
  EXPECT_EQ(Run("SELECT K FROM P WHERE K = ? OR V = ?", {"a5", "abc"}), "a1;a5");
  EXPECT_EQ(Run("SELECT K FROM P WHERE V IN ('abc', ?)", {"\\N"}), "a1");
  EXPECT_EQ(Run("SELECT K FROM P WHERE V NOT IN ('abc', ?)", {"\\N"}), "a2;a4;a5");
  EXPECT_EQ(Run("SELECT K FROM P WHERE V NOT IN (?, ?)", {"\\N", "\\N"}), "a1;a2;a4;a5");
  EXPECT_EQ(Run("SELECT K FROM P WHERE K = ?", {"\\N"}), "");
}

TEST_F(QueryTest, DataChangesAreRefused) {
  EXPECT_EQ(RunOnce("DELETE FROM P WHERE K = 'a1'"), "E1003 DELETE");
  EXPECT_EQ(RunOnce("SELECT K FROM P WHERE K = 'a1'"), "a1");
}

// The sample database: every expectation comes from the generator's own record
// of what it wrote (one tab-separated file per table, dictionary column order).
using Table = std::vector<std::vector<std::string>>;

Table ReadExpected(const std::string& path) {
  Table rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t')) fields.push_back(field == "\\N" ? "NULL" : field);
    rows.push_back(fields);
  }
  return rows;
}

std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, c)) out.push_back(part);
  return out;
}

std::string Sorted(const std::string& rows) {
  std::vector<std::string> v = Split(rows, ';');
  std::sort(v.begin(), v.end());
  std::string out;
  for (const auto& r : v) out += (out.empty() ? "" : ";") + r;
  return out;
}

TEST_F(QueryTest, SampleCustomersAndOrders) {
  const Table customers = ReadExpected(dir + "/expect/CUSTOMERS.tsv");
  const Table orders = ReadExpected(dir + "/expect/ORDERS.tsv");
  ASSERT_EQ(customers.size(), 20u);
  ASSERT_FALSE(orders.empty());

  // Every customer, in key order.
  std::string all;
  for (const auto& c : customers) all += (all.empty() ? "" : ";") + c[0] + "|" + TrimRight(c[1]);
  EXPECT_EQ(Run("SELECT CUSTNO, NAME FROM CUSTOMERS"), all);

  // One city, through a key with the city first.
  const std::string city = TrimRight(customers[3][2]);
  std::string inCity;
  for (const auto& c : customers)
    if (TrimRight(c[2]) == city) inCity += (inCity.empty() ? "" : ";") + c[0];
  EXPECT_EQ(Sorted(Run("SELECT CUSTNO FROM CUSTOMERS WHERE CITY = '" + city + "'")), inCity);

  // The orders of each customer, joined.
  std::string joined;
  std::vector<std::string> pairs;
  for (const auto& o : orders) pairs.push_back(o[1] + "|" + o[0]);
  std::sort(pairs.begin(), pairs.end());
  for (const auto& p : pairs) joined += (joined.empty() ? "" : ";") + p;
  EXPECT_EQ(Sorted(Run("SELECT C.CUSTNO, O.ORDERNO FROM CUSTOMERS C, ORDERS O "
                       "WHERE O.CUSTNO = C.CUSTNO")),
            joined);

  // Customers without orders, both ways.
  std::map<std::string, int> counts;
  for (const auto& o : orders) ++counts[o[1]];
  std::string without;
  for (const auto& c : customers)
    if (counts[c[0]] == 0) without += (without.empty() ? "" : ";") + c[0] + "|NULL";
  EXPECT_EQ(Run("SELECT C.CUSTNO, O.ORDERNO FROM {oj CUSTOMERS C LEFT OUTER JOIN ORDERS O "
                "ON O.CUSTNO = C.CUSTNO} WHERE O.ORDERNO IS NULL"),
            without);
  std::string notExists;
  for (const auto& c : customers)
    if (counts[c[0]] == 0) notExists += (notExists.empty() ? "" : ";") + c[0];
  EXPECT_EQ(Run("SELECT CUSTNO FROM CUSTOMERS C WHERE NOT EXISTS "
                "(SELECT ORDERNO FROM ORDERS O WHERE O.CUSTNO = C.CUSTNO)"),
            notExists);

  // Aggregates over the whole table, exact: the credits summed in cents.
  long long cents = 0;
  std::string maxEmail;
  for (const auto& c : customers) {
    cents += std::llround(std::stod(c[6]) * 100);
    maxEmail = std::max(maxEmail, TrimRight(c[7]));
  }
  char sum[32];
  std::snprintf(sum, sizeof sum, "%lld.%02lld", cents / 100, cents % 100);
  EXPECT_EQ(Run("SELECT COUNT(*), SUM(CREDIT), MAX(EMAIL) FROM CUSTOMERS"),
            "20|" + std::string(sum) + "|" + maxEmail);

  // Names in key order (BYNAME), when a key delivers ORDER BY.
  std::vector<std::string> names;
  for (const auto& c : customers) names.push_back(TrimRight(c[1]));
  std::sort(names.begin(), names.end());
  std::string ordered;
  for (const auto& n : names) ordered += (ordered.empty() ? "" : ";") + n;
  EXPECT_EQ(Run("SELECT NAME FROM CUSTOMERS ORDER BY NAME"), ordered);
}

// Key ranges of every stored form the sample keys use (text, right-justified
// text, dates in several forms, a descending segment, a filtered file), checked
// against the rows the generator wrote.
TEST_F(QueryTest, SampleKeyRanges) {
  using Row = std::vector<std::string>;
  struct Case {
    const char* sql;
    const char* table;
    std::function<bool(const Row&)> wanted;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {"SELECT ORDERNO FROM ORDERS WHERE CUSTNO = 'C00008' AND ORDDATE >= {d '2020-01-01'}",
       "ORDERS",
       [](const Row& r) { return r[1] == "C00008" && r[2] >= "2020-01-01"; },
       {0}},
      {"SELECT ORDERNO FROM ORDERS WHERE CUSTNO >= 'C00005' AND CUSTNO < 'C00009'",
       "ORDERS",
       [](const Row& r) { return r[1] >= "C00005" && r[1] < "C00009"; },
       {0}},
      {"SELECT ORDERNO FROM ORDERS WHERE ORDDATE BETWEEN {d '2022-12-31'} AND {d '2020-01-01'}",
       "ORDERS",
       [](const Row& r) { return r[2] >= "2020-01-01" && r[2] <= "2022-12-31"; },
       {0}},
      {"SELECT ORDERNO FROM ORDERS WHERE STATUS = 'S'",
       "ORDERS",
       [](const Row& r) { return r[3] == "S"; },
       {0}},
      {"SELECT PRODNO, VALIDFROM FROM PRICES WHERE PRODNO = 'P00001' AND "
       "VALIDFROM > {d '2022-01-01'}",
       "PRICES",
       [](const Row& r) { return r[0] == "P00001" && r[1] > "2022-01-01"; },
       {0, 1}},
      {"SELECT PRODNO, VALIDFROM FROM PRICES WHERE CURRENCY = 'EUR' AND PRODNO < 'P00004'",
       "PRICES",
       [](const Row& r) { return r[3] == "EUR" && r[0] < "P00004"; },
       {0, 1}},
      {"SELECT PRODNO FROM PRODUCTS WHERE CATEGORY = 'Electronics' AND PRICE > 100",
       "PRODUCTS",
       [](const Row& r) { return TrimRight(r[6]) == "Electronics" && std::stod(r[2]) > 100; },
       {0}},
      {"SELECT PRODNO FROM PRODUCTS WHERE CATEGORY = 'Electronics' AND PRICE > 100.00",
       "PRODUCTS",
       [](const Row& r) { return TrimRight(r[6]) == "Electronics" && std::stod(r[2]) > 100; },
       {0}},
      {"SELECT PRODNO FROM PRODUCTS WHERE CATEGORY = 'Electronics' AND PRICE <= 117.84",
       "PRODUCTS",
       [](const Row& r) { return TrimRight(r[6]) == "Electronics" && std::stod(r[2]) <= 117.84; },
       {0}},
      {"SELECT INVNO FROM INVOICES WHERE DUEDATE < {d '2020-01-01'}",
       "INVOICES",
       [](const Row& r) { return r[3] < "2020-01-01"; },
       {0}},
      {"SELECT INVNO FROM INVOICES WHERE INVNO >= '10005' AND INVNO < '10010'",
       "INVOICES",
       [](const Row& r) { return r[0] >= "10005" && r[0] < "10010"; },
       {0}},
      {"SELECT INVNO FROM INVOICES WHERE ORDERNO = 'O0000003'",
       "INVOICES",
       [](const Row& r) { return r[1] == "O0000003"; },
       {0}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const Row& r : ReadExpected(dir + "/expect/" + c.table + ".tsv")) {
      if (!c.wanted(r)) continue;
      std::string row;
      for (int k : c.columns)
        row += (row.empty() ? "" : "|") + TrimRight(r[static_cast<std::size_t>(k)]);
      expected.push_back(row);
    }
    std::sort(expected.begin(), expected.end());
    std::string want;
    for (const auto& e : expected) want += (want.empty() ? "" : ";") + e;
    EXPECT_FALSE(want.empty()) << c.sql;  // the case must select something
    EXPECT_EQ(Sorted(Run(c.sql)), want) << c.sql;
  }
}

TEST_F(QueryTest, SampleNumbersAndDates) {
  const Table lines = ReadExpected(dir + "/expect/ORDERLINES.tsv");
  ASSERT_FALSE(lines.empty());
  // QTY (column 3) above 5, as numbers; LINEAMOUNT (column 5) kept as written.
  std::vector<std::string> expected;
  for (const auto& l : lines)
    if (std::stod(l[3]) > 5) expected.push_back(l[0] + "|" + l[1] + "|" + l[5]);
  std::sort(expected.begin(), expected.end());
  std::string want;
  for (const auto& e : expected) want += (want.empty() ? "" : ";") + e;
  EXPECT_EQ(Sorted(Run("SELECT ORDERNO, LINENO, LINEAMOUNT FROM ORDERLINES WHERE QTY > 5")), want);

  const Table invoices = ReadExpected(dir + "/expect/INVOICES.tsv");
  ASSERT_FALSE(invoices.empty());
  std::vector<std::string> unpaid;
  for (const auto& i : invoices)
    if (i[4] == "NULL") unpaid.push_back(TrimRight(i[0]));
  std::sort(unpaid.begin(), unpaid.end());
  std::string wantUnpaid;
  for (const auto& u : unpaid) wantUnpaid += (wantUnpaid.empty() ? "" : ";") + u;
  EXPECT_EQ(Sorted(Run("SELECT INVNO FROM INVOICES WHERE PAIDDATE IS NULL")), wantUnpaid);
}

}  // namespace
}  // namespace rz
