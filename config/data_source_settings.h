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
  /// iconv name of the code page of the stored text; empty for windows-1252.
  char charset[33] = {};
  std::uint32_t modified = 0;
  /// The key of the first value that did not fit its field, when ReadDataSource
  /// or ParseAttributes refused the record for it; null otherwise.
  const char* tooLongKey = nullptr;
  std::uint16_t tooLongLimit = 0;  ///< the most characters that key's field holds
};

/// The code page of stored text when a data source names none in Charset.
inline constexpr const char* kDefaultCharset = "windows-1252";

/// The section file that holds data sources, as the installer functions name it.
inline constexpr const char* kOdbcIni = "ODBC.INI";

/// Fills a record for SQLConnect from the data source's section; the user and
/// password arguments win over the section when they are not empty. Lengths
/// follow ODBC: SQL_NTS for zero-terminated, other negatives count as 0. A value
/// (argument or section text) longer than its field is not cut: the record is
/// refused with false and tooLongKey names the key.
[[nodiscard]] bool ReadDataSource(DataSourceSettings* settings, const char* dsn, int dsnLength,
                                  const char* uid, int uidLength, const char* pwd, int pwdLength);

/// Fills a record from a connection string (';'-separated) or, for the ConfigDSN
/// requests, an attribute list (zero-separated, ending with an empty element);
/// completes it from the named section and, for ConfigDSN, writes or removes the
/// data source. In both, blanks around keys and around "=" are ignored and a
/// value may be braced ("{a;b}", "}}" for a "}" inside). `window` is the caller's
/// parent window; this library opens no dialogs. Returns 1 on success, 0 on
/// failure or refusal: an empty key, an unclosed brace or text after a closing
/// one, or a value (given or completed from the section) longer than its field,
/// in which case tooLongKey names the key and nothing is written. ConfigDSN
/// also refuses a value with a line break, which the section file cannot hold.
[[nodiscard]] int ParseAttributes(void* window, const char* attributes,
                                  DataSourceSettings* settings, int promptMode);

/// Writes every key of the record into the data source's section; false when an
/// installer call fails.
[[nodiscard]] bool WriteAllKeys(const DataSourceSettings& settings);

/// The connection string given back by SQLDriverConnect; a value that would not
/// read back the same unbraced is braced.
std::string CompletedConnectionString(const DataSourceSettings& settings);

/// ConfigDSN: request and driver description into a record, then ParseAttributes
/// with prompt mode 2. Returns 1 (TRUE) or 0 (FALSE).
[[nodiscard]] int ConfigDSN(void* window, std::uint16_t request, const char* driver,
                            const char* attributes);

}  // namespace rz
