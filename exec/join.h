// The join iterator over a query's FROM chain, shared by the executor and (later)
// the work-table builders and the data changes: nested loops over the tables in
// chain order, each table read through its key restrictions, outer joins giving
// one NULL-extended row for an outer row that nothing matched.
#pragma once

#include "exec/execution.h"

namespace rz {

/// Opens a FROM chain (its first FROM item): the first table's restrictions are
/// evaluated and handed to the storage layer and its scan started; the later
/// tables are opened as the rows of the tables before them come. No row is read.
[[nodiscard]] ErrorCode OpenChain(ExecutionContext* ctx, NodeIndex from);

/// Advances the chain to its next row combination: 0, 1038 at the end, or an error.
[[nodiscard]] ErrorCode NextInChain(ExecutionContext* ctx, NodeIndex from);

/// Advances to the next row combination for which condition (-1: none) is TRUE
/// (not NULL and exactly 1.0).
[[nodiscard]] ErrorCode NextQualifying(ExecutionContext* ctx, NodeIndex from, NodeIndex condition);

/// Tells the storage layer the columns, operators and C types of a table's key
/// restrictions without values, so that it can choose a key before the sort check.
/// The storage layer's answer is not needed; 1003 for a value class it cannot take.
[[nodiscard]] ErrorCode DeclareRestrictions(ExecutionContext* ctx, NodeIndex table);

/// Copies the storage layer's message for code into ctx->errorText and returns code.
ErrorCode StorageFailure(ExecutionContext* ctx, ErrorCode code);

/// Sets the text of a message's trailing "%s" (ctx->parse->errorArg).
void SetErrorArg(ExecutionContext* ctx, const char* text);

/// Whether a condition's result slot holds TRUE.
inline bool IsTrue(const Node& n) {
  return n.isNull == 0 && n.value.number == 1.0;
}

}  // namespace rz
