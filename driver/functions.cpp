// SQLGetFunctions: which entry points the driver offers. The Driver Manager
// disables every function reported absent, so a function is reported present
// only when it is one the driver offers and its implementation is built.
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "driver/info.h"

namespace rz {
namespace {

// Functions with a working implementation in this driver.
constexpr int kBuilt[] = {
    SQL_API_SQLALLOCCONNECT,     SQL_API_SQLALLOCENV,
    SQL_API_SQLALLOCSTMT,        SQL_API_SQLCONNECT,
    SQL_API_SQLDISCONNECT,       SQL_API_SQLERROR,
    SQL_API_SQLFREECONNECT,      SQL_API_SQLFREEENV,
    SQL_API_SQLFREESTMT,         SQL_API_SQLDRIVERCONNECT,
    SQL_API_SQLGETFUNCTIONS,     SQL_API_SQLGETINFO,
    SQL_API_SQLALLOCHANDLE,      SQL_API_SQLFREEHANDLE,
    SQL_API_SQLGETDIAGFIELD,     SQL_API_SQLGETDIAGREC,
    SQL_API_SQLSETENVATTR,       SQL_API_SQLGETENVATTR,
    SQL_API_SQLPREPARE,          SQL_API_SQLEXECUTE,
    SQL_API_SQLEXECDIRECT,       SQL_API_SQLPARAMDATA,
    SQL_API_SQLPUTDATA,          SQL_API_SQLCANCEL,
    SQL_API_SQLCLOSECURSOR,      SQL_API_SQLMORERESULTS,
    SQL_API_SQLROWCOUNT,         SQL_API_SQLNUMPARAMS,
    SQL_API_SQLDESCRIBEPARAM,    SQL_API_SQLNATIVESQL,
    SQL_API_SQLSETCURSORNAME,    SQL_API_SQLGETCURSORNAME,
    SQL_API_SQLNUMRESULTCOLS,    SQL_API_SQLDESCRIBECOL,
    SQL_API_SQLBINDCOL,          SQL_API_SQLBINDPARAMETER,
    SQL_API_SQLCOLATTRIBUTE,     SQL_API_SQLFETCH,
    SQL_API_SQLFETCHSCROLL,      SQL_API_SQLEXTENDEDFETCH,
    SQL_API_SQLGETDATA,          SQL_API_SQLGETDESCFIELD,
    SQL_API_SQLSETDESCFIELD,     SQL_API_SQLGETDESCREC,
    SQL_API_SQLSETDESCREC,       SQL_API_SQLCOPYDESC,
    SQL_API_SQLSETCONNECTATTR,   SQL_API_SQLGETCONNECTATTR,
    SQL_API_SQLSETCONNECTOPTION, SQL_API_SQLGETCONNECTOPTION,
    SQL_API_SQLSETSTMTATTR,      SQL_API_SQLGETSTMTATTR,
    SQL_API_SQLSETSTMTOPTION,    SQL_API_SQLGETSTMTOPTION,
    SQL_API_SQLSETSCROLLOPTIONS, SQL_API_SQLPARAMOPTIONS,
    SQL_API_SQLTRANSACT,         SQL_API_SQLENDTRAN,
};

// The driver's interface: ODBC 2.x functions 1-21, 23, 24, 40-54, 58-65, 68,
// 69 and 72; ODBC 3.x functions 1001, 1003-1012, 1014 and 1016-1021.
bool InInterface(int f) {
  return (f >= 1 && f <= 21) || f == 23 || f == 24 || (f >= 40 && f <= 54) ||
         (f >= 58 && f <= 65) || f == 68 || f == 69 || f == 72 || f == 1001 ||
         (f >= 1003 && f <= 1012) || f == 1014 || (f >= 1016 && f <= 1021);
}

}  // namespace

bool FunctionPresent(int function) {
  return InInterface(function) &&
         std::find(std::begin(kBuilt), std::end(kBuilt), function) != std::end(kBuilt);
}

ErrorCode SQLGetFunctions(ConnRecord* /*conn*/, SQLUSMALLINT function, SQLUSMALLINT* supported) {
  if (!supported) return 0;
  if (function == SQL_API_ALL_FUNCTIONS) {
    for (int n = 0; n < 100; ++n) supported[n] = (n > 0 && FunctionPresent(n)) ? SQL_TRUE : 0;
  } else if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
    std::memset(supported, 0, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * sizeof(SQLUSMALLINT));
    for (int n = 1; n < 4000; ++n)
      if (n != SQL_API_ODBC3_ALL_FUNCTIONS && FunctionPresent(n))
        supported[n >> 4] |= static_cast<SQLUSMALLINT>(1u << (n & 15));
  } else {
    *supported = FunctionPresent(function) ? SQL_TRUE : SQL_FALSE;
  }
  return 0;
}

}  // namespace rz
