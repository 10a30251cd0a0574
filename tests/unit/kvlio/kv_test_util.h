// Helpers for keyed-file tests: a scratch directory per test, files created from
// a layout written in the definition grammar, and short forms of common calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kvlio/definitions.h"
#include "kvlio/kvlio.h"

namespace kvtest {

/// A fresh directory under the build tree, removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("RZ_BINARY_DIR");
    std::string root = base ? base : RZ_BINARY_DIR;
    std::string pattern = root + "/kvtest-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Creates the file of table `table` from definition text holding its [table]
/// and [layout] sections; the file name is the table's `file`, inside `dir`.
inline std::string CreateFromText(const ScratchDir& dir, const std::string& text,
                                  const std::string& table, int env = 0) {
  rz::kv::Definitions defs;
  std::string message;
  EXPECT_TRUE(rz::kv::ParseDefinitions("test.ddf", text, &defs, &message)) << message;
  const rz::kv::LayoutDefinition* layout = defs.FindLayout(table);
  const rz::kv::TableDefinition* def = defs.FindTable(table);
  if (!layout || !def) {
    ADD_FAILURE() << "no layout for " << table;
    return {};
  }
  std::string path = dir.File(def->file);
  std::uint16_t error = 0;
  int rc = KVK_CreateExt(env, path.c_str(), layout->password.c_str(), -1, &layout->info,
                         layout->keys.data(), layout->segments.data(), &error);
  EXPECT_EQ(rc, 0) << "create " << path << " error " << error;
  return path;
}

inline int Open(const std::string& path, int flags = 0, const char* password = "") {
  std::uint16_t error = 0;
  int fh = KVK_OpenExt(0, path.c_str(), password, -1, flags, &error);
  EXPECT_GT(fh, 0) << "open " << path << " error " << error;
  return fh;
}

inline int Insert(int fh, const std::string& record) {
  return KVK_insert(fh, record.data(), static_cast<int>(record.size()));
}

/// Reads the rest of a scan on key keyNo (1 = key 0): the records in order.
inline std::vector<std::string> ReadAll(int fh, int keyNo, int flags = 0) {
  std::vector<std::string> out;
  char buf[4096];
  for (;;) {
    int n = KVK_RestrictedRead(fh, nullptr, keyNo, buf, sizeof buf, flags);
    if (n == kKvEndOfRange) break;
    if (n < 0) {
      ADD_FAILURE() << "read error " << KVK_geterrno(fh);
      break;
    }
    out.emplace_back(buf, n);
  }
  return out;
}

/// Scan of key keyNo from a prefix (empty = all).
inline std::vector<std::string> Scan(int fh, int keyNo, const std::string& prefix = "") {
  int rc = KVK_seek(fh, prefix.data(), static_cast<int>(prefix.size()), keyNo);
  if (rc != 0 && KVK_geterrno(fh) != kKvErrNoRecord) ADD_FAILURE() << "seek error";
  return ReadAll(fh, keyNo);
}

}  // namespace kvtest
