// Threads on shared files at once: writers insert, rewrite and remove large
// records (so that the small initial map must grow many times), scanners read
// whole files and check order and contents, and an opener opens, describes and
// closes handles, all on two files, for a bounded time. Built and run under
// ThreadSanitizer by scripts/test.sh.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "kvlio/store.h"
#include "tests/unit/kvlio/kv_records.h"
#include "tests/unit/kvlio/kv_test_util.h"

namespace {

using kvtest::ScratchDir;

// Two separate files with the same layout, so threads spread their work over both.
const char* kShared = R"(
[table ONE]
file = one.kv
[layout ONE]
separator = |
key = PK 1:0:6
[table TWO]
file = two.kv
[layout TWO]
separator = |
key = PK 1:0:6
)";

// Every failure is counted atomically, but only the first message is kept: only the thread that
// takes count from 0 writes `first`, and it is read only after all threads are joined.
struct Failures {
  std::atomic<int> count{0};
  std::mutex mutex;
  std::string first;
  void Add(const std::string& what) {
    if (count++ == 0) {
      std::lock_guard<std::mutex> lock(mutex);
      first = what;
    }
  }
};

TEST(Stress, ThreadsScanWriteAndGrowSharedFiles) {
  // A 256 KiB initial map, so records of several kilobytes force it to grow; both settings are
  // restored at the end.
  const std::size_t previousMap = rz::kv::SetInitialMapSize(std::size_t{256} << 10);
  const int previousWait = rz::kv::SetWriterWait(20000);
  const int resizesBefore = rz::kv::MapResizeCount();
  ScratchDir dir;
  const std::string files[2] = {kvtest::CreateFromText(dir, kShared, "ONE"),
                                kvtest::CreateFromText(dir, kShared, "TWO")};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  constexpr int kWriters = 2, kScanners = 2, kPerWriter = 300;
  // Updated on each successful insert and remove, so after the join it must match a full scan of
  // each file.
  std::atomic<int> live[2] = {0, 0};  // records each file holds once writers are done
  std::atomic<int> writersDone{0};
  Failures failures;

  auto writer = [&](int w) {
    int fh[2] = {kvtest::Open(files[0]), kvtest::Open(files[1])};
    for (int i = 0; i < kPerWriter && std::chrono::steady_clock::now() < deadline; ++i) {
      // Writers are numbered 1 and 2, so their keys (100000–100299, 200000–200299) never collide;
      // even i goes to file 0, odd i to file 1.
      const int f = i % 2, n = w * 100000 + i;
      // Sizes run from 3000 to 3000 + 97·39 = 6783 bytes, all below kBigRecord.
      std::string record = kvtest::MakeRecord(n, 3000 + 97 * (i % 40));
      if (kvtest::Insert(fh[f], record) <= 0) {
        failures.Add("insert " + std::to_string(n) + ": " + std::to_string(KVK_geterrno(fh[f])));
        continue;
      }
      ++live[f];
      // Every fifth insert (i = 4, 9, …) is read back and rewritten at 7000 bytes; every tenth (i
      // = 9, 19, …) is then removed, and `live` goes down only if the remove succeeds.
      if (i % 5 == 4) {
        // Rewrite the record just inserted with another size, then maybe remove it.
        char key[8];
        std::snprintf(key, sizeof key, "%06d", n);
        std::string buf(kvtest::kBigRecord, '\0');
        if (KVK_seek(fh[f], key, 6, 1) != 0 ||
            KVK_RestrictedRead(fh[f], nullptr, 1, buf.data(), static_cast<int>(buf.size()), 0) <=
                0) {
          failures.Add("reread " + std::to_string(n));
          continue;
        }
        std::string longer = kvtest::MakeRecord(n, 7000);
        if (KVK_ExtWrite(fh[f], longer.data(), static_cast<int>(longer.size())) <= 0)
          failures.Add("rewrite " + std::to_string(n) + ": " + std::to_string(KVK_geterrno(fh[f])));
        if (i % 10 == 9) {
          if (KVK_remove(fh[f], key, 6) != 0)
            failures.Add("remove " + std::to_string(n) + ": " +
                         std::to_string(KVK_geterrno(fh[f])));
          else
            --live[f];
        }
      }
    }
    for (int h : fh) KVK_close(h);
    ++writersDone;
  };

  auto scanner = [&](int s) {
    int fh[2] = {kvtest::Open(files[0]), kvtest::Open(files[1])};
    std::string buf(kvtest::kBigRecord, '\0');
    // Scanners run until both writers finish; (pass + s) % 2 starts the two scanners on different
    // files and then alternates.
    for (int pass = 0; writersDone.load() < kWriters; ++pass) {
      const int f = (pass + s) % 2;
      if (KVK_seek(fh[f], "", 0, 1) != 0 && KVK_geterrno(fh[f]) != kKvErrNoRecord) {
        failures.Add("seek: " + std::to_string(KVK_geterrno(fh[f])));
        continue;
      }
      std::string last;
      for (;;) {
        int len =
            KVK_RestrictedRead(fh[f], nullptr, 1, buf.data(), static_cast<int>(buf.size()), 0);
        if (len == kKvEndOfRange) break;
        if (len < 0) {
          failures.Add("scan read: " + std::to_string(KVK_geterrno(fh[f])));
          break;
        }
        std::string record(buf.data(), static_cast<std::size_t>(len));
        if (!kvtest::RecordIsWhole(record)) failures.Add("torn record in a scan");
        // Within one pass, keys must rise strictly, even while records are inserted, rewritten and
        // removed.
        if (!last.empty() && record.compare(0, 6, last) <= 0) failures.Add("scan out of order");
        last = record.substr(0, 6);
      }
    }
    for (int h : fh) KVK_close(h);
  };

  auto opener = [&] {
    while (writersDone.load() < kWriters) {
      for (const std::string& path : files) {
        int fh = kvtest::Open(path);
        KvFileInfo info;
        // Any failure to open or describe counts as one failure; the handle is closed in either
        // case.
        if (fh <= 0 || KVDescribeFile(fh, &info) == 0) failures.Add("describe");
        KVK_close(fh);
      }
    }
  };

  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) threads.emplace_back(writer, w + 1);
  for (int s = 0; s < kScanners; ++s) threads.emplace_back(scanner, s);
  threads.emplace_back(opener);
  for (auto& t : threads) t.join();

  EXPECT_EQ(failures.count.load(), 0) << failures.first;
  for (int f = 0; f < 2; ++f) {
    int fh = kvtest::Open(files[f]);
    ASSERT_EQ(KVK_seek(fh, "", 0, 1), 0);
    std::string buf(kvtest::kBigRecord, '\0');
    int records = 0;
    while (KVK_RestrictedRead(fh, nullptr, 1, buf.data(), static_cast<int>(buf.size()), 0) > 0)
      ++records;
    // A complete scan ends with kKvErrEndOfFile left as the handle's error.
    EXPECT_EQ(KVK_geterrno(fh), kKvErrEndOfFile);
    EXPECT_EQ(records, live[f].load());
    char report[512];
    EXPECT_EQ(KVK_check(fh, report, sizeof report), 0) << report;
    KVK_close(fh);
  }
  // At least one map growth must have happened during the run.
  EXPECT_GT(rz::kv::MapResizeCount(), resizesBefore);
  rz::kv::SetInitialMapSize(previousMap);
  rz::kv::SetWriterWait(previousWait);
}

}  // namespace
