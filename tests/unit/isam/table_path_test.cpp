// Path joining and the candidate paths of a table file.
#include "isam/table_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rz {
namespace {

// The cases expect JoinPath to join with one separator in the base's own style, so "/data" takes
// "/" and "C:\\data" takes "\\", without doubling a trailing one. A name with a leading slash, a
// drive letter or a double-backslash prefix comes back unchanged, and a name with one leading
// backslash is refused.
TEST(TablePath, JoinRules) {
  const struct {
    const char* base;
    const char* name;
    bool ok;
    const char* joined;
  } cases[] = {
      {"/data", "orders.kv", true, "/data/orders.kv"},
      {"/data/", "orders.kv", true, "/data/orders.kv"},
      {"C:\\data", "orders.kv", true, "C:\\data\\orders.kv"},
      {"C:\\data\\", "sub\\orders.kv", true, "C:\\data\\sub\\orders.kv"},
      {"/data", "/abs/orders.kv", true, "/abs/orders.kv"},
      {"/data", "D:orders.kv", true, "D:orders.kv"},
      {"/data", "\\\\server\\share\\o.kv", true, "\\\\server\\share\\o.kv"},
      {"/data", "\\root.kv", false, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(JoinPath(c.base, c.name, &out), c.ok) << c.base << " + " << c.name;
    // The output is compared only for joins expected to succeed, so a refused join may leave out
    // in any state.
    if (c.ok) {
      EXPECT_EQ(out, c.joined);
    }
  }
}

// The search order is each comma-separated entry of the second argument, then the third argument,
// then the bare name. The same vector is reused, and each expectation lists only that call's
// paths.
TEST(TablePath, CandidatesInOrder) {
  std::vector<std::string> out;
  ASSERT_TRUE(CandidatePaths("orders.kv", "/p1,/p2", "/data", &out));
  EXPECT_EQ(out, (std::vector<std::string>{"/p1/orders.kv", "/p2/orders.kv", "/data/orders.kv",
                                           "orders.kv"}));
  ASSERT_TRUE(CandidatePaths("/abs/orders.kv", "/p1", "/data", &out));
  EXPECT_EQ(out, (std::vector<std::string>{"/abs/orders.kv"}));
  ASSERT_TRUE(CandidatePaths("./orders.kv", "", "/data", &out));
  EXPECT_EQ(out, (std::vector<std::string>{"/data/./orders.kv"}));
  ASSERT_TRUE(CandidatePaths("./orders.kv", "", "", &out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(FolderOf("/defs/korvala.ddf"), "/defs");
  EXPECT_EQ(FolderOf("korvala.ddf"), "");
}

}  // namespace
}  // namespace rz
