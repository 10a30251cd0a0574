// ISAM sessions against a stand-in library that answers as a file server would:
// the environment modes, the version check, the logon, the remote access check
// in its four steps, every failure leaving no session behind, the log lines,
// and the table list read from the catalogs the access rights allow.
#include <gtest/gtest.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/data_source_settings.h"
#include "config/debug_log.h"
#include "isam/session.h"
#include "isam/table_list.h"
#include "platform/host.h"
#include "tests/unit/isam/kvlio_standin.h"
#include "tests/unit/isam/session_holder.h"

namespace rz {
namespace {

using test::Library;

// Drives ISAMOpen and ISAMClose against the library state reached through Library(). SetUp resets
// that state, and tests with several cases reset it again so that each Open sees fresh counters.
// The fixture holds settings filled in with a directory, a user and a company, plus a
// SessionHolder whose session TearDown closes if a test left it open; tests that close early set
// the pointer to null so the session is not closed twice. Library() records modes, access checks,
// logons and catalog reads, and the tests check those records as well as the session fields.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Library() = test::StandIn{};
    std::strcpy(settings.directory, "/data");
    std::strcpy(settings.userId, "clerk");
    std::strcpy(settings.company, "ACME");
  }
  void TearDown() override {
    if (conn.session) ISAMClose(conn.session);
  }
  // conn.accessMode is passed through, so a test sets it before calling. message receives the
  // error text when the open fails.
  ErrorCode Open() { return ISAMOpen(settings, conn.accessMode, &conn.session, message); }
  // A non-empty remoteHost sends Open down the remote path, which includes the port default and
  // the access check.
  void Remote() { std::strcpy(settings.remoteHost, "files.example"); }

  DataSourceSettings settings;
  test::SessionHolder conn;
  char message[kErrorTextSize] = {};
};

TEST_F(SessionTest, LocalSessionSetsModesTwiceAndLogsOn) {
  std::strcpy(settings.prefix, " a ; b ,c ");
  // cacheSize is given in megabytes: 2 ends up as 2 * 1048576 bytes in the session.
  settings.cacheSize = 2;
  settings.dirtyReads = 1;
  ASSERT_EQ(Open(), 0) << message;
  IsamSession* s = conn.session;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->writeEnabled, 1);
  EXPECT_EQ(s->accessRights, 0x303);
  EXPECT_EQ(s->readOnlyMode, 0);
  EXPECT_EQ(s->cacheBytes, 2 * 1048576);
  EXPECT_EQ(s->typeCount, 19);
  // Blanks are trimmed and ';' becomes ',', so " a ; b ,c " is stored as "a,b,c".
  EXPECT_STREQ(s->prefixList, "a,b,c");
  EXPECT_EQ(s->hLogon, 7);
  // The first pass runs before the write permission is known.
  EXPECT_EQ(Library().Mode(kKvModeReadOnly), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(Library().Mode(kKvModeDirectory), (std::vector<std::string>{"/data", "/data"}));
  EXPECT_EQ(Library().Mode(kKvModePrefixList), (std::vector<std::string>{"a,b,c", "a,b,c"}));
  EXPECT_EQ(Library().Mode(kKvModeCacheSize), (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(Library().Mode(kKvModeDirtyReads).size(), 2u);
  EXPECT_TRUE(Library().Mode(kKvModeBurst).empty());
  EXPECT_TRUE(Library().Mode(kKvModeHost).empty());
  // Locally, SILENT 0 leaves logonFlags at 0; in the remote test below the same setting gives 4.
  EXPECT_EQ(Library().logonFlags, 0);

  // Closing here and setting the pointer to null keeps TearDown from closing a second time. One
  // close must log off once and free exactly one handle and one environment.
  ISAMClose(conn.session);
  conn.session = nullptr;
  EXPECT_EQ(Library().logoffs, 1);
  EXPECT_EQ(Library().freedHandles, 1);
  EXPECT_EQ(Library().freedEnvs, 1);
}

TEST_F(SessionTest, ReadOnlyConnectionOpensFilesReadOnly) {
  // A read-only connection overrides the write pass, so the last read-only mode sent is "1".
  conn.accessMode = SQL_MODE_READ_ONLY;
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(conn.session->readOnlyMode, 1);
  EXPECT_EQ(Library().Mode(kKvModeReadOnly).back(), "1");
}

TEST_F(SessionTest, EmptyUserTakesTheSystemUserName) {
  // An empty user ID is replaced by UserName(), both in the session and in the user mode sent to
  // the library.
  settings.userId[0] = '\0';
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(std::string(conn.session->userId), UserName());
  EXPECT_EQ(Library().Mode(kKvModeUser).back(), UserName());
}

TEST_F(SessionTest, LibraryVersionCheck) {
  // Accepted versions run from 4200000 to 4209999 inclusive. 4199999 just below and 4210000 just
  // above both fail with 25, and so does 4100504.
  const struct {
    int version;
    ErrorCode expected;
  } cases[] = {{4199999, 25}, {4210000, 25}, {4200000, 0}, {4209999, 0}, {4100504, 25}};
  for (const auto& c : cases) {
    Library() = test::StandIn{};
    Library().version = c.version;
    EXPECT_EQ(Open(), c.expected) << c.version;
    if (c.expected) {
      EXPECT_EQ(conn.session, nullptr);
      // A failed version check closes the environment again before any logon: freedEnvs is 1 and
      // logons is 0.
      EXPECT_EQ(Library().freedEnvs, 1);  // closed again
      EXPECT_EQ(Library().logons, 0);
      EXPECT_NE(std::string(message).find("Version conflict between the driver and low level"),
                std::string::npos)
          << message;
    } else {
      ISAMClose(conn.session);
      conn.session = nullptr;
    }
  }
}

TEST_F(SessionTest, LogonFailures) {
  // A logon result of 0 gives error 145 with the logon message, and no session is kept. A request
  // handle of 0 fails earlier with 11.
  Library().logonResult = 0;
  EXPECT_EQ(Open(), 145);
  EXPECT_EQ(conn.session, nullptr);
  EXPECT_EQ(std::string(message), "S0000 S0000 [Korvala][ODBC Driver][KVKIO]Logon failed");
  Library() = test::StandIn{};
  Library().requestHandle = 0;
  EXPECT_EQ(Open(), 11);
  EXPECT_EQ(conn.session, nullptr);
}

TEST_F(SessionTest, PromptValuesWithoutSilent) {
  // A "?" asks for a logon dialog, which this library cannot show: refused.
  std::strcpy(settings.company, " ? ");
  EXPECT_EQ(Open(), 18);
  EXPECT_EQ(conn.session, nullptr);
  // With SILENT the "?" goes to the library unchanged.
  Library() = test::StandIn{};
  settings.silent = 1;
  ASSERT_EQ(Open(), 0);
  // With SILENT, the value goes out unchanged, blanks included.
  EXPECT_EQ(Library().Mode(kKvModeCompany).back(), " ? ");
}

TEST_F(SessionTest, RemoteSessionDefaultsThePortAndChecksAccess) {
  Remote();
  Library().access["clerk/ACME"] = 0x101;  // read rights only
  ASSERT_EQ(Open(), 0) << message;
  IsamSession* s = conn.session;
  // Without a configured port, the remote session uses "20222", and that is also the first port
  // mode set.
  EXPECT_STREQ(s->remotePort, "20222");
  EXPECT_EQ(s->accessRights, 0x101);
  EXPECT_EQ(s->writeEnabled, 0);
  EXPECT_EQ(s->readOnlyMode, 1);
  EXPECT_EQ(Library().Mode(kKvModePort).front(), "20222");
  EXPECT_EQ(Library().Mode(kKvModeHost).size(),
            3u);                       // first modes, again for connect, second modes
  EXPECT_EQ(Library().logonFlags, 4);  // SILENT 0 becomes 4
  ASSERT_EQ(Library().accessCalls.size(), 1u);
  // The access check key is user/company/host, with HostName() as the last part.
  EXPECT_EQ(Library().accessCalls[0], "clerk/ACME/" + HostName());
}

TEST_F(SessionTest, AccessCheckTriesFourPairsInOrder) {
  Remote();
  settings.silent = 1;
  // With no entries in the access map, all four pairs are asked in turn and Open fails with 19,
  // leaving no session.
  EXPECT_EQ(Open(), 19);
  EXPECT_EQ(conn.session, nullptr);
  const std::string host = "/" + HostName();
  EXPECT_EQ(Library().accessCalls, (std::vector<std::string>{"clerk/ACME" + host, "*/ACME" + host,
                                                             "clerk/*" + host, "*/*" + host}));

  // A star already given skips the steps before it.
  Library() = test::StandIn{};
  std::strcpy(settings.userId, "*");
  Library().access["*/*"] = 0x202;
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(Library().accessCalls, (std::vector<std::string>{"*/ACME" + host, "*/*" + host}));
  // With rights 0x202, writeEnabled is 1, unlike the 0x101 case earlier.
  EXPECT_EQ(conn.session->writeEnabled, 1);
  EXPECT_EQ(Library().logonFlags, 1 | 8);  // SILENT 1 gains bit 8
}

TEST_F(SessionTest, RemoteFailureAnswers) {
  // Connect, server check and access failures each map to their own code (6, 5, 27, 20, 5, 26 in
  // that order), and every one frees the environment and leaves no session.
  const struct {
    int connect, serverCheck, access;
    ErrorCode expected;
  } cases[] = {
      {kKvVersionConflict, 0, 1, 6},  {-1, 0, 1, 5}, {0, 0, -3, 27}, {0, 0, -2, 20}, {0, 0, -1, 5},
      {0, kKvVersionConflict, 1, 26},
  };
  Remote();
  for (const auto& c : cases) {
    Library() = test::StandIn{};
    Library().connectResult = c.connect;
    Library().serverCheck = c.serverCheck;
    Library().access["clerk/ACME"] = c.access;
    EXPECT_EQ(Open(), c.expected) << c.connect << " " << c.access;
    EXPECT_EQ(conn.session, nullptr);
    EXPECT_EQ(Library().freedEnvs, 1);
  }
}

TEST_F(SessionTest, LogLines) {
  char path[] = "/tmp/rz-session-log-XXXXXX";
  // mkstemp creates a unique file, and its descriptor is closed because the log is then written
  // through the path set in logFile.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  settings.debug = 2;
  std::strcpy(settings.logFile, path);
  ASSERT_EQ(Open(), 0);
  ISAMClose(conn.session);
  conn.session = nullptr;
  // Version 1 makes the second open fail with 25, which adds an error line to the same log.
  Library().version = 1;
  EXPECT_EQ(Open(), 25);
  SetLogging(false);
  DebugLog(nullptr);

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Lines end in CRLF, and a failed open still logs ISAMClose, with the error code in angle
  // brackets before the message.
  EXPECT_EQ(text.str(),
            "Driver version: 4.20.1000\r\n"
            "ISAMOpen: UserID='clerk', length=5\r\n"
            "ISAMClose\r\n"
            "Driver version: 4.20.1000\r\n"
            "ISAMOpen: UserID='clerk', length=5\r\n"
            "ISAMClose: <25> [Korvala][ODBC Driver][KVKIO]Version conflict between the driver and "
            "low level I/O routines "
            "(kvlio.dll)\r\n");
  unlink(path);
}

TEST(PrefixList, Normalised) {
  // Empty entries survive: "/x;;/y" becomes "/x,,/y". Blank-only padding is dropped, so "  one  "
  // becomes "one".
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{" a ; b ,c ", "a,b,c"}, {"", ""}, {"/x;;/y", "/x,,/y"}, {"  one  ", "one"}};
  for (const auto& c : cases) {
    char text[64];
    std::strcpy(text, c.in);
    NormalisePrefixList(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

class TableListTest : public SessionTest {};

TEST_F(TableListTest, CatalogsFollowTheAccessRights) {
  std::strcpy(settings.iniFile, "/defs/extra.ini");
  // The name starting with "*" must not appear in the list, and the names come back sorted.
  // PARAMS, which has no file and a length of 12, becomes a keyless table with a 12-byte inline
  // record.
  Library().tables = {test::TableEntry("ORDERS", "orders.kv"), test::TableEntry("*HIDDEN", "h.kv"),
                      test::TableEntry("CUSTOMERS", "cust.kv"), test::TableEntry("PARAMS", "", 12)};
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(GetAccessibleTables(conn.session, nullptr, 0), 0);
  // One catalog read covers the data directory and then the ini file, joined by a comma.
  EXPECT_EQ(Library().catalogs.back(), "/data,/defs/extra.ini");
  std::vector<std::string> names;
  for (TableDef* d = conn.session->tableDefs; d; d = d->next) names.push_back(d->name);
  EXPECT_EQ(names, (std::vector<std::string>{"CUSTOMERS", "ORDERS", "PARAMS"}));
  TableDef* params = FindTableDef(conn.session, "PARAMS");
  ASSERT_NE(params, nullptr);
  EXPECT_TRUE(params->keyless);
  EXPECT_EQ(params->inlineRecord, std::string(12, 'x'));

  // A known table does not read the catalogs again; an unknown one does, each time.
  const auto reads = Library().catalogs.size();
  // A name already among the table definitions needs no catalog read, but an unknown name reads
  // the catalogs on every call, so two calls add two reads.
  EXPECT_EQ(GetAccessibleTables(conn.session, "ORDERS", 6), 0);
  EXPECT_EQ(Library().catalogs.size(), reads);
  EXPECT_EQ(GetAccessibleTables(conn.session, "NOPE", 4), 0);
  EXPECT_EQ(GetAccessibleTables(conn.session, "NOPE", 4), 0);
  EXPECT_EQ(Library().catalogs.size(), reads + 2);
}

TEST_F(TableListTest, ServerRightsWithoutIniFileBitsSkipThatCatalog) {
  Remote();
  std::strcpy(settings.iniFile, "/defs/extra.ini");
  // With 0x003, only the data directory is read, prefixed by the remote host and port; with 0x300
  // below, only the ini file is read.
  Library().access["clerk/ACME"] = 0x003;
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(GetAccessibleTables(conn.session, nullptr, 0), 0);
  EXPECT_EQ(Library().catalogs.back(), "[rmt:files.example;20222]/data");

  Library().access["clerk/ACME"] = 0x300;
  ISAMClose(conn.session);
  conn.session = nullptr;
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(GetAccessibleTables(conn.session, nullptr, 0), 0);
  EXPECT_EQ(Library().catalogs.back(), "[rmt:files.example;20222]/defs/extra.ini");
}

TEST_F(TableListTest, PatternWalk) {
  Library().tables = {test::TableEntry("A_B", "x.kv")};
  ASSERT_EQ(Open(), 0);
  TableList* list = nullptr;
  // The backslash escapes the underscore: "A\\_B" of length 4 becomes the literal pattern "A_B" of
  // length 3. That is not a match-all, and position -1 lies before the first entry.
  ASSERT_EQ(ISAMGetTableList(conn.session, "A\\_B", 4, &list), 0);
  EXPECT_STREQ(list->pattern, "A_B");
  EXPECT_EQ(list->patternLength, 3);
  EXPECT_FALSE(list->all);
  EXPECT_EQ(list->position, -1);
  ASSERT_NE(list->head, nullptr);
  EXPECT_EQ(list->head->name, "A_B");
  // The caller owns the returned list and deletes it.
  delete list;
  // "%" with length -1 sets all.
  ASSERT_EQ(ISAMGetTableList(conn.session, "%", -1, &list), 0);
  EXPECT_TRUE(list->all);
  delete list;
}

}  // namespace
}  // namespace rz
