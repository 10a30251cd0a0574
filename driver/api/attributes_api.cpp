// Exported attribute and option functions.
#include "driver/attributes.h"
#include "driver/entry.h"

using namespace rz;

extern "C" {

// The string length is not used; the value pointer goes unchanged to rz::SQLSetEnvAttr, which
// decides how to read it.
RZ_EXPORT SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV henv, SQLINTEGER attribute, SQLPOINTER value,
                                          SQLINTEGER /*stringLength*/) {
  return Enter<EnvRecord>(henv,
                          [&](EnvRecord* env) { return rz::SQLSetEnvAttr(env, attribute, value); });
}

// bufferLength is not passed on. Only the attribute, the value pointer and stringLength reach
// rz::SQLGetEnvAttr.
RZ_EXPORT SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV henv, SQLINTEGER attribute, SQLPOINTER value,
                                          SQLINTEGER /*bufferLength*/, SQLINTEGER* stringLength) {
  return Enter<EnvRecord>(
      henv, [&](EnvRecord* env) { return rz::SQLGetEnvAttr(env, attribute, value, stringLength); });
}

}  // extern "C"
