// The debug log: lines with "\r\n", the switch, the path, a file that cannot be
// opened, closing and reopening, whole lines from concurrent threads, and the
// files it refuses to write to: symbolic links, FIFOs, other users' files.
#include "config/debug_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/host.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string(RZ_BINARY_DIR) + "/debuglog-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = dir_ + "/trace.log";
    rz::SetLogPath(path_.c_str());
    rz::SetLogging(true);
  }
  void TearDown() override {
    rz::DebugLog(nullptr);
    rz::SetLogging(false);
    std::filesystem::remove_all(dir_);
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }
  std::size_t Files() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::string dir_, path_;
};

TEST(DebugLogDefault, PathIsInTheTemporaryDirectoryPerUser) {
  EXPECT_EQ(rz::LogPath(), rz::TempDirectory() + "/RIZEDIV-" + std::to_string(geteuid()) + ".LOG");
  EXPECT_EQ(rz::LogPath(), rz::DefaultLogPath());
}

TEST_F(DebugLogTest, LinesEndWithCrLfAndAppend) {
  rz::DebugLog("Driver version: 4.20.1000");
  rz::DebugLogF("ISAMOpen: UserID='%s', length=%d", "mia", 3);
  EXPECT_EQ(Read(path_), "Driver version: 4.20.1000\r\nISAMOpen: UserID='mia', length=3\r\n");
  // A null text closes the file; the next line opens it again and appends.
  rz::DebugLog(nullptr);
  rz::DebugLog("ISAMClose");
  EXPECT_EQ(Read(path_),
            "Driver version: 4.20.1000\r\nISAMOpen: UserID='mia', length=3\r\nISAMClose\r\n");
}

TEST_F(DebugLogTest, NothingWhileOff) {
  rz::SetLogging(false);
  rz::DebugLog("hidden");
  rz::DebugLogF("%s", "hidden too");
  EXPECT_FALSE(std::filesystem::exists(path_));
  rz::SetLogging(true);
  rz::DebugLog("shown");
  EXPECT_EQ(Read(path_), "shown\r\n");
}

TEST_F(DebugLogTest, UnopenableFileTurnsLoggingOff) {
  rz::SetLogPath((dir_ + "/no/such/dir/trace.log").c_str());
  rz::DebugLog("lost");
  EXPECT_FALSE(rz::LoggingOn());
  // The next session that switches logging on tries again.
  rz::SetLogPath(path_.c_str());
  rz::SetLogging(true);
  rz::DebugLog("found");
  EXPECT_EQ(Read(path_), "found\r\n");
}

TEST_F(DebugLogTest, NewPathTakesEffectAndLongPathsAreRefused) {
  rz::DebugLog("first");
  std::string second = dir_ + "/second.log";
  rz::SetLogPath(second.c_str());
  rz::DebugLog("second");
  EXPECT_EQ(Read(path_), "first\r\n");
  EXPECT_EQ(Read(second), "second\r\n");
  EXPECT_EQ(Mode(second), 0600u);
  // A path one byte too long is not cut to a file beside the intended one.
  const std::string longPath = dir_ + "/" + std::string(rz::kLogPathSize - dir_.size() - 1, 'x');
  rz::SetLogPath(longPath.c_str());
  EXPECT_EQ(rz::LogPath(), "");
  rz::DebugLog("lost");
  EXPECT_FALSE(rz::LoggingOn());
  EXPECT_FALSE(std::filesystem::exists(longPath.substr(0, rz::kLogPathSize - 1)));
  EXPECT_EQ(Files(), 2u);
}

// Files the log must not be turned against: each is refused, written nothing,
// and logging is off afterwards.
TEST_F(DebugLogTest, SymbolicLinkIsRefusedAndItsTargetUntouched) {
  const std::string victim = dir_ + "/victim";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(symlink(victim.c_str(), path_.c_str()), 0);
  rz::DebugLog("attack");
  EXPECT_FALSE(rz::LoggingOn());
  EXPECT_EQ(Read(victim), "precious");
  // A dangling link is not followed to create its target either.
  const std::string absent = dir_ + "/absent";
  ASSERT_EQ(unlink(path_.c_str()), 0);
  ASSERT_EQ(symlink(absent.c_str(), path_.c_str()), 0);
  rz::SetLogging(true);
  rz::DebugLog("attack");
  EXPECT_FALSE(rz::LoggingOn());
  EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST_F(DebugLogTest, FifoNeitherHangsNorIsWritten) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  alarm(20);  // a hang ends the test program
  rz::DebugLog("nobody reads");
  EXPECT_FALSE(rz::LoggingOn());
  // With a reader the open succeeds, and the FIFO is refused all the same.
  const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  rz::SetLogging(true);
  rz::DebugLog("someone reads");
  EXPECT_FALSE(rz::LoggingOn());
  char buffer[64];
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 0);  // no writer left, nothing written
  close(reader);
  alarm(0);
}

TEST_F(DebugLogTest, DirectoryAndOtherUsersFilesAreRefused) {
  const std::string folder = dir_ + "/folder";
  std::filesystem::create_directory(folder);
  rz::SetLogPath(folder.c_str());
  rz::DebugLog("into a folder");
  EXPECT_FALSE(rz::LoggingOn());

  if (geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
  std::ofstream(path_) << "theirs";
  ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
  rz::SetLogPath(path_.c_str());
  rz::SetLogging(true);
  rz::DebugLog("not mine");
  EXPECT_FALSE(rz::LoggingOn());
  EXPECT_EQ(Read(path_), "theirs");
}

TEST_F(DebugLogTest, ConcurrentLinesStayWhole) {
  const int kThreads = 4, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) rz::DebugLogF("<T%d> line %04d of a table scan", t, i);
    });
  for (auto& th : threads) th.join();
  std::istringstream in(Read(path_));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    ASSERT_EQ(line.back(), '\r') << line;
    ASSERT_EQ(line.size(), std::string("<T0> line 0000 of a table scan\r").size()) << line;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
