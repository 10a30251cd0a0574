// Exported descriptor functions.
#include "driver/entry.h"
#include "driver/statement.h"

using namespace rz;

extern "C" {

// The two getters go through EnterText, and the two setters through Enter. Each passes its
// arguments unchanged to the descriptor function of the same name.
RZ_EXPORT SQLRETURN SQL_API SQLGetDescField(SQLHDESC hdesc, SQLSMALLINT recNumber,
                                            SQLSMALLINT fieldIdentifier, SQLPOINTER value,
                                            SQLINTEGER bufferLength, SQLINTEGER* stringLength) {
  return EnterText<DescRecord>(hdesc, [&](DescRecord* desc) {
    return GetDescField(desc, recNumber, fieldIdentifier, value, bufferLength, stringLength);
  });
}

// bufferLength is passed on as given, so SetDescField reads it together with the field identifier.
RZ_EXPORT SQLRETURN SQL_API SQLSetDescField(SQLHDESC hdesc, SQLSMALLINT recNumber,
                                            SQLSMALLINT fieldIdentifier, SQLPOINTER value,
                                            SQLINTEGER bufferLength) {
  return Enter<DescRecord>(hdesc, [&](DescRecord* desc) {
    return SetDescField(desc, recNumber, fieldIdentifier, value, bufferLength);
  });
}

// name is cast from SQLCHAR to char. Every output pointer reaches GetDescRec unchecked, so any of
// them may be null.
RZ_EXPORT SQLRETURN SQL_API SQLGetDescRec(SQLHDESC hdesc, SQLSMALLINT recNumber, SQLCHAR* name,
                                          SQLSMALLINT bufferLength, SQLSMALLINT* stringLength,
                                          SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length,
                                          SQLSMALLINT* precision, SQLSMALLINT* scale,
                                          SQLSMALLINT* nullable) {
  return EnterText<DescRecord>(hdesc, [&](DescRecord* desc) {
    return GetDescRec(desc, recNumber, reinterpret_cast<char*>(name), bufferLength, stringLength,
                      type, subType, length, precision, scale, nullable);
  });
}

// data, stringLength and indicator are passed on as pointers. This entry reads none of them.
RZ_EXPORT SQLRETURN SQL_API SQLSetDescRec(SQLHDESC hdesc, SQLSMALLINT recNumber, SQLSMALLINT type,
                                          SQLSMALLINT subType, SQLLEN length, SQLSMALLINT precision,
                                          SQLSMALLINT scale, SQLPOINTER data, SQLLEN* stringLength,
                                          SQLLEN* indicator) {
  return Enter<DescRecord>(hdesc, [&](DescRecord* desc) {
    return SetDescRec(desc, recNumber, type, subType, length, precision, scale, data, stringLength,
                      indicator);
  });
}

// Only the target handle goes through Enter. The source is checked here only for null, then cast
// straight to DescRecord*.
RZ_EXPORT SQLRETURN SQL_API SQLCopyDesc(SQLHDESC sourceDescHandle, SQLHDESC targetDescHandle) {
  // A null source answers SQL_INVALID_HANDLE at once, before the target handle is looked at.
  if (!sourceDescHandle) return SQL_INVALID_HANDLE;
  // The ErrorCode from CopyDesc comes back through the target's Enter wrapper.
  return Enter<DescRecord>(targetDescHandle, [&](DescRecord* target) {
    return CopyDesc(static_cast<DescRecord*>(sourceDescHandle), target);
  });
}

}  // extern "C"
