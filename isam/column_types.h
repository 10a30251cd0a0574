// Columns of an opened table as the rest of the driver sees them: the ODBC type
// of each dictionary column, its place in the keys (key level and position in
// key 0), and the walk over a key's segments that decides which columns make up a
// key, shared by key levels, key sorts and key ranges.
#pragma once

#include <functional>

#include "isam/table_record.h"

namespace rz {

/// ODBC SQL type, column size and decimals of a dictionary column.
struct ColumnType {
  std::int16_t sqlType;
  std::int32_t columnSize;
  std::int16_t decimals;
};
ColumnType MapColumnType(const ColumnDef& column, bool enforceDouble);

/// True when a column lies at a segment's field and at `position` inside it. An
/// external-key segment (field 255) takes columns of field 0, or of field 1 when
/// the table's trimFlag is set.
bool ColumnAtSegment(const ColumnDef& column, const SegmentDesc& segment, int position,
                     bool trimFlag);

/// Fills the table record's column descriptors and field slots from its
/// definition: types, key levels and primary-key positions.
void BuildColumnDescriptors(TableRecord* table);

/// The key description of key number k (0-based), or null.
KeyDesc* KeyAt(const KeyInfo* info, int k);

}  // namespace rz
