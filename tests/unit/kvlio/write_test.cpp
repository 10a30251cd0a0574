// Writing keyed files: duplicate order, unique keys, external keys, rewrites
// that move keys, removal, batches and the integrity check.
#include <lmdb.h>

#include <cstring>

#include "tests/unit/kvlio/kv_test_util.h"

namespace {

using kvtest::ScratchDir;
using Records = std::vector<std::string>;

const char* kPeople = R"(
[table PEOPLE]
file = people.kv
[layout PEOPLE]
separator = |
key = ID 1:0:3
key = BYTOWN dup 2:0:5
key = EMAIL unique 3:0:8
)";

Records Field(const Records& records, int n) {
  Records out;
  for (const auto& r : records) {
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) start = r.find('|', start) + 1;
    out.push_back(r.substr(start, r.find('|', start) - start));
  }
  return out;
}

TEST(Writes, DuplicatesKeepInsertionOrderAndMovedKeysGoLast) {
  ScratchDir dir;
  int fh = kvtest::Open(kvtest::CreateFromText(dir, kPeople, "PEOPLE"));
  for (const char* r : {"003|Turku|c@x.fi", "001|Oulu |a@x.fi", "002|Turku|b@x.fi",
                        "004|Oulu |d@x.fi", "000|Turku|e@x.fi"})
    ASSERT_GT(kvtest::Insert(fh, r), 0);
  // Key 1 orders "Oulu " before "Turku", and within each town the duplicates keep their insertion
  // order: Oulu 001, 004 and Turku 003, 002, 000.
  EXPECT_EQ(Field(kvtest::Scan(fh, 2), 1), (Records{"001", "004", "003", "002", "000"}));
  // 001 moves from Oulu to Turku: it joins the Turku duplicates at the end.
  ASSERT_EQ(KVK_seek(fh, "001", 3, 1), 0);
  char rec[64];
  // The read makes 001 the current record, which the following KVK_ExtWrite rewrites.
  ASSERT_GT(KVK_RestrictedRead(fh, nullptr, 1, rec, sizeof rec, 0), 0);
  std::string moved = "001|Turku|a@x.fi";
  ASSERT_GT(KVK_ExtWrite(fh, moved.data(), static_cast<int>(moved.size())), 0);
  // A rewritten key counts as newly inserted, so 001 follows every earlier Turku duplicate.
  EXPECT_EQ(Field(kvtest::Scan(fh, 2), 1), (Records{"004", "003", "002", "000", "001"}));
  EXPECT_EQ(Field(kvtest::Scan(fh, 2, "Turku"), 1), (Records{"003", "002", "000", "001"}));
  char report[512];
  // KVK_check returns 0 when the data and every index agree; the report text is printed only on
  // failure.
  EXPECT_EQ(KVK_check(fh, report, sizeof report), 0) << report;
  KVK_close(fh);
}

TEST(Writes, UniqueKeysRefuseDuplicates) {
  ScratchDir dir;
  int fh = kvtest::Open(kvtest::CreateFromText(dir, kPeople, "PEOPLE"));
  ASSERT_GT(kvtest::Insert(fh, "001|Oulu |a@x.fi"), 0);
  ASSERT_GT(kvtest::Insert(fh, "002|Oulu |b@x.fi"), 0);
  struct Case {
    const char* what;
    std::string record;
  } inserts[] = {
      {"same key 0", "001|Vaasa|z@x.fi"},
      {"same unique alternate key", "009|Vaasa|a@x.fi"},
  };
  for (const auto& c : inserts) {
    // Both a clash on key 0 and a clash on the unique key 2 are refused with -1 and
    // kKvErrDuplicateKey.
    EXPECT_EQ(kvtest::Insert(fh, c.record), -1) << c.what;
    EXPECT_EQ(KVK_geterrno(fh), kKvErrDuplicateKey) << c.what;
  }
  // A rewrite onto another record's unique key leaves both records as they were.
  ASSERT_EQ(KVK_seek(fh, "002", 3, 1), 0);
  char rec[64];
  ASSERT_GT(KVK_RestrictedRead(fh, nullptr, 1, rec, sizeof rec, 0), 0);
  std::string clash = "002|Oulu |a@x.fi";
  EXPECT_EQ(KVK_ExtWrite(fh, clash.data(), static_cast<int>(clash.size())), -1);
  EXPECT_EQ(KVK_geterrno(fh), kKvErrDuplicateKey);
  EXPECT_EQ(kvtest::Scan(fh, 1), (Records{"001|Oulu |a@x.fi", "002|Oulu |b@x.fi"}));
  char report[512];
  EXPECT_EQ(KVK_check(fh, report, sizeof report), 0) << report;
  KVK_close(fh);
}

const char* kAccounts = R"(
[table ACCOUNTS]
file = accounts.kv
[layout ACCOUNTS]
separator = |
key = EXT ext:0:6
key = BYNAME dup 1:0:8
key = BYREGION dup 2:0:2:desc 0:6:1
)";

// The first 6 bytes of each inserted text are the external key; the rest is the stored data.
TEST(Writes, ExternalKeyPrecedesTheData) {
  ScratchDir dir;
  int fh = kvtest::Open(kvtest::CreateFromText(dir, kAccounts, "ACCOUNTS"));
  KvFileInfo info;
  ASSERT_NE(KVDescribeFile(fh, &info), 0);
  EXPECT_EQ(info.fileType, kKvFileTypeExternal);
  // An external key is kept apart from the data, so this flag is clear.
  EXPECT_EQ(info.flags & kKvFileKeyInData, 0);
  for (const char* r : {"K00002Smith   |EU", "K00001Young   |US", "K00003Brown   |EU"})
    ASSERT_GT(kvtest::Insert(fh, r), 0);
  EXPECT_EQ(kvtest::Insert(fh, "K00002Other   |EU"), -1);
  EXPECT_EQ(KVK_geterrno(fh), kKvErrDuplicateKey);
  EXPECT_EQ(kvtest::Insert(fh, "K0001"), -1);  // shorter than the external key
  EXPECT_EQ(KVK_geterrno(fh), kKvErrKeyLength);

  // A scan on key 0 starting at "K00002" continues in key order and skips K00001.
  EXPECT_EQ(kvtest::Scan(fh, 1, "K00002"), (Records{"K00002Smith   |EU", "K00003Brown   |EU"}));
  // Field 1 starts after the external key; field 0 is the whole record.
  EXPECT_EQ(kvtest::Scan(fh, 2),
            (Records{"K00003Brown   |EU", "K00002Smith   |EU", "K00001Young   |US"}));
  // Key 2 lists the US record ahead of both EU records.
  EXPECT_EQ(kvtest::Scan(fh, 3),
            (Records{"K00001Young   |US", "K00003Brown   |EU", "K00002Smith   |EU"}));

  // The current record's key 0 is its external key; removal goes by it.
  ASSERT_EQ(KVK_seek(fh, "K00003", 6, 1), 0);
  char rec[64], key[241];
  ASSERT_GT(KVK_RestrictedRead(fh, nullptr, 1, rec, sizeof rec, 0), 0);
  // KVK_GetKey returns the key length and leaves a NUL-terminated key in the buffer.
  ASSERT_EQ(KVK_GetKey(fh, key, sizeof key, 0), 6);
  EXPECT_STREQ(key, "K00003");
  EXPECT_EQ(KVK_remove(fh, key, 6), 0);
  // After a removal the handle has no current record.
  EXPECT_EQ(KVK_getpos(fh), -1);
  EXPECT_EQ(Field(kvtest::Scan(fh, 3), 2), (Records{"US", "EU"}));
  char report[512];
  EXPECT_EQ(KVK_check(fh, report, sizeof report), 0) << report;
  KVK_close(fh);
}

// All records below share "01" in key 0, so they are pure duplicates of one key.
const char* kLog = R"(
[table LOG]
file = log.kv
[layout LOG]
separator = |
key = DAY dup 1:0:2
)";

TEST(Writes, RemoveTakesTheCurrentRecordAmongDuplicates) {
  ScratchDir dir;
  int fh = kvtest::Open(kvtest::CreateFromText(dir, kLog, "LOG"));
  for (const char* r : {"01|first", "01|second", "01|third"}) ASSERT_GT(kvtest::Insert(fh, r), 0);
  char rec[64];
  // Reading with 2 as the last argument makes "01|second" the current record, which is what the
  // removal then takes.
  ASSERT_GT(KVK_ExtReadDirect(fh, nullptr, 1, rec, sizeof rec, 2), 0);
  ASSERT_EQ(KVK_remove(fh, "01", 2), 0);
  EXPECT_EQ(kvtest::Scan(fh, 1), (Records{"01|first", "01|third"}));
  // A handle without a current record removes the first duplicate.
  int other = kvtest::Open(dir.File("log.kv"));
  ASSERT_EQ(KVK_remove(other, "01", 2), 0);
  // "01|first" is the first duplicate left after the earlier removal, so only "01|third" remains.
  EXPECT_EQ(kvtest::Scan(other, 1), (Records{"01|third"}));
  KVK_close(other);
  KVK_close(fh);
}

TEST(Writes, BatchCommitsAllOrNothing) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kPeople, "PEOPLE");
  int fh = kvtest::Open(path);
  int other = kvtest::Open(path);
  ASSERT_EQ(KVK_BeginBatch(fh), 0);
  ASSERT_GT(kvtest::Insert(fh, "001|Oulu |a@x.fi"), 0);
  ASSERT_GT(kvtest::Insert(fh, "002|Oulu |b@x.fi"), 0);
  // A refused record leaves the batch usable.
  EXPECT_EQ(kvtest::Insert(fh, "001|Oulu |q@x.fi"), -1);
  EXPECT_EQ(KVK_geterrno(fh), kKvErrDuplicateKey);
  // Other writers of the process wait for the batch; readers see the file before it.
  EXPECT_EQ(kvtest::Insert(other, "009|Oulu |z@x.fi"), -1);
  EXPECT_EQ(KVK_geterrno(other), kKvErrBusy);
  // Nothing is committed yet, so the other handle still sees an empty file.
  EXPECT_TRUE(kvtest::Scan(other, 1).empty());
  // Ending with 0 throws the batch away; the following scan shows that neither insert survived.
  ASSERT_EQ(KVK_EndBatch(fh, 0), 0);
  EXPECT_TRUE(kvtest::Scan(fh, 1).empty());

  ASSERT_EQ(KVK_BeginBatch(fh), 0);
  // A second begin on a handle already in a batch is refused.
  EXPECT_EQ(KVK_BeginBatch(fh), -1);
  ASSERT_GT(kvtest::Insert(fh, "003|Oulu |c@x.fi"), 0);
  ASSERT_EQ(KVK_EndBatch(fh, 1), 0);
  EXPECT_EQ(kvtest::Scan(other, 1), (Records{"003|Oulu |c@x.fi"}));
  // Once the batch has ended, the other handle can write again.
  ASSERT_GT(kvtest::Insert(other, "009|Oulu |z@x.fi"), 0);
  KVK_close(other);
  KVK_close(fh);
}

TEST(Writes, CheckFindsDamage) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kPeople, "PEOPLE");
  int fh = kvtest::Open(path);
  for (const char* r : {"001|Oulu |a@x.fi", "002|Turku|b@x.fi", "003|Oulu |c@x.fi"})
    ASSERT_GT(kvtest::Insert(fh, r), 0);
  char report[1024];
  ASSERT_EQ(KVK_check(fh, report, sizeof report), 0) << report;
  KVK_close(fh);

  // Damage the file behind the library's back: drop one index entry, add a
  // dangling one.
  MDB_env* env;
  ASSERT_EQ(mdb_env_create(&env), 0);
  // Named databases such as "kv.key2" can only be opened when the environment allows more than the
  // main database.
  mdb_env_set_maxdbs(env, 8);
  // MDB_NOSUBDIR opens the keyed file itself rather than a directory holding it.
  ASSERT_EQ(mdb_env_open(env, path.c_str(), MDB_NOSUBDIR, 0644), 0);
  MDB_txn* txn;
  ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
  MDB_dbi email;
  // "kv.key2" holds key 2, the e-mail index.
  ASSERT_EQ(mdb_dbi_open(txn, "kv.key2", 0, &email), 0);
  // Index keys are stored at their full 8 bytes, padded with spaces.
  MDB_val k{8, const_cast<char*>("b@x.fi  ")}, v;
  ASSERT_EQ(mdb_del(txn, email, &k, nullptr), 0);
  // The value of an index entry is a 4-byte record number; no record 77 exists in this file.
  std::uint32_t ghost = 77;
  k = MDB_val{8, const_cast<char*>("ghost@xx")};
  v = MDB_val{4, &ghost};
  ASSERT_EQ(mdb_put(txn, email, &k, &v, 0), 0);
  ASSERT_EQ(mdb_txn_commit(txn), 0);
  mdb_env_close(env);

  fh = kvtest::Open(path);
  // Two entries were damaged above, and the check returns 2.
  EXPECT_EQ(KVK_check(fh, report, sizeof report), 2);
  EXPECT_NE(std::string(report).find("record 2: missing from key 2"), std::string::npos) << report;
  EXPECT_NE(std::string(report).find("missing record 77"), std::string::npos) << report;
  KVK_close(fh);
}

}  // namespace
