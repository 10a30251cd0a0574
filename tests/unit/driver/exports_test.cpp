// The driver library exports exactly its interface, as driver/exports.map lists
// it: every ODBC 2.x and 3.x ANSI entry point, ConfigDSN, dlgSetup and
// LoadByOrdinal. Every listed name is defined in the built file and nothing else
// is exported; the dynamic symbol table is read from the built file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "tests/unit/driver/driver_library.h"

namespace rz {
namespace {

// The names of the version script's global section, one "name;" a line.
std::set<std::string> ScriptExports() {
  std::set<std::string> names;
  std::ifstream in(std::string(RZ_SOURCE_DIR) + "/driver/exports.map");
  std::string line;
  bool global = false;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    if (line.rfind("global:", 0) == 0) {
      global = true;
    } else if (line.rfind("local:", 0) == 0) {
      global = false;
    } else if (global && line.back() == ';') {
      names.insert(line.substr(0, line.size() - 1));
    }
  }
  return names;
}

const std::set<std::string> kExpectedExports = ScriptExports();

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

TEST(Exports, TheScriptNamesTheWholeInterface) {
  // Every ODBC function the Driver Manager may call, and the setup exports.
  EXPECT_EQ(kExpectedExports.size(), 76u);
  for (const char* name : {"SQLAllocHandle", "SQLBulkOperations", "SQLTransact", "ConfigDSN",
                           "dlgSetup", "LoadByOrdinal"})
    EXPECT_TRUE(kExpectedExports.count(name)) << name;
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
