// Attributes, options and transactions through the unixODBC Driver Manager on
// the sample database: statement attributes read back as set or substituted,
// the row limit and the row number during a fetch, autocommit that stays on,
// and the ends of transactions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/odbc_client.h"

namespace rz::e2e {
namespace {

// ODBC passes integer attribute values through the pointer argument, so the number travels through
// uintptr_t into a pointer.
SQLPOINTER AsPointer(SQLULEN value) {
  return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(value));
}

class AttributesTest : public ::testing::Test {
 protected:
  // Each suite gets one data directory. mkdtemp makes a unique directory from the XXXXXX pattern,
  // and the sample generator fills it with 20 rows, which the row-count tests depend on.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/rz-e2e-attr-XXXXXX";
    dataDir_ = mkdtemp(pattern);
    const std::string command =
        std::string(KVTOOL_PATH) + " gen-sample " + dataDir_ + " --rows 20 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dataDir_); }

  // Each test writes the data source entry pointing at the suite's directory before it connects by
  // name.
  void SetUp() override {
    WriteOdbcIni(std::string("[AttrSample]\nDriver = ") + kDriverName +
                 "\nDirectory = " + dataDir_ + "\n");
    ASSERT_EQ(client_.Connect("AttrSample"), SQL_SUCCESS) << client_.Diag().message;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, client_.dbc, &stmt_), SQL_SUCCESS);
  }
  // Only the statement handle is freed here; the connection is left to client_.
  void TearDown() override { SQLFreeHandle(SQL_HANDLE_STMT, stmt_); }

  SQLRETURN ExecDirect(const std::string& text) {
    return SQLExecDirect(stmt_, (SQLCHAR*)text.c_str(), SQL_NTS);
  }
  // Reads an attribute as SQLULEN. A failed read is reported through EXPECT, and the test goes on
  // with the value returned.
  SQLULEN StmtAttr(SQLINTEGER attribute) {
    SQLULEN value = 0xDEAD;
    EXPECT_EQ(SQLGetStmtAttr(stmt_, attribute, &value, 0, nullptr), SQL_SUCCESS)
        << attribute << " " << Diag().message;
    return value;
  }
  Diagnostic Diag() const { return FirstDiagnostic(SQL_HANDLE_STMT, stmt_); }

  static std::string dataDir_;
  Client client_;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
};
std::string AttributesTest::dataDir_;

TEST_F(AttributesTest, StatementAttributesReadBackAsSetOrSubstituted) {
  // Each case sets a value and checks the return code and the read-back. The SQL_SUCCESS_WITH_INFO
  // cases also expect state 01S02 and read back the substitute: a row array size of 10 becomes 1,
  // and a static cursor becomes keyset-driven. Setting a timeout of 0 after 30 still reads back
  // 30.
  const struct {
    SQLINTEGER attribute;
    SQLULEN value;
    SQLRETURN result;
    SQLULEN readBack;
  } cases[] = {
      {SQL_ATTR_MAX_ROWS, 7, SQL_SUCCESS, 7},
      {SQL_ATTR_QUERY_TIMEOUT, 30, SQL_SUCCESS, 30},
      {SQL_ATTR_QUERY_TIMEOUT, 0, SQL_SUCCESS, 30},
      {SQL_ATTR_ROW_ARRAY_SIZE, 10, SQL_SUCCESS_WITH_INFO, 1},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC, SQL_SUCCESS_WITH_INFO, SQL_CURSOR_KEYSET_DRIVEN},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, SQL_SUCCESS, SQL_CURSOR_FORWARD_ONLY},
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, SQL_SUCCESS, SQL_CONCUR_READ_ONLY},
      {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON, SQL_SUCCESS, SQL_RD_ON},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SQLSetStmtAttr(stmt_, c.attribute, AsPointer(c.value), 0), c.result)
        << c.attribute << " " << Diag().message;
    if (c.result == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ(Diag().state, "01S02") << c.attribute;
    }
    EXPECT_EQ(StmtAttr(c.attribute), c.readBack) << c.attribute;
  }
  // The Driver Manager hands out its own descriptor handles, made from ours.
  SQLHDESC ard = nullptr;
  EXPECT_EQ(SQLGetStmtAttr(stmt_, SQL_ATTR_APP_ROW_DESC, &ard, 0, nullptr), SQL_SUCCESS);
  EXPECT_NE(ard, nullptr);
}

// With a limit of 2, two fetches succeed, reporting row numbers 1 and then 2. The third fetch
// gives SQL_NO_DATA although the table holds 20 rows.
TEST_F(AttributesTest, MaxRowsEndsTheResultAndRowNumberCounts) {
  ASSERT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_MAX_ROWS, AsPointer(2), 0), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT CUSTNO FROM CUSTOMERS"), SQL_SUCCESS) << Diag().message;
  SQLCHAR custno[16];
  SQLLEN length = 0;
  ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_CHAR, custno, sizeof custno, &length), SQL_SUCCESS);
  for (SQLULEN row = 1; row <= 2; ++row) {
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS) << row << " " << Diag().message;
    EXPECT_EQ(StmtAttr(SQL_ATTR_ROW_NUMBER), row);
  }
  EXPECT_EQ(SQLFetch(stmt_), SQL_NO_DATA);
  // The open cursor must be closed before the same handle can execute again.
  EXPECT_EQ(SQLCloseCursor(stmt_), SQL_SUCCESS);

  // Without the limit the same query has all 20 rows.
  ASSERT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_MAX_ROWS, AsPointer(0), 0), SQL_SUCCESS);
  ASSERT_EQ(ExecDirect("SELECT CUSTNO FROM CUSTOMERS"), SQL_SUCCESS) << Diag().message;
  int rows = 0;
  while (SQLFetch(stmt_) == SQL_SUCCESS) ++rows;
  EXPECT_EQ(rows, 20);
}

// While a result is open, changing the cursor type fails with 24000, and the type stays
// forward-only.
TEST_F(AttributesTest, CursorTypeStaysWhileAResultIsOpen) {
  ASSERT_EQ(ExecDirect("SELECT CUSTNO FROM CUSTOMERS"), SQL_SUCCESS) << Diag().message;
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_TYPE, AsPointer(SQL_CURSOR_KEYSET_DRIVEN), 0),
            SQL_ERROR);
  EXPECT_EQ(Diag().state, "24000");
  EXPECT_EQ(StmtAttr(SQL_ATTR_CURSOR_TYPE), SQL_CURSOR_FORWARD_ONLY);
}

// Autocommit reads as on, and switching it off fails as not capable. Either state code is
// accepted, and autocommit still reads as on afterwards.
TEST_F(AttributesTest, AutocommitStaysOnAndTransactionsEndQuietly) {
  SQLUINTEGER autocommit = 99;
  ASSERT_EQ(SQLGetConnectAttr(client_.dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr),
            SQL_SUCCESS)
      << client_.Diag().message;
  EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_ON);

  EXPECT_EQ(SQLSetConnectAttr(client_.dbc, SQL_ATTR_AUTOCOMMIT, AsPointer(SQL_AUTOCOMMIT_OFF), 0),
            SQL_ERROR);
  const Diagnostic refused = client_.Diag();
  EXPECT_EQ(refused.message, "[Korvala][ODBC Driver]Driver not capable");
  EXPECT_TRUE(refused.state == "HYC00" || refused.state == "S1C00") << refused.state;
  ASSERT_EQ(SQLGetConnectAttr(client_.dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_ON);

  // The sessions take part in no transactions: ending one succeeds. (The
  // Driver Manager then takes the cursor for closed, as SQL_CURSOR_COMMIT_BEHAVIOR
  // tells it, although the driver keeps it open.)
  ASSERT_EQ(ExecDirect("SELECT CUSTNO FROM CUSTOMERS"), SQL_SUCCESS) << Diag().message;
  // A commit on the connection and a rollback on the environment both succeed. A statement handle
  // is refused because SQLEndTran takes only environment and connection handles.
  EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, client_.dbc, SQL_COMMIT), SQL_SUCCESS)
      << client_.Diag().message;
  EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, client_.env, SQL_ROLLBACK), SQL_SUCCESS);
  EXPECT_EQ(SQLEndTran(SQL_HANDLE_STMT, stmt_, SQL_COMMIT), SQL_ERROR);

  // The buffer starts as "x", so reading "" back shows that an empty catalog name was written.
  char catalog[32] = "x";
  SQLINTEGER length = -1;
  EXPECT_EQ(
      SQLGetConnectAttr(client_.dbc, SQL_ATTR_CURRENT_CATALOG, catalog, sizeof catalog, &length),
      SQL_SUCCESS);
  EXPECT_STREQ(catalog, "");
}

// With a connection already open on the environment, setting the ODBC version is refused with a
// function-sequence error.
TEST_F(AttributesTest, OdbcVersionCannotChangeUnderAConnection) {
  EXPECT_EQ(SQLSetEnvAttr(client_.env, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC2), 0),
            SQL_ERROR);
  EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_ENV, client_.env).state, "HY010");
}

// An ODBC 2 application sets the same things through the options.
TEST_F(AttributesTest, Odbc2OptionsAndScrollOptions) {
  // The ODBC 2 calls reach the same settings. A static scroll option is substituted as
  // keyset-driven with 01S02, and the refused autocommit change reports the ODBC 2 state S1C00.
  Client old(SQL_OV_ODBC2);
  ASSERT_EQ(old.Connect("AttrSample"), SQL_SUCCESS) << old.Diag().message;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  ASSERT_EQ(SQLAllocStmt(old.dbc, &stmt), SQL_SUCCESS);
  EXPECT_EQ(SQLSetStmtOption(stmt, SQL_MAX_ROWS, 3), SQL_SUCCESS);
  SQLULEN maxRows = 0;
  EXPECT_EQ(SQLGetStmtOption(stmt, SQL_MAX_ROWS, &maxRows), SQL_SUCCESS);
  EXPECT_EQ(maxRows, 3u);
  EXPECT_EQ(SQLSetScrollOptions(stmt, SQL_CONCUR_READ_ONLY, SQL_SCROLL_STATIC, 1),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(FirstDiagnostic(SQL_HANDLE_STMT, stmt).state, "01S02");
  SQLUINTEGER cursorType = 0;
  EXPECT_EQ(SQLGetStmtOption(stmt, SQL_CURSOR_TYPE, &cursorType), SQL_SUCCESS);
  EXPECT_EQ(cursorType, SQL_CURSOR_KEYSET_DRIVEN);
  SQLUINTEGER autocommit = 0;
  EXPECT_EQ(SQLGetConnectOption(old.dbc, SQL_AUTOCOMMIT, &autocommit), SQL_SUCCESS);
  EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_ON);
  EXPECT_EQ(SQLSetConnectOption(old.dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_ERROR);
  EXPECT_EQ(old.Diag().state, "S1C00");
  EXPECT_EQ(SQLTransact(old.env, old.dbc, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
}

}  // namespace
}  // namespace rz::e2e
