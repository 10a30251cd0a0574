// Arithmetic on two evaluated operands: concatenation of text, exact decimal-text
// arithmetic when no double takes part, IEEE double arithmetic otherwise, and
// dates moved by whole days or subtracted from each other. The result is stored
// in the result node's own value class and buffer.
#include <cmath>
#include <cstring>
#include <string_view>

#include "exec/day_arithmetic.h"
#include "exec/decimal_arithmetic.h"
#include "exec/decimal_text.h"
#include "exec/execution.h"
#include "exec/number_text.h"
#include "exec/operand_text.h"

namespace rz {
namespace {

// Classes that take part in numeric arithmetic; text and dates are dispatched separately before
// this test is used.
bool IsNumber(std::int16_t c) {
  return c == kClassNumeric || c == kClassInteger || c == kClassDouble;
}

// A numeric operand as a double (decimal text converted).
ErrorCode AsDouble(const ParseTree& tree, const Node& n, double* value) {
  // Integer and double classes already hold their value in value.number.
  if (n.valueClass != kClassNumeric) {
    *value = n.value.number;
    return 0;
  }
  // Decimal text is parsed into a double bounded by ±1.7e308; a parse failure returns its error.
  return ParseNumber(tree.text(n.value.text), -3, false, -1.7e308, 1.7e308, value);
}

// A numeric operand as decimal text.
std::string_view AsDecimal(const ParseTree& tree, const Node& n, char* integer) {
  // Integers are written into the caller's buffer, and the returned view points into it, so that
  // buffer must outlive the view.
  if (n.valueClass == kClassNumeric) return tree.text(n.value.text);
  return IntegerText(n.value.number, integer);
}

// Buffer size of a NUMERIC result: precision + 3 as analysis reserves it.
std::size_t NumericRoom(const Node& n) {
  return static_cast<std::size_t>(n.precision) + 3;
}

// Stores a double in the result's class: NUMERIC results take its decimal text.
ErrorCode StoreDouble(ParseTree* tree, NodeIndex result, double value) {
  Node& r = (*tree)[result];
  if (r.valueClass != kClassNumeric) {
    r.value.number = value;
    return 0;
  }
  // The result text always lands in the node's own arithmetic.result buffer.
  r.value.text = r.arithmetic.result;
  char text[400];
  if (FormatDouble(value, false, text, sizeof text) != 0) return kErrOutOfRange;
  const ErrorCode e = NormaliseDecimal(text, tree->text(r.value.text), NumericRoom(r),
                                       static_cast<int>(r.precision), r.scale < 0 ? 0 : r.scale);
  // Losing digits beyond the result's scale is not an error; other errors from NormaliseDecimal
  // pass through.
  return e == kErrTruncated ? ErrorCode{} : e;
}

ErrorCode DoubleArithmetic(ParseTree* tree, NodeIndex result, double l, int op, double r) {
  double v = 0.0;
  switch (op) {
    case kOpNegate:
      v = -l;
      break;
    case kOpAdd:
      v = l + r;
      break;
    case kOpSubtract:
      v = l - r;
      break;
    case kOpMultiply:
      v = l * r;
      break;
    case kOpDivide:
      // The zero check comes before the division, so no infinity or NaN reaches StoreDouble.
      if (r == 0.0) return kErrDivisionByZero;
      v = l / r;
      break;
    default:
      return kErrInternal;
  }
  return StoreDouble(tree, result, v);
}

ErrorCode Concatenate(ParseTree* tree, NodeIndex result, const Node& l, int op, const Node& r) {
  // Text on the left only supports addition with text on the right.
  if (op != kOpAdd || r.valueClass != kClassChar) return kErrInternal;
  Node& out = (*tree)[result];
  const std::size_t ll = std::strlen(tree->text(l.value.text));
  const std::size_t rl = std::strlen(tree->text(r.value.text));
  // The combined length is checked before any copy. Example: 'abc' + 'de' needs 5 characters, so a
  // result precision of 4 fails with kErrConcatOverflow.
  if (ll + rl > out.precision) return kErrConcatOverflow;
  char* dest = tree->text(out.arithmetic.result);
  // memmove tolerates a result buffer that overlaps an operand's text.
  std::memmove(dest, tree->text(l.value.text), ll);
  std::memmove(dest + ll, tree->text(r.value.text), rl);
  dest[ll + rl] = '\0';
  out.value.text = out.arithmetic.result;
  return 0;
}

SQL_DATE_STRUCT ToSql(const DateValue& d) {
  return {d.year, d.month, d.day};
}

ErrorCode DateArithmetic(ParseTree* tree, NodeIndex result, const Node& l, int op, const Node& r) {
  Node& out = (*tree)[result];
  if (l.valueClass == kClassDate) {
    if (op == kOpSubtract && r.valueClass == kClassDate) {
      // Subtracting two dates gives a day count, stored as a number in the result's class.
      const double days =
          static_cast<double>(DaysBetween(ToSql(l.value.date), ToSql(r.value.date)));
      return StoreDouble(tree, result, days);
    }
    if ((op != kOpAdd && op != kOpSubtract) || !IsNumber(r.valueClass)) return kErrInternal;
    double n = 0.0;
    if (ErrorCode e = AsDouble(*tree, r, &n)) return e;
    // The day count is truncated toward zero: adding 2.9 moves the date 2 days forward, and
    // subtracting 2.9 moves it 2 days back.
    const auto days = static_cast<std::int64_t>(std::trunc(n));
    const SQL_DATE_STRUCT moved = AddDays(ToSql(l.value.date), op == kOpAdd ? days : -days);
    out.value.date = {moved.year, moved.month, moved.day};
    return 0;
  }
  // number + date
  if (op != kOpAdd) return kErrInternal;
  // A number on the left of a date allows only addition; number minus date was already refused
  // above.
  double n = 0.0;
  if (ErrorCode e = AsDouble(*tree, l, &n)) return e;
  const SQL_DATE_STRUCT moved =
      AddDays(ToSql(r.value.date), static_cast<std::int64_t>(std::trunc(n)));
  out.value.date = {moved.year, moved.month, moved.day};
  return 0;
}

}  // namespace

ErrorCode Combine(ParseTree* tree, NodeIndex result, NodeIndex left, int op, NodeIndex right) {
  if (result == kNoNode || left == kNoNode) return kErrInternal;
  if (op < kOpNegate || op > kOpDivide) return kErrInternal;
  if (op != kOpNegate && right == kNoNode) return kErrInternal;
  // The operands are copied before the result node is written, so they stay intact even when
  // result is the same node as left or right.
  const Node l = (*tree)[left];
  // For negation r stays zero-initialised and its class is never consulted.
  Node r{};
  if (right != kNoNode) r = (*tree)[right];

  // Any text on the left goes to concatenation; Concatenate itself checks the right operand and
  // the operator.
  if (l.valueClass == kClassChar) return Concatenate(tree, result, l, op, r);
  if (l.valueClass == kClassDate || (op != kOpNegate && r.valueClass == kClassDate)) {
    if (op == kOpNegate) return kErrInternal;
    return DateArithmetic(tree, result, l, op, r);
  }
  if (!IsNumber(l.valueClass)) return kErrInternal;
  if (op != kOpNegate && !IsNumber(r.valueClass)) return kErrInternal;

  const bool anyDouble =
      l.valueClass == kClassDouble || (op != kOpNegate && r.valueClass == kClassDouble);
  const bool anyDecimal =
      l.valueClass == kClassNumeric || (op != kOpNegate && r.valueClass == kClassNumeric);
  Node& out = (*tree)[result];
  // The exact path needs a NUMERIC operand, no double and a NUMERIC result. INTEGER + NUMERIC
  // stays exact, while NUMERIC * DOUBLE goes through doubles.
  if (anyDecimal && !anyDouble && out.valueClass == kClassNumeric) {
    char li[kIntegerTextSize], ri[kIntegerTextSize];
    const std::string_view a = AsDecimal(*tree, l, li);
    // Negation passes an empty view for the missing operand.
    const std::string_view b = op == kOpNegate ? std::string_view() : AsDecimal(*tree, r, ri);
    out.value.text = out.arithmetic.result;
    return DecimalArithmetic(tree->text(out.value.text), NumericRoom(out), a, op, b,
                             out.scale < 0 ? 0 : out.scale);
  }
  // Every other numeric case falls back to double arithmetic, storing into NUMERIC through
  // StoreDouble when the result is NUMERIC.
  double a = 0.0, b = 0.0;
  if (ErrorCode e = AsDouble(*tree, l, &a)) return e;
  if (op != kOpNegate) {
    if (ErrorCode e = AsDouble(*tree, r, &b)) return e;
  }
  return DoubleArithmetic(tree, result, a, op, b);
}

}  // namespace rz
