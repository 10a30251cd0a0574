// The data type table, in the order SQLGetTypeInfo returns its listed entries.
#include "resources/sql_types.h"

namespace rz {

// Rows ascend by their ODBC type code, from -7 for BIT up to 12 for VARCHAR, with each code listed
// once; the sized types take "max length", NUMERIC and DECIMAL take precision and scale with scale
// 0 to 15, and TIMESTAMP has its scale fixed at 3.
const SqlTypeInfo kSqlTypes[kSqlTypeCount] = {
    {1, "BIT", -7, 1, nullptr, nullptr, nullptr, 1, 0, 3, -1, 0, -1, "BIT", -1, -1},
    {0, "TINYINT", -6, 3, nullptr, nullptr, nullptr, 1, 0, 3, 0, 0, 0, "TINYINT", -1, -1},
    {0, "BIGINT", -5, 19, nullptr, nullptr, nullptr, 1, 0, 3, 0, 0, 0, "BIGINT", -1, -1},
    {0, "LONGVARBINARY", -4, 65535, "'", "'", nullptr, 1, 0, 0, -1, 0, -1, "LONGVARBINARY", -1, -1},
    {0, "VARBINARY", -3, 255, "'", "'", "max length", 1, 0, 3, -1, 0, -1, "VARBINARY", -1, -1},
    {0, "BINARY", -2, 255, nullptr, nullptr, "max length", 1, 0, 3, -1, 0, -1, "BINARY", -1, -1},
    {1, "LONGVARCHAR", -1, 65535, "'", "'", nullptr, 1, 1, 0, -1, 0, -1, "LONGVARCHAR", -1, -1},
    {1, "CHAR", 1, 255, "'", "'", "max length", 1, 1, 3, -1, 0, -1, "CHAR", -1, -1},
    {0, "NUMERIC", 2, 15, nullptr, nullptr, "precision, scale", 1, 0, 3, -1, 0, -1, "NUMERIC", 0,
     15},
    {1, "DECIMAL", 3, 15, nullptr, nullptr, "precision, scale", 1, 0, 3, -1, 0, -1, "DECIMAL", 0,
     15},
    {0, "INTEGER", 4, 10, nullptr, nullptr, nullptr, 1, 0, 3, 0, 0, 0, "INTEGER", -1, -1},
    {0, "SMALLINT", 5, 5, nullptr, nullptr, nullptr, 1, 0, 3, 0, 0, 0, "SMALLINT", -1, -1},
    {0, "FLOAT", 6, 15, nullptr, nullptr, nullptr, 1, 0, 3, -1, 0, -1, "FLOAT", -1, -1},
    {0, "REAL", 7, 7, nullptr, nullptr, nullptr, 1, 0, 3, -1, 0, -1, "REAL", -1, -1},
    {0, "DOUBLE", 8, 15, nullptr, nullptr, nullptr, 1, 0, 3, -1, 0, -1, "DOUBLE", -1, -1},
    {1, "DATE", 9, 10, nullptr, nullptr, nullptr, 1, 0, 3, -1, 0, -1, "DATE", -1, -1},
    {0, "TIME", 10, 8, nullptr, nullptr, nullptr, 1, 0, 3, -1, 0, -1, "TIME", -1, -1},
    {0, "TIMESTAMP", 11, 23, nullptr, nullptr, nullptr, 1, 0, 3, -1, 0, -1, "TIMESTAMP", 3, 3},
    {0, "VARCHAR", 12, 255, "'", "'", "max length", 1, 1, 3, -1, 0, -1, "VARCHAR", -1, -1},
};

// A linear scan that returns the row for the type code, or null for a code the table does not
// list; because each code appears once, the first match is the only one.
const SqlTypeInfo* FindSqlType(std::int16_t dataType) {
  for (const auto& t : kSqlTypes)
    if (t.dataType == dataType) return &t;
  return nullptr;
}

}  // namespace rz
