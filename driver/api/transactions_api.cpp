// Exported transaction functions: SQLTransact (ODBC 2) and SQLEndTran (ODBC 3).
#include <sqlext.h>

#include "driver/entry.h"
#include "driver/transactions.h"

using namespace rz;

extern "C" {

// hdbc is tested before henv, so a call that passes both ends the transaction on that connection
// only. The environment-wide path runs only when hdbc is null. With both handles null,
// SQL_INVALID_HANDLE is returned without entering any record.
RZ_EXPORT SQLRETURN SQL_API SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT type) {
  if (hdbc)
    return Enter<ConnRecord>(hdbc,
                             [&](ConnRecord* conn) { return TransactConnection(conn, type); });
  if (henv)
    return Enter<EnvRecord>(henv, [&](EnvRecord* env) { return TransactEnvironment(env, type); });
  return SQL_INVALID_HANDLE;
}

RZ_EXPORT SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle,
                                       SQLSMALLINT completion) {
  // The completion is widened to the unsigned type that SQLTransact passes, so both entry points
  // call the same TransactEnvironment and TransactConnection helpers.
  const auto type = static_cast<SQLUSMALLINT>(completion);
  switch (handleType) {
    case SQL_HANDLE_ENV:
      return Enter<EnvRecord>(handle,
                              [&](EnvRecord* env) { return TransactEnvironment(env, type); });
    case SQL_HANDLE_DBC:
      return Enter<ConnRecord>(handle,
                               [&](ConnRecord* conn) { return TransactConnection(conn, type); });
    case SQL_HANDLE_STMT:
      // Transactions end on a connection or an environment only.
      return Enter<StmtRecord>(handle, [](StmtRecord*) { return kErrAttributeId; });
    case SQL_HANDLE_DESC:
      // A descriptor handle is refused like a statement handle: kErrAttributeId is returned from
      // inside Enter.
      return Enter<DescRecord>(handle, [](DescRecord*) { return kErrAttributeId; });
    default:
      // An unknown handle type returns SQL_ERROR straight away and enters no record.
      return SQL_ERROR;
  }
}

}  // extern "C"
