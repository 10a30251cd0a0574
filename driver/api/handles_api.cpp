// Exported handle allocation and release.
#include <new>

#include "driver/entry.h"
#include "driver/handle_alloc.h"
#include "driver/statement.h"

using namespace rz;

extern "C" {

// An environment has no parent to enter, so the ErrorCode of rz::SQLAllocEnv becomes the SQLRETURN
// through ResultOf.
RZ_EXPORT SQLRETURN SQL_API SQLAllocEnv(SQLHENV* phenv) {
  // A null output pointer cannot receive a handle, so this answers SQL_ERROR before anything is
  // allocated.
  if (!phenv) return SQL_ERROR;
  EnvRecord* env = nullptr;
  const ErrorCode rc = rz::SQLAllocEnv(&env);
  *phenv = env;
  return ResultOf(rc);
}

RZ_EXPORT SQLRETURN SQL_API SQLAllocConnect(SQLHENV henv, SQLHDBC* phdbc) {
  return Enter<EnvRecord>(henv, [&](EnvRecord* env) {
    ConnRecord* conn = nullptr;
    const ErrorCode rc = rz::SQLAllocConnect(env, &conn);
    // When phdbc is null it is not written, and the ErrorCode is still returned.
    if (phdbc) *phdbc = conn;
    return rc;
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT* phstmt) {
  return Enter<ConnRecord>(hdbc, [&](ConnRecord* conn) {
    StmtRecord* stmt = nullptr;
    const ErrorCode rc = rz::SQLAllocStmt(conn, &stmt);
    if (phstmt) *phstmt = stmt;
    return rc;
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* out) {
  if (!out) return SQL_ERROR;
  // SQL_HANDLE_ENV has no parent handle, so ResultOf is used here in place of a wrapper.
  if (type == SQL_HANDLE_ENV) return ResultOf(rz::SQLAllocHandle(type, parent, out));
  // The parent of a connection is an environment; of the others, a connection.
  if (type == SQL_HANDLE_DBC)
    return EnterKeepingError<EnvRecord>(
        parent, [&](EnvRecord*) { return rz::SQLAllocHandle(type, parent, out); });
  // Every type other than ENV and DBC, for example SQL_HANDLE_STMT or SQL_HANDLE_DESC, treats
  // parent as a connection.
  return EnterKeepingError<ConnRecord>(
      parent, [&](ConnRecord*) { return rz::SQLAllocHandle(type, parent, out); });
}

RZ_EXPORT SQLRETURN SQL_API SQLFreeEnv(SQLHENV henv) {
  return Enter<EnvRecord>(henv, [](EnvRecord* env) { return rz::SQLFreeEnv(env); });
}

RZ_EXPORT SQLRETURN SQL_API SQLFreeConnect(SQLHDBC hdbc) {
  return Enter<ConnRecord>(hdbc, [](ConnRecord* conn) { return rz::SQLFreeConnect(conn); });
}

RZ_EXPORT SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (type == SQL_HANDLE_STMT) {
    // The statement's own descriptors come back first, so that dropping it
    // releases only its own bindings.
    return Enter<StmtRecord>(handle, [](StmtRecord* stmt) { return DropStatement(stmt); });
  }
  // Every other handle type goes to EnterTyped, which is given the type together with the handle.
  return EnterTyped(type, handle, [&](auto*) { return rz::SQLFreeHandle(type, handle); });
}

// option is passed on unchecked; rz::SQLFreeStmt decides what each value does.
RZ_EXPORT SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT option) {
  return Enter<StmtRecord>(hstmt, [&](StmtRecord* stmt) { return rz::SQLFreeStmt(stmt, option); });
}

}  // extern "C"
