// The operator rules and the type union. The operator rules first settle the
// value classes (giving an untyped side the type the other side implies, and
// deciding the mixes of numbers with numbers and of dates with numbers), then
// derive SQL type, precision and scale from the SQL type groups of the two
// operands: exact numbers, approximate numbers, binary, character, date, time
// and timestamp.
#include "sql/typing.h"

#include <sqlext.h>

#include <algorithm>

#include "platform/text.h"
#include "sql/parse_context.h"

namespace rz {

namespace {

// The families of SQL types the result rules work over. kNone marks a type GroupOf does not know,
// and GroupResult and UnionType answer it with not supported.
enum class TypeGroup { kNone, kExact, kApproximate, kBinary, kCharacter, kDate, kTime, kTimestamp };

// The ODBC 2 and ODBC 3 codes for date, time and timestamp map to the same group.
TypeGroup GroupOf(std::int16_t sqlType) {
  switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
      return TypeGroup::kExact;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      return TypeGroup::kApproximate;
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
    case SQL_BINARY:
      return TypeGroup::kBinary;
    case SQL_LONGVARCHAR:
    case SQL_CHAR:
    case SQL_VARCHAR:
      return TypeGroup::kCharacter;
    case SQL_DATE:
    case SQL_TYPE_DATE:
      return TypeGroup::kDate;
    case SQL_TIME:
    case SQL_TYPE_TIME:
      return TypeGroup::kTime;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
      return TypeGroup::kTimestamp;
    default:
      return TypeGroup::kNone;
  }
}

// These classes can mix with each other as numbers. In TypeOperation and UnionType, a mix
// involving double becomes double, and integer with numeric becomes numeric.
bool IsNumberClass(std::int16_t c) {
  return c == kClassNumeric || c == kClassInteger || c == kClassDouble;
}

// Assignment, the comparisons, BETWEEN and IN: operators that compare or store
// a value rather than compute one.
bool IsComparison(std::uint16_t op) {
  // This relies on the operator codes placing assignment, the comparisons, BETWEEN and IN at or
  // below kOpNotIn. Reordering those codes would change which operators count as comparisons.
  return op <= kOpNotIn;
}
bool IsLike(std::uint16_t op) {
  return op == kOpLike || op == kOpNotLike;
}

// The result of date minus date, a count of days as INTEGER with precision 10 and scale 0. It is
// also the type given to the untyped number in date + ?.
constexpr ValueType kIntegerResult{kClassInteger, SQL_INTEGER, 10, 0};

// Records the operator's name as the message argument, then returns the invalid-operand code.
ErrorCode Refuse(ParseContext* ctx, std::uint16_t op) {
  CopyText(ctx->errorArg, sizeof ctx->errorArg, OperatorName(op));
  return kErrInvalidOperand;
}

// Position in a ranking list; the list's length when absent.
template <std::size_t N>
std::size_t RankIn(const std::int16_t (&order)[N], std::int16_t t) {
  // std::find returns the end when t is absent, so a type missing from the list ranks N, below
  // every listed type.
  return static_cast<std::size_t>(std::find(order, order + N, t) - order);
}

// The exact type that wins when two exact types meet: the first present of
// DECIMAL, NUMERIC, BIGINT, INTEGER, SMALLINT, TINYINT, BIT.
std::int16_t ExactWinner(std::int16_t a, std::int16_t b) {
  static constexpr std::int16_t kOrder[] = {SQL_DECIMAL,  SQL_NUMERIC, SQL_BIGINT, SQL_INTEGER,
                                            SQL_SMALLINT, SQL_TINYINT, SQL_BIT};
  // DECIMAL against INTEGER ranks 0 against 3, so DECIMAL wins. A type in neither list ranks 7 and
  // loses to any listed exact type.
  return RankIn(kOrder, a) <= RankIn(kOrder, b) ? a : b;
}

// Of two types ranked by `order` (highest first), the higher; the right one on a tie.
template <std::size_t N>
const ValueType& Higher(const std::int16_t (&order)[N], const ValueType& left,
                        const ValueType& right) {
  // Exact types are absent from these lists and rank N, so they lose to DOUBLE, FLOAT or REAL. Two
  // unlisted or equal types tie, and the right one is taken.
  return RankIn(order, left.sqlType) < RankIn(order, right.sqlType) ? left : right;
}

// A negative scale, the -1 default, counts as zero in the digit arithmetic.
std::int32_t Scale0(std::int16_t scale) {
  return scale < 0 ? 0 : scale;
}
// The digits before the point, never negative. For example, precision 7 with scale 2 gives 5.
std::int32_t IntegerDigits(const ValueType& t) {
  return std::max<std::int32_t>(0, static_cast<std::int32_t>(t.precision) - Scale0(t.scale));
}

// Integer types have a fixed precision whatever the operands were.
void FixExactPrecision(ValueType* r) {
  // Applied after the arithmetic, so an INTEGER result reports 10 whatever digits were computed.
  // DECIMAL, NUMERIC and BIGINT keep the computed value.
  switch (r->sqlType) {
    case SQL_INTEGER:
      r->precision = 10;
      break;
    case SQL_SMALLINT:
      r->precision = 5;
      break;
    case SQL_BIT:
      r->precision = 1;
      break;
    case SQL_TINYINT:
      r->precision = 3;
      break;
    default:
      break;
  }
}

// SQL type, precision and scale of `left op right` from the SQL type groups.
ErrorCode GroupResult(ParseContext* ctx, std::uint16_t op, const ValueType& left,
                      const ValueType& right, ValueType* out) {
  // By the time this runs, TypeOperation has already checked the classes. Differing groups outside
  // the number mix are therefore an internal error.
  const TypeGroup gl = GroupOf(left.sqlType);
  const TypeGroup gr = GroupOf(right.sqlType);
  if (gl == TypeGroup::kNone || gr == TypeGroup::kNone) return kErrNotSupported;

  if (gl == TypeGroup::kExact && gr == TypeGroup::kExact) {
    // LIKE, NOT, AND and OR never take two exact numbers.
    if (IsLike(op) || op == kOpNot || op == kOpAnd || op == kOpOr) return Refuse(ctx, op);
    out->sqlType = ExactWinner(left.sqlType, right.sqlType);
    // The result precision is capped at 20 for a BIGINT result and at 15 otherwise.
    const std::uint32_t cap = out->sqlType == SQL_BIGINT ? 20 : 15;
    // Addition keeps the larger scale and the larger integer part plus one carry digit. For
    // DECIMAL(7,2)+DECIMAL(5,4): scale 4, integer digits max(5,1)=5, precision 5+4+1=10, which is
    // under the cap of 15.
    if (op == kOpAdd || op == kOpSubtract) {
      const std::int32_t scale = std::max(Scale0(left.scale), Scale0(right.scale));
      const std::int32_t digits = std::max(IntegerDigits(left), IntegerDigits(right));
      out->scale = static_cast<std::int16_t>(scale);
      out->precision = std::min<std::uint32_t>(static_cast<std::uint32_t>(digits + scale + 1), cap);
      FixExactPrecision(out);
    } else if (op == kOpMultiply || op == kOpDivide) {
      // Multiplication and division add the scales and add the precisions, with the cap applied.
      // DECIMAL(10,2)*DECIMAL(8,3) gives scale 5 and precision min(18,15)=15.
      out->scale = static_cast<std::int16_t>(Scale0(left.scale) + Scale0(right.scale));
      out->precision = std::min(left.precision + right.precision, cap);
      FixExactPrecision(out);
    } else {
      // Comparisons and assignment keep the winning SQL type but take the left operand's precision
      // and scale.
      out->precision = left.precision;
      out->scale = left.scale;
    }
    return 0;
  }
  const bool numbers = (gl == TypeGroup::kExact || gl == TypeGroup::kApproximate) &&
                       (gr == TypeGroup::kExact || gr == TypeGroup::kApproximate);
  if (numbers) {
    // At least one side is approximate: DOUBLE > FLOAT > REAL > any exact type.
    static constexpr std::int16_t kOrder[] = {SQL_DOUBLE, SQL_FLOAT, SQL_REAL};
    // Any approximate type beats an exact one, so INTEGER with REAL gives REAL with REAL's
    // precision. The scale is set to -1, the ValueType default.
    const ValueType& winner = Higher(kOrder, left, right);
    out->sqlType = winner.sqlType;
    out->precision = winner.precision;
    out->scale = -1;
    return 0;
  }
  if (gl != gr) return kErrInternal;
  switch (gl) {
    case TypeGroup::kBinary: {
      static constexpr std::int16_t kOrder[] = {SQL_LONGVARBINARY, SQL_VARBINARY, SQL_BINARY};
      const ValueType& winner = Higher(kOrder, left, right);
      out->sqlType = winner.sqlType;
      out->precision = winner.precision;
      out->scale = -1;
      return 0;
    }
    case TypeGroup::kCharacter: {
      static constexpr std::int16_t kOrder[] = {SQL_LONGVARCHAR, SQL_VARCHAR, SQL_CHAR};
      const ValueType& winner = Higher(kOrder, left, right);
      out->sqlType = winner.sqlType;
      out->precision = winner.precision;
      // When exactly one side is LONGVARCHAR, LONGVARCHAR wins but takes the larger precision.
      // Between CHAR and VARCHAR, the winner's own precision stands.
      if ((left.sqlType == SQL_LONGVARCHAR) != (right.sqlType == SQL_LONGVARCHAR))
        out->precision = std::max(left.precision, right.precision);
      // Concatenation adds the lengths, capped at 32766. For example, VARCHAR(20)+CHAR(10) gives
      // VARCHAR with precision 30.
      if (op == kOpAdd)
        out->precision = std::min<std::uint32_t>(left.precision + right.precision, 32766);
      out->scale = -1;
      return 0;
    }
    case TypeGroup::kDate:
      // Date minus date gives integer days. Any other date operator must be a comparison, and the
      // result keeps the left type.
      if (op == kOpSubtract) {
        *out = kIntegerResult;
        return 0;
      }
      if (!IsComparison(op)) return Refuse(ctx, op);
      out->sqlType = left.sqlType;
      out->precision = left.precision;
      out->scale = left.scale;
      return 0;
    case TypeGroup::kTime:
    case TypeGroup::kTimestamp:
      // Time and timestamp results take the right side's type and precision for any operator. The
      // scale is -1 for time and 3 for timestamp.
      out->sqlType = right.sqlType;
      out->precision = right.precision;
      out->scale = gl == TypeGroup::kTime ? -1 : 3;
      return 0;
    default:
      return kErrInternal;
  }
}

}  // namespace

ValueType TypeOf(const ParseTree& tree, NodeIndex i) {
  const Node& n = tree[i];
  return {n.valueClass, n.sqlType, n.precision, n.scale};
}

void SetType(ParseTree* tree, NodeIndex i, const ValueType& type) {
  Node& n = (*tree)[i];
  n.valueClass = type.valueClass;
  n.sqlType = type.sqlType;
  n.precision = type.precision;
  n.scale = type.scale;
}

// Checks the negation shape first. Then it gives an untyped side the type the other side implies,
// writing that type into the tree. Next it refuses class mixes and operators the classes do not
// allow. Finally GroupResult derives the SQL type. Date-with-number cases return early with the
// date's type and skip GroupResult.
ErrorCode TypeOperation(ParseContext* ctx, ParseTree* tree, NodeIndex left, NodeIndex right,
                        std::uint16_t op, ValueType* result) {
  const bool negation = right == kNoNode;
  // right must be absent exactly when op is a negation; any other combination is an internal
  // error.
  if (negation != (op == kOpNegate)) return kErrInternal;
  ValueType l = TypeOf(*tree, left);
  if (negation && l.valueClass == kClassUnknown) return kErrParamTypeUnknown;
  // A negation is typed as its operand meeting itself.
  ValueType r = negation ? l : TypeOf(*tree, right);
  ValueType out;

  const bool leftUntyped = l.valueClass == kClassUnknown;
  const bool rightUntyped = r.valueClass == kClassUnknown;
  // Two untyped sides, as in ? = ?, leave nothing to take a type from.
  if (leftUntyped && rightUntyped) return kErrParamTypeUnknown;
  if (leftUntyped || rightUntyped) {
    const ValueType& typed = leftUntyped ? r : l;
    ValueType given = typed;
    switch (typed.valueClass) {
      case kClassChar:
        // Opposite a character value, an untyped side allows only comparisons, LIKE and +. For +,
        // it becomes VARCHAR(32766), and a LONGVARCHAR partner is refused.
        if (!IsComparison(op) && !IsLike(op) && op != kOpAdd) return Refuse(ctx, op);
        if (op == kOpAdd) {
          if (typed.sqlType == SQL_LONGVARCHAR) return Refuse(ctx, op);
          given.sqlType = SQL_VARCHAR;
          given.precision = 32766;
        }
        break;
      case kClassNumeric:
        // Opposite a numeric-class value, the untyped side copies its type but takes the cap
        // precision: 20 beside BIGINT and 15 otherwise.
        given.precision = typed.sqlType == SQL_BIGINT ? 20 : 15;
        break;
      case kClassDate:
        // date + ? types ? as INTEGER and yields a date with precision 10. date - ? types ? as the
        // date and yields integer days. The tree is written here because this path returns early.
        if (op == kOpAdd || op == kOpSubtract) {
          // date + n is a date; date - date is a number of days.
          const ValueType date = typed;
          given = op == kOpAdd ? kIntegerResult : date;
          out = op == kOpAdd ? ValueType{kClassDate, date.sqlType, 10, 0} : kIntegerResult;
          SetType(tree, leftUntyped ? left : right, given);
          if (result != nullptr) *result = out;
          return 0;
        }
        if (!IsComparison(op)) return Refuse(ctx, op);
        break;
      default:
        break;
    }
    // The given type goes into both the tree node and the local copy, so the rules below see two
    // typed operands.
    SetType(tree, leftUntyped ? left : right, given);
    (leftUntyped ? l : r) = given;
  }

  if (l.valueClass != r.valueClass) {
    if (IsNumberClass(l.valueClass) && IsNumberClass(r.valueClass)) {
      // Different number classes meet as double if either side is double, and as numeric
      // otherwise. For example, integer with numeric gives numeric.
      out.valueClass = l.valueClass == kClassDouble || r.valueClass == kClassDouble ? kClassDouble
                                                                                    : kClassNumeric;
    } else if (l.valueClass == kClassDate && IsNumberClass(r.valueClass)) {
      // date + number and date - number return the date's whole type unchanged. number + date does
      // the same, but number - date is refused.
      if (op != kOpAdd && op != kOpSubtract) return Refuse(ctx, op);
      if (result != nullptr) *result = l;
      return 0;
    } else if (IsNumberClass(l.valueClass) && r.valueClass == kClassDate) {
      if (op != kOpAdd) return Refuse(ctx, op);
      if (result != nullptr) *result = r;
      return 0;
    } else {
      return Refuse(ctx, op);
    }
  } else {
    out.valueClass = l.valueClass;
    if (l.valueClass == kClassChar) {
      if (op == kOpAdd) {
        // With two character operands, + is refused when either side is LONGVARCHAR. Other
        // operators pass only if they are comparisons or LIKE.
        if (l.sqlType == SQL_LONGVARCHAR || r.sqlType == SQL_LONGVARCHAR) return Refuse(ctx, op);
      } else if (!IsComparison(op) && !IsLike(op)) {
        return Refuse(ctx, op);
      }
    } else if (l.valueClass == kClassDate) {
      // Date minus date returns integer days directly, without reaching GroupResult.
      if (op == kOpSubtract) {
        if (result != nullptr) *result = kIntegerResult;
        return 0;
      }
      if (!IsComparison(op)) return Refuse(ctx, op);
    }
  }
  // Only here does GroupResult fill in sqlType, precision and scale; the class in out was set
  // above. On failure, *result is left untouched.
  if (ErrorCode rc = GroupResult(ctx, op, l, r, &out)) return rc;
  if (result != nullptr) *result = out;
  return 0;
}

// Settles the class first, then the SQL type by the first operand's SQL type. Only node result is
// written; first and second keep their types.
ErrorCode UnionType(ParseTree* tree, NodeIndex first, NodeIndex second, NodeIndex result) {
  const ValueType a = TypeOf(*tree, first);
  const ValueType b = TypeOf(*tree, second);
  // The classes must match, except that any two number classes may meet.
  if (a.valueClass != b.valueClass && !(IsNumberClass(a.valueClass) && IsNumberClass(b.valueClass)))
    return kErrScalarArgument;
  ValueType r;
  if (a.valueClass == kClassDouble || b.valueClass == kClassDouble) {
    r.valueClass = kClassDouble;
  } else if (a.valueClass == kClassNumeric || b.valueClass == kClassNumeric) {
    r.valueClass = kClassNumeric;
  } else {
    r.valueClass = a.valueClass;
  }
  // Long binary and long character types cannot be united.
  switch (a.sqlType) {
    case SQL_LONGVARBINARY:
    case SQL_LONGVARCHAR:
      return kErrInternal;
    case SQL_VARBINARY:
    case SQL_BINARY:
      // The varying type wins when either side has it, and the length is the larger one. For
      // example, BINARY(5) with VARBINARY(3) gives VARBINARY with precision 5.
      r.sqlType =
          a.sqlType == SQL_VARBINARY || b.sqlType == SQL_VARBINARY ? SQL_VARBINARY : SQL_BINARY;
      r.precision = std::max(a.precision, b.precision);
      break;
    case SQL_CHAR:
    case SQL_VARCHAR:
      r.sqlType = a.sqlType == SQL_VARCHAR || b.sqlType == SQL_VARCHAR ? SQL_VARCHAR : SQL_CHAR;
      r.precision = std::max(a.precision, b.precision);
      break;
    case SQL_FLOAT:
      // The wider of DOUBLE, FLOAT and REAL wins, with a fixed precision of 15, or 7 when REAL
      // remains.
      r.sqlType = b.sqlType == SQL_DOUBLE ? SQL_DOUBLE : SQL_FLOAT;
      r.precision = 15;
      break;
    case SQL_REAL:
      r.sqlType = b.sqlType == SQL_DOUBLE || b.sqlType == SQL_FLOAT ? b.sqlType : SQL_REAL;
      r.precision = r.sqlType == SQL_REAL ? 7 : 15;
      break;
    case SQL_DOUBLE:
      r.sqlType = SQL_DOUBLE;
      r.precision = 15;
      break;
    default:
      switch (GroupOf(a.sqlType)) {
        case TypeGroup::kExact:
          if (GroupOf(b.sqlType) == TypeGroup::kExact) {
            // Two exact types keep the larger scale and the larger integer part, with no carry
            // digit and no cap. DECIMAL(7,2) with DECIMAL(5,4) gives scale 4 and precision 5+4=9.
            const std::int32_t scale = std::max(Scale0(a.scale), Scale0(b.scale));
            r.sqlType = ExactWinner(a.sqlType, b.sqlType);
            r.scale = static_cast<std::int16_t>(scale);
            r.precision =
                static_cast<std::uint32_t>(std::max(IntegerDigits(a), IntegerDigits(b)) + scale);
          } else if (GroupOf(b.sqlType) == TypeGroup::kApproximate) {
            r.sqlType = b.sqlType;
            r.precision = b.precision;
          } else {
            return kErrInternal;
          }
          break;
        // Date, time and timestamp keep the first operand's type fields as they are.
        case TypeGroup::kDate:
        case TypeGroup::kTime:
        case TypeGroup::kTimestamp:
          r.sqlType = a.sqlType;
          r.precision = a.precision;
          r.scale = a.scale;
          break;
        default:
          return kErrNotSupported;
      }
  }
  SetType(tree, result, r);
  return 0;
}

}  // namespace rz
