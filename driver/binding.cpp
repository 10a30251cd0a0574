// Binding result columns and parameters: records of the statement's current
// application row and parameter descriptors, newest first.
#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "exec/param_value.h"
#include "resources/sql_types.h"

namespace rz {
namespace {

// The record numbered `number`, created at the head when missing.
DescItem* FindOrCreate(DescRecord* desc, std::uint16_t number) {
  // Linear walk of the singly linked record list. A number appears at most once, because a record
  // is created only when this walk finds none.
  for (DescItem* item = desc->firstRecord; item; item = item->next)
    if (item->number == number) return item;
  // The new record starts value-initialised and is pushed at the head, which keeps the list newest
  // first. Null is returned on allocation failure, and the callers turn that into kErrMemory.
  auto* item = new (std::nothrow) DescItem{};
  if (!item) return nullptr;
  item->number = number;
  item->next = desc->firstRecord;
  desc->firstRecord = item;
  return item;
}

// Digits of the C types whose precision is fixed: 19 for a signed 64-bit integer, since
// 9223372036854775807 has 19 digits, and 20 for an unsigned one. Every other type gets 0.
std::uint16_t PrecisionOf(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_NUMERIC:
      return 15;
    case SQL_C_SBIGINT:
      return 19;
    case SQL_C_UBIGINT:
      return 20;
    default:
      return 0;
  }
}

}  // namespace

ErrorCode SQLBindCol(StmtRecord* stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                     SQLLEN bufferLength, SQLLEN* lengthOrIndicator) {
  // Both bindings are refused while needDataState is set, and the descriptors are left untouched.
  if (stmt->needDataState) return kErrInvalidCursorState;
  DescRecord* ard = stmt->currentArd;
  // A null data pointer unbinds. The pointer-to-link walk unlinks the record without tracking its
  // predecessor. A column that was never bound still returns 0.
  if (!value) {
    // Unbinding one column.
    for (DescItem** link = &ard->firstRecord; *link; link = &(*link)->next) {
      if ((*link)->number != column) continue;
      DescItem* item = *link;
      *link = item->next;
      std::free(item->ownedBuffer);
      delete item;
      break;
    }
    return 0;
  }
  DescItem* item = FindOrCreate(ard, column);
  if (!item) return kErrMemory;
  // The stored type is mapped through MapTypeCode for the statement, while the precision is taken
  // from the caller's unmapped type.
  item->cType = MapTypeCode(stmt, cType);
  item->precision = PrecisionOf(cType);
  item->scale = 0;
  item->dataPtr = value;
  item->bufferLength = bufferLength;
  item->octetLengthPtr = lengthOrIndicator;
  // SQLBindCol has a single length/indicator argument, so both descriptor pointers get the same
  // address.
  item->indicatorPtr = lengthOrIndicator;
  return 0;
}

ErrorCode SQLBindParameter(StmtRecord* stmt, SQLUSMALLINT number, SQLSMALLINT paramType,
                           SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                           SQLPOINTER value, SQLLEN* lengthOrIndicator) {
  if (stmt->needDataState) return kErrInvalidCursorState;
  const SQLSMALLINT resolved = ResolveParamCType(cType, sqlType);
  if (resolved == 0) return kErrNotSupported;
  // An output parameter passes the type check and returns 0 but stores nothing, so any earlier
  // binding with that number stays in place.
  if (paramType == SQL_PARAM_OUTPUT) return 0;
  DescItem* item = FindOrCreate(stmt->currentApd, number);
  if (!item) return kErrMemory;
  item->cType = MapTypeCode(stmt, resolved);
  item->precision = PrecisionOf(resolved);
  item->scale = 0;
  item->dataPtr = value;
  // The column size is what ends up in bufferLength for a parameter.
  item->bufferLength = static_cast<SQLLEN>(columnSize);
  item->octetLengthPtr = lengthOrIndicator;
  item->indicatorPtr = lengthOrIndicator;
  return 0;
}

}  // namespace rz
