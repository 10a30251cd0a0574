// Exported descriptor functions.
#include "driver/entry.h"
#include "driver/statement.h"

using namespace rz;

extern "C" {

RZ_EXPORT SQLRETURN SQL_API SQLGetDescField(SQLHDESC hdesc, SQLSMALLINT RecNumber,
                                            SQLSMALLINT FieldIdentifier, SQLPOINTER Value,
                                            SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
  return EnterText<DescRecord>(hdesc, [&](DescRecord* desc) {
    return GetDescField(desc, RecNumber, FieldIdentifier, Value, BufferLength, StringLength);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLSetDescField(SQLHDESC hdesc, SQLSMALLINT RecNumber,
                                            SQLSMALLINT FieldIdentifier, SQLPOINTER Value,
                                            SQLINTEGER BufferLength) {
  return Enter<DescRecord>(hdesc, [&](DescRecord* desc) {
    return SetDescField(desc, RecNumber, FieldIdentifier, Value, BufferLength);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLGetDescRec(SQLHDESC hdesc, SQLSMALLINT RecNumber, SQLCHAR* Name,
                                          SQLSMALLINT BufferLength, SQLSMALLINT* StringLength,
                                          SQLSMALLINT* Type, SQLSMALLINT* SubType, SQLLEN* Length,
                                          SQLSMALLINT* Precision, SQLSMALLINT* Scale,
                                          SQLSMALLINT* Nullable) {
  return EnterText<DescRecord>(hdesc, [&](DescRecord* desc) {
    return GetDescRec(desc, RecNumber, reinterpret_cast<char*>(Name), BufferLength, StringLength,
                      Type, SubType, Length, Precision, Scale, Nullable);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLSetDescRec(SQLHDESC hdesc, SQLSMALLINT RecNumber, SQLSMALLINT Type,
                                          SQLSMALLINT SubType, SQLLEN Length, SQLSMALLINT Precision,
                                          SQLSMALLINT Scale, SQLPOINTER Data, SQLLEN* StringLength,
                                          SQLLEN* Indicator) {
  return Enter<DescRecord>(hdesc, [&](DescRecord* desc) {
    return SetDescRec(desc, RecNumber, Type, SubType, Length, Precision, Scale, Data, StringLength,
                      Indicator);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLCopyDesc(SQLHDESC SourceDescHandle, SQLHDESC TargetDescHandle) {
  if (!SourceDescHandle) return SQL_INVALID_HANDLE;
  return Enter<DescRecord>(TargetDescHandle, [&](DescRecord* target) {
    return CopyDesc(static_cast<DescRecord*>(SourceDescHandle), target);
  });
}

}  // extern "C"
