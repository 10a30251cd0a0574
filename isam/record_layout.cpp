// The layout of a record: an external primary key first (when the file has one),
// then fields numbered from 1, each ended by the file's separator byte, the last
// running to the end of the record; field 0 is the whole record. The locator
// remembers the last field it found so that ascending field numbers are found
// without rescanning from the start.
#include "isam/record_layout.h"

#include <cstring>

#include "isam/field_value.h"
#include "platform/host.h"

namespace rz {
namespace {

constexpr unsigned char kTrimStop = 0x8A;

// Finds field n (>= 1) of the current record: its start and length.
void FindField(TableRecord* t, int n, int* start, int* length) {
  const RecordBuffer& r = t->Current();
  const char* bytes = r.bytes.data();
  const int end = t->recordLength;
  const int sep = t->def ? t->def->fieldSeparator : -1;
  const bool trim = t->def && t->def->trimFlag;
  if (t->locField < 1 || n < t->locField) {
    t->locField = 0;
    t->locNext = t->def ? t->def->primaryKeyLength : 0;
    if (t->locNext > end) t->locNext = end;
  }
  while (t->locField < n) {
    int s = t->locNext;
    if (trim && s < end && static_cast<unsigned char>(bytes[s]) == sep) ++s;
    int e = s;
    while (e < end && static_cast<unsigned char>(bytes[e]) != sep) ++e;
    ++t->locField;
    t->locStart = s;
    t->locLength = e - s;
    t->locNext = e < end ? e + 1 : end;
  }
  *start = t->locStart;
  *length = t->locLength;
}

}  // namespace

void LocateFields(TableRecord* t) {
  t->locField = -1;
  const char* bytes = t->Current().bytes.data();
  const int end = t->recordLength;
  const bool trim = t->def && t->def->trimFlag;
  for (FieldSlot& slot : t->fieldSlots) {
    const ColumnDef& c = *slot.column;
    int start = 0, length = end;
    if (c.field > 0) FindField(t, c.field, &start, &length);
    slot.data = nullptr;
    slot.length = 0;
    if (c.offset >= length && !(IsBinaryColumn(c) && start + c.offset < end)) continue;
    const int from = start + c.offset;
    // Binary columns may hold the separator: they run to the end of the record.
    const int available = IsBinaryColumn(c) ? end - from : length - c.offset;
    int n = available < c.length ? available : c.length;
    if (n <= 0) continue;
    if (trim) {
      const void* stop = std::memchr(bytes + from, kTrimStop, static_cast<std::size_t>(n));
      if (stop) n = static_cast<int>(static_cast<const char*>(stop) - (bytes + from));
    }
    slot.data = bytes + from;
    slot.length = n;
  }
  t->slotsValid = true;
}

ErrorCode CheckTimeLimit(const TableRecord* t) {
  const StorageContext* c = t->context;
  if (!c || c->queryTimeout == 0 || c->timeoutStart == 0) return 0;
  return ClockSeconds() - c->timeoutStart > c->queryTimeout ? kErrTimeout : ErrorCode{};
}

ErrorCode ISAMGetData(TableRecord* t, int column, SQLSMALLINT cType, void* buffer,
                      SQLLEN bufferSize, SQLLEN* outLength) {
  if (const ErrorCode rc = CheckTimeLimit(t)) return rc;
  if (t->pseudo) {
    if (column != 0 || (t->rowCounter != 0 && t->rowCounter != 1)) return kMsgDatabaseError;
    ColumnDef text;
    text.length = 6;
    FieldValue value;
    value.kind = FieldValue::Kind::kText;
    value.text = t->rowCounter == 0 ? "Piggly" : "Wiggly";
    return ConvertFieldValue(text, value, cType, buffer, bufferSize, outLength, {});
  }
  if (column < 0 || column >= static_cast<int>(t->columns.size())) return kMsgDatabaseError;
  if (!t->slotsValid) LocateFields(t);
  const FieldSlot& slot = t->fieldSlots[static_cast<std::size_t>(t->columns[column].fieldSlot)];
  GetDataOptions options;
  options.stripTrailingSpaces = t->session->stripTrailingSpaces != 0;
  options.enforceNullDate = t->session->enforceNullDate != 0;
  return GetFieldData(*slot.column, reinterpret_cast<const std::uint8_t*>(slot.data),
                      slot.data ? static_cast<std::size_t>(slot.length) : 0, t->def->fieldSeparator,
                      cType, buffer, bufferSize, outLength, options);
}

}  // namespace rz
