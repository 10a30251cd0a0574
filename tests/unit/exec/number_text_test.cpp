// Text to double (syntax errors, ranges, the integer-target warning) and double to
// text (trimmed fixed form, exponent fallback, the cut copy without a NUL).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "exec/number_text.h"

namespace rz {
namespace {

constexpr std::ptrdiff_t kNts = -3;
constexpr double kMin = -1.7e308;
constexpr double kMax = 1.7e308;

TEST(ParseNumber, Table) {
  struct Case {
    const char* text;
    bool integerTarget;
    double minimum;
    double maximum;
    ErrorCode code;
    double value;  // checked unless the code is kErrAssignment
  };
  const Case cases[] = {
      {"  1.5e3  ", false, kMin, kMax, 0, 1500},
      {"1..5", false, kMin, kMax, kErrAssignment, 0},
      {"12.30", true, kMin, kMax, kErrTruncated, 12.3},
      {"12.00", true, kMin, kMax, 0, 12},
      {"150e-2", true, kMin, kMax, kErrTruncated, 1.5},  // fraction left after the exponent
      {"1.5E1", false, kMin, kMax, 0, 15},
      {"-.25", false, kMin, kMax, 0, -0.25},
      {"+7", false, kMin, kMax, 0, 7},
      {"", false, kMin, kMax, 0, 0},
      {"   -  ", false, kMin, kMax, 0, 0},
      {"1e", false, kMin, kMax, kErrAssignment, 0},
      {"1e+", false, kMin, kMax, kErrAssignment, 0},
      {"e5", false, kMin, kMax, kErrAssignment, 0},
      {".e5", false, kMin, kMax, kErrAssignment, 0},
      {"12a", false, kMin, kMax, kErrAssignment, 0},
      {"1 2", false, kMin, kMax, kErrAssignment, 0},
      {"1e5.0", false, kMin, kMax, kErrAssignment, 0},
      {"32768", false, -32768, 32767, kErrOutOfRange, 32768},
      {"-32768", false, -32768, 32767, 0, -32768},
      {"32767.5", true, -32768, 32767, kErrOutOfRange, 32767.5},
      {"1e999999999999", false, kMin, kMax, kErrOutOfRange, HUGE_VAL},
      {"1e-999999999999", false, kMin, kMax, 0, 0},
      {"-1e400", false, kMin, kMax, kErrOutOfRange, -HUGE_VAL},
  };
  for (const auto& c : cases) {
    double value = -99;
    EXPECT_EQ(ParseNumber(c.text, kNts, c.integerTarget, c.minimum, c.maximum, &value), c.code)
        << '"' << c.text << '"';
    EXPECT_EQ(value, c.code == kErrAssignment ? -99 : c.value) << '"' << c.text << '"';
  }
}

TEST(ParseNumber, LengthAndSummation) {
  double value = 0;
  EXPECT_EQ(ParseNumber("12345", 3, false, kMin, kMax, &value), 0);
  EXPECT_EQ(value, 123);
  EXPECT_EQ(ParseNumber("12", -1, false, kMin, kMax, &value), 0);  // counts as empty
  EXPECT_EQ(value, 0);
  // Summed digit by digit, then divided by 10.0 once per fraction digit.
  EXPECT_EQ(ParseNumber("0.3", kNts, false, kMin, kMax, &value), 0);
  EXPECT_EQ(value, 3.0 / 10.0);
  EXPECT_EQ(ParseNumber("1.23", kNts, false, kMin, kMax, &value), 0);
  EXPECT_EQ(value, 123.0 / 10.0 / 10.0);
}

TEST(FormatDouble, Table) {
  struct Case {
    double value;
    bool exponent;
    std::size_t size;
    int result;
    const char* text;  // for result 1: the first size characters, no NUL
  };
  const Case cases[] = {
      {2.5, true, 32, 0, "2.5"},
      {3.0, true, 32, 0, "3"},
      {-12.125, true, 32, 0, "-12.125"},
      {0.0, true, 32, 0, "0"},
      {0.0000001, true, 32, 0, "1.000000E-07"},
      {-0.0000001, true, 32, 0, "-1.000000E-07"},
      {0.0000001, false, 32, 0, "0"},
      {0.0000001, true, 8, 0, "0"},  // exponent text too long: the plain text after all
      {2.0000004, true, 32, 0, "2"},
      {0.1234567, true, 32, 0, "0.123457"},  // six fraction digits, rounded as "%lf" does
      {1234567.0, true, 8, 0, "1234567"},
      {1e20, true, 16, 0, "1.000000E+20"},
      {1e20, false, 32, 0, "100000000000000000000"},
      {1234567.0, true, 7, 1, "1234567"},  // neither form fits: cut copy
      {1234567.0, false, 4, 1, "1234"},
      {1.5, false, 0, 1, ""},
  };
  for (const auto& c : cases) {
    char dest[40];
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(FormatDouble(c.value, c.exponent, dest, c.size), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_STREQ(dest, c.text);
    } else {
      EXPECT_EQ(std::memcmp(dest, c.text, c.size), 0) << c.text;
      EXPECT_EQ(dest[c.size], '#') << c.text;  // nothing written past the buffer
    }
  }
}

}  // namespace
}  // namespace rz
