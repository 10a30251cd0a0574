// Statements through the unixODBC Driver Manager on the sample database:
// preparing, describing result columns and parameters, the exact messages of
// wrong statements, cursor names, SQLNativeSql, and the native statements with
// bound parameters and data at execution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/e2e/odbc_client.h"

namespace rz::e2e {
namespace {

// Each test gets a fresh Client connected to StmtSample and one statement handle, both made in
// SetUp. TearDown frees the statement before the fixture's destructor disconnects client_. The
// sample directory is generated once per suite.
class StatementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/rz-e2e-stmt-XXXXXX";
    dataDir_ = mkdtemp(pattern);
    // Twenty generated rows are enough here; the tool's output is discarded, and a nonzero exit
    // status fails the suite setup.
    const std::string command =
        std::string(KVTOOL_PATH) + " gen-sample " + dataDir_ + " --rows 20 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Overwrites the whole odbc.ini, so StmtSample is the only data source while this suite runs.
    WriteOdbcIni(std::string("[StmtSample]\nDriver = ") + kDriverName +
                 "\nDirectory = " + dataDir_ + "\n");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dataDir_); }

  void SetUp() override {
    ASSERT_EQ(client_.Connect("StmtSample"), SQL_SUCCESS) << client_.Diag().message;
    // If the connect assertion fails, SetUp returns before this line and stmt_ stays
    // SQL_NULL_HSTMT for TearDown.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client_.dbc, &stmt_), SQL_SUCCESS);
  }
  void TearDown() override { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

  SQLRETURN Prepare(const std::string& text) {
    return SQLPrepare(stmt_, (SQLCHAR*)text.c_str(), SQL_NTS);
  }
  SQLRETURN ExecDirect(const std::string& text) {
    return SQLExecDirect(stmt_, (SQLCHAR*)text.c_str(), SQL_NTS);
  }
  // Reads the statement's diagnostics rather than the connection's, which Client::Diag reads;
  // statement calls post their errors here.
  Diagnostic Diag() const { return FirstDiagnostic(SQL_HANDLE_STMT, stmt_); }

  static std::string dataDir_;
  Client client_;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};
std::string StatementTest::dataDir_;

struct WrongStatement {
  const char* text;
  const char* message;  ///< the text after "[Korvala][ODBC Driver]"
};

// A wrong statement fails at SQLPrepare (and SQLExecDirect) with its own message.
TEST_F(StatementTest, WrongStatementsGetTheirMessages) {
  // Each case trips a different check: an unknown keyword, an unknown column, a column not grouped
  // beside an aggregate, a repeated alias, NULL in an IN list, ordinal 3 against a one-column
  // select list, one value for two columns, and a parameter in the select list.
  const WrongStatement cases[] = {
      {"SELEKT * FROM CUSTOMERS", "Expected lexical element not found: <keyword>"},
      {"SELECT NOPE FROM CUSTOMERS", "Column not found: NOPE"},
      {"SELECT CITY, COUNT(*) FROM CUSTOMERS", "Column not found: CITY"},
      {"SELECT c.NAME FROM CUSTOMERS c, ORDERS c", "Table alias used multiple times: c"},
      {"SELECT NAME FROM CUSTOMERS WHERE CUSTNO IN ('C00001', NULL)",
       "Value in an IN expression must be a simple value"},
      {"SELECT NAME FROM CUSTOMERS ORDER BY 3", "ORDER BY ordinal greater than select list count"},
      {"INSERT INTO CUSTOMERS (CUSTNO, NAME) VALUES ('C9')",
       "Unequal number of insert columns and insert values"},
      {"SELECT ? FROM CUSTOMERS", "Parameter cannot be used in select list"},
  };
  for (const WrongStatement& c : cases) {
    EXPECT_EQ(Prepare(c.text), SQL_ERROR) << c.text;
    const Diagnostic d = Diag();
    EXPECT_EQ(d.message, std::string("[Korvala][ODBC Driver]") + c.message) << c.text;
    // Direct execution must fail with exactly the same first message as preparing.
    EXPECT_EQ(ExecDirect(c.text), SQL_ERROR) << c.text;
    EXPECT_EQ(Diag().message, d.message) << c.text;
  }
}

TEST_F(StatementTest, PreparedSelectDescribesItsColumnsAndParameters) {
  // The third column is an unnamed expression described as DECIMAL, and JOINED is expected as 91,
  // the ODBC 3 date type, because Client defaults to SQL_OV_ODBC3.
  ASSERT_EQ(Prepare("SELECT CUSTNO, NAME AS WHO, CREDIT * 2, JOINED FROM CUSTOMERS "
                    "WHERE CUSTNO = ? AND CREDIT > ?"),
            SQL_SUCCESS)
      << Diag().message;
  SQLSMALLINT count = 0;
  ASSERT_EQ(SQLNumResultCols(stmt_, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 4);
  const struct {
    const char* name;
    SQLSMALLINT type;
  } columns[] = {{"CUSTNO", SQL_CHAR}, {"WHO", SQL_CHAR}, {"", SQL_DECIMAL}, {"JOINED", 91}};
  for (SQLUSMALLINT i = 1; i <= 4; ++i) {
    SQLCHAR name[64] = {};
    SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(
        SQLDescribeCol(stmt_, i, name, sizeof name, &nameLength, &type, &size, &scale, &nullable),
        SQL_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<char*>(name), columns[i - 1].name) << i;
    EXPECT_EQ(type, columns[i - 1].type) << i;
  }
  // Column 5 is one past the count of 4, so the call fails with 07009; only the range matters, and
  // the outputs other than the name are null.
  SQLCHAR name[8];
  EXPECT_EQ(
      SQLDescribeCol(stmt_, 5, name, sizeof name, nullptr, nullptr, nullptr, nullptr, nullptr),
      SQL_ERROR);
  EXPECT_EQ(Diag().state, "07009");

  // The ODBC 3 descriptor fields, as LibreOffice and pyodbc read them.
  const struct {
    SQLUSMALLINT column;
    SQLUSMALLINT field;
    const char* text;
    SQLLEN number;
  } attributes[] = {
      {2, SQL_DESC_NAME, "WHO", 0},
      {2, SQL_DESC_BASE_COLUMN_NAME, "NAME", 0},
      {2, SQL_DESC_BASE_TABLE_NAME, "CUSTOMERS", 0},
      {2, SQL_DESC_TYPE_NAME, "CHAR", 0},
      {3, SQL_DESC_UNNAMED, nullptr, SQL_UNNAMED},
      {4, SQL_DESC_TYPE, nullptr, SQL_DATETIME},
      {4, SQL_DESC_CONCISE_TYPE, nullptr, SQL_TYPE_DATE},
      {4, SQL_DESC_DISPLAY_SIZE, nullptr, 10},
      {1, SQL_DESC_COUNT, nullptr, 4},
      {1, SQL_DESC_LENGTH, nullptr, 6},
  };
  for (const auto& a : attributes) {
    SQLCHAR text[64] = {};
    SQLSMALLINT textLength = 0;
    // Starts at -99 so that a call that never sets the number cannot pass by matching 0 by chance.
    SQLLEN number = -99;
    ASSERT_EQ(SQLColAttribute(stmt_, a.column, a.field, text, sizeof text, &textLength, &number),
              SQL_SUCCESS)
        << a.field << " " << Diag().message;
    if (a.text)
      EXPECT_STREQ(reinterpret_cast<char*>(text), a.text) << a.field;
    else
      EXPECT_EQ(number, a.number) << a.field;
  }

  SQLSMALLINT params = 0;
  ASSERT_EQ(SQLNumParams(stmt_, &params), SQL_SUCCESS);
  EXPECT_EQ(params, 2);
  SQLSMALLINT type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  // The first marker is compared with CUSTNO, so it takes that column's type and size 6, the same
  // length SQL_DESC_LENGTH gives for column 1.
  ASSERT_EQ(SQLDescribeParam(stmt_, 1, &type, &size, &digits, &nullable), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_CHAR);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);
  // The statement has only two markers, so 3 is out of range.
  EXPECT_EQ(SQLDescribeParam(stmt_, 3, &type, &size, &digits, &nullable), SQL_ERROR);
  EXPECT_EQ(Diag().state, "07009");
}

TEST_F(StatementTest, CursorNames) {
  ASSERT_EQ(Prepare("SELECT NAME FROM CUSTOMERS"), SQL_SUCCESS) << Diag().message;
  SQLCHAR name[32] = {};
  SQLSMALLINT length = 0;
  // On this fresh connection the first statement gets suffix 00000 and the next one allocated gets
  // 00001.
  ASSERT_EQ(SQLGetCursorName(stmt_, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "SQL_CUR_00000");
  SQLHSTMT second = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client_.dbc, &second), SQL_SUCCESS);
  ASSERT_EQ(SQLGetCursorName(second, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "SQL_CUR_00001");

  // 19 characters are refused here while 18 are accepted below, which puts the limit at 18.
  EXPECT_EQ(SQLSetCursorName(second, (SQLCHAR*)"ABCDEFGHIJKLMNOPQRS", SQL_NTS), SQL_ERROR);
  EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, second).state, "34000");
  // The lowercase spelling of stmt_'s name counts as a duplicate, so names are compared without
  // regard to case.
  EXPECT_EQ(SQLSetCursorName(second, (SQLCHAR*)"sql_cur_00000", SQL_NTS), SQL_ERROR);
  EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, second).state, "3C000");
  EXPECT_EQ(SQLSetCursorName(second, (SQLCHAR*)"ABCDEFGHIJKLMNOPQR", SQL_NTS), SQL_SUCCESS);
  // Cut to the buffer: a warning with the full length.
  ASSERT_EQ(SQLGetCursorName(second, name, 5, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "ABCD");
  // A 5-byte buffer holds "ABCD" plus the terminator, and the length reports all 18 characters.
  EXPECT_EQ(length, 18);
  SQLFreeHandle(SQL_HANDLE_STMT, second);
}

// The text comes back unchanged, the {fn ...} escape included, with its length; text that does not
// parse fails.
TEST_F(StatementTest, NativeSqlReturnsTheTextOnceItParses) {
  const std::string text = "SELECT NAME FROM CUSTOMERS WHERE {fn UCASE(CITY)} = 'X'";
  SQLCHAR out[128] = {};
  SQLINTEGER length = 0;
  ASSERT_EQ(SQLNativeSql(client_.dbc, (SQLCHAR*)text.c_str(), SQL_NTS, out, sizeof out, &length),
            SQL_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), text);
  EXPECT_EQ(length, static_cast<SQLINTEGER>(text.size()));
  EXPECT_EQ(SQLNativeSql(client_.dbc, (SQLCHAR*)"SELECT FROM", SQL_NTS, out, sizeof out, &length),
            SQL_ERROR);
}

// "SQL" is served by the storage layer: two rows over the pseudo table.
TEST_F(StatementTest, NativeSqlStatement) {
  // Either case of the keyword runs, and each reports a row count of 2.
  for (const char* text : {"SQL", "sql"}) {
    ASSERT_EQ(ExecDirect(text), SQL_SUCCESS) << Diag().message;
    SQLLEN rows = 0;
    ASSERT_EQ(SQLRowCount(stmt_, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, 2);
  }
  // With a leading blank it is ordinary SQL, and not valid.
  EXPECT_EQ(ExecDirect(" SQL"), SQL_ERROR);
}

// "MessageBox(?,?)" takes two character parameters, bound or put at execution.
TEST_F(StatementTest, MessageBoxWithBoundAndPutParameters) {
  ASSERT_EQ(Prepare("MessageBox(?,?)"), SQL_SUCCESS) << Diag().message;
  SQLSMALLINT params = 0;
  ASSERT_EQ(SQLNumParams(stmt_, &params), SQL_SUCCESS);
  EXPECT_EQ(params, 2);
  char title[] = "Title";
  char body[64] = "Body";
  // The title is read up to its NUL. SQL_DATA_AT_EXEC on the body makes SQLExecute stop with
  // SQL_NEED_DATA, and the body pointer is what SQLParamData hands back to name that parameter.
  SQLLEN titleLength = SQL_NTS, bodyLength = SQL_DATA_AT_EXEC;
  ASSERT_EQ(SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, title, 0,
                             &titleLength),
            SQL_SUCCESS);
  ASSERT_EQ(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, body, 0,
                             &bodyLength),
            SQL_SUCCESS);
  ASSERT_EQ(SQLExecute(stmt_), SQL_NEED_DATA) << Diag().message;
  SQLPOINTER which = nullptr;
  // Only parameter 2 is at execution, so it is the first and only one asked for.
  ASSERT_EQ(SQLParamData(stmt_, &which), SQL_NEED_DATA);
  EXPECT_EQ(which, static_cast<SQLPOINTER>(body));
  // Asking again before any data was put is out of sequence.
  EXPECT_EQ(SQLParamData(stmt_, &which), SQL_ERROR);
  EXPECT_EQ(Diag().state, "HY010");
  // Cancelling ends the exchange; the statement stays prepared.
  ASSERT_EQ(SQLCancel(stmt_), SQL_SUCCESS);

  // After the cancel the same prepared statement starts a new exchange.
  ASSERT_EQ(SQLExecute(stmt_), SQL_NEED_DATA) << Diag().message;
  ASSERT_EQ(SQLParamData(stmt_, &which), SQL_NEED_DATA);
  // The pieces are joined into one value: "Hello, " up to its NUL, then 5 bytes of "world".
  ASSERT_EQ(SQLPutData(stmt_, (SQLPOINTER) "Hello, ", SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(SQLPutData(stmt_, (SQLPOINTER) "world", 5), SQL_SUCCESS);
  // Nothing more is asked for, so this call runs the statement.
  EXPECT_EQ(SQLParamData(stmt_, &which), SQL_SUCCESS) << Diag().message;

  // Bound values only: executes at once, and again without preparing.
  bodyLength = SQL_NTS;
  // The put pieces came from literals, so body still holds "Body"; with SQL_NTS both parameters
  // are now plain bound values.
  EXPECT_EQ(SQLExecute(stmt_), SQL_SUCCESS) << Diag().message;
  EXPECT_EQ(SQLExecute(stmt_), SQL_SUCCESS) << Diag().message;
  // A parameter that is not bound is missing.
  ASSERT_EQ(SQLFreeStmt(stmt_, SQL_RESET_PARAMS), SQL_SUCCESS);
  // SQL_RESET_PARAMS dropped both bindings, so execution finds values missing.
  EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
  EXPECT_EQ(Diag().state, "07001");
}

TEST_F(StatementTest, ClosingAndMoreResults) {
  // A fresh statement has no open cursor to close.
  EXPECT_EQ(SQLCloseCursor(stmt_), SQL_ERROR);
  EXPECT_EQ(Diag().state, "24000");
  ASSERT_EQ(Prepare("SELECT NAME FROM CUSTOMERS"), SQL_SUCCESS);
  // Called on a statement that was prepared but never executed, it reports no further result.
  EXPECT_EQ(SQLMoreResults(stmt_), SQL_NO_DATA);
  // Still prepared after the close: it describes its result.
  SQLSMALLINT count = 0;
  ASSERT_EQ(SQLNumResultCols(stmt_, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 1);
  // Cancelling with nothing running still succeeds.
  EXPECT_EQ(SQLCancel(stmt_), SQL_SUCCESS);
}

}  // namespace
}  // namespace rz::e2e
