// The data source settings record: every key of a data source, filled from the
// ODBC.INI section (SQLConnect), from a connection string (SQLDriverConnect) or
// from the installer's attribute list (ConfigDSN), carried to the ISAM session,
// written back to the section, and turned into the completed connection string.
#pragma once

#include <cstdint>
#include <string>

namespace rz {

/// Who built a settings record.
enum SettingsRequest : std::uint16_t {
  kRequestConnect = 0,
  kRequestAdd = 1,        // ODBC_ADD_DSN
  kRequestConfigure = 2,  // ODBC_CONFIG_DSN
  kRequestRemove = 3,     // ODBC_REMOVE_DSN
  kRequestDriverConnect = 999,
};

struct DataSourceSettings {
  std::uint16_t request = kRequestConnect;
  // Numeric settings; -1 while parsing means "not given".
  std::int32_t debug = 0;
  std::int32_t cacheSize = 0;  ///< record-cache limit in megabytes
  std::int32_t burstMode = 0;
  std::int32_t dirtyReads = 0;
  std::int32_t keyRestrict = 0;
  std::int32_t enforceDouble = 0;
  std::int32_t enforceNullDate = 0;
  std::int32_t stripTrailingSpaces = 0;
  std::int32_t silent = 0;
  std::int32_t compression = 0;
  char requestedName[33] = {};   ///< the data source named by the caller
  char dataSourceName[33] = {};  ///< the data source in use
  char driverName[64] = {};      ///< driver description for a new data source
  char description[128] = {};
  char directory[128] = {};
  char iniFile[128] = {};
  char userId[65] = {};
  char password[64] = {};
  char company[128] = {};
  char sid[16] = {};
  char prefix[1024] = {};
  char viewDll[128] = {};
  char logFile[128] = {};
  char remoteHost[101] = {};
  char remotePort[16] = {};
  std::uint32_t modified = 0;
};

/// The section file that holds data sources, as the installer functions name it.
inline constexpr const char* kOdbcIni = "ODBC.INI";

/// Fills a record for SQLConnect from the data source's section; the user and
/// password arguments win over the section when they are not empty. Lengths
/// follow ODBC: SQL_NTS for zero-terminated, other negatives count as 0.
void ReadDataSource(DataSourceSettings* settings, const char* dsn, int dsnLength, const char* uid,
                    int uidLength, const char* pwd, int pwdLength);

/// Fills a record from a connection string (';'-separated) or, for the ConfigDSN
/// requests, an attribute list (zero-separated, ending with an empty element);
/// completes it from the named section and, for ConfigDSN, writes or removes the
/// data source. `window` is the caller's parent window; this library opens no
/// dialogs. Returns 1 on success, 0 on failure or refusal.
int ParseAttributes(void* window, const char* attributes, DataSourceSettings* settings,
                    int promptMode);

/// Writes every key of the record into the data source's section; false when an
/// installer call fails.
bool WriteAllKeys(const DataSourceSettings& settings);

/// The connection string given back by SQLDriverConnect.
std::string CompletedConnectionString(const DataSourceSettings& settings);

/// ConfigDSN: request and driver description into a record, then ParseAttributes
/// with prompt mode 2. Returns 1 (TRUE) or 0 (FALSE).
int ConfigDSN(void* window, std::uint16_t request, const char* driver, const char* attributes);

}  // namespace rz
