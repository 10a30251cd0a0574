// The data type table: the SQL types this driver knows, with the attributes that
// SQLGetTypeInfo reports and that describing columns and parameters looks up.
#pragma once

#include <cstdint>

namespace rz {

/// -1 in a 16-bit attribute means NULL; a null text is absent.
struct SqlTypeInfo {
  std::uint32_t listed;  ///< 1 = returned by SQLGetTypeInfo
  const char* typeName;
  std::int16_t dataType;
  std::int32_t columnSize;
  const char* literalPrefix;
  const char* literalSuffix;
  const char* createParams;
  std::int16_t nullable;
  std::int16_t caseSensitive;
  std::int16_t searchable;
  std::int16_t unsignedAttribute;
  std::int16_t fixedPrecScale;
  std::int16_t autoUniqueValue;
  const char* localTypeName;
  std::int16_t minimumScale;
  std::int16_t maximumScale;
};

inline constexpr int kSqlTypeCount = 19;
extern const SqlTypeInfo kSqlTypes[kSqlTypeCount];

/// The entry of an SQL type (ODBC 2.x date and time codes), or null.
const SqlTypeInfo* FindSqlType(std::int16_t dataType);

}  // namespace rz
