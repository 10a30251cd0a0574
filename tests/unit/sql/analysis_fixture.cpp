// The sample database and the fixture definitions, made once per test program,
// and one session per test.
#include "tests/unit/sql/analysis_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "config/data_source_settings.h"
#include "platform/text.h"
#include "sql/access_plan.h"
#include "sql/analyze.h"
#include "sql/parser.h"
#include "tests/unit/scratch.h"

namespace rz::test {

// Shared by every fixture derived from AnalysisTest. An empty value means no scratch database
// exists yet, and SetUpTestSuite relies on that to decide whether to build one.
std::string AnalysisTest::dir;

namespace {

// WIDE: a two-column key (K1, K2), a text column too long to sort on, one long
// enough to be LONGVARCHAR, a CHAR(10) and a BIT.
constexpr const char* kFixtureDefinitions = R"(
[table WIDE]
file = data/wide.kv

[columns WIDE]
K1 = S 4 @1:0
K2 = S 4 @2:0
MEMO = S 40000 @3:0
BLURB = S 300 @4:0
NOTE = S 10 @5:0
FLAG = L 1 @6:0

[layout WIDE]
key = PK 1:0:4 2:0:4
)";

// Runs a shell command with its standard output discarded. Returns the process's exit status, or
// -1 when it did not exit normally, so callers compare the result with 0.
int RunCommand(const std::string& command) {
  const int status = std::system((command + " > /dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void AnalysisTest::SetUpTestSuite() {
  // While a directory is still set, the build is skipped. TearDownTestSuite removes the directory
  // and clears the value, so the next suite to start builds the database again.
  if (!dir.empty()) return;
  dir = ScratchDir("analysis");
  ASSERT_FALSE(dir.empty());
  // The order matters. The sample tables are generated first, into the scratch directory. The
  // definitions file is then written into that same directory, and only then handed to kvtool
  // create.
  ASSERT_EQ(RunCommand(std::string(KVTOOL_PATH) + " gen-sample " + dir + " --rows 20"), 0);
  std::ofstream(dir + "/analysis.ini") << kFixtureDefinitions;
  ASSERT_EQ(RunCommand(std::string(KVTOOL_PATH) + " create " + dir + "/analysis.ini"), 0);
}

void AnalysisTest::TearDownTestSuite() {
  RemoveScratchDir(dir);
  dir.clear();
}

void AnalysisTest::SetUp() {
  DataSourceSettings settings;
  // The settings fields are fixed-size buffers, so each one is filled with a copy bounded by its
  // size. The user id "analyst" has seven characters, which is why SELECT USER is typed with
  // precision 7 in analyze_test.
  CopyText(settings.directory, sizeof settings.directory, dir.c_str());
  CopyText(settings.iniFile, sizeof settings.iniFile, "analysis.ini");
  CopyText(settings.userId, sizeof settings.userId, "analyst");
  // The buffer starts zeroed, so streaming it after a failed open always prints a terminated
  // string.
  char message[kErrorTextSize] = {};
  ASSERT_EQ(ISAMOpen(settings, 0, &session, message), 0) << message;
}

void AnalysisTest::TearDown() {
  // The tree is released before the session is closed, and both pointers are left null.
  FreeTree(tree);
  tree = nullptr;
  if (session != nullptr) ISAMClose(session);
  session = nullptr;
}

ErrorCode AnalysisTest::Analyze(const std::string& sql) {
  // Only the latest statement's tree is kept. The previous tree is released first, so a test can
  // call this many times without piling up trees.
  FreeTree(tree);
  tree = nullptr;
  // ParseStatement takes a mutable buffer, so the caller's text is copied first.
  std::string text = sql;
  const ErrorCode parsed = ParseStatement(&ctx, session, text.data(), text.size(), &tree);
  // A parse failure fails the test here, and its code is also returned. Every Outcome case must
  // therefore at least parse.
  EXPECT_EQ(parsed, 0) << sql << ": " << ctx.errorArg;
  if (parsed != 0) return parsed;
  return AnalyzeStatement(&ctx, &storage, tree);
}

std::string AnalysisTest::Outcome(const std::string& sql) {
  const ErrorCode rc = Analyze(sql);
  // errorArg may be empty, which gives for example "1052 " with a trailing space; the case tables
  // spell the expected text the same way.
  return rc == 0 ? "0" : std::to_string(rc) + " " + ctx.errorArg;
}

ErrorCode AnalysisTest::Plan(const std::string& sql) {
  // Planning runs only when analysis returned 0; otherwise the analysis code is returned
  // unchanged.
  if (ErrorCode rc = Analyze(sql)) return rc;
  return PlanNode(&ctx, tree, 0);
}

NodeIndex AnalysisTest::Root() const {
  // Requires a tree from an earlier Analyze call; before the first call, tree is null.
  return tree->header().root;
}

NodeIndex AnalysisTest::SelectItem(NodeIndex select, int k) const {
  NodeIndex item = N(select).select.selectList;
  // Stops early at the end of the list. For example, k = 2 on a two-item list ends at kNoNode, and
  // kNoNode is returned instead of an expression.
  for (int i = 0; i < k && item != kNoNode; ++i) item = N(item).listItem.next;
  return item == kNoNode ? kNoNode : N(item).listItem.expression;
}

NodeIndex AnalysisTest::Where() const {
  const Node& r = N(Root());
  switch (r.kind) {
    case NODE_SELECT:
      return r.select.where;
    case NODE_UPDATE:
      return r.update.where;
    case NODE_DELETE:
      return r.deleteStmt.where;
    // Roots such as INSERT, CREATE or DROP have no WHERE field and give kNoNode.
    default:
      return kNoNode;
  }
}

std::string AnalysisTest::TypeText(NodeIndex node) const {
  const Node& n = N(node);
  char buf[64];
  // The scale is printed signed, so types without a scale show -1. For example, CREDIT gives
  // "2/3/8/2".
  std::snprintf(buf, sizeof buf, "%d/%d/%u/%d", n.valueClass, n.sqlType, n.precision, n.scale);
  return buf;
}

std::string AnalysisTest::Text(StrOffset offset) const {
  return offset == kNoString ? "" : tree->text(offset);
}

}  // namespace rz::test
