// Keyed files shared between processes and growing under their readers: a
// second process keeps reading while this one writes (also while a batch is
// open and while the map grows), and an open scan survives map growth.
#include <sys/wait.h>

#include <cstdio>

#include "kvlio/store.h"
#include "tests/unit/kvlio/kv_records.h"
#include "tests/unit/kvlio/kv_test_util.h"

namespace {

using kvtest::ScratchDir;

const char* kBig = R"(
[table BIG]
file = big.kv
[layout BIG]
separator = |
key = PK 1:0:6
)";

// Sets a small initial map for files opened during one test.
class SmallMap : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = rz::kv::SetInitialMapSize(std::size_t{1} << 20); }
  void TearDown() override { rz::kv::SetInitialMapSize(previous_); }
  std::size_t previous_ = 0;
};

TEST_F(SmallMap, SecondProcessReadsWhileThisOneWrites) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kBig, "BIG");
  int fh = kvtest::Open(path);
  for (int i = 0; i < 20; ++i) ASSERT_GT(kvtest::Insert(fh, kvtest::MakeRecord(i)), 0);
  ASSERT_EQ(KVK_BeginBatch(fh), 0);
  for (int i = 20; i < 30; ++i) ASSERT_GT(kvtest::Insert(fh, kvtest::MakeRecord(i)), 0);

  const int total = 230;
  std::string command =
      std::string(KV_READER_HELPER) + " " + path + " " + std::to_string(total) + " small";
  FILE* reader = popen(command.c_str(), "r");
  ASSERT_NE(reader, nullptr);
  // The reader's first pass completes while this process holds the write
  // transaction open, and sees only what was committed.
  char line[64];
  ASSERT_NE(std::fgets(line, sizeof line, reader), nullptr);
  EXPECT_EQ(std::atoi(line), 20);
  ASSERT_EQ(KVK_EndBatch(fh, 1), 0);
  // Enough single writes to grow the map several times past the reader's size.
  for (int i = 30; i < total; ++i) ASSERT_GT(kvtest::Insert(fh, kvtest::MakeRecord(i)), 0);
  std::vector<int> counts;
  int readerResizes = -1;
  while (std::fgets(line, sizeof line, reader)) {
    if (line[0] == 'R')
      readerResizes = std::atoi(line + 1);
    else
      counts.push_back(std::atoi(line));
  }
  int status = pclose(reader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << (counts.empty() ? 0 : counts.back());
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), total);
  // Both processes had to resize: this one grew the map, the reader adopted it.
  EXPECT_GT(rz::kv::MapResizeCount(), 0);
  EXPECT_GT(readerResizes, 0);
  KVK_close(fh);
}

TEST_F(SmallMap, OpenScanSurvivesMapGrowth) {
  ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kBig, "BIG");
  int scanner = kvtest::Open(path);
  int writer = kvtest::Open(path);
  for (int i = 500000; i < 500040; ++i) ASSERT_GT(kvtest::Insert(writer, kvtest::MakeRecord(i)), 0);
  ASSERT_EQ(KVK_seek(scanner, "", 0, 1), 0);
  std::string buf(kvtest::kBigRecord, '\0');
  std::vector<std::string> seen;
  for (int i = 0; i < 10; ++i) {
    int n = KVK_RestrictedRead(scanner, nullptr, 1, buf.data(), static_cast<int>(buf.size()), 0);
    ASSERT_GT(n, 0);
    seen.emplace_back(buf.data(), 6);
  }
  // Records before the scan position, enough to outgrow the 1 MiB map.
  int resizes = rz::kv::MapResizeCount();
  for (int i = 0; i < 200; ++i) ASSERT_GT(kvtest::Insert(writer, kvtest::MakeRecord(i)), 0);
  int n;
  while ((n = KVK_RestrictedRead(scanner, nullptr, 1, buf.data(), static_cast<int>(buf.size()),
                                 0)) > 0) {
    ASSERT_TRUE(kvtest::RecordIsWhole(std::string(buf.data(), n)));
    seen.emplace_back(buf.data(), 6);
  }
  EXPECT_EQ(n, kKvEndOfRange);
  EXPECT_GT(rz::kv::MapResizeCount(), resizes);
  ASSERT_EQ(seen.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(seen[i], std::to_string(500000 + i));
  char report[512];
  EXPECT_EQ(KVK_check(writer, report, sizeof report), 0) << report;
  KvFileInfo info;
  ASSERT_NE(KVDescribeFile(writer, &info), 0);
  EXPECT_EQ(info.recordCount, 240u);
  KVK_close(writer);
  KVK_close(scanner);
}

}  // namespace
