// Diagnostics through the loaded driver: SQLError consumes the pending error,
// SQLGetDiagRec and SQLGetDiagField leave it, the SQLSTATE follows the
// environment's ODBC version, "%s" takes the argument, storage-layer codes read
// the line loaded when they were posted; and the truncating copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/diagnostics.h"
#include "driver/handles.h"
#include "tests/unit/driver/driver_library.h"

namespace rz {
namespace {

// Two environments from the same loaded driver: env2 comes from SQLAllocEnv and env3 from
// SQLAllocHandle, so a statement under each shows the SQLSTATE chosen for that environment's ODBC
// version. TearDown frees only the environments and relies on SQLFreeEnv to release the
// connections and statements beneath them.
class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DRIVER_FN(lib, SQLAllocEnv)(&env2), SQL_SUCCESS);
    ASSERT_EQ(DRIVER_FN(lib, SQLAllocHandle)(SQL_HANDLE_ENV, nullptr, &env3), SQL_SUCCESS);
    ASSERT_EQ(DRIVER_FN(lib, SQLAllocConnect)(env3, &dbc), SQL_SUCCESS);
    ASSERT_EQ(DRIVER_FN(lib, SQLAllocStmt)(dbc, &stmt), SQL_SUCCESS);
    // dbc2 is never used after stmt2 is allocated, so it stays local; freeing env2 releases it.
    SQLHDBC dbc2 = nullptr;
    ASSERT_EQ(DRIVER_FN(lib, SQLAllocConnect)(env2, &dbc2), SQL_SUCCESS);
    ASSERT_EQ(DRIVER_FN(lib, SQLAllocStmt)(dbc2, &stmt2), SQL_SUCCESS);
  }
  void TearDown() override {
    EXPECT_EQ(DRIVER_FN(lib, SQLFreeEnv)(env2), SQL_SUCCESS);
    EXPECT_EQ(DRIVER_FN(lib, SQLFreeEnv)(env3), SQL_SUCCESS);
  }

  // Post writes the pending error straight into the statement record, with no driver call, so a
  // test can set any code. Code 0 means nothing is pending.
  static void Post(SQLHSTMT h, ErrorCode code, const char* arg = "") {
    auto* s = static_cast<StmtRecord*>(h);
    std::strcpy(s->errorArg, arg);
    s->errorCode = code;
  }

  // SQLGetDiagRec record 1 of a statement: {result, state, native, message}.
  struct Rec {
    SQLRETURN rc;
    std::string state;
    SQLINTEGER native;
    std::string message;
  };
  // The 6-byte state buffer holds a five-character SQLSTATE and its terminator; the returned
  // length is dropped because the message is read as a C string.
  Rec DiagRec(SQLHSTMT h, SQLSMALLINT recNumber = 1) {
    SQLCHAR state[6] = {}, text[600] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = DRIVER_FN(lib, SQLGetDiagRec)(SQL_HANDLE_STMT, h, recNumber, state,
                                                       &native, text, sizeof text, &length);
    return {rc, reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(text)};
  }
  // The buffer starts zeroed, so a field the call does not write reads as "". The text is returned
  // whether or not the call succeeded; pass rc to see the result.
  std::string TextField(SQLHSTMT h, SQLSMALLINT identifier, SQLRETURN* rc = nullptr) {
    char buffer[128] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r = DRIVER_FN(lib, SQLGetDiagField)(SQL_HANDLE_STMT, h, 1, identifier, buffer,
                                                        sizeof buffer, &length);
    if (rc) *rc = r;
    return buffer;
  }

  test::DriverLibrary lib;
  SQLHENV env2 = nullptr;
  SQLHANDLE env3 = nullptr;
  SQLHDBC dbc = nullptr;
  SQLHSTMT stmt = nullptr;   // under the ODBC 3.x environment
  SQLHSTMT stmt2 = nullptr;  // under the ODBC 2.x environment
};

TEST_F(DiagnosticsTest, SQLErrorConsumesThePendingError) {
  Post(stmt, kErrNotSupported);
  SQLCHAR state[6] = {}, text[256] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  auto sqlError = DRIVER_FN(lib, SQLError);
  // Total message length: "[Korvala]" is 9 characters, "[ODBC Driver]" is 13 and "Not supported"
  // is 13, so 35.
  ASSERT_EQ(sqlError(nullptr, nullptr, stmt, state, &native, text, sizeof text, &length),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "IM001");
  EXPECT_EQ(native, 1003);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "[Korvala][ODBC Driver]Not supported");
  EXPECT_EQ(length, 35);

  // The first call consumed the error, so the second reports SQL_NO_DATA and resets state to
  // "00000" and native to 0.
  ASSERT_EQ(sqlError(nullptr, nullptr, stmt, state, &native, text, sizeof text, &length),
            SQL_NO_DATA);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "00000");
  EXPECT_EQ(native, 0);
  // With every handle null there is nothing to report on, so the result is SQL_INVALID_HANDLE
  // rather than SQL_NO_DATA.
  EXPECT_EQ(sqlError(nullptr, nullptr, nullptr, state, &native, text, sizeof text, &length),
            SQL_INVALID_HANDLE);
}

// A 10-byte buffer takes 9 characters and the terminator, which gives "[Korvala]"; length still
// reports the full 35. Null state and native pointers are accepted.
TEST_F(DiagnosticsTest, SQLErrorReportsTruncationOfItsMessage) {
  Post(stmt, kErrNotSupported);
  SQLCHAR text[10] = {};
  SQLSMALLINT length = 0;
  EXPECT_EQ(DRIVER_FN(lib, SQLError)(nullptr, nullptr, stmt, nullptr, nullptr, text, sizeof text,
                                     &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "[Korvala]");
  EXPECT_EQ(length, 35);
}

// SQLGetDiagRec leaves the error pending, so two reads agree. Only one record ever exists, and
// posting code 0 clears it.
TEST_F(DiagnosticsTest, GetDiagRecRepeatsRecordOneAndHasNoRecordTwo) {
  Post(stmt, kErrColumnNotFound, "AMOUNT");
  const Rec first = DiagRec(stmt);
  const Rec again = DiagRec(stmt);
  EXPECT_EQ(first.rc, SQL_SUCCESS);
  EXPECT_EQ(first.state, "S0000");
  EXPECT_EQ(first.native, 1021);
  EXPECT_EQ(first.message, "[Korvala][ODBC Driver]Column not found: AMOUNT");
  EXPECT_EQ(again.message, first.message);
  EXPECT_EQ(DiagRec(stmt, 2).rc, SQL_NO_DATA);
  Post(stmt, 0);
  EXPECT_EQ(DiagRec(stmt).rc, SQL_NO_DATA);
}

// The same code maps to 07009 under the 3.x environment and to S1093 under the 2.x one.
TEST_F(DiagnosticsTest, StateFollowsTheEnvironmentVersion) {
  Post(stmt, kErrParamNumber);
  Post(stmt2, kErrParamNumber);
  EXPECT_EQ(DiagRec(stmt).state, "07009");
  EXPECT_EQ(DiagRec(stmt2).state, "S1093");
  SQLCHAR state[6] = {};
  auto sqlError = DRIVER_FN(lib, SQLError);
  ASSERT_EQ(sqlError(nullptr, nullptr, stmt2, state, nullptr, nullptr, 0, nullptr),
            SQL_SUCCESS);  // no message buffer asked for
  EXPECT_STREQ(reinterpret_cast<char*>(state), "S1093");
  // The earlier SQLGetDiagRec calls did not consume stmt's error, so SQLError still finds it here.
  ASSERT_NE(sqlError(nullptr, nullptr, stmt, state, nullptr, nullptr, 0, nullptr), SQL_NO_DATA);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "07009");
}

TEST_F(DiagnosticsTest, StorageCodesReadTheLineLoadedWhenPosted) {
  auto* s = static_cast<StmtRecord*>(stmt);
  // The line is loaded into the statement's own text buffer before the code is set. The message
  // then comes from that buffer and native from errorCode.
  LoadMessageLine(17, s->errorText);
  s->errorCode = 17;
  Rec rec = DiagRec(stmt);
  EXPECT_EQ(rec.state, "23000");
  EXPECT_EQ(rec.native, 17);
  EXPECT_EQ(rec.message, "[Korvala][ODBC Driver][ISAM]Integrity constraint violation");

  // The session's line may differ from the code the operation returned.
  LoadMessageLine(131, s->errorText);
  // The loaded line and the code differ: native follows the code (11) and the message follows the
  // line.
  s->errorCode = 11;
  rec = DiagRec(stmt);
  EXPECT_EQ(rec.native, 11);
  EXPECT_EQ(rec.message, "[Korvala][ODBC Driver][KVKIO]File error : Password Incorrect");

  // A descriptor has no line buffer: storage codes read as empty texts.
  s->apd.errorCode = 17;
  // Both buffers start with 'x', so the expected "" proves the call wrote empty strings and did
  // not leave the buffers alone.
  SQLCHAR state[6] = {'x'}, text[64] = {'x'};
  EXPECT_EQ(DRIVER_FN(lib, SQLGetDiagRec)(SQL_HANDLE_DESC, &s->apd, 1, state, nullptr, text,
                                          sizeof text, nullptr),
            SQL_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "");
  EXPECT_STREQ(reinterpret_cast<char*>(text), "");
}

TEST_F(DiagnosticsTest, DiagFieldsTable) {
  auto* s = static_cast<StmtRecord*>(stmt);
  auto* conn = static_cast<ConnRecord*>(dbc);
  struct Case {
    ErrorCode code;
    SQLSMALLINT identifier;
    const char* expected;
  };
  const Case cases[] = {
      {kErrNotSupported, SQL_DIAG_CLASS_ORIGIN, "ODBC 3.0"},  // IM001
      {kErrNotSupported, SQL_DIAG_SUBCLASS_ORIGIN, "ODBC 3.0"},
      {kErrTimeout, SQL_DIAG_CLASS_ORIGIN, "ISO 9075"},  // HYT00
      {kErrTimeout, SQL_DIAG_SUBCLASS_ORIGIN, "ODBC 3.0"},
      {kErrFetchTypeRange, SQL_DIAG_SUBCLASS_ORIGIN, "ISO 9075"},  // HY106 is not listed
      {kErrOptionChanged, SQL_DIAG_SUBCLASS_ORIGIN, "ODBC 3.0"},   // 01S02
      {kErrColumnNotFound, SQL_DIAG_SUBCLASS_ORIGIN, "ISO 9075"},
      {kErrColumnNotFound, SQL_DIAG_CONNECTION_NAME, ""},
      {kErrColumnNotFound, SQL_DIAG_SERVER_NAME, "SAMPLE"},
      {kErrColumnNotFound, SQL_DIAG_DYNAMIC_FUNCTION, "SELECT CURSOR"},
  };
  // SQL_DIAG_SERVER_NAME reads the connection's dataSourceName, and SQL_DIAG_DYNAMIC_FUNCTION
  // reads the statement kind set on the next line.
  std::strcpy(conn->dataSourceName, "SAMPLE");
  s->statementKind = 85;
  for (const auto& c : cases) {
    Post(stmt, c.code);
    SQLRETURN rc = SQL_ERROR;
    // Each case posts its own code first, because the origin fields depend on the SQLSTATE that
    // the code maps to.
    EXPECT_EQ(TextField(stmt, c.identifier, &rc), c.expected) << c.code << "/" << c.identifier;
    EXPECT_EQ(rc, SQL_SUCCESS);
  }

  std::strcpy(conn->dataSourceName, " ");  // connected by driver name
  EXPECT_EQ(TextField(stmt, SQL_DIAG_SERVER_NAME), "");
  s->statementKind = 3;
  EXPECT_EQ(TextField(stmt, SQL_DIAG_DYNAMIC_FUNCTION), "");

  auto field = DRIVER_FN(lib, SQLGetDiagField);
  SQLLEN rowNumber = 0;
  SQLINTEGER columnNumber = 0, number = 7;
  EXPECT_EQ(field(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_ROW_NUMBER, &rowNumber, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(rowNumber, -2);
  EXPECT_EQ(field(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_COLUMN_NUMBER, &columnNumber, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(columnNumber, -1);
  // An unknown identifier (4321) and an unknown handle type (9) both fail with SQL_ERROR.
  EXPECT_EQ(field(SQL_HANDLE_STMT, stmt, 1, 4321, &number, 0, nullptr), SQL_ERROR);
  EXPECT_EQ(field(9, stmt, 1, SQL_DIAG_NUMBER, &number, 0, nullptr), SQL_ERROR);

  // Header fields are answered with no error pending; record fields are not.
  Post(stmt, 0);
  s->rowsThisCall = 4;
  SQLLEN rowCount = 0;
  SQLSMALLINT length = 0;
  // With nothing pending, SQL_DIAG_NUMBER is 0 and length gives the integer's size, 4.
  EXPECT_EQ(field(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_NUMBER, &number, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(length, 4);
  // SQL_DIAG_ROW_COUNT reads rowsThisCall. It exists only on statements, so asking a connection
  // for it fails.
  EXPECT_EQ(field(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_ROW_COUNT, &rowCount, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(rowCount, 4);
  EXPECT_EQ(field(SQL_HANDLE_DBC, dbc, 0, SQL_DIAG_ROW_COUNT, &rowCount, 0, nullptr), SQL_ERROR);
  char state[6];
  // SQL_DIAG_SQLSTATE is a record field, so with nothing pending it gives SQL_NO_DATA.
  EXPECT_EQ(field(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_SQLSTATE, state, 6, nullptr), SQL_NO_DATA);
}

TEST_F(DiagnosticsTest, UnbuiltFunctionsAnswerNotSupported) {
  // SQLTables is exported but not built: it fails and posts IM001 on the statement.
  EXPECT_EQ(DRIVER_FN(lib, SQLTables)(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
            SQL_ERROR);
  const Rec rec = DiagRec(stmt);
  EXPECT_EQ(rec.state, "IM001");
  EXPECT_EQ(rec.message, "[Korvala][ODBC Driver]Not supported");
  // The next call on the handle clears it.
  EXPECT_EQ(DRIVER_FN(lib, SQLFreeStmt)(stmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(DiagRec(stmt).rc, SQL_NO_DATA);
}

// One case for both copy functions: source text, whether a destination exists, the buffer size
// given, the expected result, and the expected buffer contents (null skips the check).
struct CopyCase {
  const char* source;
  bool withDest;
  std::int16_t bufferLength;
  ErrorCode result;
  const char* delivered;
};

// Both copies report the full source length every time. They deliver at most bufferLength - 1
// characters plus a terminator, and with a size of 0 or less they write nothing but still report
// truncation. Trace for "abcdef" with 6: 5 characters fit, giving "abcde" and kErrTruncated.
TEST(CopyOut, ShortAndLongCopiesTruncateTheSameWay) {
  const CopyCase cases[] = {
      {"abcdef", true, 7, 0, "abcdef"},
      {"abcdef", true, 6, kErrTruncated, "abcde"},  // exactly the length: one short
      {"abcdef", true, 1, kErrTruncated, ""},
      {"abcdef", true, 0, kErrTruncated, "untouched"},
      {"abcdef", true, -5, kErrTruncated, "untouched"},
      {"abcdef", false, 3, 0, nullptr},
      {"", true, 1, 0, ""},
  };
  for (const auto& c : cases) {
    // Both buffers start as "untouched", so the cases can tell a write of "" apart from no write
    // at all.
    char shortBuffer[16] = "untouched";
    char longBuffer[16] = "untouched";
    std::uint16_t shortLength = 0;
    std::int32_t longLength = 0;
    EXPECT_EQ(
        CopyOutShort(c.withDest ? shortBuffer : nullptr, c.bufferLength, &shortLength, c.source),
        c.result)
        << c.source << " " << c.bufferLength;
    EXPECT_EQ(CopyOutLong(c.withDest ? longBuffer : nullptr, c.bufferLength, &longLength, c.source),
              c.result);
    // The length is set even when there is no destination or the copy truncates.
    EXPECT_EQ(shortLength, std::strlen(c.source));
    EXPECT_EQ(longLength, static_cast<std::int32_t>(std::strlen(c.source)));
    if (c.delivered) {
      EXPECT_STREQ(shortBuffer, c.delivered);
      EXPECT_STREQ(longBuffer, c.delivered);
    }
  }
}

}  // namespace
}  // namespace rz
