// Environments, logon, catalogs and dictionaries: the table list of "dir,inifile",
// the 960-byte column entries byte by byte, path place holders, and definition
// errors that name file and line.
#include <cstring>
#include <fstream>

#include "kvlio/definition_cache.h"
#include "tests/unit/kvlio/kv_test_util.h"
#include "tests/unit/scratch.h"

namespace {

using kvtest::ScratchDir;

// Missing parent folders are made first so that cases can write nested files such as
// sub/orders.ddf.
void Write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Environment, ModesVersionAndLogon) {
  int env = KVK_AllocEnv();
  ASSERT_GT(env, 0);
  int version = KVGetEnvMode(env, kKvModeVersion);
  // Dividing by 10000 keeps the leading digits, so the version must lie in 4200000..4209999.
  EXPECT_EQ(version / 10000, 420);
  EXPECT_GE(version, 4100504);
  EXPECT_EQ(KVSetEnvMode(env, kKvModeCacheSize, 8), 0);
  EXPECT_EQ(KVGetEnvMode(env, kKvModeCacheSize), 8);
  EXPECT_EQ(KVSetEnvMode(env, kKvModeCompany, "ACME"), 0);
  // Reading the company mode answers the length of the stored text, 4 for "ACME", not the text
  // itself.
  EXPECT_EQ(KVGetEnvMode(env, kKvModeCompany), 4);
  // An unknown mode number and an unknown environment number both answer -1.
  EXPECT_EQ(KVSetEnvMode(env, 99, 1), -1);
  EXPECT_EQ(KVSetEnvMode(12345, kKvModeBurst, 1), -1);
  // No file server yet: connecting answers a network error, not a version conflict.
  int connect = KVGetEnvMode(env, kKvModeConnect);
  EXPECT_NE(connect, 0);
  EXPECT_NE(connect, kKvVersionConflict);
  EXPECT_EQ(kvk_callback.accessCheck(env, "u", "c", "", "/tmp", "", "host"), kKvLocalRights);

  int flags = 0, id = 0;
  char reply[256] = {};
  // KVLogon answers 1 and fills id. Later calls need the handle that KVRequestHandle makes from
  // that id, and an id never issued gives handle 0.
  ASSERT_EQ(KVLogon(env, "mia", "ACME", "", "", &flags, "/tmp", 0, 0, &id, reply), 1);
  EXPECT_NE(reply[0], '\0');
  int hLogon = KVRequestHandle(env, &id);
  EXPECT_GT(hLogon, 0);
  int bogus = id + 1000;
  EXPECT_EQ(KVRequestHandle(env, &bogus), 0);
  EXPECT_EQ(KVLogoff(env, "mia", "ACME", "", "", &flags, &id, reply), 1);
  EXPECT_EQ(KVFreeHandle(hLogon), 0);
  KvTableEntry entry;
  // Once freed, the handle is refused with -1, which differs from the 0 that KVFetchTable answers
  // past the last table.
  EXPECT_EQ(KVFetchTable(hLogon, 0, &entry), -1);

  // A remote logon cannot succeed while there is no file server.
  ASSERT_EQ(KVSetEnvMode(env, kKvModeHost, "server"), 0);
  EXPECT_EQ(KVLogon(env, "mia", "ACME", "", "", &flags, "/tmp", 0, 0, &id, reply), 0);
  EXPECT_EQ(KVK_DeAllocEnv(env), 0);
  // A second deallocation of the same environment answers -1.
  EXPECT_EQ(KVK_DeAllocEnv(env), -1);
}

// The placeholders %C$ and %U$ in file paths become the environment's company and user. ONEROW has
// a record but no file, and REF's position "@-1:4" has a negative first part.
const char* kDictionary = R"(; the data dictionary
[table CUSTOMERS]
file = data/%C$/customers.kv
[columns CUSTOMERS]
CUSTNO = N/F 6 @1:0 note "Customer number"
NAME   = S 30 @2:0
JOINED = D 8 @3:0 format "DATE*SSI"
REGION = S 2 @4:0 mask "XX" filter = "EU"
BAL    = N/F 10.2 @5:0 format "RIGHT48" flags 2 attr 7
REF    = S 6 @-1:4 alias CUSTNO

[table *SYSTEM]
file = sys.kv

[table ORDERS]
file = %U$/orders.kv
dictionary = sub/orders.ddf
trim = yes
sorted = yes
flags = 5

[table ONEROW]
record = "A|B\x00C"
)";

class Catalog : public ::testing::Test {
 protected:
  // The logon path is the scratch folder, so relative names such as "extra.ini" and
  // "sub/orders.ddf" resolve against it. Company and user are set before logon so that the
  // placeholders can expand.
  void SetUp() override {
    Write(dir_.File("korvala.ddf"), kDictionary);
    Write(dir_.File("sub/orders.ddf"), "[columns ORDERS]\nORDNO = N/F 8 @1:0\nQTY = N/Z 5 @2:0\n");
    Write(dir_.File("extra.ini"),
          "[table NOTES]\nfile = notes.kv\n[columns NOTES]\nTXT = S 10 @1:0\n");
    env_ = KVK_AllocEnv();
    KVSetEnvMode(env_, kKvModeCompany, "ACME");
    KVSetEnvMode(env_, kKvModeUser, "mia");
    int flags = 0, id = 0;
    char reply[256];
    ASSERT_EQ(KVLogon(env_, "mia", "ACME", "", "", &flags, dir_.path().c_str(), 0, 0, &id, reply),
              1);
    logon_ = KVRequestHandle(env_, &id);
  }
  void TearDown() override {
    KVFreeHandle(logon_);
    KVK_DeAllocEnv(env_);
  }

  // rc and error must agree on zero. The helper returns 0 on success or the error code, so callers
  // can compare with one value.
  int GetTables(const std::string& catalogs, int* count) {
    int error = -1;
    int rc = KVGetTables(logon_, catalogs.c_str(), static_cast<int>(catalogs.size()), 0, 0, 0, 0, 0,
                         count, &error);
    EXPECT_EQ(rc == 0, error == 0);
    return rc == 0 ? 0 : error;
  }

  ScratchDir dir_;
  int env_ = 0;
  int logon_ = 0;
};

TEST_F(Catalog, TablesOfDirectoryAndIniFile) {
  int count = 0;
  ASSERT_EQ(GetTables(dir_.path() + ",extra.ini", &count), 0);
  // The four tables of korvala.ddf come first and the one table of extra.ini follows, giving 5.
  ASSERT_EQ(count, 5);
  std::vector<KvTableEntry> t(count);
  for (int i = 0; i < count; ++i) ASSERT_EQ(KVFetchTable(logon_, i, &t[i]), 1);
  EXPECT_EQ(KVFetchTable(logon_, count, &t[0]), 0);
  // Reading the entry's first bytes as text shows that the table name starts at offset 0.
  const char* raw = reinterpret_cast<const char*>(&t[0]);
  EXPECT_STREQ(raw, "CUSTOMERS");
  EXPECT_STREQ(t[0].path, "data/ACME/customers.kv");
  EXPECT_STREQ(t[0].dictPath, "");  // the directory's own dictionary
  EXPECT_STREQ(t[1].name, "*SYSTEM");
  EXPECT_STREQ(t[2].path, "mia/orders.kv");
  // Both sides are canonical, so links in the scratch path do not change the comparison.
  EXPECT_EQ(std::string(t[2].dictPath),
            std::filesystem::canonical(dir_.path()).string() + "/sub/orders.ddf");
  EXPECT_EQ(t[2].trimFlag, 1);
  EXPECT_EQ(t[2].sorted, 1);
  EXPECT_EQ(t[2].flags, 5);
  EXPECT_EQ(t[3].recordLength, 5);
  // The "\x00" escape becomes one zero byte, so "A|B\x00C" has length 5 and is compared with an
  // explicit length.
  EXPECT_EQ(std::string(t[3].record, 5), std::string("A|B\0C", 5));
  EXPECT_STREQ(t[4].name, "NOTES");
  EXPECT_EQ(std::string(t[4].dictPath),
            std::filesystem::canonical(dir_.File("extra.ini")).string());

  // A directory without a dictionary has no tables; a missing IniFile is an error.
  ScratchDir empty;
  ASSERT_EQ(GetTables(empty.path(), &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(GetTables(dir_.path() + ",missing.ini", &count), kKvErrNoFile);
  // A "[rmt:host;port]" prefix asks for a remote catalog, which answers a network error while
  // there is no file server.
  EXPECT_EQ(GetTables("[rmt:host;20222]" + dir_.path(), &count), kKvErrNetwork);
}

// memcpy reads a value at any byte offset of the entry, whatever its alignment. TextAt reads the
// zero-terminated text that starts at the offset.
template <typename T>
T At(const KvColumnEntry& e, int offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const char*>(&e) + offset, sizeof v);
  return v;
}
std::string TextAt(const KvColumnEntry& e, int offset) {
  return reinterpret_cast<const char*>(&e) + offset;
}

// The text position "@1:0" is kept both as text at 241 and as two ints at 924 and 928, so REF's
// "@-1:4" reads as -1 and 4. The byte at 920 holds the filter operator: '=' for REGION and 0 for
// BAL, which has no filter.
TEST_F(Catalog, ColumnEntriesByteByByte) {
  int count = 0;
  ASSERT_EQ(KVGetColumns(logon_, "", 0, "CUSTOMERS", &count), 0);
  ASSERT_EQ(count, 6);
  std::vector<KvColumnEntry> c(count);
  for (int i = 0; i < count; ++i) ASSERT_EQ(KVFetchColumn(logon_, i, &c[i]), 0);
  // Column fetches answer 0 per entry and -1 past the end, while table fetches answer 1 and 0.
  EXPECT_EQ(KVFetchColumn(logon_, count, &c[0]), -1);

  EXPECT_EQ(TextAt(c[0], 0), "CUSTNO");
  EXPECT_EQ(TextAt(c[0], 64), "Customer number");
  EXPECT_EQ(At<int>(c[0], 916) & 0x04, 0x04);
  EXPECT_EQ(TextAt(c[0], 241), "1:0");
  EXPECT_EQ(At<char>(c[0], 932), 'N');
  EXPECT_EQ(At<char>(c[0], 936), 'F');
  EXPECT_EQ(At<int>(c[0], 940), 6);
  EXPECT_EQ(At<char>(c[1], 936), 0);
  EXPECT_EQ(At<int>(c[1], 916) & 0x04, 0);
  EXPECT_EQ(TextAt(c[2], 128), "DATE*SSI");
  EXPECT_EQ(At<char>(c[2], 932), 'D');
  EXPECT_EQ(TextAt(c[3], 770), "XX");
  EXPECT_EQ(At<char>(c[3], 920), '=');
  EXPECT_EQ(TextAt(c[3], 706), "EU");
  // The int at 924 matches the first part of REGION's "@4:0".
  EXPECT_EQ(At<int>(c[3], 924), 4);
  EXPECT_EQ(At<char>(c[4], 920), 0);
  EXPECT_EQ(TextAt(c[4], 128), "RIGHT48");
  EXPECT_EQ(At<int>(c[4], 944), 2);
  EXPECT_EQ(At<int>(c[4], 916), 2);
  // "attr 7" is stored as a single byte at 956.
  EXPECT_EQ(At<char>(c[4], 956), 7);
  EXPECT_EQ(TextAt(c[5], 241), "-1:4");
  EXPECT_EQ(At<int>(c[5], 924), -1);
  EXPECT_EQ(At<int>(c[5], 928), 4);
  EXPECT_EQ(TextAt(c[5], 834), "CUSTNO");

  // Columns from another dictionary; a table without columns; a missing dictionary.
  ASSERT_EQ(KVGetColumns(logon_, "sub/orders.ddf", 0, "orders", &count), 0);
  EXPECT_EQ(count, 2);
  // ONEROW has no columns section, which gives a count of 0 and no error.
  ASSERT_EQ(KVGetColumns(logon_, "", 0, "ONEROW", &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(KVGetColumns(logon_, "nowhere.ddf", 0, "X", &count), kKvErrNoFile);
}

// Each message starts with the file name and the 1-based line of the fault. A table defined twice
// names the line of its second header, 4, and a layout without a key names the line of its layout
// header, 3.
TEST_F(Catalog, BadDefinitionsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"name = value\n", "bad.ddf:1: entry outside a section"},
      {"[view T]\n", "bad.ddf:1: unknown section kind 'view'"},
      {"[table T]\n", "bad.ddf:1: table 'T' needs a file"},
      {"[table T]\nfile = x\nbogus = 1\n", "bad.ddf:3: unknown table attribute 'bogus'"},
      {"[table T]\nfile = \"x\n", "bad.ddf:2: unterminated quoted text"},
      {"[table T]\nfile = x\n\n[table T]\nfile = y\n", "bad.ddf:4: table 'T' is defined twice"},
      {"[columns T]\nA = S 5 @1:0\nB = Q 5 @1:0\n", "bad.ddf:3: column 'B': type must be"},
      {"[columns T]\nA = S 0 @1:0\n", "bad.ddf:2: column 'A': length must be"},
      {"[columns T]\nA = N 5.6 @1:0\n", "bad.ddf:2: column 'A': decimals"},
      {"[columns T]\nA = S 5 1:0\n", "bad.ddf:2: column 'A': expected the position"},
      {"[columns T]\nA = S 5 @1:0 filter ~ x\n", "bad.ddf:2: column 'A': filter operator"},
      {"[columns T]\nA = S 5 @1:0 colour red\n",
       "bad.ddf:2: column 'A': unknown attribute 'colour'"},
      {"[layout T]\nkey = K 1:0:4\n", "bad.ddf:1: layout for table 'T'"},
      {"[table T]\nfile = x\n[layout T]\nkey = K 1:0:200\n", "bad.ddf:4: segment '1:0:200'"},
      {"[table T]\nfile = x\n[layout T]\ntype = 1\n", "bad.ddf:3: layout of 'T' has no key"},
      {"[table T]\nfile = x\n[layout T]\nkey = K 1:0:4\nkey = L ext:0:4\n",
       "bad.ddf:3: layout of 'T': key 1 segment 0: only key 0 can be external"},
  };
  int count = 0;
  ASSERT_EQ(GetTables(dir_.path(), &count), 0);
  // This good list of four tables is what each refused load must leave in place.
  ASSERT_EQ(count, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string path = dir_.File("bad.ddf");
    Write(path, c.text);
    // One bad file in the list makes the whole list fail with kKvErrBadBuffer, and the message
    // text is then read from the environment.
    EXPECT_EQ(GetTables(dir_.path() + "," + path, &count), kKvErrBadBuffer);
    char text[512];
    KVGetErrorText(env_, text, sizeof text);
    EXPECT_NE(std::string(text).find(c.message), std::string::npos) << text;
    // Nothing of a refused catalog list is used: the last good list stays.
    KvTableEntry entry;
    ASSERT_EQ(KVFetchTable(logon_, 3, &entry), 1);
    EXPECT_STREQ(entry.name, "ONEROW");
    EXPECT_EQ(KVFetchTable(logon_, 4, &entry), 0);
  }
}

}  // namespace

namespace rz::kv {
namespace {

// A dictionary is parsed once while it is unchanged, and again after a change.
TEST(DefinitionCache, ReadsAFileOnceUntilItChanges) {
  const std::string dir = test::ScratchDir("defcache");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/korvala.ddf";
  std::ofstream(path) << "[table A]\nfile = a.kv\n";
  // first and second come from the unchanged file, and third is reused for both the rewritten file
  // and the broken one.
  std::shared_ptr<const Definitions> first, second, third;
  std::string message;
  ASSERT_EQ(CachedDefinitions(path, &first, &message), 0) << message;
  ASSERT_EQ(CachedDefinitions(path, &second, &message), 0) << message;
  // The same pointer from the second call shows that the unchanged file was not parsed again.
  EXPECT_EQ(first.get(), second.get());
  ASSERT_EQ(first->tables.size(), 1u);
  // A rewrite with another size is read again; the old copy stays valid.
  std::ofstream(path) << "[table A]\nfile = a.kv\n[table BB]\nfile = b.kv\n";
  ASSERT_EQ(CachedDefinitions(path, &third, &message), 0) << message;
  EXPECT_NE(third.get(), first.get());
  EXPECT_EQ(third->tables.size(), 2u);
  // The shared pointer keeps the first parse alive after the cache has moved on to the new one.
  EXPECT_EQ(first->tables.size(), 1u);
  // A broken file is refused with its line, and not kept.
  std::ofstream(path) << "[table C\n";
  EXPECT_NE(CachedDefinitions(path, &third, &message), 0);
  EXPECT_NE(message.find("korvala.ddf:1"), std::string::npos) << message;
  test::RemoveScratchDir(dir);
}

}  // namespace
}  // namespace rz::kv
