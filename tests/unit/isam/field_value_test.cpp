// Reading column values: every stored form decoded from known bytes into NULL, a
// number or text, and the delivery in the C types a caller asks for (truncation,
// trailing blanks, dates with and without EnforceNULLDate, unsupported types).
#include "isam/field_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/unit/isam/column_fixture.h"

namespace rz {
namespace {

using test::Bytes;
using test::Data;
using test::MakeColumn;
using test::RightJustified;

// The separator byte passed to the decoder: a date field whose first byte is this value decodes as
// NULL, while GetFieldData is later called with kNoSeparator instead.
constexpr int kSeparator = 0x1E;

std::string DoubleBytes(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);  // the machine order is the stored order (little-endian)
  return s;
}

// A decode row; the expected text may differ from the stored bytes, as for right-justified columns
// whose fill is stripped.
struct TextCase {
  ColumnDef column;
  std::string bytes;
  const char* expected;  // nullptr = NULL
};

TEST(DecodeFieldValue, TextForms) {
  ColumnDef masked = MakeColumn('S', 0, 4);
  // Worked rows: 'B' with 2 decimals holds 0x04E2 = 1250, read as 12.50, and 0xFFFFFFFB = -5, read
  // as -0.05; the three-byte row is read as 0x00000100 = 256, giving 2.56; 'N' 'F' with 2 decimals
  // inserts the point before the last two digits and keeps the leading zeros, so "001250" gives
  // "0012.50"; 'N' 'C' keeps the stored text once the leading blanks are trimmed.
  const TextCase cases[] = {
      {MakeColumn('S', 0, 4), "AB  ", "AB  "},
      {MakeColumn('S', 0, 4), "ABCDEF", "ABCD"},  // only the column's own bytes
      {MakeColumn('S', 'F', 4), "    ", nullptr},
      {MakeColumn('S', 0, 4), "    ", "    "},
      {RightJustified(MakeColumn('S', 0, 4), '*'), "**AB", "AB"},
      {RightJustified(MakeColumn('S', 0, 4), ' '), "    ", ""},
      // Dates: a field opening with the separator is NULL.
      {MakeColumn('D', 0, 8, 0, "DATE"), "19991231", "1999-12-31"},
      {MakeColumn('D', 0, 8, 0, "DATE"), Bytes({kSeparator}) + "1999123", nullptr},
      {MakeColumn('D', 0, 6, 0, "DATE*SSI"), "      ", nullptr},
      // A binary date missing its trailing NUL bytes reads them as zeros.
      {MakeColumn('D', 0, 4, 0, "DATE-PAW"), Bytes({1, 1, 0xC8}), "0200-01-01"},
      // Two-character and two-byte years.
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "B3", "2013"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "87", "1987"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "  ", nullptr},
      {MakeColumn('R', 0, 2), Bytes({63, 47}), "1999"},
      {MakeColumn('R', 0, 2), "  ", nullptr},
      {MakeColumn('R', 0, 2), Bytes({0, 0}), nullptr},
      // Big-endian integers scaled by the decimals.
      {MakeColumn('B', 0, 4, 2), Bytes({0, 0, 0x04, 0xE2}), "12.50"},
      {MakeColumn('B', 0, 4, 2), Bytes({0xFF, 0xFF, 0xFF, 0xFB}), "-0.05"},
      {MakeColumn('B', 0, 4, 2), Bytes({0, 0, 1}), "2.56"},  // trailing NUL byte trimmed
      {MakeColumn('B', 0, 2), Bytes({0x80, 0x00}), "-32768"},
      {MakeColumn('N', 'I', 2), Bytes({0xFF, 0xFF}), "65535"},
      {MakeColumn('N', 'B', 1), Bytes({0xFF}), "-1"},
      {MakeColumn('B', 0, 8), Bytes({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "9223372036854780000"},  // 15 significant digits
      {MakeColumn('B', 0, 8, 3), Bytes({0, 0, 0, 0, 0, 0, 0x30, 0x39}), "12.345"},
      // Numeric text: the implied decimal point, the trailing sign of "G".
      {MakeColumn('N', 'F', 6, 2), "001250", "0012.50"},
      {MakeColumn('N', 'F', 6, 2), "12.50 ", "12.50"},
      {MakeColumn('N', 'S', 6, 2), "-01250", "-012.50"},
      {MakeColumn('N', 'P', 6, 2), "     5", "0.05"},
      {MakeColumn('N', 'L', 6, 2), "    -5", "-0.05"},
      {MakeColumn('N', 'F', 6, 0), "001250", "001250"},
      {MakeColumn('N', 'G', 6, 2), "01250-", "-012.50"},
      {MakeColumn('N', 'G', 6, 2), "01250+", "0012.50"},
      {MakeColumn('N', 'C', 6, 2), "  12.5", "12.5"},
      {MakeColumn('N', 'C', 6, 2), "  1250", "1250"},  // no implied point
      {MakeColumn('N', 'F', 6, 2), "      ", nullptr},
      {MakeColumn('N', 'S', 6, 2), "      ", nullptr},
      {RightJustified(MakeColumn('N', 'F', 6, 0), '0'), "001250", "1250"},
      {RightJustified(MakeColumn('N', 'F', 6, 2), '0'), "000050", "0.50"},
      {RightJustified(MakeColumn('N', 'F', 6, 0), '0'), "000000", "0"},
  };
  // Every row passes its own byte count as the length; a row expecting NULL prints the text the
  // decoder returned.
  for (const auto& c : cases) {
    const FieldValue v = DecodeFieldValue(c.column, Data(c.bytes), c.bytes.size(), kSeparator);
    if (c.expected == nullptr) {
      EXPECT_EQ(v.kind, FieldValue::Kind::kNull) << "'" << c.bytes << "' gave " << v.text;
    } else {
      EXPECT_EQ(v.kind, FieldValue::Kind::kText) << c.expected;
      EXPECT_EQ(v.text, c.expected);
    }
  }
  const ColumnDef text = MakeColumn('S', 0, 4);
  // A zero length with data present and a null pointer with a nonzero length both decode as NULL.
  EXPECT_EQ(DecodeFieldValue(text, Data("AB"), 0, kSeparator).kind, FieldValue::Kind::kNull);
  EXPECT_EQ(DecodeFieldValue(text, nullptr, 4, kSeparator).kind, FieldValue::Kind::kNull);
}

// 'N' '8' reads little-endian integers, unsigned at one byte (0xFF is 255) but signed at two and
// four (0xFEFF is -2), and reads an eight-byte field as a double; 'U' reads unsigned little-endian
// and ignores the decimals, so 0x2710 stays 10000.
TEST(DecodeFieldValue, MachineAndUnsignedNumbers) {
  const struct {
    ColumnDef column;
    std::string bytes;
    double expected;
  } cases[] = {
      {MakeColumn('N', '8', 1), Bytes({0xFF}), 255},
      {MakeColumn('N', '8', 2), Bytes({0xFE, 0xFF}), -2},
      {MakeColumn('N', '8', 4), Bytes({0xFE, 0xFF, 0xFF, 0xFF}), -2},
      {MakeColumn('N', '8', 4), Bytes({0x01, 0x00}), 1},  // trailing NUL bytes trimmed
      {MakeColumn('N', '8', 8), DoubleBytes(12.5), 12.5},
      {MakeColumn('N', '8', 8), DoubleBytes(-1e300), -1e300},
      {MakeColumn('U', 0, 2), Bytes({0x34, 0x12}), 4660},
      {MakeColumn('U', 0, 1), Bytes({0xFF, 0x77}), 255},  // a 1-byte column has one byte
      {MakeColumn('U', 0, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4294967295.0},
      {MakeColumn('U', 0, 4, 2), Bytes({0x10, 0x27, 0, 0}), 10000},  // not scaled
  };
  for (const auto& c : cases) {
    const FieldValue v = DecodeFieldValue(c.column, Data(c.bytes), c.bytes.size(), kSeparator);
    ASSERT_EQ(v.kind, FieldValue::Kind::kNumber) << c.expected;
    EXPECT_EQ(v.number, c.expected);
  }
  // A NaN stored in an eight-byte 'N' '8' field decodes as NULL, not as a number.
  const std::string nan = DoubleBytes(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(DecodeFieldValue(MakeColumn('N', '8', 8), Data(nan), 8, kSeparator).kind,
            FieldValue::Kind::kNull);
}

// Builds a text value directly, so that conversion is tested apart from decoding.
FieldValue TextValue(const char* text) {
  FieldValue v;
  v.kind = FieldValue::Kind::kText;
  v.text = text;
  return v;
}

FieldValue NumberValue(double d) {
  FieldValue v;
  v.kind = FieldValue::Kind::kNumber;
  v.number = d;
  return v;
}

// The options are built positionally: {true, false} sets the first flag, which strips trailing
// blanks from 'F' subtype columns, and {false, true} in the next test sets the second, which turns
// invalid dates into NULL.
TEST(ConvertFieldValue, Character) {
  const ColumnDef plain = MakeColumn('S', 0, 8);
  const ColumnDef fixed = MakeColumn('S', 'F', 8);
  const GetDataOptions keep{};
  const GetDataOptions strip{true, false};
  char buffer[8];
  SQLLEN length = 0;

  // A four-byte buffer takes three characters and the terminator; the call warns with
  // kMsgDataTruncated and still reports the full length of 10.
  EXPECT_EQ(ConvertFieldValue(plain, TextValue("ABCDEFGHIJ"), SQL_C_CHAR, buffer, 4, &length, keep),
            kMsgDataTruncated);
  EXPECT_STREQ(buffer, "ABC");
  EXPECT_EQ(length, 10);
  EXPECT_EQ(ConvertFieldValue(plain, TextValue("ABCDEFG"), SQL_C_CHAR, buffer, 8, &length, keep),
            0);
  EXPECT_STREQ(buffer, "ABCDEFG");

  const struct {
    const ColumnDef* column;
    const GetDataOptions* options;
    const char* expected;
  } blanks[] = {{&fixed, &strip, "AB"}, {&fixed, &keep, "AB  "}, {&plain, &strip, "AB  "}};
  for (const auto& c : blanks) {
    ASSERT_EQ(
        ConvertFieldValue(*c.column, TextValue("AB  "), SQL_C_CHAR, buffer, 8, &length, *c.options),
        0);
    EXPECT_STREQ(buffer, c.expected);
    // The reported length is that of the delivered text, after any stripping.
    EXPECT_EQ(length, static_cast<SQLLEN>(std::strlen(c.expected)));
  }

  const struct {
    double number;
    const char* text;
  } numbers[] = {{255, "255"},      {-2, "-2"},   {12.5, "12.5"},
                 {1e-5, "0.00001"}, {0.1, "0.1"}, {1e20, "100000000000000000000"}};
  for (const auto& n : numbers) {
    char wide[64];
    ASSERT_EQ(ConvertFieldValue(plain, NumberValue(n.number), SQL_C_CHAR, wide, sizeof wide,
                                &length, keep),
              0);
    EXPECT_STREQ(wide, n.text);
  }

  // The buffer is prefilled so the test can see that a NULL value, here a default-constructed
  // FieldValue, empties it and reports SQL_NULL_DATA.
  std::strcpy(buffer, "xyz");
  EXPECT_EQ(ConvertFieldValue(plain, FieldValue{}, SQL_C_CHAR, buffer, 8, &length, keep), 0);
  EXPECT_EQ(length, SQL_NULL_DATA);
  EXPECT_STREQ(buffer, "");
}

// Text converted to a double may carry leading blanks or an exponent; text that is not a number
// gives 0 with success rather than an error, and the length is 8 in each case.
TEST(ConvertFieldValue, DoubleDateAndOthers) {
  const ColumnDef column = MakeColumn('N', 'F', 8, 2);
  const GetDataOptions keep{};
  const GetDataOptions nullDates{false, true};
  SQLLEN length = 0;

  const struct {
    FieldValue value;
    double expected;
  } doubles[] = {{TextValue("-0012.50"), -12.5},
                 {TextValue(" 3e2"), 300},
                 {NumberValue(4660), 4660},
                 {TextValue("abc"), 0}};
  for (const auto& c : doubles) {
    double d = -1;
    ASSERT_EQ(ConvertFieldValue(column, c.value, SQL_C_DOUBLE, &d, 8, &length, keep), 0);
    EXPECT_EQ(d, c.expected);
    EXPECT_EQ(length, 8);
  }

  SQL_DATE_STRUCT date{};
  // The buffer size of 6 is that of SQL_DATE_STRUCT, three 16-bit fields, and the call reports
  // that length back.
  ASSERT_EQ(ConvertFieldValue(column, TextValue("1999-12-31"), SQL_C_DATE, &date, 6, &length, keep),
            0);
  EXPECT_EQ(date.year, 1999);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
  EXPECT_EQ(length, 6);

  // Each of these is refused with kMsgInvalidDate unless the second option flag is set, in which
  // case the call succeeds and reports SQL_NULL_DATA.
  for (const char* bad : {"2013", "1999-02-30", "2000-01-00", "1999-12-31x", "0000-01-01"}) {
    EXPECT_EQ(ConvertFieldValue(column, TextValue(bad), SQL_C_DATE, &date, 6, &length, keep),
              kMsgInvalidDate)
        << bad;
    // Reset so that the NULL indicator checked next must come from this call, not from the
    // previous one.
    length = 0;
    EXPECT_EQ(ConvertFieldValue(column, TextValue(bad), SQL_C_DATE, &date, 6, &length, nullDates),
              0);
    EXPECT_EQ(length, SQL_NULL_DATA) << bad;
  }

  // Only character, double and date targets are converted in these tests; a long or a time target
  // gives kMsgTypeNotSupported.
  std::int32_t other = 0;
  EXPECT_EQ(ConvertFieldValue(column, TextValue("1"), SQL_C_LONG, &other, 4, &length, keep),
            kMsgTypeNotSupported);
  EXPECT_EQ(ConvertFieldValue(column, TextValue("1"), SQL_C_TIME, &other, 4, &length, keep),
            kMsgTypeNotSupported);
}

// GetFieldData decodes and converts in one call: "256859" is the "*SSI" Julian Day Number of
// 2000-01-01 from the date tests.
TEST(GetFieldData, DecodesAndConverts) {
  const ColumnDef column = MakeColumn('D', 0, 6, 0, "DATE*SSI");
  const std::string bytes = "256859";
  SQL_DATE_STRUCT date{};
  SQLLEN length = 0;
  ASSERT_EQ(GetFieldData(column, Data(bytes), bytes.size(), kNoSeparator, SQL_C_DATE, &date, 6,
                         &length, GetDataOptions{}),
            0);
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);
}

// The subtype letter means different things by type: 'I' marks a binary 'N' column but not an 'S'
// one, and a "-BCD" date counts as not binary while "-BIN" and "-PAW" dates do.
TEST(IsBinaryColumn, Forms) {
  EXPECT_TRUE(IsBinaryColumn(MakeColumn('B', 0, 4)));
  EXPECT_TRUE(IsBinaryColumn(MakeColumn('S', 'B', 4)));
  EXPECT_TRUE(IsBinaryColumn(MakeColumn('N', 'I', 4)));
  EXPECT_TRUE(IsBinaryColumn(MakeColumn('D', 0, 4, 0, "DATE-BIN")));
  EXPECT_TRUE(IsBinaryColumn(MakeColumn('D', 0, 4, 0, "DATE-PAW")));
  EXPECT_FALSE(IsBinaryColumn(MakeColumn('D', 0, 4, 0, "DATE-BCD")));
  EXPECT_FALSE(IsBinaryColumn(MakeColumn('N', 'F', 4)));
  EXPECT_FALSE(IsBinaryColumn(MakeColumn('S', 'I', 4)));
}

}  // namespace
}  // namespace rz
