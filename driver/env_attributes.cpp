// Environment attributes: the ODBC version (which selects the SQLSTATE column of
// every message), connection pooling, and zero-terminated output strings.
#include <sqlext.h>

#include <cstdint>
#include <cstring>

#include "driver/attributes.h"
#include "driver/diagnostics.h"

namespace rz {
namespace {

// Integer attributes arrive in the pointer argument itself, so its bits are read as a number
// rather than dereferenced.
std::intptr_t IntegerOf(SQLPOINTER value) {
  return reinterpret_cast<std::intptr_t>(value);
}

}  // namespace

ErrorCode SQLSetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value) {
  const std::intptr_t v = IntegerOf(value);
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      // The version can change only while the environment has no connection; otherwise the result
      // is kErrSequence.
      if (env->firstConn) return kErrSequence;
      // ODBC 3.80 applications get ODBC 3 behaviour, reported back as 3.80.
      if (v == SQL_OV_ODBC2 || v == SQL_OV_ODBC3 || v == SQL_OV_ODBC3_80) {
        env->odbcVersion = static_cast<std::uint32_t>(v);
        return 0;
      }
      // An unknown version leaves odbcVersion unchanged and returns kErrOptionChanged, which
      // ResultOf turns into SQL_SUCCESS_WITH_INFO.
      return kErrOptionChanged;
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH:
      // Pooling stays off: any nonzero request is a warning, and zero succeeds.
      return v != 0 ? kErrOptionChanged : ErrorCode{};
    case SQL_ATTR_OUTPUT_NTS:
      // Output strings are always zero-terminated, so turning this off with 0 fails.
      return v == 0 ? kErrFeatureNotImplemented : ErrorCode{};
    default:
      return kErrAttributeId;
  }
}

ErrorCode SQLGetEnvAttr(EnvRecord* env, SQLINTEGER attribute, SQLPOINTER value,
                        SQLINTEGER* stringLength) {
  SQLINTEGER answer;
  switch (attribute) {
    case SQL_ATTR_ODBC_VERSION:
      answer = static_cast<SQLINTEGER>(env->odbcVersion);
      break;
    case SQL_ATTR_CONNECTION_POOLING:
    case SQL_ATTR_CP_MATCH:
      answer = 0;
      break;
    case SQL_ATTR_OUTPUT_NTS:
      answer = 1;
      break;
    default:
      return kErrAttributeId;
  }
  // Every answer is a 4-byte SQLINTEGER; either output pointer may be null.
  if (value) std::memcpy(value, &answer, sizeof answer);
  if (stringLength) *stringLength = sizeof answer;
  return 0;
}

}  // namespace rz
