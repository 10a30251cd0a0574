// Environment, connection and statement attributes and options.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

[[nodiscard]] ErrorCode SQLSetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value);
[[nodiscard]] ErrorCode SQLGetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value,
                                      SQLINTEGER* stringLength);

}  // namespace rz
