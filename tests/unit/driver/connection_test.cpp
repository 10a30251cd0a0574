// Connections over a real data directory, through the driver's own functions:
// what a reconnect does to statements that hold tables of the old session, and
// the bookmark-store budget that a statement takes from CacheSize, and the
// descriptor fields of a prepared statement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/connect.h"
#include "driver/handle_alloc.h"
#include "driver/statement.h"
#include "isam/table_record.h"
#include "sql/parser.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::ScratchDir("connection");
    ASSERT_FALSE(dir_.empty());
    const std::string command =
        std::string(KVTOOL_PATH) + " gen-sample " + dir_ + " --rows 10 > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &conn_), SQL_SUCCESS);
  }
  void TearDown() override {
    if (conn_) (void)SQLFreeConnect(conn_);
    if (env_) (void)SQLFreeEnv(env_);
    test::RemoveScratchDir(dir_);
  }
  SQLRETURN Connect(const std::string& extra = "") {
    const std::string text = "Directory=" + dir_ + extra;
    return SQLDriverConnect(conn_, nullptr, text.c_str(), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  }

  std::string dir_;
  EnvRecord* env_ = nullptr;
  ConnRecord* conn_ = nullptr;
};

TEST_F(ConnectionTest, ReconnectUnpreparesStatementsBeforeTheSessionCloses) {
  ASSERT_EQ(Connect(), SQL_SUCCESS) << conn_->errorText;
  StmtRecord* stmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(conn_, &stmt), SQL_SUCCESS);

  // A prepared statement whose tree holds a table opened in the session.
  char text[] = "SELECT * FROM CUSTOMERS";
  ASSERT_EQ(ParseStatement(&stmt->parse, conn_->session, text, std::strlen(text), &stmt->parseTree),
            0);
  ParseTree& tree = *stmt->parseTree;
  NodeIndex table = kNoNode;
  for (std::uint32_t i = 1; i <= tree.header().lastNode; ++i)
    if (tree[static_cast<NodeIndex>(i)].kind == NODE_TABLE) table = static_cast<NodeIndex>(i);
  ASSERT_NE(table, kNoNode);
  ASSERT_EQ(
      ISAMOpenTable(&stmt->storage, conn_->session, "CUSTOMERS", 0, &tree[table].table.openTable),
      0);
  stmt->treeIsPrepared = 1;

  ASSERT_EQ(SQLDisconnect(conn_), SQL_SUCCESS);
  ASSERT_EQ(Connect(), SQL_SUCCESS) << conn_->errorText;
  // The tree went with the old session, and with it the table that pointed into it.
  EXPECT_EQ(stmt->parseTree, nullptr);
  EXPECT_EQ(stmt->treeIsPrepared, 0u);
}

// CacheSize is in megabytes; budgets past 4 GiB are held to the largest budget
// instead of wrapping to nothing or to a few hundred megabytes.
TEST_F(ConnectionTest, CacheSizeBecomesTheStatementBudget) {
  const struct {
    const char* cacheSize;
    std::uint32_t budget;
  } cases[] = {
      {"0", 0},
      {"2", 2u << 20},
      {"4095", 4095u << 20},
      {"4096", kMaxCacheBytes},
      {"5000", kMaxCacheBytes},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Connect(std::string(";CacheSize=") + c.cacheSize), SQL_SUCCESS) << conn_->errorText;
    StmtRecord* stmt = nullptr;
    ASSERT_EQ(SQLAllocStmt(conn_, &stmt), SQL_SUCCESS);
    EXPECT_EQ(stmt->storage.cacheLimit, c.budget) << "CacheSize=" << c.cacheSize;
    ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLDisconnect(conn_), SQL_SUCCESS);
  }
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

// Descriptor fields: the implementation descriptors answer from the prepared
// statement, application descriptors keep what is set, and copying follows.
TEST_F(ConnectionTest, DescriptorFieldsAndRecords) {
  ASSERT_EQ(Connect(), SQL_SUCCESS) << conn_->errorText;
  StmtRecord* stmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(conn_, &stmt), 0);
  const char* text = "SELECT CUSTNO, JOINED FROM CUSTOMERS WHERE CUSTNO = ?";
  ASSERT_EQ(PrepareStatement(stmt, text, SQL_NTS), 0) << stmt->parse.errorArg;

  SQLSMALLINT count = 0, type = 0;
  ASSERT_EQ(GetDescField(&stmt->ird, 0, SQL_DESC_COUNT, &count, 0, nullptr), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(GetDescField(&stmt->ird, 2, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), 0);
  EXPECT_EQ(type, SQL_DATE);  // an ODBC 2 environment
  char name[32] = {};
  SQLINTEGER nameLength = 0;
  ASSERT_EQ(GetDescField(&stmt->ird, 1, SQL_DESC_NAME, name, sizeof name, &nameLength), 0);
  EXPECT_STREQ(name, "CUSTNO");
  ASSERT_EQ(GetDescField(&stmt->ipd, 0, SQL_DESC_COUNT, &count, 0, nullptr), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(GetDescField(&stmt->ipd, 1, SQL_DESC_TYPE, &type, 0, nullptr), 0);
  EXPECT_EQ(type, SQL_CHAR);
  EXPECT_EQ(GetDescField(&stmt->ipd, 2, SQL_DESC_TYPE, &type, 0, nullptr), kErrDescIndex);
  EXPECT_EQ(GetDescField(&stmt->ird, 1, 4321, &type, 0, nullptr), kErrDescField);

  // An application record set whole and read back; above the highest record: 07009.
  char buffer[16];
  SQLLEN length = 0;
  ASSERT_EQ(
      SetDescRec(stmt->currentArd, 3, SQL_C_CHAR, 0, sizeof buffer, 0, 0, buffer, &length, &length),
      0);
  SQLSMALLINT subType = -1, precision = -1, scale = -1, nullable = -1;
  SQLLEN octets = 0;
  ASSERT_EQ(GetDescRec(stmt->currentArd, 3, nullptr, 0, nullptr, &type, &subType, &octets,
                       &precision, &scale, &nullable),
            0);
  EXPECT_EQ(type, SQL_C_CHAR);
  EXPECT_EQ(octets, static_cast<SQLLEN>(sizeof buffer));
  SQLPOINTER data = nullptr;
  ASSERT_EQ(GetDescField(stmt->currentArd, 3, SQL_DESC_DATA_PTR, &data, 0, nullptr), 0);
  EXPECT_EQ(data, static_cast<SQLPOINTER>(buffer));
  EXPECT_EQ(GetDescField(stmt->currentArd, 4, SQL_DESC_TYPE, &type, 0, nullptr), kErrDescIndex);
  EXPECT_EQ(
      SetDescField(stmt->currentArd, 0, SQL_DESC_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(5), 0),
      kErrOptionChanged);

  // Copying: the result's columns into the row descriptor; never into the IRD.
  ASSERT_EQ(CopyDesc(&stmt->ird, stmt->currentArd), 0);
  ASSERT_EQ(GetDescField(stmt->currentArd, 0, SQL_DESC_COUNT, &count, 0, nullptr), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(GetDescField(stmt->currentArd, 2, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), 0);
  EXPECT_EQ(type, SQL_DATE);
  EXPECT_EQ(CopyDesc(stmt->currentArd, &stmt->ird), kErrModifyIrd);
}

}  // namespace
}  // namespace rz
