// The table record: one opened table of a statement. It holds the file handle,
// the key layout and columns of the table, the chosen key and key range, the
// current and previous record with their file positions, where each column lies
// in the current record, the restrictions handed to the library, the bookmark
// spill file and the read statistics.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "isam/session.h"
#include "isam/statement_context.h"
#include "isam/table_def.h"

namespace rz {

/// Where a column lies in the current record.
struct FieldSlot {
  const ColumnDef* column = nullptr;
  const char* data = nullptr;  ///< null: the column has no bytes in this record
  int length = 0;
};

/// A restriction kept for the library's record filter.
struct Restriction {
  int field = 0;
  int offset = 0;
  int length = 0;
  int op = 0;         ///< 1 "=", 2 "<>", 3 "<=", 4 "<", 5 ">=", 6 ">"
  int valueType = 0;  ///< C type of the value: 1 character, 8 double
  std::string value;
};

inline constexpr int kMaxRestrictions = 50;

/// A record read from the file and the file position it came from.
struct RecordBuffer {
  std::vector<char> bytes;
  int length = 0;
  int position = -1;  ///< bookmark of the file record, -1 when unknown
};

struct TableRecord {
  std::string name;                   ///< table name; log lines print it as "<%s>"
  StorageContext* context = nullptr;  ///< the statement's; null for a table opened alone
  IsamSession* session = nullptr;
  TableDef* def = nullptr;  ///< null for the pseudo table "SQL"
  bool pseudo = false;

  int cacheState = -1;  ///< -1 no cache, 0 possible, 1 loading, 2 loaded
  int cacheEstimate = 0;
  int cacheCursor = 0;
  std::vector<std::string> cacheRecords;

  int restrictState = 0;  ///< 0 none, 1 key range in use; 2 and 3 become 1 at scan start
  int firstRead = 1;
  int fh = -1;
  int keyBufferSize = 0;
  int keySize = 0;
  int keyNo = 1;  ///< key used for reading, plus 1
  int recordLength = 0;
  int bookmarkToRead = -1;
  int rowCounter = -1;
  long fileReads = 0, reReads = 0, cacheReads = 0, writes = 0, removes = 0;
  int sortState = 0;   ///< 2 after a key sort request, 1 while it is in effect
  int matchCount = 0;  ///< leading key bytes fixed by the chosen range

  std::vector<std::uint8_t> keyMin, keyMax;
  std::vector<std::uint8_t> scanPrefix;  ///< key prefix of the running scan's range
  RecordBuffer buffers[2];
  int current = 0;  ///< index of the current record buffer
  std::vector<char> keyBuffer;

  Restriction restrictions[kMaxRestrictions];
  int restrictionCount = 0;
  bool libraryFilter = false;  ///< a KVK_PutRestrictInfo filter is active
  std::vector<std::uint8_t> queryBlock;

  std::FILE* tempFile = nullptr;  ///< bookmark spill file
  long tempOffset = 0;

  std::vector<FieldSlot> fieldSlots;
  std::vector<ColumnDescriptor> columns;

  // Field locator: the last field located, its start and length, and where the
  // next field starts, so that ascending field numbers need no rescan.
  int locField = -1;
  int locStart = 0;
  int locLength = 0;
  int locNext = 0;
  bool slotsValid = false;

  RecordBuffer& Current() { return buffers[current]; }
  /// Makes the other buffer current, sized for the largest record; the record
  /// that was current stays as the previous one.
  RecordBuffer& NextBuffer() {
    current ^= 1;
    RecordBuffer& buffer = buffers[current];
    if (buffer.bytes.size() < static_cast<std::size_t>(kKvMaxRecordLength) + 1)
      buffer.bytes.assign(static_cast<std::size_t>(kKvMaxRecordLength) + 1, 0);
    buffer.position = -1;
    return buffer;
  }
};

/// Records the failure of the last library call on the table's file: its
/// message (the library error + 100) and the library's own words on it.
ErrorCode FileError(TableRecord* table);

/// Opens a table for a statement. Returns a message id; on success *out is the
/// new table record (close it with ISAMCloseTable).
[[nodiscard]] ErrorCode ISAMOpenTable(StorageContext* context, IsamSession* session,
                                      const char* name, int ignored, TableRecord** out);

/// Closes a table: logs its statistics, closes the file, deletes the spill file
/// and frees the record.
void ISAMCloseTable(TableRecord* table);

/// Reads a file's key layout; null when it cannot be read.
KeyInfo* GetFileInfo(int fh, IsamSession* session);

/// Reads the dictionary columns of a definition into it. Returns 0, or the
/// message id also recorded as the session's lastError.
[[nodiscard]] ErrorCode ReadTableColumns(IsamSession* session, TableDef* def);

/// The open and read flags of a remote session for a statement that does not
/// change data (read-mostly, plus external key for such files); 0 otherwise.
int RemoteReadFlags(const IsamSession* session, const TableDef* def, const StorageContext* context);

/// Opens a table's keyed file; the fh, or -1 with the session's lastError set to
/// the library error + 100.
int OpenKeyedFile(StorageContext* context, IsamSession* session, TableDef* def,
                  const std::string& path, bool readOnly, int* libraryError);

}  // namespace rz
