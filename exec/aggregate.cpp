// Aggregates of a whole query (no GROUP BY): the rows are streamed once through
// the join iterator and the WHERE condition, and each aggregate folds its
// argument into a running value; no row is kept. Exact sums stay decimal text,
// other sums and averages are doubles. The query then has exactly one row, also
// when no row qualified.
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "exec/decimal_arithmetic.h"
#include "exec/decimal_text.h"
#include "exec/exec_state.h"
#include "exec/join.h"
#include "exec/number_text.h"

namespace rz {
namespace {

struct Running {
  NodeIndex node = kNoNode;
  double count = 0;                          ///< non-NULL values (rows for COUNT(*))
  double sum = 0;                            ///< double sum (AVG, SUM of integers and doubles)
  char decimal[kMaxDecimalDigits + 8] = {};  ///< exact sum of NUMERIC values
  bool any = false;
};

// Whether the argument's value beats the one kept (MIN: smaller, MAX: larger).
ErrorCode Beats(ParseTree* tree, NodeIndex aggregate, NodeIndex argument, bool* beats) {
  Node& a = (*tree)[aggregate];
  const NodeValue kept = a.value;
  const std::uint32_t keptNull = a.isNull;
  const int op = a.aggregate.function == kAggMin ? kOpLess : kOpGreater;
  const ErrorCode rc = Compare(tree, aggregate, argument, op, aggregate);
  Node& b = (*tree)[aggregate];
  *beats = b.value.number == 1.0;
  b.value = kept;
  b.isNull = keptNull;
  return rc;
}

// Makes the argument's value the kept one.
void Keep(ParseTree* tree, NodeIndex aggregate, NodeIndex argument) {
  Node& a = (*tree)[aggregate];
  const Node& v = (*tree)[argument];
  a.isNull = 0;
  if (a.valueClass == kClassChar || a.valueClass == kClassNumeric) {
    // Decimal text of precision p: a sign, p digits and a point (no point at BIGINT).
    const std::size_t room = a.valueClass == kClassChar ? a.precision
                             : a.sqlType == SQL_BIGINT  ? a.precision + 1
                                                        : a.precision + 2;
    const char* text = tree->text(v.value.text);
    const std::size_t n = std::min(std::strlen(text), room);
    char* dest = tree->text(a.aggregate.accumulator);
    std::memmove(dest, text, n);
    dest[n] = '\0';
    a.value.text = a.aggregate.accumulator;
  } else {
    a.value = v.value;
  }
}

ErrorCode Fold(ExecutionContext* ctx, Running* r) {
  ParseTree& t = *ctx->tree;
  const AggregateFields f = t[r->node].aggregate;
  if (f.argument == kNoNode) {  // COUNT(*)
    ++r->count;
    return 0;
  }
  if (ErrorCode e = Evaluate(ctx, f.argument)) return e;
  const Node& v = t[f.argument];
  if (v.isNull) return 0;
  ++r->count;
  switch (f.function) {
    case kAggCount:
      return 0;
    case kAggSum:
    case kAggAvg:
      if (f.function == kAggSum && t[r->node].valueClass == kClassNumeric &&
          v.valueClass == kClassNumeric) {
        return DecimalArithmetic(r->decimal, sizeof r->decimal, r->decimal, kOpAdd,
                                 t.text(v.value.text), 0);
      }
      if (v.valueClass == kClassNumeric) {
        double d = 0;
        if (ErrorCode e = ParseNumber(t.text(v.value.text), -3, false, -1.7e308, 1.7e308, &d))
          return e;
        r->sum += d;
      } else {
        r->sum += v.value.number;
      }
      return 0;
    case kAggMin:
    case kAggMax: {
      bool beats = !r->any;
      if (r->any) {
        if (ErrorCode e = Beats(ctx->tree, r->node, f.argument, &beats)) return e;
      }
      if (beats) Keep(ctx->tree, r->node, f.argument);
      r->any = true;
      return 0;
    }
    default:
      return kErrInternal;
  }
}

// The final value of one aggregate in its slot.
ErrorCode Finish(ParseTree* tree, const Running& r) {
  Node& a = (*tree)[r.node];
  switch (a.aggregate.function) {
    case kAggCount:
      a.isNull = 0;
      a.value.number = r.count;
      return 0;
    case kAggAvg:
      a.isNull = r.count == 0 ? 1 : 0;
      a.value.number = r.count == 0 ? 0.0 : r.sum / r.count;
      return 0;
    case kAggSum:
      a.isNull = r.count == 0 ? 1 : 0;
      if (a.valueClass != kClassNumeric) {
        a.value.number = r.sum;
        return 0;
      }
      a.value.text = a.aggregate.accumulator;
      if (a.value.text == kNoString) return kErrInternal;
      {
        const ErrorCode e =
            NormaliseDecimal(r.decimal, tree->text(a.value.text), a.precision + 3,
                             static_cast<int>(a.precision), a.scale < 0 ? 0 : a.scale);
        return e == kErrTruncated ? ErrorCode{} : e;
      }
    default:  // MIN and MAX keep their value as they go
      if (!r.any) {
        a.isNull = 1;
        if (a.valueClass == kClassChar || a.valueClass == kClassNumeric) {
          a.value.text = a.aggregate.accumulator;
          tree->text(a.value.text)[0] = '\0';
        }
      }
      return 0;
  }
}

}  // namespace

ExecState* StateOf(ExecutionContext* ctx) {
  ParseTree& t = *ctx->tree;
  auto* state = dynamic_cast<ExecState*>(t.runtime.get());
  if (state == nullptr) {
    if (t.runtime != nullptr) return nullptr;  // someone else's: not ours to replace
    auto made = std::make_unique<ExecState>();
    state = made.get();
    t.runtime = std::move(made);
  }
  if (state->aggregated.size() <= t.header().lastNode)
    state->aggregated.resize(t.header().lastNode + 1, 0);
  return state;
}

bool AggregatesReady(ExecutionContext* ctx, NodeIndex query) {
  if (query == kNoNode) return false;
  const ExecState* state = StateOf(ctx);
  return state != nullptr && static_cast<std::size_t>(query) < state->aggregated.size() &&
         state->aggregated[static_cast<std::size_t>(query)] != 0;
}

ErrorCode ComputeAggregates(ExecutionContext* ctx, NodeIndex query) {
  ParseTree& t = *ctx->tree;
  ExecState* state = StateOf(ctx);
  if (state == nullptr) return kErrInternal;
  state->aggregated[static_cast<std::size_t>(query)] = 0;
  std::vector<Running> running;
  for (NodeIndex a = t[query].select.firstAggregate; a != kNoNode;
       a = t[a].aggregate.nextAggregate) {
    if (t[a].aggregate.function == kAggMin || t[a].aggregate.function == kAggMax) {
      if ((t[a].valueClass == kClassChar || t[a].valueClass == kClassNumeric) &&
          t[a].aggregate.accumulator == kNoString)
        return kErrInternal;
      t[a].isNull = 1;
    }
    Running r;
    r.node = a;
    running.push_back(r);
  }
  const SelectFields& s = t[query].select;
  if (s.fromList != kNoNode) {
    if (ErrorCode e = OpenChain(ctx, s.fromList)) return e;
    for (;;) {
      const ErrorCode rc = NextQualifying(ctx, t[query].select.fromList, t[query].select.where);
      if (rc == kErrNoData) break;
      if (rc != 0) return rc;
      for (Running& r : running) {
        if (ErrorCode e = Fold(ctx, &r)) return e;
      }
    }
  }
  for (const Running& r : running) {
    if (ErrorCode e = Finish(ctx->tree, r)) return e;
  }
  state->aggregated[static_cast<std::size_t>(query)] = 1;
  return 0;
}

}  // namespace rz
