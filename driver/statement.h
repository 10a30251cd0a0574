// Statement lifecycle pieces shared by the entry points that close, reset and
// drop statements.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

/// SQLFreeStmt with SQL_CLOSE: ends the open result and everything it holds; a
/// prepared statement stays ready for SQLExecute.
[[nodiscard]] ErrorCode CloseCursor(StmtRecord* stmt);
/// Rolls back through the connection when closing failed while dropping.
void RollbackForDrop(StmtRecord* stmt);
/// Releases the parse tree and the storage layer's native-statement block.
void DiscardTree(StmtRecord* stmt);
/// Resets the data-at-execution and position fields.
void ResetExecutionState(StmtRecord* stmt);

/// Releases the records of a descriptor with the buffers they own; with
/// keepBookmark the record numbered 0 stays.
void ReleaseDescItems(DescRecord* desc, bool keepBookmark);

/// SQLFreeStmt: options 0 close, 1 drop, 2 unbind, 3 reset parameters; other
/// values do nothing.
[[nodiscard]] ErrorCode SQLFreeStmt(StmtRecord* stmt, SQLUSMALLINT option);

}  // namespace rz
