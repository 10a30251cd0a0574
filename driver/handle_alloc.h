// Allocation and release of the four handle records, with the ODBC 2.x and 3.x
// entry points' rules: new members at the head of their owner's list, a
// statement's four embedded descriptors on the connection's descriptor list, and
// release cascades that stop at the first child that cannot be freed.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

[[nodiscard]] ErrorCode SQLAllocEnv(EnvRecord** out);
[[nodiscard]] ErrorCode SQLAllocConnect(EnvRecord* env, ConnRecord** out);
[[nodiscard]] ErrorCode SQLAllocStmt(ConnRecord* conn, StmtRecord** out);
/// SQLAllocHandle: type 1 is SQLAllocEnv with odbcVersion 3; type 4 allocates an
/// explicit descriptor under the connection `parent`; an unknown type allocates
/// nothing and fails with 1084.
[[nodiscard]] ErrorCode SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* out);

[[nodiscard]] ErrorCode SQLFreeEnv(EnvRecord* env);
[[nodiscard]] ErrorCode SQLFreeConnect(ConnRecord* conn);
/// SQLFreeHandle; a statement's own descriptor is not the application's to free
/// (1081).
[[nodiscard]] ErrorCode SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle);
/// Drops a statement (SQLFreeStmt with SQL_DROP).
[[nodiscard]] ErrorCode DropStatement(StmtRecord* stmt);

/// Outer-join optimisation level from the value of KVK_OPTIMIZE_OJ (may be null):
/// the leading decimal digits when the value starts with a digit, else 1.
std::uint16_t OptimizeLevelFrom(const char* value);

}  // namespace rz
