// Access planning: one pass over an analysed tree that prepares how the
// executor reads its tables. Every table gets, from the WHERE condition (or
// from its own ON condition), the comparisons that can restrict a key read of
// it, ordered by key position; a SELECT whose ORDER BY columns all belong to
// one table may have that table moved to the front of its FROM list, so that
// the outermost loop reads in the wanted order; and a WHERE condition of ten
// OR-ed groups of "column = ?" tests on one table marks the SELECT as a
// batched key lookup.
#pragma once

#include <cstdint>

#include "resources/messages.h"
#include "sql/parse_tree.h"

namespace rz {

struct ParseContext;

/// Plans the statement at `node` and the subqueries in its conditions (node 0:
/// the tree's root statement). Reads ctx->cursorType. 1019 for a tree that is
/// not consistent; -1 does nothing.
[[nodiscard]] ErrorCode PlanNode(const ParseContext* ctx, ParseTree* tree, NodeIndex node);

/// Adds to the restriction list of `table` (a NODE_TABLE of `statement`) the
/// comparisons of `condition` that can restrict a key read: column op value,
/// with the operands swapped (and the operator mirrored) when the column stands
/// on the right. The list is kept in descending order of key position. The
/// caller clears *count and *first before the first call.
[[nodiscard]] ErrorCode CollectRestrictions(ParseTree* tree, NodeIndex table, NodeIndex condition,
                                            NodeIndex statement, std::uint16_t* count,
                                            NodeIndex* first);

/// A predicate "column = ?".
bool IsKeyEquality(const ParseTree& tree, NodeIndex predicate);
/// One "column = ?" predicate, or an AND chain of one to six of them.
bool IsKeyEqualityGroup(const ParseTree& tree, NodeIndex condition);
/// The right operand of the ninth OR node of a right-leaning OR chain of exactly
/// nine ORs; -1 for any other condition.
NodeIndex FindTenthGroup(const ParseTree& tree, NodeIndex condition);
/// Same node kinds and operators in the same places and the same columns (by
/// column index); parameters match any parameter.
bool SameShape(const ParseTree& tree, NodeIndex a, NodeIndex b);
/// Ten OR-ed groups of the same shape, each a group of "column = ?" tests.
bool IsBatchedLookup(const ParseTree& tree, NodeIndex condition);

}  // namespace rz
