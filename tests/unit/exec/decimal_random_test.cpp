// Decimal text arithmetic checked against exact 128-bit integer arithmetic: random
// operands of up to 15 digits at scales 0 to 6 with both signs, every operator,
// comparison and normalisation, with a fixed seed so that a failure repeats.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "exec/decimal_arithmetic.h"
#include "exec/decimal_text.h"

namespace rz {
namespace {

using Int = __int128;

// The exponents used below stay at 12 or less, and with 15-digit operands every product stays far
// inside the 38 digits of __int128.
Int Power10(int n) {
  Int p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

/// The decimal text of value / 10^scale as the driver writes it.
std::string Text(Int value, int scale) {
  // The text has no digit before the point and always exactly scale fraction digits, and zero
  // carries no sign. For example, -5 at scale 2 gives fraction "05", an empty integer part, and
  // "-.05", while 0 at scale 0 gives "".
  const bool negative = value < 0;
  Int magnitude = negative ? -value : value;
  std::string fraction;
  for (int i = 0; i < scale; ++i) {
    fraction.insert(fraction.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  std::string integer;
  while (magnitude > 0) {
    integer.insert(integer.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  std::string text = (negative && value != 0 ? "-" : "") + integer;
  if (scale > 0) text += "." + fraction;
  return text;
}

// The exact integer value and scale drive the reference results, and the text is what the driver
// is given.
struct Operand {
  Int value;
  int scale;
  std::string text;
};

// The random digits may start with zeros, and Text drops them, so "007" is written as "7".
Operand RandomOperand(std::mt19937_64& random) {
  const int digits = static_cast<int>(random() % 16);  // 0 gives zero
  Int value = 0;
  for (int i = 0; i < digits; ++i) value = value * 10 + static_cast<Int>(random() % 10);
  // Negating a zero leaves it zero, so a zero operand never gets a minus sign.
  if (random() % 2 == 0) value = -value;
  const int scale = static_cast<int>(random() % 7);
  return {value, scale, Text(value, scale)};
}

int Sign(Int v) {
  return (v > 0) - (v < 0);
}

std::string Describe(const Operand& a, const Operand& b) {
  return "a=\"" + a.text + "\" b=\"" + b.text + "\"";
}

// The expected results show the operator codes: 14 adds, 15 subtracts, 16 multiplies, 13 negates
// using only the left operand, and 17 divides at the given scale.
TEST(DecimalRandom, MatchesExactIntegerArithmetic) {
  std::mt19937_64 random(20240607);
  char result[64];
  for (int round = 0; round < 20000; ++round) {
    const Operand a = RandomOperand(random);
    const Operand b = RandomOperand(random);
    // Both operands are aligned to the larger scale. For example, "1.5" (15, scale 1) and ".25"
    // (25, scale 2) give x = 150 and y = 25, so the sum is 175 at scale 2, written "1.75".
    const int common = std::max(a.scale, b.scale);
    const Int x = a.value * Power10(common - a.scale);
    const Int y = b.value * Power10(common - b.scale);
    const std::string what = Describe(a, b);

    ASSERT_EQ(DecimalArithmetic(result, sizeof result, a.text, 14, b.text, 0), 0) << what;
    ASSERT_EQ(result, Text(x + y, common)) << "add " << what;
    ASSERT_EQ(DecimalArithmetic(result, sizeof result, a.text, 15, b.text, 0), 0) << what;
    ASSERT_EQ(result, Text(x - y, common)) << "subtract " << what;
    ASSERT_EQ(DecimalArithmetic(result, sizeof result, a.text, 16, b.text, 0), 0) << what;
    // A product's scale is the sum of the operand scales: "1.5" times ".25" is 375 at scale 3,
    // written ".375".
    ASSERT_EQ(result, Text(a.value * b.value, a.scale + b.scale)) << "multiply " << what;
    ASSERT_EQ(DecimalArithmetic(result, sizeof result, a.text, 13, "", 0), 0) << what;
    ASSERT_EQ(result, Text(-a.value, a.scale)) << "negate " << what;

    // The division scale is drawn on its own, independent of both operand scales.
    const int scale = static_cast<int>(random() % 7);
    const ErrorCode rc = DecimalArithmetic(result, sizeof result, a.text, 17, b.text, scale);
    if (b.value == 0) {
      ASSERT_EQ(rc, kErrDivisionByZero) << what;
    } else {
      ASSERT_EQ(rc, 0) << what;
      // a / b at scale s = a.value * 10^(s + b.scale) / (b.value * 10^a.scale), cut.
      const Int q = a.value * Power10(scale + b.scale) / (b.value * Power10(a.scale));
      ASSERT_EQ(result, Text(q, scale)) << "divide at scale " << scale << " " << what;
    }

    // The comparison must return exactly -1, 0 or 1, because it is matched against Sign of the
    // aligned difference.
    ASSERT_EQ(CompareDecimalValues(a.text, b.text), Sign(x - y)) << "compare " << what;
    const int op = 1 + static_cast<int>(random() % 6);
    // The array order shows operator codes 1 to 6 as equal, not equal, less or equal, less,
    // greater or equal, and greater.
    const bool truth[] = {x == y, x != y, x <= y, x<y, x >= y, x> y};
    // The result starts at -1, so a result left unwritten matches neither 1.0 nor 0.0.
    double compared = -1;
    ASSERT_EQ(CompareDecimal(&compared, a.text, op, b.text), 0) << what;
    ASSERT_EQ(compared, truth[op - 1] ? 1.0 : 0.0) << "operator " << op << " " << what;
  }
}

TEST(DecimalRandom, NormaliseMatchesExactTruncation) {
  std::mt19937_64 random(77);
  char result[64];
  for (int round = 0; round < 20000; ++round) {
    const Operand a = RandomOperand(random);
    const int scale = static_cast<int>(random() % 7);
    // The precision is never below the scale, so precision - scale is the number of integer digits
    // allowed, from 0 to 15.
    const int precision = scale + static_cast<int>(random() % 16);
    // The value cut toward zero at the target scale.
    Int target = a.value;
    bool cut = false;
    if (scale < a.scale) {
      // A cut counts as truncation only when the dropped digits are not all zero. "12.00" at scale
      // 0 loses nothing.
      cut = a.value % Power10(a.scale - scale) != 0;
      target = a.value / Power10(a.scale - scale);
    } else {
      target = a.value * Power10(scale - a.scale);
    }
    const Int integerPart = (target < 0 ? -target : target) / Power10(scale);
    // A value fits when its integer part has at most precision - scale digits. For example, 123.45
    // at precision 4 and scale 2 has 123, which is not below 100, so it is out of range.
    const bool fits = integerPart < Power10(precision - scale);
    const std::string what =
        "\"" + a.text + "\" p" + std::to_string(precision) + " s" + std::to_string(scale);
    const ErrorCode rc = NormaliseDecimal(a.text, result, sizeof result, precision, scale);
    if (!fits) {
      ASSERT_EQ(rc, kErrOutOfRange) << what;
      continue;
    }
    // ErrorCode{} is the success value 0.
    ASSERT_EQ(rc, cut ? kErrTruncated : ErrorCode{}) << what;
    ASSERT_EQ(result, Text(target, scale)) << what;
  }
}

}  // namespace
}  // namespace rz
