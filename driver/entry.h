// The one convention at the ODBC boundary. Every exported function runs its
// implementation through Enter: the handle's pending error is cleared (and a
// statement's rowsThisCall zeroed), the implementation runs, and no C++
// exception leaves the library: running out of memory becomes 1001, anything
// else 1019, each reported on the handle as an ordinary error.
#pragma once

#include <sql.h>

#include <new>

#include "driver/diagnostics.h"
#include "driver/handles.h"

/// Marks a function as part of the library's exported interface.
#define RZ_EXPORT __attribute__((visibility("default")))

namespace rz {

inline void ClearPending(EnvRecord* env) {
  env->errorCode = 0;
}
inline void ClearPending(ConnRecord* conn) {
  conn->errorCode = 0;
}
inline void ClearPending(StmtRecord* stmt) {
  stmt->errorCode = 0;
  stmt->rowsThisCall = 0;
}
inline void ClearPending(DescRecord* desc) {
  desc->errorCode = 0;
}

/// Runs fn(record) without clearing the pending error (the diagnostic functions).
template <class Record, class Fn>
SQLRETURN EnterKeepingError(void* handle, Fn&& fn) noexcept {
  auto* record = static_cast<Record*>(handle);
  if (!record) return SQL_INVALID_HANDLE;
  try {
    return fn(record);
  } catch (const std::bad_alloc&) {
    PostError(record, kErrMemory);
  } catch (...) {
    PostError(record, kErrInternal);
  }
  return SQL_ERROR;
}

/// Clears the handle's pending error and runs fn(record).
template <class Record, class Fn>
SQLRETURN Enter(void* handle, Fn&& fn) noexcept {
  auto* record = static_cast<Record*>(handle);
  if (!record) return SQL_INVALID_HANDLE;
  ClearPending(record);
  return EnterKeepingError<Record>(handle, static_cast<Fn&&>(fn));
}

/// Runs fn() for a call whose handle type is an argument (SQLFreeHandle,
/// SQLEndTran): the pending error of the handle of that type is cleared first.
template <class Fn>
SQLRETURN EnterTyped(SQLSMALLINT type, void* handle, Fn&& fn) noexcept {
  auto run = [&](auto*) { return fn(); };
  switch (type) {
    case SQL_HANDLE_ENV:
      return Enter<EnvRecord>(handle, run);
    case SQL_HANDLE_DBC:
      return Enter<ConnRecord>(handle, run);
    case SQL_HANDLE_STMT:
      return Enter<StmtRecord>(handle, run);
    case SQL_HANDLE_DESC:
      return Enter<DescRecord>(handle, run);
    default:
      return SQL_ERROR;
  }
}

/// An entry point whose function this driver does not offer: 1003 (IM001).
template <class Record>
SQLRETURN NotSupported(void* handle) noexcept {
  return Enter<Record>(handle, [](Record* record) {
    PostError(record, kErrNotSupported);
    return SQL_ERROR;
  });
}

}  // namespace rz
