// Preparing statements: the storage layer's native statements first, then the
// parser, semantic analysis and access planning on a copy of the application's
// text; parameter markers get their value buffers; a SELECT gets a cursor name.
// Also SQLNumParams, SQLDescribeParam and SQLNativeSql, which read or check what
// preparation builds.
#include <cstring>
#include <string>
#include <vector>

#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "exec/param_value.h"
#include "isam/native_statement.h"
#include "sql/access_plan.h"
#include "sql/analyze.h"
#include "sql/parser.h"

namespace rz {
namespace {

// Value-buffer sizes of parameter markers by value class; 0 for classes held in
// the node's own value.
constexpr std::uint32_t kBinaryParamBuffer = 259;

// The bytes of an application's text: SQL_NTS runs to the zero, another
// negative length counts as 0.
std::string TextOf(const char* text, SQLINTEGER length) {
  if (!text) return {};
  if (length == SQL_NTS) return text;
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// Gives a native statement's parameters their marker nodes, numbered from 1 and
// typed as character text.
ErrorCode AppendNativeParameters(StmtRecord* stmt, int count) {
  ParseTree* tree = stmt->parseTree;
  NodeIndex last = kNoNode;
  for (int number = 1; number <= count; ++number) {
    NodeIndex node = kNoNode;
    if (AllocNode(tree, NODE_PARAMETER, &node) != 0) return kErrMemory;
    (*tree)[node].parameter.number = static_cast<std::uint16_t>(number);
    if (last == kNoNode)
      tree->header().firstParameter = node;
    else
      (*tree)[last].parameter.next = node;
    last = node;
    if (const ErrorCode rc = AnalyzeNode(Analysis{&stmt->parse, &stmt->storage, tree}, node, false,
                                         kNoNode, kNoNode))
      return rc;
    Node& n = (*tree)[node];
    n.valueClass = kClassChar;
    n.sqlType = SQL_VARCHAR;
    n.precision = kCharParamBuffer - 1;
  }
  tree->header().ownParameters = count > 0 ? 1 : 0;
  return 0;
}

// Reserves each marker's value buffer by its value class.
ErrorCode ReserveParameterBuffers(StmtRecord* stmt) {
  ParseTree* tree = stmt->parseTree;
  for (NodeIndex p = tree->header().firstParameter; p != kNoNode; p = (*tree)[p].parameter.next) {
    std::uint32_t size = 0;
    switch ((*tree)[p].valueClass) {
      case kClassBinary:
        size = kBinaryParamBuffer;
        break;
      case kClassChar:
        size = kCharParamBuffer;
        break;
      case kClassNumeric:
        size = (*tree)[p].precision + 3;
        break;
      case kClassInteger:
      case kClassDouble:
      case kClassDate:
      case kClassTime:
      case kClassTimestamp:
        break;
      case kClassUnknown:
        return stmt->native ? kErrInternal : kErrParamInSelectList;
      default:
        return kErrNotSupported;
    }
    if (size == 0 || (*tree)[p].parameter.valueBuffer != kNoString) continue;
    StrOffset buffer = kNoString;
    if (AllocString(tree, size, &buffer) != 0) return kErrMemory;
    (*tree)[p].parameter.valueBuffer = buffer;
  }
  return 0;
}

// Parses, analyses and plans `text` (a private copy: the outer-join rewrite
// works in place) into the statement's tree. The placeholder "SQL" of a native
// statement without a table is only parsed: analysis refuses that statement
// kind when an application writes it, and there is nothing in it to analyse.
ErrorCode BuildTree(StmtRecord* stmt, std::string text) {
  const EnvRecord* env = stmt->conn->env;
  stmt->parse.odbcVersion = env ? env->odbcVersion : 2;
  stmt->parse.concurrency = stmt->concurrency;
  stmt->parse.cursorType = stmt->cursorType;
  if (const ErrorCode rc = ParseStatement(&stmt->parse, stmt->conn->session, text.data(),
                                          text.size(), &stmt->parseTree))
    return rc;
  const NodeIndex root = stmt->parseTree->header().root;
  // Tables open read-mostly for statements that change nothing.
  std::int32_t code = 0;
  (void)FunctionCodeOf((*stmt->parseTree)[root].kind, &code);
  stmt->storage.statementKind = code;
  if (stmt->native && (*stmt->parseTree)[root].kind == NODE_PASSTHROUGH) return 0;
  if (const ErrorCode rc = AnalyzeStatement(&stmt->parse, &stmt->storage, stmt->parseTree))
    return rc;
  return PlanNode(&stmt->parse, stmt->parseTree, 0);
}

}  // namespace

bool FunctionCodeOf(std::uint16_t rootKind, std::int32_t* code) {
  switch (rootKind) {
    case NODE_CREATE_TABLE:
      *code = SQL_DIAG_CREATE_TABLE;
      return true;
    case NODE_DROP_TABLE:
      *code = SQL_DIAG_DROP_TABLE;
      return true;
    case NODE_SELECT:
      *code = SQL_DIAG_SELECT_CURSOR;
      return true;
    case NODE_INSERT:
      *code = SQL_DIAG_INSERT;
      return true;
    case NODE_DELETE:
      *code = SQL_DIAG_DELETE_WHERE;
      return true;
    case NODE_UPDATE:
      *code = SQL_DIAG_UPDATE_WHERE;
      return true;
    case NODE_PASSTHROUGH:
      *code = 0;
      return true;
    case NODE_CREATE_INDEX:
      *code = SQL_DIAG_CREATE_INDEX;
      return true;
    case NODE_DROP_INDEX:
      *code = SQL_DIAG_DROP_INDEX;
      return true;
    default:
      return false;
  }
}

ErrorCode PrepareStatement(StmtRecord* stmt, const char* sqlText, SQLINTEGER length) {
  if (stmt->cursorSource != kCursorClosed || stmt->needDataState) return kErrInvalidCursorState;
  if (!stmt->conn->session) return kErrSequence;
  DiscardTree(stmt);
  ResetExecutionState(stmt);
  stmt->rowCount = -1;
  if (stmt->ird.rowsProcessedPtr) *stmt->ird.rowsProcessedPtr = static_cast<SQLULEN>(-1);
  stmt->currentRow = 0;
  StartQueryTimer(stmt);

  const std::string text = TextOf(sqlText, length);
  IsamSession* session = stmt->conn->session;
  std::string tableName;
  int nativeParams = 0;
  const ErrorCode native =
      ISAMPrepare(session, text.data(), text.size(), &stmt->native, &tableName, &nativeParams);
  ErrorCode rc = 0;
  if (native == kNotNative) {
    rc = BuildTree(stmt, text);
  } else if (native == 0) {
    stmt->inTransaction = 1;
    rc = BuildTree(stmt,
                   tableName.empty() ? std::string("SQL") : "SELECT * FROM \"" + tableName + "\"");
    if (rc == 0) rc = AppendNativeParameters(stmt, nativeParams);
  } else {
    return native;
  }
  if (rc == 0) rc = ReserveParameterBuffers(stmt);
  if (rc != 0) {
    // The front end's argument goes with its code; the tree and block go.
    PostError(stmt, rc, stmt->parse.errorArg);
    DiscardTree(stmt);
    return rc;
  }
  if (stmt->parseTree->header().root != kNoNode &&
      (*stmt->parseTree)[stmt->parseTree->header().root].kind == NODE_SELECT)
    EnsureCursorName(stmt);
  stmt->treeIsPrepared = 1;
  return 0;
}

int ParameterCount(const ParseTree& tree) {
  int count = 0;
  for (NodeIndex p = tree.header().firstParameter; p != kNoNode; p = tree[p].parameter.next)
    ++count;
  return count;
}

NodeIndex ParameterNode(const ParseTree& tree, int number) {
  for (NodeIndex p = tree.header().firstParameter; p != kNoNode; p = tree[p].parameter.next)
    if (tree[p].parameter.number == number) return p;
  return kNoNode;
}

ErrorCode SQLNumParams(StmtRecord* stmt, SQLSMALLINT* count) {
  if (!stmt->parseTree) return kErrInvalidCursorState;
  if (count) *count = static_cast<SQLSMALLINT>(ParameterCount(*stmt->parseTree));
  return 0;
}

ErrorCode SQLDescribeParam(StmtRecord* stmt, SQLUSMALLINT number, SQLSMALLINT* sqlType,
                           SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
  if (!stmt->parseTree) return kErrInvalidCursorState;
  const ParseTree& tree = *stmt->parseTree;
  const NodeIndex p = number == 0 ? kNoNode : ParameterNode(tree, number);
  if (p == kNoNode) return kErrParamNumber;
  const Node& n = tree[p];
  if (sqlType) *sqlType = MapTypeCode(stmt, n.sqlType);
  if (columnSize) *columnSize = n.precision;
  if (decimalDigits) *decimalDigits = n.scale < 0 ? 0 : n.scale;
  if (nullable) *nullable = SQL_NULLABLE_UNKNOWN;
  return 0;
}

ErrorCode SQLNativeSql(ConnRecord* conn, const char* textIn, SQLINTEGER lengthIn, char* textOut,
                       SQLINTEGER lengthOutMax, SQLINTEGER* lengthOut) {
  std::string text = TextOf(textIn, lengthIn);
  // The text is checked by parsing a copy on a scratch context; it comes back
  // unchanged.
  ParseContext scratch;
  scratch.optimizeOuterJoins = conn->optimizeOuterJoins;
  std::string copy = text;
  ParseTree* tree = nullptr;
  if (const ErrorCode rc =
          ParseStatement(&scratch, conn->session, copy.data(), copy.size(), &tree)) {
    PostError(conn, rc, scratch.errorArg);
    return rc;
  }
  FreeTree(tree);
  return CopyOutLong(textOut, lengthOutMax, lengthOut, text.c_str());
}

}  // namespace rz
