// SELECTs through the unixODBC Driver Manager on the sample database: every
// column of every table reads back as the generator wrote it (its --expect
// files are the independent answer), queries give the same rows with key
// restrictions on and off, values come in pieces, and date types are reported
// in the application's ODBC version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/odbc_client.h"

namespace rz::e2e {
namespace {

using Row = std::vector<std::string>;

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Texts equal after trailing blanks, or numbers equal as numbers.
bool SameValue(const std::string& got, const std::string& want) {
  const std::string a = TrimRight(got), b = TrimRight(want);
  if (a == b) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
  return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' &&
         std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y));
}

bool SameRow(const Row& a, const Row& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameValue(a[i], b[i])) return false;
  return true;
}

// Every row of `want` is matched by one row of `got`, and nothing is left over.
::testing::AssertionResult SameRows(std::vector<Row> got, const std::vector<Row>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " rows, expected " << want.size();
  for (const Row& row : want) {
    const auto it =
        std::find_if(got.begin(), got.end(), [&](const Row& g) { return SameRow(g, row); });
    if (it == got.end()) {
      std::string text;
      for (const auto& v : row) text += TrimRight(v) + "|";
      return ::testing::AssertionFailure() << "no row read back as " << text;
    }
    got.erase(it);
  }
  return ::testing::AssertionSuccess();
}

class SelectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/rz-e2e-select-XXXXXX";
    dataDir_ = mkdtemp(pattern);
    const std::string command = std::string(KVTOOL_PATH) + " gen-sample " + dataDir_ +
                                " --rows 200 --expect " + dataDir_ + "/expected > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    WriteOdbcIni(std::string("[SelectSample]\nDriver = ") + kDriverName +
                 "\nDirectory = " + dataDir_ + "\nIniFile = " + dataDir_ + "/extra.ini\n");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dataDir_); }

  void SetUp() override { ASSERT_EQ(client_.Connect("SelectSample"), SQL_SUCCESS) << Message(); }
  void TearDown() override { unsetenv("RIZEDIV_NO_KEYS"); }
  std::string Message() const { return client_.Diag().message; }

  static std::vector<Row> Expected(const std::string& table) {
    std::vector<Row> rows;
    std::ifstream in(dataDir_ + "/expected/" + table + ".tsv");
    std::string line;
    while (std::getline(in, line)) {
      Row row;
      std::stringstream fields(line);
      std::string field;
      while (std::getline(fields, field, '\t')) row.push_back(field);
      rows.push_back(row);
    }
    return rows;
  }

  // Runs a query and reads every column of every row with SQLGetData as text;
  // NULL reads "\N". An error fails the test with the driver's message.
  std::vector<Row> Query(const std::string& sql) {
    std::vector<Row> rows;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client_.dbc, &stmt), SQL_SUCCESS);
    const SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
    EXPECT_EQ(rc, SQL_SUCCESS) << sql << ": " << FirstDiagnostic(SQL_HANDLE_STMT, stmt).message;
    SQLSMALLINT columns = 0;
    EXPECT_EQ(SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    while (rc == SQL_SUCCESS && SQLFetch(stmt) == SQL_SUCCESS) {
      Row row;
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        char text[512] = {};
        SQLLEN length = 0;
        EXPECT_EQ(SQLGetData(stmt, c, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS)
            << sql << " column " << c;
        row.push_back(length == SQL_NULL_DATA ? "\\N" : std::string(text));
      }
      rows.push_back(row);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
  }

  // The rows of a query with key restrictions and key order, and without.
  std::vector<Row> BothWays(const std::string& sql) {
    unsetenv("RIZEDIV_NO_KEYS");
    const std::vector<Row> keyed = Query(sql);
    setenv("RIZEDIV_NO_KEYS", "1", 1);
    const std::vector<Row> plain = Query(sql);
    unsetenv("RIZEDIV_NO_KEYS");
    EXPECT_TRUE(SameRows(plain, keyed)) << sql << " (keys off against keys on)";
    return keyed;
  }

  static std::string dataDir_;
  Client client_;
};
std::string SelectTest::dataDir_;

TEST_F(SelectTest, EveryColumnOfEveryTableReadsBackAsWritten) {
  for (const char* table :
       {"CUSTOMERS", "PRODUCTS", "PRICES", "ORDERS", "ORDERLINES", "INVOICES", "NOTES"}) {
    const std::vector<Row> want = Expected(table);
    ASSERT_FALSE(want.empty()) << table;
    EXPECT_TRUE(SameRows(BothWays(std::string("SELECT * FROM \"") + table + "\""), want)) << table;
  }
}

// Key ranges, joins, an outer join and subqueries, against rows picked from the
// generator's own values.
TEST_F(SelectTest, RestrictedQueriesAgainstTheGeneratorsValues) {
  const std::vector<Row> customers = Expected("CUSTOMERS");  // CUSTNO NAME CITY ...
  const std::vector<Row> orders = Expected("ORDERS");        // ORDERNO CUSTNO ORDDATE STATUS TOTAL

  std::vector<Row> want;
  for (const Row& c : customers)
    if (c[0] >= "C00003" && c[0] <= "C00007") want.push_back({c[0], c[1]});
  EXPECT_TRUE(SameRows(
      BothWays("SELECT CUSTNO, NAME FROM CUSTOMERS WHERE CUSTNO BETWEEN 'C00007' AND 'C00003'"),
      want));

  want.clear();
  for (const Row& o : orders)
    for (const Row& c : customers)
      if (o[1] == c[0] && o[0] < "O0000010") want.push_back({o[0], c[1]});
  EXPECT_TRUE(SameRows(BothWays("SELECT o.ORDERNO, c.NAME FROM ORDERS o, CUSTOMERS c "
                                "WHERE o.CUSTNO = c.CUSTNO AND o.ORDERNO < 'O0000010'"),
                       want));

  // Customers without orders: an outer join's NULL-extended rows, and NOT EXISTS.
  want.clear();
  for (const Row& c : customers) {
    const bool hasOrder =
        std::any_of(orders.begin(), orders.end(), [&](const Row& o) { return o[1] == c[0]; });
    if (!hasOrder) want.push_back({c[0]});
  }
  EXPECT_TRUE(SameRows(BothWays("SELECT c.CUSTNO FROM {oj CUSTOMERS c LEFT OUTER JOIN ORDERS o "
                                "ON c.CUSTNO = o.CUSTNO} WHERE o.ORDERNO IS NULL"),
                       want));
  EXPECT_TRUE(SameRows(BothWays("SELECT c.CUSTNO FROM CUSTOMERS c WHERE NOT EXISTS "
                                "(SELECT * FROM ORDERS o WHERE o.CUSTNO = c.CUSTNO)"),
                       want));

  // A sum outgrows its column (CREDIT holds at most 999,999.99; 200 customers
  // hold more) and equals the sum of the generator's values.
  double credit = 0;
  for (const Row& c : customers) credit += std::strtod(c[6].c_str(), nullptr);
  const std::vector<Row> sum = BothWays("SELECT SUM(CREDIT), MIN(CREDIT) FROM CUSTOMERS");
  ASSERT_EQ(sum.size(), 1u);
  EXPECT_GT(credit, 999999.99);
  EXPECT_TRUE(SameValue(sum[0][0], std::to_string(credit))) << sum[0][0] << " " << credit;
  EXPECT_NE(sum[0][1].front(), '.') << sum[0][1];  // a leading zero before the point

  // A whole-query aggregate has its one row even when nothing qualifies.
  EXPECT_TRUE(SameRows(BothWays("SELECT COUNT(*) FROM CUSTOMERS WHERE CUSTNO = 'none'"), {{"0"}}));
}

// A 30-character name read into a 4-byte buffer: three pieces with 01004, the
// full length first, then the rest, then SQL_NO_DATA.
TEST_F(SelectTest, GetDataInPieces) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client_.dbc, &stmt), SQL_SUCCESS);
  ASSERT_EQ(
      SQLExecDirect(stmt, (SQLCHAR*)"SELECT NAME FROM CUSTOMERS WHERE CUSTNO = 'C00001'", SQL_NTS),
      SQL_SUCCESS);
  ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
  std::string whole;
  char piece[4];
  SQLLEN length = 0;
  ASSERT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, piece, sizeof piece, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, stmt).state, "01004");
  EXPECT_EQ(length, 30);
  whole += piece;
  SQLRETURN rc;
  while ((rc = SQLGetData(stmt, 1, SQL_C_CHAR, piece, sizeof piece, &length)) ==
         SQL_SUCCESS_WITH_INFO)
    whole += piece;
  ASSERT_EQ(rc, SQL_SUCCESS);
  whole += piece;
  EXPECT_EQ(whole.size(), 30u);
  EXPECT_EQ(TrimRight(whole), TrimRight(Expected("CUSTOMERS")[0][1]));
  // The value is spent: another read of the column has no data.
  EXPECT_EQ(SQLGetData(stmt, 1, SQL_C_CHAR, piece, sizeof piece, &length), SQL_NO_DATA);
  EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
  EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

// A DATE column is type 91 for an ODBC 3 application and 9 for an ODBC 2 one.
TEST_F(SelectTest, DateTypeCodesFollowTheApplicationsVersion) {
  for (const SQLINTEGER version : {SQLINTEGER{SQL_OV_ODBC3}, SQLINTEGER{SQL_OV_ODBC2}}) {
    Client c(version);
    ASSERT_EQ(c.Connect("SelectSample"), SQL_SUCCESS);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLPrepare(stmt, (SQLCHAR*)"SELECT JOINED FROM CUSTOMERS", SQL_NTS), SQL_SUCCESS);
    SQLSMALLINT type = 0;
    ASSERT_EQ(SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(type, version == SQL_OV_ODBC3 ? SQL_TYPE_DATE : SQL_DATE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
}

}  // namespace
}  // namespace rz::e2e
