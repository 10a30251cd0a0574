// Running a checked and planned parse tree: opening a query (the statement at
// the root, or a subquery), moving its cursor row by row through the nested-loop
// join over its FROM chain, and leaving the values of the current row in the
// result slots of the select-list expressions, where fetching reads them.
//
// How a consumer reads the value of an expression node `n` after MoveCursor has
// answered 0 for the root SELECT (the node of each select-list item is
// tree[item].listItem.expression):
//   - n.isNull != 0: the value is NULL; nothing else is to be read.
//   - kClassChar: NUL-terminated text at tree->text(n.value.text); its length is
//     strlen. Column values are the storage layer's decoded text (blank-padded
//     columns keep their blanks as decoded); concatenations are the exact joined
//     texts. n.precision is the capacity, not the length.
//   - kClassNumeric: decimal text (exec/decimal_text.h) at tree->text(n.value.text),
//     NUL-terminated: optional "-", integer digits without leading zeros, "." and
//     the fraction digits; zero may be the empty text. Column values are normalised
//     to the column's precision and scale (n.precision, n.scale).
//   - kClassInteger, kClassDouble: the double n.value.number.
//   - kClassDate, kClassTime, kClassTimestamp: n.value.date / .time / .timestamp.
//   - kClassBinary: at tree->text(n.value.text) a 32-bit length (host order),
//     then that many bytes.
// The slots stay valid until the next MoveCursor or ExecuteTree on the tree.
//
// The executor keeps its state between calls in the tree (the run-time fields of
// the nodes, and an object of its own in tree->runtime, made by the first
// ExecuteTree): nothing needs releasing apart from freeing the tree, and the
// runtime slot is the executor's (a tree whose slot holds another object is
// answered with 1019).
#pragma once

#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

struct ParseContext;
struct StorageContext;

/// Name of the environment variable that, set to "1", turns off key restrictions
/// and key-order sorting: every table is read in full in its default key order and
/// every condition is tested row by row. The rows of a query must not change;
/// an ORDER BY that only a key could deliver then needs a work table.
inline constexpr const char* kNoKeysVariable = "RIZEDIV_NO_KEYS";

/// The statement side the executor works with. The driver keeps one per
/// statement; in fields are read, out fields written by ExecuteTree and MoveCursor.
struct ExecutionContext {
  ParseTree* tree = nullptr;          ///< in: the analysed and planned tree
  StorageContext* storage = nullptr;  ///< in: the statement's storage state
  ParseContext* parse = nullptr;      ///< in/out: errorArg receives a message's "%s" text
  /// in: the cursor is scrollable (needs a keyset work table, not yet built).
  bool scrollable = false;
  /// Out: ODBC dynamic function code of the statement (SQL_DIAG_SELECT_CURSOR ...).
  std::int32_t functionCode = 0;
  /// Out: affected rows of the statement; 0 for a SELECT until its rows are known.
  std::int32_t rowCount = 0;
  /// Out: set by every SELECT, INSERT, UPDATE and DELETE.
  std::uint32_t inTransaction = 0;
  /// Out: set after every successful storage read made for the statement.
  std::uint32_t transactionActive = 0;
  /// Out: key restrictions and key-order sorting in use (cleared by kNoKeysVariable
  /// at each top-level ExecuteTree).
  bool useKeys = true;
  /// Out: the storage layer's message line for a storage error (codes up to 1000).
  char errorText[kErrorTextSize] = {};
};

/// Runs a statement. query -1: the statement at the tree's root (top level);
/// a NODE_SELECT: opens that query as a subquery. A SELECT is left before its
/// first row; a query with aggregates and no GROUP BY is computed here and has
/// exactly one row. Returns 0, 1002 (success with a warning) or an error: 1003
/// for INSERT, UPDATE, DELETE and DDL (not run here yet), 1046 for an ORDER BY no
/// key delivers, 1051 for GROUP BY, 1077 for DISTINCT, the batched key lookup and
/// scrollable cursors (they need work tables, not yet built). parse->errorArg then
/// says which.
[[nodiscard]] ErrorCode ExecuteTree(ExecutionContext* ctx, NodeIndex query);

/// Moves a query opened by ExecuteTree (-1: the root SELECT) to its next row:
/// 0 with the row current (for the root SELECT every select-list expression is
/// evaluated into its slot), 1038 at the end (and on every call after it), or an
/// error. Only SQL_FETCH_NEXT moves; SQL_FETCH_RELATIVE with offset 0 answers 0 on
/// a row and 1038 before the first or after the last row; others are 1019.
[[nodiscard]] ErrorCode MoveCursor(ExecutionContext* ctx, NodeIndex query, int orientation,
                                   long offset);

/// Closes a query's cursor: it stands after its last row until executed again.
/// The tables stay open (they close with the tree); nothing else is held.
void CloseQuery(ExecutionContext* ctx, NodeIndex query);

/// Computes the result slot of an expression or condition node for the current
/// rows of the tables (see the file comment for the value layout). 1002 from a
/// subquery is a success with a warning. Truth values are 1.0 and 0.0; a NULL
/// condition stores 0.0 with isNull set.
[[nodiscard]] ErrorCode Evaluate(ExecutionContext* ctx, NodeIndex node);

/// Compares two evaluated, non-NULL operands with a comparison operator (1 to 6,
/// LIKE, NOT LIKE) and stores 1.0 or 0.0 in result's value; result's null flag is
/// not touched.
[[nodiscard]] ErrorCode Compare(ParseTree* tree, NodeIndex result, NodeIndex left, int op,
                                NodeIndex right);

/// Applies an arithmetic operator (13 to 17) to evaluated, non-NULL operands
/// (right -1 for unary minus) and stores the value in result's slot, in result's
/// value class.
[[nodiscard]] ErrorCode Combine(ParseTree* tree, NodeIndex result, NodeIndex left, int op,
                                NodeIndex right);

}  // namespace rz
