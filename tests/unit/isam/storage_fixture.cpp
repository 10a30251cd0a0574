// Session and table helpers for tests over real keyed files.
#include "tests/unit/isam/storage_fixture.h"

#include <cstdlib>
#include <cstring>

#include "isam/bookmarks.h"
#include "platform/text.h"

namespace rz::test {

// Implements StorageFixture. OpenSession copies the directory and ini path into settings and opens
// the session; Open keeps each opened table so that TearDown can close it; Scan starts a scan and
// reads every row as text through ISAMGetData. TearDown closes the tables first, then releases
// bookmarks, then closes the session. RunKvtool runs the tool through the shell with its output
// discarded and returns the exit status, or -1 when the tool did not exit normally.
int RunKvtool(const std::string& arguments) {
  const std::string command = std::string(KVTOOL_PATH) + " " + arguments + " > /dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StorageFixture::TearDown() {
  for (TableRecord* t : tables) ISAMCloseTable(t);
  tables.clear();
  stmt.ReleaseBookmarks();
  if (conn.session) ISAMClose(conn.session);
  conn.session = nullptr;
}

void StorageFixture::OpenSession(const std::string& directory, const std::string& iniFile) {
  CopyText(settings.directory, sizeof settings.directory, directory.c_str());
  CopyText(settings.iniFile, sizeof settings.iniFile, iniFile.c_str());
  char message[kErrorTextSize] = {};
  ASSERT_EQ(ISAMOpen(settings, conn.accessMode, &conn.session, message), 0) << message;
}

TableRecord* StorageFixture::Open(const char* name) {
  TableRecord* table = nullptr;
  const ErrorCode rc = ISAMOpenTable(&stmt, conn.session, name, 0, &table);
  EXPECT_EQ(rc, 0) << name;
  if (table) tables.push_back(table);
  return table;
}

Row StorageFixture::CurrentRow(TableRecord* table) {
  Row row;
  for (int c = 0; c < static_cast<int>(table->columns.size()); ++c) {
    // Each value is read into 512 bytes, and SQL_NULL_DATA becomes "\N" in the row.
    char text[512] = {};
    SQLLEN length = 0;
    const ErrorCode rc = ISAMGetData(table, c, SQL_C_CHAR, text, sizeof text, &length);
    EXPECT_EQ(rc, 0) << table->name << " column " << table->columns[c].name;
    row.push_back(length == SQL_NULL_DATA ? "\\N" : std::string(text));
  }
  return row;
}

std::vector<Row> StorageFixture::ReadAll(TableRecord* table) {
  std::vector<Row> rows;
  ErrorCode rc;
  while ((rc = ISAMNextRecord(table)) == 0) rows.push_back(CurrentRow(table));
  // The loop ends on any nonzero code, and only 1, the end of the records, passes this check.
  EXPECT_EQ(rc, 1) << table->name;
  return rows;
}

std::vector<Row> StorageFixture::Scan(TableRecord* table) {
  EXPECT_EQ(ISAMStartScan(table), 0);
  return ReadAll(table);
}

}  // namespace rz::test
