// Reading keyed files: key order with descending segments, seeks with short
// prefixes, inclusive upper bounds, bookmarks, snapshots and filters.
#include <cstring>

#include "tests/unit/kvlio/kv_test_util.h"

namespace {

using kvtest::ScratchDir;
using Records = std::vector<std::string>;

// PK is field 1, 4 bytes. BYGROUPDATE is a dup key of group (field 2, 2 bytes, ascending) then
// date (field 3, 8 bytes, descending), 10 bytes in all.
const char* kEvents = R"(
[table EVENTS]
file = events.kv
[layout EVENTS]
separator = |
key = PK 1:0:4
key = BYGROUPDATE dup 2:0:2 3:0:8:desc
)";

// Every test starts with five records: group AA holds 0001 (20240101), 0002 (20240301) and 0004
// (20240201); group BB holds 0003 (20240201) and 0005 (20231231).
class EventsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = kvtest::CreateFromText(dir_, kEvents, "EVENTS");
    fh_ = kvtest::Open(path_);
    for (const char* r : {"0001|AA|20240101", "0002|AA|20240301", "0003|BB|20240201",
                          "0004|AA|20240201", "0005|BB|20231231"})
      ASSERT_GT(kvtest::Insert(fh_, r), 0);
  }
  void TearDown() override { KVK_close(fh_); }

  // The first four bytes of a record are its PK.
  static Records Ids(const Records& records) {
    Records ids;
    for (const auto& r : records) ids.push_back(r.substr(0, 4));
    return ids;
  }

  ScratchDir dir_;
  std::string path_;
  int fh_ = 0;
};

TEST_F(EventsFile, DescendingSegmentOrdersWithinAscendingOne) {
  // Key number 2 is BYGROUPDATE. Inside AA the dates fall (0301, 0201, 0101 gives 0002, 0004,
  // 0001), then BB (0201, 1231 gives 0003, 0005).
  EXPECT_EQ(Ids(kvtest::Scan(fh_, 2)), (Records{"0002", "0004", "0001", "0003", "0005"}));
  // The key comes back in natural form, in the read and from KVK_GetKey.
  ASSERT_EQ(KVK_seek(fh_, "BB", 2, 2), 0);
  // Zeroed so the 10 key bytes the read fills can be compared directly.
  char key[16] = {}, rec[64];
  ASSERT_GT(KVK_RestrictedRead(fh_, key, 2, rec, sizeof rec, 0), 0);
  // The descending date comes back as written, not in its stored order form.
  EXPECT_EQ(std::string(key, 10), "BB20240201");
  char got[241];
  // Key number 2 gives the 10-byte BYGROUPDATE key of the current record, 0003.
  EXPECT_EQ(KVK_GetKey(fh_, got, 241, 2), 10);
  EXPECT_STREQ(got, "BB20240201");
  // Key number 0 gives the same record's 4-byte PK.
  EXPECT_EQ(KVK_GetKey(fh_, got, 241, 0), 4);
  EXPECT_STREQ(got, "0003");
}

TEST_F(EventsFile, SeekPrefixesAndInclusiveUpperBounds) {
  struct Case {
    const char* what;
    std::string prefix;
    int keyNo;
    std::string max;  // empty = no bound
    Records ids;
  } cases[] = {
      {"short prefix of key 0", "000", 1, "", {"0001", "0002", "0003", "0004", "0005"}},
      {"range with inclusive ends", "0002", 1, "0004", {"0002", "0003", "0004"}},
      {"bound shorter than the key", "0001", 1, "0003", {"0001", "0002", "0003"}},
      {"prefix between keys", "AB", 2, "", {"0003", "0005"}},
      {"one group", "AA", 2, "AA", {"0002", "0004", "0001"}},
      // Descending part: dates from 20240201 downwards, i.e. up to it in key order.
      {"prefix into a descending segment", "AA20240201", 2, "", {"0004", "0001", "0003", "0005"}},
      {"lower date bound as upper key", "AA", 2, "AA20240201", {"0002", "0004"}},
  };
  // Each case seeks again. The cases rely on a seek dropping the bound of the case before: "prefix
  // into a descending segment" reads on into BB right after "one group" bounded the scan at AA.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(KVK_seek(fh_, c.prefix.data(), static_cast<int>(c.prefix.size()), c.keyNo), 0);
    if (!c.max.empty()) {
      // The bound is inclusive and is set after the seek. For example, AA20240201 in key order
      // keeps 0002 (0301) and 0004 (0201) and stops before 0001 (0101).
      ASSERT_EQ(KVK_PutMaxKeyInfo(fh_, c.max.data(), static_cast<int>(c.max.size())), 0);
    }
    EXPECT_EQ(Ids(kvtest::ReadAll(fh_, c.keyNo)), c.ids);
    // The end of a range stays the end.
    char rec[64];
    EXPECT_EQ(KVK_RestrictedRead(fh_, nullptr, c.keyNo, rec, sizeof rec, 0), kKvEndOfRange);
  }
}

TEST_F(EventsFile, SeekPastTheLastKey) {
  // "9" is above every PK, so the seek fails with kKvErrNoRecord; a read after it still ends the
  // range cleanly.
  EXPECT_EQ(KVK_seek(fh_, "9", 1, 1), -1);
  EXPECT_EQ(KVK_geterrno(fh_), kKvErrNoRecord);
  char rec[64];
  EXPECT_EQ(KVK_RestrictedRead(fh_, nullptr, 1, rec, sizeof rec, 0), kKvEndOfRange);
  // Bad key numbers and lengths.
  EXPECT_EQ(KVK_seek(fh_, "0", 1, 3), -1);
  // The file has two keys, so key number 3 is refused.
  EXPECT_EQ(KVK_geterrno(fh_), kKvErrBadKeyNumber);
  // Six bytes are longer than the 4-byte PK, which gives a key-length error, not a search.
  EXPECT_EQ(KVK_seek(fh_, "000001", 6, 1), -1);
  EXPECT_EQ(KVK_geterrno(fh_), kKvErrKeyLength);
}

TEST_F(EventsFile, ShortBufferGivesTruncatedResult) {
  ASSERT_EQ(KVK_seek(fh_, "", 0, 1), 0);
  char rec[8] = {};
  // The 16-byte record does not fit in 5 bytes: the result is kKvTruncated, with the first 5 bytes
  // filled in.
  EXPECT_EQ(KVK_RestrictedRead(fh_, nullptr, 1, rec, 5, 0), kKvTruncated);
  EXPECT_EQ(std::string(rec, 5), "0001|");
}

TEST_F(EventsFile, BookmarksSurviveDeletesAndAreNeverReused) {
  std::vector<int> marks;
  ASSERT_EQ(KVK_seek(fh_, "", 0, 1), 0);
  char rec[64];
  // Reading in PK order makes marks[i] the bookmark of record 000(i+1).
  while (KVK_RestrictedRead(fh_, nullptr, 1, rec, sizeof rec, 0) > 0)
    marks.push_back(KVK_getpos(fh_));
  ASSERT_EQ(marks.size(), 5u);
  EXPECT_EQ(KVK_remove(fh_, "0002", 4), 0);
  EXPECT_EQ(KVK_remove(fh_, "0005", 4), 0);  // the highest record number
  // Removing the same key twice fails the second time.
  EXPECT_EQ(KVK_remove(fh_, "0005", 4), -1);
  EXPECT_EQ(KVK_geterrno(fh_), kKvErrNoRecord);

  // marks[1] belongs to the removed 0002.
  EXPECT_EQ(KVK_ExtReadDirect(fh_, nullptr, 1, rec, sizeof rec, marks[1]), -1);
  EXPECT_EQ(KVK_geterrno(fh_), kKvErrNoRecord);
  // A bookmark of a surviving record still reads it and makes it the current position.
  int n = KVK_ExtReadDirect(fh_, nullptr, 1, rec, sizeof rec, marks[2]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(rec, n), "0003|BB|20240201");
  EXPECT_EQ(KVK_getpos(fh_), marks[2]);
  // A number no record ever had gives kKvErrRecordAddress, which is distinct from a deleted
  // record's kKvErrNoRecord.
  EXPECT_EQ(KVK_ExtReadDirect(fh_, nullptr, 1, rec, sizeof rec, 99), -1);
  EXPECT_EQ(KVK_geterrno(fh_), kKvErrRecordAddress);

  // Insert returns the new bookmark. It lies above marks[4] even though 0005, which held that
  // number, was removed, so no number is reused.
  int fresh = kvtest::Insert(fh_, "0006|CC|20240101");
  EXPECT_GT(fresh, marks[4]);
  for (int m : marks) EXPECT_NE(fresh, m);
}

TEST_F(EventsFile, DirectReadPositionsTheNextRead) {
  char rec[64];
  // Record 0004 read by bookmark on key 2: the key-2 scan goes on after it.
  ASSERT_EQ(KVK_seek(fh_, "0004", 4, 1), 0);
  ASSERT_GT(KVK_RestrictedRead(fh_, nullptr, 1, rec, sizeof rec, 0), 0);
  int mark = KVK_getpos(fh_);
  // Direct read through key 2 makes the next read follow BYGROUPDATE order after 0004 (0002, 0004,
  // 0001, 0003, 0005), so 0001, 0003 and 0005 remain.
  ASSERT_GT(KVK_ExtReadDirect(fh_, nullptr, 2, rec, sizeof rec, mark), 0);
  EXPECT_EQ(Ids(kvtest::ReadAll(fh_, 2)), (Records{"0001", "0003", "0005"}));
}

TEST_F(EventsFile, ScanReadsOneSnapshot) {
  // Rewriting each record to a higher key while scanning never revisits it.
  ASSERT_EQ(KVK_seek(fh_, "", 0, 1), 0);
  char rec[64];
  int seen = 0;
  int n;
  while ((n = KVK_RestrictedRead(fh_, nullptr, 1, rec, sizeof rec, 0)) > 0) {
    std::string r(rec, n);
    // The PK changes from 000x to 900x, above every key. A scan that saw its own writes would meet
    // 9001 after 0005, and `seen` would exceed 5.
    r[0] = '9';
    ASSERT_GT(KVK_ExtWrite(fh_, r.data(), n), 0) << KVK_geterrno(fh_);
    ++seen;
  }
  EXPECT_EQ(n, kKvEndOfRange);
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(Ids(kvtest::Scan(fh_, 1)), (Records{"9001", "9002", "9003", "9004", "9005"}));
}

TEST_F(EventsFile, TwoHandlesOnOneFile) {
  int other = kvtest::Open(path_);
  ASSERT_EQ(KVK_seek(fh_, "", 0, 1), 0);
  char rec[64];
  ASSERT_GT(KVK_RestrictedRead(fh_, nullptr, 1, rec, sizeof rec, 0), 0);
  // Written through the second handle after the first one's scan started.
  ASSERT_GT(kvtest::Insert(other, "0006|ZZ|20200101"), 0);
  ASSERT_EQ(KVK_remove(other, "0004", 4), 0);
  // The scan begun before the changes still returns the removed 0004 and leaves out 0006.
  EXPECT_EQ(Ids(kvtest::ReadAll(fh_, 1)), (Records{"0002", "0003", "0004", "0005"}));
  // A new scan sees both changes; each handle keeps its own current record.
  EXPECT_EQ(Ids(kvtest::Scan(fh_, 1)), (Records{"0001", "0002", "0003", "0005", "0006"}));
  ASSERT_EQ(KVK_seek(other, "0002", 4, 1), 0);
  ASSERT_GT(KVK_RestrictedRead(other, nullptr, 1, rec, sizeof rec, 0), 0);
  // Bookmarks here follow insertion order: 0002 was the second insert, and 0006, the last record
  // of fh_'s new scan, the sixth.
  EXPECT_EQ(KVK_getpos(other), 2);
  EXPECT_EQ(KVK_getpos(fh_), 6);
  KVK_close(other);
}

// ---------------------------------------------------------------------------
// Filters of type-6 files and query blocks.

const char* kFruit = R"(
[table FRUIT]
file = fruit.kv
[layout FRUIT]
type = 6
separator = |
key = PK 1:0:4
)";

// Two bytes, high byte first; for example, 250 becomes 0x00 0xFA.
std::string Be16(int v) {
  return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// The block layout is field, offset, length, operator and value length, each as two bytes,
// followed by the raw value bytes.
std::string RestrictBlock(int field, int offset, int length, int op, const std::string& value) {
  return Be16(field) + Be16(offset) + Be16(length) + Be16(op) +
         Be16(static_cast<int>(value.size())) + value;
}

TEST(Filters, RestrictInfoAppliesToFilteredReads) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kFruit, "FRUIT");
  int fh = kvtest::Open(path);
  for (const char* r : {"0001|apple|0010", "0002|pear|0250", "0003|plum|0100", "0004|apple|1000"})
    ASSERT_GT(kvtest::Insert(fh, r), 0);
  std::string apple = RestrictBlock(2, 0, 5, 1, "apple");
  // The numeric flag compares field 3 as a number.
  std::string atLeast100 = RestrictBlock(3, 0, 4, 5 | kKvCompareNumeric, "100");
  ASSERT_EQ(KVK_PutRestrictInfo(fh, -1, nullptr), 0);
  // Clearing with -1 first and then adding apple shows, in the check below, that the filter
  // applies only to reads with kKvReadFilter.
  ASSERT_EQ(KVK_PutRestrictInfo(fh, 1, apple.data()), 0);

  auto ids = [&](int flags) {
    Records out;
    EXPECT_EQ(KVK_seek(fh, "", 0, 1), 0);
    for (const auto& r : kvtest::ReadAll(fh, 1, flags)) out.push_back(r.substr(0, 4));
    return out;
  };
  EXPECT_EQ(ids(kKvReadFilter), (Records{"0001", "0004"}));
  EXPECT_EQ(ids(0).size(), 4u);
  // Added on top of apple, the restrictions must both hold: 0001 (10) fails the bound, so only
  // 0004 (1000) is left.
  ASSERT_EQ(KVK_PutRestrictInfo(fh, 1, atLeast100.data()), 0);
  EXPECT_EQ(ids(kKvReadFilter), (Records{"0004"}));
  // The same bound given as a double.
  double hundred = 100.0;
  // The value is the double's 8 bytes in host order; with apple cleared first, 250, 100 and 1000
  // pass, since the bound is inclusive.
  std::string asDouble = RestrictBlock(3, 0, 4, 5 | kKvCompareDouble,
                                       std::string(reinterpret_cast<char*>(&hundred), 8));
  ASSERT_EQ(KVK_PutRestrictInfo(fh, -1, nullptr), 0);
  ASSERT_EQ(KVK_PutRestrictInfo(fh, 1, asDouble.data()), 0);
  EXPECT_EQ(ids(kKvReadFilter), (Records{"0002", "0003", "0004"}));
  ASSERT_EQ(KVK_PutRestrictInfo(fh, -1, nullptr), 0);
  ASSERT_EQ(KVK_PutRestrictInfo(fh, 1, apple.data()), 0);
  ASSERT_EQ(KVK_PutRestrictInfo(fh, 1, atLeast100.data()), 0);
  // Text comparison pads with blanks: "pear " < "plum " for "<".
  ASSERT_EQ(KVK_PutRestrictInfo(fh, -1, nullptr), 0);
  // "plum" is 4 bytes against a 5-byte field; after blank padding, apple and pear sort below it,
  // and plum itself is left out.
  std::string beforePlum = RestrictBlock(2, 0, 5, 4, "plum");
  ASSERT_EQ(KVK_PutRestrictInfo(fh, 1, beforePlum.data()), 0);
  EXPECT_EQ(ids(kKvReadFilter), (Records{"0001", "0002", "0004"}));

  std::string bad = RestrictBlock(2, 0, 5, 9, "x");
  // Operator 9 is refused, and the error is set on the handle.
  EXPECT_EQ(KVK_PutRestrictInfo(fh, 1, bad.data()), -1);
  EXPECT_EQ(KVK_geterrno(fh), kKvErrOperator);
  KVK_close(fh);
}

TEST(Filters, QueryBlockOfFirstRead) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kFruit, "FRUIT");
  int fh = kvtest::Open(path);
  for (const char* r :
       {"0001|apple|0010", "0002|pear|0250", "0003|plum|0100", "0004|apple|1000", "1001|pear|0001"})
    ASSERT_GT(kvtest::Insert(fh, r), 0);
  // One entry: field 2 <> "apple" (value type 1); key part: prefix "0" on key number 1.
  std::string block = Be16(1) + Be16(2) + Be16(0) + Be16(5) + Be16(2) + Be16(1) + Be16(5) +
                      "apple" + Be16(1) + Be16(1) + "0";
  char rec[64];
  // The first read takes both the filter and the starting prefix from the block and returns 0002,
  // the first non-apple record from "0".
  int n = KVK_read_FIRST(fh, nullptr, 1, rec, sizeof rec, 0, block.data(),
                         static_cast<int>(block.size()));
  ASSERT_GT(n, 0);
  Records ids{std::string(rec, 4)};
  // These later reads carry no filter flag, yet apple 0004 is still skipped, and 1001 comes back
  // although it lies past prefix "0".
  for (const auto& r : kvtest::ReadAll(fh, 1)) ids.push_back(r.substr(0, 4));
  // The prefix only positions the scan; the filter holds to the end.
  EXPECT_EQ(ids, (Records{"0002", "0003", "1001"}));
  KVK_close(fh);
}

}  // namespace
