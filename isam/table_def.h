// Table definitions as the session keeps them: one TableDef per table the
// session knows, completed at first open with its key layout (KeyInfo, KeyDesc,
// SegmentDesc) and its dictionary columns (ColumnDef); and the ColumnDescriptor
// of each visible column of an opened table, the shape the executor and the
// catalog functions read.
#pragma once

#include <cstdint>
#include <string>

#include "kvlio/kvlio.h"

namespace rz {

/// One segment of a key, as the library describes it; the descending bit of the
/// length byte is moved into flags at load.
struct SegmentDesc {
  SegmentDesc* next = nullptr;
  std::int32_t length = 0;
  std::int32_t flags = 0;   ///< kKvSegDuplicates / kKvSegUnique / kSegmentDescending
  std::int32_t field = 0;   ///< field number in the record (255 = external key)
  std::int32_t offset = 0;  ///< start offset in the field
};

/// Flag of a descending segment (moved from bit 7 of the length byte).
inline constexpr std::int32_t kSegmentDescending = 0x80;

struct KeyDesc {
  KeyDesc* next = nullptr;
  std::int32_t unique = 0;
  SegmentDesc* firstSegment = nullptr;
  std::int32_t keyLength = 0;
  std::int32_t segmentCount = 0;
  std::string name;  ///< "KEY<n>" when the file gives none or one beginning "#"
};

struct KeyInfo {
  std::int32_t primaryKeyLength = 0;  ///< key 0's length when it is an external key
  std::int32_t maxKeyLength = 0;
  std::int32_t highestKey = 0;  ///< number of keys - 1
  KvFileInfo fileInfo{};
  KeyDesc* keys = nullptr;
  SegmentDesc* segments = nullptr;  ///< all segments in key order (owner of the list)
};

/// ColumnDef flags.
inline constexpr std::uint32_t kColumnSharesStorage = 0x01;
inline constexpr std::uint32_t kColumnPrimary = 0x02;
/// ColumnDef justification flag.
inline constexpr std::uint32_t kColumnRightJustified = 0x01;

/// One dictionary column, in the order the dictionary gives it.
struct ColumnDef {
  ColumnDef* next = nullptr;
  ColumnDef* nextShared = nullptr;  ///< next column sharing the same storage
  std::string filterValue;
  std::string note;
  std::string keyPosition;  ///< key position text ("1:%d:A" inside an external key)
  std::string dateFormat;   ///< "DATE" followed by a tag, or "YEAR-AA"; empty otherwise
  std::string mask;
  char type = 'S';      ///< S, N, D, L, B, U, P, R
  char subtype = 0;     ///< subtype letter or 0
  char filterOp = ' ';  ///< ' ' none, '<', '=' or '>'
  char spare = 0;
  char fillChar = ' ';  ///< fill of a right-justified column
  std::uint32_t flags = 0;
  std::int32_t filterValueLength = 0;
  std::int32_t field = 0;   ///< field number (0 = whole record)
  std::int32_t offset = 0;  ///< offset in the field
  std::int32_t length = 0;
  std::int32_t decimals = 0;
  std::uint32_t justification = 0;
  std::string name;
};

struct TableDef {
  TableDef* next = nullptr;
  ColumnDef* columns = nullptr;
  ColumnDef* primaryColumn = nullptr;
  std::string path;      ///< file path as the catalog gives it
  std::string dictPath;  ///< dictionary that defined the table; may be empty
  std::int32_t primaryKeyLength = 0;
  std::int32_t columnCount = 0;  ///< 0 = not read yet, negative = failed
  std::int32_t sharedColumns = 0;
  std::int32_t fieldSeparator = 0;
  std::int32_t hasDictPath = 0;
  std::uint8_t trimFlag = 0;
  std::int32_t sorted = 0;
  std::int32_t allText = 1;
  std::int32_t externalKeyFile = 0;
  std::int32_t recordLength = 0;
  std::int32_t filterColumns = 0;
  KeyInfo* keyInfo = nullptr;
  std::string name;
  /// Keyless table: the one record that scans deliver instead of reading a file.
  bool keyless = false;
  std::string inlineRecord;
};

/// One visible column of an opened table.
struct ColumnDescriptor {
  std::string name;
  std::int16_t sqlType = 0;
  std::int32_t columnSize = 0;
  std::int16_t decimals = 0;
  std::int16_t nullable = 1;
  std::int16_t keyLevel = 1;  ///< 1 no key, 2 non-unique key, 3 unique alternate key, 4 key 0
  std::int16_t primaryKeySeq = 0;
  std::int16_t valueCacheIndex = -1;
  std::int32_t lastLength = -2;
  std::int16_t fieldSlot = 0;
};

}  // namespace rz
