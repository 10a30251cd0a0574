// Opening tables against the stand-in library: the path search through the
// prefix list and the base directory, errors that stop it, saved passwords, the
// key layout, the dictionary columns and their ODBC types.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/data_source_settings.h"
#include "isam/column_types.h"
#include "isam/saved_passwords.h"
#include "isam/table_record.h"
#include "tests/unit/isam/kvlio_standin.h"
#include "tests/unit/isam/session_holder.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

using test::Column;
using test::KeyedFile;
using test::Library;
using test::Seg;

// Tests ISAMOpenTable against the library state in Library(). SetUp declares an ORDERS table with
// two columns stored in /data/orders.kv under two keys. Open opens the session once, closes any
// previous table and opens the named one without a statement context, so a test can reopen many
// times on one session. Between opens, tests change the library's files, open errors and column
// lists, then check the error codes, the attempts recorded in Library().opens and the resulting
// table definition. The ColumnTypes test calls MapColumnType directly.
class TableOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Library() = test::StandIn{};
    std::strcpy(settings.directory, "/data");
    std::strcpy(settings.userId, "clerk");
    Library().tables = {test::TableEntry("ORDERS", "orders.kv")};
    Library().columns["ORDERS"] = {Column("ORDERNO", 'S', 0, 8, 0, 1, 0),
                                   Column("CUSTNO", 'S', 0, 6, 0, 2, 0)};
    // The first key has no name and the second is named "#x"; the first test expects them to be
    // renamed KEY0 and KEY1.
    Library().files["/data/orders.kv"] =
        KeyedFile(1, kKvFileKeyInData, {{"", {{1, 0, 8}}}, {"#x", {{2, 0, 6}}}});
  }
  void TearDown() override {
    if (table) ISAMCloseTable(table);
    if (conn.session) ISAMClose(conn.session);
  }
  ErrorCode Open(const char* name = "ORDERS") {
    if (!conn.session) {
      EXPECT_EQ(ISAMOpen(settings, conn.accessMode, &conn.session, message), 0) << message;
    }
    if (table) ISAMCloseTable(table);
    table = nullptr;
    // A null statement context is enough for these opens.
    return ISAMOpenTable(nullptr, conn.session, name, 0, &table);
  }

  DataSourceSettings settings;
  test::SessionHolder conn;
  char message[kErrorTextSize] = {};
  TableRecord* table = nullptr;
};

TEST_F(TableOpenTest, OpensFromTheBaseDirectoryWithItsKeys) {
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(table->columns.size(), 2u);
  EXPECT_EQ(table->columns[0].name, "ORDERNO");
  EXPECT_EQ(table->columns[0].keyLevel, 4);
  EXPECT_EQ(table->columns[0].primaryKeySeq, 1);
  EXPECT_EQ(table->columns[1].keyLevel, 2);  // a key that allows duplicates
  EXPECT_EQ(table->columns[1].primaryKeySeq, 0);
  const KeyInfo* info = table->def->keyInfo;
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->keys->name, "KEY0");        // no name
  EXPECT_EQ(info->keys->next->name, "KEY1");  // a name beginning "#"
  EXPECT_EQ(info->keys->unique, 1);
  EXPECT_EQ(info->keys->next->unique, 0);
  EXPECT_EQ(info->maxKeyLength, 8);
  EXPECT_EQ(table->keyBufferSize, 14);  // the record length beats the longest key
  // Open attempts are recorded as path|password|last field, with the password empty here.
  EXPECT_EQ(Library().opens.back(), "/data/orders.kv||0");
  EXPECT_EQ(Library().dictionaries.back(), "");  // the directory's own dictionary
}

TEST_F(TableOpenTest, PrefixesAreTriedInOrder) {
  std::strcpy(settings.prefix, "/p1; /p2");
  Library().files["/p2/orders.kv"] = Library().files["/data/orders.kv"];
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Library().opens.size(), 2u);
  // The first prefix misses and the second opens the file, so the base directory is never tried.
  EXPECT_EQ(Library().opens[0].substr(0, 14), "/p1/orders.kv|");
  EXPECT_EQ(Library().opens[1].substr(0, 14), "/p2/orders.kv|");
}

TEST_F(TableOpenTest, BusyOrUnsupportedStopsTheSearch) {
  std::strcpy(settings.prefix, "/p1,/p2");
  Library().files["/p2/orders.kv"] = Library().files["/data/orders.kv"];
  Library().openErrors["/p1/orders.kv"] = kKvErrBusy;
  // A busy file in the first prefix stops the search with 123 before /p2 is tried, and an
  // unsupported file stops it with 146.
  EXPECT_EQ(Open(), 123);
  EXPECT_EQ(Library().opens.size(), 1u);
  EXPECT_EQ(table, nullptr);
  Library().openErrors["/p1/orders.kv"] = kKvErrNotSupported;
  EXPECT_EQ(Open(), 146);
}

TEST_F(TableOpenTest, NothingOpensGivesTheLastLibraryError) {
  Library().files.clear();
  Library().openError = kKvErrNoFile;
  EXPECT_EQ(Open(), 133);
  // /data/orders.kv, then the path as given.
  EXPECT_EQ(Library().opens.size(), 2u);
  EXPECT_EQ(conn.session->lastError, 133);
}

// A file that is there but does not open (damaged, no permission) ends the search:
// the same name further on is another database's table.
TEST_F(TableOpenTest, AFileThatFailsToOpenEndsTheSearch) {
  std::strcpy(settings.prefix, "/p1,/p2");
  Library().files["/p2/orders.kv"] = Library().files["/data/orders.kv"];
  for (const int error : {kKvErrCannotOpen, kKvErrHeader, kKvErrBusy}) {
    Library().opens.clear();
    Library().openErrors["/p1/orders.kv"] = error;
    // The returned code is LibraryMessage of the library error, and each of these errors stops
    // after one attempt.
    EXPECT_EQ(Open(), LibraryMessage(error));
    EXPECT_EQ(Library().opens.size(), 1u);
    EXPECT_EQ(table, nullptr);
  }
}

TEST_F(TableOpenTest, UnknownAndReservedTables) {
  // An unknown table and "msysconf" both give 12. "sql" opens as a one-column pseudo table without
  // any file access.
  EXPECT_EQ(Open("NOPE"), 12);
  EXPECT_EQ(Open("msysconf"), 12);
  ASSERT_EQ(Open("sql"), 0);
  EXPECT_TRUE(table->pseudo);
  EXPECT_EQ(table->columns.size(), 1u);
  EXPECT_TRUE(Library().opens.empty());
}

TEST_F(TableOpenTest, SavedPasswordOpensAProtectedFile) {
  const std::string dir = test::ScratchDir("passwords");
  ASSERT_FALSE(dir.empty());
  // Points the saved-password store at the scratch directory, so the first open fails with 131 and
  // succeeds after SavePassword.
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  Library().files["/data/orders.kv"].password = "s3cret";
  EXPECT_EQ(Open(), 131);  // no saved password: the open fails
  ASSERT_TRUE(SavePassword("/data/orders.kv", "s3cret"));
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Library().opens.back(), "/data/orders.kv|s3cret|0");
  unsetenv("XDG_CONFIG_HOME");
  test::RemoveScratchDir(dir);
}

TEST_F(TableOpenTest, ColumnDefinitionsAreChecked) {
  Library().columns["ORDERS"].push_back(Column("BAD", 'S', 0, 0, 0, 3, 0));
  // A column of length 0 gives 1089. Once it is fixed, a column count of 0 in the already loaded
  // definition gives 15, and no columns at all give 8.
  EXPECT_EQ(Open(), 1089);
  Library().columns["ORDERS"].back() = Column("QTY", 'N', 'I', 4, 2, 3, 0);
  conn.session->tableDefs->columnCount = 0;
  EXPECT_EQ(Open(), 15);
  Library().columns["ORDERS"].clear();
  EXPECT_EQ(Open(), 8);
}

TEST_F(TableOpenTest, ExternalKeyAndSharedStorage) {
  // ORDERNO lives in its own key file, and BYCUST has a second segment marked true, which the test
  // expects to be descending.
  Library().files["/data/orders.kv"] =
      KeyedFile(2, 0, {{"ORDERNO", {{255, 0, 8}}}, {"BYCUST", {{1, 0, 6}, {2, 0, 4, true}}}}, '|',
                {0, kKvSegUnique, kKvSegUnique});
  Library().columns["ORDERS"] = {
      Column("ORDERNO", 'S', 0, 8, 0, 0, 0), Column("CUSTNO", 'S', 0, 6, 0, 1, 0),
      Column("DUE", 'D', 0, 4, 0, 2, 0, "DATE-BCD"), Column("CUSTNO", 'S', 0, 6, 0, 1, 0)};
  ASSERT_EQ(Open(), 0);
  const TableDef* def = table->def;
  EXPECT_EQ(def->primaryKeyLength, 8);
  EXPECT_EQ(def->externalKeyFile, 1);
  EXPECT_EQ(def->columns->keyPosition, "1:1:A");  // inside the external key
  EXPECT_EQ(def->sharedColumns, 1);
  // The record length is 8 + 6 + 4 = 18, because the second CUSTNO shares storage and is not
  // counted again.
  EXPECT_EQ(def->recordLength, 18);  // the shared column counts once
  const SegmentDesc* desc = def->keyInfo->keys->next->firstSegment->next;
  EXPECT_EQ(desc->length, 4);
  EXPECT_EQ(desc->flags & kSegmentDescending, kSegmentDescending);
  EXPECT_EQ(table->columns[0].keyLevel, 4);
  EXPECT_EQ(table->columns[1].keyLevel, 3);  // a unique alternate key
  EXPECT_EQ(table->columns[2].keyLevel, 3);
  EXPECT_EQ(table->columns[2].sqlType, SQL_DATE);
}

TEST(ColumnTypes, MappingTable) {
  // Worked cases: 'N' 'F' of length 9 with 2 decimals maps to DECIMAL size 8; with 0 decimals and
  // enforceDouble it maps to DOUBLE. 'S' of length 300 becomes LONGVARCHAR, and 'S' with field 0
  // becomes VARCHAR.
  const struct {
    KvColumnEntry entry;
    bool enforceDouble;
    std::int16_t sqlType;
    std::int32_t size;
    std::int16_t decimals;
  } cases[] = {
      {Column("D", 'D', 0, 8, 0, 1, 0), false, SQL_DATE, 10, 0},
      {Column("L", 'L', 0, 1, 0, 1, 0), false, SQL_BIT, 1, 0},
      {Column("N", 'N', 'F', 9, 2, 1, 0), false, SQL_DECIMAL, 8, 2},
      {Column("N", 'N', 'F', 9, 0, 1, 0), true, SQL_DOUBLE, 9, 0},
      {Column("NB", 'N', 'B', 4, 0, 1, 0), false, SQL_DECIMAL, 12, 0},
      {Column("B", 'B', 0, 4, 0, 1, 0), false, SQL_DECIMAL, 11, 0},
      {Column("B", 'B', 0, 2, 2, 1, 0), false, SQL_DECIMAL, 7, 2},
      {Column("U", 'U', 0, 8, 0, 1, 0), false, SQL_DECIMAL, 19, 0},
      {Column("P", 'P', 0, 3, 0, 1, 0), false, SQL_CHAR, 12, 0},
      {Column("R", 'R', 0, 2, 0, 1, 0), false, SQL_CHAR, 4, 0},
      {Column("S", 'S', 0, 300, 0, 1, 0), false, SQL_LONGVARCHAR, 300, 0},
      {Column("S", 'S', 'D', 20, 0, 1, 0), false, SQL_VARCHAR, 20, 0},
      {Column("S", 'S', 'F', 20, 0, 0, 0), false, SQL_VARCHAR, 20, 0},
      {Column("S", 'S', 'F', 20, 0, 1, 0), false, SQL_CHAR, 20, 0},
  };
  for (const auto& c : cases) {
    ColumnDef def;
    def.type = c.entry.type;
    def.subtype = c.entry.subtype;
    def.length = c.entry.length;
    def.decimals = c.entry.decimals;
    def.field = c.entry.field;
    const ColumnType t = MapColumnType(def, c.enforceDouble);
    EXPECT_EQ(t.sqlType, c.sqlType) << c.entry.name << c.entry.subtype << c.entry.length;
    EXPECT_EQ(t.columnSize, c.size) << c.entry.name << c.entry.subtype << c.entry.length;
    EXPECT_EQ(t.decimals, c.decimals) << c.entry.name;
  }
  ColumnDef masked;
  masked.type = 'S';
  masked.length = 10;
  masked.mask = "(999) 999-9999";
  // The mask's 14 characters replace the column length of 10, and the date format "YEAR-AA" gives
  // a size of 4.
  EXPECT_EQ(MapColumnType(masked, false).columnSize, 14);
  masked.mask.clear();
  masked.dateFormat = "YEAR-AA";
  EXPECT_EQ(MapColumnType(masked, false).columnSize, 4);
}

}  // namespace
}  // namespace rz
