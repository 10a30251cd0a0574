// Statements parsed and analysed against real tables: the sample database that
// kvtool generates, plus a small definition file of this test's own (a table
// with a long text column and a two-column key) named as the session's IniFile.
// The tree of the last statement stays for inspection.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "isam/session.h"
#include "isam/statement_context.h"
#include "sql/parse_context.h"
#include "sql/parse_tree.h"

namespace rz::test {

class AnalysisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  /// Parses and analyses a statement (the parse must succeed). The tree is kept.
  ErrorCode Analyze(const std::string& sql);
  /// "0", or the code and the message argument: "1021 NAME".
  std::string Outcome(const std::string& sql);
  /// Analyses and plans a statement; the code of the first stage that fails.
  ErrorCode Plan(const std::string& sql);

  /// The root statement, and the k-th (0-based) select-list expression of a SELECT.
  NodeIndex Root() const;
  NodeIndex SelectItem(NodeIndex select, int k) const;
  /// The WHERE condition of the root statement (SELECT, UPDATE or DELETE).
  NodeIndex Where() const;
  /// A node's type as "class/type/precision/scale".
  std::string TypeText(NodeIndex node) const;
  /// Text at a string-space offset ("" for none).
  std::string Text(StrOffset offset) const;
  const Node& N(NodeIndex i) const { return (*tree)[i]; }

  ParseContext ctx;
  StorageContext storage;
  IsamSession* session = nullptr;
  ParseTree* tree = nullptr;
  /// The data directory of the sample database and the fixture tables.
  static std::string dir;
};

}  // namespace rz::test
