// Crash safety: a child process inserting in a loop is killed with SIGKILL at
// random moments; after each kill the file passes "kvtool check" and holds every
// record whose insert the child had reported done.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>
#include <thread>

#include "tests/unit/kvlio/kv_records.h"
#include "tests/unit/kvlio/kv_test_util.h"
#include "tests/unit/tools/tool_run.h"

namespace {

const char* kLog = R"(
[table CRASH]
file = crash.kv
[layout CRASH]
separator = |
key = PK 1:0:6
key = BYPAYLOAD dup 2:0:20:desc
)";

// Starts the writer with its standard output on a pipe.
pid_t StartWriter(const std::string& path, int start, int* readFd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::string first = std::to_string(start);
    execl(KV_CRASH_WRITER, KV_CRASH_WRITER, path.c_str(), first.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  *readFd = fds[0];
  return pid;
}

// Reads whole lines from the pipe until `want` numbers arrived (or the pipe ends).
void ReadReported(int fd, std::string* pending, std::vector<int>* done, std::size_t want) {
  char buf[4096];
  while (done->size() < want) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    pending->append(buf, n);
    std::size_t nl;
    while ((nl = pending->find('\n')) != std::string::npos) {
      done->push_back(std::atoi(pending->substr(0, nl).c_str()));
      pending->erase(0, nl + 1);
    }
  }
}

TEST(CrashSafety, KilledWriterLosesNoAcknowledgedInsert) {
  kvtest::ScratchDir dir;
  std::string path = kvtest::CreateFromText(dir, kLog, "CRASH");
  std::mt19937 random(12345);
  const int kRounds = 24;
  std::vector<int> acknowledged;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fd = -1;
    pid_t pid = StartWriter(path, round * 10000, &fd);
    ASSERT_GT(pid, 0);
    // Let it run for a random number of inserts, then a random fraction of one more.
    std::string pending;
    std::vector<int> done;
    ReadReported(fd, &pending, &done, std::uniform_int_distribution<int>(0, 25)(random));
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    ReadReported(fd, &pending, &done, SIZE_MAX);  // lines written before the kill
    close(fd);
    acknowledged.insert(acknowledged.end(), done.begin(), done.end());

    tooltest::RunResult check = tooltest::Kvtool("check " + path);
    ASSERT_EQ(check.status, 0) << check.output;

    int fh = kvtest::Open(path, kKvOpenReadOnly);
    std::string buf(256, '\0');
    for (int n : acknowledged) {
      std::string key = kvtest::MakeRecord(n, 100).substr(0, 6);
      ASSERT_EQ(KVK_seek(fh, key.data(), 6, 1), 0) << "record " << n << " lost";
      int len = KVK_RestrictedRead(fh, nullptr, 1, buf.data(), static_cast<int>(buf.size()), 0);
      ASSERT_GT(len, 0);
      ASSERT_EQ(std::string(buf.data(), len), kvtest::MakeRecord(n, 100)) << "record " << n;
    }
    KVK_close(fh);
  }
  EXPECT_GT(acknowledged.size(), static_cast<std::size_t>(kRounds));
}

}  // namespace
