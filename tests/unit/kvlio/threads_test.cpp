// Keyed files shared by threads and processes: a child after fork() never
// uses its parent's environment, a stopped writer makes others wait a bounded
// time and answer "busy", an idle handle holds no reader slot, every name of a
// file shares one environment, the map starts small, and a batch stays on the
// thread that began it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "kvlio/handles.h"
#include "kvlio/store.h"
#include "tests/unit/kvlio/kv_test_util.h"

namespace {

using kvtest::ScratchDir;

const char* kSmall = R"(
[table SMALL]
file = small.kv
[layout SMALL]
separator = |
key = PK 1:0:6
)";

std::string Rec(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%06d|value %d", n, n);
  return buf;
}

std::string FileWith(const ScratchDir& dir, int records) {
  std::string path = kvtest::CreateFromText(dir, kSmall, "SMALL");
  int fh = kvtest::Open(path);
  for (int i = 0; i < records; ++i) EXPECT_GT(kvtest::Insert(fh, Rec(i)), 0);
  KVK_close(fh);
  return path;
}

// Records of a scan with raw calls only (usable in a child process).
int CountRecords(int fh) {
  if (KVK_seek(fh, "", 0, 1) != 0) return KVK_geterrno(fh) == kKvErrNoRecord ? 0 : -1;
  char buf[256];
  int n = 0;
  for (;;) {
    int len = KVK_RestrictedRead(fh, nullptr, 1, buf, sizeof buf, 0);
    if (len == kKvEndOfRange) return n;
    if (len < 0) return -1;
    ++n;
  }
}

MDB_env* EnvOf(int fh) {
  return rz::kv::FindFileHandle(fh)->entry->env;
}

int ReaderSlots(int fh) {
  int lines = 0;
  mdb_reader_list(
      EnvOf(fh),
      [](const char* text, void* ctx) {
        if (std::strstr(text, "(no active readers)") == nullptr &&
            std::strstr(text, "pid") == nullptr)
          ++*static_cast<int*>(ctx);
        return 0;
      },
      &lines);
  return lines;
}

TEST(Fork, ChildNeverUsesItsParentsEnvironment) {
  ScratchDir dir;
  std::string path = FileWith(dir, 20);
  int fh = kvtest::Open(path);
  ASSERT_EQ(CountRecords(fh), 20);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    // The inherited handle refuses cleanly; the child's own open works.
    if (KVK_seek(fh, "", 0, 1) != kKvFail || KVK_geterrno(fh) != kKvErrBadHandle) code |= 1;
    std::uint16_t error = 0;
    int own = KVK_OpenExt(0, path.c_str(), "", 0, 0, &error);
    if (own <= 0) {
      code |= 2;
    } else {
      if (rz::kv::FindFileHandle(own)->entry == rz::kv::FindFileHandle(fh)->entry) code |= 4;
      if (CountRecords(own) != 20) code |= 8;
      if (kvtest::Insert(own, Rec(100)) <= 0) code |= 16;
      KVK_close(own);
    }
    if (KVK_close(fh) != 0) code |= 32;
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent's environment is untouched and sees the child's insert.
  EXPECT_EQ(CountRecords(fh), 21);
  EXPECT_GT(kvtest::Insert(fh, Rec(101)), 0);
  KVK_close(fh);
}

TEST(WriterLock, StoppedWriterMakesOthersBusyNotStuck) {
  ScratchDir dir;
  std::string path = FileWith(dir, 3);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::uint16_t error = 0;
    int fh = KVK_OpenExt(0, path.c_str(), "", 0, 0, &error);
    if (fh <= 0 || KVK_BeginBatch(fh) != 0 || kvtest::Insert(fh, Rec(50)) <= 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(2);
    raise(SIGSTOP);
    _exit(0);
  }
  char x;
  ASSERT_EQ(read(ready[0], &x, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));

  int previous = rz::kv::SetWriterWait(600);
  int fh = kvtest::Open(path);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kvtest::Insert(fh, Rec(60)), kKvFail);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(KVK_geterrno(fh), kKvErrBusy);
  EXPECT_GE(waited, std::chrono::milliseconds(500));
  EXPECT_LT(waited, std::chrono::seconds(5));
  char text[512];
  KVGetErrorText(0, text, sizeof text);
  EXPECT_NE(std::strstr(text, "busy"), nullptr) << text;
  // Readers are not held up, and see none of the stopped batch.
  EXPECT_EQ(CountRecords(fh), 3);

  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The dead writer's locks are gone: writing works again.
  EXPECT_GT(kvtest::Insert(fh, Rec(61)), 0);
  EXPECT_EQ(CountRecords(fh), 4);
  KVK_close(fh);
  rz::kv::SetWriterWait(previous);
}

TEST(Readers, IdleHandlesHoldNoReaderSlot) {
  ScratchDir dir;
  std::string path = FileWith(dir, 10);
  int handles[4];
  for (int& fh : handles) fh = kvtest::Open(path);
  for (int fh : handles) EXPECT_EQ(CountRecords(fh), 10);
  EXPECT_EQ(ReaderSlots(handles[0]), 0);
  // A scan in progress holds one; its end gives it back.
  ASSERT_EQ(KVK_seek(handles[1], "", 0, 1), 0);
  char buf[64];
  ASSERT_GT(KVK_RestrictedRead(handles[1], nullptr, 1, buf, sizeof buf, 0), 0);
  EXPECT_EQ(ReaderSlots(handles[0]), 1);
  EXPECT_EQ(CountRecords(handles[1]), 10);
  KvFileInfo info;
  EXPECT_NE(KVDescribeFile(handles[2], &info), 0);
  EXPECT_GT(KVK_ExtReadDirect(handles[3], nullptr, 1, buf, sizeof buf, 2), 0);
  EXPECT_EQ(ReaderSlots(handles[0]), 0);
  for (int fh : handles) KVK_close(fh);
}

TEST(Registry, EveryNameOfAFileSharesOneEnvironment) {
  ScratchDir dir;
  std::string path = FileWith(dir, 2);
  ASSERT_EQ(link(path.c_str(), dir.File("hard.kv").c_str()), 0);
  ASSERT_EQ(symlink(path.c_str(), dir.File("soft.kv").c_str()), 0);
  int a = kvtest::Open(path), b = kvtest::Open(dir.File("hard.kv")),
      c = kvtest::Open(dir.File("soft.kv"));
  EXPECT_EQ(rz::kv::FindFileHandle(a)->entry, rz::kv::FindFileHandle(b)->entry);
  EXPECT_EQ(rz::kv::FindFileHandle(a)->entry, rz::kv::FindFileHandle(c)->entry);
  EXPECT_GT(kvtest::Insert(b, Rec(7)), 0);
  EXPECT_EQ(CountRecords(a), 3);
  for (int fh : {a, b, c}) KVK_close(fh);
}

TEST(MapSize, OpeningReservesLittleAddressSpace) {
  ScratchDir dir;
  std::string path = FileWith(dir, 5);
  int fh = kvtest::Open(path);
  MDB_envinfo info;
  ASSERT_EQ(mdb_env_info(EnvOf(fh), &info), 0);
  EXPECT_LT(info.me_mapsize, std::size_t{64} << 20);
  KVK_close(fh);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A process limited to 8 GB of address space opens and writes it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{8000000ull * 1024, 8000000ull * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    std::uint16_t error = 0;
    int own = KVK_OpenExt(0, path.c_str(), "", 0, 0, &error);
    if (own <= 0) _exit(1);
    _exit(CountRecords(own) == 5 && kvtest::Insert(own, Rec(9)) > 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

TEST(Batch, StaysOnTheThreadThatBeganIt) {
  ScratchDir dir;
  std::string path = FileWith(dir, 1);
  int fh = kvtest::Open(path);
  ASSERT_EQ(KVK_BeginBatch(fh), 0);
  ASSERT_GT(kvtest::Insert(fh, Rec(2)), 0);
  int rc = 0, error = 0, endRc = 0;
  std::thread other([&] {
    rc = kvtest::Insert(fh, Rec(3));
    error = KVK_geterrno(fh);
    endRc = KVK_EndBatch(fh, 1);
  });
  other.join();
  EXPECT_EQ(rc, kKvFail);
  EXPECT_EQ(error, kKvErrInvalidFunction);
  EXPECT_EQ(endRc, kKvFail);
  ASSERT_EQ(KVK_EndBatch(fh, 1), 0);
  EXPECT_EQ(CountRecords(fh), 2);
  KVK_close(fh);
}

}  // namespace
