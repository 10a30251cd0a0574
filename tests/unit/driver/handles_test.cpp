// Handle records through the loaded driver: allocation defaults, list order,
// inheritance of statement defaults, the outer-join setting, and release rules
// for statements and explicit descriptors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "driver/handles.h"
#include "tests/unit/driver/driver_library.h"

namespace rz {
namespace {

// lib is declared first because the function pointers below are initialised from it in declaration
// order. Moving it lower would resolve symbols through a library object that has not been
// constructed yet.
class HandlesTest : public ::testing::Test {
 protected:
  test::DriverLibrary lib;
  decltype(::SQLAllocEnv)* allocEnv = DRIVER_FN(lib, SQLAllocEnv);
  decltype(::SQLAllocHandle)* allocHandle = DRIVER_FN(lib, SQLAllocHandle);
  decltype(::SQLAllocConnect)* allocConnect = DRIVER_FN(lib, SQLAllocConnect);
  decltype(::SQLAllocStmt)* allocStmt = DRIVER_FN(lib, SQLAllocStmt);
  decltype(::SQLFreeHandle)* freeHandle = DRIVER_FN(lib, SQLFreeHandle);
  decltype(::SQLFreeStmt)* freeStmt = DRIVER_FN(lib, SQLFreeStmt);
  decltype(::SQLFreeEnv)* freeEnv = DRIVER_FN(lib, SQLFreeEnv);

  // An environment of the given ODBC version with one connection.
  ConnRecord* Connection(EnvRecord** envOut, bool odbc3 = true) {
    // EXPECT is used instead of ASSERT because gtest's ASSERT can only return from functions that
    // return void. The caller owns env and frees it with SQLFreeEnv, which also releases the
    // connection.
    SQLHANDLE env = nullptr;
    if (odbc3)
      EXPECT_EQ(allocHandle(SQL_HANDLE_ENV, nullptr, &env), SQL_SUCCESS);
    else
      EXPECT_EQ(allocEnv(&env), SQL_SUCCESS);
    SQLHDBC dbc = nullptr;
    EXPECT_EQ(allocConnect(env, &dbc), SQL_SUCCESS);
    *envOut = static_cast<EnvRecord*>(env);
    return static_cast<ConnRecord*>(dbc);
  }
};

TEST_F(HandlesTest, EnvironmentVersionDependsOnTheAllocator) {
  SQLHENV env2 = nullptr;
  ASSERT_EQ(allocEnv(&env2), SQL_SUCCESS);
  EXPECT_EQ(static_cast<EnvRecord*>(env2)->odbcVersion, 2u);
  SQLHANDLE env3 = nullptr;
  ASSERT_EQ(allocHandle(SQL_HANDLE_ENV, nullptr, &env3), SQL_SUCCESS);
  EXPECT_EQ(static_cast<EnvRecord*>(env3)->odbcVersion, 3u);
  EXPECT_EQ(freeEnv(env2), SQL_SUCCESS);
  EXPECT_EQ(freeHandle(SQL_HANDLE_ENV, env3), SQL_SUCCESS);
}

TEST_F(HandlesTest, UnknownHandleTypesAllocateAndFreeNothing) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  // out starts at the sentinel 0x1, so the test can show that a failed allocation of unknown
  // handle type 7 leaves it unwritten.
  SQLHANDLE out = reinterpret_cast<SQLHANDLE>(0x1);
  EXPECT_EQ(allocHandle(7, conn, &out), SQL_ERROR);
  EXPECT_EQ(out, reinterpret_cast<SQLHANDLE>(0x1));
  EXPECT_EQ(freeHandle(7, conn), SQL_ERROR);
  EXPECT_EQ(conn->firstStmt, nullptr);
  EXPECT_EQ(conn->firstDesc, nullptr);
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

TEST_F(HandlesTest, ListsPutNewMembersAtTheHead) {
  EnvRecord* env = nullptr;
  ConnRecord* first = Connection(&env);
  SQLHDBC second = nullptr;
  ASSERT_EQ(allocConnect(env, &second), SQL_SUCCESS);
  // The second connection goes on the head of the environment's list and links to the first.
  EXPECT_EQ(env->firstConn, second);
  EXPECT_EQ(static_cast<ConnRecord*>(second)->nextConn, first);

  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(allocStmt(first, &hstmt), SQL_SUCCESS);
  auto* stmt = static_cast<StmtRecord*>(hstmt);
  // Embedded descriptors join in the order ird, ard, ipd, apd.
  const DescRecord* expected[] = {&stmt->apd, &stmt->ipd, &stmt->ard, &stmt->ird};
  const DescRecord* desc = first->firstDesc;
  for (const DescRecord* want : expected) {
    ASSERT_EQ(desc, want);
    desc = desc->nextDesc;
  }
  EXPECT_EQ(desc, nullptr);
  // Only ird and ipd point back at their statement; ard's stmt stays null. ard's bindOffsetPtr
  // points at its own zeroOffset field.
  EXPECT_EQ(stmt->ird.stmt, stmt);
  EXPECT_EQ(stmt->ipd.stmt, stmt);
  EXPECT_EQ(stmt->ard.stmt, nullptr);
  EXPECT_EQ(stmt->ard.bindOffsetPtr, &stmt->ard.zeroOffset);
  EXPECT_EQ(stmt->currentArd, &stmt->ard);
  EXPECT_EQ(stmt->currentApd, &stmt->apd);
  // New statements start with rowCount -1 and setPosRow 65535.
  EXPECT_EQ(stmt->rowCount, -1);
  EXPECT_EQ(stmt->setPosRow, 65535);
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);  // frees both connections and the statement
}

TEST_F(HandlesTest, StatementsInheritDefaultsAsTheyStandAtAllocation) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  conn->defaultConcurrency = SQL_CONCUR_LOCK;
  conn->defaultCursorType = SQL_CURSOR_KEYSET_DRIVEN;
  conn->defaultRetrieveData = SQL_RD_OFF;
  conn->defaultUseBookmarks = SQL_UB_ON;
  conn->defaultMetadataId = 1;
  conn->defaultBindType = 24;
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(allocStmt(conn, &hstmt), SQL_SUCCESS);
  auto* stmt = static_cast<StmtRecord*>(hstmt);
  // The connection defaults change after allocation; the statement keeps what it copied at
  // allocation.
  conn->defaultConcurrency = SQL_CONCUR_READ_ONLY;
  conn->defaultBindType = 0;

  EXPECT_EQ(stmt->concurrency, SQL_CONCUR_LOCK);
  EXPECT_EQ(stmt->cursorType, SQL_CURSOR_KEYSET_DRIVEN);
  EXPECT_EQ(stmt->retrieveData, SQL_RD_OFF);
  EXPECT_EQ(stmt->useBookmarks, SQL_UB_ON);
  EXPECT_EQ(stmt->metadataId, 1u);
  EXPECT_EQ(stmt->ard.bindType, 24u);
  // defaultBindType sets only the ard's bind type; the apd keeps 0.
  EXPECT_EQ(stmt->apd.bindType, 0u);
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

TEST_F(HandlesTest, OuterJoinLevelFromTheEnvironment) {
  struct Case {
    const char* value;  // null = unset
    int level;
  };
  // Leading digits are parsed and the rest is ignored ("12abc" gives 12). A value that does not
  // start with a digit, an empty value or an unset variable gives 1, and values that are too large
  // are capped at 65535.
  const Case cases[] = {{nullptr, 1}, {"0", 0}, {"12abc", 12},      {"x5", 1},
                        {"", 1},      {"3", 3}, {"99999999", 65535}};
  const char* saved = std::getenv("KVK_OPTIMIZE_OJ");
  const std::string savedValue = saved ? saved : "";
  EnvRecord* env = nullptr;
  ConnRecord* base = Connection(&env);
  for (const auto& c : cases) {
    if (c.value)
      setenv("KVK_OPTIMIZE_OJ", c.value, 1);
    else
      unsetenv("KVK_OPTIMIZE_OJ");
    SQLHDBC dbc = nullptr;
    // The level is read when the connection is allocated, so each case needs a new connection. All
    // of them are freed with env.
    ASSERT_EQ(allocConnect(env, &dbc), SQL_SUCCESS);
    EXPECT_EQ(static_cast<ConnRecord*>(dbc)->optimizeOuterJoins, c.level)
        << (c.value ? c.value : "(unset)");
  }
  // The caller's variable is restored so that later tests in the process see it unchanged.
  if (saved)
    setenv("KVK_OPTIMIZE_OJ", savedValue.c_str(), 1);
  else
    unsetenv("KVK_OPTIMIZE_OJ");
  (void)base;
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

TEST_F(HandlesTest, FreeingAnExplicitDescriptorRestoresTheStatementsOwn) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(allocStmt(conn, &hstmt), SQL_SUCCESS);
  auto* stmt = static_cast<StmtRecord*>(hstmt);
  SQLHANDLE hdesc = nullptr;
  ASSERT_EQ(allocHandle(SQL_HANDLE_DESC, conn, &hdesc), SQL_SUCCESS);
  auto* desc = static_cast<DescRecord*>(hdesc);
  // An explicit descriptor is marked SQL_DESC_ALLOC_USER and goes on the head of the connection's
  // descriptor list.
  EXPECT_EQ(desc->allocType, SQL_DESC_ALLOC_USER);
  EXPECT_EQ(conn->firstDesc, desc);

  // The statement's own ard holds a binding while the explicit one is in use.
  auto* binding = new DescItem{};
  binding->number = 3;
  stmt->ard.firstRecord = binding;
  stmt->currentArd = desc;
  stmt->currentApd = desc;

  // Freeing it points every statement that used it back at the statement's own ard and apd. The
  // own ard's binding survives, and the descriptor leaves the list.
  ASSERT_EQ(freeHandle(SQL_HANDLE_DESC, desc), SQL_SUCCESS);
  EXPECT_EQ(stmt->currentArd, &stmt->ard);
  EXPECT_EQ(stmt->currentApd, &stmt->apd);
  ASSERT_EQ(stmt->ard.firstRecord, binding);
  EXPECT_EQ(binding->number, 3);
  for (const DescRecord* d = conn->firstDesc; d; d = d->nextDesc) EXPECT_NE(d, desc);
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

// A statement's own descriptors are part of the statement: freeing one as if it
// were explicit is refused (HY017) and leaves the statement whole.
TEST_F(HandlesTest, ImplicitDescriptorsAreNotFreedAsExplicitOnes) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(allocStmt(conn, &hstmt), SQL_SUCCESS);
  auto* stmt = static_cast<StmtRecord*>(hstmt);
  for (DescRecord* desc : {&stmt->ard, &stmt->apd, &stmt->ird, &stmt->ipd}) {
    EXPECT_EQ(freeHandle(SQL_HANDLE_DESC, desc), SQL_ERROR);
    // The refusal is posted on the descriptor itself.
    EXPECT_EQ(desc->errorCode, kErrImplicitDesc);
  }
  int onList = 0;
  for (const DescRecord* d = conn->firstDesc; d; d = d->nextDesc) ++onList;
  // All four embedded descriptors are still listed after the refused frees.
  EXPECT_EQ(onList, 4);
  EXPECT_EQ(freeStmt(hstmt, SQL_DROP), SQL_SUCCESS);
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

TEST_F(HandlesTest, DroppingAStatementLeavesExplicitDescriptorsAndTheirBindings) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  SQLHSTMT first = nullptr, second = nullptr;
  ASSERT_EQ(allocStmt(conn, &first), SQL_SUCCESS);
  SQLHANDLE hdesc = nullptr;
  // The descriptor is allocated between the two statements, so it sits between their entries on
  // the connection's list.
  ASSERT_EQ(allocHandle(SQL_HANDLE_DESC, conn, &hdesc), SQL_SUCCESS);
  ASSERT_EQ(allocStmt(conn, &second), SQL_SUCCESS);
  auto* desc = static_cast<DescRecord*>(hdesc);
  desc->firstRecord = new DescItem{};
  // Both statements use the explicit descriptor; each is dropped a different way.
  static_cast<StmtRecord*>(first)->currentArd = desc;
  static_cast<StmtRecord*>(second)->currentArd = desc;

  ASSERT_EQ(freeHandle(SQL_HANDLE_STMT, first), SQL_SUCCESS);
  ASSERT_EQ(freeStmt(second, SQL_DROP), SQL_SUCCESS);
  // Dropping a statement by either route removes it together with its embedded descriptors, so
  // only the explicit one is left, still holding its record.
  EXPECT_EQ(conn->firstStmt, nullptr);
  ASSERT_EQ(conn->firstDesc, desc);
  EXPECT_EQ(desc->nextDesc, nullptr);
  EXPECT_NE(desc->firstRecord, nullptr);
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

TEST_F(HandlesTest, UnbindKeepsTheBookmarkColumnAndDropReleasesEverything) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(allocStmt(conn, &hstmt), SQL_SUCCESS);
  auto* stmt = static_cast<StmtRecord*>(hstmt);
  // Each item is put on the head of the list, so the list reads 1, 0, 2. SQL_UNBIND must then
  // remove items at both ends and keep only number 0.
  for (int number : {2, 0, 1}) {
    auto* item = new DescItem{};
    item->number = static_cast<std::uint16_t>(number);
    item->next = stmt->ard.firstRecord;
    stmt->ard.firstRecord = item;
  }
  ASSERT_EQ(freeStmt(hstmt, SQL_UNBIND), SQL_SUCCESS);
  ASSERT_NE(stmt->ard.firstRecord, nullptr);
  EXPECT_EQ(stmt->ard.firstRecord->number, 0);
  EXPECT_EQ(stmt->ard.firstRecord->next, nullptr);
  EXPECT_EQ(freeStmt(hstmt, 99), SQL_SUCCESS);        // unknown options do nothing
  ASSERT_EQ(freeStmt(hstmt, SQL_DROP), SQL_SUCCESS);  // the sanitizer build checks the release
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

TEST_F(HandlesTest, DisconnectFreesExplicitDescriptorsAndKeepsStatements) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(allocStmt(conn, &hstmt), SQL_SUCCESS);
  SQLHANDLE hdesc = nullptr;
  ASSERT_EQ(allocHandle(SQL_HANDLE_DESC, conn, &hdesc), SQL_SUCCESS);
  static_cast<StmtRecord*>(hstmt)->currentArd = static_cast<DescRecord*>(hdesc);
  // Disconnecting frees the explicit descriptor and points the statement's currentArd back at its
  // own ard. The statement and its four SQL_DESC_ALLOC_AUTO descriptors stay.
  ASSERT_EQ(DRIVER_FN(lib, SQLDisconnect)(conn), SQL_SUCCESS);
  EXPECT_EQ(conn->firstStmt, hstmt);
  EXPECT_EQ(static_cast<StmtRecord*>(hstmt)->currentArd, &static_cast<StmtRecord*>(hstmt)->ard);
  int descriptors = 0;
  for (const DescRecord* d = conn->firstDesc; d; d = d->nextDesc) {
    EXPECT_EQ(d->allocType, SQL_DESC_ALLOC_AUTO);
    ++descriptors;
  }
  EXPECT_EQ(descriptors, 4);
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

TEST_F(HandlesTest, ConnectionStringWithAnEmptyKeyIsRefused) {
  EnvRecord* env = nullptr;
  ConnRecord* conn = Connection(&env);
  // The first pair's key is empty, so the whole string is refused with SQL_NO_DATA and
  // kErrInvalidConnString. dataSourceName stays empty even though DSN=Sample follows.
  SQLCHAR in[] = "=x;DSN=Sample";
  SQLCHAR out[64];
  SQLSMALLINT length = 0;
  EXPECT_EQ(DRIVER_FN(lib, SQLDriverConnect)(conn, nullptr, in, SQL_NTS, out, sizeof out, &length,
                                             SQL_DRIVER_NOPROMPT),
            SQL_NO_DATA);
  EXPECT_EQ(conn->errorCode, kErrInvalidConnString);
  EXPECT_EQ(conn->dataSourceName[0], '\0');
  EXPECT_EQ(freeEnv(env), SQL_SUCCESS);
}

}  // namespace
}  // namespace rz
