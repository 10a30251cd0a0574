// The debug log: lines with "\r\n", the switch, the path, a file that cannot be
// opened, closing and reopening, and whole lines from concurrent threads.
#include "config/debug_log.h"

#include <gtest/gtest.h>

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
  std::string dir_, path_;
};

TEST(DebugLogDefault, PathIsInTheTemporaryDirectory) {
  EXPECT_EQ(rz::LogPath(), rz::TempDirectory() + "/RIZEDIV.LOG");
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

TEST_F(DebugLogTest, NewPathTakesEffectAndLongPathsAreCut) {
  rz::DebugLog("first");
  std::string second = dir_ + "/second.log";
  rz::SetLogPath(second.c_str());
  rz::DebugLog("second");
  EXPECT_EQ(Read(path_), "first\r\n");
  EXPECT_EQ(Read(second), "second\r\n");
  std::string longPath(300, 'x');
  rz::SetLogPath(longPath.c_str());
  EXPECT_EQ(rz::LogPath(), std::string(rz::kLogPathSize - 1, 'x'));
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
