// Semantic analysis of a parsed statement: opens every table the statement
// names, resolves column references to tables and columns, types every
// expression, enforces where aggregates may stand and what an INSERT may supply,
// rewrites IN with a subquery and the negation of number literals, reserves the
// value buffers execution needs in the string space, and lays out the work
// records of every SELECT (sort, grouping, DISTINCT). It runs once per prepared
// statement, after the parser and before access planning.
#pragma once

#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

struct ParseContext;
struct StorageContext;

/// What one analysis works with: the statement's parse context (its settings
/// and the message argument of a failure), the storage context that tables are
/// opened for, and the tree.
struct Analysis {
  ParseContext* ctx;
  StorageContext* storage;
  ParseTree* tree;
};

/// Analyses a whole statement (the tree's root). The session is the tree
/// header's. On failure ctx->errorArg holds the message argument and the tree
/// keeps the tables it opened (they close with the tree); the caller frees it.
[[nodiscard]] ErrorCode AnalyzeStatement(ParseContext* ctx, StorageContext* storage,
                                         ParseTree* tree);

/// Analyses one node and what hangs from it. `aggregates`: aggregates may stand
/// here (the select list, ORDER BY or HAVING of a grouping SELECT). `scope`: -1,
/// or the first FROM item of the tables an ON condition may see. `statement`:
/// the statement whose tables columns are searched first. -1 does nothing.
/// Statement preparation also calls it for the parameter nodes it appends.
[[nodiscard]] ErrorCode AnalyzeNode(const Analysis& a, NodeIndex node, bool aggregates,
                                    NodeIndex scope, NodeIndex statement);

}  // namespace rz
