// The saved-password store: saving and finding, the atomic replacement that
// leaves mode 0600 and no stray files, and the stores that are refused (open to
// other users, a symbolic link, a FIFO, another user's file, an oversized file)
// with their reason in the debug log.
#include "isam/saved_passwords.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/debug_log.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class SavedPasswordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = test::ScratchDir("passwords");
    ASSERT_FALSE(home_.empty());
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    store_ = home_ + "/korvala/file-passwords";
    log_ = home_ + "/trace.log";
    SetLogPath(log_.c_str());
    SetLogging(true);
  }
  void TearDown() override {
    DebugLog(nullptr);
    SetLogging(false);
    unsetenv("XDG_CONFIG_HOME");
    test::RemoveScratchDir(home_);
  }
  // Puts a store in place with the given content and mode.
  void PlaceStore(const std::string& content, mode_t mode) {
    std::filesystem::create_directories(home_ + "/korvala");
    std::ofstream(store_) << content;
    ASSERT_EQ(chmod(store_.c_str(), mode), 0);
  }
  // The store is not used: nothing is found, nothing saved, and the log says why.
  void ExpectRefused(const char* reason) {
    std::string password;
    EXPECT_FALSE(FindSavedPassword("/data/orders.kv", &password));
    EXPECT_FALSE(SavePassword("/data/orders.kv", "new"));
    EXPECT_NE(Read(log_).find(reason), std::string::npos) << Read(log_);
  }
  std::string home_, store_, log_;
};

TEST_F(SavedPasswordsTest, SaveReplaceAndFind) {
  EXPECT_EQ(SavedPasswordFile(), store_);
  std::string password;
  EXPECT_FALSE(FindSavedPassword("/data/orders.kv", &password));  // no store yet
  ASSERT_TRUE(SavePassword("/data/orders.kv", "s3cret"));
  ASSERT_TRUE(SavePassword("/data/items.kv", std::string("tab\there\nnl\0", 12)));
  ASSERT_TRUE(SavePassword("/data/orders.kv", "changed"));
  ASSERT_TRUE(FindSavedPassword("/data/orders.kv", &password));
  EXPECT_EQ(password, "changed");
  ASSERT_TRUE(FindSavedPassword("/data/items.kv", &password));
  EXPECT_EQ(password, std::string("tab\there\nnl\0", 12));
  EXPECT_FALSE(FindSavedPassword("/data/other.kv", &password));
  EXPECT_FALSE(SavePassword("/data/a\tb.kv", "x"));  // a path that would break the line

  // Replaced through a new file: mode 0600, folder 0700, no temporary file left.
  EXPECT_EQ(Mode(store_), 0600u);
  EXPECT_EQ(Mode(home_ + "/korvala"), 0700u);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(home_ + "/korvala")) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "file-passwords");
  }
  EXPECT_EQ(files, 1);
  EXPECT_EQ(Read(store_),
            "/data/orders.kv\t6368616e676564\n/data/items.kv\t7461620968657265"
            "0a6e6c00\n");
}

TEST_F(SavedPasswordsTest, StoreOpenToOthersIsRefused) {
  PlaceStore("/data/orders.kv\t73336372657400\n", 0644);
  ExpectRefused("is open to other users");
  EXPECT_EQ(Read(store_), "/data/orders.kv\t73336372657400\n");  // left as it was
  ASSERT_EQ(chmod(store_.c_str(), 0620), 0);                     // group-writable
  std::string password;
  EXPECT_FALSE(FindSavedPassword("/data/orders.kv", &password));
  ASSERT_EQ(chmod(store_.c_str(), 0600), 0);
  EXPECT_TRUE(FindSavedPassword("/data/orders.kv", &password));
}

TEST_F(SavedPasswordsTest, SymbolicLinkIsRefusedAndItsTargetUntouched) {
  const std::string elsewhere = home_ + "/elsewhere";
  std::ofstream(elsewhere) << "/data/orders.kv\t7833\n";
  ASSERT_EQ(chmod(elsewhere.c_str(), 0600), 0);
  std::filesystem::create_directories(home_ + "/korvala");
  ASSERT_EQ(symlink(elsewhere.c_str(), store_.c_str()), 0);
  ExpectRefused("is a symbolic link");
  EXPECT_EQ(Read(elsewhere), "/data/orders.kv\t7833\n");
}

TEST_F(SavedPasswordsTest, FifoIsRefusedWithoutHanging) {
  std::filesystem::create_directories(home_ + "/korvala");
  ASSERT_EQ(mkfifo(store_.c_str(), 0600), 0);
  alarm(20);  // a hang ends the test program
  ExpectRefused("is not a regular file");
  alarm(0);
}

TEST_F(SavedPasswordsTest, OversizedStoreIsRefused) {
  PlaceStore(std::string((1 << 20) + 1, '\n'), 0600);
  ExpectRefused("is larger than 1 MiB");
}

TEST_F(SavedPasswordsTest, AnotherUsersStoreIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
  PlaceStore("/data/orders.kv\t7833\n", 0600);
  ASSERT_EQ(chown(store_.c_str(), 65534, 65534), 0);
  ExpectRefused("belongs to another user");
}

}  // namespace
}  // namespace rz
