// The two native statements and the trace line of every ordinary statement.
#include "isam/native_statement.h"

#include <sqlext.h>

#include <cstring>
#include <new>

#include "config/debug_log.h"
#include "platform/text.h"

namespace rz {
namespace {

// Statement texts longer than this are logged as their first 2042 bytes followed by "...".
constexpr std::size_t kLoggedTextMax = 2042;
constexpr std::int32_t kNativeTextMax = 32767;

// Matches only when the lengths are equal and the bytes compare equal ignoring case, so "sql"
// matches "SQL" but "SQL " does not.
bool IsText(const char* text, std::size_t length, const char* wanted) {
  return length == std::strlen(wanted) && CompareNoCaseN(text, wanted, length) == 0;
}

// Every operation starts with a clean session error and leaves its own there.
ErrorCode Result(IsamSession* session, ErrorCode code) {
  if (session) session->lastError = code;
  return code;
}

}  // namespace

ErrorCode ISAMPrepare(IsamSession* session, const char* text, std::size_t length,
                      std::unique_ptr<NativeStatement>* out, std::string* tableName,
                      int* paramCount) {
  // Cleared first so that every later return leaves only its own code in the session.
  if (session) session->lastError = 0;
  out->reset();
  tableName->clear();
  *paramCount = 0;
  // The nothrow form turns an allocation failure into message 14 instead of an exception.
  std::unique_ptr<NativeStatement> native(new (std::nothrow) NativeStatement{});
  if (!native) return Result(session, kMsgNoMemory);
  native->session = session;
  if (IsText(text, length, "SQL")) {
    native->kind = 1;
    *tableName = "SQL";
  } else if (IsText(text, length, "MessageBox(?,?)")) {
    native->kind = 0;
    *paramCount = 2;
  } else {
    // Each ordinary statement is traced as a line of 30 dashes followed by its text.
    if (LoggingOn()) {
      std::string line(30, '-');
      DebugLog(line.c_str());
      line.assign(text, length < kLoggedTextMax ? length : kLoggedTextMax);
      if (length > kLoggedTextMax) line += "...";
      DebugLog(line.c_str());
    }
    return Result(session, kNotNative);
  }
  *out = std::move(native);
  return 0;
}

ErrorCode ISAMBindNative(NativeStatement* native, std::uint16_t number, std::int16_t cType,
                         const char* value, std::int32_t length) {
  native->session->lastError = 0;
  // A length of -1 passes this check and is counted as 0 below; 32767 or more is rejected.
  if (cType != SQL_C_CHAR || length >= kNativeTextMax)
    return Result(native->session, kMsgDatabaseError);
  if (length == -1) length = 0;
  if (number == 1) {
    // Only the pointer is kept, so the caller's text must stay valid until the statement runs.
    native->param1Value = value;
    native->param1Length = length;
  } else if (number == 2) {
    native->param2Value = value;
    native->param2Length = length;
  } else {
    return Result(native->session, kMsgDatabaseError);
  }
  return 0;
}

ErrorCode ISAMExecuteNative(NativeStatement* native, std::int32_t* rowCount,
                            std::int32_t* functionCode) {
  native->session->lastError = 0;
  // "SQL" reports two rows and a select cursor; MessageBox reports no rows and never reads its
  // parameters.
  const bool select = native->kind == 1;
  *rowCount = select ? 2 : 0;
  *functionCode = select ? SQL_DIAG_SELECT_CURSOR : 0;
  return 0;
}

}  // namespace rz
