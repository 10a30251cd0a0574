// A storage-layer session on keyed files made by kvtool, for tests that read
// real files through the keyed-file library: the session, opened tables, and
// rows read back as text through ISAMGetData.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/data_source_settings.h"
#include "isam/record_access.h"
#include "isam/record_layout.h"
#include "isam/session.h"
#include "isam/statement_context.h"
#include "isam/table_record.h"
#include "tests/unit/isam/session_holder.h"
#include "tests/unit/scratch.h"

namespace rz::test {

/// Runs kvtool with arguments; returns its exit status.
int RunKvtool(const std::string& arguments);

/// One row as text: each column's ISAMGetData text, "\N" for NULL.
using Row = std::vector<std::string>;

class StorageFixture : public ::testing::Test {
 protected:
  void TearDown() override;

  /// Opens the session on a data directory (and a definition file, if given).
  void OpenSession(const std::string& directory, const std::string& iniFile = "");
  /// Opens a table; fails the test when it does not open.
  TableRecord* Open(const char* name);
  /// The current record's values.
  Row CurrentRow(TableRecord* table);
  /// Every row of a started scan.
  std::vector<Row> ReadAll(TableRecord* table);
  /// A whole scan (start, read all).
  std::vector<Row> Scan(TableRecord* table);

  DataSourceSettings settings;
  SessionHolder conn;
  StorageContext stmt;
  std::vector<TableRecord*> tables;
};

}  // namespace rz::test
