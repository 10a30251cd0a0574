// Reading a handle's pending error. SQLError consumes it; SQLGetDiagRec and
// SQLGetDiagField leave it in place until the next call on the handle. Reading
// never posts an error of its own.
#include "driver/diag_read.h"

#include <cstdint>
#include <cstring>

#include "driver/diagnostics.h"
#include "platform/text.h"

namespace rz {
namespace {

// ODBC 3.x states whose subclass origin is "ODBC 3.0".
constexpr const char* kOdbc3States[] = {
    "01S00", "01S01", "01S02", "01S06", "01S07", "07S01", "08S01", "21S01",
    "21S02", "25S01", "25S02", "25S03", "42S01", "42S02", "42S11", "42S12",
    "42S21", "42S22", "HY095", "HY097", "HY098", "HY099", "HY100", "HY101",
    "HY105", "HY107", "HY109", "HY110", "HY111", "HYT00", "HYT01"};

struct DynamicFunction {
  std::int32_t kind;
  const char* text;
};

// Maps a statement's kind to the SQL_DIAG_DYNAMIC_FUNCTION text. A kind missing from the table
// gives the empty string.
constexpr DynamicFunction kDynamicFunctions[] = {
    {4, "ALTER TABLE"},
    {7, "CALL"},
    {19, "DELETE WHERE"},
    {32, "DROP TABLE"},
    {36, "DROP VIEW"},
    {38, "DYNAMIC DELETE CURSOR"},
    {48, "GRANT"},
    {50, "INSERT"},
    {59, "REVOKE"},
    {77, "CREATE TABLE"},
    {81, "DYNAMIC UPDATE CURSOR"},
    {82, "UPDATE WHERE"},
    {84, "CREATE VIEW"},
    {85, "SELECT CURSOR"},
    {-2, "DROP INDEX"},
    {-1, "CREATE INDEX"},
};

const char* DynamicFunctionText(std::int32_t kind) {
  for (const auto& f : kDynamicFunctions)
    if (f.kind == kind) return f.text;
  return "";
}

// Every IM state counts as ODBC 3.0 origin. Other states are looked up in the list without regard
// to case.
bool IsOdbc3Origin(const char* state3) {
  if (state3[0] == 'I' && state3[1] == 'M') return true;
  for (const char* s : kOdbc3States)
    if (CompareNoCase(s, state3) == 0) return true;
  return false;
}

// Each handle holds one pending code, so diagnostics never have more than one record. Types other
// than the first three are treated as descriptors; SQLGetDiagField checks the range first.
ErrorCode PendingCode(SQLSMALLINT handleType, SQLHANDLE handle) {
  switch (handleType) {
    case SQL_HANDLE_ENV:
      return static_cast<EnvRecord*>(handle)->errorCode;
    case SQL_HANDLE_DBC:
      return static_cast<ConnRecord*>(handle)->errorCode;
    case SQL_HANDLE_STMT:
      return static_cast<StmtRecord*>(handle)->errorCode;
    default:
      return static_cast<DescRecord*>(handle)->errorCode;
  }
}

// The connection whose data source names the server of a handle's diagnostics.
const ConnRecord* ConnOf(SQLSMALLINT handleType, SQLHANDLE handle) {
  // An environment has no connection, so its server name is reported empty.
  switch (handleType) {
    case SQL_HANDLE_DBC:
      return static_cast<ConnRecord*>(handle);
    case SQL_HANDLE_STMT:
      return static_cast<StmtRecord*>(handle)->conn;
    case SQL_HANDLE_DESC:
      return static_cast<DescRecord*>(handle)->conn;
    default:
      return nullptr;
  }
}

// A truncated copy turns into SQL_SUCCESS_WITH_INFO; the full length is still reported.
SQLRETURN StoreText(SQLPOINTER info, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength,
                    const char* text) {
  const ErrorCode rc = CopyOutShort(static_cast<char*>(info), bufferLength,
                                    reinterpret_cast<std::uint16_t*>(stringLength), text);
  return rc == 0 ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

}  // namespace

SQLRETURN SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* sqlState,
                   SQLINTEGER* nativeError, SQLCHAR* messageText, SQLSMALLINT bufferLength,
                   SQLSMALLINT* textLength) {
  SQLSMALLINT handleType;
  SQLHANDLE handle;
  ErrorCode* pending;
  // The most specific handle passed wins: statement, then connection, then environment.
  if (hstmt) {
    handleType = SQL_HANDLE_STMT;
    handle = hstmt;
    pending = &static_cast<StmtRecord*>(hstmt)->errorCode;
  } else if (hdbc) {
    handleType = SQL_HANDLE_DBC;
    handle = hdbc;
    pending = &static_cast<ConnRecord*>(hdbc)->errorCode;
  } else if (henv) {
    handleType = SQL_HANDLE_ENV;
    handle = henv;
    pending = &static_cast<EnvRecord*>(henv)->errorCode;
  } else {
    return SQL_INVALID_HANDLE;
  }

  // The code is cleared before the text is built, so a second call on the same handle finds
  // nothing. It gets state 00000, message 00000 and SQL_NO_DATA.
  const ErrorCode code = *pending;
  *pending = 0;
  // The native error is the code narrowed to 16 bits.
  if (nativeError) *nativeError = static_cast<std::int16_t>(code);
  auto* message = reinterpret_cast<char*>(messageText);
  auto* length = reinterpret_cast<std::uint16_t*>(textLength);
  if (code == 0) {
    // Six bytes are copied, the five-character state plus its terminator, so sqlState must hold 6.
    if (sqlState) std::memcpy(sqlState, "00000", 6);
    (void)CopyOutShort(message, bufferLength, length, "00000");
    return SQL_NO_DATA;
  }
  const DiagnosticTexts texts = BuildDiagnostic(handleType, handle, code);
  if (sqlState) std::memcpy(sqlState, texts.state, 6);
  return CopyOutShort(message, bufferLength, length, texts.message.c_str()) == 0
             ? SQL_SUCCESS
             : SQL_SUCCESS_WITH_INFO;
}

SQLRETURN SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                        SQLCHAR* sqlState, SQLINTEGER* nativeError, SQLCHAR* messageText,
                        SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  SQLRETURN rc;
  // Each part is read through SQLGetDiagField, and the first non-success result is returned at
  // once. With no pending error the state read yields SQL_NO_DATA before any other output is
  // written.
  if (sqlState) {
    rc = SQLGetDiagField(handleType, handle, recNumber, SQL_DIAG_SQLSTATE, sqlState, 6, nullptr);
    if (rc != SQL_SUCCESS) return rc;
  }
  if (nativeError) {
    rc = SQLGetDiagField(handleType, handle, recNumber, SQL_DIAG_NATIVE, nativeError, 4, nullptr);
    if (rc != SQL_SUCCESS) return rc;
  }
  if (messageText || textLength) {
    rc = SQLGetDiagField(handleType, handle, recNumber, SQL_DIAG_MESSAGE_TEXT, messageText,
                         bufferLength, textLength);
    if (rc != SQL_SUCCESS) return rc;
  }
  return SQL_SUCCESS;
}

SQLRETURN SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT recNumber,
                          SQLSMALLINT identifier, SQLPOINTER info, SQLSMALLINT bufferLength,
                          SQLSMALLINT* stringLength) {
  // Checked first because PendingCode treats any other type as a descriptor.
  if (handleType < SQL_HANDLE_ENV || handleType > SQL_HANDLE_DESC) return SQL_ERROR;
  const ErrorCode code = PendingCode(handleType, handle);
  const bool isStmt = handleType == SQL_HANDLE_STMT;
  // The statement pointer is only dereferenced after isStmt confirms the handle type.
  auto* stmt = static_cast<StmtRecord*>(handle);

  // Header fields, answered whether or not an error is pending.
  switch (identifier) {
    case SQL_DIAG_RETURNCODE:
      return StoreNumber<SQLRETURN>(info, stringLength, 0);
    case SQL_DIAG_NUMBER:
      // The record count is 1 while a code is pending and 0 otherwise.
      return StoreNumber<SQLINTEGER>(info, stringLength, code ? 1 : 0);
    case SQL_DIAG_ROW_COUNT:
      if (!isStmt) return SQL_ERROR;
      return StoreNumber<SQLLEN>(info, stringLength, stmt->rowsThisCall);
    case SQL_DIAG_CURSOR_ROW_COUNT:
      if (!isStmt) return SQL_ERROR;
      return StoreNumber<SQLLEN>(info, stringLength, stmt->rowCount);
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
      if (!isStmt) return SQL_ERROR;
      return StoreNumber<SQLINTEGER>(info, stringLength, stmt->statementKind);
    default:
      break;
  }

  // Record fields need the one record.
  switch (identifier) {
    case SQL_DIAG_SQLSTATE:
    case SQL_DIAG_NATIVE:
    case SQL_DIAG_MESSAGE_TEXT:
    case SQL_DIAG_DYNAMIC_FUNCTION:
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
    case SQL_DIAG_ROW_NUMBER:
    case SQL_DIAG_COLUMN_NUMBER:
      // Only record 1 exists. Numbers of 1 or less read it, higher ones get SQL_NO_DATA, as does
      // every record when no code is pending.
      if (code == 0 || recNumber > 1) return SQL_NO_DATA;
      break;
    default:
      return SQL_ERROR;
  }

  const DiagnosticTexts texts = BuildDiagnostic(handleType, handle, code);
  switch (identifier) {
    case SQL_DIAG_SQLSTATE:
      (void)StoreText(info, bufferLength, nullptr, texts.state);
      if (stringLength) *stringLength = 5;
      return SQL_SUCCESS;
    case SQL_DIAG_NATIVE:
      return StoreNumber<SQLINTEGER>(info, stringLength, code);
    case SQL_DIAG_MESSAGE_TEXT:
      (void)StoreText(info, bufferLength, stringLength, texts.message.c_str());
      return SQL_SUCCESS;
    case SQL_DIAG_DYNAMIC_FUNCTION:
      if (!isStmt) return SQL_ERROR;
      return StoreText(info, bufferLength, stringLength, DynamicFunctionText(stmt->statementKind));
    case SQL_DIAG_CLASS_ORIGIN: {
      // Class origin is ODBC 3.0 only for IM states; the subclass origin below also checks the
      // list.
      const bool odbc3 = texts.state3[0] == 'I' && texts.state3[1] == 'M';
      return StoreText(info, bufferLength, stringLength, odbc3 ? "ODBC 3.0" : "ISO 9075");
    }
    case SQL_DIAG_SUBCLASS_ORIGIN:
      return StoreText(info, bufferLength, stringLength,
                       IsOdbc3Origin(texts.state3) ? "ODBC 3.0" : "ISO 9075");
    case SQL_DIAG_CONNECTION_NAME:
      return StoreText(info, bufferLength, stringLength, "");
    case SQL_DIAG_SERVER_NAME: {
      const ConnRecord* conn = ConnOf(handleType, handle);
      const char* name = conn ? conn->dataSourceName : "";
      // A data source name of a single space is reported as empty.
      if (name[0] == ' ' && name[1] == '\0') name = "";
      return StoreText(info, bufferLength, stringLength, name);
    }
    case SQL_DIAG_ROW_NUMBER:
      // Row and column numbers are fixed values here, not taken from the handle.
      return StoreNumber<SQLLEN>(info, stringLength, -2);
    default:
      return StoreNumber<SQLINTEGER>(info, stringLength, -1);  // column number
  }
}

}  // namespace rz
