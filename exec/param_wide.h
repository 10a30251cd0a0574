// Wide-character (SQL_C_WCHAR, UTF-16LE) parameter data turned into text of the
// data source's code page, so that it can be stored, compared and parsed like
// SQL_C_CHAR data. A character the code page cannot hold is refused, never
// replaced by another one.
#pragma once

#include <sqlext.h>

#include <cstddef>
#include <string>

#include "resources/messages.h"

namespace rz {

/// Bytes of wide text: `length` when it is 0 or more, the bytes before the first
/// 16-bit zero for SQL_NTS, 0 for other negative lengths or no data.
std::size_t WideTextBytes(const void* data, SQLLEN length);

/// Encodes `bytes` bytes of UTF-16LE into the code page `charset` (an iconv name;
/// null or empty: windows-1252), replacing *text. The bytes must hold whole
/// characters. Returns 0; kErrAssignment (22005) for an odd byte count, a lone or
/// cut surrogate, or a character that the code page cannot hold (or could hold
/// only as another character); kErrNotCapable when iconv does not know the code
/// page. *text is unspecified after an error.
[[nodiscard]] ErrorCode EncodeWideText(const void* data, std::size_t bytes, const char* charset,
                                       std::string* text);

}  // namespace rz
