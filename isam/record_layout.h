// Reading values from the current record of an opened table: locating each
// column's bytes among the record's fields, and ISAMGetData, which decodes them
// into the value a caller asks for.
#pragma once

#include <sqlext.h>

#include "isam/table_record.h"

namespace rz {

/// Locates every column of the table in its current record (its field slots).
void LocateFields(TableRecord* table);

/// 1090 when the statement's query time limit has passed, else 0.
[[nodiscard]] ErrorCode CheckTimeLimit(const TableRecord* table);

/// Reads column `column` (0-based, in column-descriptor order) of the current
/// record as C type cType into buffer; *outLength receives the length or
/// SQL_NULL_DATA. Returns a message id: 0, 2 (truncated), 4, 9, 15 or 1090.
[[nodiscard]] ErrorCode ISAMGetData(TableRecord* table, int column, SQLSMALLINT cType, void* buffer,
                                    SQLLEN bufferSize, SQLLEN* outLength);

}  // namespace rz
