// The executor for queries: ExecuteTree opens the root SELECT or a subquery (key
// order for ORDER BY when a key delivers it, then the FROM chain), MoveCursor
// steps it forward one row at a time through the join iterator with the WHERE
// condition, and for the root SELECT computes the select list of each row. A
// query with aggregates and no GROUP BY is computed whole at execution and has
// one row. Rows
// stream: nothing but the current row of each table is held. Queries that need a
// work table (sorting, grouping, DISTINCT, scrolling) are refused with a message
// that says which.
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "exec/exec_state.h"
#include "exec/execution.h"
#include "exec/join.h"
#include "isam/record_access.h"
#include "isam/session.h"
#include "isam/table_record.h"
#include "platform/text.h"
#include "sql/parse_context.h"

namespace rz {
namespace {

constexpr int kMaxSortColumns = 16;

bool NoKeysRequested() {
  const char* v = std::getenv(kNoKeysVariable);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Once per tree: USER nodes point at the user name, NULL nodes at the empty text,
// both stored in string space (no allocation happens while rows are evaluated).
ErrorCode PrepareTree(ExecutionContext* ctx) {
  ParseTree& t = *ctx->tree;
  ExecState* state = StateOf(ctx);
  if (state == nullptr) return kErrInternal;
  if (state->prepared) return 0;
  StrOffset user = kNoString;
  StrOffset empty = kNoString;
  const IsamSession* session = t.header().session;
  const std::uint32_t last = t.header().lastNode;
  for (std::uint32_t i = 1; i <= last; ++i) {
    const auto node = static_cast<NodeIndex>(i);
    if (t[node].kind == NODE_USER && user == kNoString) {
      if (ErrorCode e = StoreString(&t, session ? session->userId : "", &user)) return e;
    } else if (t[node].kind == NODE_NULL && empty == kNoString) {
      if (ErrorCode e = StoreString(&t, "", &empty)) return e;
    }
  }
  for (std::uint32_t i = 1; i <= last; ++i) {
    Node& n = t[static_cast<NodeIndex>(i)];
    if (n.kind == NODE_USER) n.value.text = user;
    if (n.kind == NODE_NULL) {
      n.value.text = empty;
      n.isNull = 1;
    }
  }
  state->prepared = true;
  return 0;
}

// The ORDER BY table was moved to the front: ask each table with sort columns
// for a key in that order. false when some table has none (a sort is needed).
ErrorCode TryKeyOrder(ExecutionContext* ctx, NodeIndex query, bool* delivered) {
  ParseTree& t = *ctx->tree;
  *delivered = false;
  if (!ctx->useKeys) return 0;
  for (NodeIndex f = t[query].select.fromList; f != kNoNode; f = t[f].fromItem.next) {
    const NodeIndex table = t[f].fromItem.table;
    const TableFields& tf = t[table].table;
    if (tf.orderColumns == 0) break;
    if (ErrorCode e = DeclareRestrictions(ctx, table)) return e;
    int columns[kMaxSortColumns];
    bool descending[kMaxSortColumns];
    int count = 0;
    NodeIndex item = tf.firstOrderItem;
    for (int k = 0; k < tf.orderColumns && item != kNoNode && count < kMaxSortColumns;
         ++k, item = t[item].orderItem.next) {
      const NodeIndex e = t[item].orderItem.expression;
      if (e == kNoNode || t[e].kind != NODE_COLUMN) return kErrInternal;
      columns[count] = t[e].column.columnIndex;
      descending[count] = t[item].orderItem.descending != 0;
      ++count;
    }
    const ErrorCode rc = ISAMSortByKey(tf.openTable, count, columns, descending);
    if (rc == kMsgNotSupported) {
      for (NodeIndex g = t[query].select.fromList; g != kNoNode; g = t[g].fromItem.next) {
        const TableFields& gf = t[t[g].fromItem.table].table;
        if (gf.orderColumns == 0) break;
        (void)ISAMSortByKey(gf.openTable, 0, nullptr, nullptr);
      }
      return 0;
    }
    if (rc != 0) return StorageFailure(ctx, rc);
  }
  *delivered = true;
  return 0;
}

// The refusals of queries that need a work table.
ErrorCode RefuseWorkTable(ExecutionContext* ctx, NodeIndex query, bool orderByKey) {
  const SelectFields& s = (*ctx->tree)[query].select;
  if (s.groupBy != kNoNode) {
    SetErrorArg(ctx, "GROUP BY needs a work table");
    return kErrGroupBy;
  }
  if (s.orderBy != kNoNode && !orderByKey && !s.aggregateQuery) {
    SetErrorArg(ctx, "ORDER BY needs a work table: no key delivers the order");
    return kErrOrderBy;
  }
  if (s.distinct) {
    SetErrorArg(ctx, "DISTINCT needs a work table");
    return kErrNotImplemented;
  }
  if (s.batchedLookup) {
    SetErrorArg(ctx, "the batched key lookup needs a work table");
    return kErrNotImplemented;
  }
  return 0;
}

ErrorCode ExecuteSelect(ExecutionContext* ctx, NodeIndex query, bool top) {
  ParseTree& t = *ctx->tree;
  ctx->inTransaction = 1;
  if (top) {
    ctx->functionCode = SQL_DIAG_SELECT_CURSOR;
    ctx->rowCount = 0;
  }
  SelectFields& s = t[query].select;
  s.rowCount = -1;
  s.currentRow = -2;
  s.distinctLayout = 0;

  bool orderByKey = false;
  if (s.orderBy != kNoNode && s.orderTableMoved) {
    if (ErrorCode e = TryKeyOrder(ctx, query, &orderByKey)) return e;
  }
  if (ErrorCode e = RefuseWorkTable(ctx, query, orderByKey)) return e;
  if (top && ctx->scrollable) {
    SetErrorArg(ctx, "a scrollable cursor needs a keyset work table");
    return kErrNotImplemented;
  }
  if (s.aggregateQuery) {
    // One row, computed now: the aggregates over every qualifying row.
    if (ErrorCode e = ComputeAggregates(ctx, query)) return e;
  } else {
    if (ExecState* state = StateOf(ctx)) state->aggregated[static_cast<std::size_t>(query)] = 0;
    if (s.fromList != kNoNode) {
      if (ErrorCode e = OpenChain(ctx, s.fromList)) return e;
    }
  }
  t[query].select.currentRow = -1;
  return 0;
}

NodeIndex RootQuery(const ParseTree& t, NodeIndex query) {
  return query == kNoNode ? t.header().root : query;
}

}  // namespace

void SetErrorArg(ExecutionContext* ctx, const char* text) {
  if (ctx->parse) CopyText(ctx->parse->errorArg, sizeof ctx->parse->errorArg, text);
}

ErrorCode ExecuteTree(ExecutionContext* ctx, NodeIndex query) {
  if (ctx == nullptr || ctx->tree == nullptr) return kErrInternal;
  ParseTree& t = *ctx->tree;
  const bool top = query == kNoNode;
  if (top) {
    ctx->rowCount = 0;
    ctx->errorText[0] = '\0';
    ctx->useKeys = !NoKeysRequested();
    if (ErrorCode e = PrepareTree(ctx)) return e;
  }
  const NodeIndex node = RootQuery(t, query);
  if (node == kNoNode) return kErrInternal;
  switch (t[node].kind) {
    case NODE_SELECT:
      return ExecuteSelect(ctx, node, top);
    case NODE_INSERT:
      ctx->functionCode = SQL_DIAG_INSERT;
      SetErrorArg(ctx, "INSERT");
      return kErrNotSupported;
    case NODE_DELETE:
      ctx->functionCode = SQL_DIAG_DELETE_WHERE;
      SetErrorArg(ctx, "DELETE");
      return kErrNotSupported;
    case NODE_UPDATE:
      ctx->functionCode = SQL_DIAG_UPDATE_WHERE;
      SetErrorArg(ctx, "UPDATE");
      return kErrNotSupported;
    case NODE_CREATE_TABLE:
      ctx->functionCode = SQL_DIAG_CREATE_TABLE;
      return kErrNotSupported;
    case NODE_DROP_TABLE:
      ctx->functionCode = SQL_DIAG_DROP_TABLE;
      return kErrNotSupported;
    case NODE_CREATE_INDEX:
      ctx->functionCode = SQL_DIAG_CREATE_INDEX;
      return kErrNotSupported;
    case NODE_DROP_INDEX:
      ctx->functionCode = SQL_DIAG_DROP_INDEX;
      return kErrNotSupported;
    default:
      return kErrInternal;
  }
}

ErrorCode MoveCursor(ExecutionContext* ctx, NodeIndex query, int orientation, long offset) {
  if (ctx == nullptr || ctx->tree == nullptr) return kErrInternal;
  ParseTree& t = *ctx->tree;
  const NodeIndex node = RootQuery(t, query);
  if (node == kNoNode || t[node].kind != NODE_SELECT) return kErrInternal;
  SelectFields& s = t[node].select;
  if (orientation == SQL_FETCH_RELATIVE && offset == 0)
    return s.currentRow < 0 ? kErrNoData : ErrorCode{};
  if (orientation != SQL_FETCH_NEXT) return kErrInternal;
  if (s.currentRow == -2) return kErrNoData;
  if (s.top != 0 && s.currentRow + 1 >= static_cast<std::int32_t>(s.top)) {
    t[node].select.currentRow = -2;
    return kErrNoData;
  }

  ErrorCode rc = 0;
  if (AggregatesReady(ctx, node)) {
    rc = s.currentRow == -1 ? ErrorCode{} : kErrNoData;
  } else if (s.fromList == kNoNode) {
    // No tables: one row.
    rc = s.currentRow == -1 ? ErrorCode{} : kErrNoData;
    if (rc == 0 && s.where != kNoNode) {
      if (ErrorCode e = Evaluate(ctx, s.where)) return e;
      if (!IsTrue(t[s.where])) rc = kErrNoData;
    }
  } else {
    rc = NextQualifying(ctx, s.fromList, s.where);
  }
  SelectFields& after = t[node].select;
  if (rc == kErrNoData) {
    after.rowCount = after.currentRow + 1;
    after.currentRow = -2;
    return rc;
  }
  if (rc != 0) return rc;
  after.currentRow = after.currentRow < 0 ? 0 : after.currentRow + 1;

  if (node == t.header().root) {
    for (NodeIndex item = after.selectList; item != kNoNode; item = t[item].listItem.next) {
      const NodeIndex e = t[item].listItem.expression;
      if (e == kNoNode) continue;
      if (ErrorCode err = Evaluate(ctx, e)) return err;
    }
  }
  return 0;
}

void CloseQuery(ExecutionContext* ctx, NodeIndex query) {
  if (ctx == nullptr || ctx->tree == nullptr) return;
  const NodeIndex node = RootQuery(*ctx->tree, query);
  if (node != kNoNode && (*ctx->tree)[node].kind == NODE_SELECT)
    (*ctx->tree)[node].select.currentRow = -2;
}

}  // namespace rz
