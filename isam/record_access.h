// Record access for the executor: choosing the key a table is read through (for
// an ORDER BY or for WHERE restrictions), the key range, the scan itself, and
// bookmarks for coming back to a record.
#pragma once

#include <sqlext.h>

#include "isam/compare_op.h"
#include "isam/table_record.h"

namespace rz {

/// One WHERE restriction on a column of the table: column (0-based descriptor
/// index), comparison, the C type the value is held in (SQL_C_CHAR text;
/// SQL_C_DOUBLE a double, length 8; SQL_C_DATE text "YYYY-MM-DD") and the value
/// (null for NULL) with its length.
struct RestrictionArg {
  int column = 0;
  int op = kOpEqual;
  SQLSMALLINT cType = SQL_C_CHAR;
  const char* value = nullptr;
  int length = 0;
};

/// 0 when a key delivers the records in the order of the columns (0-based
/// descriptor indexes) with their directions; 3 when none does.
[[nodiscard]] ErrorCode ISAMSortByKey(TableRecord* table, int columnCount, const int* columns,
                                      const bool* descending);

/// Chooses a key and key range for the restrictions; 3 when no key helps.
[[nodiscard]] ErrorCode ISAMRestrict(TableRecord* table, int count,
                                     const RestrictionArg* restrictions);

/// Prepares a new pass over the table.
[[nodiscard]] ErrorCode ISAMStartScan(TableRecord* table);

/// Reads the next record of the pass; 1 "No data found" at the end.
[[nodiscard]] ErrorCode ISAMNextRecord(TableRecord* table);

/// The bookmark of the current record.
[[nodiscard]] ErrorCode ISAMGetBookmark(TableRecord* table, std::int32_t* bookmark);

/// Makes the record of a bookmark the current record.
[[nodiscard]] ErrorCode ISAMReadBookmark(TableRecord* table, std::int32_t bookmark);

/// The remote first-read query block for the table's filters and key prefix.
std::vector<std::uint8_t> BuildQueryBlock(const TableRecord* table,
                                          const std::vector<std::uint8_t>& prefix);

}  // namespace rz
