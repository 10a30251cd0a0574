// Host facts: temporary files honour TMPDIR and the prefix, and the module path
// names an existing file.
#include "platform/host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace rz {
namespace {

TEST(Host, TempFileUsesTmpdirAndPrefix) {
  char dir[] = "/tmp/rz-host-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  // The trailing slash lets the test check that TempDirectory drops it.
  setenv("TMPDIR", (std::string(dir) + "/").c_str(), 1);
  EXPECT_EQ(TempDirectory(), dir);

  std::string path;
  // The path comes back through the pointer and starts with the TMPDIR folder followed by the
  // prefix.
  const int fd = CreateTempFile("LEM", &path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(path.rfind(std::string(dir) + "/LEM", 0), 0u) << path;
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  // The file is readable and writable only by its owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  close(fd);
  unlink(path.c_str());
  rmdir(dir);

  // An empty TMPDIR counts as unset, so "/tmp" is used.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(TempDirectory(), "/tmp");
  // The caller's TMPDIR is restored so that later tests are not affected.
  if (saved.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", saved.c_str(), 1);
}

TEST(Host, UserHostAndModule) {
  EXPECT_FALSE(UserName().empty());
  EXPECT_FALSE(HostName().empty());
  const std::string module = ModulePath();
  ASSERT_FALSE(module.empty());
  // The module path names a file that exists.
  EXPECT_EQ(access(module.c_str(), F_OK), 0) << module;
}

}  // namespace
}  // namespace rz
