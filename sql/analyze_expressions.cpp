// Expressions: arithmetic (typing, result and work buffers, and the folding of
// a negated number literal into a literal), aggregates (where they may stand,
// their result types, accumulators and the SELECT's chain of aggregates), and
// scalar-function calls (checked against the function table, then given a
// result buffer).
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sql/analyze_internal.h"
#include "sql/scalar_functions.h"

namespace rz::analysis {

namespace {

// -literal becomes the literal with the opposite sign. A zero keeps its text,
// so that no negative zero appears.
ErrorCode FoldNegation(const Analysis& a, NodeIndex node, NodeIndex literal) {
  ParseTree& t = *a.tree;
  Node folded = t[literal];
  StrOffset text = folded.number.text;
  if (folded.number.value != 0.0) {
    folded.number.value = -folded.number.value;
    const std::string written = Text(a, text);
    if (!written.empty() && written[0] == '-') {
      text += 1;
    } else {
      const std::string flipped =
          "-" + (!written.empty() && written[0] == '+' ? written.substr(1) : written);
      if (ErrorCode rc = StoreString(a.tree, flipped.c_str(), &text)) return Fail(a, rc, "");
    }
  }
  folded.number.text = text;
  t[node] = folded;
  return 0;
}

bool IsNumberClass(std::int16_t c) {
  return c == kClassNumeric || c == kClassInteger || c == kClassDouble;
}

}  // namespace

ErrorCode AnalyzeArithmetic(const Analysis& a, NodeIndex node, bool aggregates, NodeIndex scope,
                            NodeIndex statement) {
  ParseTree& t = *a.tree;
  t[node].arithmetic.statement = statement;
  const ArithmeticFields f = t[node].arithmetic;
  if (ErrorCode rc = AnalyzeNode(a, f.left, aggregates, scope, statement)) return rc;
  if (ErrorCode rc = AnalyzeNode(a, f.right, aggregates, scope, statement)) return rc;
  if (f.op == kOpNegate && t[f.left].kind == NODE_NUMBER) return FoldNegation(a, node, f.left);

  ValueType result;
  if (ErrorCode rc = TypeOperation(a.ctx, a.tree, f.left, f.right, f.op, &result)) return rc;
  SetType(a.tree, node, result);
  switch (result.valueClass) {
    case kClassChar: {
      StrOffset buffer;
      if (ErrorCode rc = Reserve(a, result.precision + 1, &buffer)) return rc;
      t[node].arithmetic.result = buffer;
      return 0;
    }
    case kClassNumeric: {
      const int buffers = f.op == kOpMultiply ? 2 : f.op == kOpDivide ? 4 : 1;
      for (int k = 0; k < buffers; ++k) {
        StrOffset buffer;
        if (ErrorCode rc = Reserve(a, result.precision + 3, &buffer)) return rc;
        if (k == 0) {
          t[node].arithmetic.result = buffer;
        } else {
          t[node].arithmetic.work[k - 1] = buffer;
        }
      }
      return 0;
    }
    case kClassInteger:
    case kClassDouble:
    case kClassDate:
      return 0;
    default:  // binary, time and timestamp values cannot be computed
      return Fail(a, kErrInvalidOperand, OperatorName(f.op));
  }
}

ErrorCode AnalyzeAggregate(const Analysis& a, NodeIndex node, bool aggregates, NodeIndex scope,
                           NodeIndex statement) {
  ParseTree& t = *a.tree;
  t[node].aggregate.statement = statement;
  const std::uint16_t function = t[node].aggregate.function;
  const char* name = AggregateName(function);
  if (!aggregates) return Fail(a, kErrAggregateContext, name);
  const NodeIndex argument = t[node].aggregate.argument;
  if (ErrorCode rc = AnalyzeNode(a, argument, false, scope, statement)) return rc;

  const ValueType arg = argument == kNoNode ? ValueType{} : TypeOf(t, argument);
  ValueType result;
  switch (function) {
    case kAggAvg:
      if (!IsNumberClass(arg.valueClass)) return Fail(a, kErrInvalidOperand, name);
      result = {kClassDouble, SQL_DOUBLE, 15, -1};
      break;
    case kAggCount:
      result = {kClassInteger, SQL_INTEGER, 10, 0};
      break;
    case kAggMax:
    case kAggMin:
      // A parameter has no type to compare by.
      if (arg.valueClass == kClassUnknown) return Fail(a, kErrParamTypeUnknown, "");
      if (arg.valueClass == kClassBinary) return Fail(a, kErrInvalidOperand, name);
      result = arg;
      break;
    case kAggSum:
      if (!IsNumberClass(arg.valueClass)) return Fail(a, kErrInvalidOperand, name);
      result = arg;
      // A sum outgrows its column: an exact sum takes the widest precision an
      // exact number has here, keeping the column's scale, so that adding rows
      // never overflows a column-sized accumulator.
      if (result.valueClass == kClassNumeric)
        result.precision =
            std::max<std::uint32_t>(result.precision, result.sqlType == SQL_BIGINT ? 20 : 15);
      break;
    default:
      return Fail(a, kErrInternal, "");
  }
  SetType(a.tree, node, result);

  // The accumulator: its length in the work record and its buffer.
  std::uint32_t length = 0;
  std::uint32_t buffer = 0;
  switch (result.valueClass) {
    case kClassChar:
      length = result.precision;
      buffer = result.precision + 1;
      break;
    case kClassNumeric:
      length = result.precision + (result.sqlType == SQL_BIGINT ? 1 : 2);
      buffer = result.precision + (result.sqlType == SQL_BIGINT ? 2 : 3);
      break;
    case kClassDate:
      length = 10;
      break;
    case kClassTimestamp:
      length = 23;
      break;
    default:  // integer, double, time
      length = 8;
      break;
  }
  t[node].aggregate.accumulatorLength = length;
  if (buffer != 0) {
    StrOffset offset;
    if (ErrorCode rc = Reserve(a, buffer, &offset)) return rc;
    t[node].aggregate.accumulator = offset;
  }

  if (statement == kNoNode || t[statement].kind != NODE_SELECT) return Fail(a, kErrInternal, "");
  // Appended once, even when the statement is analysed again.
  NodeIndex* link = &t[statement].select.firstAggregate;
  while (*link != kNoNode && *link != node) link = &t[*link].aggregate.nextAggregate;
  *link = node;
  return 0;
}

ErrorCode AnalyzeScalarFunction(const Analysis& a, NodeIndex node, bool aggregates, NodeIndex scope,
                                NodeIndex statement) {
  (*a.tree)[node].function.statement = statement;
  if (ErrorCode rc = CheckScalarFunction(a, node, aggregates, scope, statement)) return rc;
  const Node& n = (*a.tree)[node];
  std::uint32_t size = 0;
  switch (n.valueClass) {
    case kClassBinary:
      size = n.precision + 4;
      break;
    case kClassChar:
      size = n.precision + 1;
      break;
    case kClassNumeric:
      size = n.precision + 3;
      break;
    default:
      return 0;
  }
  StrOffset buffer;
  if (ErrorCode rc = Reserve(a, size, &buffer)) return rc;
  (*a.tree)[node].function.result = buffer;
  return 0;
}

}  // namespace rz::analysis
