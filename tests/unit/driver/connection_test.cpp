// Connections over a real data directory, through the driver's own functions:
// what a reconnect does to statements that hold tables of the old session, and
// the bookmark-store budget that a statement takes from CacheSize.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/connect.h"
#include "driver/handle_alloc.h"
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
