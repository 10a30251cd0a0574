// Attributes, options and transactions through the driver's own functions, on
// handles without a data source: substitutions with 01S02, settings refused
// while a result is open, the connection settings that reach every statement,
// the descriptor attributes, and the transaction rules on a session that does
// and one that does not take part in transactions.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/attributes.h"
#include "driver/connect.h"
#include "driver/diagnostics.h"
#include "driver/handle_alloc.h"
#include "driver/statement.h"
#include "driver/transactions.h"
#include "isam/session.h"
#include "sql/parse_tree.h"
#include "tests/unit/driver/driver_library.h"

namespace rz {
namespace {

// ODBC passes integer attribute values in the pointer argument itself, so each integer is cast to
// SQLPOINTER rather than given by address.
SQLPOINTER AsPointer(SQLULEN value) {
  return reinterpret_cast<SQLPOINTER>(value);
}

// Each test starts from an environment with one connection and one statement and no data source.
// TearDown frees only the environment, and the tests never free the extra connections, statements
// or descriptors they allocate.
class AttributesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SQLAllocHandle fills an SQLHANDLE, so the typed EnvRecord pointer is passed through a cast;
    // every driver call here is checked against 0, its plain-success code.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<SQLHANDLE*>(&env_)), 0);
    ASSERT_EQ(SQLAllocConnect(env_, &conn_), 0);
    ASSERT_EQ(SQLAllocStmt(conn_, &stmt_), 0);
  }
  void TearDown() override {
    // The sessions here are the test's own records, not the storage layer's.
    for (ConnRecord* c = env_->firstConn; c; c = c->nextConn) c->session = nullptr;
    EXPECT_EQ(SQLFreeEnv(env_), 0);
  }
  // A session of the given transaction capability on the connection.
  void GiveSession(ConnRecord* conn, IsamSession* session, std::int16_t txnCapable) {
    // The mask offers only READ_COMMITTED and SERIALIZABLE, so a request for REPEATABLE_READ on
    // this session is refused, as the transaction test shows. The connection starts with
    // autocommit on at the session's own level.
    session->txnCapable = txnCapable;
    session->txnIsolationMask = SQL_TXN_READ_COMMITTED | SQL_TXN_SERIALIZABLE;
    session->txnIsolation = SQL_TXN_READ_COMMITTED;
    conn->session = session;
    conn->autocommit = 1;
    conn->txnIsolation = SQL_TXN_READ_COMMITTED;
  }
  // A statement with an open (catalog) result and a prepared parse tree.
  static void OpenResult(StmtRecord* stmt) {
    // A tree, a prepared flag, a catalog cursor source and a current row of 3 together make the
    // statement look as if a result is open. Callers undo it with CloseCursor and DiscardTree.
    ASSERT_EQ(CreateTree(nullptr, &stmt->parseTree), 0);
    stmt->treeIsPrepared = 1;
    stmt->cursorSource = kCursorTables;
    stmt->currentRow = 3;
  }
  // The 0xDEAD preset exposes a call that succeeds without writing. The reported length must be
  // the full width of SQLULEN for every attribute read this way, including the pointer-valued
  // ones. The attribute identifier is streamed into each failure message.
  SQLULEN StmtAttr(SQLINTEGER attribute) {
    SQLULEN value = 0xDEAD;
    SQLINTEGER length = 0;
    EXPECT_EQ(SQLGetStmtAttr(stmt_, attribute, &value, &length), 0) << attribute;
    EXPECT_EQ(length, static_cast<SQLINTEGER>(sizeof value)) << attribute;
    return value;
  }

  EnvRecord* env_ = nullptr;
  ConnRecord* conn_ = nullptr;
  StmtRecord* stmt_ = nullptr;
};

TEST_F(AttributesTest, StatementValuesAreSubstitutedOrRefused) {
  // code 0 means plain success; readBack is what SQLGetStmtAttr reports after the set, whether the
  // value was taken, substituted or refused.
  const struct {
    SQLINTEGER attribute;
    SQLULEN value;
    ErrorCode code;
    SQLULEN readBack;
  } cases[] = {
      {SQL_ATTR_ROW_ARRAY_SIZE, 10, kErrOptionChanged, 1},
      {SQL_ATTR_ROW_ARRAY_SIZE, 1, 0, 1},
      {SQL_ATTR_PARAMSET_SIZE, 5, kErrOptionChanged, 1},
      {SQL_ROWSET_SIZE, 4, kErrOptionChanged, 1},
      {SQL_ATTR_KEYSET_SIZE, 100, kErrOptionChanged, 0},
      {SQL_ATTR_MAX_LENGTH, 100, kErrOptionChanged, 0},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC, kErrOptionChanged, SQL_CURSOR_KEYSET_DRIVEN},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, 0, SQL_CURSOR_FORWARD_ONLY},
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_VALUES, kErrOptionChanged, SQL_CONCUR_LOCK},
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, 0, SQL_CONCUR_READ_ONLY},
      {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON, kErrNotImplemented, 0},
      {SQL_ATTR_NOSCAN, SQL_NOSCAN_ON, kErrNotImplemented, 0},
      {SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE, kErrFeatureNotImplemented, SQL_UNSPECIFIED},
      {SQL_ATTR_CURSOR_SCROLLABLE, 7, kErrAttributeValue, SQL_NONSCROLLABLE},
      {SQL_ATTR_MAX_ROWS, 2, 0, 2},
      {SQL_ATTR_QUERY_TIMEOUT, 30, 0, 30},
      {SQL_ATTR_QUERY_TIMEOUT, 0, 0, 30},  // 0 leaves the earlier limit in force
      {SQL_ATTR_METADATA_ID, SQL_TRUE, 0, SQL_TRUE},
      {SQL_ATTR_RETRIEVE_DATA, SQL_RD_OFF, 0, SQL_RD_OFF},
      {SQL_ATTR_USE_BOOKMARKS, SQL_UB_ON, 0, SQL_UB_ON},
  };
  for (const auto& c : cases) {
    // Clears the error code before each case so that a diagnostic recorded by one case cannot
    // carry into the next.
    stmt_->errorCode = 0;
    EXPECT_EQ(SQLSetStmtAttr(stmt_, c.attribute, AsPointer(c.value)), c.code) << c.attribute;
    EXPECT_EQ(StmtAttr(c.attribute), c.readBack) << c.attribute;
  }
  // The accepted values land in the statement's own fields: the timeout of 30 in the storage part
  // and the row limit of 2 in the record itself.
  EXPECT_EQ(stmt_->storage.queryTimeout, 30u);
  EXPECT_EQ(stmt_->maxRows, 2u);
  // kErrOptionChanged reaches the application as success with info, so each substitution above
  // still counts as success.
  EXPECT_EQ(ResultOf(kErrOptionChanged), SQL_SUCCESS_WITH_INFO);

  // Read-only, unknown and option-only identifiers.
  for (SQLINTEGER attribute : {SQL_ATTR_IMP_ROW_DESC, SQL_ATTR_IMP_PARAM_DESC, 9999})
    EXPECT_EQ(SQLSetStmtAttr(stmt_, attribute, nullptr), kErrAttributeId) << attribute;
  // ROW_NUMBER can be read but not set; the set is answered with kErrNotCapable rather than
  // kErrAttributeId.
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_NUMBER, AsPointer(1)), kErrNotCapable);
  EXPECT_EQ(SQLSetStmtOption(stmt_, SQL_SIMULATE_CURSOR, 0), kErrNotCapable);
  SQLULEN ignored = 0;
  // An unknown identifier is refused on the read side too, here with a null length pointer.
  EXPECT_EQ(SQLGetStmtAttr(stmt_, 9999, &ignored, nullptr), kErrAttributeId);
}

TEST_F(AttributesTest, CursorSettingsStayWhileAResultIsOpen) {
  OpenResult(stmt_);
  // With the result open, each cursor setting that would change is refused with
  // kErrInvalidCursorState.
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_TYPE, AsPointer(SQL_CURSOR_KEYSET_DRIVEN)),
            kErrInvalidCursorState);
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_SCROLLABLE, AsPointer(SQL_SCROLLABLE)),
            kErrInvalidCursorState);
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_CONCURRENCY, AsPointer(SQL_CONCUR_LOCK)),
            kErrInvalidCursorState);
  // A fresh statement is forward-only and read-only, and the refusals above leave it that way.
  EXPECT_EQ(stmt_->cursorType, SQL_CURSOR_FORWARD_ONLY);
  EXPECT_EQ(stmt_->concurrency, SQL_CONCUR_READ_ONLY);
  // The value it already has is no change.
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_TYPE, AsPointer(SQL_CURSOR_FORWARD_ONLY)), 0);
  // Once the cursor is closed, asking for a scrollable cursor is accepted and turns the cursor
  // type into keyset-driven.
  EXPECT_EQ(CloseCursor(stmt_), 0);
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_CURSOR_SCROLLABLE, AsPointer(SQL_SCROLLABLE)), 0);
  EXPECT_EQ(stmt_->cursorType, SQL_CURSOR_KEYSET_DRIVEN);
  // Frees the tree that OpenResult created.
  DiscardTree(stmt_);
}

TEST_F(AttributesTest, RowNumberAndBookmarkFollowTheCurrentRow) {
  // The row number is the statement's currentRow, 0 before any fetch.
  EXPECT_EQ(StmtAttr(SQL_ATTR_ROW_NUMBER), 0u);
  stmt_->currentRow = 4;
  EXPECT_EQ(StmtAttr(SQL_ATTR_ROW_NUMBER), 4u);
  SQLUINTEGER bookmark = 0;
  // A bookmark is refused until bookmarks are turned on; after that it is the current row, 4.
  EXPECT_EQ(SQLGetStmtOption(stmt_, SQL_GET_BOOKMARK, &bookmark), kErrNotCapable);
  stmt_->useBookmarks = SQL_UB_ON;
  EXPECT_EQ(SQLGetStmtOption(stmt_, SQL_GET_BOOKMARK, &bookmark), 0);
  EXPECT_EQ(bookmark, 4u);
  // ODBC 2 options: row limits are SQLULEN, the others 32-bit.
  SQLULEN rows[2] = {99, 99};
  // The rowset size fills the first SQLULEN with 1, the value every larger size is cut down to.
  EXPECT_EQ(SQLGetStmtOption(stmt_, SQL_ROWSET_SIZE, rows), 0);
  EXPECT_EQ(rows[0], 1u);
  SQLUINTEGER narrow[2] = {99, 99};
  // The 99 left in narrow[1] shows that the row number writes only 32 bits.
  EXPECT_EQ(SQLGetStmtOption(stmt_, SQL_ROW_NUMBER, narrow), 0);
  EXPECT_EQ(narrow[0], 4u);
  EXPECT_EQ(narrow[1], 99u);
}

TEST_F(AttributesTest, DescriptorsAndTheirPointers) {
  // The implicit descriptors are members of the statement record, so each handle read back is the
  // address of its member.
  EXPECT_EQ(StmtAttr(SQL_ATTR_APP_ROW_DESC), reinterpret_cast<SQLULEN>(&stmt_->ard));
  EXPECT_EQ(StmtAttr(SQL_ATTR_APP_PARAM_DESC), reinterpret_cast<SQLULEN>(&stmt_->apd));
  EXPECT_EQ(StmtAttr(SQL_ATTR_IMP_ROW_DESC), reinterpret_cast<SQLULEN>(&stmt_->ird));
  EXPECT_EQ(StmtAttr(SQL_ATTR_IMP_PARAM_DESC), reinterpret_cast<SQLULEN>(&stmt_->ipd));

  SQLHANDLE explicitDesc = nullptr;
  ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, conn_, &explicitDesc), 0);
  StmtRecord* other = nullptr;
  ASSERT_EQ(SQLAllocStmt(conn_, &other), 0);
  // Another statement's implicit ARD is refused with kErrImplicitDesc, and the statement keeps its
  // own.
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_APP_ROW_DESC, &other->ard), kErrImplicitDesc);
  EXPECT_EQ(stmt_->currentArd, &stmt_->ard);
  // A descriptor allocated explicitly on the same connection is accepted and becomes the ARD that
  // is read back.
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_APP_ROW_DESC, explicitDesc), 0);
  EXPECT_EQ(StmtAttr(SQL_ATTR_APP_ROW_DESC), reinterpret_cast<SQLULEN>(explicitDesc));
  // The row attributes now reach the explicit descriptor.
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_BIND_TYPE, AsPointer(24)), 0);
  EXPECT_EQ(static_cast<DescRecord*>(explicitDesc)->bindType, 24u);
  // A null handle puts the statement's implicit ARD back in place.
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_APP_ROW_DESC, nullptr), 0);
  EXPECT_EQ(stmt_->currentArd, &stmt_->ard);
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_APP_PARAM_DESC, explicitDesc), 0);
  EXPECT_EQ(stmt_->currentApd, explicitDesc);

  // Bind offsets: null when none is set, and null brings the internal zero back.
  SQLLEN offset = 16;
  EXPECT_EQ(StmtAttr(SQL_ATTR_ROW_BIND_OFFSET_PTR), 0u);
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset), 0);
  EXPECT_EQ(stmt_->ard.bindOffsetPtr, &offset);
  EXPECT_EQ(StmtAttr(SQL_ATTR_ROW_BIND_OFFSET_PTR), reinterpret_cast<SQLULEN>(&offset));
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_BIND_OFFSET_PTR, nullptr), 0);
  EXPECT_EQ(stmt_->ard.bindOffsetPtr, &stmt_->ard.zeroOffset);

  // Status and count pointers land in the implementation descriptors.
  SQLUSMALLINT status[1];
  SQLULEN fetched = 0;
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROW_STATUS_PTR, status), 0);
  EXPECT_EQ(SQLSetStmtAttr(stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched), 0);
  EXPECT_EQ(stmt_->ird.arrayStatusPtr, status);
  EXPECT_EQ(stmt_->ird.rowsProcessedPtr, &fetched);
  SQLULEN processed = 0;
  // A parameter set size of 3 is cut down with 01S02, yet the processed-count pointer is still
  // stored in the IPD.
  EXPECT_EQ(SQLParamOptions(stmt_, 3, &processed), kErrOptionChanged);
  EXPECT_EQ(stmt_->ipd.rowsProcessedPtr, &processed);
  EXPECT_EQ(SQLParamOptions(stmt_, 1, nullptr), 0);
  // Passing 1 with a null pointer clears the stored pointer, so the attribute reads 0.
  EXPECT_EQ(StmtAttr(SQL_ATTR_PARAMS_PROCESSED_PTR), 0u);
}

TEST_F(AttributesTest, ScrollOptionsAskForAKeysetCursor) {
  const struct {
    // The cases run in order on one statement and build on each other: the keyset-size case of 50
    // keeps the keyset-driven type set by the case before it.
    SQLUSMALLINT concurrency;
    SQLLEN keyset;
    SQLUSMALLINT rowset;
    ErrorCode code;
    std::uint16_t cursorType;
    std::uint16_t concurrencyAfter;
  } cases[] = {
      {SQL_CONCUR_READ_ONLY, SQL_SCROLL_STATIC, 1, kErrOptionChanged, SQL_CURSOR_KEYSET_DRIVEN,
       SQL_CONCUR_READ_ONLY},
      {SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, 1, 0, SQL_CURSOR_FORWARD_ONLY,
       SQL_CONCUR_READ_ONLY},
      {SQL_CONCUR_LOCK, SQL_SCROLL_KEYSET_DRIVEN, 1, kErrOptionChanged, SQL_CURSOR_KEYSET_DRIVEN,
       SQL_CONCUR_LOCK},
      {SQL_CONCUR_READ_ONLY, 50, 1, kErrOptionChanged, SQL_CURSOR_KEYSET_DRIVEN,
       SQL_CONCUR_READ_ONLY},  // a keyset size: cursor type unchanged
      {SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, 8, kErrOptionChanged, SQL_CURSOR_FORWARD_ONLY,
       SQL_CONCUR_READ_ONLY},
  };
  for (const auto& c : cases) {
    // A static cursor becomes keyset-driven with 01S02. A rowset of 8 also answers 01S02 while the
    // cursor stays forward-only.
    EXPECT_EQ(SQLSetScrollOptions(stmt_, c.concurrency, c.keyset, c.rowset), c.code) << c.keyset;
    EXPECT_EQ(stmt_->cursorType, c.cursorType) << c.keyset;
    EXPECT_EQ(stmt_->concurrency, c.concurrencyAfter) << c.keyset;
  }
  // A hard failure ends it before the cursor type.
  OpenResult(stmt_);
  EXPECT_EQ(SQLSetScrollOptions(stmt_, SQL_CONCUR_LOCK, SQL_SCROLL_STATIC, 1),
            kErrInvalidCursorState);
  // The open result refuses the call, and the lock concurrency it asked for is not applied either.
  EXPECT_EQ(stmt_->concurrency, SQL_CONCUR_READ_ONLY);
  EXPECT_EQ(CloseCursor(stmt_), 0);
  DiscardTree(stmt_);
}

TEST_F(AttributesTest, ConnectionDefaultsReachEveryStatement) {
  StmtRecord* second = nullptr;
  ASSERT_EQ(SQLAllocStmt(conn_, &second), 0);
  // The option is stored as the connection's default and is also applied to each existing
  // statement.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN), 0);
  EXPECT_EQ(stmt_->cursorType, SQL_CURSOR_KEYSET_DRIVEN);
  EXPECT_EQ(second->cursorType, SQL_CURSOR_KEYSET_DRIVEN);
  EXPECT_EQ(conn_->defaultCursorType, SQL_CURSOR_KEYSET_DRIVEN);

  // An open result with another cursor type refuses the change on that
  // statement, and nothing changes anywhere.
  OpenResult(second);
  // Dynamic becomes keyset-driven, which the open result already has.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_CURSOR_TYPE, SQL_CURSOR_DYNAMIC), kErrOptionChanged);
  // Dynamic is substituted with keyset-driven, which the open result already has, so no diagnostic
  // is recorded on that statement.
  EXPECT_EQ(second->errorCode, 0);
  // Forward-only differs from the open result's type. The refusal is recorded on that statement,
  // and the other statement and the connection default keep keyset-driven.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY),
            kErrInvalidCursorState);
  EXPECT_EQ(second->errorCode, kErrInvalidCursorState);
  EXPECT_EQ(stmt_->cursorType, SQL_CURSOR_KEYSET_DRIVEN);
  EXPECT_EQ(conn_->defaultCursorType, SQL_CURSOR_KEYSET_DRIVEN);
  EXPECT_EQ(CloseCursor(second), 0);
  DiscardTree(second);

  // ROWVER is substituted with LOCK, and the substitute reaches the statements.
  EXPECT_EQ(SQLSetConnectAttr(conn_, SQL_ATTR_CONCURRENCY, AsPointer(SQL_CONCUR_ROWVER)),
            kErrOptionChanged);
  EXPECT_EQ(second->concurrency, SQL_CONCUR_LOCK);
  EXPECT_EQ(SQLSetConnectAttr(conn_, SQL_ATTR_METADATA_ID, AsPointer(SQL_TRUE)), 0);
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_BIND_TYPE, 40), 0);
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_USE_BOOKMARKS, SQL_UB_ON), 0);
  // Metadata ID, bind type and bookmarks set on the connection appear on both statements, the bind
  // type in whichever ARD each statement currently uses.
  for (const StmtRecord* s : {stmt_, second}) {
    EXPECT_EQ(s->metadataId, 1u);
    EXPECT_EQ(s->currentArd->bindType, 40u);
    EXPECT_EQ(s->useBookmarks, SQL_UB_ON);
  }
  // A statement made later starts from the defaults.
  StmtRecord* third = nullptr;
  ASSERT_EQ(SQLAllocStmt(conn_, &third), 0);
  // A later statement starts from the connection defaults: keyset-driven, LOCK, and a bind type of
  // 40 in its own implicit ARD.
  EXPECT_EQ(third->cursorType, SQL_CURSOR_KEYSET_DRIVEN);
  EXPECT_EQ(third->concurrency, SQL_CONCUR_LOCK);
  EXPECT_EQ(third->ard.bindType, 40u);
}

TEST_F(AttributesTest, ConnectionAttributesAnswerAsDocumented) {
  const struct {
    SQLINTEGER attribute;
    SQLULEN value;
    ErrorCode code;
  } sets[] = {
      {SQL_ATTR_MAX_ROWS, 5, kErrOptionChanged},
      {SQL_ROWSET_SIZE, 1, 0},
      {SQL_ATTR_ASYNC_ENABLE, 1, kErrNotImplemented},
      {SQL_ATTR_SIMULATE_CURSOR, 0, kErrNotCapable},
      {SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY, 0},
      {SQL_ATTR_ACCESS_MODE, 7, kErrAttributeValue},
      {SQL_ATTR_LOGIN_TIMEOUT, 15, 0},
      {SQL_ATTR_TRACE, 1, kErrOptionChanged},
      {SQL_ATTR_CURRENT_CATALOG, 0, kErrNotCapable},
      {SQL_ATTR_PACKET_SIZE, 4096, kErrNotCapable},
      {SQL_ATTR_CONNECTION_TIMEOUT, 9, kErrOptionChanged},
      {SQL_ATTR_AUTO_IPD, 0, kErrAttributeId},
      {SQL_ATTR_QUERY_TIMEOUT, 12, 0},
      {SQL_ATTR_QUERY_TIMEOUT, 0, 0},
  };
  // As on a statement, a query timeout of 0 leaves the earlier 12 in force, which the check below
  // confirms.
  for (const auto& s : sets)
    EXPECT_EQ(SQLSetConnectAttr(conn_, s.attribute, AsPointer(s.value)), s.code) << s.attribute;
  EXPECT_EQ(conn_->defaultQueryTimeout, 12u);

  // code 0 means the value must read back exactly. Login timeout reads 0 although 15 was accepted
  // above, and the connection timeout reads 0 after its substitution.
  const struct {
    SQLINTEGER attribute;
    ErrorCode code;
    SQLUINTEGER value;
  } gets[] = {
      {SQL_ATTR_ACCESS_MODE, 0, SQL_MODE_READ_ONLY},
      {SQL_ATTR_AUTOCOMMIT, 0, SQL_AUTOCOMMIT_OFF},  // not connected yet
      {SQL_ATTR_LOGIN_TIMEOUT, 0, 0},
      {SQL_ATTR_AUTO_IPD, 0, 1},
      {SQL_ATTR_CONNECTION_TIMEOUT, 0, 0},
      {SQL_ATTR_TXN_ISOLATION, kErrNotCapable, 0},
      {SQL_ATTR_PACKET_SIZE, kErrNotCapable, 0},
      {SQL_ATTR_MAX_ROWS, kErrAttributeId, 0},
  };
  for (const auto& g : gets) {
    // The 0xDEAD preset and a buffer length of 0 fit integer attributes; a reported length of 4
    // shows that 32 bits were written.
    SQLUINTEGER value = 0xDEAD;
    SQLINTEGER length = 0;
    EXPECT_EQ(SQLGetConnectAttr(conn_, g.attribute, &value, 0, &length), g.code) << g.attribute;
    if (g.code == 0) {
      EXPECT_EQ(value, g.value) << g.attribute;
      EXPECT_EQ(length, 4) << g.attribute;
    }
  }
  char text[8] = "xyz";
  SQLINTEGER length = -1;
  // The catalog cannot be set, but reading it overwrites "xyz" with an empty string of length 0.
  EXPECT_EQ(SQLGetConnectAttr(conn_, SQL_ATTR_CURRENT_CATALOG, text, sizeof text, &length), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(length, 0);
}

TEST_F(AttributesTest, OdbcVersionIsFixedOnceConnectionsExist) {
  // SetUp has already allocated a connection, so changing the version is a sequence error and the
  // environment stays at version 3.
  EXPECT_EQ(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC2)), kErrSequence);
  EXPECT_EQ(env_->odbcVersion, 3u);
}

// Sessions here take part in no transactions: autocommit stays on, the end of
// a transaction changes nothing, isolation is not offered.
TEST_F(AttributesTest, WithoutTransactionsAutocommitStaysOn) {
  IsamSession session;
  // A capability of 0 makes the session one that takes part in no transactions.
  GiveSession(conn_, &session, 0);
  // Turning autocommit off is refused with kErrNotCapable, and the flag keeps its value of 1.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), kErrNotCapable);
  EXPECT_EQ(conn_->autocommit, 1u);
  // Asking for the autocommit it already has is accepted.
  EXPECT_EQ(SQLSetConnectAttr(conn_, SQL_ATTR_AUTOCOMMIT, AsPointer(SQL_AUTOCOMMIT_ON)), 0);
  SQLUINTEGER autocommit = 0;
  EXPECT_EQ(SQLGetConnectAttr(conn_, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr), 0);
  EXPECT_EQ(autocommit, SQL_AUTOCOMMIT_ON);
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE), kErrNotCapable);

  OpenResult(stmt_);
  // With a result open, rollback on the connection and commit on the environment both succeed
  // without touching the statement.
  EXPECT_EQ(TransactConnection(conn_, SQL_ROLLBACK), 0);
  EXPECT_EQ(TransactEnvironment(env_, SQL_COMMIT), 0);
  EXPECT_EQ(stmt_->cursorSource, kCursorTables);  // the cursor stays open
  EXPECT_EQ(CloseCursor(stmt_), 0);
  DiscardTree(stmt_);
}

TEST_F(AttributesTest, EndingATransactionClosesCursorsOnEveryConnection) {
  ConnRecord* second = nullptr;
  ASSERT_EQ(SQLAllocConnect(env_, &second), 0);
  StmtRecord* secondStmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(second, &secondStmt), 0);
  IsamSession sessions[2];
  GiveSession(conn_, &sessions[0], 1);
  GiveSession(second, &sessions[1], 1);
  // A stale error on the second session shows whether the environment rollback clears it.
  sessions[1].lastError = kMsgNotSupported;

  OpenResult(stmt_);
  // Only the first statement holds work in a transaction.
  stmt_->inTransaction = 1;
  OpenResult(secondStmt);  // no work in a transaction on this connection
  // One rollback on the environment reaches both connections, and the environment records no
  // error.
  EXPECT_EQ(TransactEnvironment(env_, SQL_ROLLBACK), 0);
  EXPECT_EQ(env_->errorCode, 0);
  for (const StmtRecord* s : {stmt_, secondStmt}) {
    EXPECT_EQ(s->cursorSource, kCursorClosed);
    EXPECT_EQ(s->inTransaction, 0u);
  }
  // The tree goes only where the transaction was open.
  EXPECT_EQ(stmt_->parseTree, nullptr);
  EXPECT_EQ(stmt_->treeIsPrepared, 0u);
  // With its tree gone, the statement cannot be executed again and answers kErrInvalidCursorState.
  EXPECT_EQ(ExecuteStatement(stmt_), kErrInvalidCursorState);
  // The second statement held no transaction work, so it keeps its tree, which the test frees
  // itself.
  EXPECT_NE(secondStmt->parseTree, nullptr);
  EXPECT_EQ(sessions[1].lastError, 0);
  DiscardTree(secondStmt);
}

TEST_F(AttributesTest, TransactionCapableSessionGuardsItsSettings) {
  IsamSession session;
  GiveSession(conn_, &session, 1);

  // Autocommit off, then on again commits the open work.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), 0);
  EXPECT_EQ(conn_->autocommit, 0u);
  // An autocommit value that is neither on nor off is refused with kErrNotCapable.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_AUTOCOMMIT, 5), kErrNotCapable);
  // Marks open transaction work on the statement, which the isolation change and the disconnect
  // below must respect.
  stmt_->inTransaction = 1;
  stmt_->transactionActive = 1;

  // Isolation: the same level is no change; another one waits for the end of
  // the transaction; a level the session lacks is the session's "Not supported".
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED), 0);
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE),
            kErrTransactionActive);
  // So does disconnecting.
  conn_->dataSourceName[0] = 'X';
  EXPECT_EQ(SQLDisconnect(conn_), kErrTransactionActive);

  // Turning autocommit back on commits the open work and clears both transaction flags on the
  // statement.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON), 0);
  EXPECT_EQ(conn_->autocommit, 1u);
  EXPECT_EQ(stmt_->inTransaction, 0u);
  EXPECT_EQ(stmt_->transactionActive, 0u);

  // REPEATABLE_READ is outside the session's mask, so the error is the session's own code, also
  // left in its lastError.
  EXPECT_EQ(SQLSetConnectOption(conn_, SQL_TXN_ISOLATION, SQL_TXN_REPEATABLE_READ),
            kMsgNotSupported);
  EXPECT_EQ(session.lastError, kMsgNotSupported);
  // With no transaction open now, SERIALIZABLE is within the mask, is accepted and reads back.
  EXPECT_EQ(SQLSetConnectAttr(conn_, SQL_ATTR_TXN_ISOLATION, AsPointer(SQL_TXN_SERIALIZABLE)), 0);
  SQLUINTEGER level = 0;
  EXPECT_EQ(SQLGetConnectAttr(conn_, SQL_ATTR_TXN_ISOLATION, &level, 0, nullptr), 0);
  EXPECT_EQ(level, SQL_TXN_SERIALIZABLE);
  // Nothing is open any more, so the disconnect that was refused earlier now succeeds.
  EXPECT_EQ(SQLDisconnect(conn_), 0);
}

// The exported SQLEndTran, as the library answers it: statement and descriptor
// handles are no place to end a transaction.
TEST(EndTranExport, StatementHandleIsRefused) {
  // The functions are taken from the loaded driver library, so each call here answers with an
  // SQLRETURN code rather than the driver's internal error codes.
  test::DriverLibrary lib;
  auto allocHandle = DRIVER_FN(lib, SQLAllocHandle);
  auto endTran = DRIVER_FN(lib, SQLEndTran);
  auto transact = DRIVER_FN(lib, SQLTransact);
  auto diag = DRIVER_FN(lib, SQLGetDiagRec);
  auto freeHandle = DRIVER_FN(lib, SQLFreeHandle);
  // Any entry point the library does not export would come back null and stop the test here.
  ASSERT_TRUE(allocHandle && endTran && transact && diag && freeHandle);
  SQLHANDLE env = nullptr, dbc = nullptr, stmt = nullptr;
  ASSERT_EQ(allocHandle(SQL_HANDLE_ENV, nullptr, &env), SQL_SUCCESS);
  ASSERT_EQ(allocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  ASSERT_EQ(allocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);

  // A statement handle is refused with SQL_ERROR, and the HY092 record stays on that statement.
  EXPECT_EQ(endTran(SQL_HANDLE_STMT, stmt, SQL_COMMIT), SQL_ERROR);
  // Six bytes hold the five-character state and its terminator.
  SQLCHAR state[6] = {};
  EXPECT_EQ(diag(SQL_HANDLE_STMT, stmt, 1, state, nullptr, nullptr, 0, nullptr), SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY092");
  EXPECT_EQ(endTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
  EXPECT_EQ(endTran(SQL_HANDLE_ENV, env, SQL_COMMIT), SQL_SUCCESS);
  // An unknown handle type is an error as well.
  EXPECT_EQ(endTran(99, dbc, SQL_COMMIT), SQL_ERROR);
  // SQLTransact with neither handle is an invalid handle; with the environment alone it succeeds.
  EXPECT_EQ(transact(nullptr, nullptr, SQL_COMMIT), SQL_INVALID_HANDLE);
  EXPECT_EQ(transact(env, nullptr, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(freeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

}  // namespace
}  // namespace rz
