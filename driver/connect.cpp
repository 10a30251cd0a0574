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
// the storage layer's message.
SQLRETURN OpenSession(ConnRecord* conn, const DataSourceSettings& settings) {
  const ErrorCode rc = ISAMOpen(settings, conn->accessMode, &conn->session, conn->errorText);
  if (rc != 0) {
    conn->errorCode = rc;
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

// A setting longer than its field: 1014 with the key and its limit as the
// argument, so that the message names what to shorten.
SQLRETURN RefuseTooLong(ConnRecord* conn, const DataSourceSettings& settings) {
  char arg[96];
  std::snprintf(arg, sizeof arg, "%s (at most %u characters)", settings.tooLongKey,
                static_cast<unsigned>(settings.tooLongLimit));
  PostError(conn, kErrTokenTooLarge, arg);
  return SQL_ERROR;
}

void TakeSessionValues(ConnRecord* conn) {
  conn->autocommit = 1;
  conn->txnIsolation = static_cast<std::uint32_t>(conn->session->txnIsolation);
}

}  // namespace

SQLRETURN SQLConnect(ConnRecord* conn, const char* dsn, SQLSMALLINT dsnLength, const char* uid,
                     SQLSMALLINT uidLength, const char* pwd, SQLSMALLINT pwdLength) {
  if (conn->dataSourceName[0]) {
    PostError(conn, kErrConnectionInUse);
    return SQL_ERROR;
  }
  DataSourceSettings settings;
  if (!ReadDataSource(&settings, dsn, dsnLength, uid, uidLength, pwd, pwdLength))
    return RefuseTooLong(conn, settings);
  std::memcpy(conn->dataSourceName, settings.dataSourceName, sizeof conn->dataSourceName);
  CloseOldSession(conn);
  if (OpenSession(conn, settings) != SQL_SUCCESS) {
    conn->dataSourceName[0] = '\0';
    return SQL_ERROR;
  }
  TakeSessionValues(conn);
  return SQL_SUCCESS;
}

SQLRETURN SQLDriverConnect(ConnRecord* conn, void* window, const char* connStrIn, char* connStrOut,
                           SQLSMALLINT connStrOutMax, SQLSMALLINT* connStrOutLength,
                           SQLUSMALLINT completion) {
  if (conn->dataSourceName[0]) {
    PostError(conn, kErrConnectionInUse);
    return SQL_ERROR;
  }
  DataSourceSettings settings;
  settings.request = kRequestDriverConnect;
  if (!ParseAttributes(window, connStrIn ? connStrIn : "", &settings, completion)) {
    if (settings.tooLongKey) return RefuseTooLong(conn, settings);
    PostError(conn, kErrInvalidConnString);
    return SQL_NO_DATA;
  }
  if (!settings.directory[0] && !settings.iniFile[0]) {
    PostError(conn, kErrUnableToConnect);
    return SQL_ERROR;
  }
  CloseOldSession(conn);
  if (OpenSession(conn, settings) != SQL_SUCCESS) return SQL_ERROR;
  if (conn->session->txnCapable < 0 || conn->session->txnCapable > 4) {
    PostError(conn, kErrIsam);
    return SQL_ERROR;
  }
  TakeSessionValues(conn);
  if (settings.dataSourceName[0]) {
    std::memcpy(conn->dataSourceName, settings.dataSourceName, sizeof conn->dataSourceName);
  } else {
    std::strcpy(conn->dataSourceName, " ");
  }
  const std::string completed = CompletedConnectionString(settings);
  conn->errorCode =
      CopyOutShort(connStrOut, connStrOutMax, reinterpret_cast<std::uint16_t*>(connStrOutLength),
                   completed.c_str());
  return conn->errorCode ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQLDisconnect(ConnRecord* conn) {
  if (conn->session && conn->session->txnCapable != 0) {
    for (const StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
      if (stmt->inTransaction) {
        PostError(conn, kErrTransactionActive);
        return SQL_ERROR;
      }
    }
  }
  for (DescRecord* desc = conn->firstDesc; desc;) {
    DescRecord* next = desc->nextDesc;
    if (desc->allocType == SQL_DESC_ALLOC_USER) {
      const SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_DESC, desc);
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        PassUp(conn, desc);
        return rc;
      }
    }
    desc = next;
  }
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
    const SQLRETURN rc = SQLFreeStmt(stmt, SQL_CLOSE);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
      PassUp(conn, stmt);
      return rc;
    }
  }
  conn->dataSourceName[0] = '\0';
  return SQL_SUCCESS;
}

}  // namespace rz
