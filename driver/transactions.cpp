// Transactions of a connection: SQLTransact and SQLEndTran end them, the
// autocommit and isolation settings are guarded here. A transaction is bounded
// by the connection's ISAM session; a session that takes part in none (the
// usual case) makes every transaction end a no-op that leaves cursors open.
#include "driver/transactions.h"

#include <sqlext.h>

#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "isam/session.h"

namespace rz {
namespace {

// The session keeps no transaction flag of its own: a transaction is open while
// a statement of the connection has done work in it.
bool TransactionOpen(const ConnRecord* conn) {
  for (const StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt)
    if (stmt->inTransaction || stmt->transactionActive) return true;
  return false;
}

// The session's end of a transaction, the same for commit and rollback: every
// write is already committed by the keyed-file library, so ending clears the
// session's last error.
ErrorCode EndSessionTransaction(IsamSession* session) {
  session->lastError = 0;
  session->lastDetail.clear();
  return 0;
}

}  // namespace

bool TransactionCapable(const ConnRecord* conn) {
  return conn->session && conn->session->txnCapable != 0;
}

ErrorCode EndConnectionTransaction(ConnRecord* conn, bool /*commit*/) {
  if (!TransactionCapable(conn)) return 0;
  const bool open = TransactionOpen(conn);
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
    // Closing a cursor does not commit here, so closing inside the end of a
    // transaction cannot start another.
    if (const ErrorCode rc = CloseCursor(stmt)) {
      if (stmt->errorCode == 0) PostError(stmt, rc);
      PassUp(conn, stmt);
      return rc;
    }
    // A prepared tree may hold what the transaction saw: it goes with it.
    if (open) DiscardTree(stmt);
  }
  if (const ErrorCode rc = EndSessionTransaction(conn->session)) {
    StorageMessage(conn->session, rc, conn->errorText);
    return rc;
  }
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
    stmt->inTransaction = 0;
    stmt->transactionActive = 0;
  }
  return 0;
}

ErrorCode TransactConnection(ConnRecord* conn, SQLUSMALLINT type) {
  if (type != SQL_COMMIT && type != SQL_ROLLBACK) return 0;
  return EndConnectionTransaction(conn, type == SQL_COMMIT);
}

ErrorCode TransactEnvironment(EnvRecord* env, SQLUSMALLINT type) {
  for (ConnRecord* conn = env->firstConn; conn; conn = conn->nextConn) {
    conn->errorCode = 0;
    if (const ErrorCode rc = TransactConnection(conn, type)) {
      if (conn->errorCode == 0) PostError(conn, rc);
      PassUp(env, conn);
      return rc;
    }
  }
  return 0;
}

ErrorCode SetAutocommit(ConnRecord* conn, SQLULEN value) {
  if (!TransactionCapable(conn)) {
    if (value != SQL_AUTOCOMMIT_ON) return kErrNotCapable;
    conn->autocommit = 1;
    return 0;
  }
  if (value == SQL_AUTOCOMMIT_OFF) {
    conn->autocommit = 0;
    return 0;
  }
  if (value != SQL_AUTOCOMMIT_ON) return kErrNotCapable;
  if (!conn->autocommit)
    if (const ErrorCode rc = TransactConnection(conn, SQL_COMMIT)) return rc;
  conn->autocommit = 1;
  return 0;
}

ErrorCode SetIsolation(ConnRecord* conn, SQLULEN value) {
  if (!TransactionCapable(conn)) return kErrNotCapable;
  if (value == conn->txnIsolation) return 0;
  for (const StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt)
    if (stmt->inTransaction) return kErrTransactionActive;
  if (value > 0xFFFFFFFFu || (static_cast<SQLULEN>(conn->session->txnIsolationMask) & value) == 0)
    return SessionError(conn->session, kMsgNotSupported);
  conn->txnIsolation = static_cast<std::uint32_t>(value);
  return 0;
}

}  // namespace rz
