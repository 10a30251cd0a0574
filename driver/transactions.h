// Ending transactions: every cursor of the connection closes, statement state
// that may not outlive the transaction goes, and the session is told. Sessions
// that take part in no transactions end nothing and keep their cursors open.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

/// Ends the connection's transaction (commit or rollback): 0, or the error of
/// the statement that could not be closed or of the session, passed to the
/// connection.
[[nodiscard]] ErrorCode EndConnectionTransaction(ConnRecord* conn, bool commit);

/// SQLTransact on a connection: type 0 commits, 1 rolls back, any other type
/// does nothing.
[[nodiscard]] ErrorCode TransactConnection(ConnRecord* conn, SQLUSMALLINT type);
/// SQLTransact on an environment: every connection in list order; the first
/// failure stops it and the environment takes that connection's error.
[[nodiscard]] ErrorCode TransactEnvironment(EnvRecord* env, SQLUSMALLINT type);

/// SQL_AUTOCOMMIT: only on is accepted without a transaction-capable session
/// (1010); turning it on commits first when it was off.
[[nodiscard]] ErrorCode SetAutocommit(ConnRecord* conn, SQLULEN value);
/// SQL_TXN_ISOLATION: 1010 without a transaction-capable session, 1061 while a
/// statement has work in the open transaction, the session's "Not supported"
/// for a level it lacks.
[[nodiscard]] ErrorCode SetIsolation(ConnRecord* conn, SQLULEN value);
/// True when the connection's session takes part in transactions.
bool TransactionCapable(const ConnRecord* conn);

}  // namespace rz
