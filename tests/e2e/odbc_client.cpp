// Driver Manager helpers shared by the end-to-end tests.
#include "tests/e2e/odbc_client.h"

#include <cstdlib>
#include <fstream>

namespace rz::e2e {

// Reads only the first record. If SQLGetDiagRec fails or returns SQL_NO_DATA, the result keeps an
// empty state, an empty message and native 0. Longer message texts are cut to 1023 characters by
// the buffer.
Diagnostic FirstDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLCHAR text[1024] = {};
  Diagnostic d;
  SQLSMALLINT length = 0;
  if (SQL_SUCCEEDED(
          SQLGetDiagRec(handleType, handle, 1, state, &d.native, text, sizeof text, &length))) {
    d.state = reinterpret_cast<char*>(state);
    d.message = reinterpret_cast<char*>(text);
  }
  return d;
}

// Failures here are recorded as test failures, but construction goes on, so a later call may run
// on a null handle.
Client::Client(SQLINTEGER odbcVersion) {
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  // ODBC passes integer attributes in the pointer argument itself, so the version is widened
  // through intptr_t. It is set before the connection handle is allocated, which the Driver
  // Manager requires.
  EXPECT_EQ(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(odbcVersion)), 0),
            SQL_SUCCESS);
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
}

// Disconnects without checking whether a connect happened; a handle that was never connected just
// fails the call, and the result is ignored. The connection is freed before its environment.
Client::~Client() {
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// An omitted user or password goes as an empty string with SQL_NTS, not as a null pointer.
SQLRETURN Client::Connect(const std::string& dsn, const std::string& uid, const std::string& pwd) {
  return SQLConnect(dbc, (SQLCHAR*)dsn.c_str(), SQL_NTS, (SQLCHAR*)uid.c_str(), SQL_NTS,
                    (SQLCHAR*)pwd.c_str(), SQL_NTS);
}

SQLRETURN Client::DriverConnect(const std::string& in, std::string* out, SQLSMALLINT outSize,
                                SQLSMALLINT* outLength) {
  // Keeps at least one byte so that buffer.c_str() reads as empty when outSize is zero or
  // negative; outSize itself reaches the driver unchanged.
  std::string buffer(static_cast<std::size_t>(outSize > 0 ? outSize : 1), '\0');
  SQLSMALLINT length = 0;
  const SQLRETURN rc =
      SQLDriverConnect(dbc, nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, (SQLCHAR*)buffer.data(),
                       outSize, &length, SQL_DRIVER_NOPROMPT);
  // c_str() stops at the first NUL, so a cut completion of outSize-1 characters is returned as
  // written, while *outLength still gets the full length.
  if (out) *out = buffer.c_str();
  if (outLength) *outLength = length;
  return rc;
}

void WriteOdbcIni(const std::string& content) {
  const char* path = std::getenv("ODBCINI");
  // Returns without writing when ODBCINI is unset. std::ofstream truncates the file, so each call
  // replaces every section written before.
  ASSERT_NE(path, nullptr) << "ODBCINI is not set: run this test through ctest";
  std::ofstream(path) << content;
}

}  // namespace rz::e2e
