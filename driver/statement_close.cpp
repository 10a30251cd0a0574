// Closing, resetting and dropping statements (SQLFreeStmt and its helpers). A
// closed statement has no open result, no data-at-execution exchange and no
// record cache; a prepared statement keeps its tree for the next execution.
#include <cstdlib>

#include "driver/handle_alloc.h"
#include "driver/statement.h"
#include "sql/parse_tree.h"

namespace rz {

void ReleaseDescItems(DescRecord* desc, bool keepBookmark) {
  DescItem** link = &desc->firstRecord;
  while (DescItem* item = *link) {
    if (keepBookmark && item->number == 0) {
      link = &item->next;
      continue;
    }
    *link = item->next;
    std::free(item->ownedBuffer);
    delete item;
  }
}

void ResetExecutionState(StmtRecord* stmt) {
  stmt->paramDataBuffer.clear();
  stmt->paramDataBuffer.shrink_to_fit();
  stmt->needDataState = 0;
  stmt->currentParam = -1;
  stmt->bytesPut = -1;
  stmt->setPosRow = 65535;
}

void DiscardTree(StmtRecord* stmt) {
  if (stmt->parseTree) FreeTree(stmt->parseTree);
  stmt->parseTree = nullptr;
  stmt->treeIsPrepared = 0;
  stmt->native.reset();
}

void RollbackForDrop(StmtRecord* /*stmt*/) {
  // Sessions take part in no transactions yet, so there is nothing to roll back.
}

ErrorCode CloseCursor(StmtRecord* stmt) {
  if (stmt->cursorSource == kCursorSelect && stmt->parseTree) CloseQuery(&stmt->execution, kNoNode);
  stmt->cursorSource = kCursorClosed;
  ResetExecutionState(stmt);
  if (stmt->parseTree && !stmt->treeIsPrepared) DiscardTree(stmt);
  stmt->currentRow = 0;
  stmt->getDataColumn = 0;
  stmt->getDataOffset = 0;
  stmt->storage.timeoutStart = 0;
  stmt->storage.ReleaseBookmarks();
  return 0;
}

ErrorCode SQLFreeStmt(StmtRecord* stmt, SQLUSMALLINT option) {
  switch (option) {
    case SQL_CLOSE:
      return CloseCursor(stmt);
    case SQL_DROP:
      return DropStatement(stmt);
    case SQL_UNBIND:
      ReleaseDescItems(stmt->currentArd, true);
      return 0;
    case SQL_RESET_PARAMS:
      if (stmt->needDataState) return kErrInvalidCursorState;
      ReleaseDescItems(stmt->currentApd, true);
      return 0;
    default:
      return 0;
  }
}

}  // namespace rz
