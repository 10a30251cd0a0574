// Driver information: SQLGetInfo and SQLGetFunctions.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

[[nodiscard]] ErrorCode SQLGetInfo(ConnRecord* conn, SQLUSMALLINT infoType, SQLPOINTER value,
                                   SQLSMALLINT bufferLength, SQLSMALLINT* stringLength);
[[nodiscard]] ErrorCode SQLGetFunctions(ConnRecord* conn, SQLUSMALLINT function,
                                        SQLUSMALLINT* supported);

/// Whether SQLGetFunctions reports a function (an SQL_API_* number) as present.
bool FunctionPresent(int function);

}  // namespace rz
