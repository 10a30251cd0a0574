// Copies parameter values into their nodes.
#include "exec/param_value.h"

#include <cstring>

namespace rz {

ErrorCode SetParamValue(ParseTree* tree, NodeIndex parameter, SQLLEN position, SQLSMALLINT cType,
                        const void* data, SQLLEN length) {
  Node& n = (*tree)[parameter];
  if (length == SQL_NULL_DATA) {
    n.isNull = 1;
    return 0;
  }
  if (n.valueClass != kClassChar || (cType != SQL_C_CHAR && cType != SQL_C_DEFAULT))
    return kErrNotSupported;
  if (n.parameter.valueBuffer == kNoString || position < 0) return kErrInternal;
  const auto* bytes = static_cast<const char*>(data);
  std::size_t count = 0;
  if (length == SQL_NTS)
    count = bytes ? std::strlen(bytes) : 0;
  else if (length > 0)
    count = static_cast<std::size_t>(length);
  const std::size_t room = kCharParamBuffer - 1;
  const auto at =
      static_cast<std::size_t>(position) < room ? static_cast<std::size_t>(position) : room;
  const std::size_t stored = count < room - at ? count : room - at;
  char* buffer = tree->text(n.parameter.valueBuffer);
  if (stored) std::memcpy(buffer + at, bytes, stored);
  buffer[at + stored] = '\0';
  n.isNull = 0;
  n.value.text = n.parameter.valueBuffer;
  return stored < count ? kErrTruncated : ErrorCode{};
}

}  // namespace rz
