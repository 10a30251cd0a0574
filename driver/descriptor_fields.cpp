// Descriptor fields: SQLGetDescField, SQLSetDescField, SQLGetDescRec,
// SQLSetDescRec and SQLCopyDesc. Application descriptors (a statement's own ard
// and apd, and explicit ones) keep their records; the implementation row and
// parameter descriptors are not stored: their fields are computed from the
// prepared statement (result columns and parameter markers).
#include <cstring>

#include "driver/diagnostics.h"
#include "driver/statement.h"

namespace rz {
namespace {

// Decides which of the three paths below a descriptor's fields take: stored records, result-column
// attributes, or parameter markers.
enum class DescKind { kApplication, kImplementationRow, kImplementationParam };

// A descriptor with no owning statement is an application descriptor. One that is its statement's
// ird reads column attributes. Any other statement-owned descriptor is treated as a parameter
// descriptor.
DescKind KindOf(const DescRecord* desc) {
  if (!desc->stmt) return DescKind::kApplication;
  return desc == &desc->stmt->ird ? DescKind::kImplementationRow : DescKind::kImplementationParam;
}

// The statement whose ODBC version maps a descriptor's type codes.
const StmtRecord* AnyStatement(const DescRecord* desc) {
  // A descriptor without an owning statement borrows the connection's first statement. With no
  // statement at all, Map leaves type codes unchanged.
  if (desc->stmt) return desc->stmt;
  return desc->conn ? desc->conn->firstStmt : nullptr;
}

SQLSMALLINT Map(const DescRecord* desc, SQLSMALLINT type) {
  const StmtRecord* stmt = AnyStatement(desc);
  return stmt ? MapTypeCode(stmt, type) : type;
}

// Records sit in an unsorted list, so the count is the highest record number, not the list length.
// Records 1 and 4 give a count of 4, and the gap at 2 and 3 still counts.
int HighestRecord(const DescRecord* desc) {
  int highest = 0;
  for (const DescItem* item = desc->firstRecord; item; item = item->next)
    if (item->number > highest) highest = item->number;
  return highest;
}

DescItem* FindRecord(DescRecord* desc, int number) {
  for (DescItem* item = desc->firstRecord; item; item = item->next)
    if (item->number == number) return item;
  return nullptr;
}

// New records are zero-initialised and put at the head of the list. An allocation failure returns
// null, which callers turn into kErrMemory.
DescItem* FindOrCreateRecord(DescRecord* desc, int number) {
  if (DescItem* item = FindRecord(desc, number)) return item;
  auto* item = new (std::nothrow) DescItem{};
  if (!item) return nullptr;
  item->number = static_cast<std::uint16_t>(number);
  item->next = desc->firstRecord;
  desc->firstRecord = item;
  return item;
}

// Both the ODBC 3 and the older date, time and timestamp codes collapse to SQL_DATETIME. Every
// other concise code is its own verbose type.
SQLSMALLINT VerboseOf(SQLSMALLINT concise) {
  switch (concise) {
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
      return SQL_DATETIME;
    default:
      return concise;
  }
}

// Gives the subcode that goes with SQL_DATETIME. Any non-datetime code gets 0.
SQLSMALLINT IntervalCodeOf(SQLSMALLINT concise) {
  switch (concise) {
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return SQL_CODE_DATE;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return SQL_CODE_TIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return SQL_CODE_TIMESTAMP;
    default:
      return 0;
  }
}

// Copies the raw bytes of the number, so the caller's buffer must hold sizeof(T); no buffer length
// is checked. A null value still reports the size through length.
template <class T>
ErrorCode Store(SQLPOINTER value, SQLINTEGER* length, T number) {
  if (value) std::memcpy(value, &number, sizeof number);
  if (length) *length = static_cast<SQLINTEGER>(sizeof number);
  return 0;
}

ErrorCode StoreText(SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length,
                    const char* text) {
  return CopyOutLong(static_cast<char*>(value), bufferLength, length, text);
}

// The width in which a numeric descriptor field travels.
enum class Width { kSmall, kInteger, kLen, kULen };

// Fields not listed travel as SQLSMALLINT, so StoreWidth narrows their values to 16 bits.
Width WidthOf(SQLSMALLINT field) {
  switch (field) {
    case SQL_DESC_LENGTH:
      return Width::kULen;
    case SQL_DESC_OCTET_LENGTH:
    case SQL_DESC_DISPLAY_SIZE:
      return Width::kLen;
    case SQL_DESC_AUTO_UNIQUE_VALUE:
    case SQL_DESC_CASE_SENSITIVE:
    case SQL_DESC_NUM_PREC_RADIX:
      return Width::kInteger;
    default:
      return Width::kSmall;
  }
}

ErrorCode StoreWidth(SQLSMALLINT field, SQLPOINTER value, SQLINTEGER* length, SQLLEN number) {
  switch (WidthOf(field)) {
    case Width::kULen:
      return Store<SQLULEN>(value, length, static_cast<SQLULEN>(number));
    case Width::kLen:
      return Store<SQLLEN>(value, length, number);
    case Width::kInteger:
      return Store<SQLINTEGER>(value, length, static_cast<SQLINTEGER>(number));
    default:
      return Store<SQLSMALLINT>(value, length, static_cast<SQLSMALLINT>(number));
  }
}

bool IsTextField(SQLSMALLINT field) {
  switch (field) {
    case SQL_DESC_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_LOCAL_TYPE_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
      return true;
    default:
      return false;
  }
}

// Header fields are answered the same way whatever the record number. When the field is not a
// header field, handled is cleared so GetDescField goes on to the record paths.
ErrorCode GetHeaderField(DescRecord* desc, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER* length,
                         bool* handled) {
  *handled = true;
  switch (field) {
    case SQL_DESC_COUNT: {
      // Row descriptors take the count from the result columns. Parameter descriptors count
      // markers, and the count is 0 before a statement is prepared. Application descriptors use
      // the highest stored record.
      SQLSMALLINT count = 0;
      switch (KindOf(desc)) {
        case DescKind::kImplementationRow:
          if (const ErrorCode rc = SQLNumResultCols(desc->stmt, &count)) return rc;
          break;
        case DescKind::kImplementationParam:
          if (desc->stmt->parseTree)
            count = static_cast<SQLSMALLINT>(ParameterCount(*desc->stmt->parseTree));
          break;
        default:
          count = static_cast<SQLSMALLINT>(HighestRecord(desc));
      }
      return Store<SQLSMALLINT>(value, length, count);
    }
    case SQL_DESC_ALLOC_TYPE:
      return Store<SQLSMALLINT>(value, length, static_cast<SQLSMALLINT>(desc->allocType));
    case SQL_DESC_ARRAY_SIZE:
      // Only single-row arrays are supported, matching SetDescField, which accepts nothing but 1.
      return Store<SQLULEN>(value, length, 1);
    case SQL_DESC_BIND_TYPE:
      return Store<SQLINTEGER>(value, length, static_cast<SQLINTEGER>(desc->bindType));
    case SQL_DESC_ARRAY_STATUS_PTR:
      return Store<SQLUSMALLINT*>(value, length, desc->arrayStatusPtr);
    case SQL_DESC_ROWS_PROCESSED_PTR:
      return Store<SQLULEN*>(value, length, desc->rowsProcessedPtr);
    case SQL_DESC_BIND_OFFSET_PTR:
      // zeroOffset stands in for a null offset pointer so reads through bindOffsetPtr never need a
      // null check. It is reported back as null, so the application sees what it set.
      return Store<SQLLEN*>(
          value, length, desc->bindOffsetPtr == &desc->zeroOffset ? nullptr : desc->bindOffsetPtr);
    default:
      *handled = false;
      return 0;
  }
}

// A record field of the implementation row descriptor: the column attribute.
ErrorCode GetRowField(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER value,
                      SQLINTEGER bufferLength, SQLINTEGER* length) {
  // Numeric fields come back through ColumnAttribute's numeric output and are stored at the width
  // the field travels in. "Not supported" becomes a descriptor-field error.
  if (field == SQL_DESC_DATETIME_INTERVAL_CODE || !IsTextField(field)) {
    SQLLEN n = 0;
    if (const ErrorCode rc = ColumnAttribute(desc->stmt, static_cast<SQLUSMALLINT>(number), field,
                                             nullptr, 0, nullptr, &n))
      return rc == kErrNotSupported ? kErrDescField : rc;
    return StoreWidth(field, value, length, n);
  }
  // Text attributes are read into a 256-byte buffer, then copied out with truncation and the full
  // length reported.
  char text[256] = {};
  SQLSMALLINT textLength = 0;
  if (const ErrorCode rc = ColumnAttribute(desc->stmt, static_cast<SQLUSMALLINT>(number), field,
                                           text, sizeof text, &textLength, nullptr))
    return rc == kErrNotSupported ? kErrDescField : rc;
  return StoreText(value, bufferLength, length, text);
}

// A record field of the implementation parameter descriptor: the marker.
ErrorCode GetParamField(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER value,
                        SQLINTEGER bufferLength, SQLINTEGER* length) {
  const StmtRecord* stmt = desc->stmt;
  // A parameter descriptor has nothing to describe until the statement is parsed.
  if (!stmt->parseTree) return kErrInvalidCursorState;
  const NodeIndex p = ParameterNode(*stmt->parseTree, number);
  if (p == kNoNode) return kErrDescIndex;
  const Node& n = (*stmt->parseTree)[p];
  // The marker's type is mapped through the statement's ODBC version before the verbose type and
  // interval code are derived from it.
  const SQLSMALLINT concise = MapTypeCode(stmt, n.sqlType);
  switch (field) {
    case SQL_DESC_NAME:
      return StoreText(value, bufferLength, length, "");
    case SQL_DESC_UNNAMED:
      return Store<SQLSMALLINT>(value, length, SQL_UNNAMED);
    case SQL_DESC_CONCISE_TYPE:
      return Store<SQLSMALLINT>(value, length, concise);
    case SQL_DESC_TYPE:
      return Store<SQLSMALLINT>(value, length, VerboseOf(concise));
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      return Store<SQLSMALLINT>(value, length, IntervalCodeOf(concise));
    case SQL_DESC_LENGTH:
      return Store<SQLULEN>(value, length, n.precision);
    case SQL_DESC_PRECISION:
      return Store<SQLSMALLINT>(value, length, static_cast<SQLSMALLINT>(n.precision));
    case SQL_DESC_SCALE:
      // A negative scale on the marker is reported as 0.
      return Store<SQLSMALLINT>(value, length, n.scale < 0 ? SQLSMALLINT{0} : n.scale);
    case SQL_DESC_NULLABLE:
      return Store<SQLSMALLINT>(value, length, SQL_NULLABLE_UNKNOWN);
    case SQL_DESC_PARAMETER_TYPE:
      return Store<SQLSMALLINT>(value, length, SQL_PARAM_INPUT);
    default:
      return kErrDescField;
  }
}

// A record field of an application descriptor.
ErrorCode GetAppField(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER value,
                      SQLINTEGER* length) {
  // Any number up to the highest record is valid, including 0 and numbers in a gap. Those with no
  // stored record read the zeroed kEmpty.
  if (number > HighestRecord(desc)) return kErrDescIndex;
  static const DescItem kEmpty{};
  const DescItem* found = FindRecord(desc, number);
  const DescItem& item = found ? *found : kEmpty;
  switch (field) {
    case SQL_DESC_CONCISE_TYPE:
      // Only the concise type goes through Map; SQL_DESC_TYPE and the interval code are derived
      // from the stored code as it is.
      return Store<SQLSMALLINT>(value, length, Map(desc, item.cType));
    case SQL_DESC_TYPE:
      return Store<SQLSMALLINT>(value, length, VerboseOf(item.cType));
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      return Store<SQLSMALLINT>(value, length, IntervalCodeOf(item.cType));
    case SQL_DESC_DATA_PTR:
      return Store<SQLPOINTER>(value, length, item.dataPtr);
    case SQL_DESC_OCTET_LENGTH_PTR:
      return Store<SQLLEN*>(value, length, item.octetLengthPtr);
    case SQL_DESC_INDICATOR_PTR:
      return Store<SQLLEN*>(value, length, item.indicatorPtr);
    case SQL_DESC_OCTET_LENGTH:
      return Store<SQLLEN>(value, length, item.bufferLength);
    case SQL_DESC_LENGTH:
      return Store<SQLULEN>(value, length, static_cast<SQLULEN>(item.bufferLength));
    case SQL_DESC_PRECISION:
      return Store<SQLSMALLINT>(value, length, static_cast<SQLSMALLINT>(item.precision));
    case SQL_DESC_SCALE:
      return Store<SQLSMALLINT>(value, length, item.scale);
    default:
      return kErrDescField;
  }
}

}  // namespace

ErrorCode GetDescField(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER value,
                       SQLINTEGER bufferLength, SQLINTEGER* length) {
  bool handled = false;
  const ErrorCode header = GetHeaderField(desc, field, value, length, &handled);
  if (handled) return header;
  // Header fields were handled above whatever the number; record fields reject negative numbers.
  if (number < 0) return kErrDescIndex;
  switch (KindOf(desc)) {
    case DescKind::kImplementationRow:
      return GetRowField(desc, number, field, value, bufferLength, length);
    case DescKind::kImplementationParam:
      return GetParamField(desc, number, field, value, bufferLength, length);
    default:
      return GetAppField(desc, number, field, value, length);
  }
}

ErrorCode SetDescField(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER value,
                       SQLINTEGER /*bufferLength*/) {
  // Integer-valued fields arrive in the pointer argument itself, so the pointer is read back as an
  // integer.
  const auto integer = reinterpret_cast<std::intptr_t>(value);
  switch (field) {
    case SQL_DESC_ARRAY_SIZE:
      // Any array size other than 1 leaves the descriptor unchanged and returns the option-changed
      // warning.
      return integer == 1 ? ErrorCode{} : kErrOptionChanged;
    case SQL_DESC_ARRAY_STATUS_PTR:
      desc->arrayStatusPtr = static_cast<SQLUSMALLINT*>(value);
      return 0;
    case SQL_DESC_BIND_TYPE:
      desc->bindType = static_cast<std::uint32_t>(integer);
      return 0;
    case SQL_DESC_ROWS_PROCESSED_PTR:
      desc->rowsProcessedPtr = static_cast<SQLULEN*>(value);
      return 0;
    case SQL_DESC_BIND_OFFSET_PTR:
      // A null offset pointer is replaced by the descriptor's own zeroOffset, the sentinel
      // GetHeaderField and CopyDesc recognise.
      desc->bindOffsetPtr = value ? static_cast<SQLLEN*>(value) : &desc->zeroOffset;
      return 0;
    case SQL_DESC_COUNT:
      // Lowering the count deletes every record numbered above it and frees its owned buffer.
      // Raising the count creates nothing. A count of 0 empties the list.
      for (DescItem** link = &desc->firstRecord; *link;) {
        DescItem* item = *link;
        if (item->number > integer) {
          *link = item->next;
          std::free(item->ownedBuffer);
          delete item;
        } else {
          link = &item->next;
        }
      }
      return 0;
    default:
      break;
  }
  // Only the record fields in the first group are stored. The listed numeric identifiers and named
  // fields succeed without effect, and anything else is an invalid field.
  const bool implementation = KindOf(desc) != DescKind::kApplication;
  switch (field) {
    case SQL_DESC_CONCISE_TYPE:
    case SQL_DESC_TYPE:
    case SQL_DESC_DATETIME_INTERVAL_CODE:
    case SQL_DESC_DATA_PTR:
    case SQL_DESC_OCTET_LENGTH_PTR:
    case SQL_DESC_INDICATOR_PTR:
    case SQL_DESC_OCTET_LENGTH:
    case SQL_DESC_PRECISION:
    case SQL_DESC_SCALE:
      break;
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 22:
    case 23:
    case 26:
    case SQL_DESC_LENGTH:
    case SQL_DESC_NULLABLE:
    case SQL_DESC_NAME:
    case SQL_DESC_UNNAMED:
    case SQL_DESC_ALLOC_TYPE:
      return 0;  // accepted and ignored
    default:
      return kErrDescField;
  }
  // Record fields are written on application descriptors; the implementation
  // descriptors' records are computed, so there they are accepted and ignored.
  if (implementation) return 0;
  // Setting any stored field on a missing record number creates the record.
  DescItem* item = FindOrCreateRecord(desc, number);
  if (!item) return kErrMemory;
  const auto small = static_cast<SQLSMALLINT>(integer);
  switch (field) {
    case SQL_DESC_CONCISE_TYPE:
      // Changing the concise type unbinds the record: data, octet-length and indicator pointers
      // are cleared. SetDescRec therefore sets the pointers after the type.
      item->cType = Map(desc, small);
      item->dataPtr = nullptr;
      item->octetLengthPtr = item->indicatorPtr = nullptr;
      return 0;
    case SQL_DESC_TYPE:
      // SQL_DATETIME or SQL_INTERVAL leave the C type as it was, for the interval code to fill in.
      // The pointers are cleared either way.
      if (small != SQL_DATETIME && small != SQL_INTERVAL) item->cType = Map(desc, small);
      item->dataPtr = nullptr;
      item->octetLengthPtr = item->indicatorPtr = nullptr;
      return 0;
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      // Only date, time and timestamp subcodes change the type. Any other code is accepted without
      // effect.
      if (small == SQL_CODE_DATE) item->cType = Map(desc, SQL_C_TYPE_DATE);
      if (small == SQL_CODE_TIME) item->cType = Map(desc, SQL_C_TYPE_TIME);
      if (small == SQL_CODE_TIMESTAMP) item->cType = Map(desc, SQL_C_TYPE_TIMESTAMP);
      return 0;
    case SQL_DESC_DATA_PTR:
      item->dataPtr = value;
      return 0;
    case SQL_DESC_OCTET_LENGTH_PTR:
      item->octetLengthPtr = static_cast<SQLLEN*>(value);
      return 0;
    case SQL_DESC_INDICATOR_PTR:
      item->indicatorPtr = static_cast<SQLLEN*>(value);
      return 0;
    case SQL_DESC_OCTET_LENGTH:
      item->bufferLength = static_cast<SQLLEN>(integer);
      return 0;
    case SQL_DESC_PRECISION:
      item->precision = static_cast<std::uint16_t>(integer);
      return 0;
    // Only SQL_DESC_SCALE can reach here, because the second switch admits no other field.
    default:  // SQL_DESC_SCALE
      item->scale = small;
      return 0;
  }
}

ErrorCode GetDescRec(DescRecord* desc, SQLSMALLINT number, char* name, SQLSMALLINT nameMax,
                     SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType,
                     SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale,
                     SQLSMALLINT* nullable) {
  // The output pointers are filled one by one through GetDescField. The first failing field stops
  // the call, with the earlier outputs already written. A null output pointer is skipped.
  const struct {
    SQLSMALLINT field;
    SQLPOINTER target;
  } fields[] = {{SQL_DESC_NULLABLE, nullable},
                {SQL_DESC_SCALE, scale},
                {SQL_DESC_PRECISION, precision},
                {SQL_DESC_OCTET_LENGTH, length},
                {SQL_DESC_DATETIME_INTERVAL_CODE, subType},
                {SQL_DESC_TYPE, type}};
  for (const auto& f : fields) {
    if (!f.target) continue;
    // Application descriptors have no nullability: the column's is unknown.
    if (f.field == SQL_DESC_NULLABLE && KindOf(desc) == DescKind::kApplication) {
      *static_cast<SQLSMALLINT*>(f.target) = SQL_NULLABLE_UNKNOWN;
      continue;
    }
    if (const ErrorCode rc = GetDescField(desc, number, f.field, f.target, 0, nullptr)) return rc;
  }
  // Application records carry no name, so the name is always the empty string, still copied with
  // its length reported.
  if (KindOf(desc) == DescKind::kApplication)
    return CopyOutShort(name, nameMax, reinterpret_cast<std::uint16_t*>(nameLength), "");
  SQLINTEGER full = 0;
  // The full name length comes back as SQLINTEGER and is narrowed for the caller's SQLSMALLINT.
  const ErrorCode rc = GetDescField(desc, number, SQL_DESC_NAME, name, nameMax, &full);
  if (nameLength) *nameLength = static_cast<SQLSMALLINT>(full);
  return rc;
}

ErrorCode SetDescRec(DescRecord* desc, SQLSMALLINT number, SQLSMALLINT type, SQLSMALLINT subType,
                     SQLLEN length, SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data,
                     SQLLEN* octetLength, SQLLEN* indicator) {
  // The order matters. SQL_DESC_TYPE comes first so the interval code can refine SQL_DATETIME. The
  // three pointers come last because setting the type clears them.
  const struct {
    SQLSMALLINT field;
    SQLPOINTER value;
  } fields[] = {
      {SQL_DESC_TYPE, reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(type))},
      {SQL_DESC_DATETIME_INTERVAL_CODE,
       reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(subType))},
      {SQL_DESC_OCTET_LENGTH, reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(length))},
      {SQL_DESC_PRECISION, reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(precision))},
      {SQL_DESC_SCALE, reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(scale))},
      {SQL_DESC_DATA_PTR, data},
      {SQL_DESC_OCTET_LENGTH_PTR, octetLength},
      {SQL_DESC_INDICATOR_PTR, indicator},
  };
  // An option-changed warning is remembered and returned at the end; any other error stops at
  // once.
  ErrorCode warning = 0;
  for (const auto& f : fields) {
    const ErrorCode rc = SetDescField(desc, number, f.field, f.value, 0);
    if (rc == kErrOptionChanged)
      warning = rc;
    else if (rc != 0)
      return rc;
  }
  return warning;
}

ErrorCode CopyDesc(DescRecord* source, DescRecord* target) {
  // Only the ird is refused as a target. A parameter-descriptor target takes the header fields,
  // and its records are left computed.
  if (KindOf(target) == DescKind::kImplementationRow) return kErrModifyIrd;
  target->bindType = source->bindType;
  target->arrayStatusPtr = source->arrayStatusPtr;
  target->rowsProcessedPtr = source->rowsProcessedPtr;
  // A source using its own zeroOffset sentinel gives the target the target's sentinel, so the
  // target never points into the source.
  target->bindOffsetPtr =
      source->bindOffsetPtr == &source->zeroOffset ? &target->zeroOffset : source->bindOffsetPtr;
  SQLSMALLINT count = 0;
  // The count is read before the target is cleared. For implementation sources it is computed, so
  // a row descriptor contributes its result-column count.
  if (const ErrorCode rc = GetDescField(source, 0, SQL_DESC_COUNT, &count, 0, nullptr)) return rc;
  if (KindOf(target) == DescKind::kImplementationParam) return 0;  // computed, not stored
  (void)SetDescField(target, 0, SQL_DESC_COUNT, nullptr, 0);
  // The target was just emptied, so every number from 1 to count gets a fresh zeroed record. Gaps
  // in an application source stay as those zeroed records.
  for (SQLSMALLINT number = 1; number <= count; ++number) {
    DescItem* item = FindOrCreateRecord(target, number);
    if (!item) return kErrMemory;
    if (KindOf(source) == DescKind::kApplication) {
      const DescItem* from = FindRecord(source, number);
      if (!from) continue;
      item->cType = from->cType;
      item->precision = from->precision;
      item->scale = from->scale;
      item->dataPtr = from->dataPtr;
      item->bufferLength = from->bufferLength;
      item->octetLengthPtr = from->octetLengthPtr;
      item->indicatorPtr = from->indicatorPtr;
    } else {
      // Implementation sources contribute only type, precision and scale. A failed concise type
      // aborts the copy, while failed precision or scale reads leave 0.
      SQLSMALLINT concise = 0, precision = 0, scale = 0;
      if (const ErrorCode rc =
              GetDescField(source, number, SQL_DESC_CONCISE_TYPE, &concise, 0, nullptr))
        return rc;
      (void)GetDescField(source, number, SQL_DESC_PRECISION, &precision, 0, nullptr);
      (void)GetDescField(source, number, SQL_DESC_SCALE, &scale, 0, nullptr);
      item->cType = concise;
      item->precision = static_cast<std::uint16_t>(precision);
      item->scale = scale;
    }
  }
  return 0;
}

}  // namespace rz
