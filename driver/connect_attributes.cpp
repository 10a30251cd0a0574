// Connection attributes and options: the connection's access mode, autocommit
// and isolation, the ignored tracing and translation settings, and the
// statement defaults, of which bind type, cursor type, concurrency, retrieve
// data, bookmarks and metadata id also reach every existing statement.
#include <sqlext.h>

#include <cstdint>
#include <cstring>

#include "driver/attributes.h"
#include "driver/diagnostics.h"
#include "driver/transactions.h"

namespace rz {
namespace {

// The cursor type or concurrency wanted for every statement: refused with 1007
// (on the statement too) when a statement with an open result has another one.
template <class Field>
ErrorCode CheckOpenResults(ConnRecord* conn, Field field, std::uint16_t value) {
  // The scan stops at the first statement whose cursor is open with a different value. 1007 is
  // posted on that statement, and nothing is changed on the connection or any statement. An equal
  // value passes.
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) {
    if (stmt->cursorSource != kCursorClosed && stmt->*field != value) {
      PostError(stmt, kErrInvalidCursorState);
      return kErrInvalidCursorState;
    }
  }
  return 0;
}

template <class Field, class Value>
void SetOnEveryStatement(ConnRecord* conn, Field field, Value value) {
  // Writes through the member pointer on every statement, including those with open results.
  for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt) stmt->*field = value;
}

// SQL_CURSOR_TYPE and SQL_CONCURRENCY share their rule: an unsupported value is
// replaced, open results with another value refuse the change, and the default
// and every statement take it.
ErrorCode SetCursorDefault(ConnRecord* conn, std::uint16_t StmtRecord::*field,
                           std::uint16_t ConnRecord::*defaultField, std::uint16_t value,
                           bool substituted) {
  // The check comes before any write, so a refusal leaves the default and all statements as they
  // were.
  if (const ErrorCode rc = CheckOpenResults(conn, field, value)) return rc;
  conn->*defaultField = value;
  SetOnEveryStatement(conn, field, value);
  // A substituted value is still stored everywhere, and the caller then gets 1069.
  return substituted ? kErrOptionChanged : ErrorCode{};
}

// Always writes four bytes through memcpy, so the target need not be aligned. The reported length
// is 4.
ErrorCode StoreInteger(SQLPOINTER value, SQLINTEGER* stringLength, SQLUINTEGER number) {
  if (value) std::memcpy(value, &number, sizeof number);
  if (stringLength) *stringLength = static_cast<SQLINTEGER>(sizeof number);
  return 0;
}

// Keeps the low 16 bits: 0x10001 becomes 1.
std::uint16_t Narrow(SQLULEN value) {
  return static_cast<std::uint16_t>(value);
}

}  // namespace

ErrorCode SQLSetConnectOption(ConnRecord* conn, SQLUSMALLINT option, SQLULEN value) {
  switch (option) {
    case SQL_QUERY_TIMEOUT:
      // Zero returns success without storing, so the previous timeout stays in force.
      if (value == 0) return 0;
      // Larger values are clamped: 0x100000000 is stored as 0xFFFFFFFF with 1069.
      if (value > 0xFFFFFFFFu) {
        conn->defaultQueryTimeout = 0xFFFFFFFFu;
        return kErrOptionChanged;
      }
      conn->defaultQueryTimeout = static_cast<std::uint32_t>(value);
      return 0;
    case SQL_MAX_ROWS:
    case SQL_MAX_LENGTH:
    case SQL_KEYSET_SIZE:
      // Nothing is stored for these options. Only 0 passes silently, and any other value reports
      // 1069.
      return value != 0 ? kErrOptionChanged : ErrorCode{};
    case SQL_NOSCAN:
    case SQL_ASYNC_ENABLE:
      return value != 0 ? kErrNotImplemented : ErrorCode{};
    case SQL_BIND_TYPE:
      conn->defaultBindType = static_cast<std::uint32_t>(value);
      // The bind type lands in each statement's current row descriptor, not in a statement field.
      for (StmtRecord* stmt = conn->firstStmt; stmt; stmt = stmt->nextStmt)
        stmt->currentArd->bindType = conn->defaultBindType;
      return 0;
    case SQL_CURSOR_TYPE: {
      // Unsupported types become keyset-driven, so SQL_CURSOR_STATIC (3) is stored as 1 with 1069.
      const bool ok = value == SQL_CURSOR_FORWARD_ONLY || value == SQL_CURSOR_KEYSET_DRIVEN;
      return SetCursorDefault(conn, &StmtRecord::cursorType, &ConnRecord::defaultCursorType,
                              ok ? Narrow(value) : Narrow(SQL_CURSOR_KEYSET_DRIVEN), !ok);
    }
    case SQL_CONCURRENCY: {
      // Unsupported concurrency values become SQL_CONCUR_LOCK, with 1069.
      const bool ok = value == SQL_CONCUR_READ_ONLY || value == SQL_CONCUR_LOCK;
      return SetCursorDefault(conn, &StmtRecord::concurrency, &ConnRecord::defaultConcurrency,
                              ok ? Narrow(value) : Narrow(SQL_CONCUR_LOCK), !ok);
    }
    case SQL_ROWSET_SIZE:
      // Only a rowset of one is taken. Any other size reports 1069, and nothing is stored.
      return value != 1 ? kErrOptionChanged : ErrorCode{};
    case SQL_RETRIEVE_DATA:
      conn->defaultRetrieveData = Narrow(value);
      SetOnEveryStatement(conn, &StmtRecord::retrieveData, conn->defaultRetrieveData);
      return 0;
    case SQL_USE_BOOKMARKS:
      conn->defaultUseBookmarks = Narrow(value);
      SetOnEveryStatement(conn, &StmtRecord::useBookmarks, conn->defaultUseBookmarks);
      return 0;
    case SQL_ACCESS_MODE:
      // The stored mode is what OpenSession passes to ISAMOpen on the next connect.
      if (value != SQL_MODE_READ_WRITE && value != SQL_MODE_READ_ONLY) return kErrAttributeValue;
      conn->accessMode = static_cast<std::uint32_t>(value);
      return 0;
    case SQL_AUTOCOMMIT:
      return SetAutocommit(conn, value);
    case SQL_LOGIN_TIMEOUT:
      // Accepted and ignored. Nothing is stored.
      return 0;
    case SQL_OPT_TRACE:
    case SQL_TRANSLATE_DLL:
    case SQL_TRANSLATE_OPTION:
    case SQL_QUIET_MODE:
      return value != 0 ? kErrOptionChanged : ErrorCode{};
    case SQL_OPT_TRACEFILE:
      // Any trace file value, even null, reports 1069.
      return kErrOptionChanged;
    case SQL_TXN_ISOLATION:
      return SetIsolation(conn, value);
    default:
      // SQL_SIMULATE_CURSOR, SQL_CURRENT_QUALIFIER, SQL_ODBC_CURSORS,
      // SQL_PACKET_SIZE and anything unknown.
      return kErrNotCapable;
  }
}

ErrorCode SQLGetConnectOption(ConnRecord* conn, SQLUSMALLINT option, SQLPOINTER value) {
  // The options that only break out below are answered with this 0.
  SQLUINTEGER answer = 0;
  switch (option) {
    case SQL_ASYNC_ENABLE:
    case SQL_LOGIN_TIMEOUT:
    case SQL_OPT_TRACE:
    case SQL_TRANSLATE_OPTION:
    case SQL_QUIET_MODE:
      break;
    case SQL_ACCESS_MODE:
      answer = conn->accessMode;
      break;
    case SQL_AUTOCOMMIT:
      answer = conn->autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
      break;
    case SQL_TXN_ISOLATION:
      // Isolation is refused with kErrNotCapable when the connection is not transaction capable.
      if (!TransactionCapable(conn)) return kErrNotCapable;
      answer = conn->txnIsolation;
      break;
    case SQL_OPT_TRACEFILE:
    case SQL_TRANSLATE_DLL:
    case SQL_CURRENT_QUALIFIER:
      // String options write a single NUL, with no buffer size to check against.
      if (value) *static_cast<char*>(value) = '\0';
      return 0;
    default:
      return kErrNotCapable;
  }
  return StoreInteger(value, nullptr, answer);
}

ErrorCode SQLSetConnectAttr(ConnRecord* conn, SQLINTEGER attribute, SQLPOINTER value) {
  // ODBC 3 passes integer attribute values in the pointer itself.
  const auto number = reinterpret_cast<std::uintptr_t>(value);
  // These ranges are the ODBC 2 option numbers, handed to the option function so that each setting
  // is decided in one place.
  if ((attribute >= 0 && attribute <= 12) || (attribute >= 101 && attribute <= 112))
    return SQLSetConnectOption(conn, static_cast<SQLUSMALLINT>(attribute), number);
  switch (attribute) {
    case SQL_ATTR_CONNECTION_TIMEOUT:
      // Only a zero timeout passes silently. Nothing is stored.
      return number != 0 ? kErrOptionChanged : ErrorCode{};
    case SQL_ATTR_METADATA_ID:
      // The metadata id also reaches every existing statement.
      conn->defaultMetadataId = static_cast<std::uint32_t>(number);
      SetOnEveryStatement(conn, &StmtRecord::metadataId, conn->defaultMetadataId);
      return 0;
    default:
      return kErrAttributeId;
  }
}

ErrorCode SQLGetConnectAttr(ConnRecord* conn, SQLINTEGER attribute, SQLPOINTER value,
                            SQLINTEGER bufferLength, SQLINTEGER* stringLength) {
  switch (attribute) {
    case SQL_ATTR_ASYNC_ENABLE:
    case SQL_ATTR_ACCESS_MODE:
    case SQL_ATTR_AUTOCOMMIT:
    case SQL_ATTR_LOGIN_TIMEOUT:
    case SQL_ATTR_TRACE:
    case SQL_ATTR_TRANSLATE_OPTION:
    case SQL_ATTR_TXN_ISOLATION:
    case SQL_ATTR_ODBC_CURSORS:
    // The answer goes into a local first, so an error writes nothing. ODBC_CURSORS and PACKET_SIZE
    // reach the option function's default and get kErrNotCapable.
    case SQL_ATTR_PACKET_SIZE: {
      SQLUINTEGER answer = 0;
      if (const ErrorCode rc =
              SQLGetConnectOption(conn, static_cast<SQLUSMALLINT>(attribute), &answer))
        return rc;
      return StoreInteger(value, stringLength, answer);
    }
    // No window is kept, so a null pointer is always answered.
    case SQL_ATTR_QUIET_MODE: {
      // A window handle: pointer-sized.
      const SQLPOINTER none = nullptr;
      if (value) std::memcpy(value, &none, sizeof none);
      if (stringLength) *stringLength = static_cast<SQLINTEGER>(sizeof none);
      return 0;
    }
    case SQL_ATTR_TRACEFILE:
    case SQL_ATTR_TRANSLATE_LIB:
    case SQL_ATTR_CURRENT_CATALOG:
      // These strings are always empty, and the copy reports a cut only when bufferLength has no
      // room for the NUL.
      return CopyOutLong(static_cast<char*>(value), bufferLength, stringLength, "");
    case SQL_ATTR_CONNECTION_TIMEOUT:
      return StoreInteger(value, stringLength, 0);
    case SQL_ATTR_AUTO_IPD:
      // AUTO_IPD is always answered as 1.
      return StoreInteger(value, stringLength, 1);
    case SQL_ATTR_METADATA_ID:
      return StoreInteger(value, stringLength, conn->defaultMetadataId);
    default:
      return kErrAttributeId;
  }
}

}  // namespace rz
