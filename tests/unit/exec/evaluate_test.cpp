// Compare and Combine on operands set up by hand: the limits of concatenation,
// division by zero, numbers of mixed classes, dates across month and year ends,
// and text compared blank-padded and matched case-sensitively.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exec/execution.h"

namespace rz {
namespace {

// Each test gets a fresh tree from CreateTree, released in TearDown. The helpers add nodes to it
// by index, and strings live in the tree's string area, addressed by offset.
class OperandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateTree(nullptr, &tree), 0); }
  void TearDown() override { FreeTree(tree); }

  // A node's class, precision and scale are set explicitly, and isNull is cleared. The other
  // fields keep whatever AllocNode gave them.
  NodeIndex Node(NodeKind kind, std::int16_t valueClass, std::uint32_t precision = 0,
                 std::int16_t scale = 0) {
    NodeIndex i = kNoNode;
    EXPECT_EQ(AllocNode(tree, kind, &i), 0);
    (*tree)[i].valueClass = valueClass;
    (*tree)[i].precision = precision;
    (*tree)[i].scale = scale;
    (*tree)[i].isNull = 0;
    return i;
  }
  NodeIndex Text(const char* s, std::int16_t valueClass = kClassChar) {
    const NodeIndex i = Node(NODE_STRING, valueClass, 30);
    StrOffset at = kNoString;
    EXPECT_EQ(StoreString(tree, s, &at), 0);
    (*tree)[i].value.text = at;
    return i;
  }
  // The value is a double even when the class is kClassInteger.
  NodeIndex Number(double v, std::int16_t valueClass = kClassDouble) {
    const NodeIndex i = Node(NODE_NUMBER, valueClass, 15);
    (*tree)[i].value.number = v;
    return i;
  }
  NodeIndex Date(int y, int m, int d) {
    const NodeIndex i = Node(NODE_DATE, kClassDate, 10);
    (*tree)[i].value.date = {static_cast<std::int16_t>(y), static_cast<std::uint16_t>(m),
                             static_cast<std::uint16_t>(d)};
    return i;
  }
  // An arithmetic result node with its buffer.
  NodeIndex Result(std::int16_t valueClass, std::uint32_t precision, std::int16_t scale = 0) {
    const NodeIndex i = Node(NODE_ARITHMETIC, valueClass, precision, scale);
    StrOffset at = kNoString;
    EXPECT_EQ(AllocString(tree, precision + 3, &at), 0);
    (*tree)[i].arithmetic.result = at;
    return i;
  }
  // "1" or "0" for a comparison, or "E<code>".
  std::string Cmp(NodeIndex l, int op, NodeIndex r) {
    const NodeIndex out = Node(NODE_PREDICATE, kClassDouble);
    const ErrorCode rc = Compare(tree, out, l, op, r);
    if (rc != 0) return "E" + std::to_string(rc);
    return (*tree)[out].value.number == 1.0 ? "1" : "0";
  }
  std::string TextOf(NodeIndex i) { return tree->text((*tree)[i].value.text); }
  // The year uses %04d, so negative years print with their sign.
  std::string DateOf(NodeIndex i) {
    const DateValue& d = (*tree)[i].value.date;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, static_cast<unsigned>(d.month),
                  static_cast<unsigned>(d.day));
    return buf;
  }

  ParseTree* tree = nullptr;
};

// The declared precision bounds a concatenation: 6 holds "abcdef", but 5 gives kErrConcatOverflow.
// Subtracting text gives kErrInternal.
TEST_F(OperandTest, ConcatenationUpToTheDeclaredLength) {
  const NodeIndex exact = Result(kClassChar, 6);
  ASSERT_EQ(Combine(tree, exact, Text("abc"), kOpAdd, Text("def")), 0);
  EXPECT_EQ(TextOf(exact), "abcdef");
  const NodeIndex over = Result(kClassChar, 5);
  EXPECT_EQ(Combine(tree, over, Text("abc"), kOpAdd, Text("def")), kErrConcatOverflow);
  EXPECT_EQ(Combine(tree, exact, Text("abc"), kOpSubtract, Text("d")), kErrInternal);
}

TEST_F(OperandTest, DivisionByZero) {
  const NodeIndex d = Result(kClassDouble, 15);
  (*tree)[d].value.number = 42.0;
  EXPECT_EQ(Combine(tree, d, Number(1.0), kOpDivide, Number(0.0)), kErrDivisionByZero);
  EXPECT_EQ((*tree)[d].value.number, 42.0);  // left as it was
  const NodeIndex n = Result(kClassNumeric, 10, 2);
  EXPECT_EQ(Combine(tree, n, Text("1.00", kClassNumeric), kOpDivide, Text("", kClassNumeric)),
            kErrDivisionByZero);
}

// Numeric text and integer mix by value. "2.50" + 3 gives "5.50" at the result scale 2. 10 / 3 at
// scale 3 is cut to "3.333". A double result gets a double, so 1.5 times 2 is 3.0. An empty
// numeric text equals 0. Comparing a double with character text gives E1019.
TEST_F(OperandTest, NumbersOfMixedClasses) {
  const NodeIndex sum = Result(kClassNumeric, 13, 2);
  ASSERT_EQ(Combine(tree, sum, Text("2.50", kClassNumeric), kOpAdd, Number(3, kClassInteger)), 0);
  EXPECT_EQ(TextOf(sum), "5.50");
  const NodeIndex quotient = Result(kClassNumeric, 15, 3);
  ASSERT_EQ(Combine(tree, quotient, Text("10", kClassNumeric), kOpDivide, Text("3", kClassNumeric)),
            0);
  EXPECT_EQ(TextOf(quotient), "3.333");
  const NodeIndex neg = Result(kClassNumeric, 10, 2);
  ASSERT_EQ(Combine(tree, neg, Text("1.25", kClassNumeric), kOpNegate, kNoNode), 0);
  EXPECT_EQ(TextOf(neg), "-1.25");
  const NodeIndex dbl = Result(kClassDouble, 15);
  ASSERT_EQ(Combine(tree, dbl, Text("1.5", kClassNumeric), kOpMultiply, Number(2.0)), 0);
  EXPECT_EQ((*tree)[dbl].value.number, 3.0);

  EXPECT_EQ(Cmp(Text("2.50", kClassNumeric), kOpGreater, Number(2, kClassInteger)), "1");
  EXPECT_EQ(Cmp(Text("2.00", kClassNumeric), kOpEqual, Number(2, kClassInteger)), "1");
  EXPECT_EQ(Cmp(Text("", kClassNumeric), kOpEqual, Number(0, kClassInteger)), "1");
  EXPECT_EQ(Cmp(Text("-1.5", kClassNumeric), kOpLess, Number(-1.25)), "1");
  EXPECT_EQ(Cmp(Number(2.5), kOpLessEqual, Text("2.50", kClassNumeric)), "1");
  EXPECT_EQ(Cmp(Number(3, kClassInteger), kOpNotEqual, Number(3.0)), "0");
  EXPECT_EQ(Cmp(Number(3), kOpEqual, Text("3")), "E1019");
}

TEST_F(OperandTest, DatesAcrossMonthAndYearEnds) {
  struct Case {
    int y, m, d;
    int op;
    double days;
    const char* result;
  };
  // Day counts are doubles with their fraction dropped. 2024-03-01 minus 1.9 gives 2024-02-29, as
  // minus 1 would. 2000-12-31 plus 366 passes the 365 days of 2001 and lands on 2002-01-01.
  const Case cases[] = {
      {2023, 12, 31, kOpAdd, 1, "2024-01-01"},    {2024, 1, 31, kOpAdd, 1, "2024-02-01"},
      {2024, 2, 28, kOpAdd, 1, "2024-02-29"},     {2023, 2, 28, kOpAdd, 1, "2023-03-01"},
      {2024, 1, 1, kOpSubtract, 1, "2023-12-31"}, {2024, 3, 1, kOpSubtract, 1.9, "2024-02-29"},
      {2000, 12, 31, kOpAdd, 366, "2002-01-01"},
  };
  for (const Case& c : cases) {
    const NodeIndex r = Result(kClassDate, 10);
    ASSERT_EQ(Combine(tree, r, Date(c.y, c.m, c.d), c.op, Number(c.days)), 0);
    EXPECT_EQ(DateOf(r), c.result) << c.y << "-" << c.m << "-" << c.d;
  }
  // Adding a number to a date works in either order.
  const NodeIndex plus = Result(kClassDate, 10);
  ASSERT_EQ(Combine(tree, plus, Number(1, kClassInteger), kOpAdd, Date(2023, 12, 31)), 0);
  EXPECT_EQ(DateOf(plus), "2024-01-01");
  // Subtracting one date from another gives a day count. 2023-03-01 to 2024-03-01 is 366, because
  // it spans 2024-02-29. Subtracting a date from a number, or multiplying a date, gives
  // kErrInternal.
  const NodeIndex between = Result(kClassInteger, 10);
  ASSERT_EQ(Combine(tree, between, Date(2024, 3, 1), kOpSubtract, Date(2023, 3, 1)), 0);
  EXPECT_EQ((*tree)[between].value.number, 366.0);
  ASSERT_EQ(Combine(tree, between, Date(2024, 3, 1), kOpSubtract, Date(2024, 3, 1)), 0);
  EXPECT_EQ((*tree)[between].value.number, 0.0);
  EXPECT_EQ(Combine(tree, between, Number(1), kOpSubtract, Date(2024, 3, 1)), kErrInternal);
  EXPECT_EQ(Combine(tree, between, Date(2024, 3, 1), kOpMultiply, Number(2)), kErrInternal);

  EXPECT_EQ(Cmp(Date(2024, 1, 1), kOpGreater, Date(2023, 12, 31)), "1");
  // Negative years sort below year 1. Date comparisons accept no LIKE.
  EXPECT_EQ(Cmp(Date(-5, 1, 1), kOpLess, Date(1, 1, 1)), "1");
  EXPECT_EQ(Cmp(Date(2024, 1, 1), kOpLike, Date(2024, 1, 1)), "E1019");
}

TEST_F(OperandTest, TimesTimestampsAndBinary) {
  using namespace std::string_literals;
  const auto time = [&](int h, int m, int sec) {
    const NodeIndex i = Node(NODE_TIME, kClassTime, 8);
    (*tree)[i].value.time = {static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(m),
                             static_cast<std::uint16_t>(sec)};
    return i;
  };
  const auto stamp = [&](int y, int sec, std::uint32_t fraction) {
    const NodeIndex i = Node(NODE_TIMESTAMP, kClassTimestamp, 23);
    (*tree)[i].value.timestamp = {static_cast<std::int16_t>(y),    1,       1, 0, 0,
                                  static_cast<std::uint16_t>(sec), fraction};
    return i;
  };
  // A binary value is a 4-byte length in host byte order followed by the bytes. The "s" literals
  // keep the embedded NUL in the string.
  const auto binary = [&](const std::string& bytes) {
    const NodeIndex i = Node(NODE_PARAMETER, kClassBinary, 10);
    StrOffset at = kNoString;
    EXPECT_EQ(AllocString(tree, bytes.size() + 4, &at), 0);
    const auto n = static_cast<std::int32_t>(bytes.size());
    std::memcpy(tree->text(at), &n, 4);
    std::memcpy(tree->text(at) + 4, bytes.data(), bytes.size());
    (*tree)[i].value.text = at;
    return i;
  };
  // Times compare field by field, and a timestamp's fraction decides between equal seconds.
  EXPECT_EQ(Cmp(time(10, 0, 0), kOpGreater, time(9, 59, 59)), "1");
  EXPECT_EQ(Cmp(time(10, 0, 0), kOpEqual, time(10, 0, 0)), "1");
  EXPECT_EQ(Cmp(stamp(2024, 5, 1), kOpGreater, stamp(2024, 5, 0)), "1");
  EXPECT_EQ(Cmp(stamp(2024, 5, 0), kOpLess, stamp(2024, 6, 0)), "1");
  EXPECT_EQ(Cmp(stamp(-1, 5, 0), kOpLess, stamp(1, 0, 0)), "1");
  // Binary equality includes the length, so "ab" differs from "ab" plus a NUL byte. Ordering
  // binary values gives E1019.
  EXPECT_EQ(Cmp(binary("ab\0"s), kOpEqual, binary("ab\0"s)), "1");
  EXPECT_EQ(Cmp(binary("ab"), kOpEqual, binary("ab\0"s)), "0");
  EXPECT_EQ(Cmp(binary("ab"), kOpNotEqual, binary("ac")), "1");
  EXPECT_EQ(Cmp(binary("ab"), kOpLess, binary("ac")), "E1019");
  const NodeIndex r = Result(kClassDate, 10);
  // Arithmetic on a time gives kErrInternal.
  EXPECT_EQ(Combine(tree, r, time(1, 0, 0), kOpAdd, Number(1)), kErrInternal);
}

TEST_F(OperandTest, TextBlankPaddedAndCaseSensitive) {
  // Trailing blanks do not count in text equality, but LIKE matches case-sensitively and treats a
  // backslash as an ordinary character. BETWEEN through Compare gives E1019.
  EXPECT_EQ(Cmp(Text("abc"), kOpEqual, Text("abc   ")), "1");
  EXPECT_EQ(Cmp(Text("abc"), kOpLess, Text("abd")), "1");
  EXPECT_EQ(Cmp(Text("ab"), kOpLike, Text("A%")), "0");
  EXPECT_EQ(Cmp(Text("ab"), kOpLike, Text("a%")), "1");
  EXPECT_EQ(Cmp(Text("ab"), kOpNotLike, Text("A%")), "1");
  EXPECT_EQ(Cmp(Text("a\\b"), kOpLike, Text("a\\b")), "1");  // no escape character
  EXPECT_EQ(Cmp(Text("ab"), kOpBetween, Text("a")), "E1019");
}

}  // namespace
}  // namespace rz
