// Column types and key membership of an opened table.
#include "isam/column_types.h"

#include <sqlext.h>

#include <algorithm>

namespace rz {
namespace {

// Digits of a binary integer of 1 to 8 bytes: the size of the largest value.
int BinaryDigits(int bytes) {
  static const int kDigits[] = {3, 5, 7, 10, 12, 15, 17};
  return bytes >= 1 && bytes <= 7 ? kDigits[bytes - 1] : 19;
}

}  // namespace

ColumnType MapColumnType(const ColumnDef& c, bool enforceDouble) {
  const std::int16_t numeric = enforceDouble ? SQL_DOUBLE : SQL_DECIMAL;
  switch (c.type) {
    case 'D':
      return {SQL_DATE, 10, 0};
    case 'L':
      return {SQL_BIT, 1, 0};
    case 'N': {
      int size = c.decimals ? c.length - 1 : c.length;
      if (c.subtype == 'B' || c.subtype == 'I') size = 3 * c.length;
      return {numeric, size, static_cast<std::int16_t>(c.decimals)};
    }
    case 'B':
    case 'U': {
      // The size comes from the stored width in bytes: the digits of the largest
      // value, one more for a sign, one more for a decimal point.
      int size = BinaryDigits(c.length);
      if (c.type == 'B') ++size;
      if (c.decimals != 0) ++size;
      return {numeric, size, static_cast<std::int16_t>(c.decimals)};
    }
    case 'P':
      return {SQL_CHAR, 12, 0};
    case 'R':
      return {SQL_CHAR, 4, 0};
    default: {  // 'S' and anything else read as text
      int size = c.length;
      if (static_cast<int>(c.mask.size()) > size) size = static_cast<int>(c.mask.size());
      if (c.dateFormat == "YEAR-AA") size = 4;
      std::int16_t type = size > 255 ? SQL_LONGVARCHAR : SQL_CHAR;
      if (c.subtype == 'D' || (c.subtype == 'F' && c.field == 0)) type = SQL_VARCHAR;
      return {type, size, 0};
    }
  }
}

bool ColumnAtSegment(const ColumnDef& column, const SegmentDesc& segment, int position,
                     bool trimFlag) {
  if (segment.field == kKvExternalField) {
    if (column.field != (trimFlag ? 1 : 0)) return false;
  } else if (column.field != segment.field) {
    return false;
  }
  return column.offset == position;
}

KeyDesc* KeyAt(const KeyInfo* info, int k) {
  KeyDesc* key = info ? info->keys : nullptr;
  for (int i = 0; key && i < k; ++i) key = key->next;
  return key;
}

void BuildColumnDescriptors(TableRecord* table) {
  TableDef* def = table->def;
  const IsamSession* session = table->session;
  std::vector<const ColumnDef*> columns;
  for (const ColumnDef* c = def->columns; c; c = c->next) columns.push_back(c);

  table->columns.clear();
  table->fieldSlots.clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ColumnType t = MapColumnType(*columns[i], session->enforceDouble != 0);
    ColumnDescriptor d;
    d.name = columns[i]->name;
    d.sqlType = t.sqlType;
    d.columnSize = t.columnSize;
    d.decimals = t.decimals;
    d.fieldSlot = static_cast<std::int16_t>(i);
    table->columns.push_back(d);
    table->fieldSlots.push_back(FieldSlot{columns[i], nullptr, 0});
  }

  // Key membership: the columns of a segment follow one another from its start
  // until its length is used up.
  const KeyInfo* info = def->keyInfo;
  const bool trim = def->trimFlag != 0;
  bool anyInKey0 = false;
  int k = 0;
  for (const KeyDesc* key = info ? info->keys : nullptr; key; key = key->next, ++k) {
    int sequence = 0;
    const SegmentDesc* segment = key->firstSegment;
    for (int s = 0; s < key->segmentCount && segment; ++s, segment = segment->next) {
      int position = segment->offset;
      const int end = segment->offset + segment->length;
      while (position < end) {
        auto it = std::find_if(columns.begin(), columns.end(), [&](const ColumnDef* c) {
          return ColumnAtSegment(*c, *segment, position, trim);
        });
        if (it == columns.end()) break;
        ColumnDescriptor& d = table->columns[static_cast<std::size_t>(it - columns.begin())];
        const std::int16_t level = k == 0 ? 4 : (key->unique ? 3 : 2);
        if (d.keyLevel != 4) d.keyLevel = std::max(d.keyLevel, level);
        if (k == 0) {
          anyInKey0 = true;
          ++sequence;
          if (session->keyRestrict == 0 && d.primaryKeySeq == 0)
            d.primaryKeySeq = static_cast<std::int16_t>(sequence);
        }
        position += (*it)->length;
      }
    }
  }
  if (!anyInKey0)
    for (ColumnDescriptor& d : table->columns) d.primaryKeySeq = 0;
}

}  // namespace rz
