// Fetching rows of a SELECT result and delivering column values: SQLFetch,
// SQLExtendedFetch and SQLFetchScroll move the executor's cursor one row on (the
// rowset is one row) and fill the bound columns; SQLGetData reads one column, in
// pieces when the buffer is short. Values come from the result slots of the
// select-list expressions and go through ConvertValue.
#include <cstring>
#include <limits>

#include "driver/convert.h"
#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "exec/execution.h"
#include "isam/session.h"

namespace rz {
namespace {

// getDataOffset of a column whose value has been delivered to its end.
constexpr std::uint32_t kValueDelivered = std::numeric_limits<std::uint32_t>::max();

template <class T>
T* Offset(T* pointer, SQLLEN offset) {
  return pointer ? reinterpret_cast<T*>(reinterpret_cast<char*>(pointer) + offset) : nullptr;
}

void SetRowStatus(StmtRecord* stmt, SQLUSMALLINT status) {
  if (stmt->ird.arrayStatusPtr) stmt->ird.arrayStatusPtr[0] = status;
}

void SetRowsFetched(StmtRecord* stmt, SQLULEN count) {
  if (stmt->ird.rowsProcessedPtr) *stmt->ird.rowsProcessedPtr = count;
}

// The select-list item of column `number` (1-based) of the root SELECT, or -1.
NodeIndex SelectItemAt(const ParseTree& tree, int number) {
  const NodeIndex root = tree.header().root;
  int n = 0;
  for (NodeIndex item = tree[root].select.selectList; item != kNoNode;
       item = tree[item].listItem.next)
    if (++n == number) return item;
  return kNoNode;
}

// The bytes of a result slot as a conversion source. Whole numbers are held as
// doubles and handed over in the width of their SQL type.
struct SlotSource {
  SourceValue value;
  union {
    std::int32_t int32;
    std::int16_t int16;
    std::uint8_t int8;
    float real;
  } number{};
};

void ReadSlot(const ParseTree& tree, const Node& n, SlotSource* out) {
  SourceValue& v = out->value;
  v.sqlType = n.sqlType;
  if (n.isNull) {
    v.length = SQL_NULL_DATA;
    return;
  }
  switch (n.valueClass) {
    case kClassChar:
    case kClassNumeric:
      v.data = tree.text(n.value.text);
      v.length = SQL_NTS;
      return;
    case kClassBinary: {
      const char* at = tree.text(n.value.text);
      std::uint32_t length = 0;
      std::memcpy(&length, at, sizeof length);
      v.data = at + sizeof length;
      v.length = static_cast<SQLLEN>(length);
      return;
    }
    case kClassInteger: {
      const double d = n.value.number;
      switch (n.sqlType) {
        case SQL_INTEGER:
          out->number.int32 = static_cast<std::int32_t>(d);
          v.data = &out->number.int32;
          v.length = 4;
          return;
        case SQL_SMALLINT:
          out->number.int16 = static_cast<std::int16_t>(d);
          v.data = &out->number.int16;
          v.length = 2;
          return;
        case SQL_TINYINT:
        case SQL_BIT:
          out->number.int8 = static_cast<std::uint8_t>(d);
          v.data = &out->number.int8;
          v.length = 1;
          return;
        default:  // BIGINT and other whole numbers travel as doubles
          v.sqlType = SQL_DOUBLE;
          v.data = &n.value.number;
          v.length = 8;
          return;
      }
    }
    case kClassDouble:
      if (n.sqlType == SQL_REAL) {
        out->number.real = static_cast<float>(n.value.number);
        v.data = &out->number.real;
        v.length = 4;
      } else {
        v.sqlType = n.sqlType == SQL_FLOAT ? SQL_FLOAT : SQL_DOUBLE;
        v.data = &n.value.number;
        v.length = 8;
      }
      return;
    case kClassDate:
      v.data = &n.value.date;
      v.length = sizeof n.value.date;
      return;
    case kClassTime:
      v.data = &n.value.time;
      v.length = sizeof n.value.time;
      return;
    case kClassTimestamp:
      v.data = &n.value.timestamp;
      v.length = sizeof n.value.timestamp;
      return;
    default:
      v.sqlType = 0;  // no conversion: 1010
      v.data = &n.value;
      v.length = 0;
      return;
  }
}

// The row limit of the result: the smaller nonzero of maxRows and TOP; 0 none.
std::uint32_t RowLimit(const StmtRecord* stmt, const ParseTree& tree) {
  const std::uint32_t top = tree[tree.header().root].select.top;
  const std::uint32_t max = stmt->maxRows;
  if (top == 0) return max;
  if (max == 0) return top;
  return top < max ? top : max;
}

// Moves the SELECT result one row on: 0 with the row current, 1038 at the end.
ErrorCode NextRow(StmtRecord* stmt) {
  if (stmt->needDataState) return kErrInvalidCursorState;
  ParseTree& tree = *stmt->parseTree;
  const std::int32_t counter = tree[tree.header().root].select.currentRow;
  const std::uint32_t limit = RowLimit(stmt, tree);
  if (limit != 0 && counter >= 0 && limit <= static_cast<std::uint32_t>(counter) + 1)
    return kErrNoData;
  return MoveCursor(&stmt->execution, kNoNode, SQL_FETCH_NEXT, 0);
}

// Delivers every bound column of the current row: 0, 1002 (a warning kept), or
// the first error.
ErrorCode DeliverBoundColumns(StmtRecord* stmt) {
  stmt->getDataColumn = 0;
  stmt->getDataOffset = 0;
  const DescRecord* ard = stmt->currentArd;
  const SQLLEN offset = ard->bindOffsetPtr ? *ard->bindOffsetPtr : 0;
  ErrorCode warning = 0;
  for (const DescItem* item = ard->firstRecord; item; item = item->next) {
    const ErrorCode rc =
        DeliverColumn(stmt, item->number, item->cType, item->dataPtr, item->bufferLength,
                      item->octetLengthPtr, item->indicatorPtr, offset);
    if (rc == kErrTruncated) {
      warning = rc;
    } else if (rc != 0) {
      return rc;
    }
  }
  stmt->getDataColumn = 0;
  stmt->getDataOffset = 0;
  return warning;
}

// One fetch of the next row with its delivery, for SQLFetch and the scrolling
// forms: 0, 1002, 1038 or an error; the row status says which.
ErrorCode FetchNext(StmtRecord* stmt) {
  if (stmt->cursorSource == kCursorClosed) {
    stmt->currentRow = 0;
    return kErrInvalidCursorState;
  }
  if (stmt->cursorSource != kCursorSelect) return kErrNotSupported;
  const ErrorCode moved = NextRow(stmt);
  if (moved == kErrNoData) {
    stmt->currentRow = 0;
    return kErrNoData;
  }
  if (moved != 0) return moved;
  ++stmt->currentRow;
  SetRowsFetched(stmt, 1);
  const ErrorCode rc = DeliverBoundColumns(stmt);
  SetRowStatus(stmt, rc == 0               ? SQL_ROW_SUCCESS
                     : rc == kErrTruncated ? SQL_ROW_SUCCESS_WITH_INFO
                                           : SQL_ROW_ERROR);
  return rc;
}

void StartFetch(StmtRecord* stmt) {
  stmt->storage.timeoutStart = 0;
  stmt->extendedStatusPtr = nullptr;
  stmt->setPosRow = 65535;
  SetRowsFetched(stmt, 0);
  SetRowStatus(stmt, SQL_ROW_NOROW);
}

}  // namespace

ErrorCode DeliverColumn(StmtRecord* stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER data,
                        SQLLEN bufferLength, SQLLEN* lengthPtr, SQLLEN* indicatorPtr,
                        SQLLEN bindOffset) {
  data = Offset(static_cast<char*>(data), bindOffset);
  lengthPtr = Offset(lengthPtr, bindOffset);
  indicatorPtr = Offset(indicatorPtr, bindOffset);
  if (stmt->cursorSource == kCursorClosed) return kErrInvalidCursorState;
  if (stmt->cursorSource != kCursorSelect) return kErrNotSupported;
  const ParseTree& tree = *stmt->parseTree;
  const std::int32_t counter = tree[tree.header().root].select.currentRow;
  if (counter < 0) return kErrInvalidCursorState;

  SlotSource source;
  std::int32_t bookmark = 0;
  if (column == 0) {
    if (stmt->useBookmarks == SQL_UB_OFF) return kErrInvalidColumnId;
    bookmark = static_cast<std::int32_t>(stmt->currentRow);
    source.value = SourceValue{SQL_INTEGER, false, &bookmark, 4};
  } else {
    const NodeIndex item = SelectItemAt(tree, column);
    if (item == kNoNode || tree[item].listItem.expression == kNoNode) return kErrInvalidColumnId;
    ReadSlot(tree, tree[tree[item].listItem.expression], &source);
  }
  if (column != stmt->getDataColumn) {
    stmt->getDataColumn = column;
    stmt->getDataOffset = 0;
  } else if (stmt->getDataOffset == kValueDelivered) {
    // SQLGetData on a column whose value was delivered whole.
    return kErrNoData;
  }

  if (source.value.length == SQL_NULL_DATA) {
    if (!indicatorPtr) return kErrIndicatorRequired;
    *indicatorPtr = SQL_NULL_DATA;
    stmt->getDataOffset = kValueDelivered;
    return 0;
  }
  const IsamSession* session = stmt->conn->session;
  ConvertOptions options;
  options.charset = session && session->charset[0] ? session->charset : nullptr;
  SQLLEN length = 0;
  std::uint32_t offset = stmt->getDataOffset;
  const ErrorCode rc =
      ConvertValue(source.value, &offset, cType, data, bufferLength, &length, options);
  if (rc != 0 && rc != kErrTruncated) return rc;
  stmt->getDataOffset = rc == 0 ? kValueDelivered : offset;
  // The indicator first: when both are one address, the length wins.
  if (indicatorPtr) *indicatorPtr = 0;
  if (lengthPtr) *lengthPtr = length;
  return rc;
}

ErrorCode SQLFetch(StmtRecord* stmt) {
  StartFetch(stmt);
  return FetchNext(stmt);
}

ErrorCode SQLFetchScroll(StmtRecord* stmt, SQLSMALLINT orientation, SQLLEN /*offset*/) {
  StartFetch(stmt);
  if (stmt->cursorSource == kCursorClosed) return kErrInvalidCursorState;
  if (orientation != SQL_FETCH_NEXT) {
    // Scrolling needs the keyset work table, which this build does not make.
    return stmt->cursorType == SQL_CURSOR_FORWARD_ONLY ? kErrFetchTypeRange
                                                       : kErrFeatureNotImplemented;
  }
  return FetchNext(stmt);
}

ErrorCode SQLExtendedFetch(StmtRecord* stmt, SQLUSMALLINT orientation, SQLLEN /*row*/,
                           SQLULEN* rowCount, SQLUSMALLINT* rowStatus) {
  StartFetch(stmt);
  if (rowCount) *rowCount = 0;
  if (rowStatus) *rowStatus = SQL_ROW_NOROW;
  if (stmt->cursorSource == kCursorClosed) return kErrInvalidCursorState;
  if (orientation != SQL_FETCH_NEXT)
    return stmt->cursorType == SQL_CURSOR_FORWARD_ONLY ? kErrFetchTypeRange
                                                       : kErrFeatureNotImplemented;
  const ErrorCode rc = FetchNext(stmt);
  stmt->extendedStatusPtr = rowStatus;
  if (rc == kErrNoData) return rc;
  if (rowCount && (rc == 0 || rc == kErrTruncated)) *rowCount = 1;
  if (rowStatus)
    *rowStatus = rc == 0               ? SQL_ROW_SUCCESS
                 : rc == kErrTruncated ? SQL_ROW_SUCCESS_WITH_INFO
                                       : SQL_ROW_ERROR;
  return rc;
}

ErrorCode SQLGetData(StmtRecord* stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                     SQLLEN bufferLength, SQLLEN* lengthOrIndicator) {
  stmt->storage.timeoutStart = 0;
  if (cType == SQL_ARD_TYPE) {
    cType = SQL_C_DEFAULT;
    for (const DescItem* item = stmt->currentArd->firstRecord; item; item = item->next)
      if (item->number == column) cType = item->cType;
  }
  return DeliverColumn(stmt, column, cType, value, bufferLength, lengthOrIndicator,
                       lengthOrIndicator, 0);
}

}  // namespace rz
