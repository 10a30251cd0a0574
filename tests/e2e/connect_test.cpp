// Connections through the unixODBC Driver Manager: SQLConnect by data source,
// SQLDriverConnect by driver name and by data source, the completed connection
// string, input lengths and braced values, settings too long for their fields,
// connection state errors and driver information, all read back through the
// Driver Manager's own diagnostics.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <odbcinst.h>

#include "tests/e2e/odbc_client.h"

namespace rz::e2e {
namespace {

class ConnectTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/rz-e2e-data-XXXXXX";
    dataDir_ = mkdtemp(pattern);
    // A data directory is a folder with a dictionary; an empty one has no tables.
    std::FILE* dictionary = std::fopen((dataDir_ + "/korvala.ddf").c_str(), "w");
    if (dictionary) std::fclose(dictionary);
    WriteOdbcIni(std::string("[Sample]\nDriver = ") + kDriverName + "\nDirectory = " + dataDir_ +
                 "\nUID = clerk\nCacheSize = 2\n\n[NoData]\nDriver = " + kDriverName +
                 "\nDescription = neither directory nor definition file\n\n[LongDir]\nDriver = " +
                 kDriverName + "\nDirectory = " + LongPath(140) + "\n");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dataDir_); }
  // A path under the data folder, `length` characters long.
  static std::string LongPath(std::size_t length) {
    return dataDir_ + "/" + std::string(length - dataDir_.size() - 1, 'x');
  }
  static std::string dataDir_;
};
std::string ConnectTest::dataDir_;

TEST_F(ConnectTest, ConnectByDataSourceAndReconnect) {
  Client c;
  ASSERT_EQ(c.Connect("Sample"), SQL_SUCCESS) << c.Diag().message;
  char name[64] = {};
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetInfo(c.dbc, SQL_DATA_SOURCE_NAME, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_STREQ(name, "Sample");
  ASSERT_EQ(SQLGetInfo(c.dbc, SQL_USER_NAME, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_STREQ(name, "clerk");

  // A second connect on a connected handle is refused and leaves it connected.
  EXPECT_EQ(c.Connect("Sample"), SQL_ERROR);
  EXPECT_EQ(c.Diag().state, "08002");
  ASSERT_EQ(SQLGetInfo(c.dbc, SQL_DATA_SOURCE_NAME, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_STREQ(name, "Sample");

  // After a disconnect the handle connects again, with another user.
  ASSERT_EQ(SQLDisconnect(c.dbc), SQL_SUCCESS);
  ASSERT_EQ(c.Connect("Sample", "boss"), SQL_SUCCESS) << c.Diag().message;
  ASSERT_EQ(SQLGetInfo(c.dbc, SQL_USER_NAME, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_STREQ(name, "boss");
}

TEST_F(ConnectTest, DriverConnectByDriverName) {
  Client c;
  std::string out;
  ASSERT_EQ(c.DriverConnect(std::string("DRIVER=") + kDriverName + ";Directory=" + dataDir_, &out),
            SQL_SUCCESS)
      << c.Diag().message;
  EXPECT_EQ(out.rfind("DRIVER=", 0), 0u) << out;
  EXPECT_NE(out.find(";Directory=" + dataDir_), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 20), ";SERVER=TqlEfhJcbopq") << out;
  char name[64] = "x";
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetInfo(c.dbc, SQL_DATA_SOURCE_NAME, name, sizeof name, &length), SQL_SUCCESS);
  EXPECT_STREQ(name, "");
}

TEST_F(ConnectTest, DriverConnectByDataSourceCompletesFromTheSection) {
  Client c;
  std::string out;
  ASSERT_EQ(c.DriverConnect("DSN=Sample;UID=boss", &out), SQL_SUCCESS) << c.Diag().message;
  EXPECT_EQ(out, "DSN=Sample;UID=boss;Directory=" + dataDir_ + ";CacheSize=2;SERVER=TqlEfhJcbopq");
}

TEST_F(ConnectTest, CompletedStringOneCharacterShort) {
  std::string full;
  {
    Client c;
    ASSERT_EQ(c.DriverConnect("DSN=Sample", &full), SQL_SUCCESS);
  }
  Client c;
  std::string out;
  SQLSMALLINT length = 0;
  ASSERT_EQ(c.DriverConnect("DSN=Sample", &out, static_cast<SQLSMALLINT>(full.size()), &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(c.Diag().state, "01004");
  EXPECT_EQ(length, static_cast<SQLSMALLINT>(full.size()));
  EXPECT_EQ(out, full.substr(0, full.size() - 1));
}

// A Directory that does not exist, is a file or holds no dictionary fails the
// connect with message 8, whose text says what is wrong with the folder.
TEST_F(ConnectTest, DirectoryWithoutDictionaryFailsTheConnect) {
  char pattern[] = "/tmp/rz-e2e-empty-XXXXXX";
  const std::string empty = mkdtemp(pattern);
  const struct {
    std::string directory;
    std::string detail;
  } cases[] = {
      {empty + "/missing", "No such file or directory"},
      {dataDir_ + "/korvala.ddf", "is not a folder"},
      {empty, "holds no korvala.ddf"},
  };
  for (const auto& c : cases) {
    Client client;
    EXPECT_EQ(
        client.DriverConnect(std::string("DRIVER=") + kDriverName + ";Directory=" + c.directory),
        SQL_ERROR)
        << c.directory;
    const Diagnostic d = client.Diag();
    EXPECT_EQ(d.native, 8) << c.directory;
    EXPECT_NE(d.message.find("No data dictionary found for specified database"), std::string::npos)
        << d.message;
    EXPECT_NE(d.message.find(c.detail), std::string::npos) << d.message;
  }
  rmdir(empty.c_str());
}

// The input string is read for the length given; nothing after it counts.
TEST_F(ConnectTest, DriverConnectReadsTheGivenLength) {
  const std::string text = "DSN=Sample;UID=boss";
  std::vector<SQLCHAR> in(text.begin(), text.end());
  for (const char c : std::string("XYZ;UID=other")) in.push_back(static_cast<SQLCHAR>(c));
  Client c;
  char out[256] = {};
  SQLSMALLINT length = 0;
  ASSERT_EQ(
      SQLDriverConnect(c.dbc, nullptr, in.data(), static_cast<SQLSMALLINT>(text.size()),
                       reinterpret_cast<SQLCHAR*>(out), sizeof out, &length, SQL_DRIVER_NOPROMPT),
      SQL_SUCCESS)
      << c.Diag().message;
  EXPECT_EQ(std::string(out),
            "DSN=Sample;UID=boss;Directory=" + dataDir_ + ";CacheSize=2;SERVER=TqlEfhJcbopq");

  // A negative length other than SQL_NTS is refused (here by the Driver Manager).
  Client d;
  EXPECT_EQ(
      SQLDriverConnect(d.dbc, nullptr, in.data(), -5, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
      SQL_ERROR);
  EXPECT_EQ(d.Diag().state, "HY090");
}

// The driver's own answer to a negative length, called without the Driver
// Manager: the library registered in the private odbcinst.ini, loaded directly.
TEST_F(ConnectTest, DriverRefusesANegativeInputLength) {
  char library[1024] = {};
  ASSERT_GT(SQLGetPrivateProfileString(kDriverName, "Driver", "", library, sizeof library,
                                       "ODBCINST.INI"),
            0);
  void* driver = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver, nullptr) << dlerror();
  using AllocFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
  using SetEnvFn = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  using ConnectFn = SQLRETURN (*)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                  SQLSMALLINT*, SQLUSMALLINT);
  using DiagFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*,
                               SQLSMALLINT, SQLSMALLINT*);
  using FreeFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
  const auto alloc = reinterpret_cast<AllocFn>(dlsym(driver, "SQLAllocHandle"));
  const auto setEnv = reinterpret_cast<SetEnvFn>(dlsym(driver, "SQLSetEnvAttr"));
  const auto connect = reinterpret_cast<ConnectFn>(dlsym(driver, "SQLDriverConnect"));
  const auto diag = reinterpret_cast<DiagFn>(dlsym(driver, "SQLGetDiagRec"));
  const auto free = reinterpret_cast<FreeFn>(dlsym(driver, "SQLFreeHandle"));
  ASSERT_TRUE(alloc && setEnv && connect && diag && free);
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  ASSERT_EQ(alloc(SQL_HANDLE_ENV, nullptr, &env), SQL_SUCCESS);
  ASSERT_EQ(setEnv(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
            SQL_SUCCESS);
  ASSERT_EQ(alloc(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  std::string in = "DSN=Sample";
  EXPECT_EQ(connect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), -5, nullptr, 0, nullptr,
                    SQL_DRIVER_NOPROMPT),
            SQL_ERROR);
  SQLCHAR state[6] = {};
  SQLCHAR message[256] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  ASSERT_EQ(diag(SQL_HANDLE_DBC, dbc, 1, state, &native, message, sizeof message, &length),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY024");
  EXPECT_STREQ(reinterpret_cast<char*>(message), "[Korvala][ODBC Driver]Invalid attribute value.");
  free(SQL_HANDLE_DBC, dbc);
  free(SQL_HANDLE_ENV, env);
  dlclose(driver);
}

TEST_F(ConnectTest, BracedValuesAndBlanksPassThroughTheDriverManager) {
  Client c;
  std::string out;
  ASSERT_EQ(c.DriverConnect("DSN=Sample;PWD={x;y}}z};Company = ACME ", &out), SQL_SUCCESS)
      << c.Diag().message;
  EXPECT_EQ(out, "DSN=Sample;UID=clerk;PWD={x;y}}z};Directory=" + dataDir_ +
                     ";Company=ACME;CacheSize=2;SERVER=TqlEfhJcbopq");
  Client d;
  EXPECT_EQ(d.DriverConnect("DSN=Sample;PWD={x;y"), SQL_NO_DATA);
  EXPECT_NE(d.Diag().message.find("Invalid connection string"), std::string::npos);
}

// A setting too long for its field fails the connect and names the key; nothing
// is opened or written under the cut name.
TEST_F(ConnectTest, SettingsTooLongAreRefusedNamingTheKey) {
  Client c;
  EXPECT_EQ(c.Connect("LongDir"), SQL_ERROR);
  Diagnostic d = c.Diag();
  EXPECT_EQ(d.state, "42000");  // the Driver Manager's ODBC 3 name for 37000
  EXPECT_NE(d.message.find("[Korvala][ODBC Driver]Lexical element too large: Directory (at most "
                           "127 characters)"),
            std::string::npos)
      << d.message;

  const std::string logFile = LongPath(128);
  EXPECT_EQ(c.DriverConnect("DSN=Sample;Debug=1;LogFile=" + logFile), SQL_ERROR);
  d = c.Diag();
  EXPECT_NE(d.message.find("Lexical element too large: LogFile (at most 127 characters)"),
            std::string::npos)
      << d.message;
  EXPECT_FALSE(std::filesystem::exists(logFile.substr(0, 127)));
  // The handle is still usable.
  EXPECT_EQ(c.Connect("Sample"), SQL_SUCCESS) << c.Diag().message;
}

// An application that asks for ODBC 3.80 gets ODBC 3 behaviour: the Driver
// Manager does not warn at connect, and the version reads back unchanged.
TEST_F(ConnectTest, Odbc380ApplicationsConnectWithoutAWarning) {
  Client c(SQL_OV_ODBC3_80);
  EXPECT_EQ(c.Connect("Sample"), SQL_SUCCESS) << c.Diag().message;
  SQLINTEGER version = 0;
  ASSERT_EQ(SQLGetEnvAttr(c.env, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(version, SQL_OV_ODBC3_80);
  EXPECT_EQ(c.Connect("Sample"), SQL_ERROR);
  EXPECT_EQ(c.Diag().state, "08002");
}

TEST_F(ConnectTest, ConnectFailuresReadThroughTheDriverManager) {
  Client c;
  EXPECT_EQ(c.DriverConnect("DSN=NoData"), SQL_ERROR);
  const Diagnostic d = c.Diag();
  EXPECT_EQ(d.state, "08001");
  EXPECT_NE(d.message.find("[Korvala][ODBC Driver]Unable to connect"), std::string::npos)
      << d.message;
  // The failed connect left the handle usable.
  EXPECT_EQ(c.Connect("Sample"), SQL_SUCCESS) << c.Diag().message;
}

TEST_F(ConnectTest, DriverInformation) {
  Client c;
  ASSERT_EQ(c.Connect("Sample"), SQL_SUCCESS);
  char text[4] = {};
  SQLSMALLINT length = 0;
  EXPECT_EQ(SQLGetInfo(c.dbc, SQL_DRIVER_NAME, text, sizeof text, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(text, "RIZ");
  EXPECT_EQ(length, 7);
  EXPECT_EQ(c.Diag().state, "01004");

  SQLUSMALLINT shortValue = 0;
  ASSERT_EQ(SQLGetInfo(c.dbc, SQL_MAX_COLUMN_NAME_LEN, &shortValue, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(shortValue, 63);
  SQLUINTEGER longValue = 0;
  ASSERT_EQ(SQLGetInfo(c.dbc, SQL_OJ_CAPABILITIES, &longValue, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(longValue, 121u);

  SQLUSMALLINT exists = 1;
  ASSERT_EQ(SQLGetFunctions(c.dbc, SQL_API_SQLBROWSECONNECT, &exists), SQL_SUCCESS);
  EXPECT_EQ(exists, SQL_FALSE);
  ASSERT_EQ(SQLGetFunctions(c.dbc, SQL_API_SQLDRIVERCONNECT, &exists), SQL_SUCCESS);
  EXPECT_EQ(exists, SQL_TRUE);
}

}  // namespace
}  // namespace rz::e2e

namespace rz::e2e {
namespace {

// The installer's SQLConfigDataSource loads the driver as its own setup library
// and calls ConfigDSN.
TEST(ConfigDsn, AddAndRemoveThroughTheInstaller) {
  char dir[] = "/tmp/rz-e2e-config-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string dictionary = std::string(dir) + "/korvala.ddf";
  std::FILE* f = std::fopen(dictionary.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::string add = std::string("DSN=Added") + '\0' + "Directory=" + dir + '\0' + '\0';
  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_ADD_DSN, kDriverName, add.c_str()));
  {
    Client c;
    EXPECT_EQ(c.Connect("Added"), SQL_SUCCESS) << c.Diag().message;
  }
  const std::string remove = std::string("DSN=Added") + '\0' + '\0';
  ASSERT_TRUE(SQLConfigDataSource(nullptr, ODBC_REMOVE_DSN, kDriverName, remove.c_str()));
  const std::string nameless = std::string("Directory=/x") + '\0' + '\0';
  EXPECT_FALSE(SQLConfigDataSource(nullptr, ODBC_REMOVE_DSN, kDriverName, nameless.c_str()));
  unlink(dictionary.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace rz::e2e
