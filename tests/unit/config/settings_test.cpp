// Data source settings against the real installer library, in a private
// configuration: reading a section for SQLConnect, parsing connection strings
// and attribute lists, completing from the section, writing all keys, the
// completed connection string and the ConfigDSN flows.
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "config/data_source_settings.h"
#include "config/installer.h"

namespace rz {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/rz-settings-XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
    std::ofstream(dir_ + "/odbcinst.ini") << "[Korvala ODBC Driver]\nDriver = /nonexistent.so\n";
    std::ofstream(dir_ + "/odbc.ini") << "";
  }
  static void TearDownTestSuite() { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  void SetUp() override {
    // Each case starts from one known data source.
    std::ofstream(dir_ + "/odbc.ini") << "[Sales]\n"
                                         "Driver = Korvala ODBC Driver\n"
                                         "Directory = /data/sales\n"
                                         "UID = clerk\n"
                                         "PWD = secret\n"
                                         "Debug = 2\n"
                                         "CacheSize = 12mb\n"
                                         "SILENT = 1\n";
  }

  static std::string Section(const char* name, const char* key) {
    char value[256] = {};
    InstallerGetString(name, key, "<none>", value, sizeof value, kOdbcIni);
    return value;
  }

  static std::string dir_;
};
std::string SettingsTest::dir_;

TEST_F(SettingsTest, ReadDataSourceTakesArgumentsFirstThenTheSection) {
  DataSourceSettings s;
  ReadDataSource(&s, "Sales", SQL_NTS, "", SQL_NTS, nullptr, 0);
  EXPECT_STREQ(s.dataSourceName, "Sales");
  EXPECT_STREQ(s.userId, "clerk");  // empty argument: the section's UID
  EXPECT_STREQ(s.password, "secret");
  EXPECT_STREQ(s.directory, "/data/sales");
  EXPECT_STREQ(s.company, ".");  // missing Company reads as "."
  EXPECT_EQ(s.debug, 2);         // numbers from a section are decimal values
  EXPECT_EQ(s.cacheSize, 12);
  EXPECT_EQ(s.silent, 1);
  EXPECT_EQ(s.burstMode, 0);

  ReadDataSource(&s, "SalesXYZ", 5, "boss", SQL_NTS, "pw", 2);
  EXPECT_STREQ(s.dataSourceName, "Sales");  // length counts
  EXPECT_STREQ(s.userId, "boss");
  EXPECT_STREQ(s.password, "pw");

  ReadDataSource(&s, "Sales", -7, nullptr, 0, nullptr, 0);  // a negative length is 0
  EXPECT_STREQ(s.dataSourceName, "");
}

TEST_F(SettingsTest, ConnectionStringCompletesFromTheSection) {
  DataSourceSettings s;
  s.request = kRequestDriverConnect;
  ASSERT_EQ(ParseAttributes(nullptr, "dsn=Sales;UID=boss;debug=2", &s, 0), 1);
  EXPECT_STREQ(s.requestedName, "Sales");
  EXPECT_STREQ(s.userId, "boss");
  EXPECT_STREQ(s.password, "secret");
  EXPECT_STREQ(s.directory, "/data/sales");
  EXPECT_STREQ(s.company, "");  // no "." default when completing
  EXPECT_EQ(s.debug, 0);        // a flag in a string is on only for "1"
  EXPECT_EQ(s.cacheSize, 12);
  EXPECT_EQ(s.silent, 1);
  EXPECT_EQ(s.compression, 0);  // absent everywhere: 0

  ASSERT_EQ(ParseAttributes(nullptr, "DSN=Sales;DEBUG=1;Unknown=x;noequals", &s, 0), 1);
  EXPECT_EQ(s.debug, 1);
  EXPECT_EQ(ParseAttributes(nullptr, "=Sales;DSN=Sales", &s, 0), 0);
}

TEST_F(SettingsTest, CompletedConnectionStringOrder) {
  DataSourceSettings s;
  s.request = kRequestDriverConnect;
  ASSERT_EQ(ParseAttributes(nullptr,
                            "SILENT=1;Directory=/d;DRIVER=Korvala ODBC Driver;Company=ACME;"
                            "CacheSize=3;UID=u;Compression=1;Debug=1",
                            &s, 0),
            1);
  EXPECT_EQ(CompletedConnectionString(s),
            "DRIVER=Korvala ODBC Driver;UID=u;Directory=/d;Company=ACME;Compression=1;"
            "CacheSize=3;Debug=1;SILENT=1;SERVER=TqlEfhJcbopq");

  ASSERT_EQ(ParseAttributes(nullptr, "DSN=Sales;Debug=0;SILENT=0;CacheSize=0", &s, 0), 1);
  EXPECT_EQ(CompletedConnectionString(s),
            "DSN=Sales;UID=clerk;PWD=secret;Directory=/data/sales;SERVER=TqlEfhJcbopq");
}

TEST_F(SettingsTest, ConfigDsnAddConfigureRemove) {
  // Add without a window: Directory is stored as given, trailing backslash and all.
  const char add[] = "DSN=Orders\0Directory=C:\\data\\\0CacheSize=4\0Debug=1\0";
  ASSERT_EQ(ConfigDSN(nullptr, kRequestAdd, "Korvala ODBC Driver", add), 1);
  EXPECT_EQ(Section("Orders", "Driver"), "Korvala ODBC Driver");
  EXPECT_EQ(Section("Orders", "Directory"), "C:\\data\\");
  EXPECT_EQ(Section("Orders", "CacheSize"), "4");
  EXPECT_EQ(Section("Orders", "Debug"), "1");
  EXPECT_EQ(Section("Orders", "SILENT"), "0");

  // Adding an existing name replaces it silently.
  const char again[] = "DSN=Orders\0Directory=/new\0";
  ASSERT_EQ(ConfigDSN(nullptr, kRequestAdd, "Korvala ODBC Driver", again), 1);
  EXPECT_EQ(Section("Orders", "Directory"), "/new");
  EXPECT_EQ(Section("Orders", "Debug"), "0");

  // Configure completes from the section and writes every key back.
  const char configure[] = "DSN=Orders\0IniFile=/defs/extra.ini\0";
  ASSERT_EQ(ConfigDSN(nullptr, kRequestConfigure, "Korvala ODBC Driver", configure), 1);
  EXPECT_EQ(Section("Orders", "Directory"), "/new");
  EXPECT_EQ(Section("Orders", "IniFile"), "/defs/extra.ini");

  // Remove needs a name.
  const char noName[] = "Directory=/x\0";
  EXPECT_EQ(ConfigDSN(nullptr, kRequestRemove, "Korvala ODBC Driver", noName), 0);
  EXPECT_EQ(Section("Orders", "Directory"), "/new");
  const char remove[] = "DSN=Orders\0";
  ASSERT_EQ(ConfigDSN(nullptr, kRequestRemove, "Korvala ODBC Driver", remove), 1);
  // The installer library caches what it read for the current second, so the
  // removal is checked in the file itself.
  std::ifstream file(dir_ + "/odbc.ini");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str().find("[Orders]"), std::string::npos) << content.str();
  EXPECT_NE(content.str().find("[Sales]"), std::string::npos);
}

TEST(Installer, MissingLibraryFailsTheCall) {
  SetInstallerLibraryForTesting("librz-no-such-installer.so");
  EXPECT_FALSE(InstallerWriteDsn("X", "Y"));
  char buffer[8] = "x";
  EXPECT_EQ(InstallerGetString("X", "Y", "", buffer, sizeof buffer, kOdbcIni), -1);
  EXPECT_STREQ(buffer, "");
  SetInstallerLibraryForTesting(nullptr);
}

}  // namespace
}  // namespace rz
