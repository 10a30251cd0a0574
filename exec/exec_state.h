// What execution keeps beside a tree between calls: whether the value slots of
// USER and NULL nodes are set up, and which queries have their whole-query
// aggregates computed (their aggregate nodes then hold the values of the one
// result row). The tree owns it as its TreeRuntime.
#pragma once

#include <cstdint>
#include <vector>

#include "exec/execution.h"

namespace rz {

struct ExecState : TreeRuntime {
  bool prepared = false;
  /// By query node: 1 while its aggregate nodes hold the values of its one row.
  std::vector<std::uint8_t> aggregated;
};

/// The tree's execution state, made on first use; null when the tree's runtime
/// slot holds an object of another kind (which is never replaced).
ExecState* StateOf(ExecutionContext* ctx);

/// Whether query's aggregates are computed (its one row is ready to read).
bool AggregatesReady(ExecutionContext* ctx, NodeIndex query);

/// Runs the whole FROM chain of an aggregate query without GROUP BY through its
/// WHERE condition and leaves each aggregate's value in its slot: COUNT counts
/// (0 over no rows), SUM, AVG, MIN and MAX are NULL over no non-NULL values.
[[nodiscard]] ErrorCode ComputeAggregates(ExecutionContext* ctx, NodeIndex query);

}  // namespace rz
