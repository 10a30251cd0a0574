// Cursor names: set by the application (1 to 18 characters, unique on the
// connection without regard to case) or generated as "SQL_CUR_nnnnn".
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "platform/text.h"

namespace rz {
namespace {

constexpr std::size_t kCursorNameMax = 18;

}  // namespace

ErrorCode SetCursorName(StmtRecord* stmt, const char* name, SQLSMALLINT length) {
  const std::string text =
      !name               ? std::string()
      : length == SQL_NTS ? std::string(name)
                          : std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
  // A null name or a negative length other than SQL_NTS yields an empty string and is rejected. An
  // embedded NUL can only arrive with an explicit length, and it is rejected too.
  if (text.empty() || text.size() > kCursorNameMax || text.find('\0') != std::string::npos)
    return kErrInvalidCursorName;
  // The scan skips the statement itself, so setting a statement's current name again succeeds.
  // Case is ignored, so "abc" collides with "ABC" held by another statement on the same
  // connection.
  for (const StmtRecord* other = stmt->conn->firstStmt; other; other = other->nextStmt)
    if (other != stmt && CompareNoCase(other->cursorName, text.c_str()) == 0)
      return kErrCursorNameInUse;
  CopyText(stmt->cursorName, sizeof stmt->cursorName, text.c_str());
  return 0;
}

void EnsureCursorName(StmtRecord* stmt) {
  if (stmt->cursorName[0]) return;
  char name[sizeof stmt->cursorName];
  // Tries SQL_CUR_00000 upward and keeps the first name no other statement on the connection
  // holds. If 00000 and 00001 are taken, the statement gets SQL_CUR_00002. If every number is
  // taken, the name stays empty.
  for (int n = 0; n < 100000; ++n) {
    std::snprintf(name, sizeof name, "SQL_CUR_%05d", n);
    if (SetCursorName(stmt, name, SQL_NTS) == 0) return;
  }
}

ErrorCode SQLGetCursorName(StmtRecord* stmt, char* name, SQLSMALLINT bufferLength,
                           SQLSMALLINT* length) {
  EnsureCursorName(stmt);
  return CopyOutShort(name, bufferLength, reinterpret_cast<std::uint16_t*>(length),
                      stmt->cursorName);
}

}  // namespace rz
