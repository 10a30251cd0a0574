// Comparison of two evaluated operands: text blank-padded and LIKE
// (case-sensitive, no escape), numbers across the decimal-text, integer and
// double classes, dates, times and timestamps field by field, binary values by
// length and bytes. The result is the truth value 1.0 or 0.0 in the result node.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "exec/decimal_text.h"
#include "exec/execution.h"
#include "exec/number_text.h"
#include "exec/operand_text.h"
#include "exec/text_match.h"

namespace rz {
namespace {

// Maps a three-way order (negative, zero, positive) to the truth of a comparison operator. Any op
// outside the five named cases counts as greater-than, so callers check IsComparison first.
bool Holds(int cmp, int op) {
  switch (op) {
    case kOpEqual:
      return cmp == 0;
    case kOpNotEqual:
      return cmp != 0;
    case kOpLessEqual:
      return cmp <= 0;
    case kOpLess:
      return cmp < 0;
    case kOpGreaterEqual:
      return cmp >= 0;
    default:  // kOpGreater
      return cmp > 0;
  }
}

// True only for op codes from kOpEqual to kOpGreater, the range Holds handles; LIKE and other
// operators fall outside it.
bool IsComparison(int op) {
  return op >= kOpEqual && op <= kOpGreater;
}

int Order(long a, long b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// Ordered field by field from the most significant, with the first unequal field deciding. For
// example, 2001-03-01 against 2001-02-28 stops at the month, 3 > 2, and gives 1.
int CompareDates(const DateValue& a, const DateValue& b) {
  if (int c = Order(a.year, b.year)) return c;
  if (int c = Order(a.month, b.month)) return c;
  return Order(a.day, b.day);
}

int CompareTimes(const TimeValue& a, const TimeValue& b) {
  if (int c = Order(a.hour, b.hour)) return c;
  if (int c = Order(a.minute, b.minute)) return c;
  return Order(a.second, b.second);
}

int CompareTimestamps(const TimestampValue& a, const TimestampValue& b) {
  if (int c = CompareDates({a.year, a.month, a.day}, {b.year, b.month, b.day})) return c;
  if (int c = CompareTimes({a.hour, a.minute, a.second}, {b.hour, b.minute, b.second})) return c;
  return a.fraction < b.fraction ? -1 : a.fraction > b.fraction ? 1 : 0;
}

bool IsNumber(std::int16_t c) {
  return c == kClassNumeric || c == kClassInteger || c == kClassDouble;
}

// Orders two numeric operands. Decimal text against decimal text or an integer compares exactly as
// text, with the integer first written out as digits. A double on either side makes it a double
// comparison, and decimal text on the right is parsed into a double first.
ErrorCode CompareNumbers(const ParseTree& tree, const Node& left, int op, const Node& right,
                         double* result) {
  if (!IsComparison(op)) return kErrInternal;
  const std::int16_t lc = left.valueClass;
  const std::int16_t rc = right.valueClass;
  // Decimal text left of a double is turned around: the operands are swapped and the operator
  // passed through MirrorOp, so the double path below only ever sees decimal text on its right.
  if (lc == kClassNumeric && rc == kClassDouble)
    return CompareNumbers(tree, right, static_cast<int>(MirrorOp(static_cast<std::uint16_t>(op))),
                          left, result);
  if (lc == kClassNumeric && (rc == kClassNumeric || rc == kClassInteger)) {
    char integer[kIntegerTextSize];
    const std::string_view r = rc == kClassNumeric ? std::string_view(tree.text(right.value.text))
                                                   : IntegerText(right.value.number, integer);
    return CompareDecimal(result, tree.text(left.value.text), op, r);
  }
  // Reached with an integer or double on the left, where value.number holds the value. A
  // decimal-text right operand replaces r with the number parsed from its text.
  double l = left.value.number;
  double r = right.value.number;
  if (rc == kClassNumeric) {
    if (ErrorCode e = ParseNumber(tree.text(right.value.text), -3, false, -1.7e308, 1.7e308, &r))
      return e;
  }
  *result = Holds(l < r ? -1 : l > r ? 1 : 0, op) ? 1.0 : 0.0;
  return 0;
}

}  // namespace

// Writes 1.0 or 0.0 into the result node's value.number. The left operand's class picks the
// method, and for text and numbers the right operand's class is checked against it. The result's
// null flag is not touched, so callers deal with NULL operands before calling.
ErrorCode Compare(ParseTree* tree, NodeIndex result, NodeIndex left, int op, NodeIndex right) {
  if (result == kNoNode || left == kNoNode || right == kNoNode) return kErrInternal;
  const Node& l = (*tree)[left];
  const Node& r = (*tree)[right];
  double truth = 0.0;
  switch (l.valueClass) {
    case kClassBinary: {
      if (op != kOpEqual && op != kOpNotEqual) return kErrInternal;
      std::int32_t ll = 0, rl = 0;
      // A binary value starts with a 4-byte length. Equal means the same length and the same bytes
      // after it, and a negative length compares no bytes.
      std::memcpy(&ll, tree->text(l.value.text), sizeof ll);
      std::memcpy(&rl, tree->text(r.value.text), sizeof rl);
      const bool equal =
          ll == rl && std::memcmp(tree->text(l.value.text) + 4, tree->text(r.value.text) + 4,
                                  static_cast<std::size_t>(ll < 0 ? 0 : ll)) == 0;
      // Comparing equal with (op == kOpEqual) lets one expression serve both = and <>.
      truth = equal == (op == kOpEqual) ? 1.0 : 0.0;
      break;
    }
    case kClassChar: {
      if (r.valueClass != kClassChar) return kErrInternal;
      const char* a = tree->text(l.value.text);
      const char* b = tree->text(r.value.text);
      if (op == kOpLike || op == kOpNotLike) {
        const bool match = MatchPattern(false, a, -3, b, -3, true);
        truth = match == (op == kOpLike) ? 1.0 : 0.0;
      } else if (IsComparison(op)) {
        truth = Holds(CompareText(a, b), op) ? 1.0 : 0.0;
      } else {
        return kErrInternal;
      }
      break;
    }
    case kClassNumeric:
    case kClassInteger:
    case kClassDouble:
      if (!IsNumber(r.valueClass)) return kErrInternal;
      if (ErrorCode e = CompareNumbers(*tree, l, op, r, &truth)) return e;
      break;
    case kClassDate:
    case kClassTime:
    case kClassTimestamp: {
      if (!IsComparison(op)) return kErrInternal;
      const int cmp = l.valueClass == kClassDate ? CompareDates(l.value.date, r.value.date)
                      : l.valueClass == kClassTime
                          ? CompareTimes(l.value.time, r.value.time)
                          : CompareTimestamps(l.value.timestamp, r.value.timestamp);
      truth = Holds(cmp, op) ? 1.0 : 0.0;
      break;
    }
    default:
      return kErrNotSupported;
  }
  (*tree)[result].value.number = truth;
  return 0;
}

}  // namespace rz
