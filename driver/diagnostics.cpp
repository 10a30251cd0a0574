// Posting, passing and reading pending errors. Storage-layer codes (up to 1000)
// carry their message line in the handle's errorText, loaded when posted, so that
// the line of the library's own error can differ from the code returned; driver
// codes look their line up in the message table when read.
#include "driver/diagnostics.h"

#include <cstring>

#include "isam/session.h"
#include "platform/text.h"

namespace rz {
namespace {

void SetArg(char* errorArg, const char* arg) {
  CopyText(errorArg, kErrorArgSize, arg ? arg : "");
}

bool IsStorageCode(ErrorCode code) {
  return code != 0 && code <= kLastStorageCode;
}

// The message line of a storage-layer code, with the session's detail.
void LoadStorageLine(const ConnRecord* conn, ErrorCode code, char* errorText) {
  StorageMessage(conn ? conn->session : nullptr, code, errorText);
}

// The text that a pending code reads from: the table for driver codes, the
// handle's errorText (if it has one) for storage-layer codes.
const char* LineOf(SQLSMALLINT handleType, const void* handle, ErrorCode code) {
  if (code > kLastStorageCode) return MessageLine(code);
  switch (handleType) {
    case SQL_HANDLE_ENV:
      return static_cast<const EnvRecord*>(handle)->errorText;
    case SQL_HANDLE_DBC:
      return static_cast<const ConnRecord*>(handle)->errorText;
    case SQL_HANDLE_STMT:
      return static_cast<const StmtRecord*>(handle)->errorText;
    default:
      return "";
  }
}

const char* ArgOf(SQLSMALLINT handleType, const void* handle) {
  switch (handleType) {
    case SQL_HANDLE_DBC:
      return static_cast<const ConnRecord*>(handle)->errorArg;
    case SQL_HANDLE_STMT:
      return static_cast<const StmtRecord*>(handle)->errorArg;
    case SQL_HANDLE_DESC:
      return static_cast<const DescRecord*>(handle)->errorArg;
    default:
      return "";
  }
}

}  // namespace

void PostError(EnvRecord* env, ErrorCode code) {
  env->errorCode = code;
  if (IsStorageCode(code)) LoadStorageLine(nullptr, code, env->errorText);
}

void PostError(ConnRecord* conn, ErrorCode code, const char* arg) {
  SetArg(conn->errorArg, arg);
  conn->errorCode = code;
  if (IsStorageCode(code)) LoadStorageLine(conn, code, conn->errorText);
}

void PostError(StmtRecord* stmt, ErrorCode code, const char* arg) {
  SetArg(stmt->errorArg, arg);
  stmt->errorCode = code;
  if (IsStorageCode(code)) LoadStorageLine(stmt->conn, code, stmt->errorText);
}

void PostError(DescRecord* desc, ErrorCode code, const char* arg) {
  SetArg(desc->errorArg, arg);
  desc->errorCode = code;
}

void LoadMessageLine(ErrorCode line, char* errorText) {
  const char* text = MessageLine(line);
  CopyText(errorText, kErrorTextSize, text ? text : "");
}

void PassUp(EnvRecord* env, const ConnRecord* conn) {
  env->errorCode = conn->errorCode;
  std::memcpy(env->errorText, conn->errorText, sizeof env->errorText);
}

void PassUp(ConnRecord* conn, const StmtRecord* stmt) {
  conn->errorCode = stmt->errorCode;
  std::memcpy(conn->errorArg, stmt->errorArg, sizeof conn->errorArg);
  std::memcpy(conn->errorText, stmt->errorText, sizeof conn->errorText);
}

void PassUp(ConnRecord* conn, const DescRecord* desc) {
  conn->errorCode = desc->errorCode;
  std::memcpy(conn->errorArg, desc->errorArg, sizeof conn->errorArg);
}

SQLRETURN ResultOf(ErrorCode code, bool returnsText) {
  if (code == 0) return SQL_SUCCESS;
  if (code == kErrNoData) return SQL_NO_DATA;
  if (code == kNeedData) return SQL_NEED_DATA;
  if (code == kErrOptionChanged || code == kErrDdlIgnored || code == kErrDdlCommitted ||
      (returnsText && code == kErrTruncated))
    return SQL_SUCCESS_WITH_INFO;
  return SQL_ERROR;
}

const EnvRecord* EnvOf(SQLSMALLINT handleType, const void* handle) {
  const ConnRecord* conn = nullptr;
  switch (handleType) {
    case SQL_HANDLE_ENV:
      return static_cast<const EnvRecord*>(handle);
    case SQL_HANDLE_DBC:
      conn = static_cast<const ConnRecord*>(handle);
      break;
    case SQL_HANDLE_STMT:
      conn = static_cast<const StmtRecord*>(handle)->conn;
      break;
    case SQL_HANDLE_DESC:
      conn = static_cast<const DescRecord*>(handle)->conn;
      break;
    default:
      return nullptr;
  }
  return conn ? conn->env : nullptr;
}

DiagnosticTexts BuildDiagnostic(SQLSMALLINT handleType, const void* handle, ErrorCode code) {
  DiagnosticTexts out;
  const char* line = LineOf(handleType, handle, code);
  if (!line) line = "";
  const std::size_t length = std::strlen(line);
  // A line shorter than its two state columns (an empty errorText) gives empty texts.
  if (length >= kLineState3 + 5) {
    const EnvRecord* env = EnvOf(handleType, handle);
    const bool odbc2 = env && env->odbcVersion == 2;
    std::memcpy(out.state3, line + kLineState3, 5);
    std::memcpy(out.state, line + (odbc2 ? kLineState2 : kLineState3), 5);
  }
  if (length > static_cast<std::size_t>(kLineText)) out.message.assign(line + kLineText);
  const std::size_t n = out.message.size();
  if (n > 1 && out.message.compare(n - 2, 2, "%s") == 0) {
    out.message.resize(n - 2);
    out.message += ArgOf(handleType, handle);
  }
  return out;
}

}  // namespace rz
