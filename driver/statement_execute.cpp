// Executing prepared statements: parameter values from the bound parameters or
// through data at execution, then the statement itself; SQLExecDirect as prepare
// and execute; SQLCancel, SQLCloseCursor, SQLMoreResults and SQLRowCount.
#include <cstring>

#include "driver/diagnostics.h"
#include "driver/statement.h"
#include "exec/execution.h"
#include "exec/param_value.h"
#include "isam/native_statement.h"
#include "platform/host.h"

namespace rz {
namespace {

// The application's parameter record with the given number, or null.
const DescItem* ParamBinding(const StmtRecord* stmt, std::uint16_t number) {
  // Walks the current application parameter descriptor's linked records and returns the first with
  // the marker's number. A null result means the marker is unbound: ExecuteStatement reports that
  // as a missing parameter, while the data-at-execution calls treat it as internal.
  for (const DescItem* item = stmt->currentApd->firstRecord; item; item = item->next)
    if (item->number == number) return item;
  return nullptr;
}

// Adds the bind offset in bytes to a bound address; a null address stays null, so an absent
// indicator or length pointer stays absent. For example, an offset of 16 moves every bound pointer
// 16 bytes further.
template <class T>
T* Offset(T* pointer, SQLLEN offset) {
  return pointer ? reinterpret_cast<T*>(reinterpret_cast<char*>(pointer) + offset) : nullptr;
}

// Writes only element 0 of the parameter status array, and only when the application set an array.
void SetParamStatus(StmtRecord* stmt, SQLUSMALLINT status) {
  if (stmt->ipd.arrayStatusPtr) stmt->ipd.arrayStatusPtr[0] = status;
}

// A native statement takes its parameters' texts in parameter order and runs;
// its row count and dynamic function code become the statement's.
ErrorCode RunNative(StmtRecord* stmt) {
  ParseTree& tree = *stmt->parseTree;
  // Binds each marker by its number as character text. A null value passes a null pointer with
  // length -1; otherwise the length is the strlen of the marker's value buffer. The first failing
  // bind ends the run.
  for (NodeIndex p = tree.header().firstParameter; p != kNoNode; p = tree[p].parameter.next) {
    const Node& n = tree[p];
    const char* text = n.isNull ? nullptr : tree.text(n.parameter.valueBuffer);
    const auto length = text ? static_cast<std::int32_t>(std::strlen(text)) : -1;
    if (const ErrorCode rc =
            ISAMBindNative(stmt->native.get(), n.parameter.number, SQL_C_CHAR, text, length))
      return rc;
  }
  std::int32_t rows = 0, code = 0;
  if (const ErrorCode rc = ISAMExecuteNative(stmt->native.get(), &rows, &code)) return rc;
  // A negative row count from the storage layer is stored as 0.
  stmt->rowCount = rows < 0 ? 0 : rows;
  stmt->rowsThisCall = stmt->rowCount;
  stmt->statementKind = code;
  return 0;
}

// Runs the statement whose parameters are all in place.
ErrorCode RunTree(StmtRecord* stmt) {
  const NodeIndex root = stmt->parseTree->header().root;
  std::int32_t code = 0;
  // A missing root, or a root kind with no function code, is reported as internal. The code is
  // stored before either the native or the executor path runs.
  if (root == kNoNode || !FunctionCodeOf((*stmt->parseTree)[root].kind, &code)) return kErrInternal;
  stmt->statementKind = code;
  if (stmt->native) return RunNative(stmt);
  // The context is rewired and both error buffers are cleared on every run, so a message from an
  // earlier execution is not carried into this one.
  ExecutionContext& ctx = stmt->execution;
  ctx.tree = stmt->parseTree;
  ctx.storage = &stmt->storage;
  ctx.parse = &stmt->parse;
  ctx.scrollable = stmt->cursorType != SQL_CURSOR_FORWARD_ONLY;
  ctx.errorText[0] = '\0';
  stmt->parse.errorArg[0] = '\0';
  const ErrorCode rc = ExecuteTree(&ctx, kNoNode);
  stmt->statementKind = ctx.functionCode;
  // Transaction flags are OR-ed in, so an execution can set them but never clear them.
  stmt->inTransaction |= ctx.inTransaction;
  stmt->transactionActive |= ctx.transactionActive;
  if (rc != 0 && rc != kErrTruncated) {
    // The executor's argument, and for storage errors its message line.
    PostError(stmt, rc, stmt->parse.errorArg);
    // The executor's message line is copied only for storage-range codes, and only when the
    // executor wrote one.
    if (rc <= kLastStorageCode && ctx.errorText[0])
      std::memcpy(stmt->errorText, ctx.errorText, sizeof stmt->errorText);
    return rc;
  }
  // A SELECT opens the cursor at its start, and its row count reads -1. Other statements report
  // the executor's count.
  if ((*stmt->parseTree)[root].kind == NODE_SELECT) {
    stmt->cursorSource = kCursorSelect;
    stmt->currentRow = 0;
    stmt->getDataColumn = 0;
    stmt->getDataOffset = 0;
    stmt->rowCount = -1;
  } else {
    stmt->rowCount = ctx.rowCount;
    stmt->rowsThisCall = ctx.rowCount;
  }
  return rc;
}

// The result of an execution: warnings stay warnings, and under ODBC 3 a
// searched UPDATE or DELETE that touched no row is SQL_NO_DATA.
ErrorCode ExecutionResult(StmtRecord* stmt, ErrorCode rc, bool truncated) {
  // A truncation seen while converting parameters turns a plain success into the truncation
  // warning.
  if (rc == 0 && truncated) rc = kErrTruncated;
  if (rc != 0 && rc != kErrTruncated && rc != kErrDdlIgnored && rc != kErrDdlCommitted) return rc;
  const EnvRecord* env = stmt->conn->env;
  const bool searched =
      stmt->statementKind == SQL_DIAG_DELETE_WHERE || stmt->statementKind == SQL_DIAG_UPDATE_WHERE;
  // Only under ODBC 3 is this applied. A searched DELETE that matches nothing returns kErrNoData
  // instead of 0. A warning from the same run is posted first, so it is not lost.
  if (env && env->odbcVersion != 2 && searched && stmt->rowsThisCall == 0) {
    if (rc != 0) PostError(stmt, rc);
    return kErrNoData;
  }
  return rc;
}

}  // namespace

void StartQueryTimer(StmtRecord* stmt) {
  StorageContext& s = stmt->storage;
  // A zero timeout clears the start time. Otherwise an already running timer is kept, so a timer
  // started by PrepareStatement keeps counting through execution.
  if (s.queryTimeout == 0)
    s.timeoutStart = 0;
  else if (s.timeoutStart == 0)
    s.timeoutStart = ClockSeconds();
}

ErrorCode ExecuteStatement(StmtRecord* stmt) {
  StartQueryTimer(stmt);
  // The timer starts before this check. Execution needs a closed cursor, no pending data exchange
  // and a prepared tree.
  if (stmt->cursorSource != kCursorClosed || stmt->needDataState || !stmt->parseTree)
    return kErrInvalidCursorState;
  stmt->rowCount = -1;
  stmt->currentRow = 0;
  stmt->setPosRow = 65535;
  stmt->needDataState = 0;
  stmt->currentParam = -1;
  stmt->bytesPut = -1;
  if (stmt->ipd.rowsProcessedPtr) *stmt->ipd.rowsProcessedPtr = 1;
  SetParamStatus(stmt, SQL_PARAM_SUCCESS);

  ParseTree& tree = *stmt->parseTree;
  const SQLLEN offset = *stmt->currentApd->bindOffsetPtr;
  bool truncated = false;
  for (NodeIndex p = tree.header().firstParameter; p != kNoNode; p = tree[p].parameter.next) {
    Node& n = tree[p];
    const DescItem* item = ParamBinding(stmt, n.parameter.number);
    if (!item) return kErrParamMissing;
    const SQLLEN* indicator = Offset(item->indicatorPtr, offset);
    const SQLLEN* lengthPtr = Offset(item->octetLengthPtr, offset);
    n.parameter.needsData = 0;
    // A NULL indicator wins; otherwise the length pointer's value is used; with neither, the value
    // is taken as null-terminated.
    const SQLLEN length = indicator && *indicator == SQL_NULL_DATA ? SQL_NULL_DATA
                          : lengthPtr                              ? *lengthPtr
                                                                   : SQL_NTS;
    // Covers SQL_DATA_AT_EXEC and the SQL_LEN_DATA_AT_EXEC(n) range. Such a marker is flagged and
    // skipped so the rest still convert. A bytesPut of 0 lets the first SQLParamData proceed.
    if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
      n.parameter.needsData = 1;
      stmt->needDataState = 1;
      stmt->bytesPut = 0;
      continue;
    }
    const ErrorCode rc = SetParamValue(&tree, p, nullptr, item->cType,
                                       Offset(static_cast<char*>(item->dataPtr), offset), length);
    if (rc == kErrTruncated) {
      SetParamStatus(stmt, SQL_PARAM_SUCCESS_WITH_INFO);
      truncated = true;
    } else if (rc != 0) {
      stmt->needDataState = 0;
      return rc;
    }
  }
  // When any marker awaits data, the run is deferred to the SQLParamData that finds no more
  // flagged markers.
  if (stmt->needDataState) return kNeedData;
  return ExecutionResult(stmt, RunTree(stmt), truncated);
}

ErrorCode ExecuteDirect(StmtRecord* stmt, const char* text, SQLINTEGER length) {
  if (const ErrorCode rc = PrepareStatement(stmt, text, length)) return rc;
  const ErrorCode rc = ExecuteStatement(stmt);
  if (rc == 0 || rc == kErrTruncated || rc == kNeedData || rc == kErrNoData ||
      rc == kErrDdlIgnored || rc == kErrDdlCommitted) {
    // After direct execution, the tree survives only for an open result or a pending data
    // exchange. A cleared treeIsPrepared makes CloseCursor or SQLParamData discard it later.
    if (stmt->cursorSource != kCursorSelect && !stmt->needDataState) {
      DiscardTree(stmt);
      ResetExecutionState(stmt);
    } else {
      stmt->treeIsPrepared = 0;  // closing the cursor discards the tree
    }
    return rc;
  }
  // Prepares and runs the text again. A success or truncation warning of that run is reported as
  // kErrDdlCommitted.
  if (rc == kErrDdlDeleted) {
    const ErrorCode again = ExecuteDirect(stmt, text, length);
    return again == 0 || again == kErrTruncated ? kErrDdlCommitted : again;
  }
  // On failure nothing survives, and both rows-processed fields read as the all-ones value.
  DiscardTree(stmt);
  ResetExecutionState(stmt);
  stmt->rowsThisCall = 0;
  stmt->rowCount = -1;
  if (stmt->ird.rowsProcessedPtr) *stmt->ird.rowsProcessedPtr = static_cast<SQLULEN>(-1);
  if (stmt->ipd.rowsProcessedPtr) *stmt->ipd.rowsProcessedPtr = static_cast<SQLULEN>(-1);
  stmt->currentRow = 0;
  return rc;
}

ErrorCode SQLParamData(StmtRecord* stmt, SQLPOINTER* value) {
  // bytesPut is -1 once a marker has been handed out, so calling SQLParamData twice without
  // SQLPutData in between fails.
  if (!stmt->needDataState || stmt->bytesPut == -1 || !stmt->parseTree)
    return kErrInvalidCursorState;
  ParseTree& tree = *stmt->parseTree;
  // Resumes the scan after the marker handed out last, skipping markers that need no data. The
  // bound data pointer goes back as the marker's token.
  NodeIndex p = stmt->currentParam < 0 ? tree.header().firstParameter
                                       : tree[stmt->currentParam].parameter.next;
  while (p != kNoNode && !tree[p].parameter.needsData) p = tree[p].parameter.next;
  if (p != kNoNode) {
    const DescItem* item = ParamBinding(stmt, tree[p].parameter.number);
    if (!item) return kErrInternal;
    stmt->currentParam = p;
    if (value) *value = item->dataPtr;
    stmt->bytesPut = -1;
    return kNeedData;
  }
  stmt->needDataState = 0;
  stmt->bytesPut = -1;
  stmt->currentParam = -1;
  // With no flagged marker left, the statement runs. For direct execution, a non-SELECT tree is
  // then discarded.
  const ErrorCode rc = ExecutionResult(stmt, RunTree(stmt), false);
  if (stmt->cursorSource != kCursorSelect && !stmt->treeIsPrepared) DiscardTree(stmt);
  return rc;
}

ErrorCode SQLPutData(StmtRecord* stmt, SQLPOINTER data, SQLLEN length) {
  if (!stmt->needDataState || stmt->currentParam < 0 || !stmt->parseTree)
    return kErrInvalidCursorState;
  ParseTree& tree = *stmt->parseTree;
  const DescItem* item = ParamBinding(stmt, tree[stmt->currentParam].parameter.number);
  if (!item) return kErrInternal;
  // The first SQLPutData for a marker starts its byte count at 0. Success or truncation keeps the
  // exchange open for more pieces; any other error ends it.
  if (stmt->bytesPut < 0) stmt->bytesPut = 0;
  // The conversion advances bytesPut by the bytes it added to the value.
  const ErrorCode rc =
      SetParamValue(&tree, stmt->currentParam, &stmt->bytesPut, item->cType, data, length);
  if (rc == 0 || rc == kErrTruncated) {
    if (rc == kErrTruncated) SetParamStatus(stmt, SQL_PARAM_SUCCESS_WITH_INFO);
    return rc;
  }
  stmt->needDataState = 0;
  stmt->currentParam = -1;
  return rc;
}

ErrorCode SQLCancel(StmtRecord* stmt) {
  if (!stmt->needDataState) return 0;
  // When setPosRow holds 65535, the value the reset paths set, cancelling closes the cursor.
  // Otherwise only the exchange fields are cleared. With no pending exchange, nothing happens.
  if (stmt->setPosRow == 65535) return CloseCursor(stmt);
  stmt->needDataState = 0;
  stmt->currentParam = -1;
  stmt->bytesPut = -1;
  stmt->setPosRow = 65535;
  return 0;
}

ErrorCode SQLCloseCursor(StmtRecord* stmt) {
  // Unlike SQLFreeStmt with SQL_CLOSE, closing an already closed cursor is an error here.
  if (stmt->cursorSource == kCursorClosed) return kErrInvalidCursorState;
  return CloseCursor(stmt);
}

ErrorCode SQLMoreResults(StmtRecord* stmt) {
  const ErrorCode rc = CloseCursor(stmt);
  // Only one result exists, so after closing the cursor a success or warning becomes kErrNoData.
  return rc == 0 || rc == kErrTruncated ? kErrNoData : rc;
}

ErrorCode SQLRowCount(StmtRecord* stmt, SQLLEN* rowCount) {
  // The stored count is -1 for an open SELECT and after preparing.
  if (rowCount) *rowCount = stmt->rowCount;
  return 0;
}

}  // namespace rz
