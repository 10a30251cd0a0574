// The driver library exports exactly its interface: every ODBC 2.x and 3.x ANSI
// entry point, ConfigDSN, dlgSetup and LoadByOrdinal, and nothing else. The
// dynamic symbol table is read from the built file.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/unit/driver/driver_library.h"

namespace rz {
namespace {

const std::set<std::string> kExpectedExports = {"SQLAllocConnect",
                                                "SQLAllocEnv",
                                                "SQLAllocHandle",
                                                "SQLAllocStmt",
                                                "SQLBindCol",
                                                "SQLBindParameter",
                                                "SQLBrowseConnect",
                                                "SQLBulkOperations",
                                                "SQLCancel",
                                                "SQLCloseCursor",
                                                "SQLColAttribute",
                                                "SQLColAttributes",
                                                "SQLColumnPrivileges",
                                                "SQLColumns",
                                                "SQLConnect",
                                                "SQLCopyDesc",
                                                "SQLDescribeCol",
                                                "SQLDescribeParam",
                                                "SQLDisconnect",
                                                "SQLDriverConnect",
                                                "SQLEndTran",
                                                "SQLError",
                                                "SQLExecDirect",
                                                "SQLExecute",
                                                "SQLExtendedFetch",
                                                "SQLFetch",
                                                "SQLFetchScroll",
                                                "SQLForeignKeys",
                                                "SQLFreeConnect",
                                                "SQLFreeEnv",
                                                "SQLFreeHandle",
                                                "SQLFreeStmt",
                                                "SQLGetConnectAttr",
                                                "SQLGetConnectOption",
                                                "SQLGetCursorName",
                                                "SQLGetData",
                                                "SQLGetDescField",
                                                "SQLGetDescRec",
                                                "SQLGetDiagField",
                                                "SQLGetDiagRec",
                                                "SQLGetEnvAttr",
                                                "SQLGetFunctions",
                                                "SQLGetInfo",
                                                "SQLGetStmtAttr",
                                                "SQLGetStmtOption",
                                                "SQLGetTypeInfo",
                                                "SQLMoreResults",
                                                "SQLNativeSql",
                                                "SQLNumParams",
                                                "SQLNumResultCols",
                                                "SQLParamData",
                                                "SQLParamOptions",
                                                "SQLPrepare",
                                                "SQLPrimaryKeys",
                                                "SQLProcedureColumns",
                                                "SQLProcedures",
                                                "SQLPutData",
                                                "SQLRowCount",
                                                "SQLSetConnectAttr",
                                                "SQLSetConnectOption",
                                                "SQLSetCursorName",
                                                "SQLSetDescField",
                                                "SQLSetDescRec",
                                                "SQLSetEnvAttr",
                                                "SQLSetPos",
                                                "SQLSetScrollOptions",
                                                "SQLSetStmtAttr",
                                                "SQLSetStmtOption",
                                                "SQLSpecialColumns",
                                                "SQLStatistics",
                                                "SQLTablePrivileges",
                                                "SQLTables",
                                                "SQLTransact",
                                                "ConfigDSN",
                                                "dlgSetup",
                                                "LoadByOrdinal"};

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return names;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    char address[64], type[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(Exports, DynamicSymbolTableIsExactlyTheInterface) {
  const auto exported = DefinedDynamicSymbols(std::string(RZ_BINARY_DIR) + "/driver/librizediv.so");
  ASSERT_FALSE(exported.empty()) << "nm found no dynamic symbols";
  for (const auto& name : kExpectedExports) EXPECT_TRUE(exported.count(name)) << "missing " << name;
  for (const auto& name : exported)
    EXPECT_TRUE(kExpectedExports.count(name)) << "exported but not an interface name: " << name;
}

TEST(Exports, EveryEntryPointResolvesAfterDlopen) {
  test::DriverLibrary lib;
  for (const auto& name : kExpectedExports) EXPECT_NE(lib.Symbol(name.c_str()), nullptr) << name;
}

}  // namespace
}  // namespace rz
