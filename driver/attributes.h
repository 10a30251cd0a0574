// Environment, connection and statement attributes and options.
#pragma once

#include <sql.h>

#include "driver/handles.h"

namespace rz {

SQLRETURN SQLSetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN SQLGetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value,
                        SQLINTEGER* stringLength);

}  // namespace rz
