// SQLConnect, SQLDriverConnect and SQLDisconnect. A connect closes a session left
// open by an earlier connect, opens a new one with ISAMOpen and records what the
// session reports; a disconnect frees the explicit descriptors and closes the
// statements but keeps the session until the next connect or the free.
#include "driver/connect.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/data_source_settings.h"
#include "driver/diagnostics.h"
#include "driver/handle_alloc.h"
#include "driver/statement.h"
#include "isam/session.h"

namespace rz {
namespace {

// Closes the session an earlier connect left open. Statements that outlived the
// disconnect may still hold prepared trees whose tables point into the session:
// they are closed and unprepared first.
void CloseOldSession(ConnRecord* conn) {
  if (!conn->session) return;
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
    (void)CloseCursor(stmt);
    DiscardTree(stmt);
  }
  ISAMClose(conn->session);
  conn->session = nullptr;
}

// Opens the session; on failure the connection is left without one and carries
// the storage layer's message, which ISAMOpen wrote with the library's detail
// before the session went: the code is posted here beside that text.
ErrorCode OpenSession(ConnRecord* conn, const DataSourceSettings& settings) {
  const ErrorCode rc = ISAMOpen(settings, conn->accessMode, &conn->session, conn->errorText);
  conn->errorCode = rc;
  conn->errorArg[0] = '\0';
  return rc;
}

// A setting longer than its field: 1014 with the key and its limit as the
// argument, so that the message names what to shorten.
ErrorCode RefuseTooLong(ConnRecord* conn, const DataSourceSettings& settings) {
  char arg[96];
  std::snprintf(arg, sizeof arg, "%s (at most %u characters)", settings.tooLongKey,
                static_cast<unsigned>(settings.tooLongLimit));
  PostError(conn, kErrTokenTooLarge, arg);
  return kErrTokenTooLarge;
}

void TakeSessionValues(ConnRecord* conn) {
  conn->autocommit = 1;
  conn->txnIsolation = static_cast<std::uint32_t>(conn->session->txnIsolation);
}

}  // namespace

ErrorCode SQLConnect(ConnRecord* conn, const char* dsn, SQLSMALLINT dsnLength, const char* uid,
                     SQLSMALLINT uidLength, const char* pwd, SQLSMALLINT pwdLength) {
  if (conn->dataSourceName[0]) return kErrConnectionInUse;
  DataSourceSettings settings;
  if (!ReadDataSource(&settings, dsn, dsnLength, uid, uidLength, pwd, pwdLength))
    return RefuseTooLong(conn, settings);
  std::memcpy(conn->dataSourceName, settings.dataSourceName, sizeof conn->dataSourceName);
  CloseOldSession(conn);
  if (const ErrorCode rc = OpenSession(conn, settings)) {
    conn->dataSourceName[0] = '\0';
    return rc;
  }
  TakeSessionValues(conn);
  return 0;
}

ErrorCode SQLDriverConnect(ConnRecord* conn, void* window, const char* connStrIn, char* connStrOut,
                           SQLSMALLINT connStrOutMax, SQLSMALLINT* connStrOutLength,
                           SQLUSMALLINT completion) {
  if (conn->dataSourceName[0]) return kErrConnectionInUse;
  DataSourceSettings settings;
  settings.request = kRequestDriverConnect;
  if (!ParseAttributes(window, connStrIn ? connStrIn : "", &settings, completion)) {
    if (settings.tooLongKey) return RefuseTooLong(conn, settings);
    // An unusable string ends the connect as a cancelled one, with 1039 to read.
    PostError(conn, kErrInvalidConnString);
    return kErrNoData;
  }
  if (!settings.directory[0] && !settings.iniFile[0]) return kErrUnableToConnect;
  CloseOldSession(conn);
  if (const ErrorCode rc = OpenSession(conn, settings)) return rc;
  if (conn->session->txnCapable < 0 || conn->session->txnCapable > 4) return kErrIsam;
  TakeSessionValues(conn);
  if (settings.dataSourceName[0]) {
    std::memcpy(conn->dataSourceName, settings.dataSourceName, sizeof conn->dataSourceName);
  } else {
    std::strcpy(conn->dataSourceName, " ");
  }
  const std::string completed = CompletedConnectionString(settings);
  return CopyOutShort(connStrOut, connStrOutMax, reinterpret_cast<std::uint16_t*>(connStrOutLength),
                      completed.c_str());
}

ErrorCode SQLDisconnect(ConnRecord* conn) {
  if (conn->session && conn->session->txnCapable != 0) {
    for (const StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt)
      if (stmt->inTransaction) return kErrTransactionActive;
  }
  for (DescRecord* desc = conn->firstDesc; desc;) {
    DescRecord* next = desc->nextDesc;
    if (desc->allocType == SQL_DESC_ALLOC_USER) {
      if (const ErrorCode rc = SQLFreeHandle(SQL_HANDLE_DESC, desc)) {
        if (desc->errorCode == 0) PostError(desc, rc);
        PassUp(conn, desc);
        return rc;
      }
    }
    desc = next;
  }
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
    if (const ErrorCode rc = SQLFreeStmt(stmt, SQL_CLOSE)) {
      if (stmt->errorCode == 0) PostError(stmt, rc);
      PassUp(conn, stmt);
      return rc;
    }
  }
  conn->dataSourceName[0] = '\0';
  return 0;
}

}  // namespace rz
