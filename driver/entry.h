// The one convention at the ODBC boundary. Every exported function runs its
// implementation through Enter: the handle's pending error is cleared (and a
// statement's rowsThisCall zeroed), the implementation runs and returns an error
// code, the code is posted on the handle (unless the implementation posted it
// already, with an argument) and mapped to the ODBC return code by ResultOf. No
// C++ exception leaves the library: running out of memory becomes 1001,
// anything else 1019, each reported on the handle as an ordinary error. The
// diagnostic functions, which answer SQL_NO_DATA for a missing record, return
// their SQLRETURN directly.
#pragma once

#include <sql.h>

#include <new>
#include <type_traits>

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

/// Posts what an implementation returned, unless it posted an error itself, and
/// gives the ODBC return code. End of data and need-data post nothing.
template <class Record>
SQLRETURN Finish(Record* record, ErrorCode code, bool returnsText) {
  if (code != 0 && code != kErrNoData && code != kNeedData && record->errorCode == 0)
    PostError(record, code);
  return ResultOf(code, returnsText);
}

/// Runs fn(record) without clearing the pending error. fn returns an ErrorCode
/// (posted and mapped by Finish) or, for the diagnostic functions, a SQLRETURN.
template <class Record, bool kReturnsText = false, class Fn>
SQLRETURN EnterKeepingError(void* handle, Fn&& fn) noexcept {
  auto* record = static_cast<Record*>(handle);
  if (!record) return SQL_INVALID_HANDLE;
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, Record*>, ErrorCode>)
      return Finish(record, fn(record), kReturnsText);
    else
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

/// Enter for a function that returns text: a truncation (1002) is a warning.
template <class Record, class Fn>
SQLRETURN EnterText(void* handle, Fn&& fn) noexcept {
  auto* record = static_cast<Record*>(handle);
  if (!record) return SQL_INVALID_HANDLE;
  ClearPending(record);
  return EnterKeepingError<Record, true>(handle, static_cast<Fn&&>(fn));
}

/// Runs fn(record) for a call whose handle type is an argument (SQLFreeHandle,
/// SQLEndTran): the pending error of the handle of that type is cleared first.
template <class Fn>
SQLRETURN EnterTyped(SQLSMALLINT type, void* handle, Fn&& fn) noexcept {
  auto run = [&](auto* record) { return fn(record); };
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
  return Enter<Record>(handle, [](Record*) { return kErrNotSupported; });
}

}  // namespace rz
