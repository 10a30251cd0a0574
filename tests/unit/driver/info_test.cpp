// Driver information answers: the kinds and sizes of SQLGetInfo answers, the
// types that are not answered, session-dependent answers without a session, and
// the three forms of SQLGetFunctions.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <cstring>

#include "driver/diagnostics.h"
#include "driver/info.h"

namespace rz {
namespace {

// The connection has no session, so every answer here is the one given without a session. Text
// answers report their length without the terminator: "06" gives 2. Fixed-size answers report
// their own size, 2 bytes for a short and 4 for a long.
TEST(GetInfo, AnswersByKind) {
  ConnRecord conn;
  char text[64];
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQLGetInfo(&conn, SQL_DBMS_VER, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_STREQ(text, "06");
  EXPECT_EQ(length, 2);
  ASSERT_EQ(SQLGetInfo(&conn, SQL_SEARCH_PATTERN_ESCAPE, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_STREQ(text, "\\");
  // Without a session the session's texts are empty and there are no transactions.
  ASSERT_EQ(SQLGetInfo(&conn, SQL_DATABASE_NAME, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_STREQ(text, "");
  ASSERT_EQ(SQLGetInfo(&conn, SQL_MULTIPLE_ACTIVE_TXN, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_STREQ(text, "N");

  // The value starts at 99 so that an answer of 0 proves the call wrote it. The buffer length is 0
  // because fixed-size answers do not read it.
  SQLUSMALLINT shortValue = 99;
  ASSERT_EQ(SQLGetInfo(&conn, SQL_TXN_CAPABLE, &shortValue, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(shortValue, 0);
  EXPECT_EQ(length, 2);
  ASSERT_EQ(SQLGetInfo(&conn, SQL_CURSOR_COMMIT_BEHAVIOR, &shortValue, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(shortValue, SQL_CB_CLOSE);
  ASSERT_EQ(SQLGetInfo(&conn, SQL_IDENTIFIER_CASE, &shortValue, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(shortValue, SQL_IC_MIXED);

  // The value starts at 99 so that each expected 0 in the table shows a real write and not an
  // untouched variable.
  SQLUINTEGER longValue = 99;
  const struct {
    SQLUSMALLINT type;
    SQLUINTEGER value;
  } longs[] = {{SQL_FETCH_DIRECTION, 191},
               {SQL_CONVERT_DATE, 167169},
               {SQL_DROP_TABLE, 1},  // inside the zero range, answered on its own
               {SQL_CREATE_VIEW, 0},
               {SQL_STATIC_CURSOR_ATTRIBUTES1, 0},
               {65003, 121},  // SQL_OJ_CAPABILITIES under its ODBC 2.x code
               {SQL_DEFAULT_TXN_ISOLATION, 0}};
  for (const auto& l : longs) {
    // The type is streamed with each failure, so a failing row names its type.
    ASSERT_EQ(SQLGetInfo(&conn, l.type, &longValue, 0, &length), SQL_SUCCESS) << l.type;
    EXPECT_EQ(longValue, l.value) << l.type;
    EXPECT_EQ(length, 4);
  }
}

// Unanswered types, including ones well past any defined code such as 9999, return
// kErrNotSupported. They also accept a null length pointer. Each type gets a fresh connection, so
// no earlier call's state is involved.
TEST(GetInfo, UnansweredTypesAreNotSupported) {
  for (SQLUSMALLINT type :
       std::initializer_list<SQLUSMALLINT>{3, 4, 5, 10, 76, 122, 125, 126, 135, 9999}) {
    ConnRecord conn;
    SQLUINTEGER value = 0;
    EXPECT_EQ(SQLGetInfo(&conn, type, &value, 0, nullptr), kErrNotSupported) << type;
  }
}

// A 4-byte buffer holds three characters and the terminator. The answer is cut to "RIZ", but the
// reported length is the full 7. kErrTruncated becomes SQL_SUCCESS_WITH_INFO through ResultOf.
TEST(GetInfo, TruncatedTextIsAWarning) {
  ConnRecord conn;
  char text[4];
  SQLSMALLINT length = 0;
  const ErrorCode rc = SQLGetInfo(&conn, SQL_DRIVER_NAME, text, sizeof text, &length);
  EXPECT_EQ(rc, kErrTruncated);
  EXPECT_EQ(ResultOf(rc, true), SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(text, "RIZ");
  EXPECT_EQ(length, 7);
}

// There are three forms. SQL_API_ALL_FUNCTIONS fills 100 shorts indexed by function id, the ODBC 3
// form fills a bitmap, and a single id writes one flag. The loop checks that all three agree for
// ids 1 to 99.
TEST(GetFunctions, ThreeFormsAgree) {
  ConnRecord conn;
  SQLUSMALLINT all[100];
  ASSERT_EQ(SQLGetFunctions(&conn, SQL_API_ALL_FUNCTIONS, all), SQL_SUCCESS);
  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
  ASSERT_EQ(SQLGetFunctions(&conn, SQL_API_ODBC3_ALL_FUNCTIONS, bitmap), SQL_SUCCESS);
  // Id 0 names no function, so both its slot and its bit are zero. The ODBC 3 query id itself is
  // reported as absent.
  EXPECT_EQ(all[0], 0);
  EXPECT_EQ(bitmap[0] & 1, 0);
  EXPECT_EQ(SQL_FUNC_EXISTS(bitmap, SQL_API_ODBC3_ALL_FUNCTIONS), SQL_FALSE);
  for (int n = 1; n < 100; ++n) {
    // The flag starts at 7, which is neither SQL_TRUE nor SQL_FALSE, so an unwritten flag fails
    // both checks.
    SQLUSMALLINT one = 7;
    ASSERT_EQ(SQLGetFunctions(&conn, static_cast<SQLUSMALLINT>(n), &one), SQL_SUCCESS);
    EXPECT_EQ(all[n], one) << n;
    EXPECT_EQ(SQL_FUNC_EXISTS(bitmap, n), one) << n;
  }
  // Built and offered; offered in general but absent; never offered.
  for (int n : {SQL_API_SQLCONNECT, SQL_API_SQLDRIVERCONNECT, SQL_API_SQLGETINFO,
                SQL_API_SQLALLOCHANDLE, SQL_API_SQLGETDIAGREC, SQL_API_SQLSETENVATTR})
    EXPECT_EQ(SQL_FUNC_EXISTS(bitmap, n), SQL_TRUE) << n;
  // The bare numbers are function ids listed among the absent ones, next to the named ids that are
  // never offered.
  for (int n : {SQL_API_SQLBROWSECONNECT, 56, 66, 67, 70, SQL_API_SQLBULKOPERATIONS})
    EXPECT_EQ(SQL_FUNC_EXISTS(bitmap, n), SQL_FALSE) << n;
}

}  // namespace
}  // namespace rz
