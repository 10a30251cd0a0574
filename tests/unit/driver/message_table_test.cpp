// Every line of the message table, checked against messages.tsv beside this
// test: for each code, the ODBC 2.x and 3.x states and the text an application
// reads. Storage-layer codes are read through the line loaded at posting;
// "%s" messages are read with an argument in place.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/diag_read.h"
#include "driver/diagnostics.h"
#include "driver/handles.h"

namespace rz {
namespace {

struct ExpectedLine {
  int code;
  std::string state2, state3, text;
};

std::vector<ExpectedLine> ReadExpected() {
  std::vector<ExpectedLine> lines;
  std::ifstream in(std::string(RZ_SOURCE_DIR) + "/tests/unit/driver/messages.tsv");
  std::string row;
  while (std::getline(in, row)) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream fields(row);
    ExpectedLine line;
    std::string code;
    std::getline(fields, code, '\t');
    std::getline(fields, line.state2, '\t');
    std::getline(fields, line.state3, '\t');
    std::getline(fields, line.text);
    line.code = std::stoi(code);
    for (std::size_t at; (at = line.text.find("\\r\\n")) != std::string::npos;)
      line.text.replace(at, 4, "\r\n");
    lines.push_back(line);
  }
  return lines;
}

std::string Read(StmtRecord* stmt, std::string* state) {
  SQLCHAR sqlState[6] = {}, text[600] = {};
  EXPECT_EQ(
      rz::SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, sqlState, nullptr, text, sizeof text, nullptr),
      SQL_SUCCESS);
  *state = reinterpret_cast<char*>(sqlState);
  return reinterpret_cast<char*>(text);
}

TEST(MessageTable, EveryLineReadsAsListed) {
  const auto expected = ReadExpected();
  ASSERT_EQ(expected.size(), 162u);
  EnvRecord env2, env3;
  env3.odbcVersion = 3;
  ConnRecord conn2, conn3;
  conn2.env = &env2;
  conn3.env = &env3;
  StmtRecord stmt2, stmt3;
  stmt2.conn = &conn2;
  stmt3.conn = &conn3;

  for (const auto& line : expected) {
    std::string text = line.text;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "%s") == 0)
      text.replace(text.size() - 2, 2, "ARG");
    for (StmtRecord* stmt : {&stmt2, &stmt3}) {
      std::strcpy(stmt->errorArg, "ARG");
      if (line.code <= kLastStorageCode)
        LoadMessageLine(static_cast<std::uint16_t>(line.code), stmt->errorText);
      stmt->errorCode = static_cast<std::uint16_t>(line.code);
      std::string state;
      EXPECT_EQ(Read(stmt, &state), text) << "code " << line.code;
      EXPECT_EQ(state, stmt == &stmt2 ? line.state2 : line.state3) << "code " << line.code;
    }
  }
  EXPECT_STREQ(MessageLine(0), "00000 00000");
  EXPECT_EQ(MessageLine(23), nullptr);
  EXPECT_EQ(MessageLine(1091), nullptr);
}

}  // namespace
}  // namespace rz
