// Decimal text: normalising to a precision and scale, comparison, and the arithmetic
// cases whose exact text matters (fraction digits kept, cut division, no negative
// zero, results that do not fit their buffer, operands sharing the result buffer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exec/decimal_arithmetic.h"
#include "exec/decimal_text.h"

namespace rz {
namespace {

// destSize can be smaller than the 32-byte array, which tests the buffer limit without overrunning
// anything.
struct NormaliseCase {
  const char* source;
  int precision;
  int scale;
  std::size_t destSize;
  ErrorCode code;
  const char* text;  // expected text, or null when dest must stay unwritten
};

// Blanks, leading zeros and a plus sign are dropped. A zero, even a negative one, is written
// without sign or integer digit, so "-0.000" at scale 2 gives ".00". A string with no digits
// counts as zero. Fraction digits are cut, never rounded. An out-of-range result leaves dest
// untouched.
TEST(NormaliseDecimal, Table) {
  const NormaliseCase cases[] = {
      {"  -000123.4500  ", 10, 2, 32, 0, "-123.45"},
      {"  -000123.4500  ", 10, 1, 32, kErrTruncated, "-123.4"},
      {"  -000123.4500  ", 4, 2, 32, kErrOutOfRange, nullptr},
      {"-0.000", 5, 2, 32, 0, ".00"},
      {"", 5, 0, 32, 0, ""},
      {"", 5, 2, 32, 0, ".00"},
      {"-", 5, 0, 32, 0, ""},
      {"abc", 5, 2, 32, 0, ".00"},  // not a number: zero
      {"0.5", 5, 2, 32, 0, ".50"},
      {"12.00", 5, 0, 32, 0, "12"},  // only zeros dropped: not truncated
      {"12.5", 5, 0, 32, kErrTruncated, "12"},
      {"-12.59", 5, 1, 32, kErrTruncated, "-12.5"},  // cut, not rounded
      {"-.001", 5, 2, 32, kErrTruncated, ".00"},     // cut to a negative zero
      {"+7.5", 5, 1, 32, 0, "7.5"},
      {"12x4", 5, 0, 32, 0, "12"},  // the number ends at the first other character
      {"99999", 5, 0, 32, 0, "99999"},
      {"100000", 5, 0, 32, kErrOutOfRange, nullptr},
      {"1", 5, 5, 32, kErrOutOfRange, nullptr},  // no room for integer digits
      {"5", 5, 2, 4, kErrTruncated, "5.0"},      // fraction cut to the buffer
      {"5", 5, 2, 3, kErrTruncated, "5"},
      {"-123", 5, 0, 4, kErrOutOfRange, nullptr},  // sign and digits do not fit
      {"-123", 5, 0, 5, 0, "-123"},
  };
  for (const auto& c : cases) {
    char dest[32];
    // The '#' fill lets out-of-range cases prove dest[0] was never written. The final terminator
    // bounds STREQ if a case leaves the fill in place.
    std::memset(dest, '#', sizeof dest);
    dest[sizeof dest - 1] = '\0';
    const ErrorCode rc = NormaliseDecimal(c.source, dest, c.destSize, c.precision, c.scale);
    EXPECT_EQ(rc, c.code) << c.source << " p" << c.precision << " s" << c.scale;
    if (c.text != nullptr) {
      EXPECT_STREQ(dest, c.text) << c.source << " p" << c.precision << " s" << c.scale;
    } else {
      EXPECT_EQ(dest[0], '#') << c.source;
    }
  }
}

// The source and dest can be the same buffer, even when the result is longer than the source:
// "007" at scale 4 grows to "7.0000".
TEST(NormaliseDecimal, RewritesInPlace) {
  char buffer[32] = "  -000123.4500  ";
  EXPECT_EQ(NormaliseDecimal(buffer, buffer, sizeof buffer, 10, 2), 0);
  EXPECT_STREQ(buffer, "-123.45");
  char grow[16] = "007";
  EXPECT_EQ(NormaliseDecimal(grow, grow, sizeof grow, 10, 4), 0);
  EXPECT_STREQ(grow, "7.0000");
}

// Only the sign of the comparison result is checked here, whatever magnitude it has.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

// Each pair is checked both ways, so the order must be antisymmetric. An empty string equals ".00"
// as zero, "-1" sorts below it, and "-2" sorts above "-10".
TEST(CompareDecimal, OrderTable) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"", ".00", 0},        {"-.00", "", 0}, {"10", "9.99", 1},  {"9.5", "9.49", 1},
      {"1.5", "1.50", 0},    {"-1", "", -1},  {"-2", "-10", 1},   {"-.5", "-.45", -1},
      {"  12.0  ", "12", 0}, {".001", "", 1}, {"123", "124", -1}, {"-0", "0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareDecimalValues(c.a, c.b)), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareDecimalValues(c.b, c.a)), -c.order) << c.b << " vs " << c.a;
  }
  // CompareMagnitude ignores signs: |-10| is greater than |9|, and -1.50 has the same magnitude as
  // 1.5.
  EXPECT_GT(CompareMagnitude("-10", "9"), 0);  // magnitudes ignore the sign
  EXPECT_EQ(CompareMagnitude("-1.50", "1.5"), 0);
}

TEST(CompareDecimal, OperatorsAndErrors) {
  // Operators 1 to 6 on -2 against 1 (less), 1 against 1 (equal).
  const double lessExpected[] = {0, 1, 1, 1, 0, 0};
  const double equalExpected[] = {1, 0, 1, 0, 1, 0};
  for (int op = 1; op <= 6; ++op) {
    double result = -1;
    ASSERT_EQ(CompareDecimal(&result, "-2", op, "1"), 0);
    EXPECT_EQ(result, lessExpected[op - 1]) << "op " << op;
    ASSERT_EQ(CompareDecimal(&result, "1.0", op, "1"), 0);
    EXPECT_EQ(result, equalExpected[op - 1]) << "op " << op;
  }
  double result = -1;
  // Operator codes outside 1 to 6, and an operand with a trailing letter such as "1a", give
  // kErrInternal and leave the result at -1. NormaliseDecimal, by contrast, accepts "12x4" as 12.
  EXPECT_EQ(CompareDecimal(&result, "1", 7, "1"), kErrInternal);
  EXPECT_EQ(CompareDecimal(&result, "1", 0, "1"), kErrInternal);
  EXPECT_EQ(CompareDecimal(&result, "1a", 1, "1"), kErrInternal);
  EXPECT_EQ(result, -1);
}

// The scale field is read for division, and the test passes 0 for the other operators.
struct ArithmeticCase {
  const char* left;
  int op;
  const char* right;
  int scale;
  ErrorCode code;
  const char* text;  // null: result must stay unwritten
};

// The rows show the rules. Sums keep fraction digits (".5" + ".5" gives "1.0"). Division is cut
// ("2" / "3" at scale 4 gives ".6666"). A zero result is written without a minus sign ("-1" / "3"
// at scale 0 gives ""). A product's scale is the sum of the operand scales ("1.25" times "-.04"
// gives "-.0500"). Codes 12 and 18 and malformed operands fail with kErrInternal.
TEST(DecimalArithmetic, Table) {
  const ArithmeticCase cases[] = {
      {".5", 14, ".5", 0, 0, "1.0"},
      {"1", 15, "2", 0, 0, "-1"},
      {"1", 17, "3", 4, 0, ".3333"},
      {"2", 17, "3", 4, 0, ".6666"},  // cut, not rounded
      {"-7", 17, "2", 0, 0, "-3"},
      {"7", 17, "-.5", 1, 0, "-14.0"},
      {"-1", 17, "3", 0, 0, ""},  // -0 is not written
      {"12.5", 17, "0.00", 2, kErrDivisionByZero, nullptr},
      {"12.5", 17, "", 2, kErrDivisionByZero, nullptr},
      {"", 17, "7", 2, 0, ".00"},
      {"5", 13, "", 0, 0, "-5"},
      {"-.50", 13, "", 0, 0, ".50"},
      {"", 13, "", 0, 0, ""},
      {".00", 13, "", 0, 0, ".00"},
      {"-1", 14, "1", 0, 0, ""},
      {"-.5", 14, ".25", 0, 0, "-.25"},
      {"-.5", 14, "-.25", 0, 0, "-.75"},
      {"-.5", 15, "-.25", 0, 0, "-.25"},
      {".5", 15, "-.25", 0, 0, ".75"},
      {"-.5", 15, ".25", 0, 0, "-.75"},
      {"1.50", 15, "1.5", 0, 0, ".00"},
      {"99.9", 14, ".1", 0, 0, "100.0"},
      {"-.5", 16, "2", 0, 0, "-1.0"},
      {"", 16, ".50", 0, 0, ".00"},
      {"-3", 16, "-4", 0, 0, "12"},
      {"1.25", 16, "-.04", 0, 0, "-.0500"},
      {"1", 12, "1", 0, kErrInternal, nullptr},
      {"1", 18, "1", 0, kErrInternal, nullptr},
      {"x", 14, "1", 0, kErrInternal, nullptr},
      {"1", 14, "1..2", 0, kErrInternal, nullptr},
      {" 12.5 ", 14, "+1", 0, 0, "13.5"},  // blanks around a work-row field
  };
  for (const auto& c : cases) {
    char result[32];
    // There is no terminator, because a failing case checks only result[0] and a success writes
    // its own terminated text.
    std::memset(result, '#', sizeof result);
    const ErrorCode rc = DecimalArithmetic(result, sizeof result, c.left, c.op, c.right, c.scale);
    EXPECT_EQ(rc, c.code) << c.left << " op" << c.op << " " << c.right;
    if (c.text != nullptr) {
      EXPECT_STREQ(result, c.text) << c.left << " op" << c.op << " " << c.right;
    } else {
      EXPECT_EQ(result[0], '#') << c.left << " op" << c.op << " " << c.right;
    }
  }
}

// A size of 4 leaves room for three characters. 99 times 99 is 9801, whose four integer digits do
// not fit. .25 times .5 is .125, cut to ".12". -.001 cut to one fraction digit is zero, written
// ".0" without a sign.
TEST(DecimalArithmetic, ResultThatDoesNotFitItsBuffer) {
  char result[8];
  std::memset(result, '#', sizeof result);
  // Integer digits that do not fit: out of range, nothing written.
  EXPECT_EQ(DecimalArithmetic(result, 4, "99", 16, "99", 0), kErrOutOfRange);
  EXPECT_EQ(result[0], '#');
  // Fraction digits that do not fit are cut, with a warning.
  EXPECT_EQ(DecimalArithmetic(result, 4, ".25", 16, ".5", 0), kErrTruncated);
  EXPECT_STREQ(result, ".12");
  EXPECT_EQ(DecimalArithmetic(result, 4, "-.001", 16, "1", 0), kErrTruncated);
  EXPECT_STREQ(result, ".0");
  // 10000 takes 5 characters plus the terminator, exactly 6 bytes. 100000 would need 7, so it is
  // out of range.
  EXPECT_EQ(DecimalArithmetic(result, 6, "9999", 14, "1", 0), 0);
  EXPECT_STREQ(result, "10000");
  EXPECT_EQ(DecimalArithmetic(result, 6, "99999", 14, "1", 0), kErrOutOfRange);
}

// The result buffer may be an operand. -12.5 + 0.75 at common scale 2 gives "-11.75", "1.5"
// squared in place gives "2.25", and 1 divided by 10 at scale 3 gives ".100".
TEST(DecimalArithmetic, ResultMayShareAnOperandBuffer) {
  char sum[32] = "-12.5";
  EXPECT_EQ(DecimalArithmetic(sum, sizeof sum, sum, 14, "0.75", 0), 0);
  EXPECT_STREQ(sum, "-11.75");
  char product[32] = "1.5";
  EXPECT_EQ(DecimalArithmetic(product, sizeof product, product, 16, product, 0), 0);
  EXPECT_STREQ(product, "2.25");
  char quotient[32] = "10";
  EXPECT_EQ(DecimalArithmetic(quotient, sizeof quotient, "1", 17, quotient, 3), 0);
  EXPECT_STREQ(quotient, ".100");
}

// A result may be one digit longer than the operand limit: the all-nines value plus 1 is 1
// followed by the limit's count of zeros. The square of the nines, (10^n - 1)^2, is 10^2n - 2·10^n
// + 1, written as nines ending in 8, then zeros ending in 1. An operand one digit over the limit
// is out of range.
TEST(DecimalArithmetic, LongOperands) {
  const std::string nines(kMaxDecimalDigits, '9');
  char result[300];
  ASSERT_EQ(DecimalArithmetic(result, sizeof result, nines, 14, "1", 0), 0);
  EXPECT_EQ(std::string(result), "1" + std::string(kMaxDecimalDigits, '0'));
  ASSERT_EQ(DecimalArithmetic(result, sizeof result, nines, 16, nines, 0), 0);
  EXPECT_EQ(std::string(result), std::string(kMaxDecimalDigits - 1, '9') + "8" +
                                     std::string(kMaxDecimalDigits - 1, '0') + "1");
  ASSERT_EQ(DecimalArithmetic(result, sizeof result, "1", 17, nines, kMaxDecimalDigits), 0);
  EXPECT_EQ(std::string(result), "." + std::string(kMaxDecimalDigits - 1, '0') + "1");
  EXPECT_EQ(DecimalArithmetic(result, sizeof result, nines + "9", 14, "1", 0), kErrOutOfRange);
}

// These routines work on magnitudes only, so "-1.5" + "2" is "3.5". Subtraction writes a minus
// sign when the right value is larger ("1" - "2.50" gives "-1.50"). A zero divisor such as "-.0"
// is a division by zero.
TEST(DecimalUnsignedRoutines, IgnoreSignsAndSwapForSubtraction) {
  char result[32];
  EXPECT_EQ(DecimalAdd("-1.5", "2", result, sizeof result), 0);
  EXPECT_STREQ(result, "3.5");
  EXPECT_EQ(DecimalSubtract("1", "2.50", result, sizeof result), 0);
  EXPECT_STREQ(result, "-1.50");
  EXPECT_EQ(DecimalSubtract("2.50", "2.5", result, sizeof result), 0);
  EXPECT_STREQ(result, ".00");
  EXPECT_EQ(DecimalMultiply("-.5", ".5", result, sizeof result), 0);
  EXPECT_STREQ(result, ".25");
  EXPECT_EQ(DecimalDivide("-10", "4", 1, result, sizeof result), 0);
  EXPECT_STREQ(result, "2.5");
  EXPECT_EQ(DecimalDivide("10", "-.0", 1, result, sizeof result), kErrDivisionByZero);
}

}  // namespace
}  // namespace rz
