// Handle records come and go here. Records are zero-filled heap blocks that keep
// their address for their whole life; the application's handle is that address.
#include "driver/handle_alloc.h"

#include <cstdlib>
#include <new>

#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "isam/session.h"

namespace rz {
namespace {

// Initialises an embedded descriptor of a statement and pushes it on the
// connection's descriptor list.
void InitEmbeddedDesc(DescRecord* desc, StmtRecord* stmt, bool implementation) {
  // The implementation descriptors (ird, ipd) get a back-pointer to their statement and the
  // application ones (ard, apd) get null. The auto alloc type is what makes FreeExplicitDesc
  // refuse these records.
  ConnRecord* conn = stmt->conn;
  desc->handleType = kHandleDesc;
  desc->allocType = SQL_DESC_ALLOC_AUTO;
  desc->conn = conn;
  // An unset bind offset reads as zero through this pointer. The pointer stays valid because the
  // descriptor lives inside the statement record, which never moves.
  desc->bindOffsetPtr = &desc->zeroOffset;
  desc->stmt = implementation ? stmt : nullptr;
  desc->nextDesc = conn->firstDesc;
  conn->firstDesc = desc;
}

// Removes a descriptor from its connection's list, recognised by address.
void UnlinkDesc(ConnRecord* conn, const DescRecord* desc) {
  // Walking a pointer-to-link removes the head the same way as any later node. A descriptor that
  // is not on the list leaves it unchanged.
  for (DescRecord** link = &conn->firstDesc; *link; link = &(*link)->nextDesc) {
    if (*link == desc) {
      *link = desc->nextDesc;
      return;
    }
  }
}

void UnlinkStmt(ConnRecord* conn, const StmtRecord* stmt) {
  for (StmtRecord** link = &conn->firstStmt; *link; link = &(*link)->nextStmt) {
    if (*link == stmt) {
      *link = stmt->nextStmt;
      return;
    }
  }
}

ErrorCode AllocExplicitDesc(ConnRecord* conn, DescRecord** out) {
  // *out is written even when allocation fails, so the caller gets null together with kErrMemory.
  auto* desc = new (std::nothrow) DescRecord{};
  *out = desc;
  if (!desc) return kErrMemory;
  desc->allocType = SQL_DESC_ALLOC_USER;
  desc->conn = conn;
  desc->bindOffsetPtr = &desc->zeroOffset;
  desc->nextDesc = conn->firstDesc;
  conn->firstDesc = desc;
  return 0;
}

ErrorCode FreeExplicitDesc(DescRecord* desc) {
  // A statement's own descriptors are part of the statement record.
  if (desc->allocType != SQL_DESC_ALLOC_USER) return kErrImplicitDesc;
  ConnRecord* conn = desc->conn;
  UnlinkDesc(conn, desc);
  // Any statement using this descriptor as its current ARD or APD falls back to its own embedded
  // one, so no statement keeps a pointer to the deleted record.
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
    if (stmt->currentArd == desc) stmt->currentArd = &stmt->ard;
    if (stmt->currentApd == desc) stmt->currentApd = &stmt->apd;
  }
  desc->errorCode = 0;
  ReleaseDescItems(desc, false);
  delete desc;
  return 0;
}

}  // namespace

// Examples: null, "" or "x7" give 1; "12ab" gives 12; "0" gives 0; "70000" passes 65535 at its
// fifth digit and returns 0xFFFF.
std::uint16_t OptimizeLevelFrom(const char* value) {
  if (!value || *value < '0' || *value > '9') return 1;
  unsigned long level = 0;
  for (; *value >= '0' && *value <= '9'; ++value) {
    level = level * 10 + static_cast<unsigned long>(*value - '0');
    // Clamping after every digit keeps a long digit string from overflowing level.
    if (level > 0xFFFF) return 0xFFFF;
  }
  return static_cast<std::uint16_t>(level);
}

ErrorCode SQLAllocEnv(EnvRecord** out) {
  // The record's member initialisers apply, so an environment from this call has odbcVersion 2
  // unless SQLAllocHandle raises it.
  auto* env = new (std::nothrow) EnvRecord{};
  *out = env;
  return env ? ErrorCode{} : kErrMemory;
}

ErrorCode SQLAllocConnect(EnvRecord* env, ConnRecord** out) {
  auto* conn = new (std::nothrow) ConnRecord{};
  *out = conn;
  if (!conn) return kErrMemory;
  conn->env = env;
  conn->nextConn = env->firstConn;
  env->firstConn = conn;
  // The environment variable is read again for each new connection, and the level is copied into
  // each statement at allocation.
  conn->optimizeOuterJoins = OptimizeLevelFrom(std::getenv("KVK_OPTIMIZE_OJ"));
  return 0;
}

ErrorCode SQLAllocStmt(ConnRecord* conn, StmtRecord** out) {
  auto* stmt = new (std::nothrow) StmtRecord{};
  *out = stmt;
  if (!stmt) return kErrMemory;
  stmt->conn = conn;
  stmt->nextStmt = conn->firstStmt;
  conn->firstStmt = stmt;
  // The connection's defaults are copied by value, so a later change to them does not reach
  // statements that already exist.
  stmt->concurrency = conn->defaultConcurrency;
  stmt->cursorType = conn->defaultCursorType;
  stmt->retrieveData = conn->defaultRetrieveData;
  stmt->useBookmarks = conn->defaultUseBookmarks;
  stmt->metadataId = conn->defaultMetadataId;
  // The bookmark budget is set only when a session is open; otherwise it keeps its
  // zero-initialised value.
  if (conn->session) stmt->storage.cacheLimit = conn->session->cacheBytes;

  // Each call pushes at the head, so after these four the connection's list starts apd, ipd, ard,
  // ird.
  InitEmbeddedDesc(&stmt->ird, stmt, true);
  InitEmbeddedDesc(&stmt->ard, stmt, false);
  stmt->ard.bindType = conn->defaultBindType;
  InitEmbeddedDesc(&stmt->ipd, stmt, true);
  InitEmbeddedDesc(&stmt->apd, stmt, false);
  // Statements begin on their own application descriptors until an explicit one is attached.
  stmt->currentArd = &stmt->ard;
  stmt->currentApd = &stmt->apd;
  stmt->parse.optimizeOuterJoins = conn->optimizeOuterJoins;
  return 0;
}

ErrorCode SQLAllocHandle(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE* out) {
  switch (type) {
    case SQL_HANDLE_ENV: {
      EnvRecord* env = nullptr;
      const ErrorCode rc = SQLAllocEnv(&env);
      // odbcVersion is raised to 3 only when the allocation succeeded.
      if (env) env->odbcVersion = 3;
      *out = env;
      return rc;
    }
    case SQL_HANDLE_DBC: {
      ConnRecord* conn = nullptr;
      const ErrorCode rc = SQLAllocConnect(static_cast<EnvRecord*>(parent), &conn);
      *out = conn;
      return rc;
    }
    case SQL_HANDLE_STMT: {
      StmtRecord* stmt = nullptr;
      const ErrorCode rc = SQLAllocStmt(static_cast<ConnRecord*>(parent), &stmt);
      *out = stmt;
      return rc;
    }
    case SQL_HANDLE_DESC: {
      DescRecord* desc = nullptr;
      const ErrorCode rc = AllocExplicitDesc(static_cast<ConnRecord*>(parent), &desc);
      *out = desc;
      return rc;
    }
    default:
      // Nothing is allocated for an unknown type, so the call must not succeed.
      return kErrAttributeId;
  }
}

ErrorCode SQLFreeEnv(EnvRecord* env) {
  // Each successful SQLFreeConnect unlinks its connection from firstConn, which is what advances
  // this loop. On failure the environment and the remaining connections stay allocated.
  while (ConnRecord* conn = env->firstConn) {
    if (const ErrorCode rc = SQLFreeConnect(conn)) {
      if (conn->errorCode == 0) PostError(conn, rc);
      PassUp(env, conn);
      return rc;
    }
  }
  delete env;
  return 0;
}

ErrorCode SQLFreeConnect(ConnRecord* conn) {
  // DropStatement unlinks the statement, so the loop always takes the current head.
  while (StmtRecord* stmt = conn->firstStmt) {
    if (const ErrorCode rc = DropStatement(stmt)) {
      if (stmt->errorCode == 0) PostError(stmt, rc);
      PassUp(conn, stmt);
      return rc;
    }
  }
  if (conn->session) {
    ISAMClose(conn->session);
    conn->session = nullptr;
  }
  // Explicit descriptors normally go with SQLDisconnect; any still here (a
  // connection freed without connecting) are released rather than leaked.
  while (DescRecord* desc = conn->firstDesc) {
    // The head is popped directly, so no UnlinkDesc search is needed.
    conn->firstDesc = desc->nextDesc;
    ReleaseDescItems(desc, false);
    delete desc;
  }
  for (ConnRecord** link = &conn->env->firstConn; *link; link = &(*link)->nextConn) {
    if (*link == conn) {
      *link = conn->nextConn;
      break;
    }
  }
  delete conn;
  return 0;
}

ErrorCode SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  switch (type) {
    case SQL_HANDLE_ENV:
      return SQLFreeEnv(static_cast<EnvRecord*>(handle));
    case SQL_HANDLE_DBC:
      return SQLFreeConnect(static_cast<ConnRecord*>(handle));
    case SQL_HANDLE_STMT:
      return DropStatement(static_cast<StmtRecord*>(handle));
    case SQL_HANDLE_DESC:
      return FreeExplicitDesc(static_cast<DescRecord*>(handle));
    default:
      return kErrAttributeId;
  }
}

ErrorCode DropStatement(StmtRecord* stmt) {
  // The drop releases only the statement's own descriptor records: an explicit
  // descriptor in use stays with its connection and its other statements.
  stmt->currentArd = &stmt->ard;
  stmt->currentApd = &stmt->apd;

  // Closing also resets the data-at-execution and position fields.
  if (CloseCursor(stmt) != 0) {
    stmt->cursorSource = kCursorClosed;
    RollbackForDrop(stmt);
    (void)CloseCursor(stmt);
  }
  DiscardTree(stmt);
  stmt->rowCount = -1;
  // The all-ones SQLULEN value stands for -1 in the application's rows-processed field.
  if (stmt->ird.rowsProcessedPtr) *stmt->ird.rowsProcessedPtr = static_cast<SQLULEN>(-1);
  stmt->currentRow = 0;
  ReleaseDescItems(&stmt->ard, false);
  ReleaseDescItems(&stmt->apd, false);

  ConnRecord* conn = stmt->conn;
  // All four embedded descriptors are inside the statement's memory. They must leave the
  // connection's list before the delete, or the list would keep entries into freed memory.
  UnlinkDesc(conn, &stmt->ird);
  UnlinkDesc(conn, &stmt->ard);
  UnlinkDesc(conn, &stmt->ipd);
  UnlinkDesc(conn, &stmt->apd);
  UnlinkStmt(conn, stmt);
  delete stmt;
  return 0;
}

}  // namespace rz
