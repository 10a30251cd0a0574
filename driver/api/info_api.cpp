// Exported driver-information functions.
#include "driver/entry.h"
#include "driver/info.h"

using namespace rz;

extern "C" {

RZ_EXPORT SQLRETURN SQL_API SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT fInfoType,
                                       SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax,
                                       SQLSMALLINT* pcbInfoValue) {
  // SQLGetInfo goes through EnterText, because its answers may be strings. SQLGetFunctions below
  // uses Enter.
  return EnterText<ConnRecord>(hdbc, [&](ConnRecord* conn) {
    return rz::SQLGetInfo(conn, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue);
  });
}

RZ_EXPORT SQLRETURN SQL_API SQLGetFunctions(SQLHDBC hdbc, SQLUSMALLINT fFunction,
                                            SQLUSMALLINT* pfExists) {
  // fFunction and pfExists reach rz::SQLGetFunctions unchecked.
  return Enter<ConnRecord>(
      hdbc, [&](ConnRecord* conn) { return rz::SQLGetFunctions(conn, fFunction, pfExists); });
}

}  // extern "C"
