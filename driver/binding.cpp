// Binding result columns and parameters: records of the statement's current
// application row and parameter descriptors, newest first.
#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "resources/sql_types.h"

namespace rz {
namespace {

// The record numbered `number`, created at the head when missing.
DescItem* FindOrCreate(DescRecord* desc, std::uint16_t number) {
  for (DescItem* item = desc->firstRecord; item; item = item->next)
    if (item->number == number) return item;
  auto* item = new (std::nothrow) DescItem{};
  if (!item) return nullptr;
  item->number = number;
  item->next = desc->firstRecord;
  desc->firstRecord = item;
  return item;
}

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

// Signed or unsigned by the data type table's entry of the SQL type (signed
// when the table has none).
bool UnsignedType(SQLSMALLINT sqlType) {
  const SqlTypeInfo* type = FindSqlType(sqlType);
  return type && type->unsignedAttribute == 1;
}

// The C type a parameter binding stands for: SQL_C_DEFAULT by the SQL type, and
// the plain integer types by signedness. 0 when the SQL type has no default.
SQLSMALLINT ResolveParamCType(SQLSMALLINT cType, SQLSMALLINT sqlType) {
  switch (cType) {
    case SQL_C_TINYINT:
      return UnsignedType(SQL_TINYINT) ? SQL_C_UTINYINT : SQL_C_STINYINT;
    case SQL_C_SHORT:
      return UnsignedType(SQL_SMALLINT) ? SQL_C_USHORT : SQL_C_SSHORT;
    case SQL_C_LONG:
      return UnsignedType(SQL_INTEGER) ? SQL_C_ULONG : SQL_C_SLONG;
    case SQL_C_DEFAULT:
      break;
    default:
      return cType;
  }
  switch (sqlType) {
    case SQL_BIT:
      return SQL_C_BIT;
    case SQL_TINYINT:
      return UnsignedType(SQL_TINYINT) ? SQL_C_UTINYINT : SQL_C_STINYINT;
    case SQL_BIGINT:
    case SQL_LONGVARCHAR:
    case SQL_CHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_VARCHAR:
      return SQL_C_CHAR;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SQL_C_BINARY;
    case SQL_INTEGER:
      return UnsignedType(SQL_INTEGER) ? SQL_C_ULONG : SQL_C_SLONG;
    case SQL_SMALLINT:
      return UnsignedType(SQL_SMALLINT) ? SQL_C_USHORT : SQL_C_SSHORT;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return SQL_C_DOUBLE;
    case SQL_REAL:
      return SQL_C_FLOAT;
    case SQL_DATE:
    case SQL_TYPE_DATE:
      return SQL_C_DATE;
    case SQL_TIME:
    case SQL_TYPE_TIME:
      return SQL_C_TIME;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
      return SQL_C_TIMESTAMP;
    default:
      return 0;
  }
}

}  // namespace

ErrorCode SQLBindCol(StmtRecord* stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                     SQLLEN bufferLength, SQLLEN* lengthOrIndicator) {
  if (stmt->needDataState) return kErrInvalidCursorState;
  DescRecord* ard = stmt->currentArd;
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
  item->cType = MapTypeCode(stmt, cType);
  item->precision = PrecisionOf(cType);
  item->scale = 0;
  item->dataPtr = value;
  item->bufferLength = bufferLength;
  item->octetLengthPtr = lengthOrIndicator;
  item->indicatorPtr = lengthOrIndicator;
  return 0;
}

ErrorCode SQLBindParameter(StmtRecord* stmt, SQLUSMALLINT number, SQLSMALLINT paramType,
                           SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                           SQLPOINTER value, SQLLEN* lengthOrIndicator) {
  if (stmt->needDataState) return kErrInvalidCursorState;
  const SQLSMALLINT resolved = ResolveParamCType(cType, sqlType);
  if (resolved == 0) return kErrNotSupported;
  if (paramType == SQL_PARAM_OUTPUT) return 0;
  DescItem* item = FindOrCreate(stmt->currentApd, number);
  if (!item) return kErrMemory;
  item->cType = MapTypeCode(stmt, resolved);
  item->precision = PrecisionOf(resolved);
  item->scale = 0;
  item->dataPtr = value;
  item->bufferLength = static_cast<SQLLEN>(columnSize);
  item->octetLengthPtr = lengthOrIndicator;
  item->indicatorPtr = lengthOrIndicator;
  return 0;
}

}  // namespace rz
