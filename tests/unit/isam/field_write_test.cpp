// Writing column values: the stored bytes of each form for known values, the
// refusals (with the record bytes left as they were), and round trips write -> read
// for every writable form over values up to the limits of the column.
#include "isam/field_write.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <vector>

#include "isam/field_value.h"
#include "tests/unit/isam/column_fixture.h"

namespace rz {
namespace {

using test::Bytes;
using test::Data;
using test::MakeColumn;
using test::RightJustified;

// Stores a double in machine order, the order the eight-byte 'N' '8' form is expected to hold.
std::string DoubleBytes(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}

// A four-byte 'S' column with an edit mask; per the table, the mask's literal characters are not
// stored, so "12-34" under "99-99" stores "1234".
ColumnDef Masked(const char* mask) {
  ColumnDef c = MakeColumn('S', 0, 4);
  c.mask = mask;
  return c;
}

// A write row: expected is the full column after the call, and rc may be the warning
// kMsgDataTruncated, which still writes.
struct WriteCase {
  ColumnDef column;
  const char* value;
  std::string expected;
  ErrorCode rc = 0;
};

TEST(EncodeFieldValue, Table) {
  // Worked limits for 'N' 'F' with 6 digits and 2 decimals: "1234.5" needs six digits and fits as
  // "123450", "12345" needs seven and is refused, and a minus sign takes one digit position, so
  // "-12.5" fits as "-01250" but "-1234.5" does not. Extra decimals are refused unless they are
  // zeros, while 'C' cuts "12.345" to " 12.34" and 'B' drops them, storing 0x04D2 = 1234 for
  // "12.349".
  const WriteCase cases[] = {
      // Zero-filled digits with the decimal point implied.
      {MakeColumn('N', 'F', 6, 2), "12.5", "001250"},
      {MakeColumn('N', 'F', 6, 2), "12.340", "001234"},
      {MakeColumn('N', 'F', 6, 2), "12.345", "", kMsgNumberMismatch},
      {MakeColumn('N', 'F', 6, 2), "1234.5", "123450"},
      {MakeColumn('N', 'F', 6, 2), "12345", "", kMsgNumberMismatch},
      {MakeColumn('N', 'F', 6, 2), "-12.5", "-01250"},
      {MakeColumn('N', 'F', 6, 2), "-1234.5", "", kMsgNumberMismatch},
      {MakeColumn('N', 'F', 6, 2), "1.25E1", "001250"},
      {MakeColumn('N', 'F', 6, 2), "", "000000"},
      {MakeColumn('N', 'F', 6, 2), "abc", "", kMsgNumberMismatch},
      {MakeColumn('N', 'G', 6, 2), "-12.5", "01250-"},
      {MakeColumn('N', 'G', 6, 2), "12.5", "01250+"},
      // The decimal point kept.
      {MakeColumn('N', 'C', 6, 2), "12.345", " 12.34"},
      {MakeColumn('N', 'Z', 6, 0), "-12.9", "   -12"},
      {MakeColumn('N', 'C', 4, 2), "123.45", "", kMsgNumberMismatch},
      {MakeColumn('N', 'D', 7, 2), "12.500", "12.50  "},
      {MakeColumn('N', 'D', 7, 2), "12.345", "12.345 "},
      {MakeColumn('N', 'C', 6, 2), "", "      "},
      // Years.
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "1987", "87"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "2013", "B3"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "2259", "Z9"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "2260", "", kErrOutOfRange},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "1899", "", kErrOutOfRange},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "", "  "},
      {MakeColumn('R', 0, 2), "1999", Bytes({63, 47})},
      {MakeColumn('R', 0, 2), "", "  "},
      {MakeColumn('R', 0, 2), "0", "", kErrOutOfRange},
      // Big-endian integers scaled by the decimals.
      {MakeColumn('B', 0, 4, 2), "12.5", Bytes({0, 0, 0x04, 0xE2})},
      {MakeColumn('B', 0, 4, 2), "-0.05", Bytes({0xFF, 0xFF, 0xFF, 0xFB})},
      {MakeColumn('B', 0, 4, 2), "12.349", Bytes({0, 0, 0x04, 0xD2})},  // further digits dropped
      {MakeColumn('B', 0, 2), "32767", Bytes({0x7F, 0xFF})},
      {MakeColumn('B', 0, 2), "32768", "", kErrOutOfRange},
      {MakeColumn('B', 0, 2), "-32769", "", kErrOutOfRange},
      {MakeColumn('N', 'I', 2), "65535", Bytes({0xFF, 0xFF})},
      {MakeColumn('N', 'I', 2), "-1", "", kErrOutOfRange},
      {MakeColumn('N', 'B', 6), "-2", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})},
      // Little-endian forms.
      {MakeColumn('U', 0, 2), "4660", Bytes({0x34, 0x12})},
      {MakeColumn('U', 0, 2), "65536", "", kErrOutOfRange},
      {MakeColumn('U', 0, 2), "-1", "", kErrOutOfRange},
      {MakeColumn('U', 0, 6), "16909060", Bytes({4, 3, 2, 1, 0, 0})},
      {MakeColumn('N', '8', 1), "255", Bytes({0xFF})},
      {MakeColumn('N', '8', 1), "256", "", kErrOutOfRange},
      {MakeColumn('N', '8', 2), "-2", Bytes({0xFE, 0xFF})},
      {MakeColumn('N', '8', 4), "-2", Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
      {MakeColumn('N', '8', 8), "12.5", DoubleBytes(12.5)},
      {MakeColumn('N', '8', 3), "1", "", kMsgTypeNotSupported},
      // Dates: text forms are blank-filled to the column.
      {MakeColumn('D', 0, 6, 0, "DATE*SSI"), "2000-01-01", "256859"},
      {MakeColumn('D', 0, 8, 0, "DATE-JUL"), "2000-01-01", "10957   "},
      {MakeColumn('D', 0, 8, 0, "DATE"), "2000-02-30", "", kMsgInvalidDate},
      // Text: blank-filled or cut (a warning), the mask's data positions, the fill.
      {MakeColumn('S', 0, 4), "AB", "AB  "},
      {MakeColumn('S', 0, 4), "ABCDEF", "ABCD", kMsgDataTruncated},
      {Masked("99-99"), "12-34", "1234"},
      {Masked("AA.x"), "ab.cdef", "abc "},
      {RightJustified(MakeColumn('S', 0, 4), '*'), "AB", "**AB"},
      {RightJustified(MakeColumn('S', 0, 4), '*'), "ABCDEF", "ABCD", kMsgDataTruncated},
  };
  // Each buffer is exactly the column length and is prefilled with '#'.
  for (const auto& c : cases) {
    std::string out(static_cast<std::size_t>(c.column.length), '#');
    const ErrorCode rc =
        EncodeFieldValue(c.column, c.value, reinterpret_cast<std::uint8_t*>(out.data()));
    EXPECT_EQ(rc, c.rc) << c.column.type << c.column.subtype << " '" << c.value << "'";
    // Success and the truncation warning both write, and the whole column is compared, so blank or
    // zero fill out to the full length is checked too.
    if (rc == 0 || rc == kMsgDataTruncated) {
      EXPECT_EQ(out, c.expected) << c.column.type << c.column.subtype << " '" << c.value << "'";
    } else {
      // Any other code must leave the record bytes untouched.
      EXPECT_EQ(out, std::string(out.size(), '#')) << "untouched on failure: " << c.value;
    }
  }
}

// Parses the written text as the expected double: leading blanks are skipped, a leading minus is
// handled by parsing the rest and negating, and text that does not parse leaves 0.
double AsDouble(const std::string& text) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  double d = 0;
  if (!t.empty() && t.front() == '-') {
    std::from_chars(t.data() + 1, t.data() + t.size(), d);
    return -d;
  }
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}

// Numbers written then read back (as the value a caller gets as SQL_C_DOUBLE) equal
// the number written, up to the limits of each column.
TEST(EncodeFieldValue, NumbersRoundTrip) {
  // The values sit at each column's limits: a 3-byte 'B' with 2 decimals holds -2^23 to 2^23 - 1
  // hundredths, that is -83886.08 to 83886.07; 4 bytes with 3 decimals give -2147483.648 to
  // 2147483.647; the 8-byte 'B' keeps to 15 digits, the precision the read side prints.
  const struct {
    ColumnDef column;
    std::vector<const char*> values;
  } forms[] = {
      {MakeColumn('N', 'F', 8, 2),
       {"0", "1", "12.5", "0.05", "-0.05", "99999.99", "-9999.99", "123"}},
      {MakeColumn('N', 'S', 6, 0), {"0", "-1", "999999", "-99999"}},
      {MakeColumn('N', 'P', 5, 5), {"0.12345", "0.00001"}},
      {MakeColumn('N', 'G', 8, 3), {"-1.5", "1.5", "9999.999", "-9999.999", "0"}},
      {MakeColumn('N', 'C', 8, 2), {"-12.25", "12345.67", "0.5"}},
      {MakeColumn('N', 'Z', 8, 0), {"-1234567", "12345678"}},
      {MakeColumn('N', 'D', 8, 2), {"-12.25", "0.125", "12345"}},
      {RightJustified(MakeColumn('N', 'F', 6, 2), '0'), {"0", "0.5", "12.25", "9999.99"}},
      {MakeColumn('B', 0, 1, 0), {"-128", "127", "0"}},
      {MakeColumn('B', 0, 2, 1), {"-3276.8", "3276.7"}},
      {MakeColumn('B', 0, 3, 2), {"-83886.08", "83886.07", "0.01"}},
      {MakeColumn('B', 0, 4, 3), {"-2147483.648", "2147483.647", "-0.001"}},
      {MakeColumn('B', 0, 8, 0), {"-123456789012345", "123456789012345"}},
      {MakeColumn('N', 'I', 1, 0), {"0", "255"}},
      {MakeColumn('N', 'I', 4, 0), {"4294967295", "1"}},
      {MakeColumn('N', 'B', 2, 0), {"-32768", "32767"}},
      {MakeColumn('U', 0, 1, 0), {"0", "255"}},
      {MakeColumn('U', 0, 2, 0), {"0", "65535"}},
      {MakeColumn('U', 0, 4, 0), {"4294967295", "65536"}},
      {MakeColumn('N', '8', 1, 0), {"0", "255"}},
      {MakeColumn('N', '8', 2, 0), {"-32768", "32767"}},
      {MakeColumn('N', '8', 4, 0), {"-2147483648", "2147483647"}},
      {MakeColumn('N', '8', 8, 0), {"-1.5e300", "0.1", "123456.789", "-0"}},
  };
  for (const auto& f : forms) {
    for (const char* value : f.values) {
      // The '#' prefill means that any byte the encoder leaves unwritten would show up when the
      // value is read back.
      std::string bytes(static_cast<std::size_t>(f.column.length), '#');
      ASSERT_EQ(EncodeFieldValue(f.column, value, reinterpret_cast<std::uint8_t*>(bytes.data())), 0)
          << f.column.type << f.column.subtype << " " << value;
      // No separator is in play for these forms, so kNoSeparator is passed.
      const FieldValue v = DecodeFieldValue(f.column, Data(bytes), bytes.size(), kNoSeparator);
      double d = 0;
      SQLLEN length = 0;
      // Reading through SQL_C_DOUBLE compares numbers, not text, so the stored "001250", read as
      // "0012.50", matches the written "12.5".
      ASSERT_EQ(ConvertFieldValue(f.column, v, SQL_C_DOUBLE, &d, 8, &length, GetDataOptions{}), 0);
      // Exact equality: every value must survive the write and the read with no rounding.
      EXPECT_EQ(d, AsDouble(value))
          << f.column.type << f.column.subtype << " " << value << " -> '" << bytes << "'";
    }
  }
}

// Text, years, empty values and dates are written, then read back as text or as NULL: an 'R' year
// of 1 reads back as "0001", a right-justified column returns its value without the fill, and an
// empty value written to an 'S' 'F', year, 'N' 'C' or date column reads back as NULL.
TEST(EncodeFieldValue, TextAndYearsRoundTrip) {
  const struct {
    ColumnDef column;
    const char* value;
    const char* readBack;  // nullptr = NULL
  } cases[] = {
      {MakeColumn('S', 0, 4), "AB", "AB  "},
      {MakeColumn('S', 'F', 4), "", nullptr},
      {RightJustified(MakeColumn('S', 0, 6), ' '), "AB", "AB"},
      {RightJustified(MakeColumn('S', 0, 6), '0'), "7", "7"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "1900", "1900"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "1999", "1999"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "2000", "2000"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "2259", "2259"},
      {MakeColumn('S', 0, 2, 0, "YEAR-AA"), "", nullptr},
      {MakeColumn('R', 0, 2), "1", "0001"},
      {MakeColumn('R', 0, 2), "1999", "1999"},
      {MakeColumn('R', 0, 2), "9999", "9999"},
      {MakeColumn('R', 0, 2), "", nullptr},
      {MakeColumn('N', 'C', 6, 2), "", nullptr},
      {MakeColumn('D', 0, 8, 0, "DATE-JUL"), "1970-01-01", "1970-01-01"},
      {MakeColumn('D', 0, 8, 0, "DATE-JUL"), "", nullptr},
      {MakeColumn('D', 0, 4, 0, "DATE-BIN-DDMMYYYY"), "2000-01-01", "2000-01-01"},
      {MakeColumn('D', 0, 6, 0, "DATE*ORMAK"), "", nullptr},
  };
  for (const auto& c : cases) {
    std::string bytes(static_cast<std::size_t>(c.column.length), '#');
    // Writing must succeed outright here; a truncation warning would fail the row.
    ASSERT_EQ(EncodeFieldValue(c.column, c.value, reinterpret_cast<std::uint8_t*>(bytes.data())), 0)
        << c.value;
    const FieldValue v = DecodeFieldValue(c.column, Data(bytes), bytes.size(), kNoSeparator);
    if (c.readBack == nullptr) {
      // The message shows the stored bytes on which the NULL check failed.
      EXPECT_EQ(v.kind, FieldValue::Kind::kNull) << "'" << c.value << "' -> '" << bytes << "'";
    } else {
      EXPECT_EQ(v.kind, FieldValue::Kind::kText);
      EXPECT_EQ(v.text, c.readBack) << "'" << c.value << "' -> '" << bytes << "'";
    }
  }
}

}  // namespace
}  // namespace rz
