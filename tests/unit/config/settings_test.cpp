// Data source settings against the real installer library, in a private
// configuration: reading a section for SQLConnect, parsing connection strings
// (braced values, blanks, values too long for their fields) and attribute
// lists, completing from the section, writing all keys, the completed
// connection string and its round trip, and the ConfigDSN flows.
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/data_source_settings.h"
#include "config/installer.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = test::ScratchDir("settings");
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (dir_ + "/odbc.ini").c_str(), 1);
    std::ofstream(dir_ + "/odbcinst.ini") << "[Korvala ODBC Driver]\nDriver = /nonexistent.so\n";
    std::ofstream(dir_ + "/odbc.ini") << "";
  }
  static void TearDownTestSuite() { test::RemoveScratchDir(dir_); }

  void SetUp() override {
    // Each case starts from one known data source.
    std::ofstream(dir_ + "/odbc.ini") << "[Sales]\n"
                                         "Driver = Korvala ODBC Driver\n"
                                         "Directory = /data/sales\n"
                                         "UID = clerk\n"
                                         "PWD = secret\n"
                                         "Debug = 2\n"
                                         "CacheSize = 12mb\n"
                                         "SILENT = 1\n"
                                         "[Long]\n"
                                         "Driver = Korvala ODBC Driver\n"
                                         "Directory = " +
                                             std::string(140, 'd') +
                                             "\n"
                                             "[LongLog]\n"
                                             "Driver = Korvala ODBC Driver\n"
                                             "Directory = /data/sales\n"
                                             "LogFile = " +
                                             std::string(128, 'l') +
                                             "\n"
                                             "[Exact]\n"
                                             "Driver = Korvala ODBC Driver\n"
                                             "Directory = " +
                                             std::string(127, 'd') + "\n";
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
  ASSERT_TRUE(ReadDataSource(&s, "Sales", SQL_NTS, "", SQL_NTS, nullptr, 0));
  EXPECT_STREQ(s.dataSourceName, "Sales");
  EXPECT_STREQ(s.userId, "clerk");  // empty argument: the section's UID
  EXPECT_STREQ(s.password, "secret");
  EXPECT_STREQ(s.directory, "/data/sales");
  EXPECT_STREQ(s.company, ".");  // missing Company reads as "."
  EXPECT_EQ(s.debug, 2);         // numbers from a section are decimal values
  EXPECT_EQ(s.cacheSize, 12);
  EXPECT_EQ(s.silent, 1);
  EXPECT_EQ(s.burstMode, 0);

  ASSERT_TRUE(ReadDataSource(&s, "SalesXYZ", 5, "boss", SQL_NTS, "pw", 2));
  EXPECT_STREQ(s.dataSourceName, "Sales");  // length counts
  EXPECT_STREQ(s.userId, "boss");
  EXPECT_STREQ(s.password, "pw");

  // a negative length is 0
  ASSERT_TRUE(ReadDataSource(&s, "Sales", -7, nullptr, 0, nullptr, 0));
  EXPECT_STREQ(s.dataSourceName, "");
  EXPECT_STREQ(s.directory, "");  // no section is read for an empty name
}

// Values too long for their fields are refused, not cut: a cut Directory
// names a sibling folder, a cut LogFile a file beside the intended one.
TEST_F(SettingsTest, ReadDataSourceRefusesValuesTooLongForTheirFields) {
  DataSourceSettings s;
  EXPECT_FALSE(ReadDataSource(&s, "Long", SQL_NTS, nullptr, 0, nullptr, 0));
  EXPECT_STREQ(s.tooLongKey, "Directory");
  EXPECT_EQ(s.tooLongLimit, 127);
  EXPECT_FALSE(ReadDataSource(&s, "LongLog", SQL_NTS, nullptr, 0, nullptr, 0));
  EXPECT_STREQ(s.tooLongKey, "LogFile");

  ASSERT_TRUE(ReadDataSource(&s, "Exact", SQL_NTS, nullptr, 0, nullptr, 0));
  EXPECT_EQ(s.tooLongKey, nullptr);
  EXPECT_EQ(std::string(s.directory), std::string(127, 'd'));

  // The arguments too: a longer name would read another section.
  const std::string name(33, 'n'), user(65, 'u'), password(64, 'p');
  EXPECT_FALSE(ReadDataSource(&s, name.c_str(), SQL_NTS, nullptr, 0, nullptr, 0));
  EXPECT_STREQ(s.tooLongKey, "DSN");
  EXPECT_FALSE(ReadDataSource(&s, "Sales", SQL_NTS, user.c_str(), SQL_NTS, nullptr, 0));
  EXPECT_STREQ(s.tooLongKey, "UID");
  EXPECT_FALSE(ReadDataSource(&s, "Sales", SQL_NTS, nullptr, 0, password.c_str(), 64));
  EXPECT_STREQ(s.tooLongKey, "PWD");
  ASSERT_TRUE(ReadDataSource(&s, "Sales", SQL_NTS, nullptr, 0, password.c_str(), 63));
  EXPECT_EQ(std::string(s.password), std::string(63, 'p'));
}

// A text field of the record by its key (the keys the cases below look at).
std::string Field(const DataSourceSettings& s, std::string_view key) {
  if (key == "DSN") return s.dataSourceName;
  if (key == "DRIVER") return s.driverName;
  if (key == "UID") return s.userId;
  if (key == "PWD") return s.password;
  if (key == "Directory") return s.directory;
  if (key == "Description") return s.description;
  if (key == "Company") return s.company;
  if (key == "LogFile") return s.logFile;
  if (key == "Debug") return std::to_string(s.debug);
  ADD_FAILURE() << "no field for " << key;
  return {};
}

struct StringCase {
  std::string input;
  bool accepted;
  std::vector<std::pair<std::string, std::string>> fields;  // when accepted
  const char* tooLongKey;                                   // when refused for a length
};

// Connection strings without a data source, so nothing comes from a section.
const StringCase kStringCases[] = {
    {"DRIVER={Korvala ODBC Driver};PWD={x;y};UID=u",
     true,
     {{"DRIVER", "Korvala ODBC Driver"}, {"PWD", "x;y"}, {"UID", "u"}},
     nullptr},
    {"PWD={a}}b;c}}}", true, {{"PWD", "a}b;c}"}}, nullptr},
    {"PWD={{a}", true, {{"PWD", "{a"}}, nullptr},
    {"PWD={ padded }", true, {{"PWD", " padded "}}, nullptr},
    {"PWD={}", true, {{"PWD", ""}}, nullptr},
    {"PWD=a{b}c", true, {{"PWD", "a{b}c"}}, nullptr},  // not braced: taken as it stands
    {"PWD={abc}  ;UID=u", true, {{"PWD", "abc"}, {"UID", "u"}}, nullptr},
    {" UID = boss ; PWD =  pw  ;\tDebug\t=\t1\t",
     true,
     {{"UID", "boss"}, {"PWD", "pw"}, {"Debug", "1"}},
     nullptr},
    {"Description=a=b;;noequals;Company=x",
     true,
     {{"Description", "a=b"}, {"Company", "x"}},
     nullptr},
    {"PWD={abc;UID=x", false, {}, nullptr},    // brace never closed
    {"PWD={abc}x;UID=u", false, {}, nullptr},  // text after the closing brace
    {" =x;DSN=Sales", false, {}, nullptr},     // empty key
    {"Directory=" + std::string(127, 'd'), true, {{"Directory", std::string(127, 'd')}}, nullptr},
    {"Directory=" + std::string(140, 'd'), false, {}, "Directory"},
    {"LogFile=/var/log/" + std::string(120, 'l'), false, {}, "LogFile"},
    {"UID=u;PWD={" + std::string(64, 'p') + "}", false, {}, "PWD"},
    {"DSN=" + std::string(33, 'n'), false, {}, "DSN"},
    {"Prefix=" + std::string(1024, 'p'), false, {}, "Prefix"},
    {"DRIVER={" + std::string(64, 'r') + "}", false, {}, "DRIVER"},
};

TEST_F(SettingsTest, ConnectionStringTable) {
  for (const StringCase& c : kStringCases) {
    SCOPED_TRACE(c.input.substr(0, 60));
    DataSourceSettings s;
    s.request = kRequestDriverConnect;
    const int result = ParseAttributes(nullptr, c.input.c_str(), &s, 0);
    EXPECT_EQ(result, c.accepted ? 1 : 0);
    if (c.tooLongKey)
      EXPECT_STREQ(s.tooLongKey, c.tooLongKey);
    else
      EXPECT_EQ(s.tooLongKey, nullptr);
    if (result != 1) continue;
    for (const auto& [key, value] : c.fields) EXPECT_EQ(Field(s, key), value) << key;
  }
}

// The completed string braces what needs it, so that it reads back the same.
TEST_F(SettingsTest, CompletedStringReadsBackTheSameValues) {
  DataSourceSettings s;
  s.request = kRequestDriverConnect;
  ASSERT_EQ(ParseAttributes(nullptr,
                            "DRIVER={Korvala ODBC Driver};Directory=/d;PWD={x;y}}};"
                            "Description={ lead};Company={{brace};UID={trail };LogFile=/l/a}b",
                            &s, 0),
            1);
  const std::string completed = CompletedConnectionString(s);
  EXPECT_EQ(completed,
            "DRIVER=Korvala ODBC Driver;UID={trail };PWD={x;y}}};Description={ lead};"
            "Directory=/d;Company={{brace};LogFile=/l/a}b;SERVER=TqlEfhJcbopq");
  DataSourceSettings back;
  back.request = kRequestDriverConnect;
  ASSERT_EQ(ParseAttributes(nullptr, completed.c_str(), &back, 0), 1);
  for (const char* key : {"DRIVER", "UID", "PWD", "Description", "Directory", "Company", "LogFile"})
    EXPECT_EQ(Field(back, key), Field(s, key)) << key;
}

// A value too long in the section is refused when a connection string completes
// from it, and ConfigDSN writes nothing rather than a cut value.
TEST_F(SettingsTest, TooLongValuesFromTheSectionAndInConfigDsn) {
  DataSourceSettings s;
  s.request = kRequestDriverConnect;
  EXPECT_EQ(ParseAttributes(nullptr, "DSN=Long", &s, 0), 0);
  EXPECT_STREQ(s.tooLongKey, "Directory");
  // A value given in the string is not completed from the section.
  ASSERT_EQ(ParseAttributes(nullptr, "DSN=Long;Directory=/short", &s, 0), 1);
  EXPECT_STREQ(s.directory, "/short");

  const std::string longDir = "DSN=Orders2" + std::string(1, '\0') +
                              "Directory=" + std::string(128, 'd') + std::string(2, '\0');
  EXPECT_EQ(ConfigDSN(nullptr, kRequestAdd, "Korvala ODBC Driver", longDir.c_str()), 0);
  EXPECT_EQ(Section("Orders2", "Driver"), "<none>");
  const std::string longDriver(64, 'r');
  const char add[] = "DSN=Orders2\0Directory=/d\0";
  EXPECT_EQ(ConfigDSN(nullptr, kRequestAdd, longDriver.c_str(), add), 0);
  EXPECT_EQ(Section("Orders2", "Driver"), "<none>");

  // Configure of a section holding a value too long leaves it as it is.
  const char configure[] = "DSN=Long\0Description=changed\0";
  EXPECT_EQ(ConfigDSN(nullptr, kRequestConfigure, "Korvala ODBC Driver", configure), 0);
  EXPECT_EQ(Section("Long", "Directory"), std::string(140, 'd'));
  EXPECT_EQ(Section("Long", "Description"), "<none>");

  // A line break would let a value write keys or sections of its own.
  const char injected[] = "DSN=Orders4\0Description={x\n[Evil]\nDriver=/evil.so}\0";
  EXPECT_EQ(ConfigDSN(nullptr, kRequestAdd, "Korvala ODBC Driver", injected), 0);
  EXPECT_EQ(Section("Orders4", "Driver"), "<none>");
  EXPECT_EQ(Section("Evil", "Driver"), "<none>");

  // Attribute lists take braces and blanks as connection strings do.
  const char braced[] = "DSN = Orders3\0PWD={a;b}}}\0 Directory = /d \0";
  ASSERT_EQ(ConfigDSN(nullptr, kRequestAdd, "Korvala ODBC Driver", braced), 1);
  EXPECT_EQ(Section("Orders3", "PWD"), "a;b}");
  EXPECT_EQ(Section("Orders3", "Directory"), "/d");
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
