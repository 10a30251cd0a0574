// The operator rules and the type union on nodes whose types are set by hand:
// the result of each operand pairing, the type an untyped operand (a parameter
// or NULL) receives, and the refusals with their operator names.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstdio>
#include <string>

#include "sql/parse_context.h"
#include "sql/parse_tree.h"
#include "sql/typing.h"

namespace rz {
namespace {

// Untyped stands for a parameter or NULL operand: class unknown, no SQL type and no precision. The
// rows below expect TypeOperation to write into such a node the type the other operand implies, or
// to refuse with 1023 when both sides are untyped.
constexpr ValueType kUntyped{kClassUnknown, 0, 0, -1};
constexpr ValueType kInteger{kClassInteger, SQL_INTEGER, 10, 0};
constexpr ValueType kSmallint{kClassInteger, SQL_SMALLINT, 5, 0};
constexpr ValueType kBit{kClassInteger, SQL_BIT, 1, 0};
constexpr ValueType kNumeric8_2{kClassNumeric, SQL_NUMERIC, 8, 2};
constexpr ValueType kDecimal12_2{kClassNumeric, SQL_DECIMAL, 12, 2};
constexpr ValueType kDecimal5_0{kClassNumeric, SQL_DECIMAL, 5, 0};
constexpr ValueType kBigint{kClassNumeric, SQL_BIGINT, 19, 0};
constexpr ValueType kReal{kClassDouble, SQL_REAL, 7, -1};
constexpr ValueType kFloat{kClassDouble, SQL_FLOAT, 15, -1};
constexpr ValueType kDouble{kClassDouble, SQL_DOUBLE, 15, -1};
constexpr ValueType kChar10{kClassChar, SQL_CHAR, 10, -1};
constexpr ValueType kVarchar20{kClassChar, SQL_VARCHAR, 20, -1};
constexpr ValueType kLongvarchar300{kClassChar, SQL_LONGVARCHAR, 300, -1};
constexpr ValueType kBinary8{kClassBinary, SQL_BINARY, 8, -1};
constexpr ValueType kVarbinary4{kClassBinary, SQL_VARBINARY, 4, -1};
constexpr ValueType kDate{kClassDate, SQL_DATE, 10, -1};
constexpr ValueType kTypeDate{kClassDate, SQL_TYPE_DATE, 10, -1};
constexpr ValueType kTime{kClassTime, SQL_TIME, 8, -1};
constexpr ValueType kTimestamp{kClassTimestamp, SQL_TIMESTAMP, 23, 3};

// Prints class/sqlType/precision/scale, with precision as unsigned. Comparing this text lets a
// failing case print all four fields at once. Sixty-four bytes holds four printed integers with
// room to spare.
std::string Show(const ValueType& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%u/%d", t.valueClass, t.sqlType, t.precision, t.scale);
  return buf;
}

// A tree with two operand nodes and a result node of the given types.
struct Operands {
  // Creates a tree with no context and three parameter nodes. Only the left and right nodes get
  // the given types. The result node keeps whatever AllocNode gave it until UnionType writes into
  // it. Setup failures are reported with EXPECT, so the case still runs and fails on its own
  // assertions.
  explicit Operands(const ValueType& l, const ValueType& r) {
    EXPECT_EQ(CreateTree(nullptr, &tree), 0);
    EXPECT_EQ(AllocNode(tree, NODE_PARAMETER, &left), 0);
    EXPECT_EQ(AllocNode(tree, NODE_PARAMETER, &right), 0);
    EXPECT_EQ(AllocNode(tree, NODE_PARAMETER, &result), 0);
    SetType(tree, left, l);
    SetType(tree, right, r);
  }
  // Frees the tree and every node allocated in it, so each case starts from a fresh tree.
  ~Operands() { FreeTree(tree); }
  ParseTree* tree = nullptr;
  NodeIndex left = kNoNode, right = kNoNode, result = kNoNode;
};

// One operator case. Rows that expect a refusal fill expected, leftAfter and rightAfter with
// kNone, because those fields are compared only when rc is 0.
struct OperationCase {
  const char* what;
  ValueType left;
  ValueType right;
  std::uint16_t op;
  std::uint16_t rc;      ///< expected code
  const char* arg;       ///< expected message argument when rc != 0
  ValueType expected;    ///< result when rc == 0
  ValueType leftAfter;   ///< the left operand's type afterwards
  ValueType rightAfter;  ///< the right operand's type afterwards
};

void PrintTo(const OperationCase& c, std::ostream* os) {
  *os << c.what;
}

class OperatorRules : public ::testing::TestWithParam<OperationCase> {};

// For negation the right node still exists and holds kNone. It is left out of the call and then
// checked against rightAfter, which shows it was not touched.
TEST_P(OperatorRules, TypesTheResultAndTheUntypedSide) {
  const OperationCase& c = GetParam();
  Operands o(c.left, c.right);
  ParseContext ctx;
  // Filled with 99 in every field so that a success that never writes the result cannot match an
  // expected type.
  ValueType result{99, 99, 99, 99};
  // Negation is the only unary operator. It is called with kNoNode, and the test below shows that
  // any other operator refuses a missing right operand.
  const NodeIndex right = c.op == kOpNegate ? kNoNode : o.right;
  const ErrorCode rc = TypeOperation(&ctx, o.tree, o.left, right, c.op, &result);
  ASSERT_EQ(rc, c.rc);
  // On a refusal only the message argument is compared. For 1023 and 1003 that argument is the
  // empty string.
  if (rc != 0) {
    EXPECT_STREQ(ctx.errorArg, c.arg);
    return;
  }
  EXPECT_EQ(Show(result), Show(c.expected));
  // These checks show the operator typed the untyped side in its own node and left a typed side as
  // it was. In "date - parameter" the parameter becomes DATE, while in "date + parameter" it
  // becomes INTEGER.
  EXPECT_EQ(Show(TypeOf(*o.tree, o.left)), Show(c.leftAfter));
  EXPECT_EQ(Show(TypeOf(*o.tree, o.right)), Show(c.rightAfter));
}

// Value-initialized type, used as filler in fields that are not compared and as the right operand
// of negation.
constexpr ValueType kNone{};
// Precision depends on the operator. INTEGER (10 digits) plus NUMERIC(8,2) gives NUMERIC(13,2).
// Multiplying the same pair stops at 15, while the union of the pair (below) is NUMERIC(12,2).
// BIGINT minus BIGINT stops at 20. A comparison result keeps the left operand's type. An untyped
// operand can be given a wider type than the typed side has: against DECIMAL(12,2) it becomes
// DECIMAL(15,2), and against BIGINT it becomes 20 digits.
const OperationCase kOperations[] = {
    // Exact numbers: the winning type, and precision by operator.
    {"INTEGER + NUMERIC(8,2)",
     kInteger,
     kNumeric8_2,
     kOpAdd,
     0,
     "",
     {kClassNumeric, SQL_NUMERIC, 13, 2},
     kInteger,
     kNumeric8_2},
    {"INTEGER * NUMERIC(8,2) caps at 15",
     kInteger,
     kNumeric8_2,
     kOpMultiply,
     0,
     "",
     {kClassNumeric, SQL_NUMERIC, 15, 2},
     kInteger,
     kNumeric8_2},
    {"DECIMAL(5,0) / NUMERIC(8,2)",
     kDecimal5_0,
     kNumeric8_2,
     kOpDivide,
     0,
     "",
     {kClassNumeric, SQL_DECIMAL, 13, 2},
     kDecimal5_0,
     kNumeric8_2},
    {"BIGINT + DECIMAL(5,0) stays DECIMAL, cap 15",
     kBigint,
     kDecimal5_0,
     kOpAdd,
     0,
     "",
     {kClassNumeric, SQL_DECIMAL, 15, 0},
     kBigint,
     kDecimal5_0},
    {"BIGINT - BIGINT caps at 20",
     kBigint,
     kBigint,
     kOpSubtract,
     0,
     "",
     {kClassNumeric, SQL_BIGINT, 20, 0},
     kBigint,
     kBigint},
    {"SMALLINT + SMALLINT is 5 digits", kSmallint, kSmallint, kOpAdd, 0, "", kSmallint, kSmallint,
     kSmallint},
    {"BIT * INTEGER is INTEGER(10)", kBit, kInteger, kOpMultiply, 0, "", kInteger, kBit, kInteger},
    {"comparison keeps the left precision",
     kDecimal5_0,
     kNumeric8_2,
     kOpLess,
     0,
     "",
     {kClassNumeric, SQL_DECIMAL, 5, 0},
     kDecimal5_0,
     kNumeric8_2},
    {"LIKE on numbers", kInteger, kInteger, kOpLike, 1024, "LIKE", kNone, kNone, kNone},
    {"negation keeps the operand's type", kNumeric8_2, kNone, kOpNegate, 0, "", kNumeric8_2,
     kNumeric8_2, kNone},
    // Approximate numbers.
    {"SMALLINT with REAL",
     kSmallint,
     kReal,
     kOpAdd,
     0,
     "",
     {kClassDouble, SQL_REAL, 7, -1},
     kSmallint,
     kReal},
    {"REAL with FLOAT", kReal, kFloat, kOpAdd, 0, "", kFloat, kReal, kFloat},
    {"DOUBLE with REAL: DOUBLE ranks higher", kDouble, kReal, kOpMultiply, 0, "", kDouble, kDouble,
     kReal},
    {"NUMERIC with DOUBLE is double", kNumeric8_2, kDouble, kOpSubtract, 0, "", kDouble,
     kNumeric8_2, kDouble},
    // Character.
    {"CHAR(10) + VARCHAR(20)",
     kChar10,
     kVarchar20,
     kOpAdd,
     0,
     "",
     {kClassChar, SQL_VARCHAR, 30, -1},
     kChar10,
     kVarchar20},
    {"LONGVARCHAR + CHAR", kLongvarchar300, kChar10, kOpAdd, 1024, "+", kNone, kNone, kNone},
    {"LONGVARCHAR = CHAR takes the larger precision", kChar10, kLongvarchar300, kOpEqual, 0, "",
     kLongvarchar300, kChar10, kLongvarchar300},
    {"CHAR LIKE VARCHAR", kChar10, kVarchar20, kOpLike, 0, "", kVarchar20, kChar10, kVarchar20},
    {"CHAR * CHAR", kChar10, kChar10, kOpMultiply, 1024, "*", kNone, kNone, kNone},
    {"CHAR - INTEGER", kChar10, kInteger, kOpSubtract, 1024, "-", kNone, kNone, kNone},
    {"CHAR assigned from VARCHAR", kChar10, kVarchar20, kOpAssign, 0, "", kVarchar20, kChar10,
     kVarchar20},
    {"negation of CHAR", kChar10, kNone, kOpNegate, 1024, "-", kNone, kNone, kNone},
    // Binary.
    {"BINARY = VARBINARY", kBinary8, kVarbinary4, kOpEqual, 0, "", kVarbinary4, kBinary8,
     kVarbinary4},
    // Dates.
    {"date - date is a number of days", kDate, kDate, kOpSubtract, 0, "", kInteger, kDate, kDate},
    {"date + date", kDate, kDate, kOpAdd, 1024, "+", kNone, kNone, kNone},
    {"date compared keeps the left type", kTypeDate, kDate, kOpGreater, 0, "", kTypeDate, kTypeDate,
     kDate},
    {"date + INTEGER is the date", kTypeDate, kInteger, kOpAdd, 0, "", kTypeDate, kTypeDate,
     kInteger},
    {"date * INTEGER", kDate, kInteger, kOpMultiply, 1024, "*", kNone, kNone, kNone},
    {"INTEGER + date is the date", kInteger, kDate, kOpAdd, 0, "", kDate, kInteger, kDate},
    {"INTEGER - date", kInteger, kDate, kOpSubtract, 1024, "-", kNone, kNone, kNone},
    {"date + CHAR", kDate, kVarchar20, kOpAdd, 1024, "+", kNone, kNone, kNone},
    {"date = TIME", kDate, kTime, kOpEqual, 1024, "=", kNone, kNone, kNone},
    {"TIME = TIME", kTime, kTime, kOpEqual, 0, "", kTime, kTime, kTime},
    {"TIMESTAMP = TIMESTAMP", kTimestamp, kTimestamp, kOpEqual, 0, "", kTimestamp, kTimestamp,
     kTimestamp},
    // Untyped operands take the type the other side implies.
    {"parameter = DECIMAL(12,2) is DECIMAL(15,2)",
     kUntyped,
     kDecimal12_2,
     kOpEqual,
     0,
     "",
     {kClassNumeric, SQL_DECIMAL, 15, 2},
     {kClassNumeric, SQL_DECIMAL, 15, 2},
     kDecimal12_2},
    {"BIGINT = parameter makes it 20 digits",
     kBigint,
     kUntyped,
     kOpEqual,
     0,
     "",
     {kClassNumeric, SQL_BIGINT, 19, 0},
     kBigint,
     {kClassNumeric, SQL_BIGINT, 20, 0}},
    {"CHAR + parameter is VARCHAR(32766)",
     kChar10,
     kUntyped,
     kOpAdd,
     0,
     "",
     {kClassChar, SQL_VARCHAR, 32766, -1},
     kChar10,
     {kClassChar, SQL_VARCHAR, 32766, -1}},
    {"LONGVARCHAR + parameter", kLongvarchar300, kUntyped, kOpAdd, 1024, "+", kNone, kNone, kNone},
    {"CHAR * parameter", kChar10, kUntyped, kOpMultiply, 1024, "*", kNone, kNone, kNone},
    {"parameter LIKE CHAR", kUntyped, kChar10, kOpLike, 0, "", kChar10, kChar10, kChar10},
    {"date - parameter: parameter a date, result days", kDate, kUntyped, kOpSubtract, 0, "",
     kInteger, kDate, kDate},
    {"date + parameter: parameter days, result a date",
     kDate,
     kUntyped,
     kOpAdd,
     0,
     "",
     {kClassDate, SQL_DATE, 10, 0},
     kDate,
     kInteger},
    {"date * parameter", kDate, kUntyped, kOpMultiply, 1024, "*", kNone, kNone, kNone},
    {"NULL assigned to a date column", kDate, kUntyped, kOpAssign, 0, "", kDate, kDate, kDate},
    {"parameter = parameter", kUntyped, kUntyped, kOpEqual, 1023, "", kNone, kNone, kNone},
    {"negation of a parameter", kUntyped, kNone, kOpNegate, 1023, "", kNone, kNone, kNone},
    // SQL types outside every group.
    {"unknown SQL type",
     {kClassInteger, 77, 10, 0},
     kInteger,
     kOpAdd,
     1003,
     "",
     kNone,
     kNone,
     kNone},
};
// Each row becomes one test. Its failure output shows the row's description through PrintTo.
INSTANTIATE_TEST_SUITE_P(Typing, OperatorRules, ::testing::ValuesIn(kOperations));

// Operator and operand count must agree, and the result pointer may be null.
TEST(OperatorRules, NegationNeedsNoRightOperandAndOnlyNegationHasNone) {
  Operands o(kInteger, kInteger);
  ParseContext ctx;
  // A binary operator with no right operand is refused with 1019.
  EXPECT_EQ(TypeOperation(&ctx, o.tree, o.left, kNoNode, kOpAdd, nullptr), 1019);
  // Negation given a right operand is refused with the same code.
  EXPECT_EQ(TypeOperation(&ctx, o.tree, o.left, o.right, kOpNegate, nullptr), 1019);
  // Without a result pointer the untyped side is still typed.
  Operands p(kUntyped, kChar10);
  // Even with a null result pointer, the untyped left side takes CHAR(10) from the right side.
  EXPECT_EQ(TypeOperation(&ctx, p.tree, p.left, p.right, kOpEqual, nullptr), 0);
  EXPECT_EQ(Show(TypeOf(*p.tree, p.left)), Show(kChar10));
}

// One union case. Expected is compared only when rc is 0.
struct UnionCase {
  const char* what;
  ValueType first;
  ValueType second;
  std::uint16_t rc;
  ValueType expected;
};

void PrintTo(const UnionCase& c, std::ostream* os) {
  *os << c.what;
}

class TypeUnion : public ::testing::TestWithParam<UnionCase> {};

// UnionType takes no parse context, so only its return code and the type written into the result
// node are checked, never a message argument.
TEST_P(TypeUnion, HoldsBoth) {
  const UnionCase& c = GetParam();
  Operands o(c.first, c.second);
  ASSERT_EQ(UnionType(o.tree, o.left, o.right, o.result), c.rc);
  if (c.rc == 0) {
    EXPECT_EQ(Show(TypeOf(*o.tree, o.result)), Show(c.expected));
  }
}

// Unlike the operators, the union keeps the larger precision instead of adding precisions.
// CHAR(10) with VARCHAR(20) gives VARCHAR(20), where addition gave VARCHAR(30). Order matters for
// some types: LONGVARCHAR as the first argument is refused with 1019. Between approximate types
// the higher-ranked type wins either way round (REAL and FLOAT gives FLOAT), and an exact number
// paired with an approximate one yields the approximate type. Text paired with numbers, or dates
// paired with numbers, is refused with 1059.
const UnionCase kUnions[] = {
    {"INTEGER and NUMERIC(8,2)", kInteger, kNumeric8_2, 0, {kClassNumeric, SQL_NUMERIC, 12, 2}},
    {"DECIMAL(5,0) and NUMERIC(8,2)",
     kDecimal5_0,
     kNumeric8_2,
     0,
     {kClassNumeric, SQL_DECIMAL, 8, 2}},
    {"INTEGER and DOUBLE", kInteger, kDouble, 0, {kClassDouble, SQL_DOUBLE, 15, -1}},
    {"CHAR(10) and VARCHAR(20)", kChar10, kVarchar20, 0, {kClassChar, SQL_VARCHAR, 20, -1}},
    {"CHAR and CHAR", kChar10, kChar10, 0, kChar10},
    {"LONGVARCHAR first", kLongvarchar300, kChar10, 1019, kNone},
    {"BINARY(8) and VARBINARY(4)", kBinary8, kVarbinary4, 0, {kClassBinary, SQL_VARBINARY, 8, -1}},
    {"REAL and FLOAT", kReal, kFloat, 0, {kClassDouble, SQL_FLOAT, 15, -1}},
    {"REAL and INTEGER", kReal, kInteger, 0, kReal},
    {"FLOAT and REAL", kFloat, kReal, 0, kFloat},
    {"DOUBLE and SMALLINT", kDouble, kSmallint, 0, kDouble},
    {"date and date", kTypeDate, kDate, 0, kTypeDate},
    {"CHAR and INTEGER", kChar10, kInteger, 1059, kNone},
    {"date and INTEGER", kDate, kInteger, 1059, kNone},
    {"unknown type", {kClassChar, 77, 1, -1}, kChar10, 1003, kNone},
};
// The instantiation prefix Typing is shared with OperatorRules. The suite names differ, so the
// generated test names stay distinct.
INSTANTIATE_TEST_SUITE_P(Typing, TypeUnion, ::testing::ValuesIn(kUnions));

}  // namespace
}  // namespace rz
