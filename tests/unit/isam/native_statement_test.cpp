// The two native statements: which texts are native, their parameters and their
// execution answers, and the trace line of an ordinary statement.
#include "isam/native_statement.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/debug_log.h"
#include "tests/unit/scratch.h"

namespace rz {
namespace {

// One prepare case: the text, the expected return value (also expected in lastError), the table
// name set, and the parameter count set.
struct PrepareCase {
  std::string text;
  ErrorCode result;
  const char* table;
  int params;
};

TEST(NativeStatement, WhichTextsAreNative) {
  IsamSession session;
  // Matching ignores case but not extra characters. A leading or trailing blank, or a null byte
  // counted in the length, makes the text not native.
  const PrepareCase cases[] = {
      {"SQL", 0, "SQL", 0},
      {"sql", 0, "SQL", 0},
      {" SQL", kNotNative, "", 0},
      {"MessageBox(?,?)", 0, "", 2},
      {"MESSAGEBOX(?,?)", 0, "", 2},
      {"MessageBox(?,?) ", kNotNative, "", 0},
      {"SELECT 1", kNotNative, "", 0},
      {std::string("SQL\0", 4), kNotNative, "", 0},
  };
  for (const PrepareCase& c : cases) {
    std::unique_ptr<NativeStatement> native;
    // Presetting "x", -1 and 99 shows that ISAMPrepare overwrites all three outputs on every path,
    // setting lastError to 0 on success.
    std::string table = "x";
    int params = -1;
    session.lastError = 99;
    EXPECT_EQ(ISAMPrepare(&session, c.text.data(), c.text.size(), &native, &table, &params),
              c.result)
        << c.text;
    EXPECT_EQ(session.lastError, c.result) << c.text;
    EXPECT_EQ(native != nullptr, c.result == 0) << c.text;
    EXPECT_EQ(table, c.table) << c.text;
    EXPECT_EQ(params, c.params) << c.text;
  }
}

TEST(NativeStatement, ParametersAndExecution) {
  IsamSession session;
  std::unique_ptr<NativeStatement> box;
  std::string table;
  int params = 0;
  // 15 is the length of the text.
  ASSERT_EQ(ISAMPrepare(&session, "MessageBox(?,?)", 15, &box, &table, &params), 0);
  const char* title = "Title";
  EXPECT_EQ(ISAMBindNative(box.get(), 1, SQL_C_CHAR, title, 5), 0);
  EXPECT_EQ(box->param1Value, title);
  EXPECT_EQ(ISAMBindNative(box.get(), 2, SQL_C_CHAR, nullptr, -1), 0);
  EXPECT_EQ(box->param2Length, 0);  // -1 counts as 0
  // A parameter number beyond 2, a non-character type and a length of 32767 are each refused. The
  // refusal is also left in lastError.
  EXPECT_EQ(ISAMBindNative(box.get(), 3, SQL_C_CHAR, title, 5), kMsgDatabaseError);
  EXPECT_EQ(ISAMBindNative(box.get(), 1, SQL_C_DOUBLE, title, 8), kMsgDatabaseError);
  EXPECT_EQ(ISAMBindNative(box.get(), 1, SQL_C_CHAR, title, 32767), kMsgDatabaseError);
  EXPECT_EQ(session.lastError, kMsgDatabaseError);
  // The -5 presets show that execution writes both outputs.
  std::int32_t rows = -5, code = -5;
  ASSERT_EQ(ISAMExecuteNative(box.get(), &rows, &code), 0);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(code, 0);

  std::unique_ptr<NativeStatement> sql;
  ASSERT_EQ(ISAMPrepare(&session, "SQL", 3, &sql, &table, &params), 0);
  ASSERT_EQ(ISAMExecuteNative(sql.get(), &rows, &code), 0);
  // The SQL statement reports 2 rows and a select-cursor code, while MessageBox reports 0 and 0.
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(code, SQL_DIAG_SELECT_CURSOR);
}

// An ordinary statement goes to the trace after a line of dashes, cut to 2,042
// characters with "..." after it.
TEST(NativeStatement, OrdinaryStatementsAreTraced) {
  const std::string dir = test::ScratchDir("native-log");
  const std::string log = dir + "/trace.log";
  SetLogPath(log.c_str());
  SetLogging(true);
  IsamSession session;
  std::unique_ptr<NativeStatement> native;
  std::string table;
  int params = 0;
  // The text is 3009 characters, so the trace holds only its first 2042, followed by "...".
  const std::string text = "SELECT '" + std::string(3000, 'x') + "'";
  EXPECT_EQ(ISAMPrepare(&session, text.data(), text.size(), &native, &table, &params), kNotNative);
  SetLogging(false);
  DebugLog(nullptr);
  std::ifstream in(log);
  std::stringstream content;
  content << in.rdbuf();
  // The trace line of dashes and the statement line both end in CR LF.
  EXPECT_EQ(content.str(), std::string(30, '-') + "\r\n" + text.substr(0, 2042) + "...\r\n");
  test::RemoveScratchDir(dir);
}

}  // namespace
}  // namespace rz
