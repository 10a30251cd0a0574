// Record access over a small keyed file whose keys overlap on purpose
// (tests/fixtures/keys): which key a sort or a restriction chooses, the key
// range it builds, that a range scan returns exactly the rows a full scan
// filtered the same way returns, the unique-lookup shortcut, and bookmarks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "isam/bookmarks.h"
#include "isam/column_types.h"
#include "platform/host.h"
#include "tests/unit/isam/storage_fixture.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

using test::Row;

enum Col { kA, kB, kC, kN };

class RecordAccessTest : public test::StorageFixture {
 protected:
  void SetUp() override {
    dir = test::ScratchDir("keys");
    ASSERT_EQ(std::system(("cp " RZ_SOURCE_DIR "/tests/fixtures/keys/* " + dir).c_str()), 0);
    ASSERT_EQ(test::RunKvtool("create " + dir), 0);
    ASSERT_EQ(test::RunKvtool("load " + dir + "/items.kv " + dir + "/items.txt"), 0);
    OpenSession(dir);
    items = Open("ITEMS");
    ASSERT_NE(items, nullptr);
    all = Scan(items);
    ASSERT_EQ(all.size(), 9u);
  }
  void TearDown() override {
    StorageFixture::TearDown();
    test::RemoveScratchDir(dir);
  }

  // A fresh table record with the given restrictions applied and its rows read.
  std::vector<Row> Restricted(const std::vector<RestrictionArg>& r, ErrorCode expected = 0) {
    TableRecord* t = Open("ITEMS");
    last = t;
    EXPECT_EQ(ISAMRestrict(t, static_cast<int>(r.size()), r.data()), expected);
    return Scan(t);
  }
  static RestrictionArg Arg(int column, int op, const char* value) {
    return RestrictionArg{column, op, SQL_C_CHAR, value, static_cast<int>(std::strlen(value))};
  }
  // Rows of the full scan for which every condition holds (texts compared
  // blank-padded, the way the keys hold them).
  std::vector<Row> Filtered(const std::vector<RestrictionArg>& r) {
    std::vector<Row> out;
    for (const Row& row : all) {
      bool keep = true;
      for (const auto& a : r) {
        std::string v = row[static_cast<std::size_t>(a.column)], w(a.value, a.length);
        const std::size_t width = std::max(v.size(), w.size());
        v.resize(width, ' ');
        w.resize(width, ' ');
        const int cmp = v.compare(w);
        const bool holds[] = {false, cmp == 0, cmp != 0, cmp <= 0, cmp<0, cmp >= 0, cmp> 0};
        keep = keep && holds[a.op];
      }
      if (keep) out.push_back(row);
    }
    return out;
  }
  static std::vector<Row> Sorted(std::vector<Row> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  std::string dir;
  TableRecord* items = nullptr;
  TableRecord* last = nullptr;
  std::vector<Row> all;
};

TEST_F(RecordAccessTest, SortChoosesTheHighestMatchingKey) {
  const struct {
    std::vector<int> columns;
    std::vector<bool> descending;
    ErrorCode rc;
    int keyNo;
  } cases[] = {
      {{kA, kB}, {false, false}, 0, 3},  // keys 1 and 2 both fit: the higher wins
      {{kA}, {true}, 0, 4},              // the descending key
      {{kA, kC}, {false, false}, 0, 1},  // key 0
      {{kA, kB}, {false, true}, 3, 0},   // B is ascending in every key
      {{kC}, {false}, 3, 0},             // no key starts with C
  };
  for (const auto& c : cases) {
    TableRecord* t = Open("ITEMS");
    std::unique_ptr<bool[]> descending(new bool[c.descending.size()]);
    std::copy(c.descending.begin(), c.descending.end(), descending.get());
    EXPECT_EQ(
        ISAMSortByKey(t, static_cast<int>(c.columns.size()), c.columns.data(), descending.get()),
        c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(t->keyNo, c.keyNo);
    }
  }
}

TEST_F(RecordAccessTest, SortedScanDeliversKeyOrder) {
  TableRecord* t = Open("ITEMS");
  const int columns[] = {kA};
  const bool descending[] = {true};
  ASSERT_EQ(ISAMSortByKey(t, 1, columns, descending), 0);
  const std::vector<Row> rows = Scan(t);
  ASSERT_EQ(rows.size(), all.size());
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1][kA], rows[i][kA]);
}

TEST_F(RecordAccessTest, EqualityPadsWithBlanksAndKeyZeroWinsATie) {
  const std::vector<RestrictionArg> r = {Arg(kA, kOpEqual, "AB")};
  const auto rows = Restricted(r);
  EXPECT_EQ(last->keyNo, 1);  // every key fixes 4 bytes; key 0 ends at a segment boundary
  EXPECT_EQ(last->matchCount, 4);
  EXPECT_EQ(std::string(last->keyMin.begin(), last->keyMin.begin() + 4), "AB  ");
  EXPECT_EQ(std::string(last->keyMax.begin(), last->keyMax.begin() + 4), "AB  ");
  EXPECT_EQ(Sorted(rows), Sorted(Filtered(r)));
  EXPECT_EQ(rows.size(), 3u);

  // A restriction on the next column of a key extends the range there.
  const std::vector<RestrictionArg> r2 = {Arg(kA, kOpEqual, "AB"), Arg(kB, kOpEqual, "x")};
  const auto rows2 = Restricted(r2);
  EXPECT_EQ(last->keyNo, 3);
  EXPECT_EQ(last->matchCount, 6);
  EXPECT_EQ(std::string(last->keyMin.begin(), last->keyMin.begin() + 6), "AB  x ");
  EXPECT_EQ(Sorted(rows2), Sorted(Filtered(r2)));
  EXPECT_EQ(rows2.size(), 2u);
}

TEST_F(RecordAccessTest, RangesReturnWhatAFilteredFullScanReturns) {
  const std::vector<std::vector<RestrictionArg>> cases = {
      {Arg(kA, kOpLess, "AC  ")},  // full length: the last byte of keyMax is lowered
      {Arg(kA, kOpLessEqual, "AC")},
      {Arg(kA, kOpGreater, "AB  ")},
      {Arg(kA, kOpGreaterEqual, "AB"), Arg(kA, kOpLess, "B")},
      {Arg(kA, kOpGreater, "ZZ")},
      {Arg(kA, kOpEqual, "B"), Arg(kB, kOpGreaterEqual, "y")},
  };
  for (const auto& r : cases) {
    const auto rows = Restricted(r);
    EXPECT_EQ(Sorted(rows), Sorted(Filtered(r))) << "first value " << r[0].value;
  }
  Restricted({Arg(kA, kOpLess, "AC  ")});
  EXPECT_EQ(last->keyMax[3], ' ' - 1);
}

TEST_F(RecordAccessTest, DescendingSegmentsAreBoundedInStoredOrder) {
  // Only the descending key can serve a descending sort; its range is built the
  // other way round.
  const std::vector<std::vector<RestrictionArg>> cases = {
      {Arg(kA, kOpGreaterEqual, "AC")},
      {Arg(kA, kOpLess, "B   ")},
      {Arg(kA, kOpEqual, "AB")},
      {Arg(kA, kOpGreater, "AB  "), Arg(kA, kOpLessEqual, "BA")},
  };
  const int columns[] = {kA};
  const bool descending[] = {true};
  for (const auto& r : cases) {
    TableRecord* t = Open("ITEMS");
    ASSERT_EQ(ISAMSortByKey(t, 1, columns, descending), 0);
    ASSERT_EQ(ISAMRestrict(t, static_cast<int>(r.size()), r.data()), 0);
    EXPECT_EQ(t->keyNo, 4);
    const auto rows = Scan(t);
    EXPECT_EQ(Sorted(rows), Sorted(Filtered(r))) << r[0].value;
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1][kA], rows[i][kA]);
  }
}

TEST_F(RecordAccessTest, UniqueLookupStopsWithoutASecondRead) {
  const std::vector<RestrictionArg> r = {Arg(kA, kOpEqual, "AB"), Arg(kC, kOpEqual, "002")};
  const auto rows = Restricted(r);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][kN], "third");
  EXPECT_EQ(last->keyNo, 1);
  EXPECT_EQ(last->matchCount, 7);
  EXPECT_EQ(last->fileReads, 1);
}

TEST_F(RecordAccessTest, NoUsableKey) {
  TableRecord* t = Open("ITEMS");
  const RestrictionArg r[] = {Arg(kN, kOpEqual, "first"), Arg(kA, kOpNotEqual, "AB")};
  EXPECT_EQ(ISAMRestrict(t, 2, r), 3);
  EXPECT_EQ(Scan(t).size(), all.size());
}

TEST_F(RecordAccessTest, BookmarksAreFilePositionsWithoutAStore) {
  TableRecord* t = Open("ITEMS");
  ASSERT_EQ(ISAMStartScan(t), 0);
  std::vector<std::pair<std::int32_t, Row>> marks;
  while (ISAMNextRecord(t) == 0) {
    std::int32_t mark = -1;
    ASSERT_EQ(ISAMGetBookmark(t, &mark), 0);
    EXPECT_GT(mark, 0);
    EXPECT_EQ(mark & static_cast<std::int32_t>(kSpillBookmark), 0);
    marks.emplace_back(mark, CurrentRow(t));
  }
  std::reverse(marks.begin(), marks.end());
  for (const auto& [mark, row] : marks) {
    ASSERT_EQ(ISAMReadBookmark(t, mark), 0);
    EXPECT_EQ(CurrentRow(t), row);
  }
  EXPECT_EQ(t->reReads, static_cast<long>(marks.size()));
}

TEST_F(RecordAccessTest, BookmarksBeyondTheBudgetGoToTheSpillFile) {
  stmt.cacheLimit = 70;  // room for two records in memory
  TableRecord* t = Open("ITEMS");
  ASSERT_EQ(ISAMStartScan(t), 0);
  std::vector<std::pair<std::int32_t, Row>> marks;
  while (ISAMNextRecord(t) == 0) {
    std::int32_t mark = -1;
    ASSERT_EQ(ISAMGetBookmark(t, &mark), 0);
    marks.emplace_back(mark, CurrentRow(t));
  }
  ASSERT_EQ(marks.size(), all.size());
  EXPECT_EQ(marks[0].first & static_cast<std::int32_t>(kSpillBookmark), 0);
  EXPECT_NE(marks.back().first & static_cast<std::int32_t>(kSpillBookmark), 0);
  // The spill file is open but already has no name: nothing is left behind.
  ASSERT_NE(t->tempFile, nullptr);
  char target[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fileno(t->tempFile));
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_NE(std::string(target).find("/LEM"), std::string::npos) << target;
  EXPECT_NE(std::string(target).find("(deleted)"), std::string::npos) << target;
  std::reverse(marks.begin(), marks.end());
  for (const auto& [mark, row] : marks) {
    ASSERT_EQ(ISAMReadBookmark(t, mark), 0);
    EXPECT_EQ(CurrentRow(t), row);
  }
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

TEST_F(RecordAccessTest, QueryTimeLimit) {
  TableRecord* t = Open("ITEMS");
  ASSERT_EQ(ISAMStartScan(t), 0);
  ASSERT_EQ(ISAMNextRecord(t), 0);
  stmt.queryTimeout = 1;
  stmt.timeoutStart = ClockSeconds() - 3;
  EXPECT_EQ(ISAMNextRecord(t), kErrTimeout);
  char text[16];
  SQLLEN length = 0;
  EXPECT_EQ(ISAMGetData(t, kA, SQL_C_CHAR, text, sizeof text, &length), kErrTimeout);
  stmt.timeoutStart = ClockSeconds();
  EXPECT_EQ(ISAMNextRecord(t), 0);
  stmt.queryTimeout = 0;
}

// The first-read block of a remote scan: a count, the dictionary filters, the
// restrictions, then the key prefix; every number 16-bit, high byte first.
TEST(QueryBlock, LaidOutAsSent) {
  ColumnDef status, name;
  status.name = "STATUS";
  status.field = 3;
  status.offset = 1;
  status.length = 1;
  status.decimals = 0;
  status.filterOp = '=';
  status.filterValue = "O";
  name.name = "NAME";
  status.next = &name;
  TableDef def;
  def.columns = &status;
  TableRecord t;
  t.def = &def;
  t.keyNo = 2;
  t.restrictionCount = 1;
  t.restrictions[0] = Restriction{2, 0, 4, kOpGreaterEqual, SQL_C_CHAR, "AB"};
  const std::vector<std::uint8_t> block = BuildQueryBlock(&t, {'K', 'Y'});
  const std::vector<std::uint8_t> expected = {
      0,   2,  // entries
      0,   3,   0, 1, 0,   1,
      0,   1,   0, 0, 0,   1,  // filter: field, offset, length, "=", decimals, 1 byte
      'O',                     //
      0,   2,   0, 0, 0,   4,
      0,   5,   0, 1, 0,   2,     // restriction: field, offset, length, ">=", char, 2
      'A', 'B',                   //
      0,   2,   0, 2, 'K', 'Y'};  // prefix length, key number, prefix
  EXPECT_EQ(block, expected);
  def.columns = nullptr;  // the columns are the test's own
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

TEST_F(RecordAccessTest, PseudoTableHasTwoRows) {
  TableRecord* t = Open("SQL");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(ISAMStartScan(t), 0);
  std::vector<std::string> values;
  while (ISAMNextRecord(t) == 0) values.push_back(CurrentRow(t)[0]);
  EXPECT_EQ(values, (std::vector<std::string>{"Piggly", "Wiggly"}));
  char text[8];
  SQLLEN length = 0;
  EXPECT_EQ(ISAMGetData(t, 0, SQL_C_CHAR, text, sizeof text, &length), 4);  // past the rows
}

}  // namespace
}  // namespace rz

namespace rz {
namespace {

// A dictionary the library cannot read: the table is not accessible, and the
// message says where the dictionary is wrong.
TEST_F(RecordAccessTest, DictionaryErrorsCarryTheLibraryDetail) {
  std::FILE* f = std::fopen((dir + "/korvala.ddf").c_str(), "a");
  ASSERT_NE(f, nullptr);
  std::fputs("[table BROKEN\n", f);
  std::fclose(f);
  TableRecord* t = nullptr;
  EXPECT_EQ(ISAMOpenTable(&stmt, conn.session, "OTHER", 0, &t), kMsgTableNotAccessible);
  EXPECT_EQ(t, nullptr);
  EXPECT_NE(conn.session->lastDetail.find("korvala.ddf:"), std::string::npos)
      << conn.session->lastDetail;
  char text[kErrorTextSize] = {};
  StorageMessage(conn.session, conn.session->lastError, text);
  EXPECT_NE(std::string(text).find("Table is not accessible (" + conn.session->lastDetail + ")"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace rz
