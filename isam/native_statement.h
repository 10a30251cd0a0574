// Native statements: the two fixed texts that the storage layer serves itself
// instead of the SQL front end. "SQL" reads the pseudo table of the same name;
// "MessageBox(?,?)" takes two text parameters and does nothing else. Statement
// preparation offers every text here first; anything else is declined with 3
// and parsed as ordinary SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "isam/session.h"
#include "resources/messages.h"

namespace rz {

/// A statement the storage layer serves, owned by the statement until its
/// prepared state is released.
struct NativeStatement {
  IsamSession* session = nullptr;
  std::int32_t reserved = -1;
  std::uint16_t kind = 0;  ///< 1 for "SQL", 0 for "MessageBox(?,?)"
  std::uint16_t flags = 0;
  const char* param1Value = nullptr;
  std::int32_t param1Length = -1;
  const char* param2Value = nullptr;
  std::int32_t param2Length = -1;
};

/// Result of ISAMPrepare for a text that is ordinary SQL.
inline constexpr ErrorCode kNotNative = kMsgNotSupported;

/// Offers a statement text (`length` bytes) to the storage layer. 0: a native
/// statement, *out its block, *tableName the table to read ("SQL") or empty,
/// *paramCount its parameter markers; 3 (kNotNative): ordinary SQL, logged when
/// the debug log is on; 14 no memory.
[[nodiscard]] ErrorCode ISAMPrepare(IsamSession* session, const char* text, std::size_t length,
                                    std::unique_ptr<NativeStatement>* out, std::string* tableName,
                                    int* paramCount);

/// Binds parameter 1 or 2 of a native statement: SQL_C_CHAR text below 32,767
/// bytes (-1 counts as 0), not copied; anything else is 4.
[[nodiscard]] ErrorCode ISAMBindNative(NativeStatement* native, std::uint16_t number,
                                       std::int16_t cType, const char* value, std::int32_t length);

/// Runs a native statement: its row count and dynamic function code.
[[nodiscard]] ErrorCode ISAMExecuteNative(NativeStatement* native, std::int32_t* rowCount,
                                          std::int32_t* functionCode);

}  // namespace rz
