// Parameter values at execution: a bound value, or a piece of data put at
// execution, copied into the value buffer of its parameter node.
#pragma once

#include <sqlext.h>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

/// Length of a character parameter's value buffer (the longest literal and a NUL).
inline constexpr std::uint32_t kCharParamBuffer = 32767;

/// Stores a parameter's value. `position` is the number of bytes already put for
/// this execution (0 for a bound value; data at execution appends); `length` is
/// the octet length, SQL_NTS, or SQL_NULL_DATA for NULL. NULL goes to any
/// parameter; character data (C type SQL_C_CHAR, or SQL_C_DEFAULT) goes into
/// character parameters, 1002 when it was cut to the buffer. Other C types and
/// value classes answer 1003 until their conversions exist.
[[nodiscard]] ErrorCode SetParamValue(ParseTree* tree, NodeIndex parameter, SQLLEN position,
                                      SQLSMALLINT cType, const void* data, SQLLEN length);

}  // namespace rz
