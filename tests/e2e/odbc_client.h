// Helpers for tests that go through the unixODBC Driver Manager: handles that
// free themselves, the first diagnostic record of a handle, and the private data
// directory and odbc.ini that the end-to-end tests share.
#pragma once

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace rz::e2e {

/// SQLSTATE and message of a handle's first diagnostic record.
struct Diagnostic {
  std::string state;
  std::string message;
  SQLINTEGER native = 0;
};
Diagnostic FirstDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle);

/// An ODBC 3 environment and one connection, freed at the end.
class Client {
 public:
  explicit Client(SQLINTEGER odbcVersion = SQL_OV_ODBC3);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;

  SQLRETURN Connect(const std::string& dsn, const std::string& uid = "",
                    const std::string& pwd = "");
  /// SQLDriverConnect without prompting; the completed string goes to *out.
  SQLRETURN DriverConnect(const std::string& in, std::string* out = nullptr,
                          SQLSMALLINT outSize = 1024, SQLSMALLINT* outLength = nullptr);
  Diagnostic Diag() const { return FirstDiagnostic(SQL_HANDLE_DBC, dbc); }
};

/// The driver's name as registered in the private odbcinst.ini.
inline constexpr const char* kDriverName = "Korvala ODBC Driver";

/// Writes the private odbc.ini named by $ODBCINI with the given sections.
void WriteOdbcIni(const std::string& content);

}  // namespace rz::e2e
